# Dirwell's own resources: the type-to-extension table that file types and the open dialogs'
# filters come from, and the command declarations.

# Per entry: the type, three extension characters, a description of at most 33 characters.
resource 'ExtW' 128 "Types"
  le32 'TEXT'  fixed 3 "txt"  33 "Text document"
  le32 'PICT'  fixed 3 "pct"  33 "Picture"
  le32 'OSDB'  fixed 3 "osd"  33 "Ostra data file"
  le32 'OSTR'  fixed 3 "ost"  33 "Ostra structure file"
  le32 'rsrc'  fixed 3 "rsr"  33 "Resource file"
  le32 'BINA'  fixed 3 "bin"  33 "Binary file"
  le32 'CSV '  fixed 3 "csv"  33 "Comma-separated text"
  le32 'HTML'  fixed 3 "htm"  33 "Web page"
end

resource 'CMDS' 128 "Commands" textfile "../commands.txt" end
