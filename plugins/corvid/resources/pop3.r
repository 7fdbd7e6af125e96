# The POP3 client's command words; the session sends each as it stands.
resource 'STR#' 15016 "POP3 commands" purgeable
  strings "USER"  # 1
          "PASS"  # 2
          "QUIT"  # 3
          "STAT"  # 4
          "LIST"  # 5
          "RETR"  # 6
          "DELE"  # 7
          "NOOP"  # 8
          "RSET"  # 9
          "APOP"  # 10
          "TOP"  # 11
          "UIDL"  # 12
end
