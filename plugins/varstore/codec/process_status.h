// The last status of each host process, kept by both variable stores in their state block.
//
// The table sits at `base` in the front end's relocatable state block: 16-bit flags (bit 0 set once
// growing the table failed), 16-bit highest slot, 16-bit current slot, 16 spare bits, then one
// 32-bit status slot for each host process number from 0 to the highest.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace varstore {

constexpr int32_t kStatusTableHeadSize = 8;
// Process numbers above this share slot 0: the slot numbers are 16-bit.
constexpr int32_t kMaxProcessSlot = 32767;

inline int32_t StatusTableBytes(int32_t highest) { return kStatusTableHeadSize + 4 * (highest + 1); }

// Writes an empty table (flags 0, highest slot 0, slot 0 clear) at p.
void InitProcessStatusTable(uint8_t* p);
// Whether `state` is a block that holds a well-formed table at `base`.
bool HasProcessStatusTable(BlockHandle state, int32_t base);
// The calling process's number from host service 91; 0 when the host reports an error.
int32_t CurrentProcessNumber(HostServiceEntry host);
// Makes the calling process's slot current, growing the table when needed, and answers it.
int32_t SelectProcessErrorSlot(BlockHandle state, int32_t base, HostServiceEntry host);
// Stores the status in the slot the command selected: a host service (the bundle alert) may have
// run another process's command meanwhile and made its slot current.
void SetProcessError(BlockHandle state, int32_t base, int32_t slot, int16_t status);
int32_t GetProcessError(BlockHandle state, int32_t base);

// One command call of either store: the data cell must hold a state block with its table at
// `base`; then the calling process's slot is selected, selector 1 answers that process's last
// status, any other selector runs and the status it returns is recorded.
using StatusCommand = int16_t (*)(int32_t selector, BlockHandle state, void** params,
                                  ResultCell* result);
void RunStatusCommand(const intptr_t* data, int32_t base, HostServiceEntry host, int32_t selector,
                      void** params, ResultCell* result, StatusCommand run);

}  // namespace varstore
