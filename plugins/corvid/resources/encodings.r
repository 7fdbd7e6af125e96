# The name suffixes of encoded files, item n for encoding n; the encode-file command puts the
# suffix after the input's name when it derives the output's name.
resource 'STR#' 15024 "Encoding suffixes" purgeable
  strings ".hqx"  # 1 BinHex 4.0
          ".b64"  # 2 Base64
          ".as"  # 3 AppleSingle
          ".adf"  # 4 AppleDouble
          ".as64"  # 5 AppleSingle in Base64
          ".ad64"  # 6 AppleDouble in Base64
          ".uu"  # 7 uuencode
          ".bin"  # 8 MacBinary II
end
