// Dynacall driven through host code: loading libraries, describing and calling their functions,
// global memory and raw memory.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/testkit/testkit.h"

namespace {

std::string TestLibrary() { return testkit::PluginDir() + "/dynacall/libdctest.so"; }

class DynacallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host.Problems(), "");
    host.SetString("libpath", TestLibrary());
    ASSERT_EQ(host.Run("var lib: longint\nlib := Dynacall.LoadLibrary(libpath)"), "");
    ASSERT_NE(host.GetLongint("lib"), 0);
  }
  // Makes a procedure from the prototype into variable `name`.
  void Make(const std::string& name, const std::string& prototype) {
    ASSERT_EQ(host.Run("var " + name + ": longint\n" + name + " := Dynacall.MakeProcedure(lib; \"" +
                       prototype + "\"; 0)"),
              "");
    ASSERT_GT(host.GetLongint(name), 0) << prototype;
  }
  int32_t Eval(const std::string& expression) {
    EXPECT_EQ(host.Run("var status: longint\nstatus := " + expression), "");
    return host.GetLongint("status");
  }
  testkit::TestHost host{"Dynacall"};
};

TEST_F(DynacallTest, IntegerAndDoubleArgumentsAndResults) {
  Make("add", "long dc_add(long, long)");
  Make("scale", "double dc_scale(double; long)");
  Make("sum3", "double dc_sum3(double:double:double)");
  Make("byte", "BYTE dc_byte(long)");
  Make("short", "short dc_short(long)");
  ASSERT_EQ(host.Run("var r: longint\nvar x: real\nvar b: boolean\nvar t: time"), "");

  EXPECT_EQ(Eval("Dynacall.CallProcedure(add; 40; 2; r)"), 0);
  EXPECT_EQ(host.GetLongint("r"), 42);
  // A real passed as an integer is truncated toward zero.
  host.SetReal("x", 2.9);
  EXPECT_EQ(Eval("Dynacall.CallProcedure(add; x; 0; r)"), 0);
  EXPECT_EQ(host.GetLongint("r"), 2);
  host.SetReal("x", -2.9);
  EXPECT_EQ(Eval("Dynacall.CallProcedure(add; x; 0; r)"), 0);
  EXPECT_EQ(host.GetLongint("r"), -2);
  // Integer results go into reals and Booleans too.
  EXPECT_EQ(Eval("Dynacall.CallProcedure(add; -7; 0; x)"), 0);
  EXPECT_EQ(host.GetReal("x"), -7.0);
  EXPECT_EQ(Eval("Dynacall.CallProcedure(add; 1; 1; b)"), 0);
  EXPECT_TRUE(host.GetBoolean("b"));

  host.SetReal("x", 1.25);
  EXPECT_EQ(Eval("Dynacall.CallProcedure(scale; x; 4; x)"), 0);
  EXPECT_EQ(host.GetReal("x"), 5.0);
  EXPECT_EQ(Eval("Dynacall.CallProcedure(sum3; 1; 2.5; b; r)"), 0);
  EXPECT_EQ(host.GetLongint("r"), 4);  // 1 + 2.5 + 1 = 4.5, truncated
  EXPECT_EQ(Eval("Dynacall.CallProcedure(scale; -1.5; 1; t)"), 0);
  EXPECT_EQ(host.GetTime("t"), -1);

  // 8-bit result: the byte; 16-bit: the low half, sign-extended.
  EXPECT_EQ(Eval("Dynacall.CallProcedure(byte; 254; r)"), 0);
  EXPECT_EQ(host.GetLongint("r"), 255);
  EXPECT_EQ(Eval("Dynacall.CallProcedure(byte; 255; r)"), 0);
  EXPECT_EQ(host.GetLongint("r"), 0);
  EXPECT_EQ(Eval("Dynacall.CallProcedure(short; 65535; r)"), 0);
  EXPECT_EQ(host.GetLongint("r"), -1);
}

TEST_F(DynacallTest, StringArgumentsAndResults) {
  Make("greet", "LPSTR dc_greeting()");
  Make("fill", "long dc_fill(LPSTR, long)");
  Make("upper", "void dc_upper(LPSTR)");
  Make("len", "long dc_strlen(LPSTR)");
  Make("nullstr", "LPSTR dc_null_string()");
  ASSERT_EQ(host.Run("var t: text\nvar s: string(3)\nvar big: string(31)\nvar r: longint"), "");

  EXPECT_EQ(Eval("Dynacall.CallProcedure(greet; t)"), 0);
  EXPECT_EQ(host.GetText("t"), "hello");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(greet; big)"), 0);
  EXPECT_EQ(host.GetText("big"), "hello");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(greet; s)"), -12);
  EXPECT_EQ(Eval("Dynacall.CallProcedure(greet; r)"), -3);
  EXPECT_EQ(Eval("Dynacall.CallProcedure(nullstr; t)"), -13);

  // A text argument comes back with what the function left in its buffer.
  host.SetText("t", "ab");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(fill; t; 1000; r)"), 0);
  EXPECT_EQ(host.GetText("t"), std::string(1000, 'x'));
  EXPECT_EQ(host.GetLongint("r"), 1000);
  // Filled to the last byte of its 32,001, with no zero left: too long; the text keeps its
  // length, over what the function wrote.
  Make("fillraw", "void dc_fill_raw(LPSTR, long)");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(fillraw; t; 32001)"), -11);
  EXPECT_EQ(host.GetText("t"), std::string(1000, 'y'));
  // One variable given twice is one buffer, converted once each way.
  Make("same", "long dc_same(LPSTR, LPSTR)");
  host.SetText("t", "\u00e9a");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(same; t; t; r)"), 0);
  EXPECT_EQ(host.GetLongint("r"), 1);
  EXPECT_EQ(host.GetText("t"), "\u00e9a");
  // A text too long for the buffer is refused before the call.
  host.SetText("t", std::string(32001, 'z'));
  EXPECT_EQ(Eval("Dynacall.CallProcedure(len; t; r)"), -11);
  EXPECT_EQ(host.GetText("t"), std::string(32001, 'z'));
  // A string argument is cut to its declared length.
  ASSERT_EQ(host.Run("s := \"ab\""), "");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(fill; s; 200; r)"), 0);
  EXPECT_EQ(host.GetText("s"), "xxx");

  // Characters reach the function in the Windows set and come back in the host's.
  host.SetText("t", "caf\u00e9 ok");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(upper; t)"), 0);
  EXPECT_EQ(host.GetText("t"), "CAF\u00e9 OK");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(len; t; r)"), 0);
  EXPECT_EQ(host.GetLongint("r"), 7);
}

TEST_F(DynacallTest, RefusedArgumentsAndResults) {
  Make("add", "long dc_add(long, long)");
  Make("len", "long dc_strlen(LPSTR)");
  Make("scale", "double dc_scale(double, long)");
  Make("voidfn", "void dc_nothing()");
  Make("unknown", "mystery dc_add(long, long)");
  Make("badarg", "long dc_add(long, float)");
  Make("missing", "long no_such_function(long)");
  ASSERT_EQ(host.Run("var r: longint\nvar t: text\nvar d: date\nvar i: integer\nt := \"keep\""), "");

  struct Case {
    const char* call;
    int32_t status;
  } cases[] = {
      {"Dynacall.CallProcedure(add; t; 1; r)", -2},
      {"Dynacall.CallProcedure(add; i; 1; r)", -2},  // integer variables are not taken
      {"Dynacall.CallProcedure(len; r; r)", -3},
      {"Dynacall.CallProcedure(scale; d; 1; r)", -4},
      {"Dynacall.CallProcedure(badarg; 1; 2; r)", -5},
      {"Dynacall.CallProcedure(add; 1; 2; t)", -7},
      {"Dynacall.CallProcedure(scale; 1; 2; t)", -9},
      {"Dynacall.CallProcedure(voidfn; r)", -10},
      {"Dynacall.CallProcedure(unknown; 1; 2; r)", -10},
      {"Dynacall.CallProcedure(unknown; 1; 2)", 0},
      {"Dynacall.CallProcedure(add; 1)", -14},
      {"Dynacall.CallProcedure(missing; 1; r)", -1},
      {"Dynacall.CallProcedure(voidfn)", 0},
      {"Dynacall.CallProcedure(12345; 1)", -21},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.call), c.status) << c.call;

  // A text prepared for the call and then refused comes back as it was.
  Make("mixed", "long dc_fill(LPSTR, DOUBLE)");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(mixed; t; d; r)"), -4);
  EXPECT_EQ(host.GetText("t"), "keep");
}

TEST_F(DynacallTest, PrototypeForms) {
  ASSERT_EQ(host.Run("var r: longint"), "");
  // No result word: the name runs up to "(", and the call has no result type.
  Make("noresult", "dc_add(long,long)");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(noresult; 1; 2; r)"), -10);
  // A space before "(" makes the name a result word and leaves the name empty.
  Make("noname", "dc_add (long)");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(noname; 1; r)"), -1);
  // Type words must match exactly.
  Make("cased", "long dc_add(Long, long)");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(cased; 1; 2; r)"), -5);
}

TEST_F(DynacallTest, ModulesAndDescriptorsAreChecked) {
  Make("add", "long dc_add(long, long)");
  ASSERT_EQ(host.Run("var r: longint"), "");
  // A handle this plug-in did not return is neither freed nor used.
  EXPECT_EQ(Eval("Dynacall.MakeProcedure(lib + 1000; \"long dc_add(long, long)\"; 0)"), -20);
  ASSERT_EQ(host.Run("Dynacall.FreeLibrary(lib + 1000)"), "");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(add; 1; 2; r)"), 0);

  // Freeing a descriptor twice frees it once; a freed one is refused.
  Make("twice", "long dc_add(long, long)");
  ASSERT_EQ(host.Run("Dynacall.FreeProcedure(twice)\nDynacall.FreeProcedure(twice)"), "");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(twice; 1; 2; r)"), -21);

  // Descriptors outlive their module, but calls through them are refused.
  ASSERT_EQ(host.Run("Dynacall.FreeLibrary(lib)"), "");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(add; 1; 2; r)"), -20);
  EXPECT_EQ(Eval("Dynacall.LoadLibrary(\"/no/such/library.so\")"), 0);
}

TEST(DynacallPaths, WindowsPathThroughTheDriveTable) {
  testkit::TestHost host{"Dynacall"};
  std::string dir = host.MapTempDrive('T');
  ASSERT_NE(dir, "");
  std::filesystem::copy_file(TestLibrary(), dir + "/Calls.so");
  ASSERT_EQ(host.Run("var lib, add, r, s: longint\n"
                     "lib := Dynacall.LoadLibrary(\"T:\\\\calls.so\")\n"
                     "add := Dynacall.MakeProcedure(lib; \"long dc_add(long, long)\"; 0)\n"
                     "s := Dynacall.CallProcedure(add; 2; 3; r)"),
            "");
  EXPECT_NE(host.GetLongint("lib"), 0);
  EXPECT_EQ(host.GetLongint("s"), 0);
  EXPECT_EQ(host.GetLongint("r"), 5);
  EXPECT_EQ(host.Eval("Dynacall.LoadLibrary(\"T:\\\\missing.so\")"), "0");
}

TEST(DynacallLibc, StrlenAndAbs) {
  testkit::TestHost host{"Dynacall"};
  ASSERT_EQ(host.Problems(), "");
  ASSERT_EQ(host.Run("var libc, len, abs, r, s1, s2: longint\n"
                     "libc := Dynacall.LoadLibrary(\"libc.so.6\")\n"
                     "len := Dynacall.MakeProcedure(libc; \"long strlen(LPSTR)\"; 0)\n"
                     "abs := Dynacall.MakeProcedure(libc; \"int abs(int)\"; 1)\n"
                     "s1 := Dynacall.CallProcedure(len; \"four\"; r)\n"
                     "print(r)\n"
                     "s2 := Dynacall.CallProcedure(abs; -17; r)\n"
                     "print(r)"),
            "");
  EXPECT_NE(host.GetLongint("libc"), 0);
  EXPECT_EQ(host.GetLongint("s1"), 0);
  EXPECT_EQ(host.GetLongint("s2"), 0);
  EXPECT_EQ(host.Output(), "4\n17\n");
}

TEST_F(DynacallTest, GlobalMemoryAndRawAccess) {
  ASSERT_EQ(host.Run("var h, p, size, v: longint\nvar x: real\nvar t: text\n"
                     "h := Dynacall.GlobalAlloc(66; 16)\n"
                     "p := Dynacall.GlobalLock(h)\n"
                     "size := Dynacall.GlobalSize(h)"),
            "");
  ASSERT_NE(host.GetLongint("h"), 0);
  ASSERT_NE(host.GetLongint("p"), 0);
  EXPECT_EQ(host.GetLongint("size"), 16);

  EXPECT_EQ(Eval("Dynacall.PeekLong(p)"), 0);  // blocks start zeroed
  ASSERT_EQ(host.Run("Dynacall.PokeByte(p; 200)"), "");
  EXPECT_EQ(Eval("Dynacall.PeekByte(p)"), 200);
  ASSERT_EQ(host.Run("Dynacall.PokeWord(p; 65535)"), "");
  EXPECT_EQ(Eval("Dynacall.PeekWord(p)"), -1);
  ASSERT_EQ(host.Run("Dynacall.PokeLong(p; -123456)"), "");
  EXPECT_EQ(Eval("Dynacall.PeekLong(p)"), -123456);
  ASSERT_EQ(host.Run("Dynacall.PokeReal(p; 2.75)\nx := Dynacall.PeekReal(p)"), "");
  EXPECT_EQ(host.GetReal("x"), 2.75);

  // Texts go in and out with their character sets converted.
  ASSERT_EQ(host.Run("Dynacall.PokeText(p; \"na\u00efve\")\nt := Dynacall.PeekText(p)"), "");
  EXPECT_EQ(host.GetText("t"), "na\u00efve");
  // An empty string there reads as nothing at all: the text keeps its value.
  ASSERT_EQ(host.Run("Dynacall.PokeByte(p; 0)\nt := Dynacall.PeekText(p)"), "");
  EXPECT_EQ(host.GetText("t"), "");

  // A function reads and writes the block through the address, passed as a 32-bit integer.
  Make("peek", "long dc_peek_int(long)");
  Make("poke", "void dc_poke_int(long, long)");
  EXPECT_EQ(Eval("Dynacall.CallProcedure(poke; p; 99)"), 0);
  EXPECT_EQ(Eval("Dynacall.PeekLong(p)"), 99);
  ASSERT_EQ(host.Run("Dynacall.PokeLong(p; 31)"), "");
  ASSERT_EQ(host.Run("Dynacall.CallProcedure(peek; p; v)"), "");
  EXPECT_EQ(host.GetLongint("v"), 31);

  // A locked block cannot move; unlocked, it grows and keeps its bytes.
  EXPECT_EQ(Eval("Dynacall.GlobalReAlloc(h; 100000; 2)"), 0);
  EXPECT_EQ(Eval("Dynacall.GlobalUnlock(h)"), 0);
  EXPECT_EQ(Eval("Dynacall.GlobalReAlloc(h; 100000; 2)"), host.GetLongint("h"));
  EXPECT_EQ(Eval("Dynacall.GlobalSize(h)"), 100000);
  EXPECT_EQ(Eval("Dynacall.PeekLong(Dynacall.GlobalLock(h))"), 31);
  EXPECT_EQ(Eval("Dynacall.GlobalFree(h)"), 0);
  EXPECT_EQ(Eval("Dynacall.GlobalFree(h)"), host.GetLongint("h"));  // no longer a block
  EXPECT_EQ(Eval("Dynacall.GlobalLock(h)"), 0);
  EXPECT_EQ(Eval("Dynacall.GlobalSize(h)"), 0);

  // A null address is refused, not followed.
  EXPECT_EQ(host.Run("Dynacall.PokeLong(0; 1)"), "");
  EXPECT_EQ(Eval("Dynacall.PeekLong(0)"), 0);
}

// Three pages below 4 GB, where a longint address reaches: one writable, one read-only, one
// not mapped. The first two are filled with 'w' and 'r' and hold no zero byte.
class RawPages {
 public:
  RawPages() : page_(size_t(sysconf(_SC_PAGESIZE))) {
    void* p = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (p == MAP_FAILED) return;
    base_ = static_cast<uint8_t*>(p);
    std::memset(base_, 'w', page_);
    std::memset(base_ + page_, 'r', page_);
    mprotect(base_ + page_, page_, PROT_READ);
    munmap(base_ + 2 * page_, page_);
  }
  ~RawPages() {
    if (base_) munmap(base_, 2 * page_);
  }
  bool ok() const { return base_ != nullptr; }
  uint8_t* writable() const { return base_; }
  uint8_t* readOnly() const { return base_ + page_; }
  uint8_t* unmapped() const { return base_ + 2 * page_; }
  size_t page() const { return page_; }

 private:
  size_t page_;
  uint8_t* base_ = nullptr;
};

int32_t AddressOf(const void* p) { return int32_t(uint32_t(reinterpret_cast<uintptr_t>(p))); }

TEST_F(DynacallTest, RawAccessToBadAddressesIsRefusedAndTheHostLivesOn) {
  RawPages pages;
  ASSERT_TRUE(pages.ok());
  ASSERT_EQ(host.Run("var p: longint\nvar x: real\nvar t: text"), "");
  const size_t page = pages.page();

  // Nothing there to read: the peeks answer 0 or nothing (the host's fresh result, as for an empty
  // string), the pokes do nothing.
  struct Place {
    const char* what;
    int32_t address;
  } unreadable[] = {{"below every mapping", 16},
                    {"an unmapped page", AddressOf(pages.unmapped())},
                    {"a long running off the last page", AddressOf(pages.unmapped() - 2)},
                    {"a text with no end before the hole", AddressOf(pages.unmapped() - 5)}};
  for (const Place& c : unreadable) {
    SCOPED_TRACE(c.what);
    host.SetLongint("p", c.address);
    host.SetReal("x", 1.5);
    host.SetText("t", "kept");
    if (c.address != AddressOf(pages.unmapped() - 5)) {
      EXPECT_EQ(Eval("Dynacall.PeekLong(p)"), 0);
      ASSERT_EQ(host.Run("x := Dynacall.PeekReal(p)"), "");
      EXPECT_EQ(host.GetReal("x"), 0.0);
    }
    ASSERT_EQ(host.Run("t := Dynacall.PeekText(p)"), "");
    EXPECT_EQ(host.GetText("t"), "");
    for (const char* poke : {"Dynacall.PokeByte(p; 1)", "Dynacall.PokeWord(p; 1)",
                             "Dynacall.PokeLong(p; 1)", "Dynacall.PokeReal(p; 2.5)",
                             "Dynacall.PokeText(p; \"abc\")"})
      EXPECT_EQ(host.Run(poke), "") << poke;
  }

  // Read-only memory reads, and takes no poke, not even one that starts on a writable page:
  // such a poke writes nothing at all.
  host.SetLongint("p", AddressOf(pages.readOnly()));
  EXPECT_EQ(Eval("Dynacall.PeekByte(p)"), 'r');
  struct Poke {
    const char* code;
    uint8_t* at;
  } pokes[] = {{"Dynacall.PokeByte(p; 1)", pages.readOnly()},
               {"Dynacall.PokeLong(p; 1)", pages.readOnly() + 8},
               {"Dynacall.PokeReal(p; 2.5)", pages.readOnly() + 16},
               {"Dynacall.PokeWord(p; 1)", pages.readOnly() - 1},
               {"Dynacall.PokeText(p; \"abcdef\")", pages.readOnly() - 3}};
  for (const Poke& c : pokes) {
    SCOPED_TRACE(c.code);
    host.SetLongint("p", AddressOf(c.at));
    ASSERT_EQ(host.Run(c.code), "");
    for (int k = -3; k < 8; ++k) EXPECT_EQ(c.at[k], c.at + k < pages.readOnly() ? 'w' : 'r') << k;
  }

  // The good pages still work both ways, up to their very last byte.
  host.SetLongint("p", AddressOf(pages.writable() + page - 8));
  ASSERT_EQ(host.Run("Dynacall.PokeLong(p; -77)"), "");
  EXPECT_EQ(Eval("Dynacall.PeekLong(p)"), -77);
  host.SetLongint("p", AddressOf(pages.writable() + page - 3));
  ASSERT_EQ(host.Run("Dynacall.PokeText(p; \"ok\")\nt := Dynacall.PeekText(p)"), "");
  EXPECT_EQ(host.GetText("t"), "ok");
  EXPECT_EQ(pages.writable()[page - 1], 0);
}

TEST(DynacallSelectors, UnknownSelectorsLeaveTheCellAlone) {
  testkit::TestHost host{"Dynacall"};
  for (int32_t selector : {0, 21, 23, -3, 1000}) {
    ResultCell cell;
    cell.value = 0x5A5A;
    ASSERT_TRUE(host.Call("Dynacall", selector, std::vector<void*>(4, nullptr), &cell));
    EXPECT_EQ(cell.value, 0x5A5A) << selector;
  }
}

}  // namespace
