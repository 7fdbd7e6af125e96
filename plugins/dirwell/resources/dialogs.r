# Dirwell's dialog templates, in the Windows dialog-template layout the common dialogs take:
# the header {style, extended style, item count, x, y, cx, cy in dialog units, no menu, the
# standard class, the caption, point size and font name}, then per item, on a 4-byte boundary,
# {style, extended style, x, y, cx, cy, id, 0xFFFF and the class atom (0x80 button, 0x81 edit,
# 0x82 static, 0x83 list box, 0x85 combo box), its text, no creation data}. Texts are UTF-16,
# little-endian, ending in 0. Hidden controls (no WS_VISIBLE) serve the common dialog itself.

resource 'DLGT' 1536 "Select a Folder"
  le32 0x80C800C0 0
  le16 14 109 35 165 143
  le16 0 0  # no menu, the standard class
  le16 83 101 108 101 99 116 32 97 32 70 111 108 100 101 114 0  # "Select a Folder"
  le16 8 72 101 108 118 0  # 8 point "Helv"
  hex 0000
  # 1090, static "File &Name:"
  le32 0x40020000 0
  le16 190 -2 76 10 1090
  le16 0xFFFF 0x82
  le16 70 105 108 101 32 38 78 97 109 101 58 0
  le16 0
  # 1152, edit
  le32 0x40800480 0
  le16 188 10 90 12 1152
  le16 0xFFFF 0x81
  le16 0
  le16 0
  hex 0000
  # 1120, list box
  le32 0x40A01053 0
  le16 179 26 90 68 1120
  le16 0xFFFF 0x83
  le16 0
  le16 0
  hex 0000
  # -1, static "&Directories:"
  le32 0x50020000 0
  le16 7 6 92 9 65535
  le16 0xFFFF 0x82
  le16 38 68 105 114 101 99 116 111 114 105 101 115 58 0
  le16 0
  # 1088, static
  le32 0x50020080 0
  le16 7 18 148 9 1088
  le16 0xFFFF 0x82
  le16 0
  le16 0
  hex 0000
  # 1121, list box
  le32 0x50A11053 0
  le16 7 32 149 68 1121
  le16 0xFFFF 0x83
  le16 0
  le16 0
  hex 0000
  # 1089, static "List Files of &Type:"
  le32 0x40020000 0
  le16 187 96 90 9 1089
  le16 0xFFFF 0x82
  le16 76 105 115 116 32 70 105 108 101 115 32 111 102 32 38 84 121 112 101 58 0
  le16 0
  hex 0000
  # 1136, combo box
  le32 0x40A00043 0
  le16 192 106 90 36 1136
  le16 0xFFFF 0x85
  le16 0
  le16 0
  hex 0000
  # 1091, static "Dri&ves:"
  le32 0x50020000 0
  le16 7 104 92 9 1091
  le16 0xFFFF 0x82
  le16 68 114 105 38 118 101 115 58 0
  le16 0
  hex 0000
  # 1137, combo box
  le32 0x50A10353 0
  le16 7 114 92 68 1137
  le16 0xFFFF 0x85
  le16 0
  le16 0
  hex 0000
  # 1, button "OK"
  le32 0x50030001 0
  le16 105 105 50 14 1
  le16 0xFFFF 0x80
  le16 79 75 0
  le16 0
  hex 0000
  # 2, button "Cancel"
  le32 0x50030000 0
  le16 105 123 50 14 2
  le16 0xFFFF 0x80
  le16 67 97 110 99 101 108 0
  le16 0
  hex 0000
  # 1038, button "&Help"
  le32 0x40020000 0
  le16 202 46 50 14 1038
  le16 0xFFFF 0x80
  le16 38 72 101 108 112 0
  le16 0
  # 1040, button "&Read Only"
  le32 0x40020003 0
  le16 193 70 50 12 1040
  le16 0xFFFF 0x80
  le16 38 82 101 97 100 32 79 110 108 121 0
  le16 0
end

resource 'DLGT' 1537 "Select a Volume"
  le32 0x80C800C0 0
  le16 14 109 35 183 54
  le16 0 0  # no menu, the standard class
  le16 83 101 108 101 99 116 32 97 32 86 111 108 117 109 101 0  # "Select a Volume"
  le16 8 72 101 108 118 0  # 8 point "Helv"
  hex 0000
  # 1090, static "File &Name:"
  le32 0x40020000 0
  le16 202 0 76 10 1090
  le16 0xFFFF 0x82
  le16 70 105 108 101 32 38 78 97 109 101 58 0
  le16 0
  # 1152, edit
  le32 0x40800480 0
  le16 197 10 90 12 1152
  le16 0xFFFF 0x81
  le16 0
  le16 0
  hex 0000
  # 1120, list box
  le32 0x40A01053 0
  le16 202 30 90 68 1120
  le16 0xFFFF 0x83
  le16 0
  le16 0
  hex 0000
  # -1, static "&Directories:"
  le32 0x40020000 0
  le16 196 18 92 9 65535
  le16 0xFFFF 0x82
  le16 38 68 105 114 101 99 116 111 114 105 101 115 58 0
  le16 0
  # 1088, static
  le32 0x40020080 0
  le16 196 30 92 9 1088
  le16 0xFFFF 0x82
  le16 0
  le16 0
  hex 0000
  # 1121, list box
  le32 0x40A01053 0
  le16 196 44 92 60 1121
  le16 0xFFFF 0x83
  le16 0
  le16 0
  hex 0000
  # 1089, static "List Files of &Type:"
  le32 0x40020000 0
  le16 168 98 90 9 1089
  le16 0xFFFF 0x82
  le16 76 105 115 116 32 70 105 108 101 115 32 111 102 32 38 84 121 112 101 58 0
  le16 0
  hex 0000
  # 1136, combo box
  le32 0x40A00043 0
  le16 168 108 90 36 1136
  le16 0xFFFF 0x85
  le16 0
  le16 0
  hex 0000
  # 1091, static "Dri&ves:"
  le32 0x50020000 0
  le16 7 9 92 9 1091
  le16 0xFFFF 0x82
  le16 68 114 105 38 118 101 115 58 0
  le16 0
  hex 0000
  # 1137, combo box
  le32 0x50A10353 0
  le16 7 19 92 68 1137
  le16 0xFFFF 0x85
  le16 0
  le16 0
  hex 0000
  # 1, button "OK"
  le32 0x50030001 0
  le16 121 7 50 14 1
  le16 0xFFFF 0x80
  le16 79 75 0
  le16 0
  hex 0000
  # 2, button "Cancel"
  le32 0x50030000 0
  le16 121 30 50 14 2
  le16 0xFFFF 0x80
  le16 67 97 110 99 101 108 0
  le16 0
  hex 0000
  # 1038, button "&Help"
  le32 0x40020000 0
  le16 201 47 50 14 1038
  le16 0xFFFF 0x80
  le16 38 72 101 108 112 0
  le16 0
  # 1040, button "&Read Only"
  le32 0x40020003 0
  le16 220 54 50 12 1040
  le16 0xFFFF 0x80
  le16 38 82 101 97 100 32 79 110 108 121 0
  le16 0
end

resource 'DLGT' 1999 "Select Files"
  le32 0x80C800C0 0
  le16 18 36 24 264 221
  le16 0 0  # no menu, the standard class
  le16 83 101 108 101 99 116 32 70 105 108 101 115 0  # "Select Files"
  le16 8 72 101 108 118 0  # 8 point "Helv"
  # 1152, edit
  le32 0x40800480 0
  le16 6 316 90 12 1152
  le16 0xFFFF 0x81
  le16 0
  le16 0
  hex 0000
  # 1090, static "File &Name:"
  le32 0x50020000 0
  le16 6 6 76 10 1090
  le16 0xFFFF 0x82
  le16 70 105 108 101 32 38 78 97 109 101 58 0
  le16 0
  # 1120, list box
  le32 0x50A11053 0
  le16 6 16 90 84 1120
  le16 0xFFFF 0x83
  le16 0
  le16 0
  hex 0000
  # -1, static "&Folders:"
  le32 0x50020000 0
  le16 110 6 92 9 65535
  le16 0xFFFF 0x82
  le16 38 70 111 108 100 101 114 115 58 0
  le16 0
  # 1088, static
  le32 0x50020080 0
  le16 110 16 92 9 1088
  le16 0xFFFF 0x82
  le16 0
  le16 0
  hex 0000
  # 1121, list box
  le32 0x50A11053 0
  le16 110 32 92 68 1121
  le16 0xFFFF 0x83
  le16 0
  le16 0
  hex 0000
  # 1089, static "List files of &type:"
  le32 0x50020000 0
  le16 6 102 90 9 1089
  le16 0xFFFF 0x82
  le16 76 105 115 116 32 102 105 108 101 115 32 111 102 32 38 116 121 112 101 58 0
  le16 0
  hex 0000
  # 1136, combo box
  le32 0x50A10043 0
  le16 6 112 90 96 1136
  le16 0xFFFF 0x85
  le16 0
  le16 0
  hex 0000
  # 1091, static "Dri&ves:"
  le32 0x50020000 0
  le16 110 102 92 9 1091
  le16 0xFFFF 0x82
  le16 68 114 105 38 118 101 115 58 0
  le16 0
  hex 0000
  # 1137, combo box
  le32 0x50A10353 0
  le16 110 112 92 68 1137
  le16 0xFFFF 0x85
  le16 0
  le16 0
  hex 0000
  # 1, button "&Done"
  le32 0x50030000 0
  le16 208 6 50 14 1
  le16 0xFFFF 0x80
  le16 38 68 111 110 101 0
  le16 0
  # 2, button "Cancel"
  le32 0x50030000 0
  le16 208 24 50 14 2
  le16 0xFFFF 0x80
  le16 67 97 110 99 101 108 0
  le16 0
  hex 0000
  # 1038, button "&Help"
  le32 0x50030000 0
  le16 208 46 50 14 1038
  le16 0xFFFF 0x80
  le16 38 72 101 108 112 0
  le16 0
  # 1040, button "&Read only"
  le32 0x50030003 0
  le16 208 68 50 12 1040
  le16 0xFFFF 0x80
  le16 38 82 101 97 100 32 111 110 108 121 0
  le16 0
  hex 0000
  # 1090, static "&Selected Files:"
  le32 0x50020000 0
  le16 6 128 76 10 1090
  le16 0xFFFF 0x82
  le16 38 83 101 108 101 99 116 101 100 32 70 105 108 101 115 58 0
  le16 0
  hex 0000
  # 1002, list box
  le32 0x50A11101 0
  le16 5 138 197 80 1002
  le16 0xFFFF 0x83
  le16 0
  le16 0
  hex 0000
  # 3, button "&Add"
  le32 0x50030000 0
  le16 207 145 50 14 3
  le16 0xFFFF 0x80
  le16 38 65 100 100 0
  le16 0
  hex 0000
  # 4, button "&Remove"
  le32 0x50030000 0
  le16 207 172 50 14 4
  le16 0xFFFF 0x80
  le16 38 82 101 109 111 118 101 0
  le16 0
end
