// Drawing of the platform layer: ports and off-screen worlds over 32-bit pixel buffers, the
// pen, colours, patterns and transfer modes, regions, shapes, CopyBits, graphics devices.
// Text is in graphics_text.h, pictures in graphics_picture.h, icons and cursors in
// graphics_icons.h, PNG output and test helpers in graphics_png.h.
//
// Conventions, as QuickDraw has them: coordinates are on an integer grid between pixels; the
// pixel (h, v) is the square right of and below the grid point (h, v), so a rectangle
// {top, left, bottom, right} covers the pixels left..right-1, top..bottom-1, and the pen hangs
// below and to the right of its location. Every coordinate a caller sees is local to the port.
//
// Ports, worlds and devices are 32-bit numbers of typed registries (0 is none); a number the
// layer did not issue, or one already closed, is refused: drawing calls do nothing, queries
// answer 0 or -50. Regions and polygons are BlockHandles (host/mantlet/memory.h) whose bytes
// only this layer reads.
#pragma once

#include <cstdint>

#include "host/mantlet/api.h"
#include "host/mantlet/memory.h"
#include "host/ostra.h"

extern "C" {

typedef uint32_t DrawingPort;      // a port; an off-screen world is a port that owns its pixels
typedef uint32_t OffscreenWorld;   // the same registry as DrawingPort
typedef uint32_t GraphicsDevice;   // one screen of the device list
typedef BlockHandle RegionHandle;  // a region: non-overlapping rectangles, banded
typedef BlockHandle PolygonHandle; // a polygon: size, bounding box, points (native order)

#pragma pack(push, 2)
struct RGBColor {                  // 6 bytes, 16-bit components as stored in settings records
  uint16_t red;
  uint16_t green;
  uint16_t blue;
};
struct Pattern {                   // 8 x 8 one-bit pattern, top row first, leftmost pixel = bit 7
  uint8_t bits[8];
};
struct PenState {
  ShortPoint location;
  ShortPoint size;                 // v = height, h = width
  int16_t mode;
  Pattern pattern;
};
#pragma pack(pop)
static_assert(sizeof(RGBColor) == 6, "RGBColor is 6 bytes");
static_assert(sizeof(Pattern) == 8, "Pattern is 8 bytes");

// One entry of a colour table; value is the pixel value (index) it describes.
struct ColorSpec {
  int16_t value;
  RGBColor rgb;
};
struct ColorTable {
  int16_t count;                   // entries in use (not count - 1 as in resources)
  ColorSpec entries[256];
};

// A description of pixels: a port's own, an off-screen world's, or the caller's memory (an
// icon's image). pixelSize 1, 2, 4 or 8 is indexed through `colors` (null: the standard table of
// that depth; 1 bit: 0 white, 1 black); 16 is xRRRRRGGGGGBBBBB; 32 is a native uint32 0xAARRGGBB.
// `bounds` gives the local coordinates of the first pixel (top, left) and the extent.
struct PixelMap {
  void* baseAddress;
  int32_t rowBytes;                // the top bit (a pixel-map flag in resources) is ignored
  ShortRect bounds;
  int16_t pixelSize;
  int16_t componentSize;
  int16_t componentCount;
  const ColorTable* colors;
};

// Transfer modes.
enum {
  kModeSrcCopy = 0, kModeSrcOr = 1, kModeSrcXor = 2, kModeSrcBic = 3,
  kModeNotSrcCopy = 4, kModeNotSrcOr = 5, kModeNotSrcXor = 6, kModeNotSrcBic = 7,
  kModePatCopy = 8, kModePatOr = 9, kModePatXor = 10, kModePatBic = 11,
  kModeNotPatCopy = 12, kModeNotPatOr = 13, kModeNotPatXor = 14, kModeNotPatBic = 15,
  kModeBlend = 32, kModeAddPin = 33, kModeAddOver = 34, kModeSubPin = 35,
  kModeTransparent = 36, kModeAddMax = 37, kModeSubOver = 38, kModeAdMin = 39,
  kModeHilite = 50,
};

// Basic colour numbers (the eight colours of one-bit ports).
enum {
  kBasicBlack = 33, kBasicWhite = 30, kBasicRed = 205, kBasicGreen = 341, kBasicBlue = 409,
  kBasicCyan = 273, kBasicMagenta = 137, kBasicYellow = 69,
};

// Device attributes (DeviceHasAttribute).
enum { kDeviceIsMain = 11, kDeviceIsScreen = 13, kDeviceIsActive = 15 };

// ---------------------------------------------------------------------------------------------
// Rectangles and points

MANTLET_API void AssignRect(ShortRect* r, int16_t left, int16_t top, int16_t right, int16_t bottom);
MANTLET_API bool RectsEqual(const ShortRect* a, const ShortRect* b);
MANTLET_API bool RectIsEmpty(const ShortRect* r);            // bottom <= top or right <= left
MANTLET_API void ShiftRect(ShortRect* r, int16_t dh, int16_t dv);
MANTLET_API void InsetRectBy(ShortRect* r, int16_t dh, int16_t dv);
// The intersection in *out (may alias); false and an empty rectangle when they do not meet.
MANTLET_API bool IntersectRects(const ShortRect* a, const ShortRect* b, ShortRect* out);
MANTLET_API void UnionRects(const ShortRect* a, const ShortRect* b, ShortRect* out);
MANTLET_API bool PointInRect(ShortPoint p, const ShortRect* r);

// Fixed-point helpers (16.16).
MANTLET_API int32_t FixedFromRatio(int16_t numerator, int16_t denominator);
MANTLET_API int32_t MultiplyFixed(int32_t a, int32_t b);
MANTLET_API int16_t RoundFixed(int32_t f);

// ---------------------------------------------------------------------------------------------
// Graphics devices: a configurable list of screens, the main one first.

MANTLET_API GraphicsDevice FirstGraphicsDevice(void);
MANTLET_API GraphicsDevice NextGraphicsDevice(GraphicsDevice device);    // 0 after the last
MANTLET_API GraphicsDevice MainGraphicsDevice(void);
MANTLET_API bool DeviceHasAttribute(GraphicsDevice device, int16_t attribute);
MANTLET_API LayerError GetDeviceBounds(GraphicsDevice device, ShortRect* bounds);
MANTLET_API int16_t GetDevicePixelDepth(GraphicsDevice device);          // 0 for a bad device
// The device of greatest depth among the active screens meeting the rectangle (main on none).
MANTLET_API GraphicsDevice DeepestDeviceForRect(const ShortRect* r);
MANTLET_API int16_t MenuBarHeight(void);
// The desktop: every screen's bounds, less the menu bar of the main screen.
MANTLET_API void GetDesktopRegion(RegionHandle out);
// A gray between back and fore that the device can show; false on devices below 4 bits.
MANTLET_API bool GetIntermediateGray(GraphicsDevice device, const RGBColor* back,
                                     const RGBColor* fore, RGBColor* gray);
// Replaces the device list (tests, the host's start-up): count screens, each with its bounds
// and depth; the first is the main screen. Screen pixels are made anew, white.
MANTLET_API LayerError SetGraphicsDevices(int16_t count, const ShortRect* bounds,
                                          const int16_t* depths);
// The port that shows a device's pixels (global coordinates), for saving or checking them.
MANTLET_API DrawingPort DevicePort(GraphicsDevice device);

// ---------------------------------------------------------------------------------------------
// Ports and off-screen worlds

// A new port on the main screen, made current: port rectangle = the screen's bounds, clip wide
// open, pen and colours reset. Closing it frees it; closing the current port leaves none.
MANTLET_API DrawingPort OpenColorDrawingPort(void);
MANTLET_API void CloseColorDrawingPort(DrawingPort port);
MANTLET_API DrawingPort OpenDrawingPort(void);                // a port that reports depth 1
MANTLET_API void CloseDrawingPort(DrawingPort port);
MANTLET_API DrawingPort GetCurrentDrawingPort(void);
MANTLET_API void SetCurrentDrawingPort(DrawingPort port);
MANTLET_API bool IsValidDrawingPort(DrawingPort port);

// An off-screen world of depth 1, 2, 4, 8, 16 or 32 (0: the deepest screen's) for bounds, in the
// bounds' coordinates, white. colors is advisory (indexed worlds keep 32-bit pixels).
MANTLET_API LayerError NewOffscreenWorld(OffscreenWorld* world, int16_t depth,
                                         const ShortRect* bounds, const ColorTable* colors,
                                         GraphicsDevice device, int32_t flags);
// When the world is the current port, there is no current port afterwards.
MANTLET_API void FreeOffscreenWorld(OffscreenWorld world);
MANTLET_API void GetCurrentDrawingWorld(DrawingPort* port, GraphicsDevice* device);
MANTLET_API void SetCurrentDrawingWorld(DrawingPort port, GraphicsDevice device);
MANTLET_API bool LockPixelImage(OffscreenWorld world);
MANTLET_API void UnlockPixelImage(OffscreenWorld world);
// The port's pixels; valid until the port is closed. Null for a bad port. They are always
// 32-bit pixels, whatever depth the port reports.
MANTLET_API const PixelMap* GetPortPixelMap(DrawingPort port);
// The depth the port reports: its device's, or the world's as made. This is the "pixel size of
// the port's pixel map" that callers choose icons and pictures by.
MANTLET_API int16_t GetPortPixelDepth(DrawingPort port);

MANTLET_API void GetPortRect(DrawingPort port, ShortRect* r);
MANTLET_API void SetPortRect(DrawingPort port, const ShortRect* r);
// Moves the current port's local coordinates so its port rectangle's top left is (h, v); the
// clip region keeps its coordinates, patterns follow the new origin.
MANTLET_API void SetPortOrigin(int16_t h, int16_t v);
// What of the port's pixels can be seen (a window's owner sets it); wide open by default.
MANTLET_API void SetPortVisibleRegion(DrawingPort port, RegionHandle rgn);
// Between the current port's local coordinates and global (screen) ones.
MANTLET_API void LocalPointToGlobal(ShortPoint* p);
MANTLET_API void GlobalPointToLocal(ShortPoint* p);
// Where the top left pixel of the port's buffer lies on the screens: a window's owner sets it
// as the window moves. Screen ports start at their device's corner, worlds at their bounds.
MANTLET_API void SetPortGlobalPosition(DrawingPort port, int16_t h, int16_t v);

// Clip of the current port.
MANTLET_API void SetClipRect(const ShortRect* r);
MANTLET_API void SetClipRegion(RegionHandle rgn);
MANTLET_API void GetClipRegion(RegionHandle out);

// ---------------------------------------------------------------------------------------------
// Pen, colours, patterns

MANTLET_API void MovePenTo(int16_t h, int16_t v);
MANTLET_API void MovePenBy(int16_t dh, int16_t dv);
MANTLET_API void GetPenLocation(ShortPoint* p);
MANTLET_API void SetPenSize(int16_t width, int16_t height);
MANTLET_API void SetPenMode(int16_t mode);
MANTLET_API void SetPenPattern(const Pattern* pattern);
MANTLET_API void SetBackPattern(const Pattern* pattern);
MANTLET_API void ResetPen(void);                  // 1 x 1, pattern copy, black
MANTLET_API void SavePenState(PenState* state);
MANTLET_API void RestorePenState(const PenState* state);
MANTLET_API void GetStandardPattern(int16_t which, Pattern* out);  // 0 white .. 4 black

MANTLET_API void SetForeColorRGB(const RGBColor* c);
MANTLET_API void SetBackColorRGB(const RGBColor* c);
MANTLET_API void GetForeColorRGB(RGBColor* c);
MANTLET_API void GetBackColorRGB(RGBColor* c);
MANTLET_API void SetForeColorNumber(int32_t basic);   // kBasicBlack ...; others are ignored
MANTLET_API void SetBackColorNumber(int32_t basic);
MANTLET_API void SetOperationColor(const RGBColor* c);  // weight of blend, pin of add/sub

// ---------------------------------------------------------------------------------------------
// Lines and shapes. Frame: the outline with the pen; paint: the pen's pattern and mode; erase:
// the back pattern in the back colour; invert: every pixel's colour inverted (twice restores);
// fill: the given pattern in copy mode.

MANTLET_API void DrawLineTo(int16_t h, int16_t v);
MANTLET_API void DrawLineBy(int16_t dh, int16_t dv);

MANTLET_API void FrameRectangle(const ShortRect* r);
MANTLET_API void PaintRectWithPen(const ShortRect* r);
MANTLET_API void EraseRectArea(const ShortRect* r);
MANTLET_API void InvertRectArea(const ShortRect* r);
MANTLET_API void FillRectWithPattern(const ShortRect* r, const Pattern* pattern);

MANTLET_API void FrameRoundedRectangle(const ShortRect* r, int16_t ovalWidth, int16_t ovalHeight);
MANTLET_API void PaintRoundedRectangle(const ShortRect* r, int16_t ovalWidth, int16_t ovalHeight);
MANTLET_API void EraseRoundedRectangle(const ShortRect* r, int16_t ovalWidth, int16_t ovalHeight);
MANTLET_API void InvertRoundedRectangle(const ShortRect* r, int16_t ovalWidth, int16_t ovalHeight);
MANTLET_API void FillRoundedRectangle(const ShortRect* r, int16_t ovalWidth, int16_t ovalHeight,
                                      const Pattern* pattern);

MANTLET_API void FrameOval(const ShortRect* r);
MANTLET_API void PaintOval(const ShortRect* r);
MANTLET_API void EraseOval(const ShortRect* r);
MANTLET_API void InvertOval(const ShortRect* r);
MANTLET_API void FillOval(const ShortRect* r, const Pattern* pattern);

// Angles in degrees, 0 at twelve o'clock, clockwise, relative to the rectangle (45 meets its
// corner); a negative arc angle runs anticlockwise.
MANTLET_API void FrameArc(const ShortRect* r, int16_t startAngle, int16_t arcAngle);
MANTLET_API void PaintArc(const ShortRect* r, int16_t startAngle, int16_t arcAngle);
MANTLET_API void EraseArc(const ShortRect* r, int16_t startAngle, int16_t arcAngle);
MANTLET_API void InvertArc(const ShortRect* r, int16_t startAngle, int16_t arcAngle);
MANTLET_API void FillArc(const ShortRect* r, int16_t startAngle, int16_t arcAngle,
                         const Pattern* pattern);

// Polygons: made from points, or recorded from the pen's moves and lines between
// OpenPolygonRecording and ClosePolygonRecording (nothing is drawn meanwhile).
MANTLET_API PolygonHandle NewPolygon(const ShortPoint* points, int16_t count);  // <= 8189 points
MANTLET_API PolygonHandle OpenPolygonRecording(void);
MANTLET_API void ClosePolygonRecording(void);
MANTLET_API void FreePolygon(PolygonHandle poly);
MANTLET_API void OffsetPolygon(PolygonHandle poly, int16_t dh, int16_t dv);
MANTLET_API void FramePolygon(PolygonHandle poly);
MANTLET_API void PaintPolygon(PolygonHandle poly);
MANTLET_API void ErasePolygon(PolygonHandle poly);
MANTLET_API void InvertPolygon(PolygonHandle poly);
MANTLET_API void FillPolygon(PolygonHandle poly, const Pattern* pattern);

// ---------------------------------------------------------------------------------------------
// Regions. Operations that write a region take its handle as the last argument, which may be
// one of the inputs. Bad handles are refused (-109 from LastRegionError, nothing written).

MANTLET_API RegionHandle NewRegion(void);
MANTLET_API void FreeRegion(RegionHandle rgn);
MANTLET_API LayerError LastRegionError(void);
MANTLET_API void SetEmptyRegion(RegionHandle rgn);
MANTLET_API void SetRegionToRect(RegionHandle rgn, const ShortRect* r);
MANTLET_API void CopyRegion(RegionHandle source, RegionHandle destination);
MANTLET_API void UnionRegions(RegionHandle a, RegionHandle b, RegionHandle out);
MANTLET_API void IntersectRegions(RegionHandle a, RegionHandle b, RegionHandle out);
MANTLET_API void SubtractRegions(RegionHandle a, RegionHandle b, RegionHandle out);  // a - b
MANTLET_API void XorRegions(RegionHandle a, RegionHandle b, RegionHandle out);
MANTLET_API void OffsetRegion(RegionHandle rgn, int16_t dh, int16_t dv);
MANTLET_API void InsetRegion(RegionHandle rgn, int16_t dh, int16_t dv);
MANTLET_API void GetRegionBounds(RegionHandle rgn, ShortRect* bounds);
MANTLET_API bool RegionIsEmpty(RegionHandle rgn);
MANTLET_API bool RegionsEqual(RegionHandle a, RegionHandle b);
MANTLET_API bool PointInRegion(ShortPoint p, RegionHandle rgn);
MANTLET_API bool RectInRegion(const ShortRect* r, RegionHandle rgn);   // they meet
MANTLET_API int32_t RegionRectCount(RegionHandle rgn);
MANTLET_API bool GetRegionRect(RegionHandle rgn, int32_t index, ShortRect* r);  // from 0
MANTLET_API void PolygonToRegion(PolygonHandle poly, RegionHandle out);
MANTLET_API void FrameRegion(RegionHandle rgn);
MANTLET_API void PaintRegion(RegionHandle rgn);
MANTLET_API void EraseRegion(RegionHandle rgn);
MANTLET_API void InvertRegion(RegionHandle rgn);
MANTLET_API void FillRegion(RegionHandle rgn, const Pattern* pattern);

// Shifts the pixels of r in the current port by (dh, dv), fills what is uncovered with the back
// pattern and colour, and sets updateRgn (when not 0) to that uncovered part.
MANTLET_API void ScrollRect(const ShortRect* r, int16_t dh, int16_t dv, RegionHandle updateRgn);

// ---------------------------------------------------------------------------------------------
// Copying pixels. Rectangles are in each map's own coordinates; a destination rectangle of
// another size stretches. When the destination is the current port's map, drawing is clipped
// to its clip (and maskRgn, when not 0) and recorded into an open picture.

MANTLET_API void CopyBitsWithMode(const PixelMap* source, const PixelMap* destination,
                                  const ShortRect* sourceRect, const ShortRect* destRect,
                                  int16_t mode, RegionHandle maskRgn);
// The source where the one-bit mask is black, copied.
MANTLET_API void CopyBitsThroughMask(const PixelMap* source, const PixelMap* mask,
                                     const PixelMap* destination, const ShortRect* sourceRect,
                                     const ShortRect* maskRect, const ShortRect* destRect);
// The mode's result weighted by the mask's darkness (black: all, white: none); a one-bit source
// is coloured with the fore and back colours first.
MANTLET_API void CopyBitsThroughDeepMask(const PixelMap* source, const PixelMap* mask,
                                         const PixelMap* destination, const ShortRect* sourceRect,
                                         const ShortRect* maskRect, const ShortRect* destRect,
                                         int16_t mode, RegionHandle maskRgn);

// A pixel map record for the caller's pixels (fill in its fields), freed with FreePixelMap.
MANTLET_API PixelMap* AllocPixelMap(void);
MANTLET_API void FreePixelMap(PixelMap* map);
// The standard table of a depth: ids 1, 2, 4, 8 (colour) and 33, 34, 36, 40 (grays of 1, 2, 4,
// 8 bits). Null for other ids. Freed with FreeColorTable.
MANTLET_API ColorTable* LoadColorTable(int16_t id);
MANTLET_API void FreeColorTable(ColorTable* table);

}  // extern "C"
