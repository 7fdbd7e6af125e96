# Scrollery's own resources: the pick-list dialog and its items, the default formats and fonts,
# colour and pattern names with their palette and patterns, the column-resize cursor, and the map
# from our local numbers to the installed ones.

resource 'XRMP' 16000 "Scrollery map"
  map 'DLOG' 1 16001
      'DITL' 1 16001
      'CURS' 1 16001
      'STR#' 2 16002
      'STR#' 3 16003
      'STR#' 4 16004
      'STR#' 5 16005
      'pltt' 1 16001
      'PAT#' 1 16001
end

# The dialog: content rectangle (top, left, bottom, right), kind 1 (modal box), hidden until it
# is laid out, no close box, reference 0, its item list, no title.
resource 'DLOG' 16001 "Pick list"
  le16 60 60 322 360
  le16 1
  byte 0 0
  byte 0 0
  le32 0
  le16 16001
  pstring ""
end

# Items less one; per item a 4-byte placeholder, a rectangle, the kind and its text (a text of
# odd length is followed by one padding byte). 1 OK, 2 Cancel, 3-6 extra buttons, 7 the prompt,
# 8 the list.
resource 'DITL' 16001 "Pick list"
  le16 7
  le32 0  le16 230 200 251 290  byte 4  pstring "OK"
  le32 0  le16 230 100 251 190  byte 4  pstring "Cancel"
  le32 0  le16 230 10 251 90    byte 4  pstring ""
  le32 0  le16 230 10 251 90    byte 4  pstring ""
  le32 0  le16 230 10 251 90    byte 4  pstring ""
  le32 0  le16 230 10 251 90    byte 4  pstring ""
  le32 0  le16 4 9 21 200       byte 8  pstring "Choose a row:"  byte 0
  le32 0  le16 27 6 222 294     byte 0  pstring ""
end

# Colour names, and the palette their entries come from (16-byte header with the count, then
# 16-byte entries starting with red, green and blue).
resource 'STR#' 16002 "Colours"
  strings "Black" "White" "Red" "Green" "Blue" "Yellow" "Gray" "Light gray"
end
resource 'pltt' 16001 "Colours"
  le16 8 0 0 0 0 0 0 0
  le16 0 0 0            0 0 0 0 0
  le16 65535 65535 65535 0 0 0 0 0
  le16 56797 0 0        0 0 0 0 0
  le16 0 32768 4369     0 0 0 0 0
  le16 0 0 54484        0 0 0 0 0
  le16 64512 62333 1157 0 0 0 0 0
  le16 32768 32768 32768 0 0 0 0 0
  le16 49152 49152 49152 0 0 0 0 0
end

# Line pattern names, and the patterns (a count, then 8 bytes each).
resource 'STR#' 16003 "Patterns"
  strings "Solid" "Gray" "Light gray" "Dark gray" "Dotted"
end
resource 'PAT#' 16001 "Patterns"
  le16 5
  hex FFFFFFFFFFFFFFFF
  hex AA55AA55AA55AA55
  hex 8822882288228822
  hex 77DD77DD77DD77DD
  hex AA00AA00AA00AA00
end

# Default formats: 1 integer, 2 longint, 3 real, 4 Boolean (true;false), 5 date.
resource 'STR#' 16004 "Formats"
  strings "###,##0" "###,###,##0" "###,##0.00" "Yes;No" "1"
end

# Default fonts: header name, size, style, then the list's.
resource 'STR#' 16005 "Fonts"
  strings "geneva" "12" "1" "geneva" "12" "0"
end

# The column-resize cursor: 16 rows of image, 16 of mask, the hot spot (v, h).
resource 'CURS' 16001 "Resize"
  hex 0000 0000 0000 0440 0440 0440 1450 3458 7FFC 3458 1450 0440 0440 0440 0000 0000
  hex 0000 0000 0EE0 0EE0 0EE0 1EF0 3EF8 7FFC FFFE 7FFC 3EF8 1EF0 0EE0 0EE0 0EE0 0000
  be16 8 7
end

resource 'CMDS' 128 "Commands" textfile "../commands.txt" end
