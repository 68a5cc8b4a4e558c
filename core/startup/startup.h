#pragma once
// Process start-up and shut-down: the mode tokens of the command line, the
// single-instance lock, the data pack and configuration, the frame size, and
// the main thread's part of the engine run.
#include <cstdint>
#include "core/base/runstate.h"
#include "core/config/process.h"

// gpu_option ("fgpu" 1, "sgpu" 0) lives in core/base/runstate.h.
extern int32_t gfx_res_class;  // resolution class of the frame size, 0..6

// Reads the tokens (argv[1..]) lower-cased in order until the first empty
// one and applies the token table.
void tokens_read(int argc, char** argv);

// The single-instance lock in the runtime folder. 1 when taken, 0 when
// another process holds it, -1 when the lock file cannot be made (the
// process then runs unguarded).
int instance_lock();
// Releases the lock (the set-up screen does before it starts the program
// again); instance_lock takes it again.
void instance_unlock();

// The frame size and its class from "resolution", else the width and height
// keys.
void frame_size_read();

// The main thread's part of the engine run: starts the engine thread, pumps
// the windows until the engine state is quit and waits for the engine
// thread. Returns the engine thread's result.
int engine_start();

// The whole process run on the calling thread (the process entry). Returns
// the exit code: 0, or 1 when the data pack is refused or the engine could
// not start.
int lv_main(int argc, char** argv);

// Start values of the process state (tests).
void startup_reset();
