// The show played headless with command lines given at chosen show times,
// queued at the record clock as the command line and OSC queue a line (they
// play in the next frame), or with a line added to its replay file. Every
// presented frame is read: the decks' sources, whether a scene transition
// runs and how far, the logo screen's switch and whether the frame shown is
// the logo's picture, whether the frame is of one colour or near black, and
// the length of the record list. The frames after a jump show what the
// records have at the new time: the scene in force, the transition, the
// logo, on every pass of a loop, and a loop's passes leave the list alike.
// Each play runs in a child process of its own (the engine plays once a
// process) and hands its frames back through a pipe.
#include <gtest/gtest.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/base/runstate.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/script/cmdline.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "gfx/picture.h"
#include "mixer/state.h"
#include "tests/support/child_process.h"
#include "tools/show/play.h"

namespace {

// The show's replay file ends the logo screen with its second "tavrel" here.
constexpr int32_t LOGO_END_MS = 7680;
constexpr int32_t FRAME_MS = 40;  // fps25
constexpr size_t MAX_FRAMES = 6000;
// All the plays of one test end within this, hung or not.
constexpr int PLAYS_SECONDS = 120;
constexpr uint32_t NEAR_BLACK = 24;  // channels all below it

const char* const rows[] = {"fps25", "resolution_x=320", "resolution_y=180", nullptr};

struct jump_line {
  int32_t at;        // given after the first frame at or past this show time
  const char* text;
};

struct jump_play {
  std::vector<jump_line> lines;  // given in turn, each once
  const char* replay_line;       // added to the show's replay file, or null
  int32_t end_ms;                // the play ends at this show time once it has made
  int passes;                    // this many backward jumps
};

struct frame_sample {
  int32_t t;        // record clock of the frame
  int32_t given;    // lines given before the frame
  int32_t passes;   // backward jumps up to and including the frame
  int32_t records;  // in the list after the frame
  uint8_t jump;     // the clock did not move on by one frame
  uint8_t logo;     // the logo screen's switch
  uint8_t shown;    // the frame shown is the logo source's picture
  uint8_t running;  // a scene transition drew the frame
  int32_t elapsed;  // and how far it was
  uint8_t one_colour;
  uint8_t near_black;
  char down[16], up[16];  // the decks' sources
};

struct child_play {
  jump_play play{};
  size_t given = 0;
  int passes = 0;
  bool logo_drawn = false;  // the logo source drew a picture in this frame
  uint64_t logo_hash = 0;   // the picture it drew
  std::vector<frame_sample> samples;
};
child_play child;

int32_t list_length() {
  int32_t n = 0;
  for (const event_record* r = &rec_first; r != rec_head; r = r->next) ++n;
  return n;
}

void sample_frame() {
  frame_sample f{};
  f.t = rec_clock;
  f.given = int32_t(child.given);
  f.jump = !child.samples.empty() && f.t != child.samples.back().t + FRAME_MS;
  if (!child.samples.empty() && f.t < child.samples.back().t) ++child.passes;
  f.passes = child.passes;
  f.records = list_length();
  f.logo = logo_screen_on;
  f.shown = child.logo_drawn && show_frame_hash() == child.logo_hash;
  child.logo_drawn = false;
  f.running = xf_request.state == 2;
  f.elapsed = f.running ? int32_t(int64_t(f.t) - xf_request.start_ms) : 0;
  const size_t n = size_t(gfx_frame_width) * size_t(gfx_frame_height);
  f.one_colour = f.near_black = 1;
  for (size_t i = 0; i < n && (f.one_colour || f.near_black); ++i) {
    const uint32_t p = gfx_frame2[i] & 0xFFFFFF;
    f.one_colour = f.one_colour && p == (gfx_frame2[0] & 0xFFFFFF);
    f.near_black = f.near_black && ((p >> 16) & 255) < NEAR_BLACK && ((p >> 8) & 255) < NEAR_BLACK &&
                   (p & 255) < NEAR_BLACK;
  }
  for (int d : {DECK_DOWN, DECK_UP}) {
    const int32_t row = deck_slots[d].source;
    const char* name = row >= 0 && source_rows && source_rows[row].name ? source_rows[row].name : "";
    std::snprintf(d == DECK_DOWN ? f.down : f.up, sizeof f.down, "%s", name);
  }
  child.samples.push_back(f);

  const jump_play& p = child.play;
  if (child.given < p.lines.size() && f.t >= p.lines[child.given].at) {
    std::string text = p.lines[child.given++].text;
    int32_t at = f.t;
    rec_queue_line(&at, text.data(), 0);  // plays in the next frame's tick
  }
  // A play that never gets there ends all the same, and fails its checks.
  if ((child.given == p.lines.size() && child.passes >= p.passes && f.t >= p.end_ms) ||
      child.samples.size() >= MAX_FRAMES)
    engine_state.store(ENGINE_QUIT);
}

struct running_play {
  pid_t pid = -1;
  int fd = -1;
  std::vector<char> bytes;
  bool open = true;
};

running_play start_play(const jump_play& play) {
  running_play r;
  int fd[2];
  if (pipe(fd) != 0) return r;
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
  r.pid = pid;
  r.fd = fd[0];
  return r;
}

// Plays them all at once and returns each one's frames; a play that has not
// ended by the deadline is killed and fails.
std::vector<std::vector<frame_sample>> play_all(const std::vector<jump_play>& plays) {
  std::vector<running_play> runs;
  for (const jump_play& p : plays) runs.push_back(start_play(p));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(PLAYS_SECONDS);
  for (;;) {
    std::vector<pollfd> fds;
    for (running_play& r : runs)
      if (r.open && r.fd >= 0) fds.push_back({r.fd, POLLIN, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (fds.empty() || left.count() <= 0) break;
    if (poll(fds.data(), fds.size(), int(left.count())) <= 0) continue;
    for (running_play& r : runs) {
      if (!r.open || r.fd < 0) continue;
      pollfd probe{r.fd, POLLIN, 0};
      if (poll(&probe, 1, 0) <= 0) continue;
      char buf[65536];
      const ssize_t n = read(r.fd, buf, sizeof buf);
      if (n > 0)
        r.bytes.insert(r.bytes.end(), buf, buf + n);
      else
        r.open = false;
    }
  }
  std::vector<std::vector<frame_sample>> out;
  for (running_play& r : runs) {
    EXPECT_GT(r.pid, 0);
    EXPECT_FALSE(r.open) << "a play has not ended within " << PLAYS_SECONDS << " s";
    if (r.fd >= 0) close(r.fd);
    if (r.pid > 0) {
      EXPECT_EQ(child_wait(r.pid, r.open ? 0 : 20), 0);
    }
    std::vector<frame_sample> s(r.bytes.size() / sizeof(frame_sample));
    if (!s.empty()) std::memcpy(s.data(), r.bytes.data(), s.size() * sizeof(frame_sample));
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

// The logo source's render call, seen through the link's wrap (CMakeLists):
// the hash of the picture it drew, in the frame it drew into.
extern "C" void __real__Z10src_tavrelhP11source_call(uint8_t msg, source_call* rec);
extern "C" void __wrap__Z10src_tavrelhP11source_call(uint8_t msg, source_call* rec) {
  __real__Z10src_tavrelhP11source_call(msg, rec);
  if (msg != MSG_RENDER) return;
  child.logo_drawn = true;
  child.logo_hash = show_frame_hash_of(*rec->frame);
}

// The engine's whole-file reader, seen through the link's wrap: the play's
// replay line goes at the end of the show's replay file.
extern "C" int32_t __real__Z9load_filePKcPPch(const char* name, char** out, uint8_t from_disk);
extern "C" int32_t __wrap__Z9load_filePKcPPch(const char* name, char** out, uint8_t from_disk) {
  const int32_t size = __real__Z9load_filePKcPPch(name, out, from_disk);
  const char* line = child.play.replay_line;
  if (!line || size < 0 || !*out || strcasecmp(name, "timeline-pelja.lvt") != 0) return size;
  const std::string added = std::string("\r\n") + line + "\r\n";
  char* grown = static_cast<char*>(std::realloc(*out, size_t(size) + added.size() + 1));
  if (!grown) return size;
  std::memcpy(grown + size, added.c_str(), added.size() + 1);
  *out = grown;
  return size + int32_t(added.size());
}

namespace {

std::string at_text(const frame_sample& f) {
  return "at " + std::to_string(f.t) + " after " + std::to_string(f.passes) + " backward jumps";
}

// The frames from the one that ran the play's last line on, but the jumps'
// own; frames_since_jump is 1 in the frame after a jump.
void each_after_lines(const jump_play& play, const std::vector<frame_sample>& s,
                      const std::function<bool(const frame_sample&, int frames_since_jump)>& check) {
  ASSERT_FALSE(s.empty());
  int since = 1 << 20, checked = 0;
  for (const frame_sample& f : s) {
    if (f.given < int32_t(play.lines.size())) continue;
    if (f.jump) {
      since = 0;
      continue;
    }
    ++since;
    ++checked;
    if (!check(f, since)) return;
  }
  EXPECT_GT(checked, 20);
  EXPECT_GE(s.back().passes, play.passes);
}

// A time stamp for a line: "hh:mm:ss.mmm".
std::string stamp(int32_t ms) {
  char text[REC_STAMP_SIZE];
  rec_time_format(text, ms);
  return text;
}

// A backward jump in the middle of a scene transition of the show, back to
// just after the transition before it (the sanitizer tree's shorter play:
// 1.2 s before it), the stretch first reached by a jump forward from the
// show's first frame.
struct transition_row {
  const char* kind;
  int32_t fade_ms;  // when the transition's record plays
  int32_t length_ms;
  int32_t back_to;  // just after the transition before
};
const transition_row transitions[] = {
    {"adds (scene 9)", 46080, 960, 39400},         {"blow", 53760, 1920, 47080},
    {"stripe_shift", 61440, 1920, 55720},          {"block_move", 69120, 1920, 63400},
    {"motion", 75840, 1920, 71080},                {"adds_blur", 84480, 1920, 77800},
    {"cross (scene 15)", 92160, 3840, 86440},      {"adds (scene 16)", 99840, 1920, 96040},
};

std::deque<std::string> texts;  // the lines the rows build, alive for the plays

const char* keep(const std::string& s) {
  texts.push_back(s);
  return texts.back().c_str();
}

jump_play transition_play(const transition_row& r) {
#ifdef LV_SHOW_SHORT
  const int32_t back = r.fade_ms - 1200;
#else
  const int32_t back = r.back_to;
#endif
  const int32_t middle = r.fade_ms + r.length_ms / 2;
  const char* go = keep("goto," + stamp(back));
  // It ends with the second jump back, the second pass read whole.
  return jump_play{{{0, go}, {middle, go}}, nullptr, back, 2};
}

// Every pass shows the transition where straight play has it, from its
// record's time for its length, never a picture of one colour.
void check_transition(const transition_row& r, const jump_play& play, const std::vector<frame_sample>& s) {
  each_after_lines(play, s, [&r](const frame_sample& f, int since) {
    const bool want = f.t >= r.fade_ms && f.t < r.fade_ms + r.length_ms;
    if (f.running != want || (want && f.elapsed != f.t - r.fade_ms)) {
      ADD_FAILURE() << at_text(f) << ": transition " << int(f.running) << " at " << f.elapsed << " ms, want "
                    << want;
      return false;
    }
    // A transition's first frame is the picture the mixer kept when it was
    // asked for, which straight play shows black after scenes 10 and 15.
    if (since >= 2 && f.one_colour && !(f.running && f.elapsed == 0)) {
      ADD_FAILURE() << at_text(f) << ": a frame of one colour";
      return false;
    }
    return true;
  });
}

void run_transition_rows(size_t from, size_t to) {
  std::vector<jump_play> plays;
  for (size_t i = from; i < to; ++i) plays.push_back(transition_play(transitions[i]));
  const auto frames = play_all(plays);
  for (size_t i = from; i < to; ++i) {
    SCOPED_TRACE(transitions[i].kind);
    check_transition(transitions[i], plays[i - from], frames[i - from]);
  }
}

TEST(ShowJump, BackInATransitionTheNextPassShowsItAsStraightPlay) { run_transition_rows(0, 4); }
TEST(ShowJump, BackInATransitionTheNextPassShowsItAsStraightPlayLater) { run_transition_rows(4, 8); }

// A jump out of the logo screen: from the second frame after it the decks
// hold the scene in force at the new time, and the show draws a picture.
struct scene_row {
  const char* name;
  int32_t to;  // the jump's time
  const char* down;
  const char* up;
};
const scene_row scene_rows[] = {
    {"into the last scene", 170000, "picplasma", "qd-3d"},
    {"into the middle of scene 10", 56000, "alfapic", "picplasma"},
    {"into the middle of scene 4", 20000, "picblock", "picblur"},
};

TEST(ShowJump, AJumpOutOfTheLogoShowsTheSceneInForce) {
  std::vector<jump_play> plays;
  for (const scene_row& r : scene_rows) plays.push_back({{{2000, keep("goto," + stamp(r.to))}}, nullptr, r.to + 2500, 0});
  const auto frames = play_all(plays);
  for (size_t i = 0; i < plays.size(); ++i) {
    const scene_row& r = scene_rows[i];
    SCOPED_TRACE(r.name);
    each_after_lines(plays[i], frames[i], [&r](const frame_sample& f, int since) {
      if (f.logo || f.shown) {
        ADD_FAILURE() << at_text(f) << ": the logo";
        return false;
      }
      if (since < 2) return true;
      if (std::strcmp(f.down, r.down) != 0 || std::strcmp(f.up, r.up) != 0 || f.near_black) {
        ADD_FAILURE() << at_text(f) << ": decks " << f.down << " and " << f.up << ", near black "
                      << int(f.near_black);
        return false;
      }
      return true;
    });
  }
}

// The logo screen where the records have it, switch and picture, in every
// frame after the lines.
struct logo_row {
  const char* name;
  jump_play play;
  bool (*logo)(int32_t t);
};
bool logo_until_end(int32_t t) { return t < LOGO_END_MS; }
bool logo_never(int32_t) { return false; }
bool logo_from_5s(int32_t t) { return t >= 5000 && t < LOGO_END_MS; }

#ifdef LV_SHOW_SHORT
constexpr int32_t LATE_MS = 10000;  // a line given after the logo, kept short
#else
constexpr int32_t LATE_MS = 30000;
#endif

const logo_row logo_rows[] = {
    {"forward out of the logo", {{{2000, "goto,00:00:20.000"}}, nullptr, 23000, 0}, logo_never},
    {"back into the logo", {{{LATE_MS, "goto,00:00:05.000"}}, nullptr, 8500, 2}, logo_from_5s},
    {"back in the frame before the logo's end", {{{7640, "goto,00:00:02.000"}}, nullptr, 7000, 2}, logo_until_end},
    {"a start record inside the logo", {{}, "00:00:05.000,start", 10000, 0}, logo_until_end},
    {"cmd, the jump first", {{{LATE_MS, "cmd,goto,00:00:09.000;tavrel"}}, nullptr, 9500, 2}, logo_never},
    {"cmd, the jump last", {{{LATE_MS, "cmd,tavrel;goto,00:00:09.000"}}, nullptr, 9500, 2}, logo_never},
};

TEST(ShowJump, TheLogoScreenIsWhereTheRecordsHaveIt) {
  std::vector<jump_play> plays;
  for (const logo_row& r : logo_rows) plays.push_back(r.play);
  const auto frames = play_all(plays);
  for (size_t i = 0; i < plays.size(); ++i) {
    const logo_row& r = logo_rows[i];
    SCOPED_TRACE(r.name);
    const std::vector<frame_sample>& s = frames[i];
    // Before the first line the show plays straight.
    for (const frame_sample& f : s)
      if (f.given == 0 && !r.play.lines.empty() && (f.logo != logo_until_end(f.t) || f.shown != f.logo)) {
        ADD_FAILURE() << "before the line, " << at_text(f);
        break;
      }
    each_after_lines(r.play, s, [&r](const frame_sample& f, int) {
      const bool want = r.logo(f.t);
      if (f.logo != want || f.shown != want) {
        ADD_FAILURE() << at_text(f) << ": switch " << int(f.logo) << ", logo shown " << int(f.shown)
                      << ", want " << want;
        return false;
      }
      return true;
    });
  }
}

// A tight loop over scene 1's insert: each pass plays the scene's lines
// again and the list is as long after every pass as after the first.
TEST(ShowJump, ATightLoopLeavesTheListAlike) {
  const jump_play play{{{7760, "goto,00:00:07.600"}}, nullptr, 7700, 40};
  const auto frames = play_all({play});
  const std::vector<frame_sample>& s = frames[0];
  std::vector<int32_t> lengths;
  for (const frame_sample& f : s)
    if (f.jump) lengths.push_back(f.records);
  ASSERT_GE(lengths.size(), 40u);
  for (size_t i = 1; i < lengths.size(); ++i)
    if (lengths[i] != lengths[0]) {
      ADD_FAILURE() << lengths[i] << " records after pass " << i + 1 << ", " << lengths[0] << " after the first";
      break;
    }
  each_after_lines(play, s, [](const frame_sample& f, int since) {
    const bool logo = f.t < LOGO_END_MS;
    if (f.logo != logo || f.shown != logo || (since >= 2 && std::strcmp(f.down, "qd-3d") != 0 && !logo)) {
      ADD_FAILURE() << at_text(f) << ": logo " << int(f.logo) << ", deck down " << f.down;
      return false;
    }
    return true;
  });
}

}  // namespace
