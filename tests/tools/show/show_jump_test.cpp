// The show played headless with command lines given at chosen show times,
// queued at the record clock as the command line and OSC queue a line (they
// play in the next frame), or with a line added to its replay file. Every
// presented frame is read: the decks' sources, whether a scene transition
// runs and how far, the logo screen's switch and whether the frame shown is
// the logo's picture, the overlays running and since when, whether the frame
// is of one colour or near black, the overlay starts the frame's commands
// asked for, the mixer's colorize value and the length of the record list.
// The frames after a jump show what the records have at the new time: the
// scene in force, the transition, the overlays, the logo, on every pass of
// a loop, and a loop's passes leave the list alike. Each play runs in a
// child process of its own (the engine plays once a process) and hands its
// frames back through a pipe. The plays run at 320 x 180; LV_SHOW_JUMP_SIZE=WxH
// (e.g. 1280x720) plays them at that size. LV_SHOW_JUMP_LEVELS=1 adds a
// measurement to the test of a script at its scene's own time: how close the
// frames after the jump come to straight play's and to those of the same
// jump without the script (see level_report).
#include <gtest/gtest.h>
#include <poll.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/base/runstate.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/script/cmdline.h"
#include "core/script/interp.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "gfx/picture.h"
#include "mixer/finish/overlays.h"
#include "mixer/state.h"
#include "posteffects/posteffects.h"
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

// The plays' frame size.
struct play_size {
  int w = 320, h = 180;
};
play_size size_of_plays() {
  play_size p;
  if (const char* size = std::getenv("LV_SHOW_JUMP_SIZE")) {
    int sw = 0, sh = 0;
    if (std::sscanf(size, "%dx%d", &sw, &sh) == 2 && sw > 0 && sh > 0) p = {sw, sh};
  }
  return p;
}

// The configuration rows of the plays: fps25 (or the program's own
// real-time clock) at the chosen size.
std::vector<std::string> size_rows(bool real_time) {
  const play_size p = size_of_plays();
  std::vector<std::string> rows = {"resolution_x=" + std::to_string(p.w), "resolution_y=" + std::to_string(p.h)};
  if (!real_time) rows.push_back("fps25");
  return rows;
}

struct jump_line {
  int32_t at;        // given after the first frame at or past this show time
  const char* text;
  int after_passes = 0;  // and once the play has made this many backward jumps
};

// A line a show's author adds to one of the scenes' scripts: before the
// first line that begins with the anchor, or at the end without one. Without
// a line, the anchor's line is left out.
struct scene_edit {
  const char* script = nullptr;
  const char* anchor = nullptr;
  const char* line = nullptr;
};

struct jump_play {
  std::vector<jump_line> lines;  // given in turn, each once
  const char* replay_line;       // added to the show's replay file, or null
  int32_t end_ms;                // the play ends at this show time once it has made
  int passes;                    // this many backward jumps
  scene_edit scene = {};
  bool real_time = false;  // the program's own clock instead of fps25's steps
  std::vector<scene_edit> more_scenes = {};  // further edits, in turn after `scene`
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
  // "fx_overlay" starts the commands of the frame's tick asked for, whether
  // or not the row was already running (a running row is not restarted).
  uint8_t starts;
  int32_t colorize;    // the mixer's colorize value
  int32_t cross_fade;  // and its cross fade
  uint8_t up_autochange;  // deck up's combo player changes combos
  uint64_t hash;          // of the frame shown
};

// The frames a play copies whole for the level measurement: those of show
// times GRAB_FROM_MS up to GRAB_TO_MS once its lines are given.
constexpr int32_t GRAB_FROM_MS = 170000;
constexpr int32_t GRAB_TO_MS = 175000;
constexpr int GRAB_FRAMES = (GRAB_TO_MS - GRAB_FROM_MS) / FRAME_MS;

struct child_play {
  jump_play play{};
  size_t given = 0;
  int passes = 0;
  bool logo_drawn = false;  // the logo source drew a picture in this frame
  uint64_t logo_hash = 0;   // the picture it drew
  int starts = 0;           // overlay starts asked for since the last frame
  uint32_t* grab = nullptr;  // GRAB_FRAMES frames shared with the parent, or null
  std::vector<frame_sample> samples;
};
child_play child;

// The engine's overlay start, behind the count of the starts asked for.
void (*engine_overlay_start)(const char*, const fx_overlay_envelope&, const char*) = nullptr;
void counted_overlay_start(const char* name, const fx_overlay_envelope& envelope, const char* param) {
  ++child.starts;
  engine_overlay_start(name, envelope, param);
}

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
  // The real-time clock moves on by whatever a frame took: there a jump is
  // the clock going back, or on by more than a second.
  f.jump = !child.samples.empty() &&
           (child.play.real_time ? f.t < child.samples.back().t || f.t > child.samples.back().t + 1000
                                 : f.t != child.samples.back().t + FRAME_MS);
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
  f.starts = uint8_t(std::min(child.starts, 255));
  child.starts = 0;
  // The start-up binds the engine's overlay start before the first frame.
  if (interp_svc.overlay_start != counted_overlay_start) {
    engine_overlay_start = interp_svc.overlay_start;
    interp_svc.overlay_start = counted_overlay_start;
  }
  f.colorize = mixer.colorize;
  f.cross_fade = mixer.cross_fade;
  f.up_autochange = pfx.combo_players[DECK_UP].autochange;
  f.hash = show_frame_hash();
  child.samples.push_back(f);

  const jump_play& p = child.play;
  if (child.grab && child.given == p.lines.size() && f.t >= GRAB_FROM_MS && f.t < GRAB_TO_MS &&
      (f.t - GRAB_FROM_MS) % FRAME_MS == 0)
    std::memcpy(child.grab + size_t((f.t - GRAB_FROM_MS) / FRAME_MS) * n, gfx_frame2, n * sizeof(uint32_t));
  if (child.given < p.lines.size() && f.t >= p.lines[child.given].at &&
      child.passes >= p.lines[child.given].after_passes) {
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

running_play start_play(const jump_play& play, uint32_t* grab) {
  running_play r;
  int fd[2];
  if (pipe(fd) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    child.play = play;
    child.grab = grab;
    const std::vector<std::string> size = size_rows(play.real_time);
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
// ended by the deadline is killed and fails. grabs, when given, holds for
// each play the shared block its frames of GRAB_FROM_MS.. go to (or null).
std::vector<std::vector<frame_sample>> play_all(const std::vector<jump_play>& plays,
                                                const std::vector<uint32_t*>& grabs = {},
                                                int seconds = PLAYS_SECONDS) {
  std::vector<running_play> runs;
  for (size_t i = 0; i < plays.size(); ++i)
    runs.push_back(start_play(plays[i], i < grabs.size() ? grabs[i] : nullptr));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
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
    EXPECT_FALSE(r.open) << "a play has not ended within " << seconds << " s";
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
// one that only writes to the log, one that turns on an effect, one that
// sets a mixer value, a flash started by a script itself or by one it
// inserts, one that sets deck up's combos changing, and one that skips a
// stretch of scene 5.
struct served_script {
  const char* name;
  const char* text;
};
const served_script served_scripts[] = {
    {"note.lvs", "log,a note beside the scene\r\n"},
    {"fx.lvs", "posteffect,down,nega,1\r\n"},
    {"fx-colorize.lvs", "mixer,colorize,60\r\n"},
    {"direct.lvs", "fx_overlay,200-600-400,0-80,flash,\r\n"},
    {"nested.lvs", "insert,flashsub.lvs\r\n"},
    {"flashsub.lvs", "fx_overlay,200-600-400,0-80,flash,\r\n"},
    {"fx-combo.lvs", "combo,up,autochange,1\r\n"},
    {"skip.lvs", "00:00:24.000,goto,00:00:25.500\r\n"},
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
  std::vector<scene_edit> edits = {child.play.scene};
  edits.insert(edits.end(), child.play.more_scenes.begin(), child.play.more_scenes.end());
  std::string text;
  bool edited = false;
  for (const scene_edit& edit : edits) {
    if (!edit.script || size < 0 || !*out || strcasecmp(name, edit.script) != 0) continue;
    if (!edited) text.assign(*out, size_t(size));
    edited = true;
    const size_t at = edit.anchor ? text.find(edit.anchor) : std::string::npos;
    if (!edit.line) {
      if (at != std::string::npos) text.erase(at, text.find('\n', at) - at + 1);
      continue;
    }
    text.insert(at == std::string::npos ? text.size() : at, (at == std::string::npos ? "\r\n" : "") +
                                                                std::string(edit.line) + "\r\n");
  }
  if (edited) {
    char* grown = static_cast<char*>(std::realloc(*out, text.size() + 1));
    if (!grown) return size;
    std::memcpy(grown, text.c_str(), text.size() + 1);
    *out = grown;
    return int32_t(text.size());
  }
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

// A frame after a jump runs no overlay that straight play (runs) does not
// run at its time, each one from where straight play starts it, never from
// the jump's time; from the second frame on it runs every one straight play
// runs.
bool overlays_as(std::span<const overlay_run> runs, const frame_sample& f, int since) {
  for (int8_t i = 0; fx_overlays[i].name; ++i) {
    int32_t want = -1, have = -1;
    for (const overlay_run& o : runs)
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
bool overlays_as_straight(const frame_sample& f, int since) { return overlays_as(straight_overlays, f, since); }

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

// A flash that a script the replay file inserts starts, in a line of its
// own or through a script it inserts in turn, and a jump from the logo past
// the flash's time: after the jump the overlays are straight play's, the
// flash only while straight play still runs it and from its own time, and
// no start is asked for that straight play would not ask for there.
struct flash_row {
  const char* name;
  jump_play play;
  int starts;  // overlay starts asked for from the jump on
};
const flash_row flash_rows[] = {
    {"a script inserting the flash's script, jumped past the flash",
     {{{2000, "goto,00:00:22.000"}}, "00:00:20.000,insert,nested.lvs", 30000, 0}, 0},
    {"a script inserting the flash's script, jumped into the flash",
     {{{2000, "goto,00:00:20.500"}}, "00:00:20.000,insert,nested.lvs", 30000, 0}, 1},
    {"the flash's own script, jumped past the flash",
     {{{2000, "goto,00:00:22.000"}}, "00:00:20.000,insert,direct.lvs", 30000, 0}, 0},
};

TEST(ShowJump, AFlashAnInsertedScriptStartsAtAnyDepthRunsAsStraightPlay) {
  std::vector<overlay_run> runs(std::begin(straight_overlays), std::end(straight_overlays));
  runs.push_back({"flash", 20000, 1200});
  play_rows(flash_rows, [&runs](const flash_row& r, const std::vector<frame_sample>& s) {
    int starts = 0;
    std::string at;
    for (const frame_sample& f : s)
      if (f.given == int32_t(r.play.lines.size()) && f.starts) {
        starts += f.starts;
        at += " " + std::to_string(f.t);
      }
    EXPECT_EQ(starts, r.starts) << "overlay starts asked for at" << at;
    each_after_lines(r.play, s, [&runs](const frame_sample& f, int since) { return overlays_as(runs, f, since); });
  });
}

// A script the replay file inserts at its scene's own time, where it lies
// before the scene's record in the list, or just after it, and jumps past
// it: from the frame after each jump the script's effect is where straight
// play has it.
struct layered_row {
  const char* name;
  jump_play play;
  int32_t (*value)(const frame_sample& f);
  int32_t (*straight)(int32_t t);  // the value straight play has at t
};

// Frames after the first jump, but the jumps' own, whose value is not
// straight play's, in each pass of the play (0 before the first backward
// jump).
void check_layered(const layered_row& r, const std::vector<frame_sample>& s) {
  ASSERT_FALSE(s.empty());
  EXPECT_TRUE(s.front().replay_listed) << "the list lacks " << r.play.replay_line;
  struct wrong {
    int frames = 0;
    int32_t first = 0, last = 0, value = 0, want = 0;
  };
  std::map<int32_t, wrong> passes;
  int checked = 0;
  for (const frame_sample& f : s) {
    if (f.given == 0 || f.jump) continue;
    ++checked;
    const int32_t have = r.value(f), want = r.straight(f.t);
    if (have == want) continue;
    wrong& w = passes[f.passes];
    if (!w.frames++) w = {1, f.t, f.t, have, want};
    w.last = f.t;
  }
  EXPECT_GT(checked, 100);
  EXPECT_GE(s.back().passes, r.play.passes);
  for (const auto& [pass, w] : passes)
    ADD_FAILURE() << "after " << pass << " backward jumps: " << w.frames << " frames from " << w.first << " to "
                  << w.last << " differ, the first " << w.value << ", straight play " << w.want;
}

int32_t down_nega(const frame_sample& f) { return f.down_nega; }
int32_t nega_from_scene_25(int32_t t) { return t >= 168960; }

const layered_row nega_rows[] = {
    {"an effect script at scene 25's own time",
     {{{2000, "goto,00:02:50.000"}}, "00:02:48.960,insert,fx.lvs", GRAB_TO_MS, 0}, down_nega, nega_from_scene_25},
    {"an effect script 40 ms into scene 25",
     {{{2000, "goto,00:02:50.000"}}, "00:02:49.000,insert,fx.lvs", GRAB_TO_MS, 0}, down_nega, nega_from_scene_25},
};

bool measuring_levels() {
  const char* v = std::getenv("LV_SHOW_JUMP_LEVELS");
  return v && *v && std::strcmp(v, "0") != 0;
}

// GRAB_FRAMES frames of the plays' size shared with a child play.
struct grab_block {
  size_t pixels = 0;
  uint32_t* frames = nullptr;
  explicit grab_block(size_t frame_pixels) : pixels(frame_pixels) {
    void* p = mmap(nullptr, bytes(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    frames = p == MAP_FAILED ? nullptr : static_cast<uint32_t*>(p);
  }
  ~grab_block() {
    if (frames) munmap(frames, bytes());
  }
  grab_block(const grab_block&) = delete;
  grab_block& operator=(const grab_block&) = delete;
  size_t bytes() const { return pixels * GRAB_FRAMES * sizeof(uint32_t); }
  const uint32_t* frame(int i) const { return frames + size_t(i) * pixels; }
};

// The frames of the grab window a play copied: those of its show times
// after its lines.
std::vector<bool> grabbed(const jump_play& play, const std::vector<frame_sample>& s) {
  std::vector<bool> have(GRAB_FRAMES);
  for (const frame_sample& f : s)
    if (f.given == int32_t(play.lines.size()) && f.t >= GRAB_FROM_MS && f.t < GRAB_TO_MS &&
        (f.t - GRAB_FROM_MS) % FRAME_MS == 0)
      have[size_t((f.t - GRAB_FROM_MS) / FRAME_MS)] = true;
  return have;
}

// The mean, over every pixel and its three colour channels, of the absolute
// difference of the two frames' 8-bit channel values.
double level_difference(const uint32_t* a, const uint32_t* b, size_t pixels) {
  uint64_t sum = 0;
  for (size_t i = 0; i < pixels; ++i)
    for (int shift : {0, 8, 16}) sum += uint64_t(std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)));
  return double(sum) / double(3 * pixels);
}

constexpr double LEVELS_NEAR = 8;

// The measurement LV_SHOW_JUMP_LEVELS asks for: each negative row's frames
// of 170-175 s against straight play's at the same show time (the row's
// line, no jump) and against the same jump's without the line; a frame
// counts as within 8 levels of the other when level_difference is at most
// 8. Printed for the record, not checked.
void level_report(const std::vector<jump_play>& plays, const std::vector<std::vector<frame_sample>>& frames,
                  const std::vector<grab_block*>& grabs) {
  const size_t n = plays.size() - 2;  // the rows', then straight play's and the jump's without the line
  std::vector<std::vector<bool>> have;
  for (size_t i = 0; i < plays.size(); ++i) have.push_back(grabbed(plays[i], frames[i]));
  for (size_t i = 0; i < n; ++i) {
    int compared = 0, near_straight = 0, near_plain = 0;
    double worst_straight = 0, best_straight = 1e9, worst_plain = 0;
    for (int k = 0; k < GRAB_FRAMES; ++k) {
      if (!have[i][size_t(k)] || !have[n][size_t(k)] || !have[n + 1][size_t(k)]) continue;
      ++compared;
      const size_t px = grabs[i]->pixels;
      const double ds = level_difference(grabs[i]->frame(k), grabs[n]->frame(k), px);
      const double dp = level_difference(grabs[i]->frame(k), grabs[n + 1]->frame(k), px);
      near_straight += ds <= LEVELS_NEAR;
      near_plain += dp <= LEVELS_NEAR;
      worst_straight = std::max(worst_straight, ds);
      best_straight = std::min(best_straight, ds);
      worst_plain = std::max(worst_plain, dp);
    }
    std::printf("%s: of %d frames 170-175 s, %d within %g levels of straight play (difference %.2f to %.2f), "
                "%d of the jump without the line (at most %.2f)\n",
                nega_rows[i].name, compared, near_straight, LEVELS_NEAR, best_straight, worst_straight, near_plain,
                worst_plain);
  }
}

TEST(ShowJump, AScriptAtItsScenesOwnTimeIsInForceAfterAJumpPastIt) {
  std::vector<jump_play> plays;
  for (const layered_row& r : nega_rows) plays.push_back(r.play);
  const bool levels = measuring_levels();
  std::vector<std::unique_ptr<grab_block>> blocks;
  std::vector<uint32_t*> grabs;
  if (levels) {
    plays.push_back({{}, nega_rows[0].play.replay_line, GRAB_TO_MS, 0});  // straight play
    plays.push_back({nega_rows[0].play.lines, nullptr, GRAB_TO_MS, 0});   // the jump without the line
    const play_size size = size_of_plays();
    for (size_t i = 0; i < plays.size(); ++i) {
      blocks.push_back(std::make_unique<grab_block>(size_t(size.w) * size_t(size.h)));
      ASSERT_NE(blocks.back()->frames, nullptr);
      grabs.push_back(blocks.back()->frames);
    }
  }
  const auto frames = play_all(plays, grabs, levels ? 900 : PLAYS_SECONDS);
  for (size_t i = 0; i < std::size(nega_rows); ++i) {
    SCOPED_TRACE(nega_rows[i].name);
    check_layered(nega_rows[i], frames[i]);
  }
  if (levels) {
    std::vector<grab_block*> b;
    for (auto& g : blocks) b.push_back(g.get());
    level_report(plays, frames, b);
  }
}

// The same with a mixer value: a script at scene 4's own time sets
// colorize to 60, as scene 15's script does, and scene 16's sets it back to
// 0; a jump from the logo into scene 4, then a loop back into it from after
// scene 16. The sanitizer tree's shorter play gets there by a jump forward
// into scene 15 and reads the loop's pass up to that jump.
int32_t colorize(const frame_sample& f) { return f.colorize; }
int32_t colorize_until_scene_16(int32_t t) { return t >= 19200 && t < 99840 ? 60 : 0; }

#ifdef LV_SHOW_SHORT
const std::vector<jump_line> loop_lines = {
    {2000, "goto,00:00:20.000"}, {22000, "goto,00:01:39.000"}, {100800, "goto,00:00:20.000"}};
constexpr int32_t LOOP_END_MS = 22000;
#else
const std::vector<jump_line> loop_lines = {{2000, "goto,00:00:20.000"}, {100800, "goto,00:00:20.000"}};
constexpr int32_t LOOP_END_MS = 100000;
#endif

const layered_row colorize_rows[] = {
    {"a colorize script at scene 4's own time",
     {loop_lines, "00:00:19.200,insert,fx-colorize.lvs", LOOP_END_MS, 1}, colorize, colorize_until_scene_16},
    {"a colorize script 10 ms into scene 4",
     {loop_lines, "00:00:19.210,insert,fx-colorize.lvs", LOOP_END_MS, 1}, colorize, colorize_until_scene_16},
};

TEST(ShowJump, AScriptAtItsScenesOwnTimeSetsItsValueOnEveryPassOfALoop) {
  play_rows(colorize_rows, [](const layered_row& r, const std::vector<frame_sample>& s) { check_layered(r, s); });
}

// A time trigger the replay file sets inside a loop's stretch: every pass
// plays the trigger's line again, and the trigger fires once, as in
// straight play: one flash start a pass, in the frame straight play starts
// it, and the passes after the first jump leave the list alike.
TEST(ShowJump, ATriggerPlayedAgainInALoopFiresOnceAPass) {
  constexpr int PASSES = 6;
  const jump_play play{{{12000, "goto,00:00:09.000"}},
                       "00:00:10.000,trigger,time,00:00:10.500,fx_overlay,200-600-400,0-80,flash,",
                       11500,
                       PASSES};
  const auto frames = play_all({play});
  const std::vector<frame_sample>& s = frames[0];
  ASSERT_FALSE(s.empty());
  EXPECT_TRUE(s.front().replay_listed) << "the list lacks " << play.replay_line;
  ASSERT_GE(s.back().passes, PASSES);
  std::map<int32_t, std::vector<int32_t>> starts;  // each pass's starts, by the frame's time
  std::map<int32_t, int32_t> records;              // each pass's list length at 11 s
  for (const frame_sample& f : s) {
    for (int k = 0; k < f.starts; ++k) starts[f.passes].push_back(f.t);
    if (f.t == 11000) records[f.passes] = f.records;
  }
  auto text = [](const std::vector<int32_t>& at) {
    std::string t = std::to_string(at.size()) + " at";
    for (int32_t ms : at) t += " " + std::to_string(ms);
    return t;
  };
  const std::vector<int32_t>& straight = starts[0];
  ASSERT_EQ(straight.size(), 1u) << "straight play's overlay starts: " << text(straight);
  EXPECT_GE(straight[0], 10500);
  EXPECT_LT(straight[0], 10500 + 2 * FRAME_MS);
  ASSERT_TRUE(records.count(1));
  for (int32_t pass = 1; pass <= PASSES; ++pass) {
    EXPECT_EQ(starts[pass], straight) << "after " << pass << " backward jumps: overlay starts " << text(starts[pass])
                                      << ", straight play " << text(straight);
    EXPECT_EQ(records[pass], records[1]) << "records at 11 s after " << pass << " backward jumps";
  }
}

// A line a show's author adds that jumps: scene 5 skips its stretch from
// 24 s to 25.5 s, by a line of its own (timed or not), a "cmd" line's part,
// a trigger it arms, or a script the replay file inserts. The show jumps
// once and plays on; every pass of a loop back before the line makes the
// jump again, a loop back into the skipped stretch makes none, and no frame
// shows the clock standing still.
struct skip_row {
  const char* name;
  jump_play play;
  int skips;  // jumps to 25.5 s
};
const skip_row skip_rows[] = {
    // A line typed at 27 s loops back before the line; in the loop's first
    // pass one typed at 26 s loops back into the skipped stretch instead.
    {"a timed line of scene 5, looped over and looped into",
     {{{27000, "goto,00:00:23.500"}, {26000, "goto,00:00:24.500", 1}},
      nullptr,
      25900,
      3,
      {"pelja-05.lvs", nullptr, "00:00:24.000,goto,00:00:25.500"}},
     2},
    {"an untimed line of scene 5", {{}, nullptr, 30000, 0, {"pelja-05.lvs", nullptr, "goto,00:00:25.500"}}, 1},
    {"a cmd line's part", {{}, nullptr, 30000, 0, {"pelja-05.lvs", nullptr, "00:00:24.000,cmd,goto,00:00:25.500"}}, 1},
    {"a trigger's line",
     {{}, nullptr, 30000, 0, {"pelja-05.lvs", nullptr, "trigger,time,00:00:24.000,goto,00:00:25.500"}},
     1},
    {"a script the replay file inserts", {{}, "00:00:23.040,insert,skip.lvs", 30000, 0}, 1},
};

TEST(ShowJump, AJumpLineInTheShowJumpsOnceAndTheShowPlaysOn) {
  play_rows(skip_rows, [](const skip_row& r, const std::vector<frame_sample>& s) {
    ASSERT_FALSE(s.empty());
    int skips = 0, still = 0;
    for (size_t i = 1; i < s.size(); ++i) {
      still += s[i].t == s[i - 1].t;
      skips += s[i].jump && s[i].t == 25500;
    }
    EXPECT_EQ(still, 0) << "frames with the clock standing still";
    EXPECT_EQ(skips, r.skips) << "jumps to 25.5 s";
    EXPECT_GE(s.back().t, r.play.end_ms) << "the play did not get to its end";
    EXPECT_EQ(s.back().given, int32_t(r.play.lines.size()));
  });
}

// A trigger that scene 5's script arms, in a loop inside the scene (back
// to 24 s from 26 s, eight passes): a flash that starts in straight play's
// frame once every pass, and the logo between two "tavrel" triggers on every
// pass as on the first; the list as long at 25 s on every pass.
struct scene_trigger_row {
  const char* name;
  jump_play play;
  bool flash;  // else the logo from the first trigger to the second
};
const scene_trigger_row scene_trigger_rows[] = {
    {"a flash",
     {{{26000, "goto,00:00:24.000"}},
      nullptr,
      25100,
      8,
      {"pelja-05.lvs", nullptr, "trigger,time,00:00:24.500,fx_overlay,200-600-400,0-80,flash,"}},
     true},
    {"the logo for half a second",
     {{{26000, "goto,00:00:24.000"}},
      nullptr,
      25100,
      8,
      {"pelja-05.lvs", nullptr, "trigger,time,00:00:24.500,tavrel\r\ntrigger,time,00:00:25.000,tavrel"}},
     false},
};

TEST(ShowJump, ATriggerOfTheSceneOnShowActsOnceOnEveryPassOfALoopInsideIt) {
  play_rows(scene_trigger_rows, [](const scene_trigger_row& r, const std::vector<frame_sample>& s) {
    ASSERT_FALSE(s.empty());
    ASSERT_GE(s.back().passes, r.play.passes);
    std::map<int32_t, std::vector<int32_t>> starts;  // each pass's overlay starts, by the frame's time
    std::map<int32_t, std::string> logo;             // each pass's logo frames, from 24 s
    std::map<int32_t, int32_t> records;              // each pass's list length at 25 s
    for (const frame_sample& f : s) {
      if (f.t < 24000 || f.t > 25100) continue;
      for (int k = 0; k < f.starts; ++k) starts[f.passes].push_back(f.t);
      logo[f.passes] += f.logo ? '1' : '0';
      if (f.t == 25000) records[f.passes] = f.records;
    }
    if (r.flash) {
      ASSERT_EQ(starts[0], std::vector<int32_t>{24520}) << "straight play's start";
    } else {
      ASSERT_NE(logo[0].find('1'), std::string::npos) << "straight play's logo";
    }
    for (int32_t pass = 1; pass <= r.play.passes; ++pass) {
      EXPECT_EQ(starts[pass], starts[0]) << "overlay starts after " << pass << " backward jumps";
      EXPECT_EQ(logo[pass], logo[0]) << "logo frames after " << pass << " backward jumps";
      EXPECT_EQ(records[pass], records[1]) << "records at 25 s after " << pass << " backward jumps";
    }
  });
}

// A trigger scene 9's script arms for its own time, just before the line of
// the scene that turns deck down's negative off: straight play fires it in
// the next frame's check, after every line of the scene's frame, so the
// negative is on from 46.12 s to the scene's end. So it is after a jump into
// the scene from the logo; the same jump without the line leaves it off.
TEST(ShowJump, ATriggerDueAtItsLinesTimeFiresAfterTheLinesOfThatFrame) {
  const scene_edit edit{"pelja-09.lvs", "posteffect,down,nega,0", "trigger,time,00:00:46.080,posteffect,down,nega,1"};
  const std::vector<jump_play> plays = {{{{2000, "goto,00:00:47.000"}}, nullptr, 53720, 0, edit},
                                        {{{2000, "goto,00:00:47.000"}}, nullptr, 53720, 0}};
  const auto frames = play_all(plays);
  for (size_t i = 0; i < plays.size(); ++i) {
    const bool want = i == 0;
    SCOPED_TRACE(want ? "with the trigger" : "without it");
    each_after_lines(plays[i], frames[i], [want](const frame_sample& f, int) {
      if (f.down_nega != want) {
        ADD_FAILURE() << at_text(f) << ": negative " << int(f.down_nega);
        return false;
      }
      return true;
    });
  }
}

// A script the replay file inserts at scene 22's own time that sets deck
// up's combos changing: after a jump into the scene from the logo the combo
// player changes as straight play's does from there on. The combos it
// changes between are those scene 20 selected, which a jump from the logo
// does not play: a jump from scene 21 shows them, the frames after it
// unlike those of the same jump without the script, as straight play's are.
TEST(ShowJump, AComboScriptAtItsScenesOwnTimeIsInForceAfterAJump) {
#ifdef LV_SHOW_SHORT
  const jump_line from_scene_21[] = {{1600, "goto,00:02:10.000"}, {140000, "goto,00:02:26.800"}};
#else
  const jump_line from_scene_21[] = {{140000, "goto,00:02:26.800"}};
#endif
  const std::vector<jump_line> late(std::begin(from_scene_21), std::end(from_scene_21));
  const std::vector<jump_play> plays = {{{{1600, "goto,00:02:26.800"}}, "00:02:25.920,insert,fx-combo.lvs", 154760, 0},
                                        {late, "00:02:25.920,insert,fx-combo.lvs", 154760, 0},
                                        {late, nullptr, 154760, 0}};
  const auto frames = play_all(plays);
  each_after_lines(plays[0], frames[0], [](const frame_sample& f, int since) {
    if (since >= 1 && !f.up_autochange) {
      ADD_FAILURE() << at_text(f) << ": deck up's combos stand still";
      return false;
    }
    return true;
  });
  std::map<int32_t, uint64_t> without;
  for (const frame_sample& f : frames[2])
    if (f.given == int32_t(late.size())) without[f.t] = f.hash;
  int compared = 0, unlike = 0;
  for (const frame_sample& f : frames[1]) {
    if (f.given != int32_t(late.size()) || f.t < 146880 || !without.count(f.t)) continue;
    ++compared;
    unlike += f.hash != without[f.t];
  }
  EXPECT_GT(compared, 150);
  EXPECT_GT(unlike, compared * 9 / 10) << "frames unlike the jump's without the script";
}

// A trigger in the replay file that ramps the cross fade over 400 ms from
// its time, in a loop (back to 9 s from 12 s, six passes): every pass ramps
// as straight play does, 0 at 10.52 s, 100 at 10.72 s, 200 from 10.92 s.
TEST(ShowJump, ATriggersRampPlaysOnEveryPassOfALoop) {
  const jump_play play{{{12000, "goto,00:00:09.000"}},
                       "00:00:10.000,trigger,time,00:00:10.500,mixer,cross_fade,{for,0,200,50,400}",
                       11200,
                       6};
  const auto frames = play_all({play});
  const std::vector<frame_sample>& s = frames[0];
  ASSERT_FALSE(s.empty());
  EXPECT_TRUE(s.front().replay_listed) << "the list lacks " << play.replay_line;
  ASSERT_GE(s.back().passes, play.passes);
  const std::map<int32_t, int32_t> want = {{10520, 0},   {10640, 50},  {10720, 100},
                                           {10840, 150}, {10920, 200}, {11200, 200}};
  std::map<int32_t, std::map<int32_t, int32_t>> have;  // by pass, the value at each time
  for (const frame_sample& f : s)
    if (want.count(f.t)) have[f.passes][f.t] = f.cross_fade;
  for (int32_t pass = 0; pass <= play.passes; ++pass)
    EXPECT_EQ(have[pass], want) << "cross fade after " << pass << " backward jumps";
}

// The program's own real-time clock, whose frames come when they come: a
// trigger in the replay file flashes once a pass of a loop back to 9 s from
// 12 s (six passes), then of one back to 10.2 s from 11.8 s (six more), and
// the list is as long at every jump of each loop.
TEST(ShowJump, OnTheRealTimeClockATriggerFiresOnceAPass) {
  jump_play play{{{12000, "goto,00:00:09.000"}, {11800, "goto,00:00:10.200", 6}},
                 "00:00:10.000,trigger,time,00:00:10.500,fx_overlay,200-600-400,0-80,flash,",
                 11000,
                 12};
  play.real_time = true;
  const auto frames = play_all({play});
  const std::vector<frame_sample>& s = frames[0];
  ASSERT_FALSE(s.empty());
  ASSERT_GE(s.back().passes, play.passes);
  std::map<int32_t, int> starts;       // by pass
  std::map<int32_t, int32_t> at_jump;  // the list's length in the first frame of each pass
  for (const frame_sample& f : s) {
    if (f.t >= 10000) starts[f.passes] += f.starts;
    if (!at_jump.count(f.passes)) at_jump[f.passes] = f.records;
  }
  for (int32_t pass = 0; pass < play.passes; ++pass) EXPECT_EQ(starts[pass], 1) << "flashes in pass " << pass;
  for (int32_t pass = 2; pass <= 6; ++pass) EXPECT_EQ(at_jump[pass], at_jump[1]) << "the first loop, jump " << pass;
  for (int32_t pass = 8; pass <= 12; ++pass) EXPECT_EQ(at_jump[pass], at_jump[7]) << "the second loop, jump " << pass;
}

// Lines a goto of scene 9's script skips: the script jumps from 47 s to
// 50 s, by a line of its own or a "cmd" line's part, over a line that turns
// deck down's negative on at 48 s and, in one row, a flash at 48.5 s.
// Straight play never runs them, nor does the scene played again when a
// jump lands past the goto, the goto's own or one typed: the frames are
// those of the same play with the goto alone at the same show time, on
// every pass of a loop, and the negative stays off.
const char* const SKIP_GOTO = "00:00:47.000,goto,00:00:50.000";
const char* const SKIP_CMD_GOTO = "00:00:47.000,cmd,goto,00:00:50.000";
const char* const SKIPPED_NEGA = "00:00:48.000,posteffect,down,nega,1";
const char* const SKIPPED_FLASH = "00:00:48.500,fx_overlay,400-2000-400,0-100,flash,";

// Lines at the end of a scene's script.
scene_edit scene_lines(const char* script, const std::vector<const char*>& lines) {
  std::string text;
  for (const char* l : lines) text += (text.empty() ? "" : "\r\n") + std::string(l);
  return {script, nullptr, keep(text)};
}

// The lines at the end of scene 9's script.
scene_edit scene_9(const std::vector<const char*>& lines) { return scene_lines("pelja-09.lvs", lines); }

struct skipped_row {
  const char* name;
  jump_play play;
  size_t reference;  // the play with the goto alone
  int32_t from, to;  // the frames compared in each pass, to included
  int unlike_at_most;
};

// The row's frames of from..to after its lines, in straight play or in
// each pass after the first backward jump, against the reference's of the
// same pass and show time. Neither play shows a frame of the stretch the
// goto skips (a play that lacks the goto would check nothing).
void check_skipped_row(const skipped_row& r, const std::vector<frame_sample>& s,
                       const std::vector<frame_sample>& reference) {
  ASSERT_FALSE(s.empty());
  ASSERT_GE(s.back().passes, r.play.passes);
  EXPECT_LT(s.size(), MAX_FRAMES) << "the play did not end at " << r.play.end_ms;
  const int32_t given = int32_t(r.play.lines.size());
  auto compared = [&r, given](const frame_sample& f) { return f.given == given && f.t >= r.from && f.t <= r.to; };
  auto skipped = [](const frame_sample& f) { return f.t >= 47000 && f.t < 50000; };
  std::map<std::pair<int32_t, int32_t>, uint64_t> hashes;  // by pass and show time
  int in_stretch = 0;
  for (const frame_sample& f : reference) {
    if (compared(f)) hashes[{f.passes, f.t}] = f.hash;
    in_stretch += skipped(f);
  }
  EXPECT_EQ(in_stretch, 0) << "frames of the skipped stretch with the goto alone";
  std::map<int32_t, int> like, nega;  // by pass
  in_stretch = 0;
  for (const frame_sample& f : s) {
    in_stretch += skipped(f);
    if (!compared(f)) continue;
    const auto it = hashes.find({f.passes, f.t});
    like[f.passes] += it != hashes.end() && it->second == f.hash;
    nega[f.passes] += f.down_nega;
  }
  EXPECT_EQ(in_stretch, 0) << "frames of the skipped stretch";
  const int want = (r.to - r.from) / FRAME_MS + 1;
  for (int32_t pass = r.play.passes ? 1 : 0; pass <= r.play.passes; ++pass) {
    std::printf("%s, pass %d: %d of %d frames %d-%d ms as the goto's alone\n", r.name, pass, like[pass], want, r.from,
                r.to);
    EXPECT_GE(like[pass], want - r.unlike_at_most) << "frames as the goto's alone after " << pass << " backward jumps";
    EXPECT_EQ(nega[pass], 0) << "frames with the negative on after " << pass << " backward jumps";
  }
}

// Plays the references and the rows at once and checks each row; returns
// the rows' frames.
std::vector<std::vector<frame_sample>> check_skipped(const std::vector<jump_play>& references,
                                                     const std::vector<skipped_row>& rows) {
  std::vector<jump_play> plays = references;
  for (const skipped_row& r : rows) plays.push_back(r.play);
  auto frames = play_all(plays);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    check_skipped_row(rows[i], frames[references.size() + i], frames[rows[i].reference]);
  }
  frames.erase(frames.begin(), frames.begin() + ptrdiff_t(references.size()));
  return frames;
}

TEST(ShowJump, LinesAGotoOfTheSceneSkipsNeverPlayInStraightPlay) {
  auto straight = [](const std::vector<const char*>& lines) {
    return jump_play{{}, nullptr, 53720, 0, scene_9(lines)};
  };
  const std::vector<jump_play> references = {straight({SKIP_GOTO}), straight({SKIP_CMD_GOTO})};
  const std::vector<skipped_row> rows = {
      {"a goto over the negative", straight({SKIPPED_NEGA, SKIP_GOTO}), 0, 50000, 53720, 4},
      {"a goto over the negative and a flash", straight({SKIPPED_NEGA, SKIP_GOTO, SKIPPED_FLASH}), 0, 50000, 53720, 4},
      {"a cmd goto over the negative", straight({SKIPPED_NEGA, SKIP_CMD_GOTO}), 1, 50000, 53720, 4},
  };
  const auto frames = check_skipped(references, rows);
  // The flash neither starts from the goto on (straight play starts no
  // overlay there) nor runs from a time in the skipped stretch.
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    int starts = 0, skipped = 0;
    for (const frame_sample& f : frames[i]) {
      if (f.t >= 47000) starts += f.starts;
      for (int k = 0; k < f.overlays; ++k) skipped += f.overlay_start[k] >= 47000 && f.overlay_start[k] < 50000;
    }
    EXPECT_EQ(starts, 0) << "overlay starts from 47 s on";
    EXPECT_EQ(skipped, 0) << "frames running an overlay from the skipped stretch";
  }
}

// A jump from the logo past the goto, and a loop back into scene 9 before
// it, typed at 53 s: the line stays in the list, so every pass jumps back
// in the frame of 53 s (the play ends in the frame before it, of the fourth
// pass).
TEST(ShowJump, LinesAGotoOfTheSceneSkipsNeverPlayAfterAJumpPastIt) {
  const jump_play forward{{{2000, "goto,00:00:51.000"}}, nullptr, 53680, 0, scene_9({SKIP_GOTO})};
  const jump_play loop{{{53000, "goto,00:00:46.520"}}, nullptr, 52960, 4, scene_9({SKIP_GOTO})};
  auto with_nega = [](jump_play p) {
    p.scene = scene_9({SKIPPED_NEGA, SKIP_GOTO});
    return p;
  };
  check_skipped({forward, loop}, {{"a jump from the logo", with_nega(forward), 0, 51040, 53680, 7},
                                  {"a loop back before the goto", with_nega(loop), 1, 50000, 52960, 7}});
}

}  // namespace

namespace {

// How many of a play's frames at show times from..to (both included) after
// its lines, on the given pass, have the hash the other play shows at the
// same pass and time, and how many there are.
struct likeness {
  int alike = 0, frames = 0;
};
likeness alike_frames(const jump_play& play, const std::vector<frame_sample>& s, const std::vector<frame_sample>& other,
                      int pass, int32_t from, int32_t to) {
  std::map<int32_t, uint64_t> hashes;
  for (const frame_sample& f : other)
    if (f.passes == pass && f.t >= from && f.t <= to && !f.jump) hashes[f.t] = f.hash;
  likeness l;
  for (const frame_sample& f : s) {
    if (f.given < int32_t(play.lines.size()) || f.passes != pass || f.t < from || f.t > to || f.jump) continue;
    ++l.frames;
    const auto it = hashes.find(f.t);
    l.alike += it != hashes.end() && it->second == f.hash;
  }
  return l;
}

// Each play and its twin, the same play with `twin_scene` in place of its
// first scene edit (without the line a row watches), all played at once.
struct twin_frames {
  std::vector<frame_sample> play, twin;
};
std::vector<twin_frames> play_beside_twins(const std::vector<jump_play>& plays, const scene_edit& twin_scene) {
  std::vector<jump_play> all;
  for (const jump_play& p : plays) {
    all.push_back(p);
    all.push_back(p);
    all.back().scene = twin_scene;
  }
  auto frames = play_all(all);
  std::vector<twin_frames> out;
  for (size_t i = 0; i + 1 < frames.size(); i += 2) out.push_back({std::move(frames[i]), std::move(frames[i + 1])});
  return out;
}

// A key line a show's author adds to scene 9: Ctrl and Space on deck down,
// whose effect chain then turns its negative on (the scene turns it off at
// its start).
const char* const KEY_NEGA = "00:00:48.000,key_down,down,lctrl+space";
const scene_edit JUMP_FROM_SCENE_8 = {"pelja-08.lvs", nullptr, "00:00:40.000,goto,00:00:50.000"};

// A key line's play against the same play without it: the frames of from..to
// on each pass from first_pass on that differ, at least `differ` of them,
// all with deck down's negative on unless the key changes something else.
struct key_row {
  const char* name;
  jump_play play;
  int32_t from, to;
  int first_pass;
  int differ;
  bool negative = true;
};

void check_key_rows(const std::vector<key_row>& rows) {
  std::vector<jump_play> plays;
  for (const key_row& r : rows) plays.push_back(r.play);
  const auto frames = play_beside_twins(plays, {});
  for (size_t i = 0; i < rows.size(); ++i) {
    const key_row& r = rows[i];
    SCOPED_TRACE(r.name);
    const auto& with_key = frames[i].play;
    ASSERT_FALSE(with_key.empty());
    ASSERT_GE(with_key.back().passes, r.play.passes);
    for (int pass = r.first_pass; pass <= r.play.passes; ++pass) {
      const likeness l = alike_frames(r.play, with_key, frames[i].twin, pass, r.from, r.to);
      int nega = 0;
      for (const frame_sample& f : with_key)
        nega += f.passes == pass && f.t >= r.from && f.t <= r.to && !f.jump && f.down_nega;
      std::printf("%s, pass %d: %d of %d frames %d-%d ms differ from the play without the key line, %d with the "
                  "negative on\n",
                  r.name, pass, l.frames - l.alike, l.frames, r.from, r.to, nega);
      EXPECT_GE(l.frames - l.alike, r.differ) << "after " << pass << " backward jumps";
      if (r.negative) {
        EXPECT_EQ(nega, l.frames) << "frames with the negative on after " << pass << " backward jumps";
      }
    }
  }
}

}  // namespace

// The plays below come to the scene they watch by a line typed in the logo
// (at 2 s) that jumps to just after the start of that scene or of the one
// before it: the same in a row's play and in the play it is compared with,
// and shorter than straight play from the start.
constexpr const char* INTO_SCENE_4 = "goto,00:00:19.300";
constexpr const char* INTO_SCENE_8 = "goto,00:00:38.500";
constexpr const char* INTO_SCENE_9 = "goto,00:00:46.200";

// A key line of scene 9 reached by a jump from before it, the show's own
// goto in scene 8 or one typed in the logo: the jump plays the scene again
// as straight play had it at the new time, the key's negative included.
TEST(ShowJump, AKeyLinesEffectIsThereAfterAJumpFromBeforeIt) {
  jump_play by_goto{{{2000, INTO_SCENE_8}}, nullptr, 53720, 0, scene_9({KEY_NEGA})};
  by_goto.more_scenes = {JUMP_FROM_SCENE_8};
  const jump_play typed{{{2000, "goto,00:00:50.000"}}, nullptr, 53720, 0, scene_9({KEY_NEGA})};
  check_key_rows({{"scene 8's goto", by_goto, 50040, 53720, 0, 85}, {"a typed goto", typed, 51000, 53720, 0, 60}});
}

// The key line after scene 9's own line that turns the negative off, in a
// loop typed at 53 s back to 48.52 s: every pass plays the scene's line and
// the key after it, so the negative is on in every pass.
TEST(ShowJump, AKeyLinesEffectIsThereOnEveryPassOfALoop) {
  const jump_play loop{{{2000, INTO_SCENE_9}, {53000, "goto,00:00:48.520"}}, nullptr, 52960, 4, scene_9({KEY_NEGA})};
  check_key_rows({{"a loop back past the key line", loop, 49000, 52960, 1, 90}});
}

// Two gotos in scene 9 and the negative between them: the first skips
// 47 s to 49 s, the negative comes on at 48 s, the second skips 50 s to
// 51 s. A jump into the first one's stretch (typed at 2 s, or scene 8's
// own goto) plays the lines from its landing on, the negative among them,
// and the second goto's jump, which plays the scene again, keeps them: the
// frames after it are those of the same play without the first goto.
TEST(ShowJump, ASecondGotoAfterAJumpIntoTheFirstsStretchKeepsWhatPlayedThere) {
  const char* first = "00:00:47.000,goto,00:00:49.000";
  const char* nega = "00:00:48.000,posteffect,down,nega,1";
  const char* second = "00:00:50.000,goto,00:00:51.000";
  jump_play typed{{{2000, "goto,00:00:47.520"}}, nullptr, 53720, 0, scene_9({first, nega, second})};
  jump_play by_goto{{{2000, INTO_SCENE_8}}, nullptr, 53720, 0, scene_9({first, nega, second})};
  by_goto.more_scenes = {{"pelja-08.lvs", nullptr, "00:00:40.000,goto,00:00:47.520"}};
  const std::vector<jump_play> plays = {typed, by_goto};
  const auto frames = play_beside_twins(plays, scene_9({nega, second}));
  const char* names[] = {"a typed goto", "scene 8's goto"};
  for (size_t i = 0; i < plays.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const likeness l = alike_frames(plays[i], frames[i].play, frames[i].twin, 0, 51000, 53720);
    int nega_on = 0, at_51 = 0;
    for (const frame_sample& f : frames[i].play) {
      nega_on += f.t >= 51000 && f.t <= 53720 && !f.jump && f.down_nega;
      at_51 += f.jump && f.t == 51000;
    }
    std::printf("%s: %d of %d frames 51000-53720 ms as without the first goto, %d with the negative on\n", names[i],
                l.alike, l.frames, nega_on);
    EXPECT_EQ(at_51, 1) << "jumps to 51 s";
    EXPECT_GE(l.alike, 60);
    EXPECT_EQ(nega_on, l.frames);
  }
}

// A goto in scene 9 skips 47 s to 49 s, and a line in its stretch queues
// the negative for 49.5 s, past it: a sequence's last step, or a "cmd"
// line's later part. A jump typed at 2 s lands in the stretch before the
// line, which plays: the negative comes on at 49.5 s. A loop typed at 53 s
// back before the goto then skips the line on every pass, as straight play
// does: what it queued in the first pass never plays, and the frames of
// every later pass are those of the same play without the line.
TEST(ShowJump, WhatALineInAGotosStretchQueuedPlaysOnlyInThePassItPlayedIn) {
  const char* skip = "00:00:47.000,goto,00:00:49.000";
  const char* lines[] = {"00:00:47.500,posteffect,down,nega,{for,0,1,1,2000}",
                         "00:00:47.500,cmd,+2000,posteffect,down,nega,1"};
  const char* names[] = {"a sequence", "a cmd line"};
  std::vector<jump_play> plays;
  for (const char* l : lines)
    plays.push_back(
        {{{2000, "goto,00:00:47.200"}, {53000, "goto,00:00:46.520"}}, nullptr, 52960, 3, scene_9({skip, l})});
  const auto frames = play_beside_twins(plays, scene_9({skip}));
  for (size_t i = 0; i < plays.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_GE(frames[i].play.back().passes, 3);
    for (int pass = 0; pass <= 3; ++pass) {
      // (The first pass's frames come before the loop's line is typed.)
      const likeness l = alike_frames(plays[i], frames[i].play, frames[i].twin, pass, 49600, 52960);
      int in_pass = 0, nega = 0;
      for (const frame_sample& f : frames[i].play)
        if (f.passes == pass && f.t >= 49600 && f.t <= 52960 && !f.jump) {
          ++in_pass;
          nega += f.down_nega;
        }
      std::printf("%s, pass %d: %d of %d frames 49600-52960 ms as without the line, %d of %d with the negative on\n",
                  names[i], pass, l.alike, l.frames, nega, in_pass);
      if (pass == 0) {
        EXPECT_GE(in_pass, 80);
        EXPECT_EQ(nega, in_pass) << "the pass the line played in";
      } else {
        EXPECT_EQ(nega, 0) << "after " << pass << " backward jumps";
        EXPECT_GE(l.alike, 75) << "after " << pass << " backward jumps";
      }
    }
  }
}

// Scene 5 keeps scene 4's picture source on deck up (its own line for deck
// up left out) and steps it to its next picture bank at 24 s; scene 4's own
// goto skips from 20 s to 25 s, and a typed jump from 23.2 s to 25 s jumps
// inside scene 5: the jump plays scene 5 again with the key, which the
// source gets once, as in straight play.
TEST(ShowJump, AKeyLineToASourceItsSceneKeepsActsAfterAJumpFromBeforeIt) {
  const scene_edit keep_up = {"pelja-05.lvs", "source,up,", nullptr};
  const scene_edit key = {"pelja-05.lvs", nullptr, "00:00:24.000,key_down,up,w"};
  const scene_edit skip = {"pelja-04.lvs", nullptr, "00:00:20.000,goto,00:00:25.000"};
  jump_play by_goto{{{2000, INTO_SCENE_4}}, nullptr, 26840, 0, key};
  by_goto.more_scenes = {keep_up, skip};
  jump_play typed{{{2000, INTO_SCENE_4}, {23200, "goto,00:00:25.000"}}, nullptr, 26840, 0, key};
  typed.more_scenes = {keep_up};
  const std::vector<jump_play> plays = {by_goto, typed};
  const auto frames = play_beside_twins(plays, {});
  const char* names[] = {"scene 4's goto", "a typed goto"};
  for (size_t i = 0; i < plays.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const likeness l = alike_frames(plays[i], frames[i].play, frames[i].twin, 0, 25040, 26840);
    std::printf("%s: %d of %d frames 25040-26840 ms differ from the play without the key line\n", names[i],
                l.frames - l.alike, l.frames);
    EXPECT_GE(l.frames - l.alike, 40);
  }
}

namespace {

// The key line of Ctrl and Space on deck down, which turns its negative
// on, added to scene 7, whose chain lines set other effects, and to scene
// 17, whose chain line sets the mirror.
const char* const KEY_NEGA_7 = "00:00:33.000,key_down,down,lctrl+space";
const char* const KEY_NEGA_17 = "00:01:49.000,key_down,down,lctrl+space";
constexpr const char* INTO_SCENE_7 = "goto,00:00:30.800";

}  // namespace

// Scene 7's and scene 17's own goto after the key line jumps forward and
// plays the scene again, which sets the chain again but leaves the
// negative as the key left it: the frames after the jump show it, as
// straight play of the lines does.
TEST(ShowJump, AKeyLinesEffectStaysWhenItsScenesGotoPlaysItAgain) {
  jump_play scene_7{{{2000, INTO_SCENE_7}}, nullptr, 38360, 0, {"pelja-07.lvs", nullptr, KEY_NEGA_7}};
  scene_7.more_scenes = {{"pelja-07.lvs", nullptr, "00:00:34.000,goto,00:00:35.000"}};
  jump_play scene_17{{{2000, "goto,00:01:47.600"}}, nullptr, 114960, 0, {"pelja-17.lvs", nullptr, KEY_NEGA_17}};
  scene_17.more_scenes = {{"pelja-17.lvs", nullptr, "00:01:50.000,goto,00:01:51.000"}};
  check_key_rows({{"scene 7's goto from 34 s to 35 s", scene_7, 35040, 38360, 0, 80},
                  {"scene 17's goto from 110 s to 111 s", scene_17, 111040, 114960, 0, 90}});
}

// The key lines with a goto of their scene that loops back past them:
// scene 7's negative, looped from 37 s to 34 s; scene 9's gray (right Ctrl
// and G) after its line that turns the negative off, looped from 50 s to
// 48.52 s; scene 5's negative after a line that sets the blur, looped from
// 26 s to 24.52 s. Every pass shows the key's effect.
TEST(ShowJump, AKeyLinesEffectStaysOnEveryPassOfItsScenesLoop) {
  jump_play scene_7{{{2000, INTO_SCENE_7}}, nullptr, 36960, 3, {"pelja-07.lvs", nullptr, KEY_NEGA_7}};
  scene_7.more_scenes = {{"pelja-07.lvs", nullptr, "00:00:37.000,goto,00:00:34.000"}};
  jump_play gray{
      {{2000, INTO_SCENE_9}}, nullptr, 49960, 3, {"pelja-09.lvs", nullptr, "00:00:48.000,key_down,down,rctrl-g"}};
  gray.more_scenes = {{"pelja-09.lvs", nullptr, "00:00:50.000,goto,00:00:48.520"}};
  jump_play scene_5{{{2000, "goto,00:00:23.100"}}, nullptr, 25960, 4,
                    {"pelja-05.lvs", nullptr, "00:00:24.000,key_down,down,lctrl-space"}};
  scene_5.more_scenes = {
      scene_lines("pelja-05.lvs", {"00:00:23.500,posteffect,down,blur,1", "00:00:26.000,goto,00:00:24.520"})};
  check_key_rows({{"scene 7's loop from 37 s to 34 s", scene_7, 34040, 36960, 1, 70},
                  {"scene 9's gray, looped from 50 s to 48.52 s", gray, 48560, 49960, 1, 32, false},
                  {"scene 5's negative after a blur line, looped from 26 s to 24.52 s", scene_5, 24560, 25960, 1, 32}});
}

// Scene 9 puts picblur on deck up with its own line; a key line turns its
// fire on at 48 s, and a loop typed at 53 s goes back to 48.52 s. Every
// pass puts the source anew, and the key, played again, reaches it once:
// the fire is on in every pass (twice would turn it off again, and the
// frames would be those of the play without the key line).
TEST(ShowJump, AKeyLineReachesTheSourceItsSceneLinePutsAgainOnce) {
  const jump_play loop{
      {{2000, INTO_SCENE_9}, {53000, "goto,00:00:48.520"}}, nullptr, 52960, 3, scene_9({"00:00:48.000,key_down,up,e"})};
  check_key_rows({{"a loop back past the key line", loop, 49000, 52960, 1, 90, false}});
}

namespace {

// A goto of scene 5 timed 40 ms before the scene's start (or earlier, or
// relative to its line) jumps to 25.5 s over a cross fade of 7 at 23.5 s,
// the negative at 24 s and a flash at 25 s.
const char* const EARLY_STRETCH_5[] = {"00:00:23.500,mixer,cross_fade,7", "00:00:24.000,posteffect,down,nega,1",
                                       "00:00:25.000,fx_overlay,400-2000-400,0-100,flash,"};

// A row's frames from..to (after its lines) against its reference's of the
// same time, at most `unlike_at_most` apart, each with the scene's cross
// fade of 128, the negative off, and no overlay running from a time in the
// stretch's part before the landing.
struct early_row {
  const char* name;
  jump_play play;
  size_t reference;
  int32_t from, to;
  int unlike_at_most;
  int32_t skipped_from, skipped_to;
};
void check_early_rows(const std::vector<jump_play>& references, const std::vector<early_row>& rows) {
  std::vector<jump_play> plays = references;
  for (const early_row& r : rows) plays.push_back(r.play);
  const auto frames = play_all(plays);
  for (size_t i = 0; i < rows.size(); ++i) {
    const early_row& r = rows[i];
    SCOPED_TRACE(r.name);
    const auto& s = frames[references.size() + i];
    ASSERT_FALSE(s.empty());
    const likeness l = alike_frames(r.play, s, frames[r.reference], 0, r.from, r.to);
    int other_fade = 0, nega = 0, skipped = 0;
    for (const frame_sample& f : s) {
      if (f.given < int32_t(r.play.lines.size()) || f.t < r.from || f.t > r.to || f.jump) continue;
      other_fade += f.cross_fade != 128;
      nega += f.down_nega;
      for (int k = 0; k < f.overlays; ++k)
        skipped += f.overlay_start[k] >= r.skipped_from && f.overlay_start[k] < r.skipped_to;
    }
    std::printf("%s: %d of %d frames %d-%d ms as without the stretch's lines\n", r.name, l.alike, l.frames, r.from,
                r.to);
    EXPECT_GE(l.frames, (r.to - r.from) / FRAME_MS);
    EXPECT_GE(l.alike, l.frames - r.unlike_at_most);
    EXPECT_EQ(other_fade, 0) << "frames with another cross fade";
    EXPECT_EQ(nega, 0) << "frames with the negative on";
    EXPECT_EQ(skipped, 0) << "frames running an overlay from the skipped stretch";
  }
}

}  // namespace

// The scene's insert queues the goto behind itself; it plays in the next
// frame and skips the stretch, and the scene its jump plays again keeps the
// stretch skipped: the frames after its target are those of the same data
// without the three lines.
TEST(ShowJump, AGotoTimedBeforeItsScenesStartSkipsItsStretch) {
  auto with = [](const char* go, bool lines) {
    std::vector<const char*> all = {go};
    if (lines) all.insert(all.end(), std::begin(EARLY_STRETCH_5), std::end(EARLY_STRETCH_5));
    return jump_play{{{2000, INTO_SCENE_4}}, nullptr, 26800, 0, scene_lines("pelja-05.lvs", all)};
  };
  const char* go = "00:00:23.000,goto,00:00:25.500";
  check_early_rows({with(go, false)},
                   {{"40 ms before the scene", with(go, true), 0, 25540, 26800, 2, 23000, 25500},
                    {"at 22 s", with("00:00:22.000,goto,00:00:25.500", true), 0, 25540, 26800, 2, 22000, 25500},
                    {"relative to its line", with("00:00:23.000,goto,+2500", true), 0, 25540, 26800, 2, 23000, 25500}});
}

// The same over scene 9's start, and a typed jump into scene 5's stretch:
// the lines before the landing never play, the flash after it does.
TEST(ShowJump, AGotoTimedBeforeItsScenesStartSkipsItsStretchAfterAJump) {
  const char* go_9 = "00:00:46.000,goto,00:00:47.500";
  const char* nega_9 = "00:00:46.500,posteffect,down,nega,1";
  const char* flash_9 = "00:00:47.000,fx_overlay,400-2000-400,0-100,flash,";
  const jump_play scene_9_ref{{{2000, INTO_SCENE_8}}, nullptr, 50000, 0, scene_9({go_9})};
  const jump_play scene_9_row{{{2000, INTO_SCENE_8}}, nullptr, 50000, 0, scene_9({go_9, nega_9, flash_9})};
  const std::vector<jump_line> into = {{2000, "goto,00:00:24.500"}};
  const jump_play landing_ref{into, nullptr, 26800, 0, scene_lines("pelja-05.lvs", {EARLY_STRETCH_5[2]})};
  const jump_play landing_row{into, nullptr, 26800, 0,
                              scene_lines("pelja-05.lvs", {"00:00:23.000,goto,00:00:25.500", EARLY_STRETCH_5[0],
                                                           EARLY_STRETCH_5[1], EARLY_STRETCH_5[2]})};
  check_early_rows({scene_9_ref, landing_ref},
                   {{"scene 9's, 80 ms before the scene", scene_9_row, 0, 47540, 50000, 2, 46000, 47500},
                    {"a typed jump into scene 5's stretch", landing_row, 1, 24540, 26800, 2, 23000, 24500}});
}
