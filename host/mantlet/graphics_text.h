// Text drawing of the platform layer: fonts by number and name, size and style, metrics,
// widths, strings at the pen and text boxes. Glyphs come from the DejaVu faces through FreeType,
// one bit a pixel. Text bytes are in the host character set (Mac Roman).
#pragma once

#include <cstdint>

#include "host/mantlet/graphics.h"

extern "C" {

// Style bits.
enum {
  kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4, kStyleOutline = 8, kStyleShadow = 16,
  kStyleCondense = 32, kStyleExtend = 64,
};
// Text box justification.
enum { kJustifyLeft = 0, kJustifyCentre = 1, kJustifyRight = -1 };

struct FontMetrics {
  int16_t ascent;
  int16_t descent;
  int16_t widthMax;
  int16_t leading;
};

MANTLET_API int16_t SystemFontNumber(void);        // 0
MANTLET_API int16_t ApplicationFontNumber(void);   // 1
// 0 when the name is unknown (compared without regard to case); the system font's own name
// also gives 0, so callers tell the two apart by the name.
MANTLET_API int16_t GetFontNumberByName(const uint8_t* name);
// The empty string for an unknown number.
MANTLET_API void GetFontNameByNumber(int16_t number, uint8_t* name);
MANTLET_API bool FontSizeAvailable(int16_t number, int16_t size);
MANTLET_API int16_t InstalledFontCount(void);
MANTLET_API void InstalledFontName(int16_t index, uint8_t* name);   // index from 1

MANTLET_API void SetTextFont(int16_t number);
MANTLET_API void SetTextSize(int16_t size);          // 0: the default, 12
MANTLET_API void SetTextStyle(int16_t style);
MANTLET_API void SetTextMode(int16_t mode);          // srcOr by default
MANTLET_API void GetTextState(int16_t* font, int16_t* size, int16_t* style, int16_t* mode);
MANTLET_API void GetCurrentFontMetrics(FontMetrics* metrics);

MANTLET_API int16_t CharacterWidth(uint8_t ch);
MANTLET_API int16_t PascalStringWidth(const uint8_t* s);
MANTLET_API int16_t TextBytesWidth(const void* text, int16_t first, int16_t count);
// Drawn from the pen's location on the baseline in the text mode; the pen moves to the end.
MANTLET_API void DrawPascalString(const uint8_t* s);
MANTLET_API void DrawTextBytes(const void* text, int16_t first, int16_t count);
MANTLET_API void DrawCharacter(uint8_t ch);
// Erases r, then draws the text wrapped at spaces (and at return characters) into it, clipped
// to it, first baseline at top + ascent.
MANTLET_API void DrawTextBox(const void* text, int32_t length, const ShortRect* r,
                             int16_t justification);

}  // extern "C"
