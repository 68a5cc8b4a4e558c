// The render hand-off with fake decks that record which thread rendered
// which deck into which frame. Runs under ThreadSanitizer.
#include <atomic>
#include <map>
#include <thread>

#include "core/startup/workers.h"
#include "tests/core/startup/engine_fakes.h"

namespace {

// One record per fake render. The frame field holds the buffer really written, so a null frame
// argument shows up as gfx_frame.
struct render_call {
  std::thread::id thread;
  int deck;
  uint32_t* frame;
};

// Guards renders, which the engine thread and the workers append to during one hand-off.
std::mutex renders_mu;
std::vector<render_call> renders;
// Raised once before each hand-off. The number in a buffer's first pixel then tells which frame
// filled it.
std::atomic<uint32_t> frame_no{0};

// Writes the frame number into the first pixel of the frame it renders.
void fake_render(int deck, uint32_t** frame) {
  uint32_t* f = frame ? *frame : gfx_frame;
  f[0] = frame_no.load(std::memory_order_relaxed);
  // The lock covers the log alone. The pixel write above stays outside it, so two threads
  // rendering into one buffer remain visible to ThreadSanitizer.
  std::lock_guard<std::mutex> l(renders_mu);
  renders.push_back({std::this_thread::get_id(), deck, f});
}

// Swapping empties the log under the lock, so each call returns just the renders since the last
// one.
std::vector<render_call> take_renders() {
  std::lock_guard<std::mutex> l(renders_mu);
  std::vector<render_call> out;
  out.swap(renders);
  return out;
}

// Gives the eight deck frames and the main frame real memory, installs the fake render and turns
// all_decks on. Each test then picks a thread count, or none, and drives the hand-off through
// frame().
class workers_test : public engine_test {
 protected:
  void SetUp() override {
    engine_test::SetUp();
    const size_t n = static_cast<size_t>(gfx_frame_width) * (gfx_frame_height + 1);
    for (int d = 0; d < 4; ++d) {
      // The vectors own the memory, and the engine's pointers only borrow it. Nothing may resize
      // them while a test runs.
      frames[d].assign(n, 0);
      frames[4 + d].assign(n, 0);
      deck_frames[d] = frames[d].data();
      deck_frames_prev[d] = frames[4 + d].data();
    }
    main.assign(n, 0);
    gfx_frame = main.data();
    engine_svc.render_deck = fake_render;
    // The log is global to the file, so records left by an earlier test are dropped here.
    take_renders();
    frame_no = 0;
    all_decks = 1;
  }
  void TearDown() override {
    // The workers must be joined before the frames they write to go away with the fixture.
    workers_stop();
    engine_test::TearDown();
  }

  // One frame's hand-off.
  std::vector<render_call> frame() {
    frame_no.fetch_add(1);
    // Cleared first, so that a mark found after the hand-off was set during this frame.
    std::memset(mixer.deck_rendered, 0, sizeof mixer.deck_rendered);
    render_decks();
    // Taking the log here relies on render_decks returning only after the workers have finished
    // their decks.
    return take_renders();
  }

  // A deck that did not render has no key at all. Tests therefore use at() where a render is
  // required, since it throws on a missing key, and count() where it is optional.
  static std::map<int, int> per_deck(const std::vector<render_call>& r) {
    std::map<int, int> m;
    for (const auto& c : r) ++m[c.deck];
    return m;
  }

  // The first four start as deck_frames and the last four as deck_frames_prev. The engine
  // exchanges the pointers, so after a frame the index no longer tells which is which.
  std::vector<uint32_t> frames[8];
  std::vector<uint32_t> main;
};

}  // namespace

TEST_F(workers_test, FourThreadModeRendersEveryDeckOncePerFrame) {
  workers_start(4);
  // The engine thread is the fourth: it renders deck 0 itself.
  ASSERT_EQ(workers_running(), 3);
  std::map<int, std::thread::id> thread_of;
  for (int f = 0; f < 50; ++f) {
    const auto r = frame();
    EXPECT_EQ(per_deck(r), (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}})) << f;
    for (int d = 0; d < 4; ++d) EXPECT_EQ(mixer.deck_rendered[d], 1) << d;
    for (const auto& c : r) {
      if (c.deck == 0) {
        EXPECT_EQ(c.thread, std::this_thread::get_id());
        EXPECT_EQ(c.frame, gfx_frame);
      } else {
        EXPECT_NE(c.thread, std::this_thread::get_id());
        EXPECT_EQ(c.frame, deck_frames[c.deck]);
        if (f == 0) thread_of[c.deck] = c.thread;
        EXPECT_EQ(thread_of[c.deck], c.thread);  // each worker keeps its deck
      }
    }
    // Deck 0 was rendered into gfx_frame, so the number can only have reached its own buffer by a
    // copy.
    EXPECT_EQ(deck_frames[0][0], frame_no.load());  // deck down copied to its own frame
  }
  // Counts decks, not distinct threads: decks 1 to 3 each got an entry in the first frame.
  EXPECT_EQ(thread_of.size(), 3u);
}

TEST_F(workers_test, DecksReadEachOthersPreviousFrame) {
  workers_start(4);
  // Fills the buffers once, so the first pass of the loop expects 1 in the previous frames and 2
  // in the current ones.
  frame();
  for (int f = 0; f < 5; ++f) {
    const uint32_t before = frame_no.load();
    frame();
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(deck_frames_prev[d][0], before) << d;
      EXPECT_EQ(deck_frames[d][0], before + 1) << d;
    }
  }
}

TEST_F(workers_test, TwoThreadModeRendersRightOnlyUnderItsRule) {
  workers_start(2);
  ASSERT_EQ(workers_running(), 1);
  struct row {
    int32_t fade2;
    uint8_t view;
    uint8_t needed_right;
    bool right;
  };
  // With fade2 at either end, 0 or 255, deck 2 is skipped unless a view (1, 3 and 7 are tried) or
  // another deck's request wants it. At 128, between the ends, it renders without either.
  const row rows[] = {
      {0, 0, 0, false}, {128, 0, 0, true}, {255, 0, 0, false}, {255, 1, 0, true},
      {0, 3, 0, true},  {0, 7, 0, true},   {0, 0, 1, true},
  };
  for (const row& r : rows) {
    mixer.cross_fade2 = r.fade2;
    view_mode = r.view;
    std::memset(mixer.deck_input_request, 0, sizeof mixer.deck_input_request);
    // Deck 3 asks for deck 2: the first index is the deck that shows, the second the deck shown.
    mixer.deck_input_request[3][2] = r.needed_right;
    const auto calls = frame();
    const auto m = per_deck(calls);
    EXPECT_EQ(m.count(2) ? m.at(2) : 0, r.right ? 1 : 0) << r.fade2 << " view " << int(r.view);
    EXPECT_EQ(mixer.deck_rendered[2], r.right ? 1 : 0);
    EXPECT_EQ(m.at(1), 1);  // the worker's decks, with all_decks set
    EXPECT_EQ(m.at(3), 1);
    for (const auto& c : calls) {
      if (c.deck == 1 || c.deck == 3) {
        EXPECT_NE(c.thread, std::this_thread::get_id());
      }
    }
  }
  view_mode = 0;
}

TEST_F(workers_test, WithoutWorkersTheWantedDecksRenderOnceAndPairsExchange) {
  mixer.deck_input_request[0][1] = 1;  // deck down shows deck up
  mixer.deck_input_request[2][3] = 1;
  // Taken before the frame, so the check below can tell an exchange of pointers from a copy of
  // pixels.
  uint32_t* const first_up = deck_frames[1];
  const auto r = frame();
  EXPECT_EQ(per_deck(r), (std::map<int, int>{{1, 1}, {3, 1}}));
  EXPECT_EQ(mixer.deck_rendered[1], 1);
  EXPECT_EQ(mixer.deck_rendered[0], 0);  // the mixer renders what it needs
  EXPECT_EQ(deck_frames_prev[1], first_up);  // exchanged
  for (const auto& c : r) EXPECT_EQ(c.thread, std::this_thread::get_id());
}

TEST_F(workers_test, NoDeckRendersTwiceWhenRulesOverlap) {
  all_decks = 0;
  mixer.cross_fade = 255;
  mixer.deck_input_request[2][1] = 1;  // only deck up is wanted
  workers_start(4);
  for (int f = 0; f < 200; ++f) {
    const auto m = per_deck(frame());
    EXPECT_EQ(m.at(1), 1) << f;
  }
}

// Which decks render depends on when the workers wake, so decks 1 and 3 may be missing from the
// log. The checks hold for either timing.
TEST_F(workers_test, QuitWhileRenderingFinishesTheFrameThenJoins) {
  workers_start(4);
  engine_svc.render_deck = [](int deck, uint32_t** frame) {
    if (deck == 2) engine_state = ENGINE_QUIT;  // arrives mid-frame
    fake_render(deck, frame);
  };
  // The frame completes: deck down and deck right are rendered, and a worker
  // that wakes only after the quit leaves its deck to the mixer.
  const auto m = per_deck(frame());
  EXPECT_EQ(m.at(0), 1);
  EXPECT_EQ(m.at(2), 1);
  for (const auto& [deck, n] : m) EXPECT_EQ(n, 1) << deck;
  // The count is 0 or 1 here, so the mark must agree with what really rendered. A mark without a
  // render would make the mixer show an old picture.
  for (int d = 1; d < 4; ++d) EXPECT_EQ(mixer.deck_rendered[d], m.count(d)) << d;
  workers_stop();
  EXPECT_EQ(workers_running(), 0);
}

TEST_F(workers_test, TenThousandFramesRunClean) {
  workers_start(4);
  for (int f = 0; f < 10000; ++f) {
    // The steps 7, 13 and 29 are odd, so each fade passes through all 256 values. The requests
    // flip one of the 16 cells a frame: frame 5 flips [1][1], and frame 21 flips it back.
    mixer.cross_fade = (f * 7) % 256;
    mixer.cross_fade2 = (f * 13) % 256;
    mixer.cross_fade3 = (f * 29) % 256;
    all_decks = f % 3 == 0;
    mixer.deck_input_request[f % 4][(f / 4) % 4] ^= 1;
    const auto m = per_deck(frame());
    for (const auto& [deck, n] : m) ASSERT_EQ(n, 1) << "frame " << f << " deck " << deck;
  }
}

namespace {

// A module that asks to leave while it renders on a worker.
struct leave_log {
  std::mutex mu;
  std::vector<std::pair<uint8_t, bool>> calls;  // message, on the engine thread
} leaves;
// Set before the workers start, so they can read it without the lock.
std::thread::id engine_tid;

// Logs each message with the thread it came on. On a render it only raises close, and the engine
// is expected to send MSG_LEAVE later from its own thread.
void leaving_source(uint8_t msg, source_call* rec) {
  {
    std::lock_guard<std::mutex> l(leaves.mu);
    leaves.calls.push_back({msg, std::this_thread::get_id() == engine_tid});
  }
  if (msg == MSG_RENDER) rec->close = 1;
}

source_row leave_table[] = {
    {leaving_source, "leaver", "leaver", SOURCE_KIND_SOURCE, SOURCE_LOADED, nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0},
};

}  // namespace

TEST_F(workers_test, CloseOnAWorkerLeavesOnTheEngineThreadAfterTheHandOff) {
  {
    std::lock_guard<std::mutex> l(leaves.mu);
    leaves.calls.clear();
  }
  // The real render_deck replaces the fake, so the hand-off reaches the source. The fake's log
  // stays empty in this test.
  engine_svc.render_deck = render_deck;
  // Logs 255 as a marker of the test's own before the real call, which shows that the leave
  // happens inside this step and not earlier.
  engine_svc.decks_apply_leaves = [] {
    {
      std::lock_guard<std::mutex> l(leaves.mu);
      leaves.calls.push_back({255, std::this_thread::get_id() == engine_tid});
    }
    decks_apply_leaves();
  };
  source_rows = leave_table;
  deck_slots[DECK_UP].source = 0;
  engine_tid = std::this_thread::get_id();
  decks_engine_thread_here();
  workers_start(4);
  frame();
  std::lock_guard<std::mutex> l(leaves.mu);
  // The render comes from a worker, then the marker and the leave follow on the engine thread.
  const std::vector<std::pair<uint8_t, bool>> want = {{MSG_RENDER, false}, {255, true}, {MSG_LEAVE, true}};
  EXPECT_EQ(leaves.calls, want);
  EXPECT_EQ(deck_slots[DECK_UP].source, -1);
}
