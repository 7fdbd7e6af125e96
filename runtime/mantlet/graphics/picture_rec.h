// The state of a picture being recorded: opcodes so far and the port state they last set.
#pragma once

#include <vector>

#include "runtime/mantlet/graphics/gfx.h"

namespace mantlet::gfx {

struct Recorder {
  BlockHandle picture = 0;
  IRect frame;
  std::vector<uint8_t> ops;
  // What the opcodes have set so far; playback starts from these defaults.
  int16_t penWidth = 1, penHeight = 1, penMode = kModePatCopy;
  Pattern penPat{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  Pattern backPat{{0, 0, 0, 0, 0, 0, 0, 0}};
  Pattern fillPat{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  RGBColor fore{0, 0, 0}, back{0xFFFF, 0xFFFF, 0xFFFF};
  int16_t txFont = 0, txFace = 0, txMode = kModeSrcOr, txSize = 0;
  int32_t ovalW = 0, ovalH = 0;
  int32_t offH = 0, offV = 0;  // origin moves since the start
  bool clipSet = false;
  Rgn clip;
};

}  // namespace mantlet::gfx
