// Command 61: the finger client.
#pragma once

#include "host/ostra.h"
#include "plugins/corvid/context.h"

namespace corvid {

Status CommandFinger(ToolkitContext* context, void** params, ResultCell* result);

constexpr Status StatusTextTooLong = 10028;
constexpr uint16_t kFingerPort = 79;
// A text holds at most this many bytes; a longer answer is cut and answers StatusTextTooLong.
constexpr int32_t kFingerTextMaximum = 32767;
// CR LF folding at most halves the bytes, so this many raw bytes always fold to more than a
// text holds: we stop reading there instead of holding whatever a server cares to send.
constexpr int32_t kFingerReadLimit = 2 * (kFingerTextMaximum + 1);

}  // namespace corvid
