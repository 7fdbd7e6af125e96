/*
 * Finds the plug-in's alert resources by their installed numbers, shows the stop alert and
 * corrects the alert's item-list number. SetAlertHost must run first: without a host,
 * MappedResourceId returns 0 and both other functions quietly do nothing.
 */
#include "sheafer/bundle_alert.h"

#include <cstring>

#include "host/mantlet/dialogs.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"

namespace sheafer {

namespace {

constexpr int16_t kAlertNumber = 15001;
HostServiceEntry gAlertHost = nullptr;

}  // namespace

void SetAlertHost(HostServiceEntry host) { gAlertHost = host; }

int16_t MappedResourceId(FourCharCode type, int16_t localNumber) {
  if (!gAlertHost) return 0;
  ServiceBlock b{};
  gAlertHost(kServiceGetResourceMapId, &b);
  BlockHandle map = FindResourceByIdAllFiles(FourCC("XRMP"), int16_t(b.value1));
  int16_t installed = 0;
  // A missing map and a missing entry both give 0, which callers take as not installed.
  if (!map || !FindResourceMapEntry(map, type, localNumber, &installed)) return 0;
  return installed;
}

void ShowBundleAlert() {
  int16_t textId = MappedResourceId(FourCC("STR "), kAlertNumber);
  int16_t alertId = MappedResourceId(FourCC("ALRT"), kAlertNumber);
  if (!textId || !alertId) return;
  BlockHandle text = FindResourceByIdAllFiles(FourCC("STR "), textId);
  if (!text || !IsValidBlock(text)) return;
  uint8_t message[256] = {0};
  int32_t size = GetRelocatableBlockSize(text);
  if (size > 0) {
    const uint8_t* p = static_cast<const uint8_t*>(BlockData(text));
    // The length byte is trusted only as far as the resource reaches: with size 5 and a length
    // byte of 9, n becomes 4.
    int32_t n = p[0] < size ? p[0] : size - 1;
    message[0] = uint8_t(n);
    std::memcpy(message + 1, p + 1, size_t(n));
  }
  const uint8_t empty[1] = {0};
  SetAlertTexts(message, empty, empty, empty);
  RunStopAlert(alertId, nullptr);
  ReleaseResourceMemory(text);
}

void FixAlertItemList() {
  int16_t alertId = MappedResourceId(FourCC("ALRT"), kAlertNumber);
  int16_t listId = MappedResourceId(FourCC("DITL"), kAlertNumber);
  if (!alertId || !listId) return;
  BlockHandle alert = FindResourceByIdAllFiles(FourCC("ALRT"), alertId);
  if (!alert || !IsValidBlock(alert)) return;
  // The item-list number follows the alert's 8-byte rectangle.
  if (GetRelocatableBlockSize(alert) >= 10) {
    uint8_t* p = static_cast<uint8_t*>(BlockData(alert));
    int16_t current;
    std::memcpy(&current, p + 8, 2);
    // The resource is written back just when the number differs, so later starts leave the file
    // alone.
    if (current != listId) {
      std::memcpy(p + 8, &listId, 2);
      MarkResourceChanged(alert);
      WriteResourceData(alert);
    }
  }
  ReleaseResourceMemory(alert);
}

}  // namespace sheafer
