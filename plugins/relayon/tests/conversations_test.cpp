// Conversations through host code: initiation, the servers that answer or do not, execute,
// termination by command and at stop, and the selectors that do nothing.
#include "plugins/relayon/tests/relayon_fixture.h"
#include "plugins/relayon/tests/test_server.h"

namespace {

using Conversations = RelayonHost;

TEST_F(Conversations, InitiateExecuteTerminate) {
  TestServer server("Sheets", "Book1");
  EXPECT_EQ(Out("c := Relayon.Initiate(\"sheets\"; \"BOOK1\")\nprint(c <> 0)"), "True\n");
  EXPECT_EQ(server.initiations, 1);
  EXPECT_EQ(Counts().windows, 2);  // the server's and the conversation's
  EXPECT_EQ(Out("print(Relayon.Execute(c; \"[Select(\\\"A1\\\")]\"))"), "0\n");
  DeliverPeerMessages();
  ASSERT_EQ(server.executed.size(), 1u);
  EXPECT_EQ(server.executed[0], "[Select(\"A1\")]");
  EXPECT_EQ(Out("print(Relayon.Terminate(c))\nprint(c)"), "0\n0\n");
  DeliverPeerMessages();
  EXPECT_EQ(server.terminations, 1);
  DdeCounts c = Counts();
  EXPECT_EQ(c.windows, 1);
  EXPECT_EQ(c.blocks, 0);  // the acknowledged command's block was freed
  EXPECT_EQ(c.atoms, 0);
}

TEST_F(Conversations, NoServerAnswersAndNothingIsLeft) {
  TestServer server("Sheets", "Book1");
  EXPECT_EQ(Out("print(Relayon.Initiate(\"Words\"; \"Book1\"))"), "0\n");
  EXPECT_EQ(Out("print(Relayon.Initiate(\"Sheets\"; \"Other\"))"), "0\n");
  DdeCounts c = Counts();
  EXPECT_EQ(c.windows, 1);
  EXPECT_EQ(c.atoms, 0);
  EXPECT_EQ(server.initiations, 0);
}

// The first server to answer holds the conversation; the initiation is over once it has, so the
// second hears nothing further.
TEST_F(Conversations, TheFirstOfTwoServersWins) {
  TestServer first("Sheets", "Book1"), second("Sheets", "Book1");
  EXPECT_EQ(Out("c := Relayon.Initiate(\"Sheets\"; \"Book1\")\nprint(c <> 0)"), "True\n");
  EXPECT_EQ(first.initiations + 10 * second.initiations, 11);
  DeliverPeerMessages();
  EXPECT_EQ(first.terminations, 0);
  EXPECT_EQ(second.terminations, 0);
  EXPECT_EQ(Out("print(Relayon.Execute(c; \"go\"))"), "0\n");
  DeliverPeerMessages();
  EXPECT_EQ(first.executed.size(), 1u);
  EXPECT_TRUE(second.executed.empty());
}

TEST_F(Conversations, StatusesWithoutAConversationOrServer) {
  TestServer server("Sheets", "Book1");
  EXPECT_EQ(Out("z := 0\nprint(Relayon.Terminate(z))\nprint(z)"), "0\n0\n");
  EXPECT_EQ(Out("print(Relayon.Execute(0; \"go\"))"), "-1\n");
  EXPECT_EQ(Out("print(Relayon.PokeText(0; \"A1\"; \"x\"))"), "-1\n");
  // A number that names no conversation is refused like none at all.
  EXPECT_EQ(Out("print(Relayon.Execute(12345; \"go\"))"), "-1\n");
  EXPECT_EQ(Out("bad := 12345\nprint(Relayon.Terminate(bad))"), "-1\n");

  // The server ends the conversation: it stays until host code ends it, without a server.
  EXPECT_EQ(Out("c := Relayon.Initiate(\"Sheets\"; \"Book1\")\nprint(c <> 0)"), "True\n");
  server.ending = true;
  PostMessageA(server.client, WM_DDE_TERMINATE, WPARAM(server.window), 0);
  EXPECT_EQ(Out("print(Relayon.Execute(c; \"go\"))"), "-2\n");
  EXPECT_EQ(Out("var n: integer\nprint(Relayon.RequestInteger(c; \"A1\"; n))"), "-2\n");
  EXPECT_EQ(Out("print(Relayon.PokeInteger(c; \"A1\"; 3))"), "-2\n");
  DeliverPeerMessages();
  EXPECT_EQ(server.terminations, 1);  // the answer to the server's own
  EXPECT_EQ(Out("print(Relayon.Terminate(c))\nprint(c)"), "0\n0\n");
  EXPECT_EQ(Counts().windows, 1);
}

TEST_F(Conversations, StopEndsEveryConversation) {
  TestServer server("Sheets", "Book1");
  EXPECT_EQ(Out("a := Relayon.Initiate(\"Sheets\"; \"Book1\")\nb := Relayon.Initiate(\"Sheets\"; \"Book1\")\n"
                "c := Relayon.Initiate(\"Sheets\"; \"Book1\")\nprint((a <> 0) and (b <> 0) and (c <> 0))"),
            "True\n");
  // Ending the middle one keeps the list linked both ways.
  EXPECT_EQ(Out("print(Relayon.Terminate(b))"), "0\n");
  EXPECT_EQ(Out("d := Relayon.Initiate(\"Sheets\"; \"Book1\")\nprint(d <> 0)"), "True\n");
  EXPECT_EQ(Counts().windows, 4);
  DeliverPeerMessages();
  EXPECT_EQ(server.terminations, 1);
  host.reset();  // stops the plug-in
  DeliverPeerMessages();
  EXPECT_EQ(server.terminations, 4);
  EXPECT_EQ(Counts().windows, 1);
}

TEST_F(Conversations, SelectorsOutsideTheTableLeaveTheResult) {
  for (int32_t selector : {0, 17, -3, 100}) {
    ResultCell result;
    result.value = 777;
    void* params[4] = {};
    ASSERT_TRUE(host->Call("Relayon", selector, {params[0], params[1]}, &result));
    EXPECT_EQ(result.value, 777) << selector;
  }
}

}  // namespace
