#pragma once
// The built-in show played in this process through the program's entry,
// headless ("offscreen" video, "dummy" audio), from a run folder: the tests
// and the benchmark follow it frame by frame through a hook after each
// frame's presentation and end it through the normal shut-down.
#include <cstdint>

#include "core/base/log.h"

struct show_play_options {
  const char* run_dir;         // the folder the program runs in (pack, music, "dat/")
  const char* const* rows;     // configuration rows after the built-in ones, null-ended
  int32_t end_ms;              // show time at which the run quits
  void (*frame)();             // after each frame's presentation while the timeline runs; may be null
  log_observer_fn log;         // every log line; may be null
  // The first seeding of the engine's random numbers (the start-up's) takes
  // this seed instead of the clock, so that two runs draw the same frames;
  // -1 keeps the clock. Programs linking the library wrap the seeding for it.
  int64_t seed = -1;
};

// Plays the show until end_ms of show time (the record clock once the
// timeline runs) and returns the program's exit code, 1 without the run
// folder. The engine services in place when it is called (a caller's timing
// wrappers included) are the ones the run uses; they are put back
// afterwards. The single-instance lock lives in a fresh runtime folder, so
// runs beside the real program or other tests do not meet. The engine keeps
// its state from one run to the next: play once a process (a fork for each
// further run).
int show_play(const show_play_options& options);

// A hash of every pixel of the frame shown last (its colour, not its
// alpha), for comparing the frames of two runs; 0 before the first.
uint64_t show_frame_hash();
// The same hash of any frame-sized picture; 0 for none.
uint64_t show_frame_hash_of(const uint32_t* pixels);
