// The plug-in's resource file: the type table that the built-in copy stands in for, and the
// dialog templates in the layout the common dialogs read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "plugins/dirwell/dialogs.h"
#include "plugins/dirwell/extensions.h"
#include "runtime/testkit/testkit.h"

namespace {

// Opens the plug-in's own resource file and checks what it holds. The fixture opens the file
// read-only before a test and closes it afterwards, and the tests first assert that it opened. One
// test asks the extension lookups with the file open and again after closing it, so both sources
// are used; the other walks the dialog templates with Word, Long and Utf16, which read
// little-endian data.
constexpr FourCharCode kTemplateType = 0x444C4754;  // 'DLGT'

class OwnResources : public ::testing::Test {
 protected:
  // -1 means no file is open. TearDown closes positive values alone, so a test that closes the
  // file itself must set this back to -1.
  ResourceFileRef file = -1;
  void SetUp() override {
    file = OpenResourceFileAtPath((testkit::PluginDir() + "/Dirwell.rsrc").c_str(), kResPermRead);
  }
  void TearDown() override {
    if (file > 0) CloseResourceFile(file);
  }
};

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Long(const uint8_t* p) { return uint32_t(Word(p)) | (uint32_t(Word(p + 2)) << 16); }

// Moves p past the terminating zero word, so the caller goes on with the next field. Characters
// are cut to one byte, enough for the texts compared here.
std::string Utf16(const uint8_t*& p) {
  std::string s;
  for (; Word(p) != 0; p += 2) s += char(Word(p));
  p += 2;
  return s;
}

// The table in the resource file and the built-in copy give the same answers.
TEST_F(OwnResources, TheTypeTableMatchesTheBuiltInCopy) {
  ASSERT_GT(file, 0);
  ASSERT_TRUE(dirwell::ChainHasExtensionTables());
  struct Case {
    const char* type;
    const char* extension;
    const char* description;
  } cases[] = {{"TEXT", "txt", "Text document"}, {"PICT", "pct", "Picture"},
               {"OSDB", "osd", "Ostra data file"}, {"HTML", "htm", "Web page"}};
  for (const Case& c : cases) {
    // Packs the letters high byte first, TEXT giving 0x54455854; the uint8_t casts stop sign
    // extension.
    FourCharCode type = (uint32_t(uint8_t(c.type[0])) << 24) | (uint32_t(uint8_t(c.type[1])) << 16) |
                        (uint32_t(uint8_t(c.type[2])) << 8) | uint8_t(c.type[3]);
    char extension[4], description[34];
    ASSERT_TRUE(dirwell::ExtensionFromFileType(type, extension, description)) << c.type;
    EXPECT_STREQ(extension, c.extension);
    EXPECT_STREQ(description, c.description);
    FourCharCode back = 0;
    EXPECT_TRUE(dirwell::FileTypeFromExtension(c.extension, &back));
    EXPECT_EQ(back, type);
  }
  CloseResourceFile(file);
  file = -1;
  // With the file closed, the lookups below can be answered by the built-in copy alone.
  ASSERT_FALSE(dirwell::ChainHasExtensionTables());
  for (const Case& c : cases) {
    FourCharCode back = 0;
    EXPECT_TRUE(dirwell::FileTypeFromExtension(c.extension, &back)) << c.extension;
  }
}

TEST_F(OwnResources, DialogTemplates) {
  ASSERT_GT(file, 0);
  struct Case {
    int16_t id;
    const char* caption;
    uint16_t items;
    uint16_t cx, cy;
    uint16_t lastId;
    const char* lastText;
  } cases[] = {{dirwell::kFolderTemplate, "Select a Folder", 14, 165, 143, 1040, "&Read Only"},
               {dirwell::kVolumeTemplate, "Select a Volume", 14, 183, 54, 1040, "&Read Only"},
               {dirwell::kMultiFileTemplate, "Select Files", 18, 264, 221, 4, "&Remove"}};
  for (const Case& c : cases) {
    BlockHandle h = FindResourceByIdAllFiles(kTemplateType, c.id);
    ASSERT_NE(h, 0u) << c.id;
    BlockLock lock(h);
    const uint8_t* base = lock.bytes();
    int32_t size = GetRelocatableBlockSize(h);
    EXPECT_EQ(Long(base), 0x80C800C0u);
    EXPECT_EQ(Word(base + 8), c.items);
    EXPECT_EQ(Word(base + 14), c.cx);
    EXPECT_EQ(Word(base + 16), c.cy);
    // The 18-byte header is followed by one word each for menu and class, so the caption starts at
    // 22.
    const uint8_t* p = base + 22;
    EXPECT_EQ(Utf16(p), c.caption);
    EXPECT_EQ(Word(p), 8);
    p += 2;
    EXPECT_EQ(Utf16(p), "Helv");
    uint16_t id = 0;
    std::string text;
    for (uint16_t i = 0; i < c.items; ++i) {
      // Offset 62 rounds up to 64 and 64 stays; it is counted from base, not from the address.
      p = base + ((p - base + 3) & ~3);  // each item on a 4-byte boundary
      ASSERT_LE(p - base + 24, size);
      id = Word(p + 16);
      EXPECT_EQ(Word(p + 18), 0xFFFF);
      p += 22;
      text = Utf16(p);
      p += 2;  // no creation data
    }
    // The walk must end exactly at the block's end; a wrong item count or stray bytes would show
    // here.
    EXPECT_EQ(p - base, size);
    EXPECT_EQ(id, c.lastId);
    EXPECT_EQ(text, c.lastText);
  }
}

}  // namespace
