#pragma once
// The machine's memory.
#include <cstdint>

// Bytes of physical memory, or 0 where the system does not say.
uint64_t memory_physical();
