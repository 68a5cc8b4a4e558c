#pragma once
// Time since a start on the record clock, for the values a source times from
// the moment a scene line, a key or its first frame started them.
#include <cstdint>

// Milliseconds from start to now, taken in 64 bits so that no two clock
// values overflow. A jump of the record clock back before the start (a goto,
// a loop's next pass) gives 0: the value holds its start value, as straight
// play has it at its start, and runs again once the clock passes the start.
constexpr int64_t clock_since(int64_t now, int64_t start) { return now > start ? now - start : 0; }
