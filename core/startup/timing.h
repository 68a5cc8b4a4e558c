#pragma once
// The frame clock beside the record clock, the frame statistics, and the
// per-frame clock step and control tick.
//
// Both clocks advance once per frame in frame_timing: with the millisecond
// timer, or by exactly one video frame while frames are saved or the
// fixed-step mode is on. Only the engine thread writes them while the engine
// runs.
#include <cstdint>

#include "core/startup/clock.h"
#include "core/startup/control.h"

inline uint32_t start_base = 0;     // timer value at the end of the engine's initialisation
inline int32_t frame_elapsed = 0;   // the record clock's advance in this frame

// Advances the clocks, steps the mixer's generators, animates the decks and
// advances the tempo clock on the internal clock.
void frame_timing();
// The per-frame control tick after the decks are rendered.
void frame_tick();

// The clocks and control requests back to their start values (tests).
void timing_reset();
