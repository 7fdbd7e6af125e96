// The modifier keys, Caps Lock, and key strokes posted to the host: through host code, and
// through a host entry of the test's own that records what the plug-in asks of the services.
#include <vector>

#include "host/mantlet/clock.h"
#include "host/mantlet/resources.h"
#include "plugins/system/inputwell/commands.h"
#include "plugins/system/inputwell/tests/input_fixture.h"
#include "well/host_entry.h"

namespace {

using Keys = InputHost;

TEST_F(Keys, ModifierKeysReadFromTheKeyMap) {
  struct Case {
    uint16_t held;
    const char* expected;  // Control, Option, Command, Shift, Caps Lock
  } cases[] = {
      {0, "0 0 0 0 False\n"},
      {kModControl, "1 0 0 0 False\n"},
      {kModOption, "0 1 0 0 False\n"},
      {kModCommand, "0 0 1 0 False\n"},
      {kModShift, "0 0 0 1 False\n"},
      {kModCapsLock, "0 0 0 0 True\n"},
      {kModCommand | kModShift | kModCapsLock, "0 0 1 1 True\n"},
  };
  for (const Case& c : cases) {
    SetModifierKeys(c.held);
    EXPECT_EQ(Out("print(Inputwell.ControlKeyDown() & \" \" & Inputwell.OptionKeyDown() & \" \" & "
                  "Inputwell.CommandKeyDown() & \" \" & Inputwell.ShiftKeyDown() & \" \" & "
                  "Inputwell.CapsLockOn())"),
              c.expected)
        << "flags " << c.held;
  }
}

// Modifiers held during a scripted mouse step count as held keys.
TEST_F(Keys, ModifiersOfTheScriptedMouseCount) {
  ScriptMouseClick(P(10, 10), 5, kModOption);
  EXPECT_EQ(Out("print(Inputwell.OptionKeyDown() & Inputwell.ShiftKeyDown())"), "10\n");
}

struct Posted {
  int32_t service;
  int32_t process;
  AreaEvent event;
};
std::vector<Posted> gPosted;
bool gRefuseProcess = false;

void FakeEntry(int32_t service, ServiceBlock* block) {
  if (service == kServiceCurrentProcessNumber) {
    block->value1 = 7;
    block->error = int16_t(gRefuseProcess ? -1 : 0);
    return;
  }
  Posted p{service, block->value1, {}};
  if (block->pointer) p.event = *static_cast<const AreaEvent*>(block->pointer);
  gPosted.push_back(p);
  block->error = kHostNoError;
}

struct PostedKeys : InputHost {
  HostServiceEntry saved = nullptr;
  void SetUp() override {
    InputHost::SetUp();
    saved = well::gHostEntry;
    well::WellStart(FakeEntry);
    gPosted.clear();
    gRefuseProcess = false;
  }
  void TearDown() override {
    well::WellStart(saved);
    InputHost::TearDown();
  }
};

TEST_F(PostedKeys, FlagParametersBecomeModifierFlags) {
  struct Case {
    std::vector<int16_t> flags;  // command, shift, option, control, caps lock
    uint16_t modifiers;
  } cases[] = {
      {{0, 1, 0, 0, 0}, 0x200},
      {{1, 0, 0, 0, 0}, 0x100},
      {{0, 0, 1, 0, 0}, 0x800},
      {{0, 0, 0, 1, 0}, 0x1000},
      {{0, 0, 0, 0, 1}, 0x400},
      {{5, -1, 1, 1, 1}, 0x1F00},
      {{0, 0, 0, 0, 0}, 0},
  };
  host.AdvanceTicks(100);
  for (const Case& c : cases) {
    gPosted.clear();
    int16_t character = 65;
    std::vector<int16_t> f = c.flags;
    void* params[6] = {&character, &f[0], &f[1], &f[2], &f[3], &f[4]};
    inputwell::PostKeyCommand(params);
    ASSERT_EQ(gPosted.size(), 1u);
    EXPECT_EQ(gPosted[0].service, 165);
    EXPECT_EQ(gPosted[0].process, 7);
    EXPECT_EQ(gPosted[0].event.what, kAreaKeyDown);
    EXPECT_EQ(int32_t(gPosted[0].event.message), 65);
    EXPECT_EQ(gPosted[0].event.modifiers, c.modifiers);
    EXPECT_EQ(uint32_t(gPosted[0].event.when), CurrentTicks());
  }
  // Flags left out are off.
  gPosted.clear();
  int16_t character = 'x';
  void* params[6] = {&character, nullptr, nullptr, nullptr, nullptr, nullptr};
  inputwell::PostKeyCommand(params);
  ASSERT_EQ(gPosted.size(), 1u);
  EXPECT_EQ(gPosted[0].event.modifiers, 0);
}

TEST_F(PostedKeys, NothingIsPostedWhenTheProcessIsUnknown) {
  gRefuseProcess = true;
  EXPECT_EQ(inputwell::PostKeyToHost('a', 0), -1);
  EXPECT_TRUE(gPosted.empty());
}

// The host keeps the plug-in's resource file open, where the settings are.
TEST_F(PostedKeys, PresetKeysComeFromTheSettingsResource) {
  for (int32_t selector = 14; selector <= 18; ++selector) inputwell::PostPresetKeyCommand(selector);
  ASSERT_EQ(gPosted.size(), 5u);
  struct Key {
    int32_t character;
    uint16_t modifiers;
  } expected[] = {{13, 0}, {9, 0}, {9, kModShift}, {27, 0}, {3, 0}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(gPosted[i].service, 165);
    EXPECT_EQ(int32_t(gPosted[i].event.message), expected[i].character) << "selector " << 14 + i;
    EXPECT_EQ(gPosted[i].event.modifiers, expected[i].modifiers) << "selector " << 14 + i;
  }
}

// Without a host, no resource file is open: nothing is posted.
TEST(PresetKeys, NothingIsPostedWithoutTheSettingsResource) {
  HostServiceEntry saved = well::gHostEntry;
  well::WellStart(FakeEntry);
  gPosted.clear();
  ASSERT_EQ(FindResourceByIdAllFiles(FourCharCode(0x43555354), 0), 0u);  // 'CUST'
  for (int32_t selector = 14; selector <= 18; ++selector) inputwell::PostPresetKeyCommand(selector);
  EXPECT_TRUE(gPosted.empty());
  well::WellStart(saved);
}

// The host answers no service for posting events yet: the command reports nothing and fails not.
TEST_F(Keys, PostingThroughTheHostFailsQuietly) {
  EXPECT_EQ(Out("Inputwell.PostKey(65; 0; 1; 0; 0; 0)\nInputwell.PostPresetKey1()\nprint(1)"),
            "1\n");
}

}  // namespace
