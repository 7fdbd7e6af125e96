// PNG output of ports, pixel checks and the drawing log, for people and tests.
#pragma once

#include <cstdint>

#include "host/mantlet/graphics.h"

extern "C" {

// Writes the port's pixels (its whole buffer) as an RGB PNG.
MANTLET_API LayerError SavePortAsPng(DrawingPort port, const char* path);
// The pixels of r (local coordinates) only, for small reference images.
MANTLET_API LayerError SavePortRectAsPng(DrawingPort port, const ShortRect* r, const char* path);
// The colour of a pixel at local coordinates, 0xRRGGBB; 0xFFFFFFFF outside the port's pixels.
MANTLET_API uint32_t GetPortPixel(DrawingPort port, int16_t h, int16_t v);
// Pixels of r (local) whose colour is rgb (0xRRGGBB).
MANTLET_API int32_t CountPortPixels(DrawingPort port, const ShortRect* r, uint32_t rgb);
// Pixels that differ from a PNG of the same size whose top left is at the port's buffer's top
// left; -1 when the file cannot be read or the sizes differ.
MANTLET_API int32_t ComparePortWithPng(DrawingPort port, const char* path);
// The same for the pixels of r against a PNG of r's size.
MANTLET_API int32_t ComparePortRectWithPng(DrawingPort port, const ShortRect* r, const char* path);
// Every pixel of r as 0xRRGGBB into out (width x height, rows from the top); false on bad input.
MANTLET_API bool ReadPortPixels(DrawingPort port, const ShortRect* r, uint32_t* out);

// A log of drawing calls, one line each ("PaintRectWithPen 10 20 30 40"), while switched on.
MANTLET_API void SetDrawingLog(bool on);
MANTLET_API const char* GetDrawingLog(void);   // valid until the next drawing call
MANTLET_API void ClearDrawingLog(void);

}  // extern "C"
