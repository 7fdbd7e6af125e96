# Bytewell's resources: its type-to-extension table (the document packer's, searched with those
# of the resource files opened before it), its command declarations and its resource-number
# map, which is empty (the plug-in reads no numbered resources of its own).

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
  le32 'DBF '  fixed 3 "dbf"  33 "dBASE table"
  le32 'DBT '  fixed 3 "dbt"  33 "dBASE memo file"
end

resource 'CMDS' 128 "Commands" textfile "../commands.txt" end

resource 'XRMP' 15000 "Map"
  le16 0
end
