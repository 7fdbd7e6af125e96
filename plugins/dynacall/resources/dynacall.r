# Dynacall's resources: its command declarations and the type words of prototypes. A word's
# code is that of the first list holding it exactly, searched from 15006 down to 15001.
resource 'CMDS' 128 "Commands" textfile "../commands.txt" end

resource 'XRMP' 15000 "Map"
  le16 0
end

resource 'STR#' 15001 "32-bit types"
  strings "long" "LONG" "int" "INT" "UINT" "DWORD" "BOOL" "HANDLE" "HWND" "HGLOBAL" "LPVOID"
          "ulong" "int32" "pointer"
end

resource 'STR#' 15002 "16-bit types"
  strings "short" "SHORT" "WORD" "int16" "ushort"
end

resource 'STR#' 15003 "8-bit types"
  strings "char" "CHAR" "BYTE" "uchar" "int8" "BOOLEAN"
end

resource 'STR#' 15004 "No type"
  strings "void" "VOID"
end

resource 'STR#' 15005 "String types"
  strings "LPSTR" "LPCSTR" "PSTR" "cstring" "string"
end

resource 'STR#' 15006 "Double types"
  strings "double" "DOUBLE"
end
