// The FTP commands of host code: login and logout, receive and send with the progress window,
// its settings, file information, folder listings into arrays, NOOP, the MacBinary mode, and
// deleting files and making and removing folders.
#pragma once

#include "plugins/corvid/commands.h"

namespace corvid {

Status CommandFtpLogin(ToolkitContext* context, void** params, ResultCell* result);
Status CommandFtpLogout(ToolkitContext* context, void** params, ResultCell* result);
Status CommandFtpReceive(ToolkitContext* context, void** params, ResultCell* result);
Status CommandFtpSend(ToolkitContext* context, void** params, ResultCell* result);
Status CommandFtpProgress(ToolkitContext* context, void** params, ResultCell* result);
Status CommandFtpFileInfo(ToolkitContext* context, void** params, ResultCell* result);
Status CommandFtpList(ToolkitContext* context, void** params, ResultCell* result);
Status CommandFtpNoop(ToolkitContext* context, void** params, ResultCell* result);
Status CommandFtpMacBinary(ToolkitContext* context, void** params, ResultCell* result);
Status CommandFtpDelete(ToolkitContext* context, void** params, ResultCell* result);
Status CommandFtpMakeFolder(ToolkitContext* context, void** params, ResultCell* result);
Status CommandFtpRemoveFolder(ToolkitContext* context, void** params, ResultCell* result);

// The local name a download gets from its host path: the part after the last "/", without
// anything that would name another folder, cut to 31 bytes; `out` holds 32.
void SafeLocalName(const char* hostPath, char* out);

}  // namespace corvid
