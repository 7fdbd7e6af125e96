// Feeds a source to a sink to its end; used by every codec that works on a stream.
#pragma once

#include "plugins/corvid/codecs/codec_io.h"

namespace corvid {

// Answers the first failure: StatusStreamError for a failed read, else the sink's status.
int16_t PumpSource(ByteSource& source, ByteSink& sink);

}  // namespace corvid
