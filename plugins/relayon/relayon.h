// Relayon's conversations, exchanges and value conversion, shared by its files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/ostra.h"
#include "host/win32/dde.h"

namespace relayon {

// Offsets of a conversation window's extra bytes.
enum : int32_t {
  kNewerOffset = 0,
  kOlderOffset = 4,
  kServerOffset = 8,
  kAtomsOffset = 12,
  kPendingOffset = 16,
  kDataOffset = 20,
  kConversationBytes = 24,
};
// Pending exchanges.
enum : LONG { kNoExchange = 0, kInitiating = 992, kRequesting = 998, kPoking = 999, kExecuting = 1000 };
// Statuses besides the Windows error codes.
enum : int32_t { kNoConversation = -1, kNoServer = -2, kNoData = -4, kBadArrayType = -50 };
// How long a request waits for its answer: ten seconds.
constexpr uint32_t kRequestTimeoutTicks = 600;

extern const char kConversationClass[];

// conversations.cpp
void RegisterConversationClass();
void UnregisterConversationClass();
int32_t InitiateConversation(const uint8_t* application, const uint8_t* topic);
int32_t TerminateConversation(int32_t* id);
void TerminateAllConversations();
LRESULT ConversationWindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
// A conversation of the list, or 0 (host code may hand back any number).
HWND ConversationOfId(int32_t id);
// Handles the conversation's waiting DDE messages, as a message loop between commands would.
void TakeConversationMessages(HWND window);
LONG Field(HWND window, int32_t offset);
void SetField(HWND window, int32_t offset, LONG value);

// exchanges.cpp
int32_t ExecuteCommand(int32_t id, const TextValue* command);
int32_t RequestItem(int32_t id, const uint8_t* item, void* variable, int32_t format);
int32_t PokeItem(int32_t id, const uint8_t* item, const void* value, int32_t format);

// values.cpp: host texts in the host's character set; the border converts.
int32_t TextToValue(void* variable, int32_t format, const char* text, int32_t length);
int32_t TextToArray(HostArray* array, const char* text, int32_t length);
int32_t ValueToText(const void* value, int32_t format, std::string* text);
int32_t ArrayElementText(const HostArray* array, int32_t index, std::string* line);

// program_start.cpp
uint32_t StartProgram(const uint8_t* commandLine, int16_t hide);
// The command line split as Windows programs split theirs; exposed for tests.
bool SplitCommandLine(const std::string& line, std::vector<std::string>* arguments);
// Waits for the programs started so far (tests); answers how many ended.
int32_t WaitForRelayonPrograms();

// Host text (a PascalString or bytes) <-> Windows-1252 C text.
std::string NativeFromPascal(const uint8_t* s);
std::string NativeFromHost(const void* bytes, int32_t length);
std::string HostFromNative(const char* bytes, int32_t length);

}  // namespace relayon
