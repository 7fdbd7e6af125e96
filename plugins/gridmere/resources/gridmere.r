# Gridmere's own resources. The code names them by local ids, translated through the
# resource-number map "Gridmere™ map".

resource 'XRMP' 15000 "Gridmere™ map"
  map 'STR#' 1 15001
      'STR#' 2 15002
      'STR#' 3 15003
      'STR#' 4 15004
      'STR#' 5 15005
      'STR#' 6 15006
      'CURS' 1 15001
      'pltt' 1 15001
      'PAT#' 1 15001
      'ALRT' 1 15001
      'DLOG' 1 15101
      'DITL' 1 15101
      'ICON' 1 15101
      'ICON' 2 15102
      'ICON' 3 15103
      'ICON' 4 15104
end

resource 'CMDS' 128 "Commands" textfile "../commands.txt" end

# Command names, one per selector: alerts show the part before the "(".
resource 'STR#' 15001 "Command names" purgeable
  strings
          "ListArea(event; rect; name; area)"  # 1
          "DropArea(event; rect; name; area)"  # 2
          "DropAreaAccepts(area; rows; columns)"  # 3
          "DragLibraryLoaded(loaded)"  # 4
          "DropAreaFlavours(area; flavours)"  # 5
          "Globals"  # 6
          "SetArrays(area; position; count; arrays)"  # 7
          "InsertArrays(area; position; count; arrays)"  # 8
          "SetArraysByName(area; position; count; names)"  # 9
          "InsertArraysByName(area; position; count; names)"  # 10
          "RemoveColumns(area; first; count)"  # 11
          "SetRowCount(area; count)"  # 12
          "SetColumnWidths(area; first; count; widths)"  # 13
          "SetHeaders(area; first; count; texts)"  # 14
          "SetColumnFormat(area; column; format; alignments; fit)"  # 15
          "SetListFont(area; column; font; size; style)"  # 16
          "SetRowOptions(area; options)"  # 17
          "SetColumnOptions(area; options)"  # 18
          "SetAreaOptions(area; options)"  # 19
          "SetExportOptions(area; options)"  # 20
          "SetHeaderFont(area; column; font; size; style)"  # 21
          "SetScroll(area; row; column)"  # 22
          "SelectRow(area; row)"  # 23
          "SelectRows(area; rows)"  # 24
          "SetLockedColumns(area; count)"  # 25
          "SetTextColours(area; column; colours)"  # 26
          "SetBackgrounds(area; colours)"  # 27
          "SetGridLines(area; patterns; colours)"  # 28
          "SetSortOptions(area; options)"  # 29
          "SetSortSpec(area; spec)"  # 30
          "GetColumnWidths(area; first; count; widths)"  # 31
          "GetScroll(area; row; column)"  # 32
          "SelectedRow(area)"  # 33
          "SelectedRows(area; rows)"  # 34
          "ClickedColumn(area)"  # 35
          "LockedColumns(area)"  # 36
          "MovedRow(area; from; to; source)"  # 37
          "MovedColumn(area; from; to; source)"  # 38
          "GetSortSpec(area; spec)"  # 39
          "SortDialog(area)"  # 40
          "SetLineCounts(area; lines)"  # 41
          "SetRowFont(area; rows; font)"  # 42
          "SetRowColours(area; rows; colours)"  # 43
          "SaveSettings(area; settings)"  # 44
          "LoadSettings(area; settings)"  # 45
          "SetFooters(area; first; count; texts)"  # 46
          "SetFooterFont(area; column; font; size; style)"  # 47
          "SetCellMode(area; mode; follow; step)"  # 48
          "SelectCells(area; cells)"  # 49
          "SelectedCells(area; cells)"  # 50
          "SetCellFont(area; cell; font)"  # 51
          "SetCellColours(area; cell; colours)"  # 52
          "GetCellFont(area; cell; font)"  # 53
          "GetCellColours(area; cell; colours)"  # 54
          "ClearCellAttributes(area)"  # 55
          "CellAttributeCount(area)"  # 56
          "SetFocusMethods(area; gained; lost)"  # 57
          "SetGrowBox(area; on; limits)"  # 58
          "ResizeWindow(area)"  # 59
          "SetCellPopup(area; column; mode; values; menuSet)"  # 60
          "CellEntry61(area; options)"  # 61
          "CellEntry62(area; options)"  # 62
          "CellEntry63(area; options)"  # 63
          "CellEntry64(area; options)"  # 64
          "CellEntry65(area; options)"  # 65
          "CellEntry66(area; options)"  # 66
          "CellEntry67(area; options)"  # 67
          "CellEntry68(area; options)"  # 68
          "CellEntry69(area; options)"  # 69
          "CellEntry70(area; options)"  # 70
          "CellEntry71(area; options)"  # 71
          "CellEntry72(area; options)"  # 72
          "SetSendFlavours(area; kind; flavours)"  # 73
          "SetAcceptFlavours(area; kind; flavours)"  # 74
          "SetDragOptions(area; options)"  # 75
          "DragSourceRow(area; row)"  # 76
          "DragSourceColumn(area; column)"  # 77
          "DropTarget(area; target; process)"  # 78
          "DropKind(area; kind)"  # 79
          "DropTargetRow(area; row)"  # 80
          "DropTargetColumn(area; column)"  # 81
          "SetFieldTable(area; table)"  # 82
          "SetFields(area; table; position; count; fields)"  # 83
          "InsertFields(area; table; position; count; fields)"  # 84
          "RemoveFields(area; position; count)"  # 85
          "RefreshFields(area; what)"  # 86
          "SetRecordRange(area; first; count)"  # 87
end

# Colour names; item k is entry k - 1 of the palette below.
resource 'STR#' 15002 "Colours" purgeable
  strings "black" "white" "red" "green" "blue" "cyan" "magenta" "yellow" "gray"
          "light gray" "dark gray" "orange" "brown" "pale yellow" "light blue"
end

# A 16-byte header (the count first), then per colour red, green, blue and ten spare bytes.
resource 'pltt' 15001 "Colours"
  le16 15  hex 0000 0000 0000 0000 0000 0000 0000
  le16 0x0000 0x0000 0x0000  hex 0000 0000 0000 0000 0000
  le16 0xFFFF 0xFFFF 0xFFFF  hex 0000 0000 0000 0000 0000
  le16 0xDD00 0x0800 0x0600  hex 0000 0000 0000 0000 0000
  le16 0x0000 0x8000 0x1100  hex 0000 0000 0000 0000 0000
  le16 0x0000 0x0000 0xD400  hex 0000 0000 0000 0000 0000
  le16 0x0200 0xAB00 0xEA00  hex 0000 0000 0000 0000 0000
  le16 0xF200 0x0800 0x8400  hex 0000 0000 0000 0000 0000
  le16 0xFC00 0xF300 0x0500  hex 0000 0000 0000 0000 0000
  le16 0x8000 0x8000 0x8000  hex 0000 0000 0000 0000 0000
  le16 0xC000 0xC000 0xC000  hex 0000 0000 0000 0000 0000
  le16 0x4000 0x4000 0x4000  hex 0000 0000 0000 0000 0000
  le16 0xFF00 0x6500 0x0200  hex 0000 0000 0000 0000 0000
  le16 0x9000 0x7100 0x3A00  hex 0000 0000 0000 0000 0000
  le16 0xFFFF 0xFFFF 0xCCCC  hex 0000 0000 0000 0000 0000
  le16 0xCCCC 0xE5E5 0xFFFF  hex 0000 0000 0000 0000 0000
end

# Grid line patterns by name; item k is pattern k of the list below.
resource 'STR#' 15003 "Patterns" purgeable
  strings "solid" "gray" "dotted" "light gray" "dark gray" "dashed"
end

resource 'PAT#' 15001 "Patterns"
  le16 6
  hex FFFF FFFF FFFF FFFF
  hex AA55 AA55 AA55 AA55
  hex 8822 8822 8822 8822
  hex 8844 2211 8844 2211
  hex DD77 DD77 DD77 DD77
  hex F0F0 F0F0 0F0F 0F0F
end

# Default display formats: 1 Integer, 2 Longint, 3 Real, 4 Boolean (true;false), 5 Date
# (the host's date format number), 6 Picture (the display mode: scaled to fit).
resource 'STR#' 15004 "Formats" purgeable
  strings "###,##0" "###,###,##0" "###,###,##0.00" "True;False" "1" "3"
end

# Default fonts: header name, size, style; list name, size, style; footer name, size, style.
resource 'STR#' 15005 "Fonts" purgeable
  strings "Geneva" "10" "1" "Geneva" "10" "0" "Geneva" "10" "0"
end

# Why a command refused its area: 2 to 4 follow the command's name; 5 the one item of a cell
# pop-up without values; 6 and 7 memory shortages.
resource 'STR#' 15006 "Errors" purgeable
  strings ""
          ": the area handle is not valid."
          ": the handle is not a list area."
          ": the handle is an area of another kind."
          "No values"
          "There is not enough memory to select cells."
          "There is not enough memory for the list area."
end

# The column-divider cursor: a bar with arrows left and right; hot spot at its centre.
resource 'CURS' 15001 "Divider"
  hex 0000 0280 0280 0280 0280 1290 3298 7EFC 3298 1290 0280 0280 0280 0280 0000 0000
  hex 07C0 07C0 07C0 07C0 3FF8 7FFC FFFE FFFE FFFE 7FFC 3FF8 07C0 07C0 07C0 07C0 0000
  be16 7 7
end

# Alert: bounds (top, left, bottom, right), item list, stages.
resource 'ALRT' 15001 "Message"
  le16 40 40 150 420
  le16 15001
  le16 0x7777
end

resource 'DITL' 15001 "Message"
  le16 1
  le32 0
  le16 80 310 100 370
  byte 4
  pstring "OK"
  le32 0
  le16 10 60 70 370
  byte 8
  pstring "^0"
end
