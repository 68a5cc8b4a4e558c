// Plain colours the windows draw with, as {r, g, b}.
#pragma once

#include <cstdint>

inline constexpr uint8_t BLACK[3] = {0, 0, 0};
inline constexpr uint8_t WHITE[3] = {255, 255, 255};
inline constexpr uint8_t AMBER[3] = {255, 192, 0};
