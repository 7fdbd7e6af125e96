# TestProbe's resources: its declarations, its map and a string that its twin has too.
resource 'CMDS' 128 "Commands" textfile "../commands.txt" end

resource 'XRMP' 15100 "Map"
  map 'STR ' 1 200
end

resource 'STR ' 200 "Whose" pstring "the probe's own" end
resource 'STR ' 201 "Probe only" pstring "only the probe has this" end

# A small modal dialog: OK, Cancel and an edit text. Per item a 4-byte placeholder, bounds
# (top, left, bottom, right), kind, and its text.
resource 'DITL' 300 "Ask"
  le16 2
  le32 0
  le16 60 20 80 80
  byte 4
  pstring "OK"
  le32 0
  le16 60 120 80 180
  byte 4
  pstring "Cancel"
  le32 0
  le16 20 20 40 180
  byte 16
  pstring ""
end
