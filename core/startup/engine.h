#pragma once
// The engine's settings, its initialisation and exit, and the engine thread
// with its frame loop.
#include <cstdint>

#include "core/config/engine_settings.h"


// Turns the configuration into the settings and starts the engine's modules
// in their order. Returns 0, or 1 when a frame buffer could not be had.
int engine_init();
// engine_init's first step: frame buffers, replay file, state folder,
// frame saving, clock bases.
void replay_setup();
// Saves the live recording when configured and frees the sources.
void engine_exit();

// The engine thread: start-up, frame loop until the engine state is quit,
// shut-down. Returns 0, or 1 when the frame buffers could not be had and the
// loop was skipped.
int engine_thread();

// One frame of the loop (exposed for tests).
void engine_frame();
// The frame limiter: waits until 1000 / fps_max ms have passed since the
// last frame, unless fixed_step or fps_nolimit; it sleeps until
// LIMITER_SPIN_MS remain and busy-waits the rest.
constexpr uint32_t LIMITER_SPIN_MS = 2;
void frame_limit();

extern uint32_t limiter_last;  // timer value at the end of the last wait

// Settings, statistics and the limiter back to zero (tests).
void engine_reset();
