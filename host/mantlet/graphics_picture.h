// Pictures: drawing recorded as picture opcodes and played back.
//
// A picture block starts with the native header: a signed 16-bit size (the low 16 bits of the
// byte count) and the frame (ShortRect), both in native order; the opcodes that follow are the
// version 2 form, big-endian, as picture files hold them. Host picture values add the 6-byte
// PictureTrailer after this.
#pragma once

#include <cstdint>

#include "host/mantlet/graphics.h"

extern "C" {

// Starts recording the current port's drawing into a new picture with the given frame; the
// drawing still reaches the port. Null when a recording is already open or memory is short.
MANTLET_API BlockHandle BeginPictureRecording(const ShortRect* frame);
// Ends the recording of the current port; the picture block stays the caller's.
MANTLET_API void EndPictureRecording(void);
// Plays the picture into r of the current port, its frame mapped onto r. Damaged or unknown
// data ends the playback; nothing is read outside the block. A trailing PictureTrailer, when
// present, is ignored.
MANTLET_API LayerError DrawPictureInRect(BlockHandle picture, const ShortRect* r);
MANTLET_API LayerError GetPictureFrame(BlockHandle picture, ShortRect* frame);
// The work the last DrawPictureInRect did, in steps (opcodes, region spans and band edges
// walked, 64 pixels decoded or covered by a drawing's box within the port and the caller's
// clip). Playback stops once a picture passes 2^25 steps, as at damaged data, and a region in a
// picture may not unfold to more than 2^20 spans.
MANTLET_API uint64_t LastPictureWork(void);

// Picture files: a 512-byte header (written as '0' characters, read unread), then the picture
// with its size and frame big-endian.
MANTLET_API LayerError WritePictureFile(BlockHandle picture, const char* path);
MANTLET_API BlockHandle ReadPictureFile(const char* path);   // null on failure

}  // extern "C"
