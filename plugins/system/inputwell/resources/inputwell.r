# Inputwell's resources: its command declarations, its resource-number map (empty: the key
# settings below are read by their own number), and the key settings that the preset-key
# commands post.

resource 'CMDS' 128 "Commands" textfile "../commands.txt" end

resource 'XRMP' 15000 "Map"
  le16 0
end

# Key settings: native 16-bit (character, modifier flags) pairs, 26 bytes. Bytes 0-5 are not
# used; the pair at 6 is the fifth preset key, those at 10, 14, 18 and 22 the first four.
resource 'CUST' 0 "Keys"
  le16 0 0 0
  le16 3 0       # 6: Enter
  le16 13 0      # 10: Return
  le16 9 0       # 14: Tab
  le16 9 0x200   # 18: Shift-Tab
  le16 27 0      # 22: Escape
end
