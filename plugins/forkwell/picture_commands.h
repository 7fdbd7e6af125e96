// Icons and pictures as host picture values, the picture trailer, alias records kept as 'alis'
// resources, version resources ('vers') and 32-bit values kept as 'OSOS' resources.
#pragma once

#include <cstdint>

#include "host/ostra.h"
#include "plugins/forkwell/resource_ops.h"

namespace forkwell {

// The 'ICON' drawn into a new 32 x 32 picture (no trailer); 0 when there is no such icon.
BlockHandle IconToPicture(int16_t id);

void IconToPictureCommand(const Params& p, ResultCell* result);
void GetPictureCommand(const Params& p, ResultCell* result);
int16_t SetPictureCommand(const Params& p);
int32_t PictureSizeCommand(const Params& p);
void PictureFrameCommand(const Params& p);
int16_t PictureModeCommand(const Params& p);
void SetPictureModeCommand(const Params& p);
int16_t StoreAliasCommand(const Params& p);
void LoadAliasCommand(const Params& p, ResultCell* result);
void AliasPathCommand(const Params& p, TextValue* result);
int16_t GetVersionCommand(const Params& p, bool longForm);
int16_t SetVersionCommand(const Params& p, bool longForm);
int32_t GetLongCommand(const Params& p);
int16_t SetLongCommand(const Params& p);

}  // namespace forkwell
