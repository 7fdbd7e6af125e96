// Icons and cursors from their resource data ('ICON', 'ICN#', 'icl4', 'icl8', 'cicn', 'CURS',
// 'crsr'), big-endian as resources hold them: decoders that take the data, and loaders by
// resource number over the resource manager.
#pragma once

#include <cstdint>

#include "host/mantlet/graphics.h"

extern "C" {

// A 'cicn' decoded: its pixel map (32-bit pixels), its mask and one-bit image, bounds from 0, 0.
struct ColorIcon {
  PixelMap image;
  PixelMap mask;
  PixelMap bitmap;     // rowBytes 0 when the icon has no one-bit image
  ShortRect bounds;
};

struct CursorImage {   // a 'CURS' or 'crsr' decoded
  uint32_t pixels[256];   // 16 x 16 native 0xAARRGGBB, alpha 0 where the mask is clear
  uint8_t data[32];       // the one-bit image
  uint8_t mask[32];
  ShortPoint hotSpot;
  bool color;
};

// Draws a one-bit 32 x 32 icon ('ICON' data, or the image half of 'ICN#') stretched into r of
// the current port, in copy mode.
MANTLET_API void PlotIconInRect(const ShortRect* r, BlockHandle icon);
// Draws an icon family: the 'ICN#' data (image + mask) and optionally 'icl4' or 'icl8' data of
// the given depth (colorData 0: one-bit), through its mask, stretched into r. Mode 0 plain; 1 to
// 3 the host's dimmed looks (patterns A, B, C are 50 %, 25 % and 75 % gray here); + 0x4000 the
// selected overlay in 0x9999 gray.
MANTLET_API LayerError PlotIconFamilyInRect(const ShortRect* r, BlockHandle icnData,
                                            BlockHandle colorData, int16_t colorDepth,
                                            int16_t mode);

MANTLET_API ColorIcon* ColorIconFromData(const void* bytes, int32_t size);   // null when damaged
MANTLET_API void FreeColorIcon(ColorIcon* icon);
MANTLET_API void PlotColorIconInRect(const ShortRect* r, const ColorIcon* icon);

MANTLET_API LayerError CursorFromData(const void* bytes, int32_t size, bool color,
                                      CursorImage* out);
MANTLET_API void SetCursorImage(const CursorImage* cursor);
MANTLET_API void ShowArrowCursor(void);
MANTLET_API void GetCurrentCursor(CursorImage* out);

// By resource number, through the open resource files (all of them). Missing resources give
// null with LastResourceError(); damaged data gives null too.
MANTLET_API BlockHandle LoadMonochromeIcon(int16_t id);   // the 'ICON' resource, for PlotIconInRect
MANTLET_API ColorIcon* LoadColorIcon(int16_t id);         // 'cicn', freed with FreeColorIcon
MANTLET_API BlockHandle LoadCursorResource(int16_t id);   // the 'CURS' resource
// Makes a 'CURS' resource (or any block of its 68 bytes) the cursor; short data changes nothing.
MANTLET_API void SetCursorShape(BlockHandle cursor);
MANTLET_API CursorImage* LoadColorCursor(int16_t id);     // 'crsr', freed with FreeColorCursor
MANTLET_API void SetColorCursor(const CursorImage* cursor);
MANTLET_API void FreeColorCursor(CursorImage* cursor);

}  // extern "C"
