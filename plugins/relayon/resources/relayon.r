# Relayon's resources: its command declarations and its resource-number map, which is empty
# (the plug-in reads no resources of its own).
resource 'CMDS' 128 "Commands" textfile "../commands.txt" end

resource 'XRMP' 15000 "Map"
  le16 0
end
