# Probewell's resources: its command declarations, its resource-number map, the names of
# floating-point units and the host's sixteen-bit settings.
resource 'CMDS' 128 "Commands" textfile "../commands.txt" end

resource 'XRMP' 15000 "Map"
  map 'STR#' 4 15004
end

# Item 1 + the platform's floating-point unit number.
resource 'STR#' 15004 "Floating-point units" purgeable
  strings "None"             # 0
          "Coprocessor"      # 1
          "Coprocessor II"   # 2
          "Built-in"         # 3
end

# Settings 0 to 26, read and changed in memory by GetSetting and SetSetting.
resource 'CUST' 0 "Settings"
  le16 0 0 0 0 0 0 0 0 0 0  0 0 0 0 0 0 0 0 0 0  0 0 0 0 0 0 0
end
