// The host's print settings: read and written in place in the host's print record, saved to and
// restored from a text, the page setup dialog and the printer's defaults.
#include <cstring>

#include "host/mantlet/memory.h"
#include "plugins/system/probewell/commands.h"
#include "plugins/system/probewell/printing.h"
#include "well/host_entry.h"
#include "well/text_values.h"

namespace probewell {

namespace {

constexpr int16_t kServicePreparePrintSettings = 104;
constexpr int16_t kServiceClosePrintSettings = 105;
constexpr int16_t kServiceOpenPrintSettings = 120;
constexpr int16_t kServiceGetPrintSettingsHandle = 130;

// The fields read and written lie within the record's first 69 bytes.
constexpr int32_t kFieldsSize = 69;

// The host's print record, opened for the length of one command.
class PrintSettings {
 public:
  // 0 and the record, or the host's error.
  int16_t Open() {
    ServiceBlock block{};
    if (int16_t error = well::CallHostService(kServiceOpenPrintSettings, &block)) {
      // The host's status comes at +272; an error without one is still an error.
      int16_t status = int16_t(block.value1);
      return status ? status : error;
    }
    opened_ = true;
    ServiceBlock prepare{};
    if (int16_t error = well::CallHostService(kServicePreparePrintSettings, &prepare)) return error;
    ServiceBlock get{};
    if (int16_t error = well::CallHostService(kServiceGetPrintSettingsHandle, &get)) return error;
    record_ = BlockHandle(reinterpret_cast<uintptr_t>(get.pointer));
    return 0;
  }

  // The close's error; 0 when the settings never opened.
  int16_t Close() {
    if (!opened_) return 0;
    opened_ = false;
    ServiceBlock block{};
    return well::CallHostService(kServiceClosePrintSettings, &block);
  }

  ~PrintSettings() { Close(); }

  BlockHandle record() const { return record_; }
  int32_t size() const { return GetRelocatableBlockSize(record_); }

  // The record's data when it holds the fields, else null.
  uint8_t* fields() {
    if (size() < kFieldsSize) return nullptr;
    return static_cast<uint8_t*>(BlockData(record_));
  }

 private:
  bool opened_ = false;
  BlockHandle record_ = 0;
};

int16_t Word(const uint8_t* record, int offset) {
  int16_t v;
  std::memcpy(&v, record + offset, 2);
  return v;
}

void SetWord(uint8_t* record, int offset, int16_t v) { std::memcpy(record + offset, &v, 2); }

// A command's status: its own failure first, then the close's.
int16_t Finish(PrintSettings& settings, int16_t status) {
  int16_t close = settings.Close();
  return status ? status : close;
}

bool HasParams(void** params, int count) {
  for (int i = 0; i < count; ++i)
    if (!Param<void>(params, i)) return false;
  return true;
}

}  // namespace

int16_t GetPrintOptionsCommand(void** params) {
  if (!HasParams(params, 3)) return kErrParam;
  PrintSettings settings;
  if (int16_t error = settings.Open()) return Finish(settings, error);
  uint8_t* r = settings.fields();
  if (!r) return Finish(settings, kErrParam);
  *Param<int16_t>(params, 0) = Word(r, 0);
  *Param<int16_t>(params, 1) = int16_t(int8_t(r[68]));
  *Param<int16_t>(params, 2) = 0;
  return Finish(settings, 0);
}

int16_t GetPrintLayoutCommand(void** params) {
  if (!HasParams(params, 7)) return kErrParam;
  PrintSettings settings;
  if (int16_t error = settings.Open()) return Finish(settings, error);
  uint8_t* r = settings.fields();
  if (!r) return Finish(settings, kErrParam);
  *Param<int16_t>(params, 0) = Word(r, 46);
  *Param<int16_t>(params, 1) = Word(r, 62);
  *Param<int16_t>(params, 2) = Word(r, 64);
  // The page rectangle in the paper's coordinates.
  int16_t paperTop = Word(r, 16), paperLeft = Word(r, 18);
  *Param<int16_t>(params, 3) = int16_t(Word(r, 10) - paperLeft);  // left
  *Param<int16_t>(params, 4) = int16_t(Word(r, 8) - paperTop);    // top
  *Param<int16_t>(params, 5) = int16_t(Word(r, 14) - paperLeft);  // right
  *Param<int16_t>(params, 6) = int16_t(Word(r, 12) - paperTop);   // bottom
  return Finish(settings, 0);
}

int16_t SetPrintLayoutCommand(void** params) {
  if (!HasParams(params, 7)) return kErrParam;
  int16_t v[7];
  for (int i = 0; i < 7; ++i) v[i] = *Param<int16_t>(params, i);
  int16_t left = v[3], top = v[4], right = v[5], bottom = v[6];
  PrintSettings settings;
  if (int16_t error = settings.Open()) return Finish(settings, error);
  uint8_t* r = settings.fields();
  if (!r) return Finish(settings, kErrParam);
  SetWord(r, 46, v[0]);
  SetWord(r, 62, v[1]);
  SetWord(r, 64, v[2]);
  // The page starts at the origin; the paper keeps its size and lies where the margins put it.
  SetWord(r, 8, 0);
  SetWord(r, 10, 0);
  SetWord(r, 12, int16_t(bottom - top));
  SetWord(r, 14, int16_t(right - left));
  int16_t paperTop = Word(r, 16), paperLeft = Word(r, 18);
  SetWord(r, 20, int16_t(Word(r, 20) - paperTop - top));
  SetWord(r, 22, int16_t(Word(r, 22) - paperLeft - left));
  SetWord(r, 16, int16_t(-top));
  SetWord(r, 18, int16_t(-left));
  return Finish(settings, 0);
}

int16_t SavePrintSettingsCommand(void** params) {
  TextValue* out = Param<TextValue>(params, 0);
  if (!out) return kErrParam;
  PrintSettings settings;
  if (int16_t error = settings.Open()) return Finish(settings, error);
  int32_t size = settings.size();
  if (size <= 0 || size > 32767) return Finish(settings, kErrParam);
  BlockHandle copy = settings.record();
  if (LayerError e = DuplicateBlock(&copy)) return Finish(settings, e);
  // The variable's old block would be lost otherwise; it is the variable's own to free.
  BlockHandle previous = out->handle;
  out->length = int16_t(size);
  out->handle = copy;
  if (previous && previous != copy) FreeRelocatableBlock(previous);
  return Finish(settings, 0);
}

int16_t RestorePrintSettingsCommand(void** params) {
  const TextValue* in = Param<TextValue>(params, 0);
  if (!in) return kErrParam;
  PrintSettings settings;
  if (int16_t error = settings.Open()) return Finish(settings, error);
  BlockHandle record = settings.record();
  // Only a text of the record's own size, whose block really holds it, is taken.
  if (settings.size() == in->length && well::TextValueUsableLength(in) == in->length &&
      in->length > 0) {
    LockBlock(record);
    LockBlock(in->handle);
    MoveBytes(BlockData(in->handle), BlockData(record), in->length);
    UnlockBlock(in->handle);
    UnlockBlock(record);
  }
  return Finish(settings, 0);
}

int16_t PageSetupCommand() {
  PrintSettings settings;
  if (settings.Open() != 0) {
    settings.Close();
    return 0;
  }
  bool confirmed = false;
  if (OpenPrinting() == 0) {
    confirmed = RunPageSetupDialog(settings.record());
    ClosePrinting();
  }
  settings.Close();
  return confirmed ? 1 : 0;
}

int16_t DefaultPrintSettingsCommand() {
  PrintSettings settings;
  if (int16_t error = settings.Open()) return Finish(settings, error);
  int16_t status = OpenPrinting();
  if (status == 0) {
    status = SetDefaultPrintRecord(settings.record());
    ClosePrinting();
  }
  // Defaults that could not be set are not reported as set.
  return Finish(settings, status);
}

}  // namespace probewell
