# The FTP client's command words, sent as they stand; the session uses items 1, 2, 4, 7, 9,
# 11, 14, 15, 23 to 27, 33 and 34. The listing parser reads the month names of 'STR#' 15011.
resource 'STR#' 15017 "FTP commands" purgeable
  strings "USER"  # 1
          "PASS"  # 2
          "ACCT"  # 3
          "CWD"  # 4
          "CDUP"  # 5
          "SMNT"  # 6
          "QUIT"  # 7
          "REIN"  # 8
          "PORT"  # 9
          "PASV"  # 10
          "TYPE"  # 11
          "STRU"  # 12
          "MODE"  # 13
          "RETR"  # 14
          "STOR"  # 15
          "STOU"  # 16
          "APPE"  # 17
          "ALLO"  # 18
          "REST"  # 19
          "RNFR"  # 20
          "RNTO"  # 21
          "ABOR"  # 22
          "DELE"  # 23
          "RMD"  # 24
          "MKD"  # 25
          "PWD"  # 26
          "LIST"  # 27
          "NLST"  # 28
          "SITE"  # 29
          "SYST"  # 30
          "STAT"  # 31
          "HELP"  # 32
          "NOOP"  # 33
          "MACB"  # 34
end

