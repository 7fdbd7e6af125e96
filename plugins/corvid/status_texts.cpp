// The texts of our string lists. The resource file carries the same lists; this copy answers
// until the resource layer reads that file.
#include "plugins/corvid/status_texts.h"

#include <cstring>
#include <iterator>

namespace corvid {

namespace {

// Holds the plug-in's built-in texts in tables, one for each list, and answers a list number and a
// 1-based index with a Pascal string. BuiltInListItem picks the table, item() checks the index,
// and the text is copied to the caller's buffer. The position in a table is the whole contract:
// callers know texts by number, so inserting or moving a line changes what they get. In this first
// table the progress window takes items 9 to 11 as its labels and item 12 as the unknown time, and
// items 7 and 8 end in a space because a file name is appended directly.
const char* const kProgress[] = {
    "Cancel",                          // 1 Cancel button
    "Opening the data connection...",  // 2
    "Transfer complete.",              // 3
    "Sending command...",              // 4
    "Waiting for the reply...",        // 5
    "Receiving the listing...",        // 6
    "Receiving ",                      // 7 followed by the file name
    "Sending ",                        // 8 followed by the file name
    "Bytes:",                          // 9
    "Rate:",                           // 10
    "Time left:",                      // 11
    "unknown",                         // 12 time left while the size is unknown
};

// The position, not the error code, selects a text, and the order is not strictly numeric: -50 is
// item 22, after -120, and 32 is item 23. Codes without a text, such as -40 and -41, have no
// place, so an index cannot be calculated from the code by subtraction: -39 is item 7 but -42 is
// item 8. Whoever maps codes to items must follow this same order.
const char* const kPlatformErrors[] = {
    "The directory is full.",                  // -33
    "The disk is full.",                       // -34
    "There is no such volume.",                // -35
    "An input/output error occurred.",         // -36
    "The name is not valid.",                  // -37
    "The file is not open.",                   // -38
    "The end of the file was reached.",        // -39
    "Too many files are open.",                // -42
    "The file was not found.",                 // -43
    "The disk is write-protected.",            // -44
    "The file is locked.",                     // -45
    "The volume is locked.",                   // -46
    "The file is busy.",                       // -47
    "A file with that name already exists.",   // -48
    "The file is already open for writing.",   // -49
    "The file cannot be opened for writing.",  // -54
    "The disk is not in a known format.",      // -57
    "The file could not be renamed.",          // -59
    "Writing is not allowed.",                 // -61
    "There is not enough memory.",             // -108
    "The folder was not found.",               // -120
    "A parameter is not valid.",               // -50
    "A file could not be read or written.",    // 32
};

// Here the index follows from the code: code minus 9999. So 10000 is item 1, 10064 is item 65 and
// 10085 is item 86. Because of that the table may have no gaps, and the reserved lines hold the
// places of codes without a text of their own; removing one would shift the texts of all later
// codes. SMTP replies fill 10033 to 10046 and FTP replies 10047 to 10063, each in rising order of
// the reply number. StatusHostEvent (9995) and StatusFileExists (9996) lie below the table and
// would give negative indexes, which find no text.
const char* const kStatuses[] = {
    "The operation was cancelled.",                        // 10000
    "There is no such command.",                           // 10001
    "The array has the wrong type.",                       // 10002
    "Reserved status.",                                    // 10003
    "The reference is not a valid object.",                // 10004
    "The message has no SMTP host.",                       // 10005
    "The message has no sender.",                          // 10006
    "The message has no recipient.",                       // 10007
    "The session is already logged in.",                   // 10008
    "The POP3 server refused the connection.",             // 10009
    "The POP3 server refused the user name.",              // 10010
    "The POP3 server refused the password.",               // 10011
    "The POP3 server refused to quit.",                    // 10012
    "The POP3 server refused the status request.",         // 10013
    "The POP3 server refused the list request.",           // 10014
    "The POP3 server refused the unique id request.",      // 10015
    "The POP3 server refused to delete the message.",      // 10016
    "The POP3 server refused to reset the session.",       // 10017
    "The message number is out of range.",                 // 10018
    "The offset is out of range.",                         // 10019
    "The length must be positive.",                        // 10020
    "The POP3 server refused to send the message.",        // 10021
    "The message has no such header.",                     // 10022
    "The message has no attachments.",                     // 10023
    "The BinHex data is not valid.",                       // 10024
    "The BinHex checksum does not match.",                 // 10025
    "The network is not available.",                       // 10026
    "Reserved status.",                                    // 10027
    "The answer was too long and was cut.",                // 10028
    "The POP3 server refused the no-op request.",          // 10029
    "The POP3 session is no longer connected.",            // 10030
    "The POP3 server refused the APOP login.",             // 10031
    "The server sent an unexpected reply.",                // 10032
    "SMTP 421: the service is not available.",             // 10033
    "SMTP 450: the mailbox is not available.",             // 10034
    "SMTP 451: the server had a local error.",             // 10035
    "SMTP 452: the server has too little storage.",        // 10036
    "SMTP 500: the command was not recognised.",           // 10037
    "SMTP 501: the arguments were not accepted.",          // 10038
    "SMTP 502: the command is not implemented.",           // 10039
    "SMTP 503: the commands came in a bad sequence.",      // 10040
    "SMTP 504: the parameter is not implemented.",         // 10041
    "SMTP 550: the mailbox is not available.",             // 10042
    "SMTP 551: the user is not local.",                    // 10043
    "SMTP 552: the storage allocation was exceeded.",      // 10044
    "SMTP 553: the mailbox name is not allowed.",          // 10045
    "SMTP 554: the transaction failed.",                   // 10046
    "FTP 421: the service is not available.",              // 10047
    "FTP 425: the data connection could not be opened.",   // 10048
    "FTP 426: the transfer was aborted.",                  // 10049
    "FTP 450: the file is not available.",                 // 10050
    "FTP 451: the server had a local error.",              // 10051
    "FTP 452: the server has too little storage.",         // 10052
    "FTP 500: the command was not recognised.",            // 10053
    "FTP 501: the arguments were not accepted.",           // 10054
    "FTP 502: the command is not implemented.",            // 10055
    "FTP 503: the commands came in a bad sequence.",       // 10056
    "FTP 504: the parameter is not implemented.",          // 10057
    "FTP 530: not logged in.",                             // 10058
    "FTP 532: an account is needed to store files.",       // 10059
    "FTP 550: the file is not available.",                 // 10060
    "FTP 551: the page type is not known.",                // 10061
    "FTP 552: the storage allocation was exceeded.",       // 10062
    "FTP 553: the file name is not allowed.",              // 10063
    "The network operation timed out.",                    // 10064
    "The host path is empty or not a plain file.",         // 10065
    "The Base64 data is not valid.",                       // 10066
    "The AppleSingle or AppleDouble header is not valid.", // 10067
    "The quoted-printable data is not valid.",             // 10068
    "The FTP session is no longer connected.",             // 10069
    "Reserved status.",                                    // 10070
    "The peer closed the connection.",                     // 10071
    "The encoding cannot be used for encoding.",           // 10072
    "The encoding cannot be used for decoding.",           // 10073
    "The name look-up timed out.",                         // 10074
    "Reserved status.",                                    // 10075
    "Reserved status.",                                    // 10076
    "Reserved status.",                                    // 10077
    "Reserved status.",                                    // 10078
    "The uuencoded data is not valid.",                    // 10079
    "The ICMP library could not be loaded.",               // 10080
    "The MacBinary header is not valid.",                  // 10081
    "The MacBinary header checksum does not match.",       // 10082
    "The file could not be opened.",                       // 10083
    "The listing brought no data.",                        // 10084
    "The listing has no line that could be read.",         // 10085
};

// Items 4 and 5 keep their places so that the recipients text stays number 6. The creators are
// four characters long with the space counted, as Mac OS creator codes are, so the space must not
// be trimmed. The last text is a mail address group with no members, which makes a well-formed To
// header that names nobody.
const char* const kFileNames[] = {
    "Message",   // 1 name of numbered message files
    "ZVH ",      // 2 creator of downloaded messages
    "ZVH ",      // 3 creator of encoded files
    "",          // 4
    "",          // 5
    "undisclosed-recipients:;",  // 6 To header for messages with hidden recipients only
};

// The WinSock numbers have gaps, so like the platform errors these are found by position: 10004 is
// item 1, 10013 item 2, 10060 item 30 and 11004 item 38. Several numbers also occur among our own
// status codes with another meaning: 10004 is an interrupted call here but an invalid reference in
// kStatuses. WinSockStatus negates the WinSock number, so the sign of a status tells which of the
// two lists applies.
const char* const kWinSockErrors[] = {
    "The call was interrupted.",                            // 10004
    "Permission was denied.",                               // 10013
    "A bad address was given.",                             // 10014
    "An invalid argument was given.",                       // 10022
    "Too many sockets are open.",                           // 10024
    "The operation would block.",                           // 10035
    "A blocking operation is in progress.",                 // 10036
    "The operation is already in progress.",                // 10037
    "The descriptor is not a socket.",                      // 10038
    "A destination address is required.",                  // 10039
    "The message is too long.",                             // 10040
    "The protocol is the wrong type for the socket.",       // 10041
    "The protocol option is not available.",                // 10042
    "The protocol is not supported.",                       // 10043
    "The socket type is not supported.",                    // 10044
    "The operation is not supported.",                      // 10045
    "The protocol family is not supported.",                // 10046
    "The address family is not supported.",                 // 10047
    "The address is already in use.",                       // 10048
    "The address is not available.",                        // 10049
    "The network is down.",                                 // 10050
    "The network is unreachable.",                          // 10051
    "The network dropped the connection on reset.",         // 10052
    "The connection was aborted.",                          // 10053
    "The connection was reset by the peer.",                // 10054
    "No buffer space is available.",                        // 10055
    "The socket is already connected.",                     // 10056
    "The socket is not connected.",                         // 10057
    "The socket has been shut down.",                       // 10058
    "The connection timed out.",                            // 10060
    "The connection was refused.",                          // 10061
    "The network subsystem is not ready.",                  // 10091
    "The WinSock version is not supported.",                // 10092
    "WinSock has not been started.",                        // 10093
    "The host was not found.",                              // 11001
    "The host was not found; try again later.",             // 11002
    "The name server failed.",                              // 11003
    "The name has no address.",                             // 11004
};

// The index is the month number itself, counted from 1, so August is item 8. Internet mail dates
// use these English abbreviations whatever the language of the user, so they are not texts to
// translate.
const char* const kMailMonths[] = {
    "Jan",
    "Feb",
    "Mar",
    "Apr",
    "May",
    "Jun",
    "Jul",
    "Aug",
    "Sep",
    "Oct",
    "Nov",
    "Dec",
};

// A verb that takes an argument ends in the space or colon that goes before it, so the argument
// can follow directly: item 1 and a host name make a whole HELO command. DATA, RSET, NOOP, QUIT
// and TURN stand alone. The last item is the single dot that, on a line of its own, ends the
// message text after DATA.
const char* const kMailSmtpVerbs[] = {
    "HELO ",
    "MAIL FROM:",
    "RCPT TO:",
    "DATA",
    "RSET",
    "VRFY ",
    "EXPN ",
    "NOOP",
    "QUIT",
    "TURN",
    ".",
};

// The colon belongs to each name, but the space after it does not, so code that writes a header
// from these has to add one. The MIME names in kMailMimeWords are kept without a colon, so the two
// tables cannot be used in the same way.
const char* const kMailHeaderNames[] = {
    "Date:",
    "From:",
    "To:",
    "Cc:",
    "Bcc:",
    "Reply-To:",
    "Sender:",
    "Subject:",
    "Comments:",
    "Keywords:",
    "Message-ID:",
    "Organization:",
    "In-Reply-To:",
    "References:",
};

// Standard and daylight names alternate, from east to west. Odd items are standard time and the
// even item after each is its daylight time, one hour ahead. In the mail standard EST is five
// hours behind Greenwich and each further pair one hour more, so PST, item 7, is eight behind and
// PDT, item 8, seven.
const char* const kMailZoneNames[] = {
    "EST",
    "EDT",
    "CST",
    "CDT",
    "MST",
    "MDT",
    "PST",
    "PDT",
};

// The first item is a complete header line; the rest are pieces to be joined, with the separators
// as items 27 to 30. Items 2, 30, 7, 27, 8, 28, 9, 29 and 10 in a row give \"Content-Type:
// text/plain; charset=us-ascii\". The spaces in the separators are part of the result.
const char* const kMailMimeWords[] = {
    "MIME-Version: 1.0",
    "Content-Type",
    "multipart",
    "mixed",
    "alternative",
    "boundary",
    "text",
    "plain",
    "charset",
    "us-ascii",
    "macintosh",
    "Content-Transfer-Encoding",
    "base64",
    "quoted-printable",
    "8bit",
    "binary",
    "x-uuencode",
    "application",
    "octet-stream",
    "x-macbinary",
    "mac-binhex40",
    "name",
    "inline",
    "Content-Disposition",
    "attachment",
    "filename",
    "/",
    "; ",
    "=",
    ": ",
};

// These checks stop the build when a line is lost or added in a table whose positions stand for
// codes. They count only, so two swapped lines pass unnoticed. A new status at the end, 10086,
// needs its text and a higher bound here.
static_assert(std::size(kStatuses) == 10085 - 9999, "one text per code 10000..10085");
static_assert(std::size(kWinSockErrors) == 38, "38 WinSock errors");
static_assert(std::size(kPlatformErrors) == 23, "23 platform errors");

// The table's length is taken from its type, so a longer table needs no change here. The lower
// test is needed for index 0, which would otherwise pass the upper one and read the element before
// the first. An index outside the table gives null, not a text.
template <size_t N>
const char* item(const char* const (&list)[N], int16_t index) {
  return index >= 1 && size_t(index) <= N ? list[index - 1] : nullptr;
}

}  // namespace

// Writes a length byte and then the text, without a closing zero, so the buffer needs 256 bytes to
// take the longest possible item. An unknown list or an index out of range is not reported as an
// error: the caller gets a string of length 0.
void BuiltInListItem(int16_t list, int16_t index, uint8_t* out) {
  const char* text = nullptr;
  switch (list) {
    case kListProgress: text = item(kProgress, index); break;
    case kListPlatformErrors: text = item(kPlatformErrors, index); break;
    case kListStatuses: text = item(kStatuses, index); break;
    case kListFileNames: text = item(kFileNames, index); break;
    case kListWinSockErrors: text = item(kWinSockErrors, index); break;
    // A new table is reachable only once it has a case in this switch; until then its number
    // yields the zero-length string.
    case 15011: text = item(kMailMonths, index); break;
    case 15012: text = item(kMailSmtpVerbs, index); break;
    case 15013: text = item(kMailHeaderNames, index); break;
    case 15014: text = item(kMailZoneNames, index); break;
    case 15015: text = item(kMailMimeWords, index); break;
  }
  size_t n = text ? strlen(text) : 0;
  // The length must fit in one byte. Without this limit a text of 300 bytes would be stored with
  // length 44, while the copy would still write all 300 and overrun a 256-byte buffer.
  if (n > 255) n = 255;
  out[0] = uint8_t(n);
  // The test also keeps the null pointer of a missing text away from memcpy, which must not be
  // given one even for zero bytes.
  if (n) memcpy(out + 1, text, n);
}

}  // namespace corvid
