// The host services on the host's structure, environment, windows and print settings: what a
// plug-in asks of the host beyond records and variables.
//
//   11  GetTableProperties      +0 table: +10 its name, +272 its flag (0: tables are never
//                               flagged here), +276 its field count
//   13  SortSelection           sorts the current selection of the request's table (below)
//   48  FindFieldAtPoint        +0 table, +272 h, +276 v: +2 the field shown there
//   49  FindTableAndFieldAtPoint +272 h, +276 v: +0 the table and +2 the field shown there
//   56  GetHostEnvironment      the structure file (the --db database), flags, version, the
//                               second (data) file
//   57  SetHostSwitch           +272 the switch word; nothing to switch here
//   90  GetWindowProcess        +266 a window: +272 the process that opened it
//   104, 105, 120, 130          the print settings of the calling process
//   112, 145                    name lists of the host (below)
//   115 GetApplicationFile      +10 the host program's name, +272 its folder
//   131 GetFieldDetails         +0/+2: +10 name, +272 type, +276 alpha length, +284 attributes
//   164 GetInterfaceCode        +272 0: the host runs in its user mode
//
// The host's forms hold plug-in areas and no fields, so no point shows a field: 48 and 49
// answer 0 for them.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/mantlet/files.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/windows.h"
#include "runtime/ostra/host.h"
#include "runtime/ostra/tables.h"

namespace ostra {

namespace {

constexpr int16_t kServiceGetTableProperties = 11;
constexpr int16_t kServiceSortSelection = 13;
constexpr int16_t kServiceFindFieldAtPoint = 48;
constexpr int16_t kServiceFindTableAndFieldAtPoint = 49;
constexpr int16_t kServiceSetHostSwitch = 57;
constexpr int16_t kServiceGetWindowProcess = 90;
constexpr int16_t kServicePreparePrintSettings = 104;
constexpr int16_t kServiceClosePrintSettings = 105;
constexpr int16_t kServiceGetNameList = 112;
constexpr int16_t kServiceGetApplicationFile = 115;
constexpr int16_t kServiceOpenPrintSettings = 120;
constexpr int16_t kServiceGetPrintSettingsHandle = 130;
constexpr int16_t kServiceGetFieldDetails = 131;
constexpr int16_t kServiceGetOtherNameList = 145;
constexpr int16_t kServiceGetInterfaceCode = 164;

constexpr int16_t kHostBadRequest = -50;
constexpr int32_t kHostVersion = 0x0660;

void setPascal(uint8_t* p, size_t capacity, const std::string& s) {
  size_t n = s.size() < capacity ? s.size() : capacity;
  p[0] = uint8_t(n);
  if (n) memcpy(p + 1, s.data(), n);
}

Tables* tablesOf(ServiceBlock* b) {
  Tables* t = Host::Current()->OpenTables();
  if (!t) b->error = kHostBadRequest;
  return t;
}

// 11
void GetTableProperties(ServiceBlock* b) {
  Tables* t = tablesOf(b);
  if (!t) return;
  int16_t fields = 0;
  if (int16_t e = t->CountFields(b->table, fields)) {
    b->error = e;
    return;
  }
  setPascal(b->name, 255, t->TableName(b->table));
  b->value1 = 0;
  b->value2 = fields;
  b->error = kHostNoError;
}

// 131
void GetFieldDetails(ServiceBlock* b) {
  Tables* t = tablesOf(b);
  if (!t) return;
  const FieldDef* f = nullptr;
  if (int16_t e = t->Field(b->table, b->field, &f)) {
    b->error = e;
    return;
  }
  setPascal(b->name, 255, f->name);
  b->value1 = f->type;
  b->value2 = f->type == kFieldAlpha ? f->length : 0;
  b->value3 = 0;
  b->value4 = 0;
  b->error = kHostNoError;
}

// 13: the request is a block of 452 + 50 x (levels - 1) bytes in the layout of the 32-bit
// block, passed by its data address: +0 the table, +400 the level count (1 to 15), per level k
// at +404 + 50k the field, +408 + 50k the direction (3 ascending, 5 descending). The answer is
// the request's error word at +270; it goes to the service block's error word as well (a spot
// of the request that holds nothing), so a caller may read either.
void answerSort(ServiceBlock* b, int16_t error) {
  memcpy(reinterpret_cast<uint8_t*>(b) + 270, &error, 2);
  b->error = error;
}

void SortSelection(ServiceBlock* b) {
  Tables* t = Host::Current()->OpenTables();
  if (!t) return answerSort(b, kHostBadRequest);
  const auto* bytes = reinterpret_cast<const uint8_t*>(b);
  int16_t table, count;
  memcpy(&table, bytes, 2);
  memcpy(&count, bytes + 400, 2);
  if (count < 1 || count > 15) return answerSort(b, kHostBadRequest);
  std::vector<Tables::SortLevel> levels;
  for (int k = 0; k < count; ++k) {
    int16_t field;
    memcpy(&field, bytes + 404 + 50 * k, 2);
    uint8_t direction = bytes[408 + 50 * k];
    if (direction != 3 && direction != 5) return answerSort(b, kHostBadRequest);
    levels.push_back({field, direction == 5});
  }
  answerSort(b, t->SortSelection(table, levels));
}

// 48, 49: no field is shown at any point of the host's forms.
void FindFieldAtPoint(ServiceBlock* b) {
  Tables* t = tablesOf(b);
  if (!t) return;
  int16_t fields;
  if (int16_t e = t->CountFields(b->table, fields)) {
    b->error = e;
    return;
  }
  b->field = 0;
  b->error = kHostNoError;
}

void FindTableAndFieldAtPoint(ServiceBlock* b) {
  b->table = 0;
  b->field = 0;
  b->error = kHostNoError;
}

// The Windows path of a Linux file split into a working-folder reference and its name; false
// when no drive holds it.
bool folderAndName(const std::string& linuxPath, int16_t* folder, uint8_t* name) {
  char win[1024];
  if (WindowsPathOfLinuxPath(linuxPath.c_str(), win, sizeof win) < 0) return false;
  VolumeRef ref = 0;
  uint8_t leaf[256] = {0};
  if (FileReplyFromNativePath(win, &ref, leaf) != kNoErr) return false;
  *folder = ref;
  memcpy(name, leaf, size_t(leaf[0]) + 1);
  return true;
}

// The database file as an absolute Linux path: its folder made real, the file perhaps not yet
// there.
std::string databaseFile(const Host& h) {
  const std::string& path = h.databasePath;
  if (path.empty()) return "";
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  char real[PATH_MAX];
  if (!realpath(dir.c_str(), real)) return "";
  std::string out = real;
  if (out != "/") out += "/";
  return out + leaf;
}

}  // namespace

// 56: the structure file is the database of --db: +10 its name, +280 its folder (a
// working-folder reference); the tables' data lives in that same file, so +310 and +284 name it
// too. With the tables in memory there is no file: the names are empty and the folders 0.
void GetHostEnvironment(ServiceBlock* b) {
  Host& h = *Host::Current();
  b->name[0] = 0;
  b->text81[0] = 0;
  b->value1 = 0;
  b->value2 = kHostVersion;
  b->value3 = 0;
  b->value4 = 0;
  std::string file = databaseFile(h);
  int16_t folder = 0;
  uint8_t name[256];
  if (!file.empty() && folderAndName(file, &folder, name)) {
    memcpy(b->name, name, size_t(name[0]) + 1);
    setPascal(b->text81, 81, std::string(reinterpret_cast<char*>(name + 1), name[0]));
    b->value3 = folder;
    b->value4 = folder;
  }
  b->error = kHostNoError;
}

namespace {

// 57: the host has no switch that a sort would need turned off.
void SetHostSwitch(ServiceBlock* b) { b->error = kHostNoError; }

// 164
void GetInterfaceCode(ServiceBlock* b) {
  b->value1 = 0;
  b->error = kHostNoError;
}

// 90
void GetWindowProcess(ServiceBlock* b) {
  Host& h = *Host::Current();
  WindowRef w = WindowRef(reinterpret_cast<uintptr_t>(b->pointer));
  h.NoteNewWindows();
  int32_t process = h.WindowProcess(w);
  if (!process) {
    b->value1 = 0;
    b->error = kHostBadRequest;
    return;
  }
  b->value1 = process;
  b->error = kHostNoError;
}

// 115: the program's own file and its folder.
void GetApplicationFile(ServiceBlock* b) {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  int16_t folder = 0;
  uint8_t name[256];
  if (n <= 0 || !folderAndName(std::string(exe, size_t(n)), &folder, name)) {
    b->error = kErrNotFound;
    return;
  }
  memcpy(b->name, name, size_t(name[0]) + 1);
  b->value1 = folder;
  b->error = kHostNoError;
}

// The print settings: one print record per process, made with the defaults of a letter page
// at 72 dots an inch the first time a process opens them, kept until the host ends. 120 opens
// them, 104 makes the record ready, 130 hands out its handle (the host's block, edited in place
// by the caller), 105 ends the use. The record is 120 bytes: +0 version 3, +2 device 0, +4 and
// +6 the resolutions, +8 the page and +16 the paper rectangle (top, left, bottom, right).
struct PrintState {
  BlockHandle record = 0;
  int32_t opens = 0;
};

std::map<Host*, std::map<int32_t, PrintState>>& printStates() {
  static auto* s = new std::map<Host*, std::map<int32_t, PrintState>>;
  return *s;
}

constexpr int32_t kPrintRecordSize = 120;

BlockHandle newPrintRecord() {
  BlockHandle h = AllocZeroedRelocatableBlock(kPrintRecordSize);
  if (!h) return 0;
  auto* r = static_cast<uint8_t*>(BlockData(h));
  const int16_t words[] = {3, 0, 72, 72, 0, 0, 734, 576, -18, -18, 774, 594};
  memcpy(r, words, sizeof words);
  return h;
}

PrintState& printStateOfCaller() {
  Host& h = *Host::Current();
  return printStates()[&h][h.CurrentProcess()];
}

void OpenPrintSettings(ServiceBlock* b) {
  PrintState& s = printStateOfCaller();
  if (!s.record || !IsValidBlock(s.record)) s.record = newPrintRecord();
  if (!s.record) {
    b->value1 = kErrMemory;
    b->error = kErrMemory;
    return;
  }
  s.opens++;
  b->value1 = 0;
  b->error = kHostNoError;
}

void PreparePrintSettings(ServiceBlock* b) {
  PrintState& s = printStateOfCaller();
  if (s.opens <= 0) {
    b->error = kHostBadRequest;
    return;
  }
  // A record a caller shrank is made whole again.
  if (GetRelocatableBlockSize(s.record) < kPrintRecordSize) {
    ResizeRelocatableBlock(s.record, kPrintRecordSize);
    if (GetRelocatableBlockSize(s.record) < kPrintRecordSize) {
      b->error = kErrMemory;
      return;
    }
  }
  b->error = kHostNoError;
}

void GetPrintSettingsHandle(ServiceBlock* b) {
  PrintState& s = printStateOfCaller();
  if (s.opens <= 0) {
    b->pointer = nullptr;
    b->error = kHostBadRequest;
    return;
  }
  b->pointer = reinterpret_cast<void*>(uintptr_t(s.record));
  b->error = kHostNoError;
}

void ClosePrintSettings(ServiceBlock* b) {
  PrintState& s = printStateOfCaller();
  if (s.opens <= 0) {
    b->error = kHostBadRequest;
    return;
  }
  s.opens--;
  b->error = kHostNoError;
}

// Name lists: a new block of 32-byte names (the caller frees it), +272 the count of the first
// group and +276 that of the second, which follows the first.
//   112: the tables, then the fields of every table as "Table.Field"
//   145: the calling process's variables, then the interprocess variables (without their mark)
void answerNames(ServiceBlock* b, const std::vector<std::string>& first,
                 const std::vector<std::string>& second) {
  size_t n = first.size() + second.size();
  BlockHandle h = AllocZeroedRelocatableBlock(int32_t(n ? n * 32 : 32));
  if (!h) {
    b->pointer = nullptr;
    b->error = kErrMemory;
    return;
  }
  auto* p = static_cast<uint8_t*>(BlockData(h));
  size_t i = 0;
  for (const auto* group : {&first, &second})
    for (const std::string& s : *group) setPascal(p + 32 * i++, 31, s);
  b->pointer = reinterpret_cast<void*>(uintptr_t(h));
  b->value1 = int32_t(first.size());
  b->value2 = int32_t(second.size());
  b->error = kHostNoError;
}

void GetNameList(ServiceBlock* b) {
  Tables* t = tablesOf(b);
  if (!t) return;
  std::vector<std::string> tables, fields;
  for (int16_t k = 1; k <= t->CountTables(); ++k) {
    tables.push_back(t->TableName(k));
    int16_t n = 0;
    t->CountFields(k, n);
    for (int16_t f = 1; f <= n; ++f) {
      const FieldDef* def = nullptr;
      if (t->Field(k, f, &def) == kTableNoError) fields.push_back(t->TableName(k) + "." + def->name);
    }
  }
  answerNames(b, tables, fields);
}

void GetOtherNameList(ServiceBlock* b) {
  Host& h = *Host::Current();
  answerNames(b, h.VariableNames(false), h.VariableNames(true));
}

}  // namespace

void EndHostPrintSettings(Host& host) {
  auto it = printStates().find(&host);
  if (it == printStates().end()) return;
  for (auto& [process, s] : it->second)
    if (s.record && IsValidBlock(s.record)) FreeRelocatableBlock(s.record);
  printStates().erase(it);
}

void RegisterHostServices(std::map<int16_t, HostService>& table) {
  table[kServiceGetTableProperties] = GetTableProperties;
  table[kServiceSortSelection] = SortSelection;
  table[kServiceFindFieldAtPoint] = FindFieldAtPoint;
  table[kServiceFindTableAndFieldAtPoint] = FindTableAndFieldAtPoint;
  table[kServiceGetHostEnvironment] = GetHostEnvironment;
  table[kServiceSetHostSwitch] = SetHostSwitch;
  table[kServiceGetWindowProcess] = GetWindowProcess;
  table[kServicePreparePrintSettings] = PreparePrintSettings;
  table[kServiceClosePrintSettings] = ClosePrintSettings;
  table[kServiceGetNameList] = GetNameList;
  table[kServiceGetApplicationFile] = GetApplicationFile;
  table[kServiceOpenPrintSettings] = OpenPrintSettings;
  table[kServiceGetPrintSettingsHandle] = GetPrintSettingsHandle;
  table[kServiceGetFieldDetails] = GetFieldDetails;
  table[kServiceGetOtherNameList] = GetOtherNameList;
  table[kServiceGetInterfaceCode] = GetInterfaceCode;
}

}  // namespace ostra
