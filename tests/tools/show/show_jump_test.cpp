// The show played headless with a "goto" line given at a chosen show time,
// queued at the record clock as the command line and OSC queue a line: the
// frames after the jump show the maker-logo screen exactly where the show's
// records have it at the new time, on every pass of a backward jump's loop.
// Each play runs in a child process of its own (the engine plays once a
// process) and hands its frames back through a pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/runstate.h"
#include "core/decks/source.h"
#include "core/script/cmdline.h"
#include "core/startup/clock.h"
#include "gfx/picture.h"
#include "mixer/state.h"
#include "tests/support/child_process.h"
#include "tools/show/play.h"

namespace {

// The show's replay file ends the logo screen with its second "tavrel" here.
constexpr int32_t LOGO_END_MS = 7680;
constexpr int32_t FRAME_MS = 40;  // fps25
constexpr size_t MAX_FRAMES = 4000;

const char* const rows[] = {"fps25", "resolution_x=320", "resolution_y=180", nullptr};

struct jump_play {
  int32_t at;        // show time at which the line is given
  const char* line;  // "goto,..."
  int32_t end_ms;    // the play ends at this show time once it has made `passes` backward jumps
  int passes;
};

struct frame_sample {
  int32_t t;      // record clock of the frame
  uint8_t logo;   // the logo screen's switch
  uint8_t shown;  // the shown frame is the logo source's picture
};

struct child_play {
  jump_play play{};
  bool given = false;
  int passes = 0;
  bool logo_drawn = false;  // the logo source drew a picture in this frame
  uint64_t logo_hash = 0;   // the picture it drew
  std::vector<frame_sample> samples;
};
child_play child;

// The logo source draws into the output frame; the frame shown is its
// picture when the hash taken in its render call is the hash of the frame
// presented.
void sample_frame() {
  const int32_t t = rec_clock;
  if (!child.samples.empty() && t < child.samples.back().t) ++child.passes;
  const bool shown = child.logo_drawn && show_frame_hash() == child.logo_hash;
  child.logo_drawn = false;
  child.samples.push_back({t, logo_screen_on, uint8_t(shown)});
  if (!child.given && t >= child.play.at) {
    std::string text = child.play.line;
    int32_t at = t;
    rec_queue_line(&at, text.data(), 0);  // plays in the next frame's tick
    child.given = true;
  }
  // A play that never gets there ends all the same, and fails its checks.
  if ((child.passes >= child.play.passes && t >= child.play.end_ms) || child.samples.size() >= MAX_FRAMES)
    engine_state.store(ENGINE_QUIT);
}

pid_t start_play(const jump_play& play, int* read_fd) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    child.play = play;
    show_play_options o{LV_RUN_DIR, rows, INT32_MAX, sample_frame, nullptr};
    o.seed = 1;
    const int code = show_play(o);
    const size_t bytes = child.samples.size() * sizeof(frame_sample);
    size_t done = 0;
    while (done < bytes) {
      const ssize_t n = write(fd[1], reinterpret_cast<const char*>(child.samples.data()) + done, bytes - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    _exit(done == bytes ? code : 99);
  }
  close(fd[1]);
  *read_fd = fd[0];
  return pid;
}

std::vector<frame_sample> finish_play(pid_t pid, int fd) {
  std::vector<frame_sample> out;
  std::vector<char> bytes;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  close(fd);
  EXPECT_EQ(child_wait(pid, 280), 0);
  out.resize(bytes.size() / sizeof(frame_sample));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(frame_sample));
  return out;
}

}  // namespace

// The logo source's render call, seen through the link's wrap (CMakeLists):
// the hash of the frame it drew.
extern "C" void __real__Z10src_tavrelhP11source_call(uint8_t msg, source_call* rec);
extern "C" void __wrap__Z10src_tavrelhP11source_call(uint8_t msg, source_call* rec) {
  __real__Z10src_tavrelhP11source_call(msg, rec);
  if (msg != MSG_RENDER) return;
  child.logo_drawn = true;
  child.logo_hash = show_frame_hash();
}

namespace {

// Checks the frames after the jump's frame (records due at the new time play
// from the next frame on): the switch and the frame shown agree with
// `logo(t)` in every one. Returns the backward jumps seen.
template <class Logo>
int check_after_jump(const std::vector<frame_sample>& s, int32_t at, Logo logo) {
  // s[g] is the frame after which the line is given; the next one jumps.
  size_t g = 0;
  while (g < s.size() && s[g].t < at) ++g;
  for (size_t i = 0; i <= g && i < s.size(); ++i)
    EXPECT_TRUE(s[i].logo == (s[i].t < LOGO_END_MS) && s[i].shown == s[i].logo) << "before the line, at " << s[i].t;
  int passes = 0, checked = 0;
  for (size_t i = g + 1; i < s.size(); ++i) {
    const frame_sample& f = s[i];
    if (f.t != s[i - 1].t + FRAME_MS) {  // a jump's frame
      passes += f.t < s[i - 1].t;
      continue;
    }
    ++checked;
    const bool want = logo(f.t);
    if (f.logo != want || f.shown != want) {
      ADD_FAILURE() << "at " << f.t << " after " << passes << " backward jumps: switch " << int(f.logo)
                    << ", logo shown " << int(f.shown) << ", want " << want;
      break;
    }
  }
  EXPECT_GT(checked, 50);
  return passes;
}

TEST(ShowJump, AJumpOutOfTheLogoShowsTheDecks) {
  const jump_play play{2000, "goto,00:00:20.000", 23000, 0};
  int fd = -1;
  const pid_t pid = start_play(play, &fd);
  ASSERT_GT(pid, 0);
  const std::vector<frame_sample> s = finish_play(pid, fd);
  ASSERT_FALSE(s.empty());
  EXPECT_GE(s.back().t, play.end_ms);
  check_after_jump(s, play.at, [](int32_t) { return false; });
}

TEST(ShowJump, ABackwardJumpIntoTheLogoLoopsAlike) {
#ifdef LV_SHOW_SHORT
  const jump_play play{9000, "goto,00:00:05.000", 8500, 3};
#else
  const jump_play play{30000, "goto,00:00:05.000", 8500, 3};
#endif
  int fd = -1;
  const pid_t pid = start_play(play, &fd);
  ASSERT_GT(pid, 0);
  const std::vector<frame_sample> s = finish_play(pid, fd);
  ASSERT_FALSE(s.empty());
  const int passes = check_after_jump(s, play.at, [](int32_t t) { return t >= 5000 && t < LOGO_END_MS; });
  EXPECT_GE(passes, play.passes);
}

}  // namespace
