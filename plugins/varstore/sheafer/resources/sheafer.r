# Sheafer's own resources: the stop alert shown when a command gets no bundle, and the map
# from our local numbers to the installed ones.

resource 'XRMP' 15000 "Map"
  map 'STR ' 15001 15001
      'ALRT' 15001 15001
      'DITL' 15001 15001
end

resource 'STR ' 15001 "No bundle"
  pstring "This is not a bundle. Make one with NewBundle before writing values into it."
end

# Alert: bounds (top, left, bottom, right), item list, stages.
resource 'ALRT' 15001 "No bundle"
  le16 40 40 150 400
  le16 15001
  le16 0x7777
end

# Items less one; per item a 4-byte placeholder, bounds, kind, and its text.
resource 'DITL' 15001 "No bundle"
  le16 1
  le32 0
  le16 80 290 100 350
  byte 4
  pstring "OK"
  le32 0
  le16 10 60 70 350
  byte 8
  pstring "^0"
end

resource 'CMDS' 128 "Commands" textfile "../commands.txt" end
