/*
 * Drives a host from test code: starts it with chosen plug-ins, runs host code in it, and reads or
 * changes its variables from outside. Host code and variable names are turned from UTF-8 into Mac
 * Roman on the way in; errors, results and printed lines are turned back on the way out. Setters
 * fetch the variable through make and fill it with the host's own store functions, except that
 * picture handles are put in place directly. Getters start from Record and check the type tag
 * before they touch the value. Printed lines, load problems and mapped folders gather in the
 * object, and the destructor undoes the mappings once the host is gone.
 */
#include "runtime/testkit/testkit.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/mantlet/files.h"
#include "host/mantlet/memory.h"
#include "runtime/ostra/charset.h"
#include "runtime/ostra/host.h"

namespace testkit {

using ostra::MacRomanToUtf8;
using ostra::Utf8ToMacRoman;

std::string PluginDir() {
  const char* d = getenv("OSTRA_PLUGIN_DIR");
  return d ? d : "plugins";
}

// Without the variable the path is relative to the working directory: "a/b.txt" becomes
// "./a/b.txt".
std::string SourcePath(const std::string& relative) {
  const char* d = getenv("OSTRA_SOURCE_DIR");
  return std::string(d ? d : ".") + "/" + relative;
}

TextValue MakeText(const std::string& hostBytes) {
  return TextValue{int16_t(hostBytes.size()), ostra::NewTextBlock(hostBytes)};
}
std::string TextBytes(const TextValue& t) { return ostra::TextOfBlock(t.handle, t.length); }
// `p` needs room for the length byte and the text, 256 bytes at most. A text of 300 bytes stores
// 255 in p[0] and its first 255 bytes after it; no terminator is written.
void SetPascal(uint8_t* p, const std::string& bytes) {
  size_t n = bytes.size() > 255 ? 255 : bytes.size();
  p[0] = uint8_t(n);
  memcpy(p + 1, bytes.data(), n);
}
std::string PascalBytes(const uint8_t* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

TestHost::TestHost(std::initializer_list<std::string> plugins) {
  start(std::vector<std::string>(plugins));
}
TestHost::TestHost(const std::vector<std::string>& plugins) { start(plugins); }

// Both constructors end here. The print hook is set before the plug-ins load and start, so lines
// printed during those steps reach output_ too. Starting goes ahead even when loading reported
// problems, so a test has to look at Problems() itself.
void TestHost::start(const std::vector<std::string>& plugins) {
  host_ = std::make_unique<ostra::Host>();
  host_->print = [this](const std::string& line) { output_ += MacRomanToUtf8(line) + "\n"; };
  host_->LoadPlugins(PluginDir(), plugins, false, problems_);
  host_->StartPlugins();
}

TestHost::~TestHost() {
  // The host goes first, while the drives are still mapped and the members still exist. Left to
  // member destruction it would go after output_, which is declared later, and the print hook
  // could then append to a dead string.
  host_.reset();
  for (const auto& [letter, dir] : tempDrives_) {
    UnmapDrive(letter);
    // The error_code overload keeps remove_all from throwing a filesystem error, which would end
    // the program if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
}

std::string TestHost::MapTempDrive(char letter) {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/ostra-drive-XXXXXX";
  // mkdtemp replaces the six X characters in place, so it needs a writable, NUL-terminated copy of
  // the pattern.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return "";
  std::string dir = buf.data();
  if (MapDrive(letter, dir.c_str(), kDriveFixed, false) != kNoErr) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return "";
  }
  // Recorded only once the mapping has succeeded, so the destructor unmaps no letter that failed
  // here; the failure path above has already removed its folder.
  tempDrives_.push_back({letter, dir});
  return dir;
}

std::string TestHost::Problems() const {
  std::string s;
  for (const std::string& p : problems_) s += p + "\n";
  return s;
}

ostra::Plugin* TestHost::Plugin(const std::string& name) { return host_->FindPlugin(name); }

// "test" is the source name given to the host, the one that leads error messages such as "test:3:
// ...".
std::string TestHost::Run(const std::string& code) {
  std::string error;
  if (host_->RunCode(Utf8ToMacRoman(code), "test", error)) return "";
  return MacRomanToUtf8(error);
}

// The path is handed over unchanged; only the error text is converted.
std::string TestHost::RunFile(const std::string& path) {
  std::string error;
  if (host_->RunFile(path, error)) return "";
  return MacRomanToUtf8(error);
}

std::string TestHost::Eval(const std::string& expression) {
  ostra::Value v;
  std::string error;
  if (!host_->Evaluate(Utf8ToMacRoman(expression), "test", v, error))
    return "error: " + MacRomanToUtf8(error);
  return MacRomanToUtf8(ostra::DefaultText(v));
}

std::string TestHost::Output() const { return output_; }
void TestHost::ClearOutput() { output_.clear(); }

// ---------------------------------------------------------------------------------------------
// Variables

ostra::Variable& TestHost::make(const std::string& name) {
  return host_->MakeVariable(Utf8ToMacRoman(name));
}

// Points into the live variable, not at a copy, so a write through it changes what host code sees.
// Record addresses stay fixed while the variable exists.
VariableRecord* TestHost::Record(const std::string& name) {
  ostra::Variable* v = host_->FindVariable(Utf8ToMacRoman(name));
  return v ? &v->rec : nullptr;
}

// The type is checked before the record is viewed as an array, so a scalar variable gives null
// just as a missing one does. getArray accepts that null.
HostArray* TestHost::Array(const std::string& name) {
  VariableRecord* r = Record(name);
  return r && ostra::IsArrayType(r->type) ? ArrayOfVariable(r) : nullptr;
}

uint8_t TestHost::TypeOf(const std::string& name) {
  VariableRecord* r = Record(name);
  return r ? r->type : uint8_t(kTypeUndefined);
}
bool TestHost::Exists(const std::string& name) { return Record(name) != nullptr; }

namespace {

// The variable is first made an empty one of the wanted type, then given the value. What
// StoreValue answers is dropped, so a test notices a refused value only by reading it back.
void store(ostra::Variable& v, uint8_t type, const ostra::Value& value) {
  ostra::InitScalar(v, type);
  ostra::StoreValue(v, value);
}

}  // namespace

void TestHost::SetInteger(const std::string& n, int16_t v) {
  store(make(n), kTypeInteger, ostra::Value::Longint(v));
}
void TestHost::SetLongint(const std::string& n, int32_t v) {
  store(make(n), kTypeLongint, ostra::Value::Longint(v));
}
void TestHost::SetReal(const std::string& n, double v) {
  store(make(n), kTypeReal, ostra::Value::Real(v));
}
void TestHost::SetBoolean(const std::string& n, bool v) {
  store(make(n), kTypeBoolean, ostra::Value::Boolean(v));
}
void TestHost::SetText(const std::string& n, const std::string& v) { SetTextRaw(n, Utf8ToMacRoman(v)); }
void TestHost::SetTextRaw(const std::string& n, const std::string& v) {
  store(make(n), kTypeText, ostra::Value::Text(v));
}
void TestHost::SetString(const std::string& n, const std::string& v) {
  store(make(n), kTypeString, ostra::Value::Text(Utf8ToMacRoman(v)));
}
void TestHost::SetDate(const std::string& n, DateValue v) {
  store(make(n), kTypeDate, ostra::Value::Date(v));
}
void TestHost::SetTime(const std::string& n, int32_t v) {
  store(make(n), kTypeTime, ostra::Value::Time(v));
}
void TestHost::SetPicture(const std::string& n, const std::string& bytes) {
  ostra::Variable& v = make(n);
  ostra::InitScalar(v, kTypePicture);
  // The new block's handle goes straight into the record and belongs to the variable from then on.
  // InitScalar has to come first, since it prepares the record this handle is written into.
  v.rec.value.picture = ostra::NewTextBlock(bytes);
}

// Integer and longint variables read through either getter: host code stores a command's
// status in whichever kind the variable was, and a test must see the value, not a silent 0.
int16_t TestHost::GetInteger(const std::string& n) { return int16_t(GetLongint(n)); }
int32_t TestHost::GetLongint(const std::string& n) {
  VariableRecord* r = Record(n);
  if (!r) return 0;
  // An integer is read through its own 16-bit member; reading the longint member instead would
  // take in neighbouring bytes that are not part of the value.
  if (r->type == kTypeInteger) return r->value.integer;
  return r->type == kTypeLongint ? r->value.longint : 0;
}
double TestHost::GetReal(const std::string& n) {
  VariableRecord* r = Record(n);
  return r && r->type == kTypeReal ? r->value.real : 0;
}
bool TestHost::GetBoolean(const std::string& n) {
  VariableRecord* r = Record(n);
  return r && r->type == kTypeBoolean && r->value.boolean;
}
std::string TestHost::GetText(const std::string& n) { return MacRomanToUtf8(GetTextRaw(n)); }
// Texts live in a block and strings in the record itself; ValueOfRecord copies either out, so the
// result does not depend on the variable afterwards.
std::string TestHost::GetTextRaw(const std::string& n) {
  VariableRecord* r = Record(n);
  if (!r || (r->type != kTypeText && r->type != kTypeString)) return "";
  return ostra::ValueOfRecord(*r).text;
}
DateValue TestHost::GetDate(const std::string& n) {
  VariableRecord* r = Record(n);
  return r && r->type == kTypeDate ? r->value.date : DateValue{0, 0, 0};
}
// A time shares the longint cell and counts seconds, so only the type tag tells the two apart:
// GetLongint answers 0 for a time variable.
int32_t TestHost::GetTime(const std::string& n) {
  VariableRecord* r = Record(n);
  return r && r->type == kTypeTime ? r->value.longint : 0;
}
// The length asked for is the size of the whole block, so zero bytes inside a picture are kept.
std::string TestHost::GetPicture(const std::string& n) {
  VariableRecord* r = Record(n);
  if (!r || r->type != kTypePicture) return "";
  return ostra::TextOfBlock(r->value.picture, GetRelocatableBlockSize(r->value.picture));
}

// ---------------------------------------------------------------------------------------------
// Arrays

namespace {

// Vector index i becomes element i + 1, because element 0 is left as MakeArray made it: {7, 8}
// gives a count of 2 with element 1 = 7 and element 2 = 8. `width` is passed on for string arrays;
// the other setters leave the default.
template <class T, class F>
void setArray(ostra::Variable& var, uint8_t type, const std::vector<T>& v, F toValue,
              int32_t width = 256) {
  ostra::MakeArray(var, type, int32_t(v.size()), width);
  HostArray* a = ArrayOfVariable(&var.rec);
  for (size_t i = 0; i < v.size(); i++) ostra::WriteElement(a, int32_t(i + 1), toValue(v[i]));
}

// The array type must match exactly, otherwise the result is empty, as it is for a null array.
// Element 0 is skipped. Reading stops at the first element that fails, so a result shorter than
// the count means a read error.
template <class T, class F>
std::vector<T> getArray(HostArray* a, uint8_t type, F fromValue) {
  std::vector<T> out;
  if (!a || a->type != type) return out;
  for (int32_t i = 1; i <= a->count; i++) {
    ostra::Value v;
    if (!ostra::ReadElement(a, i, v).empty()) break;
    out.push_back(fromValue(v));
  }
  return out;
}

}  // namespace

void TestHost::SetIntegerArray(const std::string& n, const std::vector<int16_t>& v) {
  setArray(make(n), kTypeIntegerArray, v, [](int16_t x) { return ostra::Value::Longint(x); });
}
void TestHost::SetLongintArray(const std::string& n, const std::vector<int32_t>& v) {
  setArray(make(n), kTypeLongintArray, v, [](int32_t x) { return ostra::Value::Longint(x); });
}
void TestHost::SetRealArray(const std::string& n, const std::vector<double>& v) {
  setArray(make(n), kTypeRealArray, v, [](double x) { return ostra::Value::Real(x); });
}
void TestHost::SetBooleanArray(const std::string& n, const std::vector<bool>& v) {
  // Elements of vector<bool> are proxies; the bool parameter turns each into a plain bool before
  // the value is built.
  setArray(make(n), kTypeBooleanArray, v, [](bool x) { return ostra::Value::Boolean(x); });
}
void TestHost::SetTextArray(const std::string& n, const std::vector<std::string>& v) {
  setArray(make(n), kTypeTextArray, v,
           [](const std::string& x) { return ostra::Value::Text(Utf8ToMacRoman(x)); });
}
void TestHost::SetStringArray(const std::string& n, const std::vector<std::string>& v,
                              int32_t width) {
  setArray(make(n), kTypeStringArray, v,
           [](const std::string& x) { return ostra::Value::Text(Utf8ToMacRoman(x)); }, width);
}
void TestHost::SetDateArray(const std::string& n, const std::vector<DateValue>& v) {
  setArray(make(n), kTypeDateArray, v, [](DateValue x) { return ostra::Value::Date(x); });
}
void TestHost::SetPictureArray(const std::string& n, const std::vector<std::string>& v) {
  ostra::Variable& var = make(n);
  ostra::MakeArray(var, kTypePictureArray, int32_t(v.size()));
  HostArray* a = ArrayOfVariable(&var.rec);
  for (size_t i = 0; i < v.size(); i++) {
    // The block is made before BlockData is called, and the address is fetched anew each round,
    // because making a block may move the array's data and leave an earlier address stale.
    BlockHandle h = ostra::NewTextBlock(v[i]);
    // Handles are 4 bytes wide and slot 0 is element 0, so v[0] lands at byte 4 and v[2] at byte
    // 12. The array owns the handles from here on.
    memcpy(static_cast<uint8_t*>(BlockData(a->data)) + 4 * (i + 1), &h, 4);
  }
}

std::vector<int16_t> TestHost::GetIntegerArray(const std::string& n) {
  // ReadElement widens integers to longints, so narrowing back to 16 bits loses nothing.
  return getArray<int16_t>(Array(n), kTypeIntegerArray,
                           [](const ostra::Value& v) { return int16_t(v.num); });
}
std::vector<int32_t> TestHost::GetLongintArray(const std::string& n) {
  return getArray<int32_t>(Array(n), kTypeLongintArray,
                           [](const ostra::Value& v) { return v.num; });
}
std::vector<double> TestHost::GetRealArray(const std::string& n) {
  return getArray<double>(Array(n), kTypeRealArray, [](const ostra::Value& v) { return v.real; });
}
std::vector<bool> TestHost::GetBooleanArray(const std::string& n) {
  return getArray<bool>(Array(n), kTypeBooleanArray,
                        [](const ostra::Value& v) { return v.num != 0; });
}
std::vector<std::string> TestHost::GetTextArray(const std::string& n) {
  HostArray* a = Array(n);
  auto f = [](const ostra::Value& v) { return MacRomanToUtf8(v.text); };
  // getArray wants the exact type, so a string array is asked for by its own tag; anything else,
  // null included, goes on as a text array.
  if (a && a->type == kTypeStringArray) return getArray<std::string>(a, kTypeStringArray, f);
  return getArray<std::string>(a, kTypeTextArray, f);
}
std::vector<DateValue> TestHost::GetDateArray(const std::string& n) {
  return getArray<DateValue>(Array(n), kTypeDateArray,
                             [](const ostra::Value& v) { return v.date; });
}
std::vector<std::string> TestHost::GetPictureArray(const std::string& n) {
  // The picture may be held by the value's owner, so its bytes are copied out here, while the
  // value still exists.
  return getArray<std::string>(Array(n), kTypePictureArray, [](const ostra::Value& v) {
    return ostra::TextOfBlock(v.picture, GetRelocatableBlockSize(v.picture));
  });
}

// ---------------------------------------------------------------------------------------------
// Processes, raw calls, clock

void TestHost::SetProcess(int32_t n) { host_->SetCurrentProcess(n); }
int32_t TestHost::Process() const { return host_->CurrentProcess(); }

bool TestHost::Call(const std::string& plugin, int32_t selector, std::vector<void*> params,
                    ResultCell* result) {
  ostra::Plugin* p = host_->FindPlugin(plugin);
  if (!p) return false;
  // Pads the list with null pointers, so an entry point that looks at more parameters than were
  // passed finds null there: 2 parameters become 8 slots, 6 become 10. `params` is a copy, so the
  // caller's vector keeps its size.
  params.resize(std::max<size_t>(params.size(), 4) + 4, nullptr);
  host_->CallPlugin(*p, selector, params.data(), result);
  return true;
}

// Answers the address of the plug-in's own cell, so a test can change the data as well as read it.
intptr_t* TestHost::DataCell(const std::string& plugin) {
  ostra::Plugin* p = host_->FindPlugin(plugin);
  return p ? &p->data : nullptr;
}

void TestHost::Service(int16_t number, ServiceBlock* block) {
  ostra::OstraHostService(number, block);
}

// The platform layer's virtual clock, found by name so this kit builds before the layer has one.
bool TestHost::UseVirtualClock(bool on) {
  // dlsym looks for the plain exported name and knows nothing of types, so the signature in the
  // cast has to match the function's definition.
  auto f = reinterpret_cast<void (*)(bool)>(dlsym(RTLD_DEFAULT, "UseVirtualClock"));
  if (!f) return false;
  f(on);
  return true;
}

// False means only that the function was not found; whether the virtual clock is switched on is
// not checked here.
bool TestHost::AdvanceTicks(uint32_t ticks) {
  auto f = reinterpret_cast<void (*)(uint32_t)>(dlsym(RTLD_DEFAULT, "AdvanceVirtualTicks"));
  if (!f) return false;
  f(ticks);
  return true;
}

}  // namespace testkit
