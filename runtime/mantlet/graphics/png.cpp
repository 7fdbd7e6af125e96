// Ports as PNG files, pixel checks for tests, and the drawing log.
#include <png.h>

#include <cstdio>
#include <memory>
#include <string>

#include "host/mantlet/graphics_png.h"
#include "runtime/mantlet/graphics/gfx.h"

namespace mantlet::gfx {

namespace {
// Turns a port's pixels into PNG files and back, counts differing pixels, and keeps one text log
// for the whole process. GetPortPixel is the shared way in for rectangles: it maps local
// coordinates to the buffer and gives 0xFFFFFFFF where there is no pixel, while the whole-port
// calls read the buffer directly by stride. Saving passes a pixel function to writePng, and
// comparing loads the PNG through readPng and checks sizes before pixels. The log grows only while
// it is switched on, and a reader gets a separate copy of the text.
struct Log {
  bool on = false;
  std::string text, shown;
};
// The log is never freed, so it can still be used while other statics are being destroyed at exit.
Log& log() {
  static Log* l = new Log;
  return *l;
}
}  // namespace

bool logging() { return log().on; }
void logCall(const std::string& line) {
  Log& l = log();
  if (!l.on) return;
  l.text += line;
  l.text += '\n';
}

}  // namespace mantlet::gfx

using namespace mantlet::gfx;

namespace {

// Closes the file on every return path, including the ones reached after a libpng error.
struct File {
  FILE* f;
  ~File() {
    if (f) std::fclose(f);
  }
};

// Reads an RGB or RGBA PNG of 8 bits a channel into 0xRRGGBB pixels.
bool readPng(const char* path, int32_t* w, int32_t* h, std::vector<uint32_t>* out) {
  File file{std::fopen(path, "rb")};
  if (!file.f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Declared before setjmp, so an error jumping back does not skip over their destructors.
  std::vector<png_bytep> rows;
  std::vector<uint8_t> data;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file.f);
  png_read_info(png, info);
  // These transforms bring palette, gray and 16-bit images to one layout of four bytes a pixel;
  // 0xFF fills the alpha where the image has none.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  *w = int32_t(png_get_image_width(png, info));
  *h = int32_t(png_get_image_height(png, info));
  size_t rb = png_get_rowbytes(png, info);
  // The unpacking loop below steps four bytes a pixel, so any other row size is refused.
  if (rb != size_t(*w) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  data.resize(rb * size_t(*h));
  rows.resize(size_t(*h));
  for (int32_t y = 0; y < *h; ++y) rows[size_t(y)] = data.data() + rb * size_t(y);
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  out->resize(size_t(*w) * size_t(*h));
  // Bytes 12 34 56 FF become 0x123456; the alpha byte is dropped.
  for (size_t i = 0; i < out->size(); ++i)
    (*out)[i] = (uint32_t(data[4 * i]) << 16) | (uint32_t(data[4 * i + 1]) << 8) | data[4 * i + 2];
  return true;
}

}  // namespace

extern "C" {

}  // extern "C"

namespace {

// Writes width x height pixels that px(x, y) gives as an RGB PNG.
template <class F>
LayerError writePng(const char* path, int32_t width, int32_t height, F&& px) {
  // Opening truncates an existing file, so a later failure leaves no old image behind.
  File file{std::fopen(path, "wb")};
  if (!file.f) return kErrNotFound;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return kErrMemory;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return kErrMemory;
  }
  std::vector<uint8_t> row(size_t(width) * 3);
  // libpng errors while writing land here and come back as kErrParam.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return kErrParam;
  }
  png_init_io(png, file.f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint32_t v = px(x, y);
      row[size_t(3 * x)] = uint8_t(v >> 16);
      row[size_t(3 * x + 1)] = uint8_t(v >> 8);
      row[size_t(3 * x + 2)] = uint8_t(v);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return kNoErr;
}

}  // namespace

extern "C" {

// Saves the whole buffer, whatever the port rectangle, clip or origin are.
LayerError SavePortAsPng(DrawingPort id, const char* path) {
  Port* p = port(id);
  if (!p || !path || !p->pixels || p->width <= 0 || p->height <= 0) return kErrParam;
  return writePng(path, p->width, p->height, [&](int32_t x, int32_t y) {
    return p->pixels[size_t(y) * size_t(p->stride) + size_t(x)];
  });
}

// The rectangle is in local coordinates; parts outside the buffer are written white, from the low
// 24 bits of 0xFFFFFFFF.
LayerError SavePortRectAsPng(DrawingPort id, const ShortRect* r, const char* path) {
  if (!port(id) || !r || !path || RectIsEmpty(r)) return kErrParam;
  return writePng(path, r->right - r->left, r->bottom - r->top, [&](int32_t x, int32_t y) {
    return GetPortPixel(id, int16_t(r->left + x), int16_t(r->top + y));
  });
}

// With originH 10, h = 12 reads column 2. Real pixels have their top byte cleared, so none can
// equal the 0xFFFFFFFF that marks a miss.
uint32_t GetPortPixel(DrawingPort id, int16_t h, int16_t v) {
  Port* p = port(id);
  if (!p || !p->pixels) return 0xFFFFFFFFu;
  int32_t x = h - p->originH, y = v - p->originV;
  if (x < 0 || y < 0 || x >= p->width || y >= p->height) return 0xFFFFFFFFu;
  return p->pixels[size_t(y) * size_t(p->stride) + size_t(x)] & 0x00FFFFFFu;
}

// The wanted colour is masked to 24 bits, so places outside the buffer never count, even for
// white.
int32_t CountPortPixels(DrawingPort id, const ShortRect* r, uint32_t rgb) {
  if (!r) return 0;
  int32_t n = 0;
  for (int32_t v = r->top; v < r->bottom; ++v)
    for (int32_t h = r->left; h < r->right; ++h)
      if (GetPortPixel(id, int16_t(h), int16_t(v)) == (rgb & 0xFFFFFF)) ++n;
  return n;
}

// The caller's array must hold width times height values; they are filled row by row, with
// 0xFFFFFFFF outside the buffer.
bool ReadPortPixels(DrawingPort id, const ShortRect* r, uint32_t* out) {
  if (!r || !out || !port(id) || RectIsEmpty(r)) return false;
  size_t i = 0;
  for (int32_t v = r->top; v < r->bottom; ++v)
    for (int32_t h = r->left; h < r->right; ++h) out[i++] = GetPortPixel(id, int16_t(h), int16_t(v));
  return true;
}

// Returns -1 if the images cannot be compared, 0 if they match, else the number of differing
// pixels.
int32_t ComparePortWithPng(DrawingPort id, const char* path) {
  Port* p = port(id);
  int32_t w, h;
  std::vector<uint32_t> px;
  if (!p || !path || !readPng(path, &w, &h, &px)) return -1;
  if (w != p->width || h != p->height) return -1;
  int32_t diff = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if ((p->pixels[size_t(y) * size_t(p->stride) + size_t(x)] & 0xFFFFFF) != px[size_t(y * w + x)]) ++diff;
  return diff;
}

// Places outside the buffer count as different, because PNG pixels have a zero top byte.
int32_t ComparePortRectWithPng(DrawingPort id, const ShortRect* r, const char* path) {
  int32_t w, h;
  std::vector<uint32_t> px;
  if (!port(id) || !r || !path || RectIsEmpty(r) || !readPng(path, &w, &h, &px)) return -1;
  if (w != r->right - r->left || h != r->bottom - r->top) return -1;
  int32_t diff = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (GetPortPixel(id, int16_t(r->left + x), int16_t(r->top + y)) != px[size_t(y * w + x)]) ++diff;
  return diff;
}

void SetDrawingLog(bool on) { log().on = on; }

// The copy keeps the returned pointer valid while more calls are logged; the next call here may
// invalidate it.
const char* GetDrawingLog(void) {
  log().shown = log().text;
  return log().shown.c_str();
}

void ClearDrawingLog(void) { log().text.clear(); }

}  // extern "C"
