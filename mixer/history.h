#pragma once
// The mixer's frame history: a ring of the last eight mixed frames, which
// the render source plays back. The mixer fills it once per frame while at
// least one deck holds a render source.
#include <cstdint>

constexpr int HISTORY_FRAMES = 8;

inline uint32_t* history_frames[HISTORY_FRAMES];  // frame-sized buffers
inline uint8_t history_index;         // 0..7, the entry written last
inline uint8_t history_users;         // decks that hold a render source
inline uint8_t history_after_colour;  // 0: store after the fader mix, 1: the finished output
