// The resource manager: files, the chain, lookups and changes, and what reaches the disk.
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include "resource_fixture.h"

namespace {

// Drives the resource manager through whole cycles: build a file, change it in memory, flush or
// close it, then reopen it and compare. Reopening matters because lookups in a file that stays
// open may answer from blocks already loaded, which proves nothing about the disk. The tests work
// on state shared by all calls: the chain of open files, the current file, the last error and the
// automatic loading setting. The order of calls therefore counts, and an error has to be read
// before a later call replaces it.
const FourCharCode kStr = FourCC("STR ");
const FourCharCode kList = FourCC("STR#");
const FourCharCode kPict = FourCC("PICT");
const FourCharCode kText = FourCC("TEXT");

TEST_F(ResourceTest, RoundTripKeepsEveryResourceNameAndAttribute) {
  NewFile("a.rsrc");
  // The length is given because the data contains a zero byte, where a plain literal would end: 2
  // + 1 + 3 + 1 + 3 = 10.
  Add(kList, 128, std::string("\x02\x00\x03one\x03two", 10), "Messages");
  Add(kPict, 200, std::string(1000, 'p'));
  // No data and an empty name are both legal. The name reads back as empty, just as for the
  // resource added without one.
  Add(kList, 129, "", "");
  Add(kStr, -5, "\x05hello", "Greeting");
  SetResourceAttributes(FindResourceByIdCurrentFile(kPict, 200), kResPurgeable | kResProtected);
  ASSERT_EQ(LastResourceError(), kNoErr);
  ResourceFileRef f = CurrentResourceFile();
  CloseResourceFile(f);
  ASSERT_EQ(LastResourceError(), kNoErr);

  ResourceFileRef g = OpenResourceFileAtPath(Path("a.rsrc").c_str(), kResPermRead);
  ASSERT_GT(g, 0);
  ASSERT_EQ(CountResourceTypesCurrentFile(), 3);
  FourCharCode types[3];
  // Type indexes start at 1, hence i + 1.
  for (int i = 0; i < 3; ++i) GetResourceTypeByIndexCurrentFile(&types[i], int16_t(i + 1));
  EXPECT_EQ(types[0], kList);  // types keep the order in which they first appeared
  EXPECT_EQ(types[1], kPict);
  EXPECT_EQ(types[2], kStr);
  EXPECT_EQ(CountResourcesCurrentFile(kList), 2);

  EXPECT_EQ(DataOf(kList, 128), std::string("\x02\x00\x03one\x03two", 10));
  EXPECT_EQ(DataOf(kPict, 200), std::string(1000, 'p'));
  EXPECT_EQ(DataOf(kList, 129), "");
  EXPECT_EQ(DataOf(kStr, -5), "\x05hello");

  struct Expect {
    FourCharCode type;
    int16_t id;
    const char* name;
    int16_t attributes;
  } expected[] = {{kList, 128, "Messages", 0},
                  {kPict, 200, "", kResPurgeable | kResProtected},
                  {kList, 129, "", 0},
                  {kStr, -5, "Greeting", 0}};
  for (const auto& e : expected) {
    BlockHandle h = FindResourceByIdCurrentFile(e.type, e.id);
    ASSERT_NE(h, 0u) << e.id;
    int16_t id = 0;
    FourCharCode type = 0;
    uint8_t name[256];
    GetResourceIdTypeAndName(h, &id, &type, name);
    EXPECT_EQ(id, e.id);
    EXPECT_EQ(type, e.type);
    EXPECT_EQ(FromPascal(name), e.name);
    EXPECT_EQ(GetResourceAttributes(h), e.attributes);
    EXPECT_EQ(ResourceFileOfHandle(h), g);
  }
  // Names are found without regard to case.
  BlockHandle byName = FindResourceByNameCurrentFile(kStr, PStr("GREETING"));
  // Looking up by name and by number gives the same handle, not a second copy.
  EXPECT_EQ(byName, FindResourceByIdCurrentFile(kStr, -5));
  EXPECT_EQ(FindResourceByNameCurrentFile(kStr, PStr("Greetings")), 0u);
  EXPECT_EQ(FindResourceByIndexCurrentFile(kList, 2), FindResourceByIdCurrentFile(kList, 129));
}

TEST_F(ResourceTest, ChangesReachTheFileOnFlushAndReopen) {
  ResourceFileRef f = NewFile("b.rsrc");
  Add(kText, 1, "first");
  Add(kText, 2, "second", "Two");
  Add(kText, 3, "third");
  FlushResourceFile(f);
  ASSERT_EQ(LastResourceError(), kNoErr);
  // The flag has to be clear here, or finding it set further down would not show that the later
  // edits set it.
  EXPECT_EQ(GetResourceFileAttributes(f) & kMapChanged, 0);

  BlockHandle one = FindResourceByIdCurrentFile(kText, 1);
  // The block grows from 5 to 9 bytes before the copy, and its data pointer is fetched after the
  // resize, since resizing may move a relocatable block.
  ASSERT_EQ(ResizeRelocatableBlock(one, 9), kNoErr);
  std::memcpy(BlockData(one), "rewritten", 9);
  // Writing through the data pointer tells the manager nothing, so the change has to be marked.
  MarkResourceChanged(one);
  EXPECT_EQ(GetResourceAttributes(one) & kResChanged, kResChanged);
  // Changes the number and the name but not the data: "second" is later found under 20, and 2 is
  // gone.
  SetResourceIdAndName(FindResourceByIdCurrentFile(kText, 2), 20, PStr("Twenty"));
  ASSERT_EQ(LastResourceError(), kNoErr);
  BlockHandle three = FindResourceByIdCurrentFile(kText, 3);
  DeleteResourceEntry(three);
  ASSERT_EQ(LastResourceError(), kNoErr);
  EXPECT_EQ(BytesOf(three), "third");  // the block is the caller's now
  FreeRelocatableBlock(three);
  EXPECT_EQ(GetResourceFileAttributes(f) & kMapChanged, kMapChanged);
  FlushResourceFile(f);
  ASSERT_EQ(LastResourceError(), kNoErr);
  CloseResourceFile(f);

  ASSERT_GT(OpenResourceFileAtPath(Path("b.rsrc").c_str(), kResPermRead), 0);
  EXPECT_EQ(DataOf(kText, 1), "rewritten");
  EXPECT_EQ(DataOf(kText, 20), "second");
  EXPECT_EQ(FindResourceByIdCurrentFile(kText, 2), 0u);
  EXPECT_EQ(FindResourceByIdCurrentFile(kText, 3), 0u);
  EXPECT_EQ(LastResourceError(), kErrNoResource);
  uint8_t name[256];
  // Null is accepted for the results that are not wanted.
  GetResourceIdTypeAndName(FindResourceByIdCurrentFile(kText, 20), nullptr, nullptr, name);
  EXPECT_EQ(FromPascal(name), "Twenty");
  // Nothing but the file itself is left in the folder.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_)) {
    (void)e;
    ++entries;
  }
  // A working file left behind by a rewrite would raise this count.
  EXPECT_EQ(entries, 1);
}

TEST_F(ResourceTest, ReleasedMemoryIsReadAgainAndChangesSurviveIt) {
  ResourceFileRef f = NewFile("c.rsrc");
  Add(kText, 1, "kept");
  Add(kText, 2, "old");
  FlushResourceFile(f);

  BlockHandle h = FindResourceByIdCurrentFile(kText, 1);
  EXPECT_EQ(FindResourceByIdAllFiles(kText, 1), h);  // one handle while it stays loaded
  ReleaseResourceMemory(h);
  // Releasing frees the block, so the old handle is dead and the resource has to be looked up
  // again to get a new one.
  EXPECT_FALSE(IsValidBlock(h));
  EXPECT_EQ(DataOf(kText, 1), "kept");

  // Changed, then released before any flush: the change is not lost.
  BlockHandle two = FindResourceByIdCurrentFile(kText, 2);
  ResizeRelocatableBlock(two, 3);
  std::memcpy(BlockData(two), "new", 3);
  // The mark has to come before the release, since after it the edited block no longer exists.
  MarkResourceChanged(two);
  ReleaseResourceMemory(two);
  EXPECT_EQ(DataOf(kText, 2), "new");
  // Released once more after being reloaded, so the close has to save the new data without a
  // loaded block to take it from.
  ReleaseResourceMemory(FindResourceByIdCurrentFile(kText, 2));
  CloseResourceFile(f);
  ASSERT_GT(OpenResourceFileAtPath(Path("c.rsrc").c_str(), kResPermRead), 0);
  EXPECT_EQ(DataOf(kText, 2), "new");
}

TEST_F(ResourceTest, WrittenDataSurvivesTheBlockBeingFreed) {
  ResourceFileRef f = NewFile("w.rsrc");
  Add(kText, 1, "one");
  FlushResourceFile(f);
  BlockHandle h = FindResourceByIdCurrentFile(kText, 1);
  std::memcpy(BlockData(h), "two", 3);
  MarkResourceChanged(h);
  // Writes this one resource's data ahead of any flush of the whole file, so the block is no
  // longer needed as the source.
  WriteResourceData(h);
  // The block is freed directly and not through ReleaseResourceMemory. The next lookup has to
  // notice that its handle is dead and load the data again.
  FreeRelocatableBlock(h);
  EXPECT_EQ(DataOf(kText, 1), "two");
  CloseResourceFile(f);
  ASSERT_GT(OpenResourceFileAtPath(Path("w.rsrc").c_str(), kResPermRead), 0);
  EXPECT_EQ(DataOf(kText, 1), "two");
}

TEST_F(ResourceTest, ChainIsSearchedFromTheCurrentFileDown) {
  ResourceFileRef a = NewFile("a.rsrc");
  Add(kStr, 1, "a1");
  Add(kStr, 2, "a2");
  ResourceFileRef b = NewFile("b.rsrc");
  Add(kStr, 1, "b1");
  Add(kPict, 9, "b9");
  EXPECT_EQ(CurrentResourceFile(), b);  // opening makes a file current

  EXPECT_EQ(DataOf(kStr, 1), "b1");  // the current file first
  EXPECT_EQ(DataOf(kStr, 2), "a2");  // then the files below it
  EXPECT_EQ(FindResourceByIdCurrentFile(kStr, 2), 0u);
  // Both resources numbered 1 are counted, although a lookup by number reaches just the upper one:
  // b1, a1 and a2 make 3.
  EXPECT_EQ(CountResourcesAllFiles(kStr), 3);
  // A type present in both files counts once, leaving 'STR ' and 'PICT'.
  EXPECT_EQ(CountResourceTypesAllFiles(), 2);
  // Indexes run on through the chain from the current file: 1 is b1, 2 is a1 and 3 is a2. Zero and
  // numbers past the end find nothing.
  EXPECT_EQ(BytesOf(FindResourceByIndexAllFiles(kStr, 2)), "a1");
  EXPECT_EQ(BytesOf(FindResourceByIndexAllFiles(kStr, 3)), "a2");
  EXPECT_EQ(FindResourceByIndexAllFiles(kStr, 4), 0u);
  EXPECT_EQ(FindResourceByIndexAllFiles(kStr, 0), 0u);

  // From the lower file the upper one is out of sight.
  SelectResourceFile(a);
  EXPECT_EQ(CurrentResourceFile(), a);
  EXPECT_EQ(DataOf(kStr, 1), "a1");
  EXPECT_EQ(FindResourceByIdAllFiles(kPict, 9), 0u);
  EXPECT_EQ(CountResourceTypesAllFiles(), 1);

  // The file layer lists them top first.
  char path[512];
  // The lower file is current at this point, yet the upper one is listed first: this listing
  // ignores which file is current.
  ResourceFileRef listed = 0;
  EXPECT_EQ(GetOpenResourceFileInfo(1, &listed, path, sizeof path), kNoErr);
  EXPECT_EQ(listed, b);
  EXPECT_EQ(std::string(path), std::filesystem::canonical(Path("b.rsrc")).string());
  // A short buffer is no error. Size 4 leaves room for 3 characters and the terminator, so the
  // path is cut to fit.
  EXPECT_EQ(GetOpenResourceFileInfo(2, &listed, path, 4), kNoErr);
  EXPECT_EQ(listed, a);
  EXPECT_EQ(std::string(path), std::filesystem::canonical(Path("a.rsrc")).string().substr(0, 3));
  EXPECT_EQ(GetOpenResourceFileInfo(3, &listed, path, sizeof path), kErrResFileNotFound);

  // A reference that is not open changes nothing.
  SelectResourceFile(ResourceFileRef(b + 100));
  EXPECT_EQ(LastResourceError(), kErrResFileNotFound);
  EXPECT_EQ(CurrentResourceFile(), a);

  // Opening a file that is open answers its reference and makes it current.
  EXPECT_EQ(OpenResourceFileAtPath(Path("b.rsrc").c_str(), kResPermReadWrite), b);
  EXPECT_EQ(CurrentResourceFile(), b);

  // Closing the current file makes the top of the chain current.
  CloseResourceFile(b);
  EXPECT_EQ(LastResourceError(), kNoErr);
  EXPECT_EQ(CurrentResourceFile(), a);
  // The reference is no longer open after the first close, so a second close reports that and
  // leaves the chain alone.
  CloseResourceFile(b);
  EXPECT_EQ(LastResourceError(), kErrResFileNotFound);
}

TEST_F(ResourceTest, OpeningAndCreatingRefuseWhatIsNotAResourceFile) {
  EXPECT_EQ(OpenResourceFileAtPath(Path("missing").c_str(), kResPermRead), -1);
  EXPECT_EQ(LastResourceError(), kErrNotFound);

  WriteAll(Path("empty"), {});
  EXPECT_EQ(OpenResourceFileAtPath(Path("empty").c_str(), kResPermRead), -1);
  EXPECT_EQ(LastResourceError(), kErrEndOfFile);  // no map yet: it may be created
  // An existing file of zero length can be given an empty map, unlike one with contents, which is
  // refused below.
  EXPECT_EQ(CreateResourceFileAtPath(Path("empty").c_str()), kNoErr);
  EXPECT_GT(OpenResourceFileAtPath(Path("empty").c_str(), kResPermRead), 0);

  std::vector<uint8_t> text = {'n', 'o', 't', 'e', 's', '\n'};
  WriteAll(Path("notes.txt"), text);
  EXPECT_EQ(OpenResourceFileAtPath(Path("notes.txt").c_str(), kResPermRead), -1);
  EXPECT_EQ(LastResourceError(), kErrNoResource);
  // Creating never overwrites contents, even when they are not resources.
  EXPECT_EQ(CreateResourceFileAtPath(Path("notes.txt").c_str()), kErrExists);
  EXPECT_EQ(ReadAll(Path("notes.txt")), text);

  NewFile("r.rsrc");
  Add(kStr, 1, "x");
  // Without the flush the file on disk would not yet hold the new resource, and the comparison
  // below would cover just an empty map.
  FlushResourceFile(CurrentResourceFile());
  std::vector<uint8_t> before = ReadAll(Path("r.rsrc"));
  EXPECT_EQ(CreateResourceFileAtPath(Path("r.rsrc").c_str()), kErrExists);
  EXPECT_EQ(ReadAll(Path("r.rsrc")), before);

  // 9 is not a valid permission. The file is already open, so the permission is checked before the
  // open file's reference is handed back.
  EXPECT_EQ(OpenResourceFileAtPath(Path("r.rsrc").c_str(), 9), -1);
  EXPECT_EQ(LastResourceError(), kErrParam);
  EXPECT_EQ(CreateResourceFileAtPath((dir_ + "/no/such/folder/x").c_str()), kErrNotFound);
}

TEST_F(ResourceTest, ReadOnlyFilesRefuseChanges) {
  ResourceFileRef f = NewFile("ro.rsrc");
  Add(kStr, 1, "x");
  CloseResourceFile(f);
  f = OpenResourceFileAtPath(Path("ro.rsrc").c_str(), kResPermRead);
  ASSERT_GT(f, 0);
  BlockHandle h = FindResourceByIdCurrentFile(kStr, 1);
  // A refused add does not take the block over, so the test frees it below.
  BlockHandle data = BlockOf("y");
  AddResourceToCurrentFile(data, kStr, 2, nullptr);
  EXPECT_EQ(LastResourceError(), kErrWritePermission);
  MarkResourceChanged(h);
  EXPECT_EQ(LastResourceError(), kErrWritePermission);
  SetResourceIdAndName(h, 5, nullptr);
  EXPECT_EQ(LastResourceError(), kErrWritePermission);
  DeleteResourceEntry(h);
  EXPECT_EQ(LastResourceError(), kErrWritePermission);
  // Still one: the refused add put nothing in and the refused delete took nothing out.
  EXPECT_EQ(CountResourcesCurrentFile(kStr), 1);
  FreeRelocatableBlock(data);

  // A map marked read-only refuses changes even in a file open for writing.
  CloseResourceFile(f);
  f = OpenResourceFileAtPath(Path("ro.rsrc").c_str(), kResPermReadWrite);
  // Setting the attribute is itself allowed; it is the changes after it that are refused.
  SetResourceFileAttributes(f, kMapReadOnly);
  ASSERT_EQ(LastResourceError(), kNoErr);
  SetResourceAttributes(FindResourceByIdCurrentFile(kStr, 1), kResLocked);
  EXPECT_EQ(LastResourceError(), kErrWritePermission);
  // The new attribute still has to be written here, although the map now refuses changes. The
  // reopen below checks that it was.
  CloseResourceFile(f);
  f = OpenResourceFileAtPath(Path("ro.rsrc").c_str(), kResPermReadWrite);
  EXPECT_EQ(GetResourceFileAttributes(f), kMapReadOnly);
}

TEST_F(ResourceTest, NumbersStayUniqueWithinAFile) {
  NewFile("u.rsrc");
  // The search starts at 128 and takes the first free number of the given type. With 128 and 129
  // in use it answers 130, while another type still gets 128.
  EXPECT_EQ(UniqueResourceId(kStr), 128);
  Add(kStr, 128, "a");
  Add(kStr, 129, "b");
  EXPECT_EQ(UniqueResourceId(kStr), 130);
  EXPECT_EQ(UniqueResourceId(kPict), 128);

  BlockHandle dup = BlockOf("c");
  AddResourceToCurrentFile(dup, kStr, 128, nullptr);
  EXPECT_EQ(LastResourceError(), kErrAddResFailed);
  // Number 300 is free, so the refusal comes from the handle, which already belongs to a resource.
  AddResourceToCurrentFile(FindResourceByIdCurrentFile(kStr, 129), kStr, 300, nullptr);
  EXPECT_EQ(LastResourceError(), kErrAddResFailed);  // already a resource
  FreeRelocatableBlock(dup);

  // A clash with another resource of the type changes nothing: the data is still found under 129.
  SetResourceIdAndName(FindResourceByIdCurrentFile(kStr, 129), 128, nullptr);
  EXPECT_EQ(LastResourceError(), kErrExists);
  EXPECT_EQ(DataOf(kStr, 129), "b");
  SetResourceIdAndName(FindResourceByIdCurrentFile(kStr, 129), 129, PStr("Named"));
  EXPECT_EQ(LastResourceError(), kNoErr);  // the same number is no clash
}

TEST_F(ResourceTest, NamesCompareWithoutCaseButWithAccents) {
  NewFile("n.rsrc");
  // The literals are split before the e because a hex escape would swallow it as one more digit.
  Add(kText, 1, "x", "Gr\x9f\xa7" "e");  // u with diaeresis, sharp s
  EXPECT_NE(FindResourceByNameCurrentFile(kText, PStr("GR\x86\xa7" "E")), 0u);  // U with diaeresis
  // A plain u does not match the accented one: case is ignored, accents are not.
  EXPECT_EQ(FindResourceByNameCurrentFile(kText, PStr("Gru\xa7" "e")), 0u);
}

TEST_F(ResourceTest, WithoutAutomaticLoadingHandlesAreEmptyUntilLoaded) {
  ResourceFileRef f = NewFile("l.rsrc");
  Add(kText, 7, "contents", "Seven");
  // Closing and reopening leaves nothing loaded, so the lookup below has no data at hand to
  // return.
  CloseResourceFile(f);
  ASSERT_GT(OpenResourceFileAtPath(Path("l.rsrc").c_str(), kResPermRead), 0);
  SetResourceAutoLoad(false);
  BlockHandle h = FindResourceByNameAllFiles(kText, PStr("seven"));
  // Turning loading back on does not fill handles already given out: the size is still 0
  // afterwards, though the number can be read.
  SetResourceAutoLoad(true);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(GetRelocatableBlockSize(h), 0);
  int16_t id = 0;
  GetResourceIdTypeAndName(h, &id, nullptr, nullptr);
  EXPECT_EQ(id, 7);
  // Fills the existing block and does not make a new one, so code that holds the handle sees the
  // data.
  EnsureResourceLoaded(h);
  EXPECT_EQ(BytesOf(h), "contents");
  EXPECT_EQ(FindResourceByIdAllFiles(kText, 7), h);
}

TEST_F(ResourceTest, CallsOnHandlesThatAreNotResources) {
  BlockHandle plain = BlockOf("plain");
  EXPECT_EQ(ResourceFileOfHandle(plain), -1);
  EXPECT_EQ(LastResourceError(), kErrNoResource);
  MarkResourceChanged(plain);
  EXPECT_EQ(LastResourceError(), kErrNoResource);
  ReleaseResourceMemory(plain);
  // Releasing has to leave a block alone when it is not a resource, since its owner still uses it.
  EXPECT_TRUE(IsValidBlock(plain));
  DeleteResourceEntry(plain);
  // Deleting reports its own error for such a handle, not the kErrNoResource the other calls give.
  EXPECT_EQ(LastResourceError(), kErrRemoveResFailed);
  AddResourceToCurrentFile(plain, kStr, 1, nullptr);
  EXPECT_EQ(LastResourceError(), kErrResFileNotFound);  // no file open
  FreeRelocatableBlock(plain);
  // The block is freed by now, yet the missing file is reported first. Once a file is open, the
  // same handle gives kErrBadHandle.
  AddResourceToCurrentFile(plain, kStr, 1, nullptr);
  EXPECT_EQ(LastResourceError(), kErrResFileNotFound);
  NewFile("h.rsrc");
  AddResourceToCurrentFile(plain, kStr, 1, nullptr);  // freed
  EXPECT_EQ(LastResourceError(), kErrBadHandle);
  EXPECT_EQ(CountResourcesCurrentFile(kStr), 0);
}

TEST_F(ResourceTest, AFileTooLargeForTheFormatIsRefusedAndKept) {
  ResourceFileRef f = NewFile("big.rsrc");
  Add(kStr, 1, "small");
  FlushResourceFile(f);
  std::vector<uint8_t> before = ReadAll(Path("big.rsrc"));
  // The second resource would start past the 24-bit data offset.
  Add(kPict, 1, std::string(0x1000000, 'x'));
  // "small" takes 9 bytes and the big resource 4 + 0x1000000, so this one would start at
  // 0x100000D, above the largest 24-bit offset, 0xFFFFFF.
  Add(kPict, 2, "after");
  FlushResourceFile(f);
  EXPECT_EQ(LastResourceError(), kErrResTooLarge);
  // The size is refused without harm to the file: the version from the last successful flush is
  // intact.
  EXPECT_EQ(ReadAll(Path("big.rsrc")), before);
  CloseResourceFile(f);
  EXPECT_EQ(LastResourceError(), kErrResTooLarge);
  EXPECT_EQ(CurrentResourceFile(), f);  // still open, nothing lost
  EXPECT_EQ(DataOf(kPict, 2), "after");
  // With the big resource gone the rest fits again, so the same close now succeeds.
  DeleteResourceEntry(FindResourceByIdCurrentFile(kPict, 1));
  CloseResourceFile(f);
  EXPECT_EQ(LastResourceError(), kNoErr);
}

TEST_F(ResourceTest, RewriteKeepsModeAndExtendedAttributes) {
  ResourceFileRef f = NewFile("x.rsrc");
  // The mode is changed on disk while the file is open, so the flush has to keep what the file has
  // at that moment, not what it was created with.
  ASSERT_EQ(chmod(Path("x.rsrc").c_str(), 0640), 0);
  // Some file systems do not support user attributes, so they are compared only if this call
  // worked.
  bool xattrs = setxattr(Path("x.rsrc").c_str(), "user.test", "TEXTosta", 8, 0) == 0;
  Add(kStr, 1, "x");
  FlushResourceFile(f);
  ASSERT_EQ(LastResourceError(), kNoErr);
  struct stat st;
  ASSERT_EQ(stat(Path("x.rsrc").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (xattrs) {
    char value[16] = {};
    // The stored value is 8 bytes without a terminator. The zeroed 16-byte buffer supplies one for
    // the string comparison.
    EXPECT_EQ(getxattr(Path("x.rsrc").c_str(), "user.test", value, sizeof value), 8);
    EXPECT_STREQ(value, "TEXTosta");
  }
}

TEST_F(ResourceTest, ChangesAreWrittenWhenTheProcessEnds) {
  ResourceFileRef f = NewFile("exit.rsrc");
  Add(kStr, 1, "before");
  // Closed before the fork, so the child opens the file itself and the parent keeps no loaded copy
  // that could hide what the child wrote.
  CloseResourceFile(f);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OpenResourceFileAtPath(Path("exit.rsrc").c_str(), kResPermReadWrite);
    BlockHandle h = FindResourceByIdCurrentFile(kStr, 1);
    ResizeRelocatableBlock(h, 5);
    std::memcpy(BlockData(h), "after", 5);
    MarkResourceChanged(h);
    // The child neither flushes nor closes. std::exit runs the exit handlers and static
    // destructors, which _exit would skip, so saving depends on them.
    std::exit(0);
  }
  int status = 0;
  // Waiting comes before reopening, or the parent might read the file before the child has written
  // it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_GT(OpenResourceFileAtPath(Path("exit.rsrc").c_str(), kResPermRead), 0);
  EXPECT_EQ(DataOf(kStr, 1), "after");
}

}  // namespace
