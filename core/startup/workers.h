#pragma once
// The render workers. With render mode 4 three workers render decks up,
// right and master, with mode 2 one worker renders up and master, while the
// engine thread renders its own deck; mode 0 has no worker. Each worker runs
// its rule exactly once per frame between the engine thread's release and
// its wait; no deck is rendered twice in a frame.
#include <cstdint>

// Starts the workers of the mode (0, 2 or 4).
void workers_start(uint8_t mode);

// Once per frame on the engine thread, after the clock step: counts the
// wanted decks, exchanges each deck's current and previous frame, then
// renders: with workers by the hand-off, without them every wanted deck
// once. Afterwards applies the leaves the decks asked for on a worker.
void render_decks();

// Wakes every worker to find the quit state and joins it.
void workers_stop();

// The workers running now (tests).
int workers_running();
