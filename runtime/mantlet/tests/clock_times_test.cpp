// Times of day as text, by the clock of the international resource: 12 or 24 hours, the texts
// of the two halves of the day and the separator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/mantlet/clock.h"
#include "host/mantlet/memory.h"

namespace {

struct ClockSetting {
  uint8_t cycle;
  const char* morning;   // up to four characters
  const char* evening;
  uint8_t separator;
};

// Sets the kept resource for the test and puts the old bytes back afterwards.
class TimeText : public ::testing::Test {
 protected:
  void SetUp() override {
    formats_ = GetInternationalResource(0);
    ASSERT_NE(formats_, 0u);
    std::memcpy(saved_, BlockData(formats_), sizeof saved_);
  }
  void TearDown() override { std::memcpy(BlockData(formats_), saved_, sizeof saved_); }
  void Use(const ClockSetting& s) {
    uint8_t* p = static_cast<uint8_t*>(BlockData(formats_));
    p[10] = s.cycle;
    std::memset(p + 12, 0, 8);
    std::memcpy(p + 12, s.morning, std::strlen(s.morning));
    std::memcpy(p + 16, s.evening, std::strlen(s.evening));
    p[20] = s.separator;
  }
  static std::string Text(uint32_t seconds, bool withSeconds) {
    uint8_t out[256];
    FormatTimeText(seconds, withSeconds, out);
    return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
  }
  BlockHandle formats_ = 0;
  uint8_t saved_[32];
};

TEST_F(TimeText, ByTheClock) {
  const ClockSetting twelve{255, "AM", "PM", ':'};
  const ClockSetting twentyFour{0, "AM", "PM", ':'};
  const ClockSetting dotted{0, "", "", '.'};
  const ClockSetting ownTexts{255, "vorm", "nm", 0};   // no separator: ':'
  const ClockSetting noTexts{255, "", "", ':'};
  struct Case {
    const ClockSetting* clock;
    uint32_t seconds;
    bool withSeconds;
    const char* text;
  } cases[] = {
      {&twelve, 0, false, "12:00 AM"},
      {&twelve, 12 * 3600, false, "12:00 PM"},
      {&twelve, 14 * 3600 + 5 * 60 + 9, false, "2:05 PM"},
      {&twelve, 14 * 3600 + 5 * 60 + 9, true, "2:05:09 PM"},
      {&twelve, 11 * 3600 + 59 * 60 + 59, true, "11:59:59 AM"},
      {&twelve, 13 * 3600, false, "1:00 PM"},
      {&twentyFour, 0, false, "0:00"},
      {&twentyFour, 14 * 3600 + 5 * 60 + 9, false, "14:05"},
      {&twentyFour, 23 * 3600 + 59 * 60 + 59, true, "23:59:59"},
      {&twentyFour, 9 * 3600 + 30 * 60, false, "9:30"},
      // Platform seconds carry a date: only the time of day counts.
      {&twentyFour, 3880703109u, true, "13:05:09"},
      {&dotted, 14 * 3600 + 5 * 60, true, "14.05.00"},
      {&ownTexts, 8 * 3600, false, "8:00 vorm"},
      {&ownTexts, 20 * 3600, false, "8:00 nm"},
      {&noTexts, 20 * 3600, false, "8:00"},
  };
  for (const Case& c : cases) {
    Use(*c.clock);
    EXPECT_EQ(Text(c.seconds, c.withSeconds), c.text) << c.seconds;
  }
}

TEST_F(TimeText, TheLayersOwnClockIsTwelveHours) {
  EXPECT_EQ(Text(15 * 3600 + 45 * 60, false), "3:45 PM");
}

}  // namespace
