#pragma once
// The first touch of the shared frame buffers, taken during the start-up's
// two-second wait instead of by the first frame: freshly allocated, their
// pages are not mapped yet, and the first frame would fault on every one it
// writes. A helper thread writes every page back with what it holds; no
// other thread writes the frames during the wait.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "gfx/frames.h"

struct frames_warm_state {
  std::thread worker;
  std::atomic<bool> stop{false};
  std::atomic<size_t> pages{0};  // pages touched, stored when the helper ends (tests)
  ~frames_warm_state() {  // a process ending normally in the wait
    stop.store(true);
    if (worker.joinable()) worker.join();
  }
};
extern frames_warm_state frames_warm;

// Starts the helper over the frame buffers play writes, as they are now
// (the main, shown and transition frames and the four decks' role buffers
// of the shared frames, the mixer's deck frames, its transition copy, blur
// frame and history, the motion fade's first kept frame, and picblur's work
// pictures of the down and up decks), slot 0's ring-blur copy, the logo
// screen's coverage bytes and the down and up decks' kaleidoscope scratch,
// made ready at the frame's size, the logo's fire, and the windowed GUI
// host's surface when it exists;
// nothing when it runs already or there is no buffer.
void frames_warm_start();
// Ends the helper: it stops before its next run of pages and is joined.
void frames_warm_stop();

// Touches every page of the buffers (each `bytes` long) until stop is
// raised, by an atomic add of zero: the values stay as they are. Returns the
// pages touched.
size_t frames_touch(uint32_t* const* buffers, int count, size_t bytes, const std::atomic<bool>& stop);
