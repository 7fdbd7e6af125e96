// The data blocks of DDE are the process's global memory blocks: host code reaches a block that a
// server handed over through Dynacall's global memory commands, and the DDE side sees a block
// that Dynacall made.
#include "plugins/relayon/tests/relayon_fixture.h"
#include "plugins/relayon/tests/test_server.h"

namespace {

struct SharedBlocks : RelayonHost {
  SharedBlocks() { plugins.push_back("Dynacall"); }
};

TEST_F(SharedBlocks, HostCodeLocksReadsAndFreesTheDataOfARequest) {
  TestServer server("Sheets", "Book1");
  ASSERT_EQ(Out("c := Relayon.Initiate(\"Sheets\"; \"Book1\")\nprint(c <> 0)"), "True\n");
  // The data asks for an acknowledgement but not for release: the block stays the server's.
  server.dataFlags = 0x8000;
  server.items["A1"] = "42\r\n";
  ASSERT_EQ(Out("var v: longint\nprint(Relayon.RequestLongint(c; \"A1\"; v))\nprint(v)"), "0\n42\n");
  ASSERT_EQ(server.sent.size(), 1u);
  HGLOBAL block = server.sent[0];
  EXPECT_EQ(Counts().blocks, 1);

  host->SetLongint("h", int32_t(block));
  ASSERT_EQ(Out("var p: longint\np := Dynacall.GlobalLock(h)\nprint(p <> 0)"), "True\n");
  EXPECT_EQ(Out("print(Dynacall.GlobalSize(h))\n"
                "print(Dynacall.PeekWord(p))\n"      // the flags: fAckReq
                "print(Dynacall.PeekWord(p + 2))\n"  // CF_TEXT
                "print(Dynacall.PeekText(p + 4))\n"
                "print(Dynacall.GlobalUnlock(h))\n"
                "print(Dynacall.GlobalFree(h))\n"
                "print(Dynacall.GlobalLock(h))"),
            "9\n-32768\n1\n42\r\n\n0\n0\n0\n");
  // Freed for the DDE side too.
  EXPECT_EQ(Counts().blocks, 0);
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalFree(block), block);
  server.sent.clear();
  host.reset();  // ends the conversation while the server is still there
}

TEST_F(SharedBlocks, TheDdeSideReadsAndFreesABlockHostCodeMade) {
  ASSERT_EQ(Out("var h, p: longint\n"
                "h := Dynacall.GlobalAlloc(8194; 8)\n"  // GMEM_DDESHARE | GMEM_MOVEABLE
                "p := Dynacall.GlobalLock(h)\n"
                "Dynacall.PokeWord(p + 2; 1)\n"
                "Dynacall.PokeText(p + 4; \"abc\")\n"
                "print(Dynacall.GlobalUnlock(h))"),
            "0\n");
  HGLOBAL block = HGLOBAL(host->GetLongint("h"));
  ASSERT_NE(block, 0u);
  EXPECT_EQ(Counts().blocks, 1);
  EXPECT_EQ(GlobalSize(block), 8u);
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[2] | p[3] << 8, int(CF_TEXT));
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 4), "abc");
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GlobalFree(block), 0u);
  EXPECT_EQ(Out("print(Dynacall.GlobalSize(h))\nprint(Dynacall.GlobalFree(h) = h)"), "0\nTrue\n");
}

}  // namespace
