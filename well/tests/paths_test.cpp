/*
 * Tests the path functions, which work on text alone, and the tables that link extensions with
 * file types. Paths are at most 259 characters plus a closing zero, and a result that would be
 * longer is refused with an empty output. Output buffers often start with old text, so a function
 * that forgets to clear them is caught. The table tests build entries byte by byte and search them
 * in both directions.
 */
#include "well/paths.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/memory.h"

namespace {

using namespace well;

TEST(Paths, Extensions) {
  struct Case {
    const char *path, *extension;
  } cases[] = {
      {"C:\\docs\\report.txt", "txt"},
      {"C:\\docs\\report.c", "c"},
      {"C:\\docs\\report.html", ""},   // four letters are no extension
      {"C:\\docs\\report", ""},
      {"C:\\docs\\report.", ""},
      {"C:\\old.d\\b", ""},           // a folder's dot is not the file's
      {"C:\\v1.0\\b.txt", "txt"},
      {"T:name.c", "c"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // Room for three letters and the zero. The old "zz" must be replaced even when there is no
    // extension.
    char out[4] = "zz";
    ExtensionOfPath(c.path, out);
    EXPECT_STREQ(out, c.extension) << c.path;
  }
}

TEST(Paths, DriveRoots) {
  struct Case {
    const char* path;
    bool root;
  } cases[] = {
      {"C:\\", true}, {"z:\\", true}, {"C:/", false}, {"1:\\", false}, {"abc", false},
      {"C:\\x", false}, {"C:", false}, {"\\\\\\", false}, {"", false},
  };
  // A root is exactly a letter, a colon and a backslash; a forward slash or a digit in front
  // doesn't count.
  for (const Case& c : cases) EXPECT_EQ(IsDriveRootPath(c.path), c.root) << c.path;
  char p[] = "C:\\dir\\";
  RemoveTrailingBackslash(p);
  EXPECT_STREQ(p, "C:\\dir");
  // The second call finds no backslash at the end and must change nothing.
  RemoveTrailingBackslash(p);
  EXPECT_STREQ(p, "C:\\dir");
}

// An .osd file gets .osr, other names get .rsr in place of their extension or added to the end,
// and an .rsr file has none. Case doesn't matter in the comparison, and the base name keeps its
// own.
TEST(Paths, CompanionResourceFiles) {
  struct Case {
    const char* path;
    bool made;
    const char* companion;
  } cases[] = {
      {"C:\\data\\base.osd", true, "C:\\data\\base.osr"},
      {"C:\\data\\BASE.OSD", true, "C:\\data\\BASE.osr"},
      {"C:\\data\\notes", true, "C:\\data\\notes.rsr"},
      {"C:\\data\\x.rsr", false, ""},
      {"C:\\data\\x.RSR", false, ""},
      {"C:\\data\\letter.doc", true, "C:\\data\\letter.rsr"},
      {"C:\\data\\old.d\\b", true, "C:\\data\\old.d\\b.rsr"},  // never a file of the parent
      {"T:\\v1.0\\b", true, "T:\\v1.0\\b.rsr"},
      {"T:\\v1.rsr\\b", true, "T:\\v1.rsr\\b.rsr"},
  };
  for (const Case& c : cases) {
    char out[kPathBufferSize] = "stale";
    EXPECT_EQ(CompanionResourceName(c.path, out), c.made) << c.path;
    EXPECT_STREQ(out, c.companion) << c.path;
  }
  // A companion that would pass 259 characters is refused, never cut to another file's name.
  std::string deep = "C:\\" + std::string(253, 'd');  // 256 characters, no extension
  char out[kPathBufferSize] = "stale";
  // Adding ".rsr" to 256 characters makes 260, one too many.
  EXPECT_FALSE(CompanionResourceName(deep.c_str(), out));
  EXPECT_STREQ(out, "");
}

// An extension of up to three letters is replaced. In pic.jpeg the last part is too long to count
// as one, so the new extension is added after it.
TEST(Paths, NewExtensions) {
  struct Case {
    const char *path, *extension, *result;
  } cases[] = {
      {"C:\\a\\pic", "pct", "C:\\a\\pic.pct"},
      {"C:\\a\\pic.txt", "pct", "C:\\a\\pic.pct"},
      {"C:\\a\\pic.jpeg", "pct", "C:\\a\\pic.jpeg.pct"},
      {"C:\\a\\pic.", "c", "C:\\a\\pic.c"},
      {"C:\\v1.0\\pic", "pct", "C:\\v1.0\\pic.pct"},  // stays in its folder
  };
  for (const Case& c : cases) {
    char out[kPathBufferSize];
    EXPECT_EQ(PathWithExtension(c.path, c.extension, out), ERROR_SUCCESS) << c.path;
    EXPECT_STREQ(out, c.result);
  }
  char same[kPathBufferSize] = "C:\\a\\b.txt";
  // Input and output may be the same buffer, so the function must not clear its output before it
  // has read the path.
  EXPECT_EQ(PathWithExtension(same, "doc", same), ERROR_SUCCESS);
  EXPECT_STREQ(same, "C:\\a\\b.doc");
  std::string exact = "C:\\" + std::string(252, 'p');  // 255: one dot and three more fit
  char out[kPathBufferSize];
  EXPECT_EQ(PathWithExtension(exact.c_str(), "txt", out), ERROR_SUCCESS);
  EXPECT_EQ(std::strlen(out), 259u);
  // With one character more the result would be 256 + 4 = 260, so it is refused and the output
  // emptied.
  EXPECT_EQ(PathWithExtension((exact + "p").c_str(), "txt", out), DWORD(ERROR_BAD_PATHNAME));
  EXPECT_STREQ(out, "");
}

// The lengths lie on both sides of the limit, 259 and 260, with an empty text at one end and a
// very long one at the other.
TEST(Paths, TextPathsLongerThan259AreRefused) {
  for (size_t n : {size_t(0), size_t(10), size_t(259), size_t(260), size_t(1000)}) {
    std::string s = "C:\\" + std::string(n > 3 ? n - 3 : 0, 'x');
    // Cuts the drive prefix when n is below 3, so that a length of 0 really gives an empty text.
    s.resize(n);
    TextValue t{int16_t(n), AllocRelocatableBlock(int32_t(n))};
    if (n) std::memcpy(BlockData(t.handle), s.data(), n);
    char out[kPathBufferSize];
    DWORD e = PathFromTextValue(&t, out);
    if (n <= 259) {
      EXPECT_EQ(e, ERROR_SUCCESS) << n;
      EXPECT_EQ(std::string(out), s);
    } else {
      EXPECT_EQ(e, DWORD(ERROR_BAD_PATHNAME)) << n;
      EXPECT_STREQ(out, "");
    }
    FreeRelocatableBlock(t.handle);
  }
}

// Entries as a resource holds them.
std::vector<uint8_t> entries(std::initializer_list<std::tuple<const char*, const char*, const char*>> list) {
  std::vector<uint8_t> out;
  for (auto [type, ext, description] : list) {
    // Starting from zeros pads short fields. The type is at offset 0, the extension at 4 and the
    // description at 7.
    uint8_t e[kExtensionEntrySize] = {};
    // FourCC takes an array of five characters, so each type in the list must have four letters
    // and its closing zero.
    uint32_t code = FourCC(*reinterpret_cast<const char(*)[5]>(type));
    // The code is stored with its lowest byte first.
    for (int i = 0; i < 4; ++i) e[i] = uint8_t(code >> (8 * i));
    // A three-letter extension fills its field and has no closing zero there, so readers must stop
    // after three.
    std::memcpy(e + 4, ext, std::min<size_t>(std::strlen(ext), 3));
    std::memcpy(e + 7, description, std::min<size_t>(std::strlen(description), 33));
    out.insert(out.end(), e, e + kExtensionEntrySize);
  }
  return out;
}

TEST(ExtensionTables, WalkEntries) {
  auto table = entries({{"TEXT", "txt", "Text document"},
                        {"TEXT", "asc", "ASCII text"},
                        {"PICT", "pct", "Picture"},
                        {"CSRC", "c", "C source"},
                        {"LONG", "lng", "A description that fills all 33 characters"}});
  FourCharCode type = 0;
  EXPECT_TRUE(FileTypeFromExtensionEntries(table.data(), int32_t(table.size()), "pct", &type));
  EXPECT_EQ(type, FourCC("PICT"));
  EXPECT_TRUE(FileTypeFromExtensionEntries(table.data(), int32_t(table.size()), "c", &type));
  EXPECT_EQ(type, FourCC("CSRC"));
  // The search tells upper case from lower case, and the next line shows that "c" is no match for
  // "ca".
  EXPECT_FALSE(FileTypeFromExtensionEntries(table.data(), int32_t(table.size()), "TXT", &type));
  EXPECT_FALSE(FileTypeFromExtensionEntries(table.data(), int32_t(table.size()), "ca", &type));

  char ext[4], description[kDescriptionSize];
  EXPECT_TRUE(ExtensionFromFileTypeEntries(table.data(), int32_t(table.size()), FourCC("TEXT"), ext,
                                           description));
  EXPECT_STREQ(ext, "txt");  // the first entry of the type
  EXPECT_STREQ(description, "Text document");
  EXPECT_TRUE(ExtensionFromFileTypeEntries(table.data(), int32_t(table.size()), FourCC("LONG"), ext,
                                           description));
  // The text in the table is longer, but its field holds 33 characters without a zero, so the
  // reader must add one.
  EXPECT_EQ(std::strlen(description), 33u);
  EXPECT_TRUE(ExtensionFromFileTypeEntries(table.data(), int32_t(table.size()), FourCC("CSRC"), ext,
                                           nullptr));
  // The description is optional: null in its place still gives the extension.
  EXPECT_STREQ(ext, "c");
  EXPECT_FALSE(ExtensionFromFileTypeEntries(table.data(), int32_t(table.size()), FourCC("NONE"), ext,
                                            nullptr));
  // A trailing partial entry is not read.
  EXPECT_FALSE(FileTypeFromExtensionEntries(table.data(), kExtensionEntrySize - 1, "txt", &type));
}

}  // namespace
