/*
 * Copies a source to a sink in blocks until a read gives 0 bytes; finishing a buffering sink is
 * left to the caller.
 */
#include "plugins/corvid/codecs/pump.h"

namespace corvid {

int16_t PumpSource(ByteSource& source, ByteSink& sink) {
  uint8_t block[16384];
  for (;;) {
    int64_t got = source.Read(block, sizeof block);
    if (got < 0) return StatusStreamError;
    if (got == 0) return 0;
    int16_t status = sink.Write(block, size_t(got));
    if (status != 0) return status;
  }
}

}  // namespace corvid
