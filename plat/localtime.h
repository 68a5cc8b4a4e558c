#pragma once
// The local wall-clock time, broken down (thread-safe).
#include <ctime>

void local_time_now(std::tm* out);
