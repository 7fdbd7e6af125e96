// Requests into every kind of host variable, pokes of every kind of value, and the answers a
// server can give instead of data: a refusal, silence until the time runs out, the end.
#include "plugins/relayon/tests/relayon_fixture.h"
#include "plugins/relayon/tests/test_server.h"

namespace {

struct Exchanges : RelayonHost {
  std::unique_ptr<TestServer> server;
  void SetUp() override {
    RelayonHost::SetUp();
    server = std::make_unique<TestServer>("Sheets", "Book1");
    ASSERT_EQ(Out("c := Relayon.Initiate(\"Sheets\"; \"Book1\")\nprint(c <> 0)"), "True\n");
  }
  void TearDown() override {
    host.reset();
    server.reset();
    RelayonHost::TearDown();
  }
};

TEST_F(Exchanges, RequestsIntoEachKindOfVariable) {
  struct Case {
    const char* value;    // the item's text, Windows-1252
    const char* code;     // declares v, requests into it, prints the status
    const char* printed;  // then v
  };
  const Case cases[] = {
      {"42\r\n", "var v: integer\nprint(Relayon.RequestInteger(c; \"A1\"; v))", "42"},
      {"  -7 apples", "var v: integer\nprint(Relayon.RequestInteger(c; \"A1\"; v))", "-7"},
      {"123456\r\n", "var v: longint\nprint(Relayon.RequestLongint(c; \"A1\"; v))", "123456"},
      {"2.5\r\n", "var v: real\nprint(Relayon.RequestReal(c; \"A1\"; v))", "2.5"},
      {"Hello\tworld\r\n", "var v: text\nprint(Relayon.RequestText(c; \"A1\"; v))", "Hello\tworld\r\n"},
      {"Caf\xE9", "var v: string\nprint(Relayon.RequestString(c; \"A1\"; v))", "Caf\xC3\xA9"},
      {"abcdefgh", "var v: string(5)\nprint(Relayon.RequestString(c; \"A1\"; v))", "abcde"},
  };
  int n = 0;
  for (const Case& k : cases) {
    server->items["A1"] = k.value;
    // Each case declares a variable of its own name: a variable keeps its first type.
    std::string code = std::string(k.code) + "\nprint(v)", name = "v" + std::to_string(++n);
    for (size_t at; (at = code.find("v)")) != std::string::npos || (at = code.find("v:")) != std::string::npos;)
      code.replace(at, 1, name);
    EXPECT_EQ(Out(code), std::string("0\n") + k.printed + "\n") << k.value;
  }
  DeliverPeerMessages();
  EXPECT_EQ(server->clientAcks, std::vector<uint16_t>(std::size(cases), 0x8000));
  DdeCounts counts = Counts();
  EXPECT_EQ(counts.blocks, 0);  // every data block with fRelease freed
  EXPECT_EQ(counts.atoms, 0);
  EXPECT_EQ(counts.pairs, 0);
}

TEST_F(Exchanges, AStringTakesAtMost254Characters) {
  server->items["A1"] = std::string(300, 'x');
  EXPECT_EQ(Out("var v: string\nprint(Relayon.RequestString(c; \"A1\"; v))"), "0\n");
  EXPECT_EQ(host->GetText("v"), std::string(254, 'x'));
}

TEST_F(Exchanges, RequestsIntoArrays) {
  server->items["A1"] = "1\t2\t3\r\n";
  EXPECT_EQ(Out("array n: longint[0]\nprint(Relayon.RequestArray(c; \"A1\"; n))"), "0\n");
  EXPECT_EQ(host->GetLongintArray("n"), (std::vector<int32_t>{1, 2, 3}));
  server->items["A1"] = "1.5\r\n-2\r\n";
  EXPECT_EQ(Out("array r: real[4]\nprint(Relayon.RequestArray(c; \"A1\"; r))"), "0\n");
  EXPECT_EQ(host->GetRealArray("r"), (std::vector<double>{1.5, -2}));
  // A leading separator gives a text array an empty first element; trailing ones add none.
  server->items["A1"] = "\tred\tgreen\r\n\r\n";
  EXPECT_EQ(Out("array t: text[2]\nt[1] := \"old\"\nprint(Relayon.RequestArray(c; \"A1\"; t))"), "0\n");
  EXPECT_EQ(host->GetTextArray("t"), (std::vector<std::string>{"", "red", "green"}));
  server->items["A1"] = "";
  EXPECT_EQ(Out("print(Relayon.RequestArray(c; \"A1\"; t))\nprint(size(t))"), "0\n0\n");
  // A string array takes each token cut to its width.
  server->items["A1"] = "one\tthree\r\nfourteen";
  EXPECT_EQ(Out("array s: string(5)[9]\nprint(Relayon.RequestArray(c; \"A1\"; s))\nprint(size(s))"), "0\n3\n");
  EXPECT_EQ(host->GetTextArray("s"), (std::vector<std::string>{"one", "three", "fourt"}));
}

TEST_F(Exchanges, RequestsThatBringNoData) {
  struct Case {
    TestServer::Answer answer;
    const char* item;
  };
  const Case cases[] = {
      {TestServer::Answer::refuse, "A1"},
      {TestServer::Answer::data, "Missing"},  // the server refuses what it does not have
      {TestServer::Answer::silent, "A1"},     // the wait runs out on the virtual clock
      {TestServer::Answer::wrongFormat, "A1"},
  };
  server->items["A1"] = "99";
  for (const Case& k : cases) {
    server->answer = k.answer;
    EXPECT_EQ(Out(std::string("var v: integer\nv := 5\nprint(Relayon.RequestInteger(c; \"") + k.item +
                  "\"; v))\nprint(v)"),
              "-4\n5\n")
        << k.item << " " << int(k.answer);
  }
  // The conversation still works afterwards.
  server->answer = TestServer::Answer::data;
  EXPECT_EQ(Out("print(Relayon.RequestInteger(c; \"A1\"; v))\nprint(v)"), "0\n99\n");
  DeliverPeerMessages();
  EXPECT_EQ(server->clientAcks.back(), 0x8000);
}

// Data that comes after the request gave up is refused at the next command and kept nowhere.
TEST_F(Exchanges, AnAnswerTooLate) {
  server->items["A1"] = "7";
  server->answer = TestServer::Answer::silent;
  EXPECT_EQ(Out("var v: integer\nv := 1\nprint(Relayon.RequestInteger(c; \"A1\"; v))"), "-4\n");
  server->answer = TestServer::Answer::data;
  server->SendData(ATOM(GlobalAddAtomA("A1")), "7");
  server->items["A1"] = "8";
  EXPECT_EQ(Out("print(Relayon.RequestInteger(c; \"A1\"; v))\nprint(v)"), "0\n8\n");
  DeliverPeerMessages();
  EXPECT_EQ(server->clientAcks, (std::vector<uint16_t>{0, 0x8000}));
  EXPECT_EQ(Out("print(Relayon.Terminate(c))"), "0\n");
  DdeCounts counts = Counts();
  EXPECT_EQ(counts.blocks, 0);
  EXPECT_EQ(counts.pairs, 0);
}

TEST_F(Exchanges, TheServerEndingAWaitingRequest) {
  server->answer = TestServer::Answer::terminate;
  EXPECT_EQ(Out("var v: integer\nprint(Relayon.RequestInteger(c; \"A1\"; v))"), "-4\n");
  EXPECT_EQ(Out("print(Relayon.RequestInteger(c; \"A1\"; v))"), "-2\n");
  EXPECT_EQ(Out("print(Relayon.Terminate(c))"), "0\n");
}

TEST_F(Exchanges, PokesOfEachKindOfValue) {
  struct Case {
    const char* code;
    const char* sent;
  };
  const Case cases[] = {
      {"print(Relayon.PokeReal(c; \"A1\"; 1.5))", "1.500000\n"},
      {"print(Relayon.PokeInteger(c; \"A1\"; -12))", "-12\n"},
      {"print(Relayon.PokeLongint(c; \"A1\"; 100000))", "100000\n"},
      {"print(Relayon.PokeString(c; \"A1\"; \"Caf\xC3\xA9\"))", "Caf\xE9"},
      {"print(Relayon.PokeText(c; \"A1\"; \"two\\nlines\"))", "two\nlines"},
      {"print(Relayon.PokeReal(c; \"A1\"; 100000000000000000000.0))", "100000000000000000000.000000\n"},
      {"array t: text[2]\nt[1] := \"a b\"\nt[2] := \"c\"\nprint(Relayon.PokeArray(c; \"A1\"; t))",
       "\"a b\"\n\"c\"\n"},
      {"array s: string(9)[2]\ns[1] := \"x\"\ns[2] := \"yz\"\nprint(Relayon.PokeArray(c; \"A1\"; s))", "x\nyz\n"},
      {"array n: integer[3]\nn[1] := 1\nn[2] := -2\nn[3] := 3\nprint(Relayon.PokeArray(c; \"A1\"; n))",
       "1\n-2\n3\n"},
  };
  for (const Case& k : cases) {
    server->poked.clear();
    EXPECT_EQ(Out(k.code), "0\n") << k.code;
    DeliverPeerMessages();
    ASSERT_EQ(server->poked.size(), 1u) << k.code;
    EXPECT_EQ(server->poked[0].first, "A1");
    EXPECT_EQ(server->poked[0].second, k.sent) << k.code;
  }
  // The last acknowledgement is taken with the next command.
  EXPECT_EQ(Out("print(Relayon.Terminate(c))"), "0\n");
  DdeCounts counts = Counts();
  EXPECT_EQ(counts.blocks, 0);
  EXPECT_EQ(counts.atoms, 0);
}

TEST_F(Exchanges, RefusedPokesAndExecutesFreeTheirBlocks) {
  server->acceptPokes = false;
  server->acceptExecutes = false;
  EXPECT_EQ(Out("print(Relayon.PokeInteger(c; \"A1\"; 1))"), "0\n");
  EXPECT_EQ(Out("print(Relayon.Execute(c; \"go\"))"), "0\n");
  EXPECT_EQ(Out("print(Relayon.Terminate(c))"), "0\n");
  EXPECT_EQ(Counts().blocks, 0);
  EXPECT_TRUE(server->poked.empty());
  // Arrays of a kind that has no text are refused before anything is sent.
  EXPECT_EQ(Out("c := Relayon.Initiate(\"Sheets\"; \"Book1\")\narray d: date[1]\nprint(Relayon.PokeArray(c; \"A1\"; d))"),
            "-50\n");
}

}  // namespace
