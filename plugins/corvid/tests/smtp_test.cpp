// Outgoing mail from host code against a scripted SMTP server on loopback: the message commands
// and what the header and data hold, replies that refuse, servers that close during the data,
// texts that would break a header or command line, and the address splitter, Date value,
// boundary and address extraction on their own.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>

#include <set>

#include "plugins/corvid/mail/message.h"
#include "plugins/corvid/mail/smtp.h"
#include "plugins/corvid/tests/smtp_peer.h"
#include "runtime/mantlet/files/test_drive.h"
#include "runtime/testkit/testkit.h"

namespace {

using namespace corvid_test;

class Smtp : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(host.Problems(), ""); }
  int32_t Run(const std::string& script) {
    EXPECT_EQ(host.Run(script), "") << script;
    return host.GetLongint("status");
  }
  // A message with a sender, the given recipients and subject, sent through host code.
  void Build(const std::string& to = "to@example.org") {
    ASSERT_EQ(Run("status := Corvid.MessageNew(m)"), 0);
    ASSERT_EQ(Run("status := Corvid.MessageFrom(m; \"Me <me@example.org>\"; 0)"), 0);
    if (!to.empty()) {
      host.SetText("to", to);
      ASSERT_EQ(Run("status := Corvid.MessageTo(m; to; 0)"), 0);
    }
    ASSERT_EQ(Run("status := Corvid.MessageSmtpHost(m; \"127.0.0.1\"; 0)"), 0);
  }
  static std::string Header(const std::string& data) { return data.substr(0, data.find("\r\n\r\n") + 2); }

  TestDrive drive;
  testkit::TestHost host{"Corvid"};
};

TEST_F(Smtp, EnvelopeHeaderAndBody) {
  SmtpPeer peer;
  Build("\"Doe, Jane\" <jane@example.org>, O'Brien <ob@example.org>\r\nthird@example.org");
  ASSERT_EQ(Run("status := Corvid.MessageCc(m; \"cc@example.org\"; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageBcc(m; \"bcc@example.org\"; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageSubject(m; \"first\"; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageSubject(m; \"second\"; 0)"), 0);  // one Subject: the last
  ASSERT_EQ(Run("status := Corvid.MessageHeader(m; \"X-Mine\"; \"value\"; 0)"), 0);
  host.SetText("one", "one\n.two\r");
  host.SetText("two", ".three");
  ASSERT_EQ(Run("status := Corvid.MessageBody(m; one; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageBody(m; two; 2)"), 0);  // appended
  ASSERT_EQ(Run("status := Corvid.MessageSend(m)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageDelete(m)"), 0);
  peer.Stop();
  std::vector<std::string> lines = peer.Lines();
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0].rfind("HELO [", 0), 0u) << lines[0];
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"RSET", "MAIL FROM:<me@example.org>", "RCPT TO:<jane@example.org>",
                                      "RCPT TO:<ob@example.org>", "RCPT TO:<third@example.org>",
                                      "RCPT TO:<cc@example.org>", "RCPT TO:<bcc@example.org>", "DATA",
                                      ".", "QUIT"}));
  std::string data = peer.Data();
  std::string header = Header(data);
  EXPECT_EQ(header.find("bcc@"), std::string::npos) << header;
  EXPECT_NE(header.find("\r\nTo: \"Doe, Jane\" <jane@example.org>,\r\n O'Brien <ob@example.org>,\r\n "
                        "third@example.org\r\nCc: cc@example.org\r\nFrom: Me <me@example.org>\r\n"
                        "Subject: second\r\nX-Mine: value\r\n"),
            std::string::npos)
      << header;
  EXPECT_EQ(header.rfind("MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\nDate: ", 0), 0u)
      << header;
  // Every line end is CR LF, and a line that starts with a dot is doubled.
  EXPECT_EQ(data.substr(header.size() + 2), "one\r\n..two\r\n..three\r\n");
}

TEST_F(Smtp, RefusingRepliesGiveTheirStatuses) {
  struct Case {
    std::map<std::string, std::string> replies;
    int32_t status;
    std::vector<std::string> after;  // the lines after HELO
  } cases[] = {
      {{{"RCPT", "550 no such user\r\n"}}, 10042, {"RSET", "MAIL FROM:<me@example.org>", "RCPT TO:<to@example.org>", "RSET", "QUIT"}},
      {{{"MAIL", "451 try later\r\n"}}, 10035, {"RSET", "MAIL FROM:<me@example.org>", "RSET", "QUIT"}},
      {{{"DATA", "554 no\r\n"}}, 10046, {"RSET", "MAIL FROM:<me@example.org>", "RCPT TO:<to@example.org>", "DATA", "RSET", "QUIT"}},
      {{{"RCPT", "299 odd\r\n"}}, 10032, {"RSET", "MAIL FROM:<me@example.org>", "RCPT TO:<to@example.org>", "RSET", "QUIT"}},
      // Refused at the end of the data: the message is not taken; no QUIT after it.
      {{{".", "552 too big\r\n"}}, 10044, {"RSET", "MAIL FROM:<me@example.org>", "RCPT TO:<to@example.org>", "DATA", "."}},
  };
  for (const Case& c : cases) {
    SmtpPeer peer(c.replies);
    Build();
    EXPECT_EQ(Run("status := Corvid.MessageSend(m)"), c.status);
    ASSERT_EQ(Run("status := Corvid.MessageDelete(m)"), 0);
    peer.Stop();
    std::vector<std::string> lines = peer.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.after) << c.status;
  }
  // A greeting other than 220, and a multi-line greeting.
  {
    SmtpPeer peer({}, "554 go away\r\n");
    Build();
    EXPECT_EQ(Run("status := Corvid.MessageSend(m)"), 10046);
    ASSERT_EQ(Run("status := Corvid.MessageDelete(m)"), 0);
  }
  {
    SmtpPeer peer({{"HELO", "250-hello\r\n250-more\r\n250 last\r\n"}}, "220-one\r\n220 two\r\n");
    Build();
    EXPECT_EQ(Run("status := Corvid.MessageSend(m)"), 0);
    ASSERT_EQ(Run("status := Corvid.MessageDelete(m)"), 0);
  }
}

// An error once the data has begun (here an attachment whose file has gone): the connection is
// closed without the end-of-data line, so no server takes the part that was sent.
TEST_F(Smtp, AnErrorDuringTheDataLeavesItUnended) {
  SmtpPeer peer;
  drive.Write("a.txt", "attached");
  host.SetText("path", drive.Path("a.txt"));
  Build();
  ASSERT_EQ(Run("status := Corvid.MessageAttachment(m; path; 2; 0)"), 0);
  std::filesystem::remove(drive.Linux("a.txt"));
  EXPECT_EQ(Run("status := Corvid.MessageSend(m)"), -43);
  peer.Stop();
  std::vector<std::string> lines = peer.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "DATA");
  ASSERT_EQ(Run("status := Corvid.MessageDelete(m)"), 0);
}

TEST_F(Smtp, ServerClosingDuringTheDataIsAnError) {
  SmtpPeer peer({}, "220 hi\r\n", 10);
  drive.Write("big.bin", std::string(1 << 20, 'x'));
  host.SetText("path", drive.Path("big.bin"));
  Build();
  ASSERT_EQ(Run("status := Corvid.MessageAttachment(m; path; 2; 0)"), 0);
  int32_t status = Run("status := Corvid.MessageSend(m)");
  EXPECT_NE(status, 0);
  peer.Stop();
  EXPECT_EQ(peer.Lines().back(), "DATA");
  ASSERT_EQ(Run("status := Corvid.MessageDelete(m)"), 0);
}

// Texts that would end a header or command line early are refused before anything is sent.
TEST_F(Smtp, LineBreaksNeverReachAHeaderOrCommandLine) {
  Build();
  struct Case {
    std::string script;
  } cases[] = {
      {"status := Corvid.MessageSubject(m; bad; 0)"},
      {"status := Corvid.MessageKeywords(m; bad; 0)"},
      {"status := Corvid.MessageHeader(m; \"X-Ok\"; bad; 0)"},
      {"status := Corvid.MessageHeader(m; badName; \"value\"; 0)"},
      {"status := Corvid.SmtpQuickSend(\"127.0.0.1\"; \"me@example.org\"; \"to@example.org\"; bad; \"body\")"},
  };
  for (const std::string& bad : {std::string("one\r\nBcc: victim@example.org"), std::string("one\ntwo"),
                                 std::string("one\rtwo"), std::string("one\0two", 7)}) {
    host.SetText("bad", bad);
    host.SetString("badName", "X-Name" + bad);
    for (const Case& c : cases) EXPECT_EQ(Run(c.script), -50) << c.script;
  }
  host.SetString("colon", "X-A: b");
  EXPECT_EQ(Run("status := Corvid.MessageHeader(m; colon; \"value\"; 0)"), -50);
  // An address longer than a command line holds is refused whole, not cut.
  SmtpPeer peer;
  host.SetText("long", std::string(600, 'a') + "@example.org");
  ASSERT_EQ(Run("status := Corvid.MessageTo(m; long; 1)"), 0);
  EXPECT_EQ(Run("status := Corvid.MessageSend(m)"), -50);
  ASSERT_EQ(Run("status := Corvid.MessageDelete(m)"), 0);
  peer.Stop();
  for (const std::string& line : peer.Lines()) EXPECT_EQ(line.find("aaaa"), std::string::npos);
}

// Only hidden recipients: a To header for them while the message is sent, gone again after it,
// as the Date made for the send is; a second send makes both anew.
TEST_F(Smtp, HiddenRecipientsAndTheTemporaryFields) {
  Build("");
  ASSERT_EQ(Run("status := Corvid.MessageBcc(m; \"secret@example.org\"; 0)"), 0);
  for (int round = 0; round < 2; round++) {
    SmtpPeer peer;
    ASSERT_EQ(Run("status := Corvid.MessageSend(m)"), 0);
    peer.Stop();
    std::string header = Header(peer.Data());
    EXPECT_NE(header.find("\r\nTo: undisclosed-recipients:;\r\n"), std::string::npos) << header;
    EXPECT_EQ(header.find("secret"), std::string::npos);
    EXPECT_EQ(header.find("Date: "), header.rfind("Date: ")) << header;  // one Date
    EXPECT_NE(peer.Lines().at(3), "");
    EXPECT_EQ(peer.Lines().at(3), "RCPT TO:<secret@example.org>");
  }
  ASSERT_EQ(Run("status := Corvid.MessageDelete(m)"), 0);
}

// The Date command: a given day and time and zone, the one Date the header then holds; a
// removed Date makes the send add the current one.
TEST_F(Smtp, DateFieldsFromHostCode) {
  Build();
  host.SetDate("day", DateValue{5, 1, 1998});
  ASSERT_EQ(Run("status := Corvid.MessageDate(m; day; 50820; 0; -5; 0)"), 0);
  {
    SmtpPeer peer;
    ASSERT_EQ(Run("status := Corvid.MessageSend(m)"), 0);
    peer.Stop();
    std::string header = Header(peer.Data());
    EXPECT_NE(header.find("\r\nDate: 05 Jan 98 14:07 -0500\r\n"), std::string::npos) << header;
    EXPECT_EQ(header.find("Date: "), header.rfind("Date: ")) << header;
  }
  ASSERT_EQ(Run("status := Corvid.MessageDate(m; day; 0; 0; 0; 1)"), 0);
  {
    SmtpPeer peer;
    ASSERT_EQ(Run("status := Corvid.MessageSend(m)"), 0);
    peer.Stop();
    std::string header = Header(peer.Data());
    EXPECT_EQ(header.find("Jan 98"), std::string::npos) << header;
    EXPECT_NE(header.find("\r\nDate: "), std::string::npos) << header;
  }
  ASSERT_EQ(Run("status := Corvid.MessageDelete(m)"), 0);
}

TEST_F(Smtp, MissingPartsAndBadReferences) {
  ASSERT_EQ(Run("status := Corvid.MessageNew(m)"), 0);
  EXPECT_EQ(Run("status := Corvid.MessageSend(m)"), 10005);
  ASSERT_EQ(Run("status := Corvid.MessageSmtpHost(m; \"127.0.0.1\"; 0)"), 0);
  {
    SmtpPeer peer;
    EXPECT_EQ(Run("status := Corvid.MessageSend(m)"), 10006);
  }
  ASSERT_EQ(Run("status := Corvid.MessageFrom(m; \"me@example.org\"; 0)"), 0);
  {
    SmtpPeer peer;
    EXPECT_EQ(Run("status := Corvid.MessageSend(m)"), 10007);
    peer.Stop();
    EXPECT_EQ(peer.Lines().back(), "QUIT");  // nothing was sent of the message
  }
  // Attachment encodings: the four, signed; others refused.
  drive.Write("f.txt", "f");
  host.SetText("path", drive.Path("f.txt"));
  EXPECT_EQ(Run("status := Corvid.MessageAttachment(m; path; 8; 0)"), 10072);
  EXPECT_EQ(Run("status := Corvid.MessageAttachment(m; path; 3; 0)"), 10072);
  EXPECT_EQ(Run("status := Corvid.MessageAttachment(m; path; -2; 0)"), 0);
  host.SetText("missing", drive.Path("none.txt"));
  EXPECT_EQ(Run("status := Corvid.MessageAttachment(m; missing; 2; 0)"), -43);
  ASSERT_EQ(Run("status := Corvid.MessageDelete(m)"), 0);
  EXPECT_EQ(host.GetLongint("m"), 0);
  host.SetLongint("stranger", 4242);
  for (const char* c : {"MessageSend(stranger)", "MessageTo(stranger; \"a@b\"; 0)",
                        "MessageDelete(stranger)", "MessageHeader(stranger; \"X\"; \"y\"; 0)"})
    EXPECT_EQ(Run(std::string("status := Corvid.") + c), 10004) << c;
  // The sending options: negative keeps, the rest is stored.
  ASSERT_EQ(Run("status := Corvid.GetSendOptions(a; b; c)"), 0);
  EXPECT_EQ(host.GetLongint("a"), 1);
  EXPECT_EQ(host.GetLongint("b"), 1);
  EXPECT_EQ(host.GetLongint("c"), 0);
  ASSERT_EQ(Run("status := Corvid.SetSendOptions(-1; -1; -1)"), 0);
  ASSERT_EQ(Run("status := Corvid.GetSendOptions(a; b; c)"), 0);
  EXPECT_EQ(host.GetLongint("b"), 1);
  ASSERT_EQ(Run("status := Corvid.SetSendOptions(0; 3; 60)"), 0);
  ASSERT_EQ(Run("status := Corvid.GetSendOptions(a; b; c)"), 0);
  EXPECT_EQ(host.GetLongint("a"), 0);
  EXPECT_EQ(host.GetLongint("b"), 3);
  EXPECT_EQ(host.GetLongint("c"), 60);
}

TEST(MailParts, AddressListsSplit) {
  struct Case {
    std::string text;
    std::vector<std::string> addresses;
  } cases[] = {
      {"\"Doe, Jane\" <j@x>, b@y", {"\"Doe, Jane\" <j@x>", "b@y"}},
      {"a@x\r\nb@y", {"a@x", "b@y"}},
      {"a@x , b@y", {"a@x ", "b@y"}},
      {"a@x,b", {"a@x", "b"}},
      {"O'Brien <ob@x>, b@y", {"O'Brien <ob@x>", "b@y"}},
      {"\"It's \\\"me\\\", really\" <m@x>, b@y", {"\"It's \\\"me\\\", really\" <m@x>", "b@y"}},
      {"(a, comment) a@x, b@y", {"(a, comment) a@x", "b@y"}},
      {"\"open quote <a@x>\nb@y", {"\"open quote <a@x>", "b@y"}},
      {"  ,, \r\n ", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(corvid::SplitAddresses(reinterpret_cast<const uint8_t*>(c.text.data()), uint32_t(c.text.size())),
              c.addresses)
        << c.text;
}

TEST(MailParts, AddressesForTheEnvelope) {
  struct Case {
    std::string argument, address;
  } cases[] = {
      {"Jane <jane@x.org>", "<jane@x.org>"},
      {"jane@x.org", "jane@x.org"},
      {"Jane Doe jane@x.org (work)", "jane@x.org"},
      {"\"Jane Doe\"@x.org", "\"Jane Doe\"@x.org"},
      {"no address here", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(corvid::ExtractAddress(reinterpret_cast<const uint8_t*>(c.argument.data()),
                                     uint32_t(c.argument.size())),
              c.address)
        << c.argument;
}

TEST(MailParts, DateValues) {
  struct Case {
    int16_t style, value;
    std::string text;
  } cases[] = {
      {0, -5, "05 Jan 98 14:07 -0500"}, {0, 2, "05 Jan 98 14:07 +0200"}, {7, 0, "05 Jan 98 14:07 "},
      {6, -10, "05 Jan 98 14:07 K"},   {6, 12, "05 Jan 98 14:07 Y"},    {6, 13, "05 Jan 98 14:07 Z"},
      {6, -1, "05 Jan 98 14:07 A"},    {2, 0, "05 Jan 98 14:07 EST"},   {2, 1, "05 Jan 98 14:07 EDT"},
      {5, 1, "05 Jan 98 14:07 PDT"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(corvid::DateValueText(1998, 1, 5, 14, 7, c.style, c.value), c.text) << c.style << " " << c.value;
}

TEST(MailParts, BoundariesDifferAndKeepTheirShape) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; i++) {
    std::string b = corvid::MakeBoundary("ZVH_");
    EXPECT_EQ(b.size(), 32u);
    EXPECT_EQ(b.rfind("ZVH_=", 0), 0u) << b;
    EXPECT_EQ(b.substr(30), "==");
    seen.insert(b);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(MailParts, ParameterValuesAreQuotedSafely) {
  EXPECT_EQ(corvid::QuotedParameter("plain.txt"), "\"plain.txt\"");
  EXPECT_EQ(corvid::QuotedParameter("say \"hi\" \\ bye"), "\"say \\\"hi\\\" \\\\ bye\"");
  EXPECT_EQ(corvid::QuotedParameter("caf\x8e"), "\"=?macintosh?B?Y2Fmjg==?=\"");
}

}  // namespace
