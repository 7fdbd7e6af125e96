// The command table, the network gate and the dispatch of selectors 1 to 80.
#include "plugins/corvid/commands.h"
#include "plugins/corvid/net/address_commands.h"
#include "plugins/corvid/files/encoding_commands.h"
#include "plugins/corvid/mail/message_commands.h"
#include "plugins/corvid/net/finger.h"
#include "plugins/corvid/ftp/ftp_commands.h"
#include "plugins/corvid/net/ping.h"
#include "plugins/corvid/mail/pop3_commands.h"
#include "plugins/corvid/mail/saved_message_commands.h"
#include "plugins/corvid/net/time_protocol.h"

namespace corvid {

namespace {

// Also sets the size of the table. Raising it without adding rows leaves zeroed entries, whose
// null handler makes the new selectors answer StatusNoSuchCommand.
constexpr int32_t kLastSelector = 80;

// An entry's position in the table is its selector, so inserting or removing a row would shift
// every command after it; a dropped command needs a row with a null handler in its place.
struct CommandEntry {
  uint8_t needsNetwork;   // the network gate: the command needs WinSock
  // Set for 64, 73 and 74, which put a text or a number in the cell. Setting it for a command that
  // does not fill the cell would leave the caller without a status.
  uint8_t writesResult;   // the command fills the result cell itself
  CommandHandler handler; // null: not built, answers 10001
};

// Selectors 1 to 80; entry 0 is never read.
const CommandEntry kCommands[kLastSelector + 1] = {
    /*  0 */ {0, 0, nullptr},
    /*  1 */ {1, 0, CommandHostAddress},
    /*  2 */ {1, 0, CommandAddressNames},
    /*  3 */ {1, 0, CommandTcpOpen},
    /*  4 */ {1, 0, CommandTcpClose},
    /*  5 */ {1, 0, CommandTcpSend},
    /*  6 */ {1, 0, CommandTcpReceive},
    /*  7 */ {1, 0, CommandTcpListen},
    /*  8 */ {1, 0, CommandTcpState},
    /*  9 */ {1, 0, CommandOtherHostForm},
    /* 10 */ {1, 0, CommandLocalAddress},
    /* 11 */ {0, 0, CommandAlwaysZero},
    /* 12 */ {1, 0, CommandQuickSend},
    /* 13 */ {0, 0, CommandNewMessage},
    /* 14 */ {0, 0, CommandDeleteMessage},
    /* 15 */ {1, 0, CommandSendMessage},
    /* 16 */ {0, 0, CommandMessageDate},
    /* 17 */ {0, 0, CommandMessageHost},
    /* 18 */ {0, 0, CommandMessageTo},
    /* 19 */ {0, 0, CommandMessageCc},
    /* 20 */ {0, 0, CommandMessageBcc},
    /* 21 */ {0, 0, CommandMessageFrom},
    /* 22 */ {0, 0, CommandMessageSender},
    /* 23 */ {0, 0, CommandMessageKeywords},
    /* 24 */ {0, 0, CommandMessageReplyTo},
    /* 25 */ {0, 0, CommandMessageSubject},
    /* 26 */ {0, 0, CommandMessageComments},
    /* 27 */ {0, 0, CommandMessageBody},
    /* 28 */ {0, 0, CommandMessageOrganization},
    /* 29 */ {0, 0, CommandMessageInReplyTo},
    /* 30 */ {0, 0, CommandMessageHeader},
    /* 31 */ {0, 0, CommandMessageAttachment},
    /* 32 */ {0, 0, CommandGetSendOptions},
    /* 33 */ {0, 0, CommandSetSendOptions},
    /* 34 */ {1, 0, CommandPop3Login},
    /* 35 */ {1, 0, CommandPop3Logout},
    /* 36 */ {1, 0, CommandPop3MailboxSize},
    /* 37 */ {1, 0, CommandPop3DeleteRange},
    /* 38 */ {1, 0, CommandPop3Reset},
    /* 39 */ {1, 0, CommandPop3MessageInfo},
    /* 40 */ {1, 0, CommandPop3ListRange},
    /* 41 */ {1, 0, CommandPop3MessageText},
    /* 42 */ {1, 0, CommandPop3HeaderValues},
    /* 43 */ {1, 0, CommandPop3Noop},
    /* 44 */ {1, 0, CommandPop3FindUniqueId},
    /* 45 */ {1, 0, CommandPop3Download},
    /* 46 */ {0, 0, CommandSavedAttachmentCount},
    /* 47 */ {0, 0, CommandSavedHeader},
    /* 48 */ {0, 0, CommandSavedSizes},
    /* 49 */ {0, 0, CommandSavedHeaderText},
    /* 50 */ {0, 0, CommandSavedBodyText},
    /* 51 */ {0, 0, CommandSavedRawText},
    /* 52 */ {0, 0, CommandExtractAttachments},
    /* 53 */ {0, 0, CommandDeleteSavedMessage},
    /* 54 */ {0, 0, CommandGetMailFolders},
    /* 55 */ {0, 0, CommandSetMailFolders},
    /* 56 */ {1, 0, CommandFtpLogin},
    /* 57 */ {1, 0, CommandFtpLogout},
    /* 58 */ {1, 0, CommandFtpReceive},
    /* 59 */ {1, 0, CommandFtpSend},
    /* 60 */ {0, 0, CommandFtpProgress},
    /* 61 */ {1, 0, CommandFinger},
    /* 62 */ {1, 0, CommandPing},
    /* 63 */ {1, 0, CommandServerTime},
    /* 64 */ {0, 1, CommandStatusText},
    /* 65 */ {0, 0, CommandEncodeFile},
    /* 66 */ {0, 0, CommandDecodeFile},
    /* 67 */ {0, 0, CommandMessageReferences},
    /* 68 */ {0, 0, CommandGetTimeout},
    /* 69 */ {0, 0, CommandSetTimeout},
    /* 70 */ {1, 0, CommandFtpFileInfo},
    /* 71 */ {1, 0, CommandFtpList},
    /* 72 */ {1, 0, CommandFtpNoop},
    /* 73 */ {0, 1, CommandVersion},
    /* 74 */ {0, 1, CommandInterfaceLevel},
    /* 75 */ {0, 0, CommandNothing},
    /* 76 */ {0, 0, CommandWinSockVersion},
    /* 77 */ {1, 0, CommandFtpMacBinary},
    /* 78 */ {1, 0, CommandFtpDelete},
    /* 79 */ {1, 0, CommandFtpMakeFolder},
    /* 80 */ {1, 0, CommandFtpRemoveFolder},
};

}  // namespace

// Answers from the table alone and does not look at whether WinSock is started: 10 is true and 11
// is false. A selector outside 1 to 80 gives false, and the range test comes first so that it
// never indexes the table.
bool NeedsNetwork(int32_t selector) {
  return selector >= 1 && selector <= kLastSelector && kCommands[selector].needsNetwork;
}

// Runs one command and leaves its outcome in the result cell, as there is no return value.
// Selector 81 gets StatusNoSuchCommand, selector 3 without WinSock gets StatusNoNetwork and its
// handler is not called, and selector 69 runs and stores the 0 its handler answers.
void DispatchCommand(ToolkitContext* context, int32_t selector, void** params, ResultCell* result) {
  if (selector < 1 || selector > kLastSelector) {
    result->value = StatusNoSuchCommand;
    return;
  }
  const CommandEntry& c = kCommands[selector];
  Status s;
  // The gate comes before the call, so handlers marked as needing the network can count on WinSock
  // having been started.
  if (!gWinSockStarted && c.needsNetwork)
    s = StatusNoNetwork;
  else if (!c.handler)
    s = StatusNoSuchCommand;
  else
    s = c.handler(context, params, result);
  // A command that writes its own result answers a status as well, and storing that would replace
  // the result: for selector 74 the 2 would become 0. When the gate stopped the command or there
  // is no handler, nothing has filled the cell, so the status goes in whatever the flag says.
  // Another failure status from such a command is dropped here, so it has to show its failure in
  // the result itself.
  if (!c.writesResult || s == StatusNoNetwork || !c.handler) result->value = s;
}

}  // namespace corvid
