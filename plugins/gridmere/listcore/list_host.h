// The host and resource side of the list routines: the host-service wrapper that keeps the
// caller's current object across re-entry, the host's version and process number, the
// plug-in's own resources through its named map, alerts and command names, colours and
// patterns by name, saved colours, and fonts by name.
//
// The list area and the pick-list each set their map name, their service entry and their
// re-entry guard once at start.
#pragma once

#include <cstdint>

#include "host/mantlet/graphics.h"
#include "host/ostra.h"

// Called before and after every host service: the first answers a token of what the caller
// must find again, the second gets it back once the host has returned (the host may have run
// code that called the plug-in again in between).
typedef uintptr_t (*HostCallSave)(void);
typedef void (*HostCallRestore)(uintptr_t token);

void SetListHostEntry(HostServiceEntry entry);
HostServiceEntry ListHostEntry(void);
void SetHostCallGuard(HostCallSave save, HostCallRestore restore);
// Calls service n; false (and error -1 in the block) when there is no entry to call.
bool CallHostService(int16_t n, ServiceBlock* block);

// Host service 56's version, less 512 below 0x600; 0 when the host does not answer.
int32_t GetHostVersion(void);
// 1 for hosts older than 768, otherwise host service 91.
int16_t GetProcessNumber(void);

// The name of the product's 'XRMP' map, searched in every open resource file.
void SetListMapName(const uint8_t* name);
// The installed id of the product's resource (type, local id); 0 without the map or the entry.
int16_t GridResourceId(FourCharCode type, int16_t localId);
// Item `index` of the product's 'STR#' local id; empty when missing.
void GetListString(int16_t localId, int16_t index, uint8_t* out);

// The text is the alert's first parameter; 'ALRT' local id 1 runs. Answers the item hit.
int16_t ShowMessageAlert(const uint8_t* text);
// Item `selector` of 'STR#' local id 1, cut before its first "(".
void GetCommandName(int32_t selector, uint8_t* out);

// Colours are set and saved only while colour drawing is possible.
void SetListColourAvailable(bool on);
bool ListColourAvailable(void);
// 'STR#' local 2 names the entries of 'pltt' local 1; otherwise index >= 1 takes entry
// index - 1 of the front window's palette; otherwise rgb stays. Answers whether rgb was set.
bool ColorFromNameOrIndex(const uint8_t* name, int32_t index, RGBColor* rgb);
// 'STR#' local 3 names the patterns of 'PAT#' local 1: flag 1 and the pattern when found,
// otherwise flag 0 and the pattern unchanged.
void PatternFromName(const uint8_t* name, int16_t* flag, Pattern* pattern);
void SaveColors(RGBColor* fore, RGBColor* back);
void RestoreColors(const RGBColor* fore, const RGBColor* back);

// The platform's font number of the name; true when not 0, or when the name is the system
// font's own.
bool FontNumberFromName(const uint8_t* name, int16_t* number);
int16_t FontLineHeight(void);

// Palette and pattern-list layouts: a 16-byte palette header (16-bit count first), 16-byte
// entries with the colour in their first 6 bytes; a pattern list is a 16-bit count and 8-byte
// patterns. Counts in native order, as the platform's payloads have them.
constexpr int32_t kPaletteHeaderSize = 16;
constexpr int32_t kPaletteEntrySize = 16;
bool PaletteEntry(BlockHandle palette, int32_t index, RGBColor* rgb);
bool PatternListEntry(BlockHandle list, int32_t index, Pattern* pattern);
