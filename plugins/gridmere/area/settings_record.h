// The settings record: an area's appearance, behaviour and column settings (not its arrays)
// as a relocatable block of little-endian fields that host code can keep and apply again.
#pragma once

#include <cstdint>
#include <vector>

#include "area/records.h"

namespace gridmere {

constexpr int kSettingsVersion = 6;

// The record of the current area, as bytes. Commands write version 6; the earlier versions and
// the reduced sibling form exist for reading tests.
std::vector<uint8_t> EncodeSettings(int version = kSettingsVersion, int sub = 0,
                                    FourCharCode signature = kAreaSignature);
// Applies a record to the current area: false, and the area unchanged, when the record is
// short, damaged or of neither signature.
bool DecodeSettings(const uint8_t* bytes, int32_t size);

// Command 44: the handle in *handle (0: a new block) receives the record. 1 or 0.
int16_t WriteSettings(int32_t* handle);
// Command 45. 1 or 0.
int16_t ReadSettings(const int32_t* handle);

}  // namespace gridmere
