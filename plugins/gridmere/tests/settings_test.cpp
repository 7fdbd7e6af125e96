// The settings record: round trips through host code between areas, the field layout against
// a stored reference record, earlier versions and the reduced form, and damaged records that
// must leave the area as it was.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "area/settings_record.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

class GridSettings : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    host().SetTextArray("a", {"x", "y"});
    host().SetLongintArray("b", {1, 2});
    host().SetTextArray("c", {"p", "q"});
    host().SetTextArray("d", {"r", "s"});
    host().SetTextArray("e", {"t", "u"});
  }
  // A second area on the form, bound to `columns` arrays, reachable as `other`.
  void AddOther(int columns) {
    int32_t i = form().AddArea(*host().Plugin("Gridmere"), 1, "other", ShortRect{195, 10, 199, 390});
    host().SetLongint("other", form().Area(i).handle);
    other_ = BlockHandle(form().Area(i).handle);
    static const char* kNames[] = {"a", "b", "c", "d", "e"};
    std::string code = "Gridmere.SetArrays(other; 1; " + std::to_string(columns);
    for (int k = 0; k < columns; ++k) code += std::string("; ") + kNames[k];
    ASSERT_EQ(Number(code + ")"), 0);
  }
  // A varied configuration of the first area, three columns.
  void Configure() {
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; a; b; c)"), 0);
    Run("Gridmere.SetRowOptions(area; 1; 1; 2; 1; 0; 1)\n"
        "Gridmere.SetColumnOptions(area; 1; 1; 0; 0; 1; 2; 1)\n"
        "Gridmere.SetAreaOptions(area; 0; 300; \"!\"; 1)\n"
        "Gridmere.SetExportOptions(area; 1; \",\"; \";\"; \"'\")\n"
        "Gridmere.SetHeaders(area; 1; 3; \"Name\"; \"Count\"; \"Note\")\n"
        "Gridmere.SetColumnWidths(area; 1; 3; 90; 60; 45)\n"
        "Gridmere.SetColumnFormat(area; 2; \"###0\"; 3; 2; 1; 0)\n"
        "Gridmere.SetLineCounts(area; 2; 4; 1; 3; 2; 1)\n"
        "Gridmere.SetFocusMethods(area; \"In\"; \"Out\")\n"
        "Gridmere.SetGrowBox(area; 1; 120; 130; 400; 300)\nGridmere.SetGrowBox(area; 0; 0; 0; 0; 0)");
  }
  // The record of an area as the plug-in encodes it, for the versions the commands never write.
  std::vector<uint8_t> Encode(BlockHandle h, int version, int sub, FourCharCode signature) {
    LockBlock(h);
    // The tests' own copy of the area code keeps no list of live areas: point it at the block.
    gridmere::ListAreaRecord* previous = gridmere::gArea;
    gridmere::gArea = static_cast<gridmere::ListAreaRecord*>(BlockData(h));
    BlockHandle columns = gridmere::gArea->columns;
    if (columns) LockBlock(columns);
    std::vector<uint8_t> out = gridmere::EncodeSettings(version, sub, signature);
    if (columns) UnlockBlock(columns);
    gridmere::gArea = previous;
    UnlockBlock(h);
    return out;
  }
  std::vector<uint8_t> Bytes(const std::string& variable) {
    BlockHandle h = BlockHandle(host().GetLongint(variable));
    if (!IsValidBlock(h)) return {};
    const uint8_t* p = static_cast<const uint8_t*>(BlockData(h));
    return std::vector<uint8_t>(p, p + GetRelocatableBlockSize(h));
  }
  // Puts bytes into a new block held by the longint `variable`.
  void Store(const std::string& variable, const std::vector<uint8_t>& bytes) {
    BlockHandle h = AllocRelocatableBlock(int32_t(bytes.size()));
    ASSERT_NE(h, 0u);
    if (!bytes.empty()) std::memcpy(BlockData(h), bytes.data(), bytes.size());
    host().SetLongint(variable, int32_t(h));
  }
  const gridmere::ListAreaRecord& Other() const {
    return *static_cast<const gridmere::ListAreaRecord*>(BlockData(other_));
  }
  const gridmere::ColumnRecord& OtherColumn(int i) const {
    return static_cast<const gridmere::ColumnRecord*>(BlockData(Other().columns))[i];
  }
  BlockHandle other_ = 0;
};

TEST_F(GridSettings, RoundTripBetweenAreas) {
  Configure();
  Run("var s: longint\ns := 0\nok := Gridmere.WriteSettings(area; s)");
  EXPECT_EQ(Number("ok"), 1);
  EXPECT_NE(Number("s"), 0);   // the variable holding 0 now holds the new block
  AddOther(3);
  EXPECT_EQ(Number("Gridmere.ReadSettings(other; s)"), 1);
  EXPECT_EQ(Other().multipleRows, 1);
  EXPECT_EQ(Other().focusFrame, 300);
  EXPECT_EQ(Other().eventKey, '!');
  EXPECT_EQ(Other().quoteCharacter, '\'');
  EXPECT_EQ(OtherColumn(1).presetWidth, 60);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(OtherColumn(2).headerText + 1),
                        OtherColumn(2).headerText[0]), "Note");
  // Written again, the second area gives the same bytes, into the block it is given.
  Run("var t: longint\nt := s\nok := Gridmere.WriteSettings(other; t)");
  EXPECT_EQ(Number("t"), Number("s"));
  Run("s := 0\nGridmere.WriteSettings(area; s)");
  EXPECT_EQ(Bytes("t"), Bytes("s"));
}

// The layout at fixed offsets, and the whole record against the one stored with the tests.
TEST_F(GridSettings, LayoutMatchesTheReferenceRecord) {
  Configure();
  Run("var s: longint\ns := 0\nGridmere.WriteSettings(area; s)");
  std::vector<uint8_t> b = Bytes("s");
  ASSERT_GT(b.size(), 1131u);
  struct Field {
    size_t at;
    std::vector<uint8_t> bytes;
  } fields[] = {
      {0, {' ', 'Q', 'R', 'G', 6, 0, 128, 0, 3, 0}},
      {10, {0xDD, 0x04, 0, 0}},          // the first column block right after the area block
      {1074, {2, 0, 4, 0, 1, 0, 3, 0}},  // header and list line counts
      {1082, {1, 0, 1, 0, 2, 0, 1, 0}},  // multipleRows, commandDeselects, rowDragMode, drops
      {1108, {0x2C, 0x01, '!'}},         // focusFrame 300, eventKey
      {1113, {1, 0, ',', ';'}},          // exportHidden and the delimiters
      {1131, {0}},                       // an empty sort dialog prompt
  };
  for (const Field& f : fields)
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + long(f.at), b.begin() + long(f.at + f.bytes.size())), f.bytes)
        << "at " << f.at;
  std::ifstream in(testkit::SourcePath("plugins/gridmere/tests/data/settings_v6.bin"), std::ios::binary);
  std::vector<uint8_t> reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(b, reference);
}

TEST_F(GridSettings, FlagsKeepTheirFirstByteOnly) {
  Configure();
  Run("Gridmere.SetAreaOptions(area; 256; 300; \"\"; 0)\nvar s: longint\ns := 0\n"
      "Gridmere.WriteSettings(area; s)");
  AddOther(3);
  Run("Gridmere.SetAreaOptions(other; 1; 0; \"\"; 0)");
  EXPECT_EQ(Number("Gridmere.ReadSettings(other; s)"), 1);
  EXPECT_EQ(Other().headersHidden, 0);
  EXPECT_EQ(Other().focusFrame, 300);
}

TEST_F(GridSettings, ColumnBlocksFollowTheAreasColumns) {
  Configure();
  Run("var s: longint\ns := 0\nGridmere.WriteSettings(area; s)");
  // Into two columns: the first two blocks only.
  AddOther(2);
  EXPECT_EQ(Number("Gridmere.ReadSettings(other; s)"), 1);
  EXPECT_EQ(OtherColumn(0).presetWidth, 90);
  EXPECT_EQ(OtherColumn(1).presetWidth, 60);
  // Into five columns: the fourth and fifth keep their own settings.
  form().AddArea(*host().Plugin("Gridmere"), 1, "five", ShortRect{195, 10, 199, 390});
  host().SetLongint("five", form().Area(form().AreaCount() - 1).handle);
  ASSERT_EQ(Number("Gridmere.SetArrays(five; 1; 5; a; b; c; d; e)"), 0);
  Run("Gridmere.SetColumnWidths(five; 4; 2; 33; 44)\nGridmere.SetHeaders(five; 5; 1; \"Last\")");
  EXPECT_EQ(Number("Gridmere.ReadSettings(five; s)"), 1);
  const auto* five = static_cast<const gridmere::ListAreaRecord*>(
      BlockData(BlockHandle(host().GetLongint("five"))));
  const auto* c = static_cast<const gridmere::ColumnRecord*>(BlockData(five->columns));
  EXPECT_EQ(c[0].presetWidth, 90);
  EXPECT_EQ(c[3].presetWidth, 33);
  EXPECT_EQ(c[4].presetWidth, 44);
  EXPECT_EQ(c[4].headerText[0], 4);
}

TEST_F(GridSettings, EarlierVersionsAndTheReducedForm) {
  Configure();
  Run("Gridmere.SetCellMode(area; 2; 0; 3)");
  AddOther(3);
  struct Case {
    int version, sub;
    FourCharCode signature;
    bool cellMode, quote, focusMethods, multipleRows, columnFooterAlign;
  } cases[] = {
      {6, 0, FourCC("GRQ "), true, true, true, true, true},
      {5, 0, FourCC("GRQ "), true, false, false, true, true},
      {5, 40, FourCC("GRQ "), true, true, false, true, true},
      {4, 0, FourCC("GRQ "), false, false, false, true, true},
      {6, 0, FourCC("VNM "), false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version * 100 + c.sub);
    AddOther(3);
    Store("s", Encode(Handle(), c.version, c.sub, c.signature));
    EXPECT_EQ(Number("Gridmere.ReadSettings(other; s)"), 1);
    EXPECT_EQ(Other().cellMode == 2, c.cellMode);
    EXPECT_EQ(Other().quoteCharacter == '\'', c.quote);
    EXPECT_EQ(Other().focusInMethod[0] == 2, c.focusMethods);
    EXPECT_EQ(Other().minHeight == 130, c.focusMethods);   // grow box settings are version 6's
    EXPECT_EQ(Other().multipleRows == 1, c.multipleRows);
    EXPECT_EQ(Other().headerLines, 2);                      // in every form
    EXPECT_EQ(OtherColumn(0).presetWidth, 90);                    // likewise
    EXPECT_EQ(OtherColumn(1).footerAlign == 1, c.columnFooterAlign);
  }
  // The area block of earlier versions starts 620 bytes sooner.
  std::vector<uint8_t> v5 = Encode(Handle(), 5, 0, FourCC("GRQ "));
  EXPECT_EQ(v5[1082 - 620], 1);   // multipleRows
  EXPECT_EQ(v5[1110 - 620], '!');
}

TEST_F(GridSettings, DamagedRecordsChangeNothing) {
  Configure();
  Run("var s: longint\ns := 0\nGridmere.WriteSettings(area; s)");
  std::vector<uint8_t> good = Bytes("s");
  AddOther(3);
  std::vector<uint8_t> before = Encode(other_, 6, 0, FourCC("GRQ "));
  auto refused = [&](std::vector<uint8_t> bytes, const char* what) {
    Store("bad", bytes);
    EXPECT_EQ(Number("Gridmere.ReadSettings(other; bad)"), 0) << what;
    EXPECT_EQ(Encode(other_, 6, 0, FourCC("GRQ ")), before) << what;
  };
  std::vector<uint8_t> b = good;
  b[0] = 'X';
  refused(b, "signature");
  // Cut anywhere: in the header, the area block, a column block.
  for (size_t cut : {size_t(4), size_t(9), size_t(500), size_t(1100), good.size() - 1})
    refused(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), "short");
  b = good;
  b[10] = 0xFF;
  b[11] = 0xFF;   // a column offset past the block
  refused(b, "offset");
  b = good;
  b[1131] = 200;   // a prompt longer than its field
  refused(b, "string length");
  b = good;
  b[8] = 0xFF;
  b[9] = 0xFF;   // a negative count
  refused(b, "count");
  // A nil handle, and a number that is no block.
  host().SetLongint("bad", 0);
  EXPECT_EQ(Number("Gridmere.ReadSettings(other; bad)"), 0);
  host().SetLongint("bad", 999999);
  EXPECT_EQ(Number("Gridmere.ReadSettings(other; bad)"), 0);
  EXPECT_EQ(Number("Gridmere.WriteSettings(other; bad)"), 0);
}

TEST_F(GridSettings, HiddenColumnsAreClampedAndSelectionsRebuilt) {
  Configure();
  Run("Gridmere.SetColumnOptions(area; 1; 0; 1; 2; 0; 0; 0)\nvar s: longint\ns := 0\n"
      "Gridmere.WriteSettings(area; s)");
  AddOther(2);
  EXPECT_EQ(Other().rowSelection, 0u);
  EXPECT_EQ(Number("Gridmere.ReadSettings(other; s)"), 1);
  EXPECT_EQ(Other().hiddenColumns, 1);   // at most the bound columns less one
  EXPECT_EQ(Other().columnCount, 1);
  EXPECT_NE(Other().rowSelection, 0u);   // multiple-row mode came with the record
}

}  // namespace
