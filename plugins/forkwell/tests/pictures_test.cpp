// Pictures and icons as host pictures, the picture trailer, alias records, versions and long
// values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "plugins/forkwell/tests/forkwell_fixture.h"

namespace {

// Each value goes in as its two bytes in the machine's own order, so the result can be compared
// directly with the bytes of a host picture. Three values give the six bytes of a trailer.
std::string Int16s(std::initializer_list<int16_t> values) {
  std::string s;
  for (int16_t v : values) s.append(reinterpret_cast<const char*>(&v), 2);
  return s;
}

class PicturesTest : public ForkwellTest {
 protected:
  // The base fixture is set up first because the companion is created through it. The new
  // companion becomes the plug-in's current file, so the resources each test stores go there.
  void SetUp() override {
    ForkwellTest::SetUp();
    file_ = CreateCompanion("Pictures.osd");
    ASSERT_GT(file_, 0);
  }
  int file_ = 0;
};

TEST_F(PicturesTest, PicturesKeepTheirBytesAndGetATrailer) {
  // Size, frame (top 10, left 20, bottom 60, right 120), one opcode byte pair; trailer 0, 0, 1.
  std::string data = Int16s({12, 10, 20, 60, 120, 0x00FF});
  // The variable holds 12 bytes of data and the trailer 3, 4, 7, which makes 18 bytes. Storing
  // drops that trailer, and reading back adds 0, 0, 1, so only the first 12 bytes must survive the
  // round trip.
  host().SetPicture("pic", data + Int16s({3, 4, 7}));
  EXPECT_EQ(Number("Forkwell.SetPicture(128; \"Chart\"; pic)"), 0);
  Run("got := Forkwell.GetPicture(0; \"Chart\")");
  EXPECT_EQ(host().GetPicture("got"), data + Int16s({0, 0, 1}));
  // The size leaves the six trailer bytes out: 18 - 6 = 12.
  EXPECT_EQ(Number("Forkwell.PictureSize(got)"), int(data.size()));
  Run("var l, t, r, b: integer");
  Run("Forkwell.PictureFrame(got; l; t; r; b)");
  // The frame is moved to the origin: the width is 120 - 20 = 100 and the height 60 - 10 = 50. The
  // outputs come as left, top, right, bottom, unlike the stored order.
  EXPECT_EQ(Eval("l & \",\" & t & \",\" & r & \",\" & b"), "0,0,100,50");
  // The trailer's offsets move the frame: vertical first, then horizontal.
  Run("Forkwell.PictureFrame(pic; l; t; r; b)");
  // With offsets 3 down and 4 across, left becomes 4, top 3, right 100 + 4 and bottom 50 + 3.
  EXPECT_EQ(Eval("l & \",\" & t & \",\" & r & \",\" & b"), "4,3,104,53");
  EXPECT_EQ(Number("Forkwell.PictureMode(got)"), 1);
  // The mode is the trailer's third number, and it is changed in the variable itself.
  Run("Forkwell.SetPictureMode(got; 5)");
  EXPECT_EQ(Number("Forkwell.PictureMode(got)"), 5);

  // Short and empty pictures.
  host().SetPicture("tiny", Int16s({0, 0, 1}));
  // These six bytes are a trailer with no data before it, so 6 - 6 leaves 0.
  EXPECT_EQ(Number("Forkwell.PictureSize(tiny)"), 0);
  // An empty picture variable (no block), passed as the host passes a variable's storage.
  BlockHandle empty = 0;
  ResultCell cell;
  // The cell starts at 99 so that the answer 1 can only come from the call.
  cell.value = 99;
  ASSERT_TRUE(host().Call("Forkwell", 23, {&empty}, &cell));
  EXPECT_EQ(cell.value, 1);
  int16_t frame[4] = {9, 9, 9, 9};
  ASSERT_TRUE(host().Call("Forkwell", 22, {&empty, &frame[0], &frame[1], &frame[2], &frame[3]},
                          &cell));
  // The four values OR to 0 only when each of them is 0, so no 9 may be left standing.
  EXPECT_EQ(frame[0] | frame[1] | frame[2] | frame[3], 0);
  int16_t id = 129;
  uint8_t noName[1] = {0};
  // An empty picture is refused with -50 even though the id is usable.
  ASSERT_TRUE(host().Call("Forkwell", 20, {&id, noName, &empty}, &cell));
  EXPECT_EQ(cell.value, -50);
  // Id 0 together with an empty name identifies no resource, so a good picture is refused as well.
  EXPECT_EQ(Number("Forkwell.SetPicture(0; \"\"; pic)"), -50);
  Run("none := Forkwell.GetPicture(999; \"\")");
  EXPECT_EQ(host().GetPicture("none"), "");
}

TEST_F(PicturesTest, IconsBecomePictures) {
  // An 'ICON' put straight into the plug-in's current file: a filled square.
  ResourceFileRef callers = CurrentResourceFile();
  // The resource calls below act on the process-wide current file, not on the plug-in's own one.
  // The companion is therefore selected for them, and the caller's file is put back afterwards.
  SelectResourceFile(ResourceFileRef(file_));
  // A 32 by 32 icon at one bit per pixel takes 32 * 32 / 8 = 128 bytes.
  BlockHandle icon = AllocRelocatableBlock(128);
  memset(BlockData(icon), 0xFF, 128);
  // The name is a length byte of 4 followed by its characters.
  const uint8_t name[] = {4, 'D', 'o', 't', 's'};
  AddResourceToCurrentFile(icon, FourCC("ICON"), 128, name);
  ASSERT_EQ(LastResourceError(), 0);
  SelectResourceFile(callers);

  Run("icon := Forkwell.IconToPicture(0; \"Dots\")");
  std::string picture = host().GetPicture("icon");
  // Size and frame take 10 bytes and the trailer 6, so anything above 16 means that drawing data
  // is present.
  ASSERT_GT(picture.size(), 16u);
  Run("var l, t, r, b: integer");
  Run("Forkwell.PictureFrame(icon; l; t; r; b)");
  EXPECT_EQ(Eval("l & \",\" & t & \",\" & r & \",\" & b"), "0,0,32,32");
  EXPECT_EQ(picture.substr(picture.size() - 6), Int16s({0, 0, 1}));
  Run("none := Forkwell.IconToPicture(129; \"\")");
  EXPECT_EQ(host().GetPicture("none"), "");
}

TEST_F(PicturesTest, AliasesAreKeptByName) {
  host().SetPicture("alias", std::string("record") + Int16s({0, 0, 1}));
  EXPECT_EQ(Number("Forkwell.StoreAlias(alias; \"Home\")"), 0);
  host().SetPicture("alias", std::string("newer record") + Int16s({0, 0, 1}));
  EXPECT_EQ(Number("Forkwell.StoreAlias(alias; \"Home\")"), 0);
  Run("back := Forkwell.LoadAlias(\"Home\")");
  EXPECT_EQ(host().GetPicture("back"), std::string("newer record") + Int16s({0, 0, 1}));
  Run("array ids: integer[0]");
  EXPECT_EQ(Number("Forkwell.IdsToArray(\"alis\"; ids; 0)"), 0);
  // Two stores under one name leave a single resource, so the second wrote over the first instead
  // of adding another.
  EXPECT_EQ(host().GetIntegerArray("ids").size(), 1u);
  Run("none := Forkwell.LoadAlias(\"Away\")");
  EXPECT_EQ(host().GetPicture("none"), "");
  // No alias resolves to a file here; the result stays empty.
  EXPECT_EQ(Eval("Forkwell.AliasPath(\"Home\")"), "");
}

TEST_F(PicturesTest, Versions) {
  Run("var major, low, high, stage, release, region: integer");
  Run("var short, long: string");
  EXPECT_EQ(Number("Forkwell.SetVersion(1; 2; 3; 4; 128; 5; 7; \"2.3.4\"; \"2.3.4, our own\")"),
            0);
  EXPECT_EQ(Number("Forkwell.GetVersion(1; major; low; high; stage; release; region; short; long; 0)"),
            0);
  EXPECT_EQ(Eval("major & \" \" & low & \" \" & high & \" \" & stage & \" \" & release & \" \" & region"),
            "2 3 4 128 5 7");
  EXPECT_EQ(Eval("short & \"|\" & long"), "2.3.4|2.3.4, our own");
  // Numbers out of range are clipped: majors and releases to 99, digits to 9, negatives to 0.
  EXPECT_EQ(Number("Forkwell.Rename(\"vers\"; 1; \"Mine\")"), 0);
  EXPECT_EQ(Number("Forkwell.SetVersion(1; 123; 12; -1; 0; 100; 0; \"\"; \"\")"), 0);
  EXPECT_EQ(Number("Forkwell.GetVersion(1; major; low; high; stage; release; region; short; long; 1)"),
            0);
  // 123 is cut to 99, 12 to 9, -1 raised to 0 and 100 cut to 99.
  EXPECT_EQ(Eval("major & \" \" & low & \" \" & high & \" \" & release"), "99 9 0 99");
  // Writing over a version keeps its name.
  EXPECT_EQ(Eval("Forkwell.ResourceName(\"vers\"; 1)"), "Mine");
  // The short forms: no release of their own.
  EXPECT_EQ(Number("Forkwell.SetShortVersion(2; 7; 1; 96; 2; 0; \"7.1\"; \"7.1 long\")"), 0);
  // The short form passes the stage before the high digit, while GetVersion passes it after, so
  // the variables stand in a different order here.
  EXPECT_EQ(Number("Forkwell.GetShortVersion(2; major; low; stage; high; region; short; long)"), 0);
  EXPECT_EQ(Eval("major & \" \" & low & \" \" & stage & \" \" & high & \" \" & short"),
            "7 1 96 2 7.1");
  EXPECT_EQ(Number("Forkwell.GetShortVersion(3; major; low; stage; high; region; short; long)"),
            -192);
}

TEST_F(PicturesTest, LongValues) {
  // The value needs more than 16 bits, and the -2 below needs its sign kept, so a narrowed store
  // would show.
  EXPECT_EQ(Number("Forkwell.SetLong(5; 123456789)"), 0);
  EXPECT_EQ(Number("Forkwell.SetLong(6; -2)"), 0);
  EXPECT_EQ(Number("Forkwell.GetLong(5)"), 123456789);
  EXPECT_EQ(Number("Forkwell.GetLong(6)"), -2);
  EXPECT_EQ(Number("Forkwell.SetLong(5; 42)"), 0);
  EXPECT_EQ(Number("Forkwell.GetLong(5)"), 42);
  // A missing id answers -192 in place of a value.
  EXPECT_EQ(Number("Forkwell.GetLong(7)"), -192);
}

}  // namespace
