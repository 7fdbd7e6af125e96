// Pascal strings (host side) and NUL-terminated strings (Windows side) for the Well plug-ins.
//
// A PascalString holds at most 255 characters; every operation that could go past that cuts at
// 255. Lengths and counters are unsigned, so long strings (128..255) behave like short ones.
// "Converted" operations cross between the host's character set and the Windows one.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace well {

uint16_t CStringLength(const char* string);
char* CopyCString(char* destination, const char* source);
char* AppendCString(char* destination, const char* source);
void AppendCharsToCString(char* string, char character, int16_t n);
void FillCString(char* destination, char character, int16_t n);
void CStringFromPascal(const uint8_t* string, char* out);           // out: 256 bytes
void PascalFromCString(const char* string, uint8_t* out);
void CStringFromPascalConverted(const uint8_t* string, char* out);  // out: 256 bytes
void PascalFromCStringConverted(const char* string, uint8_t* out);

void AppendCStringToPascal(const char* string, uint8_t* pascal);
void AppendPascalToPascal(const uint8_t* source, uint8_t* destination);
// out may be a or b.
void JoinPascalStrings(const uint8_t* a, const uint8_t* b, uint8_t* out);
void AppendCharsToPascal(uint8_t* string, uint8_t character, int16_t n);
void PascalOfRepeatedChar(uint8_t character, int16_t n, uint8_t* out);
// Characters start..end (from 1), start raised to 1 and end lowered to the length; out may be
// the string itself.
void PascalSubstring(const uint8_t* string, int16_t start, int16_t end, uint8_t* out);
// Position from 1 of the first occurrence, -1 when absent.
int16_t FindCharInPascal(uint8_t character, const uint8_t* string);
// Keeps, in place and in order, the characters that occur in the set.
void KeepCharactersInSet(uint8_t* string, const uint8_t* set);

bool IsTextCharacter(uint8_t c);   // tab, carriage return, 32..255
bool IsBlankCharacter(uint8_t c);  // anything but carriage return and 33..126
// In place: only carriage returns and the visible characters 33..126 remain.
void CleanPascalText(uint8_t* string);
uint8_t UpperCaseChar(uint8_t c);

}  // namespace well
