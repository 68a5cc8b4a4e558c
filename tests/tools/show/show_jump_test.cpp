// The show played headless with command lines given at chosen show times,
// queued at the record clock as the command line and OSC queue a line (they
// play in the next frame), or with a line added to its replay file. Every
// presented frame is read: the decks' sources, whether a scene transition
// runs and how far, the logo screen's switch and whether the frame shown is
// the logo's picture, the overlays running and since when, whether the frame
// is of one colour or near black, and the length of the record list. The
// frames after a jump show what the records have at the new time: the scene
// in force, the transition, the overlays, the logo, on every pass of a loop,
// and a loop's passes leave the list alike. Each play runs in a child
// process of its own (the engine plays once a process) and hands its frames
// back through a pipe. The plays run at 320 x 180; LV_SHOW_JUMP_SIZE=WxH
// (e.g. 1280x720) plays them at that size.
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
#include "mixer/finish/overlays.h"
#include "mixer/state.h"
#include "posteffects/settings.h"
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

// The configuration rows of the plays: fps25 at the chosen size.
std::vector<std::string> size_rows() {
  int w = 320, h = 180;
  if (const char* size = std::getenv("LV_SHOW_JUMP_SIZE")) {
    int sw = 0, sh = 0;
    if (std::sscanf(size, "%dx%d", &sw, &sh) == 2 && sw > 0 && sh > 0) {
      w = sw;
      h = sh;
    }
  }
  return {"fps25", "resolution_x=" + std::to_string(w), "resolution_y=" + std::to_string(h)};
}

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

constexpr int OVERLAYS_READ = 4;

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
  uint32_t colour;                       // of the frame's first pixel
  uint8_t replay_listed;                 // the list holds the record of the play's replay line
  uint8_t overlays;                      // overlay rows running, the first OVERLAYS_READ read
  int8_t overlay_row[OVERLAYS_READ];     // its row in fx_overlays
  int32_t overlay_start[OVERLAYS_READ];  // the record clock it started at
  char down[16], up[16];                 // the decks' sources
  uint8_t down_nega;                     // deck down's effect chain has its negative on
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

// Whether a record of the list reads as the line, written as a records
// text writes it.
bool listed(const char* line) {
  char stamp[REC_STAMP_SIZE];
  for (const event_record* r = &rec_first; r != rec_head; r = r->next) {
    rec_time_format(stamp, r->time);
    std::string text = std::string(stamp) + "," + (r->cmd ? r->cmd : "");
    if (r->args) text += std::string(",") + r->args;
    if (!strcasecmp(text.c_str(), line)) return true;
  }
  return false;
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
  f.replay_listed = child.play.replay_line && listed(child.play.replay_line);
  for (int8_t i = 0; fx_overlays[i].name; ++i) {
    if (!fx_overlays[i].active || f.overlays == OVERLAYS_READ) continue;
    f.overlay_row[f.overlays] = i;
    f.overlay_start[f.overlays++] = fx_overlays[i].start_ms;
  }
  f.running = xf_request.state == 2;
  f.elapsed = f.running ? int32_t(int64_t(f.t) - xf_request.start_ms) : 0;
  const size_t n = size_t(gfx_frame_width) * size_t(gfx_frame_height);
  f.colour = gfx_frame2[0] & 0xFFFFFF;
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
  const auto* down_fx = static_cast<const posteffect_settings*>(fx_chain[DECK_DOWN]);
  f.down_nega = down_fx && down_fx->nega;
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
    const std::vector<std::string> size = size_rows();
    std::vector<const char*> rows;
    for (const std::string& t : size) rows.push_back(t.c_str());
    rows.push_back(nullptr);
    show_play_options o{LV_RUN_DIR, rows.data(), INT32_MAX, sample_frame, nullptr};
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

namespace {

// Scripts the plays' replay lines insert that the show's pack does not hold:
// one that only writes to the log, and one that turns on an effect.
struct served_script {
  const char* name;
  const char* text;
};
const served_script served_scripts[] = {
    {"note.lvs", "log,a note beside the scene\r\n"},
    {"fx.lvs", "posteffect,down,nega,1\r\n"},
};

}  // namespace

// The engine's whole-file reader, seen through the link's wrap: the play's
// replay line goes at the end of the show's replay file, and the served
// scripts read as if the pack held them.
extern "C" int32_t __real__Z9load_filePKcPPch(const char* name, char** out, uint8_t from_disk);
extern "C" int32_t __wrap__Z9load_filePKcPPch(const char* name, char** out, uint8_t from_disk) {
  for (const served_script& s : served_scripts) {
    if (from_disk || strcasecmp(name, s.name) != 0) continue;
    const size_t bytes = std::strlen(s.text);
    *out = static_cast<char*>(std::malloc(bytes + 1));
    if (!*out) return -1;
    std::memcpy(*out, s.text, bytes + 1);
    return int32_t(bytes);
  }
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
  // The engine read the show's replay file through the wrap that adds the
  // line: a play that never had it would check nothing it is meant to.
  if (play.replay_line) {
    EXPECT_TRUE(s.front().replay_listed) << "the list lacks " << play.replay_line;
  }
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

// Plays the rows' plays at once, then checks each row's frames under the
// row's name.
template <class Rows, class Check>
void play_rows(const Rows& rows, const Check& check) {
  std::vector<jump_play> plays;
  for (const auto& r : rows) plays.push_back(r.play);
  const auto frames = play_all(plays);
  size_t i = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    check(r, frames[i++]);
  }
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
  play_rows(logo_rows, [](const logo_row& r, const std::vector<frame_sample>& s) {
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
  });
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

// A loop's passes after its first backward jump that the plays read whole.
constexpr int LOOP_PASSES = 3;

// The overlays straight play runs: the replay file's and those the scripts
// of scenes 8, 12, 16 and 22 start, each from its record's time for the
// length of its envelope.
struct overlay_run {
  const char* name;
  int32_t start_ms;
  int32_t length_ms;
};
const overlay_run straight_overlays[] = {
    {"flash", 30720, 1200},     {"flash", 38400, 1200}, {"fade", 61440, 2500},   {"rgb_split", 69120, 2400},
    {"rgb_split", 92160, 1800}, {"fade", 99840, 1600},  {"flash", 122880, 1200}, {"flash", 145920, 1200},
};

std::string overlay_text(int32_t start) {
  return start < 0 ? "none" : "one from " + std::to_string(start);
}

// A frame after a jump runs no overlay that straight play does not run at
// its time, each one from where straight play starts it, never from the
// jump's time; from the second frame on it runs every one straight play runs.
bool overlays_as_straight(const frame_sample& f, int since) {
  for (int8_t i = 0; fx_overlays[i].name; ++i) {
    int32_t want = -1, have = -1;
    for (const overlay_run& o : straight_overlays)
      if (!std::strcmp(o.name, fx_overlays[i].name) && f.t >= o.start_ms && f.t < o.start_ms + o.length_ms)
        want = o.start_ms;
    for (int k = 0; k < f.overlays; ++k)
      if (f.overlay_row[k] == i) have = f.overlay_start[k];
    if (have != want && (have >= 0 || since >= 2)) {
      ADD_FAILURE() << at_text(f) << ": overlay " << fx_overlays[i].name << " runs " << overlay_text(have)
                    << ", straight play " << overlay_text(want);
      return false;
    }
  }
  return true;
}

// Straight play draws no frame of one colour over the stretches the overlay
// rows play; from the second frame after a jump neither does the show but
// in black: a jump out of the logo starts the scene's sources, and scene
// 12's draw black in their first two frames.
bool flat(const frame_sample& f, int since) { return since >= 2 && f.one_colour && !f.near_black; }

struct named_play {
  const char* name;
  jump_play play;
};

void check_overlay_plays(const std::vector<named_play>& rows) {
  play_rows(rows, [](const named_play& r, const std::vector<frame_sample>& s) {
    bool overlays = true;
    int read = 0, flats = 0;
    const frame_sample* first = nullptr;
    each_after_lines(r.play, s, [&](const frame_sample& f, int since) {
      overlays = overlays && overlays_as_straight(f, since);
      read += since >= 2;
      if (flat(f, since) && !flats++) first = &f;
      return true;
    });
    if (first) {
      char colour[16];
      std::snprintf(colour, sizeof colour, "%06x", unsigned(first->colour));
      ADD_FAILURE() << flats << " of " << read << " frames all of one colour, the first " << at_text(*first)
                    << " all " << colour;
    }
  });
}

// A loop from the middle of a scene's adds transition back into the scene
// before, whose script starts a flash (long over at the loop's start): each
// pass shows the stretch as straight play, neither the flash nor the
// transition adding up over it to white. The stretch is first reached by a
// jump forward from the show's first frame.
struct overlay_loop {
  const char* name;
  int32_t back_to;
  int32_t given_at;
};
const overlay_loop overlay_loops[] = {
    {"from scene 23's transition into scene 22", 153160, 155400},
    {"from scene 9's transition into scene 8", 45440, 46560},
};

TEST(ShowJump, ALoopOutOfATransitionRunsNoOverlayStraightPlayLacks) {
  std::vector<named_play> rows;
  for (const overlay_loop& r : overlay_loops) {
    const char* go = keep("goto," + stamp(r.back_to));
    rows.push_back({r.name, {{{0, go}, {r.given_at, go}}, nullptr, r.back_to, LOOP_PASSES + 1}});
  }
  check_overlay_plays(rows);
}

// A jump out of the logo into each scene whose script starts an overlay:
// after the overlay's end, and in scene 12 while its rgb_split runs.
struct overlay_jump {
  const char* name;
  int32_t to;
};
const overlay_jump overlay_jumps[] = {
    {"into scene 8 after its flash", 40000},        {"into scene 12 during its rgb_split", 70000},
    {"into scene 12 after its rgb_split", 72000},   {"into scene 16 after its fade", 102000},
    {"into scene 22 after its flash", 150000},
};

TEST(ShowJump, AJumpIntoASceneRunsItsOverlaysAsStraightPlay) {
  std::vector<named_play> rows;
  for (const overlay_jump& r : overlay_jumps)
    rows.push_back({r.name, {{{2000, keep("goto," + stamp(r.to))}}, nullptr, r.to + 2000, 0}});
  check_overlay_plays(rows);
}

// A script the replay file inserts inside a scene, one that only logs and
// one that turns on deck down's negative, with a jump from the logo past it
// and a loop back over it: from the second frame after each jump the decks
// hold straight play's sources, the scene's, the negative is on where
// straight play has it (from the effect script on, no scene of the stretch
// turns it off), and the scene stays lit.
struct scene_decks {
  int32_t from;  // the scene's time
  const char* down;
  const char* up;  // null: a scene the rows do not reach
};
const scene_decks straight_decks[] = {
    {19200, "picblock", "picblur"}, {23040, "mtadist", "qd-schm"}, {26880, nullptr, nullptr},
    {168960, "picplasma", "qd-3d"},
};

const scene_decks* decks_at(int32_t t) {
  const scene_decks* found = nullptr;
  for (const scene_decks& d : straight_decks)
    if (d.from <= t) found = &d;
  return found && found->up ? found : nullptr;
}

struct insert_row {
  const char* name;
  jump_play play;
  bool nega;  // deck down's negative, on in straight play over the stretch
};
const insert_row insert_rows[] = {
    {"a log script in scene 4, jumped into",
     {{{2000, "goto,00:00:21.000"}}, "00:00:20.000,insert,note.lvs", 23000, 0}, false},
    {"a log script in scene 4, looped over",
     {{{25000, "goto,00:00:21.000"}}, "00:00:20.000,insert,note.lvs", 21000, LOOP_PASSES + 1}, false},
    {"a log script in scene 25, jumped into",
     {{{2000, "goto,00:02:50.000"}}, "00:02:49.000,insert,note.lvs", 172000, 0}, false},
    {"an effect script in scene 25, jumped into",
     {{{2000, "goto,00:02:50.000"}}, "00:02:49.000,insert,fx.lvs", 172000, 0}, true},
};

TEST(ShowJump, AScriptInsertedInASceneLeavesTheSceneOnTheDecks) {
  play_rows(insert_rows, [](const insert_row& r, const std::vector<frame_sample>& s) {
    each_after_lines(r.play, s, [&r](const frame_sample& f, int since) {
      if (since < 2) return true;
      const scene_decks* want = decks_at(f.t);
      if (!want) {
        ADD_FAILURE() << at_text(f) << ": a time the row does not know the scene of";
        return false;
      }
      // The negative of the effect script's rows turns black to white.
      if (std::strcmp(f.down, want->down) != 0 || std::strcmp(f.up, want->up) != 0 || f.down_nega != r.nega ||
          (!r.nega && f.near_black)) {
        ADD_FAILURE() << at_text(f) << ": decks " << f.down << " and " << f.up << ", negative " << int(f.down_nega)
                      << ", near black " << int(f.near_black) << ", want " << want->down << " and " << want->up
                      << ", negative " << int(r.nega);
        return false;
      }
      return true;
    });
  });
}

}  // namespace
