// Global memory blocks and raw memory at addresses host code gives. The addresses are the
// user's to choose (that is what these commands are for), so every access goes through the
// kernel's checked copy: an address that is null, not mapped, or not writable for a poke is
// refused and nothing is read or written; the peeks then answer 0 (texts and reals are left as
// they were), as for a null address.
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "dynacall.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"

namespace dynacall {

namespace {

constexpr size_t kMaxPeekText = 32000;

int32_t Longint(void** params, int i) { return params[i] ? *static_cast<int32_t*>(params[i]) : 0; }

// Addresses travel as 32-bit longints: global blocks are mapped below 2 GB so theirs fit.
uintptr_t AddressOf(int32_t value) { return uintptr_t(uint32_t(value)); }

size_t PageSize() {
  static const size_t size = [] {
    long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? size_t(n) : size_t(4096);
  }();
  return size;
}

// One copy between our buffer and the address, through the kernel so that a bad address is an
// error (EFAULT) instead of a fault. Where the system refuses process_vm_* to us, a pipe does the
// same check: the kernel copies from the address into the pipe, or from the pipe to the address.
bool PipeCopy(void* local, uintptr_t address, size_t n, bool toAddress) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  bool ok = true;
  auto* remote = reinterpret_cast<uint8_t*>(address);
  auto* mine = static_cast<uint8_t*>(local);
  // A pipe holds at least one page; go a page at a time so no write ever blocks.
  for (size_t done = 0; ok && done < n;) {
    size_t k = n - done < PageSize() ? n - done : PageSize();
    const uint8_t* from = toAddress ? mine + done : remote + done;
    uint8_t* to = toAddress ? remote + done : mine + done;
    ok = write(fds[1], from, k) == ssize_t(k) && read(fds[0], to, k) == ssize_t(k);
    done += k;
  }
  close(fds[0]);
  close(fds[1]);
  return ok;
}

bool KernelCopy(void* local, uintptr_t address, size_t n, bool toAddress) {
  if (n == 0) return true;
  if (address == 0 || address + n < address) return false;
  static bool vmCallsWork = true;
  if (vmCallsWork) {
    iovec mine{local, n};
    iovec theirs{reinterpret_cast<void*>(address), n};
    ssize_t r = toAddress ? process_vm_writev(getpid(), &mine, 1, &theirs, 1, 0)
                          : process_vm_readv(getpid(), &mine, 1, &theirs, 1, 0);
    if (r == ssize_t(n)) return true;
    if (r >= 0 || errno == EFAULT) return false;
    if (errno != ENOSYS && errno != EPERM) return false;
    vmCallsWork = false;
  }
  return PipeCopy(local, address, n, toAddress);
}

bool ReadAt(uintptr_t address, void* out, size_t n) { return KernelCopy(out, address, n, false); }

// The kernel copies page by page and stops at the first page it may not write, so a range over
// several pages is tried first: the first byte of each later page is written back as it is. A
// poke that runs into a page it may not write then leaves the memory as it was.
bool WriteAt(uintptr_t address, const void* bytes, size_t n) {
  if (n == 0) return true;
  if (address == 0 || address + n < address) return false;
  for (uintptr_t page = (address / PageSize() + 1) * PageSize(); page < address + n;
       page += PageSize()) {
    uint8_t b;
    if (!ReadAt(page, &b, 1) || !KernelCopy(&b, page, 1, true)) return false;
  }
  return KernelCopy(const_cast<void*>(bytes), address, n, true);
}

void PokeText(uintptr_t address, const TextValue* text) {
  if (!text || !text->handle || !IsValidBlock(text->handle)) return;
  int32_t length = text->length;
  if (length < 0) return;
  if (length > GetRelocatableBlockSize(text->handle)) length = GetRelocatableBlockSize(text->handle);
  // Converted here and written whole with its zero byte, or not at all.
  std::vector<uint8_t> bytes(size_t(length) + 1, 0);
  std::memcpy(bytes.data(), BlockData(text->handle), size_t(length));
  ConvertTextToNativeCharset(bytes.data(), bytes.data(), length, 0);
  WriteAt(address, bytes.data(), bytes.size());
}

void PeekText(uintptr_t address, TextValue* text) {
  if (!text) return;
  // The string is read a page at a time up to its zero byte; one that runs into memory that
  // cannot be read is no string.
  std::vector<uint8_t> bytes;
  bool ended = false;
  for (uintptr_t at = address; !ended && bytes.size() <= kMaxPeekText;) {
    size_t k = (at / PageSize() + 1) * PageSize() - at;
    if (k > kMaxPeekText + 1 - bytes.size()) k = kMaxPeekText + 1 - bytes.size();
    size_t old = bytes.size();
    bytes.resize(old + k);
    if (!ReadAt(at, bytes.data() + old, k)) return;
    const void* zero = std::memchr(bytes.data() + old, 0, k);
    if (zero) {
      bytes.resize(size_t(static_cast<const uint8_t*>(zero) - bytes.data()));
      ended = true;
    }
    at += k;
  }
  size_t length = bytes.size();
  if (!ended || length < 1 || length > kMaxPeekText) return;
  if (text->handle && IsValidBlock(text->handle)) {
    if (ResizeRelocatableBlock(text->handle, int32_t(length)) != kNoErr) return;
  } else {
    BlockHandle h = AllocRelocatableBlock(int32_t(length));
    if (!h) return;
    text->handle = h;
  }
  uint8_t* out = static_cast<uint8_t*>(BlockData(text->handle));
  std::memcpy(out, bytes.data(), length);
  ConvertTextToHostCharset(out, out, int32_t(length));
  text->length = int16_t(length);
}

}  // namespace

void MemoryCommand(int32_t selector, void** params, ResultCell* result) {
  int32_t p1 = Longint(params, 0);
  switch (selector) {
    case 1: result->value = int32_t(GlobalAlloc(UINT(p1), DWORD(Longint(params, 1)))); return;
    case 2: result->value = int32_t(GlobalFree(HGLOBAL(p1))); return;
    case 3:
      result->value = int32_t(uint32_t(reinterpret_cast<uintptr_t>(GlobalLock(HGLOBAL(p1)))));
      return;
    case 4: result->value = GlobalUnlock(HGLOBAL(p1)); return;
    case 5: result->value = int32_t(GlobalSize(HGLOBAL(p1))); return;
    case 6:
      result->value = int32_t(
          GlobalReAlloc(HGLOBAL(p1), DWORD(Longint(params, 1)), UINT(Longint(params, 2))));
      return;
    default: break;
  }

  uintptr_t address = AddressOf(p1);
  switch (selector) {
    case 7: {
      uint8_t v = uint8_t(Longint(params, 1));
      WriteAt(address, &v, 1);
      return;
    }
    case 8: {
      uint16_t v = uint16_t(Longint(params, 1));
      WriteAt(address, &v, 2);
      return;
    }
    case 9: {
      int32_t v = Longint(params, 1);
      WriteAt(address, &v, 4);
      return;
    }
    case 10: {
      double v = params[1] ? *static_cast<double*>(params[1]) : 0.0;
      WriteAt(address, &v, 8);
      return;
    }
    case 11: PokeText(address, static_cast<const TextValue*>(params[1])); return;
    case 12: {
      uint8_t v = 0;
      result->value = ReadAt(address, &v, 1) ? v : 0;
      return;
    }
    case 13: {
      int16_t v = 0;
      result->value = ReadAt(address, &v, 2) ? v : 0;
      return;
    }
    case 14: {
      int32_t v = 0;
      result->value = ReadAt(address, &v, 4) ? v : 0;
      return;
    }
    case 15: {
      double v;
      if (result->address && ReadAt(address, &v, 8)) std::memcpy(result->address, &v, 8);
      return;
    }
    case 16: PeekText(address, static_cast<TextValue*>(result->address)); return;
    default: return;
  }
}

}  // namespace dynacall
