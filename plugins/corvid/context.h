// The one ToolkitContext of the loaded plug-in, its globals, and the plug-in's entry points into
// its own parts.
#pragma once

#include <cstdint>

#include "host/ostra.h"
#include "plugins/corvid/status.h"

namespace corvid {

// A folder as the file commands name it: folder identifier and volume reference.
struct FolderRef {
  int32_t folderId;
  int16_t volume;
};

// Lives from start to stop; the data cell holds its address.
struct ToolkitContext {
  uint8_t crToCrlf;          // SMTP: a lone CR in a body goes out as CR LF
  int16_t bodyCoding;        // SMTP: character set and transfer encoding class of bodies
  int32_t codedLineLength;   // SMTP: line length of coded bodies, 0 meaning 76
  FolderRef mailFolder;      // where POP3 downloads go
  uint8_t stripLinefeeds;    // a LF after a CR is dropped when message text is copied
  FolderRef readerFolder;    // where saved message files are looked up by name
  FolderRef attachmentFolder;
  int16_t timeoutSeconds;    // deadline of every network wait
  int16_t progressLeft;      // bit 15 set: centred
  int16_t progressTop;
  uint8_t progressTitle[128];    // PascalStrings of at most 127 bytes
  uint8_t progressMessage[128];  // "*": the transfer shows its own messages
  uint8_t cancelTitle[128];      // empty: no Cancel button
};

// Plug-in globals.
extern HostServiceEntry gHostEntry;
extern bool gWinSockStarted;

// Context life.
ToolkitContext* NewToolkitContext();
void FillContextDefaults(ToolkitContext* context);
void DisposeToolkitContext(ToolkitContext* context);

// The dispatcher: the status of command `selector`, or -1 when the command wrote the result
// cell itself.
bool NeedsNetwork(int32_t selector);
void DispatchCommand(ToolkitContext* context, int32_t selector, void** params, ResultCell* result);

}  // namespace corvid
