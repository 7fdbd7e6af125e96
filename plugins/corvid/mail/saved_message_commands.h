// Commands 46 to 55: a mail message saved in a file (attachments, one header, sizes, ranges of
// its header text, decoded body and raw bytes, extraction, deletion) and the mail folders.
#pragma once

#include "host/ostra.h"
#include "plugins/corvid/context.h"
#include "plugins/corvid/files/file_refs.h"

namespace corvid {

Status CommandSavedAttachmentCount(ToolkitContext* context, void** params, ResultCell* result);
Status CommandSavedHeader(ToolkitContext* context, void** params, ResultCell* result);
Status CommandSavedSizes(ToolkitContext* context, void** params, ResultCell* result);
Status CommandSavedHeaderText(ToolkitContext* context, void** params, ResultCell* result);
Status CommandSavedBodyText(ToolkitContext* context, void** params, ResultCell* result);
Status CommandSavedRawText(ToolkitContext* context, void** params, ResultCell* result);
Status CommandExtractAttachments(ToolkitContext* context, void** params, ResultCell* result);
Status CommandDeleteSavedMessage(ToolkitContext* context, void** params, ResultCell* result);
Status CommandGetMailFolders(ToolkitContext* context, void** params, ResultCell* result);
Status CommandSetMailFolders(ToolkitContext* context, void** params, ResultCell* result);

// The message file a path text names against `folder` (a name alone is a file in it), or the one
// the user picks when the text is empty. A text holding NUL is no name.
Status MessageFileRef(const FolderRef& folder, const TextValue* path, ToolkitFileRef* file);

}  // namespace corvid
