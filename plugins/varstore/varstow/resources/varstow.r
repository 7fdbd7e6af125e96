# Varstow's own resources: its command declarations.
resource 'CMDS' 128 "Commands" textfile "../commands.txt" end

# The resource-number map is empty: the document store reads no resources of its own.
resource 'XRMP' 15000 "Map"
  le16 0
end
