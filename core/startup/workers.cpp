#include "core/startup/workers.h"

#include <atomic>
#include <cstring>
#include <semaphore>
#include <thread>

#include "core/base/runstate.h"
#include "core/decks/input_state.h"
#include "core/startup/engine.h"
#include "core/startup/services.h"
#include "core/startup/timing.h"
#include "gfx/picture.h"

namespace {

constexpr int MAX_WORKERS = 3;

struct render_worker {
  std::binary_semaphore go{0};    // the engine thread lets the worker render one frame
  std::binary_semaphore done{0};  // the worker has finished its frame
  std::thread thread;
  uint8_t (*rule)(int f);  // null: the mode-2 worker's two decks
  int deck;
};

struct workers_module {
  render_worker workers[MAX_WORKERS];
  int count = 0;
  uint8_t mode = 0;
  std::atomic<uint8_t> stopping{0};
  std::atomic<uint8_t> claimed[4];  // a thread has taken the deck this frame
};
workers_module wk;

int fade_of(int deck) { return deck == 1 ? mixer.cross_fade : deck == 2 ? mixer.cross_fade2 : mixer.cross_fade3; }
bool mid(int f) { return f >= 1 && f <= 254; }
bool wanted(int deck) { return mixer.deck_needed[deck] || all_decks; }

// Rules of the mode-4 workers; f is the fade level of the deck's fader.
uint8_t rule_up(int f) {
  return wanted(1) || view_mode == 7 || (f == 255 && view_mode == 1) || mid(f) || (f == 0 && view_mode == 2);
}
uint8_t rule_right(int f) {
  return wanted(2) || view_mode == 7 || (f == 255 && view_mode == 1) || mid(f) || (f == 0 && view_mode == 3);
}
uint8_t rule_master(int f) {
  return wanted(3) || (f == 255 && view_mode == 1) || mid(f) || (f == 0 && view_mode == 4);
}
// The mode-2 worker's rules for up and master.
uint8_t rule2_up(int f) {
  return wanted(1) || mid(f) || (f == 255 && (view_mode == 1 || view_mode == 2 || view_mode == 7)) ||
         (f == 0 && (view_mode == 2 || view_mode == 7));
}
uint8_t rule2_master(int f) {
  return wanted(3) || mid(f) || (f == 255 && (view_mode == 1 || view_mode == 4)) || (f == 0 && view_mode == 4);
}

// Renders the deck into its current frame unless another thread has
// already taken it this frame.
void render_into_own_frame(int deck) {
  if (wk.claimed[deck].exchange(1, std::memory_order_relaxed)) return;
  engine_svc.render_deck(deck, &deck_frames[deck]);
  mixer.deck_rendered[deck] = 1;
}

// Deck down into the main frame, handed to the GL stage; with copy also
// into deck down's current frame.
void render_down(bool copy) {
  if (wk.claimed[0].exchange(1, std::memory_order_relaxed)) return;
  engine_svc.render_deck(0, nullptr);
  if (engine_settings.gl_stage) engine_svc.gl_present(4, rec_clock, gfx_frame, 0);
  if (copy && deck_frames[0] && gfx_frame)
    std::memcpy(deck_frames[0], gfx_frame, static_cast<size_t>(gfx_frame_width) * 4 * gfx_frame_height);
  mixer.deck_rendered[0] = 1;
}

// The engine thread's own deck, first match wins.
void rule_e() {
  if (mixer.deck_needed[0] || all_decks || view_mode == 1 || view_mode == 7) render_down(true);
  else if (mixer.cross_fade3 == 255) render_into_own_frame(3);
  else if (mixer.cross_fade2 == 255) render_into_own_frame(2);
  else if (mixer.cross_fade == 255) render_into_own_frame(1);
  else render_down(false);
}

// Mode 2: deck right on the engine thread.
void rule_r2() {
  const int f = mixer.cross_fade2;
  if (mixer.deck_needed[2] || mid(f) || (f == 255 && view_mode == 1) || view_mode == 3 || view_mode == 7)
    render_into_own_frame(2);
}

void worker_main(render_worker* w) {
  for (;;) {
    w->go.acquire();
    if (engine_state.load(std::memory_order_acquire) == ENGINE_QUIT || wk.stopping.load(std::memory_order_acquire)) {
      w->done.release();  // a hand-off that woke it still gets its answer
      return;
    }
    if (w->rule) {
      if (w->rule(fade_of(w->deck))) render_into_own_frame(w->deck);
    } else {
      if (rule2_up(mixer.cross_fade)) render_into_own_frame(1);
      if (rule2_master(mixer.cross_fade3)) render_into_own_frame(3);
    }
    w->done.release();
  }
}

}  // namespace

void workers_start(uint8_t mode) {
  wk.mode = mode;
  wk.stopping = 0;
  wk.count = 0;
  struct plan {
    uint8_t (*rule)(int);
    int deck;
  };
  static constexpr plan four[] = {{rule_up, 1}, {rule_right, 2}, {rule_master, 3}};
  static constexpr plan two[] = {{nullptr, 1}};
  const plan* p = mode == 4 ? four : mode == 2 ? two : nullptr;
  const int n = mode == 4 ? 3 : mode == 2 ? 1 : 0;
  for (int i = 0; i < n; ++i) {
    render_worker& w = wk.workers[i];
    w.rule = p[i].rule;
    w.deck = p[i].deck;
    w.thread = std::thread(worker_main, &w);
    ++wk.count;
  }
}

void render_decks() {
  for (int d = 0; d < 4; ++d) {
    uint8_t sum = 0;
    for (int s = 0; s < 4; ++s) sum = static_cast<uint8_t>(sum + mixer.deck_input_request[s][d]);
    mixer.deck_needed[d] = sum;
    uint32_t* t = deck_frames[d];
    deck_frames[d] = deck_frames_prev[d];
    deck_frames_prev[d] = t;
    wk.claimed[d].store(0, std::memory_order_relaxed);
  }
  if (mixer.cross_fade == 255 && mixer.deck_needed[0]) mixer.deck_needed[1] = 1;

  if (wk.count == 0) {
    // No workers: every wanted deck once, into its current frame.
    if (mixer.deck_needed[0]) render_down(true);
    for (int d = 1; d < 4; ++d)
      if (mixer.deck_needed[d]) render_into_own_frame(d);
    return;
  }
  for (int i = 0; i < wk.count; ++i) wk.workers[i].go.release();
  rule_e();
  if (wk.mode == 2) rule_r2();
  for (int i = 0; i < wk.count; ++i) wk.workers[i].done.acquire();
  engine_svc.decks_apply_leaves();
}

void workers_stop() {
  wk.stopping = 1;
  for (int i = 0; i < wk.count; ++i) wk.workers[i].go.release();
  for (int i = 0; i < wk.count; ++i) {
    render_worker& w = wk.workers[i];
    if (w.thread.joinable()) w.thread.join();
    // A worker that ended at a hand-off left a done behind: clear both.
    w.done.try_acquire();
    w.go.try_acquire();
  }
  wk.count = 0;
}

int workers_running() { return wk.count; }
