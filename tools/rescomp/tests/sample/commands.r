resource 'CMDS' 128 "Commands" textfile "commands.txt" end

resource 'nums' 1 locked preload
  byte 1 255 -1
  le16 0x1234 -2
  be16 0x1234
  le32 'abcd'
  be32 'abcd' 4000000000
  hex 00ff 10 20aa
  cstring "z"
  text "raw"
end

resource 'ExtW' 128
  le32 'TEXT'  fixed 3 "txt"  33 "Text document"
  le32 'PICT'  fixed 3 "pct", 33 "Picture"
end
