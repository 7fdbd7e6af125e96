// The plug-in's parts below the commands: the registry and its deferred release, the resource
// map walk, host arrays, string helpers, name resolution and the idle routine's event checks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/mantlet/controls.h"
#include "host/mantlet/events.h"
#include "host/mantlet/input.h"
#include "host/mantlet/windows.h"
#include "host/mantlet/memory.h"
#include "host/win32/winsock.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/net/names.h"
#include "plugins/corvid/net/net_stream.h"
#include "plugins/corvid/registry.h"
#include "plugins/corvid/strings.h"
#include "plugins/corvid/net/tcp_stream.h"

namespace {

using namespace corvid;

// Drives the plug-in's inner functions directly, without command numbers, and checks their side
// effects as well as their results. The Registry fixture points this global at its own vector and
// every dying Probe appends its id there, so a test can read which objects ended and in what
// order. The array tests compare the live block count before and after a step to catch blocks that
// are lost or kept. The Names fixture starts WinSock before its tests and clears hosts and clock
// after them, so nothing leaks into the next.
std::vector<int>* gDestroyed = nullptr;

class Probe : public RegisteredObject {
 public:
  explicit Probe(int id, ObjectKind kind = ObjectKind::MailMessage) : RegisteredObject(kind), id_(id) {}
  ~Probe() override {
    if (gDestroyed) gDestroyed->push_back(id_);
  }

 private:
  int id_;
};

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { gDestroyed = &destroyed; }
  // Objects still registered must die while `destroyed` exists and the pointer is set; clearing it
  // afterwards keeps a later Probe from writing into a dead vector.
  void TearDown() override {
    DestroyAllObjects();
    gDestroyed = nullptr;
  }
  std::vector<int> destroyed;
};

TEST_F(Registry, StopDestroysInRegistrationOrder) {
  ObjectRef a = RegisterObject(new Probe(1));
  ObjectRef b = RegisterObject(new Probe(2));
  ObjectRef c = RegisterObject(new Probe(3));
  EXPECT_TRUE(a && b && c && a != b && b != c);
  EXPECT_FALSE(IsRegistered(0));
  DestroyAllObjects();
  EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(IsRegistered(a));
}

TEST_F(Registry, ReferencesAreCheckedByNumberAndKind) {
  ObjectRef m = RegisterObject(new Probe(1, ObjectKind::MailMessage));
  EXPECT_NE(FindObject(m, ObjectKind::MailMessage), nullptr);
  EXPECT_EQ(FindObject(m, ObjectKind::TcpStream), nullptr);  // a message is not a stream
  EXPECT_EQ(FindObject(m + 1, ObjectKind::MailMessage), nullptr);
  ReleaseObject(m);
  EXPECT_EQ(destroyed, std::vector<int>{1});
  EXPECT_FALSE(IsRegistered(m));
  ObjectRef n = RegisterObject(new Probe(2));
  EXPECT_NE(n, m);  // an ended reference is not handed out again
}

// Ending a reference and destroying its object are two steps. The inner use closes first and
// destroys nothing, as the reference is still good. ReleaseObject then makes look-ups fail and
// drops the count to 0 at once, but the Probe lives until `outer` goes out of scope at the closing
// brace, and only then is 7 recorded.
TEST_F(Registry, ReleaseWhileInUseIsDeferred) {
  ObjectRef r = RegisterObject(new Probe(7));
  {
    ObjectUse outer(r, ObjectKind::MailMessage);
    ASSERT_TRUE(outer);
    {
      ObjectUse inner(r, ObjectKind::MailMessage);  // a nested command on the same object
      ASSERT_TRUE(inner);
    }
    ReleaseObject(r);  // a nested command ends the reference
    EXPECT_FALSE(IsRegistered(r));
    EXPECT_FALSE(ObjectUse(r, ObjectKind::MailMessage));
    EXPECT_TRUE(destroyed.empty());  // the outer command still holds it
    EXPECT_EQ(RegisteredObjectCount(), 0);
  }
  EXPECT_EQ(destroyed, std::vector<int>{7});
}

TEST(ResourceMap, FirstMatchingEntryWins) {
  // An entry is 8 bytes in the machine's own byte order: type (4), local number (2), installed
  // number (2). The entries follow a 2-byte count, which the vector's first two bytes reserve and
  // which is filled in once they are all in place.
  auto entry = [](std::vector<uint8_t>& m, FourCharCode type, int16_t local, int16_t installed) {
    uint8_t e[8];
    memcpy(e, &type, 4);
    memcpy(e + 4, &local, 2);
    memcpy(e + 6, &installed, 2);
    m.insert(m.end(), e, e + 8);
  };
  std::vector<uint8_t> map(2);
  entry(map, FourCC("STR#"), 15018, 20018);
  entry(map, FourCC("STR#"), 15022, 20022);
  entry(map, FourCC("STR#"), 15022, 30022);
  entry(map, FourCC("btbl"), 15025, 20025);
  int16_t count = 4;
  memcpy(map.data(), &count, 2);
  struct Case {
    FourCharCode type;
    int16_t local;
    bool found;
    int16_t installed;
  } cases[] = {
      {FourCC("STR#"), 15022, true, 20022},
      {FourCC("STR#"), 15025, false, 0},  // the type has entries, not this number
      {FourCC("btbl"), 15025, true, 20025},
      {FourCC("wtbl"), 15018, false, 0},
  };
  for (const Case& c : cases) {
    int16_t installed = 0;
    EXPECT_EQ(FindInResourceMap(map.data(), map.size(), c.type, c.local, &installed), c.found);
    if (c.found) {
      EXPECT_EQ(installed, c.installed);
    }
  }
  // A count larger than the bytes: the walk stops at the end.
  count = 100;
  // 100 entries would take 802 bytes, while the map holds 2 + 4 * 8 = 34. The type looked for
  // below is in none of them, so no early match can end the walk before it reaches the end of the
  // bytes.
  memcpy(map.data(), &count, 2);
  int16_t installed;
  EXPECT_FALSE(FindInResourceMap(map.data(), map.size(), FourCC("wtbl"), 1, &installed));
  // Without a map our own numbers stand.
  EXPECT_EQ(MappedResourceNumber(FourCC("STR#"), 15022), 15022);
}

// Builds a zeroed array with room for element 0 as well, hence count + 1. A string array has a
// 2-byte header giving the size of its elements, which are stored in line: count 3 and size 256
// make 2 + 4 * 256 = 1026 bytes. Text elements take 6 bytes each and keep their characters in
// blocks of their own.
HostArray newArray(uint8_t type, int32_t count, int16_t stringSize = 0) {
  HostArray a{};
  a.type = type;
  a.count = count;
  int32_t size = type == kTypeTextArray ? 6 : type == kTypeStringArray ? stringSize : 4;
  int32_t header = type == kTypeStringArray ? 2 : 0;
  a.data = AllocZeroedRelocatableBlock(header + (count + 1) * size);
  if (header) memcpy(BlockData(a.data), &stringSize, 2);
  return a;
}

TEST(HostArrays, StringAndTextElements) {
  HostArray strings = newArray(kTypeStringArray, 3, 256);
  std::vector<uint8_t> long300(300, 'k');
  EXPECT_EQ(SetArrayText(2, long300.data(), 300, &strings), 0);
  uint8_t out[256];
  GetArrayText(2, out, 255, &strings);
  EXPECT_EQ(out[0], 255);
  GetArrayText(2, out, 10, &strings);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(SetArrayText(9, long300.data(), 3, &strings), kErrParam);  // beyond the count

  // Taken before the text array exists, so the counts below include its data block: 1 + 5 elements
  // make 6, and 1 + 2 after the shrink make 3.
  int32_t before = LiveBlockCount();
  HostArray texts = newArray(kTypeTextArray, 5);
  for (int i = 1; i <= 5; i++) EXPECT_EQ(SetArrayText(i, reinterpret_cast<const uint8_t*>("abc"), 3, &texts), 0);
  GetArrayText(4, out, 255, &texts);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "abc");
  EXPECT_EQ(LiveBlockCount(), before + 6);
  EXPECT_EQ(ResizeHostArray(2, &texts), 0);  // elements 3 to 5 lose their blocks
  EXPECT_EQ(LiveBlockCount(), before + 3);
  EXPECT_EQ(int32_t(texts.count), 2);
  EXPECT_EQ(ResizeHostArray(0, &texts), 0);
  EXPECT_EQ(GetRelocatableBlockSize(texts.data), 6);  // element 0 stays
  EXPECT_EQ(ResizeHostArray(4, &texts), 0);
  // Element 4 held "abc" before the shrink; a slot not cleared on growing would show its old
  // contents here.
  GetArrayText(4, out, 255, &texts);
  EXPECT_EQ(out[0], 0);  // grown elements are zero

  HostArray pictures{};
  pictures.type = kTypePictureArray;
  EXPECT_EQ(ResizeHostArray(3, &pictures), StatusBadArrayType);  // left alone
  EXPECT_EQ(int32_t(pictures.count), 0);
  // The regrown elements are zero and own no blocks, so freeing the data block is enough.
  FreeRelocatableBlock(texts.data);
  FreeRelocatableBlock(strings.data);
}

TEST(HostArrays, TwoDimensionalRowsTakeTheTypeOfRowZero) {
  HostArray grid{};
  grid.type = kTypeArray2D;
  grid.data = AllocZeroedRelocatableBlock(sizeof(HostArray));
  HostArray row0 = newArray(kTypeLongintArray, 0);
  // The grid starts with the header of row 0 alone, from which new rows learn their element type.
  // The copy shares its data handle with the local row0, through which the block is freed at the
  // end.
  memcpy(BlockData(grid.data), &row0, sizeof row0);
  EXPECT_EQ(TwoDimRowType(&grid), kTypeLongintArray);
  ASSERT_EQ(ResizeTwoDimArray(3, 4, &grid), 0);
  EXPECT_EQ(int32_t(grid.count), 3);
  HostArray row;
  memcpy(&row, static_cast<uint8_t*>(BlockData(grid.data)) + 2 * sizeof(HostArray), sizeof row);
  EXPECT_EQ(row.type, kTypeLongintArray);
  EXPECT_EQ(int32_t(row.count), 4);
  EXPECT_EQ(GetRelocatableBlockSize(row.data), 5 * 4);
  int32_t before = LiveBlockCount();
  ASSERT_EQ(ResizeTwoDimArray(1, 4, &grid), 0);
  EXPECT_EQ(LiveBlockCount(), before - 2);  // the rows beyond were freed
  ResizeTwoDimArray(0, 0, &grid);
  FreeRelocatableBlock(row0.data);
  FreeRelocatableBlock(grid.data);
}

TEST(Strings, LineEndsTextsAndCreators) {
  struct Case {
    std::string in, out;
  } cases[] = {{"\r\n\n", "\r\n"}, {"\n\r", "\n\r"}, {"a\r\nb\r\n", "a\rb\r"}, {"", ""}};
  for (const Case& c : cases) {
    std::string s = c.in;
    int32_t n = CrLfToCr(reinterpret_cast<uint8_t*>(s.data()), int32_t(s.size()));
    EXPECT_EQ(s.substr(0, size_t(n)), c.out);
  }
  std::string big(40000, 'b');
  TextValue t{0, 0};
  EXPECT_EQ(CToText(big.c_str(), &t), 0);
  EXPECT_EQ(t.length, 32767);
  FreeRelocatableBlock(t.handle);

  uint8_t p[256];
  CToPascalBounded("hello world", p, 5);
  EXPECT_EQ(p[0], 5);
  char* c = nullptr;
  ASSERT_EQ(PascalToNewC(p, 3, &c), 0);
  EXPECT_STREQ(c, "hello");
  ASSERT_EQ(AppendC(&c, "!"), 0);
  EXPECT_STREQ(c, "hello!");
  FreeCString(&c);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(CreatorCode(2), FourCC("ZVH "));
  EXPECT_EQ(CreatorCode(6), FourCC("ZVH "));  // not four characters

  std::string mixed(40000, 'a');
  mixed[0] = 'Q';
  // This byte lies in the second piece, which begins at index 32,767, so the test fails if folding
  // stops after the first.
  mixed[39999] = 'z';
  FoldTextCase(reinterpret_cast<uint8_t*>(mixed.data()), int32_t(mixed.size()), true);
  EXPECT_EQ(mixed, std::string(40000, 'A').replace(0, 1, "Q").replace(39999, 1, "Z"));
}

class Names : public ::testing::Test {
 protected:
  void SetUp() override { StartWinSock(); }
  void TearDown() override {
    winsock::WinSockClearHosts();
    StopWinSock();
    // The deadline test turns the virtual clock on and does not turn it off itself; without this,
    // later tests would run on it.
    UseVirtualEventClock(false);
  }
};

TEST_F(Names, DottedQuadsAndLookUps) {
  // `quad` and `status` are separate answers. A part above 255 or a minus sign makes the text a
  // name, which is then looked up and not found; a text can also pass as a quad and still be
  // refused as an address.
  struct Case {
    const char* text;
    bool quad;
    Status status;
    uint32_t address;
  } cases[] = {
      {"127.0.0.1", true, 0, 0x7F000001},
      {"10.0.0.300", false, -11001, 0},  // not a quad: a name we do not know
      {"1.2.3.4x", true, -11001, 0},     // a quad by its pattern, refused as an address
      {"255.255.255.255", true, -11001, 0},
      {"-1.2.3.4", false, -11001, 0},
      {"localhost", false, 0, 0x7F000001},
      {"mail.test", false, 0, 0x7F000019},
  };
  winsock::WinSockAddHost("mail.test", 0x7F000019);
  for (const Case& c : cases) {
    EXPECT_EQ(IsDottedQuad(c.text), c.quad) << c.text;
    // Preset to a value no case expects, so that the 0 after a failure is proved to have been
    // written by ResolveHost.
    uint32_t a = 99;
    EXPECT_EQ(ResolveHost(c.text, &a), c.status) << c.text;
    EXPECT_EQ(a, c.address) << c.text;
  }
  uint8_t text[256];
  EXPECT_EQ(AddressToText(0x7F000019, false, text), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "mail.test");
  EXPECT_NE(AddressToText(0x7F000063, false, text), 0);  // no name for it
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(AddressToText(0x7F000063, true, text), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "127.0.0.99");
}

TEST_F(Names, ALookUpThatNeverAnswersEndsAtItsDeadline) {
  // With the virtual clock the whole deadline passes without the test run really waiting for it.
  UseVirtualEventClock(true);
  winsock::WinSockAddSilentHost("slow.test");
  uint32_t start = ClockMillis();
  uint32_t a = 5;
  Status s = ResolveHost("slow.test", &a);
  uint32_t waited = ClockMillis() - start;
  EXPECT_NE(s, 0);
  EXPECT_EQ(a, 0u);
  EXPECT_GE(waited, kLookupDeadlineMillis);
  EXPECT_LT(waited, kLookupDeadlineMillis + 1000);
  // The hook the look-up found is back in place.
  EXPECT_FALSE(winsock::WSAIsBlocking());
}

TEST_F(Names, ASecondCloseLeavesOtherStreamsAlone) {
  Status s;
  TcpStream* a = NewTcpStream(&s);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Close(), 0);
  // Socket numbers can be used again, so b may be given the one a had. Forgetting the number on
  // the first Close is what keeps a's second Close, and its destructor, from closing b's socket.
  EXPECT_EQ(a->socket, winsock::INVALID_SOCKET);
  TcpStream* b = NewTcpStream(&s);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->Close(), 0);  // nothing left to close
  EXPECT_EQ(winsock::WinSockOpenSocketCount(), 1);
  delete a;  // the destructor closes once more, harmlessly
  EXPECT_EQ(winsock::WinSockOpenSocketCount(), 1);
  delete b;
  EXPECT_EQ(winsock::WinSockOpenSocketCount(), 0);
}

TEST(Idle, EventsThatCancel) {
  ProgressWindow pw;
  InitProgressWindow(&pw);
  // The first byte is the length. The literals are split because a hex escape takes in every hex
  // digit that follows: "\x06Cancel" in one piece would read the C and the a as part of the
  // number.
  const uint8_t title[] = "\x08" "Transfer", cancel[] = "\x06" "Cancel";
  OpenProgressWindow(&pw, 100, 100, title, cancel);
  ASSERT_NE(pw.window, 0u);
  ASSERT_NE(pw.cancelButton, 0u);
  RevealWindow(pw.window);
  ShortRect content;
  GetWindowContentRect(pw.window, &content);
  // Global points: the middle of the Cancel button, and the message line.
  ShortPoint onButton{int16_t(content.top + (pw.buttonRect.top + pw.buttonRect.bottom) / 2),
                      int16_t(content.left + (pw.buttonRect.left + pw.buttonRect.right) / 2)};
  ShortPoint elsewhere{int16_t(content.top + 15), int16_t(content.left + 20)};
  CallState withWindow{&pw}, without{nullptr};
  // Key 27 cancels without Command and the period only with it, so each is also tried the wrong
  // way round. A mouse press needs both a progress window in the call state and a point on its
  // button; the same point without a window does nothing.
  struct Case {
    int16_t what;
    int32_t message;
    uint16_t modifiers;
    ShortPoint where;
    CallState* state;
    bool cancels;
  } cases[] = {
      {kKeyDown, 27, 0, {0, 0}, &without, true},
      {kKeyDown, '.', kModCommand, {0, 0}, &withWindow, true},
      {kKeyDown, 27, kModCommand, {0, 0}, &withWindow, false},
      {kKeyDown, '.', 0, {0, 0}, &withWindow, false},
      {kMouseDown, 0, 0, onButton, &withWindow, true},    // pressed and released on Cancel
      {kMouseDown, 0, 0, elsewhere, &withWindow, false},  // elsewhere in the window
      {kMouseDown, 0, 0, onButton, &without, false},
      {kUpdateEvent, 0, 0, {0, 0}, &withWindow, false},
  };
  for (const Case& c : cases) {
    InputEvent e{};
    e.what = c.what;
    e.message = c.message;
    e.modifiers = c.modifiers;
    e.where = c.where;
    SetMouseState(c.where, false);  // the press is over when it is tracked
    EXPECT_EQ(HandleProgressEvent(c.state, &e), c.cancels) << c.what << " " << c.message;
  }
  EXPECT_EQ(GetControlHighlight(pw.cancelButton), 0);  // the flash of Command-period is over

  // Through the idle routine: a host event wins even with a window shown.
  FlushEvents(kEveryEvent);
  // Makes the tick count at the end exact: the idle wait moves this clock by its ten ticks and not
  // by however long the machine took.
  UseVirtualEventClock(true);
  PostEvent(kHostEvent, 0);
  EXPECT_EQ(IdleRoutine(&withWindow), StatusHostEvent);
  PostEvent(kKeyDown, 27);
  EXPECT_EQ(IdleRoutine(&withWindow), StatusCancelled);
  ScriptMouseClick(onButton, 1, 0);
  EXPECT_EQ(IdleRoutine(&withWindow), StatusCancelled);
  ScriptMouseClick(elsewhere, 1, 0);
  EXPECT_EQ(IdleRoutine(&withWindow), 0);
  ResetInputScript();
  // The window's activate and update events are answered first; then nothing is waiting.
  InputEvent pending;
  while (WaitForNextEvent(kEveryEvent, &pending, 0, 0)) HandleProgressEvent(&withWindow, &pending);
  uint32_t before = EventTicks();
  // Switched on only now, so that the phase checked below belongs to a single idle pass with the
  // pole showing.
  pw.barberPole = 1;
  EXPECT_EQ(IdleRoutine(&withWindow), 0);
  EXPECT_EQ(EventTicks() - before, 10u);  // nothing queued: the ten-tick pace
  EXPECT_EQ(pw.barberPhase, 4);
  UseVirtualEventClock(false);
  CloseProgressWindow(&pw);
  EXPECT_EQ(pw.window, 0u);
}

}  // namespace
