# Messages and the number map, as a plug-in writes them.
resource 'STR#' 15001 "Messages" purgeable
  strings "First message"
          "Grüße, 100 °"      # UTF-8 in the source, Mac Roman in the file
          ""
end

resource 'STR ' 128 pstring "Sample\xAA" end

resource 'XRMP' 15000 "Sample map"
  map 'STR#' 1 15001
      'CURS' 1 15100
end
