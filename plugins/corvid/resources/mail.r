# The mail writer's lists: month names of the Date line, SMTP command words (each sent as it
# stands, with its own separator before the argument), header names, zone names and the words
# of MIME header lines.
resource 'STR#' 15011 "Month names" purgeable
  strings "Jan"  # 1
          "Feb"  # 2
          "Mar"  # 3
          "Apr"  # 4
          "May"  # 5
          "Jun"  # 6
          "Jul"  # 7
          "Aug"  # 8
          "Sep"  # 9
          "Oct"  # 10
          "Nov"  # 11
          "Dec"  # 12
end

resource 'STR#' 15012 "SMTP commands" purgeable
  strings "HELO "  # 1
          "MAIL FROM:"  # 2
          "RCPT TO:"  # 3
          "DATA"  # 4
          "RSET"  # 5
          "VRFY "  # 6
          "EXPN "  # 7
          "NOOP"  # 8
          "QUIT"  # 9
          "TURN"  # 10
          "."  # 11
end

resource 'STR#' 15013 "Header names" purgeable
  strings "Date:"  # 1
          "From:"  # 2
          "To:"  # 3
          "Cc:"  # 4
          "Bcc:"  # 5
          "Reply-To:"  # 6
          "Sender:"  # 7
          "Subject:"  # 8
          "Comments:"  # 9
          "Keywords:"  # 10
          "Message-ID:"  # 11
          "Organization:"  # 12
          "In-Reply-To:"  # 13
          "References:"  # 14
end

resource 'STR#' 15014 "Zone names" purgeable
  strings "EST"  # 1
          "EDT"  # 2
          "CST"  # 3
          "CDT"  # 4
          "MST"  # 5
          "MDT"  # 6
          "PST"  # 7
          "PDT"  # 8
end

resource 'STR#' 15015 "MIME words" purgeable
  strings "MIME-Version: 1.0"  # 1
          "Content-Type"  # 2
          "multipart"  # 3
          "mixed"  # 4
          "alternative"  # 5
          "boundary"  # 6
          "text"  # 7
          "plain"  # 8
          "charset"  # 9
          "us-ascii"  # 10
          "macintosh"  # 11
          "Content-Transfer-Encoding"  # 12
          "base64"  # 13
          "quoted-printable"  # 14
          "8bit"  # 15
          "binary"  # 16
          "x-uuencode"  # 17
          "application"  # 18
          "octet-stream"  # 19
          "x-macbinary"  # 20
          "mac-binhex40"  # 21
          "name"  # 22
          "inline"  # 23
          "Content-Disposition"  # 24
          "attachment"  # 25
          "filename"  # 26
          "/"  # 27
          "; "  # 28
          "="  # 29
          ": "  # 30
end
