// Marks the operations that the platform layer's shared libraries export.
#pragma once
#define MANTLET_API __attribute__((visibility("default")))
