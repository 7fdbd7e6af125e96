// Marks the Windows calls that the runtime's win32 library exports.
#pragma once
#define WIN32_API __attribute__((visibility("default")))
