// The context: allocated at start, defaults filled, freed at stop.
#include <cstdlib>
#include <cstring>

#include "host/hostglobals.h"
#include "plugins/corvid/context.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/status_texts.h"
#include "plugins/corvid/strings.h"

namespace corvid {

namespace {

// The host's current default folder, from its globals table; unset when the host has none.
FolderRef defaultFolder() {
  // Reads the folder once, at the time of the call; a later change by the host does not reach the
  // copy.
  ServiceBlock block{};
  CallHost(kServiceGetGlobalsTable, &block);
  const HostGlobalsTable* globals = static_cast<const HostGlobalsTable*>(block.pointer);
  if (block.error != kHostNoError || !globals) return FolderRef{0, 0};
  FolderRef f{0, 0};
  // The table holds pointers to the host's variables, and a null one leaves its half of the
  // reference at 0.
  if (globals->defaultFolderId) f.folderId = *globals->defaultFolderId;
  if (globals->defaultVolumeRef) f.volume = *globals->defaultVolumeRef;
  return f;
}

}  // namespace

// Answers null when memory runs out; otherwise the context is all zero until FillContextDefaults
// runs.
ToolkitContext* NewToolkitContext() {
  ToolkitContext* c = static_cast<ToolkitContext*>(calloc(1, sizeof(ToolkitContext)));
  return c;
}

void FillContextDefaults(ToolkitContext* c) {
  c->crToCrlf = 1;
  c->bodyCoding = 1;
  c->codedLineLength = 0;
  c->mailFolder = defaultFolder();
  c->stripLinefeeds = 1;
  c->readerFolder = c->mailFolder;
  c->attachmentFolder = c->mailFolder;
  c->timeoutSeconds = 30;
  // -1 has every bit set, bit 15 among them, which means centred.
  c->progressLeft = -1;
  c->progressTop = -1;
  c->progressTitle[0] = 0;
  c->progressMessage[0] = 1;
  c->progressMessage[1] = '*';
  uint8_t title[256];
  // The list text is read into a full-size buffer first, because the field takes at most 127
  // bytes.
  ReadListItem(kListProgress, 1, title);
  CopyPascalBounded(title, c->cancelTitle, 127);
}

void DisposeToolkitContext(ToolkitContext* context) { free(context); }

}  // namespace corvid
