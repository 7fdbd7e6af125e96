// File dialogs answered on the terminal: what the ostra program does when a dialog finds no
// scripted reply. The question goes to `prompt`, the answer is read from `in`, one path a line
// (UTF-8, Windows paths such as T:\notes.txt); an empty line, or the end of the input, cancels.
// A dialog for several files reads paths until an empty line. Alerts show their text and take
// the number of the item to answer; an empty line, or the end of the input, answers item 1.
#pragma once

#include <cstdint>
#include <cstdio>

#include "host/mantlet/filedialogs.h"

namespace ostra {

// A FileDialogFallback over stdin and stderr.
int32_t AskFileDialogOnTerminal(const FileDialogRequest* request, char* out, int32_t capacity);
// The same over the given streams.
int32_t AnswerFileDialogFrom(FILE* in, FILE* prompt, const FileDialogRequest* request, char* out,
                             int32_t capacity);

// An AlertFallback over stdin and stderr, and the same over the given streams.
int16_t AskAlertOnTerminal(int16_t alertId, const char* message);
int16_t AnswerAlertFrom(FILE* in, FILE* prompt, int16_t alertId, const char* message);

}  // namespace ostra
