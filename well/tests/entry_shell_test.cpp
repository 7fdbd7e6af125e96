// The shared entry point: start and stop with their hooks, the selectors it lets through, the
// result cell, the parameters each command must have, and exceptions kept inside.
#include "well/entry_shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "well/host_entry.h"

namespace {

// What the hooks saw, reset by each test.
struct Seen {
  std::vector<int32_t> selectors;  // commands dispatched
  int starts = 0, stops = 0, failures = 0;
  intptr_t* data = nullptr;
  bool throwInCommand = false, throwInHooks = false;
};
// Global because the hooks are plain functions with no context argument; SetUp clears it, and the
// table-driven tests that expect dispatches clear it again for each case.
Seen seen;

void Service(int32_t, ServiceBlock*) {}

// Records the selector before throwing, so a failed command still counts as dispatched. The answer
// 100 + selector shows which command ran: 102 for selector 2. The cell is null when an area
// selector runs without one.
void Dispatch(int32_t selector, void**, ResultCell* result) {
  seen.selectors.push_back(selector);
  if (seen.throwInCommand) throw std::bad_alloc();
  if (result) result->value = 100 + selector;
}

void DispatchWithData(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  seen.data = data;
  Dispatch(selector, params, result);
}

// Counts the call before it may throw, so the exception test can tell that the hook was reached.
// data is null in the start without parameters.
void Start(void**, intptr_t* data) {
  ++seen.starts;
  seen.data = data;
  if (seen.throwInHooks) throw std::runtime_error("start");
  if (data) *data = 0x5EED;
}

void Stop(intptr_t* data) {
  ++seen.stops;
  if (seen.throwInHooks) throw std::runtime_error("stop");
  if (data) *data = 0;
}

bool AreaSelector(int32_t selector) { return selector == 3; }

// Unlike Dispatch, this writes without a null check, so the shell must call it only when there is
// a cell.
void Failed(int32_t, ResultCell* result) {
  ++seen.failures;
  result->value = -7;
}

using enum well::ResultKind;
// Entry n - 1 describes selector n: how many parameters it needs, then the kind of its result. The
// third number in the last entry lets selector 5 accept a null first parameter.
constexpr well::CommandShape kShapes[5] = {
    {0, kLongint}, {2, kInteger}, {1, kBoolean}, {2, kString}, {3, kDate, 1},
};

// With no hooks, area test or shapes, this shell shows what happens by default.
constexpr well::EntryShell kPlain{.lastSelector = 5, .dispatch = Dispatch};
constexpr well::EntryShell kFull{.lastSelector = 5,
                                 .dispatchWithData = DispatchWithData,
                                 .start = Start,
                                 .stop = Stop,
                                 .runsWithoutResult = AreaSelector,
                                 .failed = Failed};
constexpr well::EntryShell kShaped{.lastSelector = 5, .dispatch = Dispatch, .shapes = kShapes};

class EntryShell : public ::testing::Test {
 protected:
  void SetUp() override {
    seen = Seen{};
    // The entry is a global that outlives each test, so it is cleared here.
    well::WellStart(nullptr);
    // A known pattern, copied to before, lets CellUntouched notice a write to the cell.
    std::memset(&cell, 0xA5, sizeof cell);
    before = cell;
  }
  bool CellUntouched() const { return std::memcmp(&cell, &before, sizeof cell) == 0; }
  ResultCell cell, before;
  intptr_t data = 0;
};

TEST_F(EntryShell, StartKeepsTheServiceEntryAndRunsTheHook) {
  void* params[4] = {nullptr, nullptr, nullptr, reinterpret_cast<void*>(&Service)};
  well::RunEntry(kFull, kSelectorStart, params, &data, &cell);
  EXPECT_EQ(well::gHostEntry, &Service);
  EXPECT_EQ(seen.starts, 1);
  EXPECT_EQ(data, 0x5EED);
  EXPECT_TRUE(CellUntouched());
  EXPECT_TRUE(seen.selectors.empty());

  well::RunEntry(kFull, kSelectorStop, params, &data, &cell);
  EXPECT_EQ(seen.stops, 1);
  EXPECT_EQ(data, 0);
  EXPECT_TRUE(CellUntouched());

  // A plug-in without hooks keeps the entry all the same; no parameters keep none.
  well::WellStart(nullptr);
  well::RunEntry(kPlain, kSelectorStart, params, &data, &cell);
  EXPECT_EQ(well::gHostEntry, &Service);
  // The start hook runs even with no parameters and no data cell, and receives a null data
  // pointer.
  well::RunEntry(kFull, kSelectorStart, nullptr, nullptr, nullptr);
  EXPECT_EQ(seen.starts, 2);
  EXPECT_EQ(seen.data, nullptr);
  well::RunEntry(kPlain, kSelectorStop, nullptr, nullptr, nullptr);
}

TEST_F(EntryShell, SelectorsOutsideTheTableDoNothing) {
  for (const well::EntryShell* shell : {&kPlain, &kFull, &kShaped}) {
    // 6 is the first selector past lastSelector and 0 lies just below the first command; the
    // extremes would expose overflow in a range check.
    for (int32_t selector : {0, -3, -1000, 6, 1000, INT32_MAX, INT32_MIN}) {
      well::RunEntry(*shell, selector, nullptr, &data, &cell);
      EXPECT_TRUE(CellUntouched()) << selector;
    }
  }
  EXPECT_TRUE(seen.selectors.empty());
  EXPECT_EQ(seen.starts + seen.stops, 0);
}

TEST_F(EntryShell, CommandsInRangeReachTheDispatcher) {
  struct Case {
    const well::EntryShell* shell;
    int32_t selector;
    bool withResult;
    bool dispatched;
  } cases[] = {
      {&kPlain, 1, true, true},   {&kPlain, 5, true, true},
      {&kPlain, 3, false, false},  // no result cell: nothing runs
      {&kFull, 3, false, true},    // an area selector runs without one
      {&kFull, 4, false, false},  {&kFull, 5, true, true},
  };
  for (const Case& c : cases) {
    seen = Seen{};
    ResultCell out{};
    well::RunEntry(*c.shell, c.selector, nullptr, &data, c.withResult ? &out : nullptr);
    EXPECT_EQ(seen.selectors.size(), c.dispatched ? 1u : 0u) << c.selector;
    if (c.dispatched && c.withResult) {
      EXPECT_EQ(out.value, 100 + c.selector);
    }
  }
  // The data cell reaches the dispatcher that takes it.
  well::RunEntry(kFull, 2, nullptr, &data, &cell);
  EXPECT_EQ(seen.data, &data);
}

TEST_F(EntryShell, NothingThrownCrossesTheEntry) {
  seen.throwInCommand = true;
  seen.throwInHooks = true;
  EXPECT_NO_THROW(well::RunEntry(kPlain, 2, nullptr, &data, &cell));
  EXPECT_TRUE(CellUntouched());  // the command reports nothing
  EXPECT_NO_THROW(well::RunEntry(kFull, 2, nullptr, &data, &cell));
  EXPECT_EQ(seen.failures, 1);
  EXPECT_EQ(cell.value, -7);  // or what the plug-in's failure answer says
  // Selector 3 still dispatches and throws here, but the failure answer is skipped, so the count
  // stays at 1.
  EXPECT_NO_THROW(well::RunEntry(kFull, 3, nullptr, &data, nullptr));
  EXPECT_EQ(seen.failures, 1);  // no cell to answer in
  EXPECT_NO_THROW(well::RunEntry(kFull, kSelectorStart, nullptr, &data, &cell));
  EXPECT_NO_THROW(well::RunEntry(kFull, kSelectorStop, nullptr, &data, &cell));
  // Both hooks were entered, once each, before they threw.
  EXPECT_EQ(seen.starts + seen.stops, 2);
}

// A command lacking a needed parameter is not dispatched. Its result is the empty one for its
// kind: -50 for an integer, 0 for a Boolean, while for a string or date the storage behind the
// cell's address is emptied.
TEST_F(EntryShell, AMissingParameterGivesTheEmptyResultOfTheCommandsKind) {
  int16_t a = 1, b = 2;
  uint8_t text[256];
  DateValue date{4, 7, 1976};
  struct Case {
    int32_t selector;
    std::vector<void*> params;  // empty: no parameter array at all
    bool dispatched;
    int32_t value;              // for cells that hold a value
  } cases[] = {
      {1, {}, true, 101},                     // reads nothing
      {2, {}, false, -50},                    // integer status
      {2, {&a, nullptr}, false, -50},
      {2, {&a, &b}, true, 102},
      {3, {nullptr}, false, 0},               // Boolean
      {4, {&a, nullptr}, false, 0},           // string: emptied
      {5, {nullptr, &a, &b}, true, 105},      // the first parameter is not read
      {5, {&a, nullptr, &b}, false, 0},       // date: the null date
  };
  for (const Case& c : cases) {
    seen = Seen{};
    // Text and date start out non-zero, so an emptied one cannot be mistaken for its starting
    // state.
    std::memset(text, 'x', sizeof text);
    date = DateValue{4, 7, 1976};
    ResultCell out;
    // The refused date case needs an address to clear; the dispatched one holds a number, because
    // Dispatch writes value.
    bool pointsAtStorage = c.selector == 4 || c.selector == 5;
    if (c.selector == 4) out.address = text;
    else if (c.selector == 5 && !c.dispatched) out.address = &date;
    else out.value = 12345;
    std::vector<void*> params = c.params;
    well::RunEntry(kShaped, c.selector, params.empty() ? nullptr : params.data(), &data, &out);
    EXPECT_EQ(seen.selectors.size(), c.dispatched ? 1u : 0u) << c.selector;
    // A dispatched command wrote 100 + selector into value; a refused string or date is checked in
    // its storage instead.
    if (c.dispatched || !pointsAtStorage) {
      EXPECT_EQ(out.value, c.value) << c.selector;
    } else if (c.selector == 4) {
      EXPECT_EQ(text[0], 0);
    } else {
      EXPECT_EQ(date.day + date.month + date.year, 0);
    }
  }
}

}  // namespace
