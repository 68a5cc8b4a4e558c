// A jump of the record clock compared with straight play, over small shows
// made from seeds. Each show is played twice, frame by frame as the engine's
// frame plays it (time triggers, the preset tick, the records, then the
// mixer's transition and overlays): once straight, and once with "goto"
// lines typed at chosen frames and a "goto" record in the list that loops
// back. The show's own lines may jump too (skips forward over stretches,
// one or two a scene), and keys are pressed at chosen times in both plays.
//
// A show: a timeline of three to five scenes, and over it scripts that a
// records file layers at the scenes' times and between them (some in front
// of the scene's record of the same time, some behind it), nested inserts
// two deep, "cmd" lines of several parts, a preset, an "insert_rand" over a
// folder of scripts alike but for a log line, time, instrument and key
// triggers, log lines, sequences ("{for,...}" groups) in scene lines and in
// what triggers fire, "cmd" lines that triggers fire, key and pointer lines
// that send an event to a deck's source (which counts the events it got
// since a line put it) and its effect chain, some right after a line that
// sets what they change, a key trigger's "trigger_remove", lines of a
// scene timed before its start, and jumps of the show's own. Time triggers
// and presets are due at their lines' own time too, with lines around them
// that set what they set. Every road sets values and starts overlays and
// transitions. Lines lie on the 40 ms grid (a sequence's steps between), no
// line of a scene lies in the next one (but those timed before a scene's
// start, which lie after the scene before's lines), and every one-shot
// ends before the next scene starts.
//
// A deck's effect chain keeps several settings (fake_chain): three
// switches, which a "posteffect" line sets one at a time and a key pressed
// to the chain flips (one switch a key, by its letter), and a count of the
// key releases and pointer events the chain got, which only its own line
// resets. What a jump does not rebuild (values an earlier scene set) is
// kept out of the comparison. Every scene script sets every mixer value,
// at the scene's own time, and puts the decks' sources anew; of the chains'
// settings its start sets some, and its lines (by every road) set and flip
// only those, and count where its start resets the count or from its own
// count line on (a line of the scene's script itself, right before an
// event it counts). So a frame compares, of the chains, the settings the
// scene in force sets at its start, and the count from the line that last
// reset it in the scene. A deck may have a switch besides that no line
// sets and the key lines of one scene alone flip, each right after a line
// that sets another setting of the chain, before the scene's own goto
// where it has one (which plays the scene again past them); the loop and
// some typed jumps land in that scene past them too. Where straight play
// has played them, the switch has flipped once each, in every scene: it
// is compared as long as they have played as straight play plays them
// (key_watch), which ends where a jump lands at or before one of them that
// may have played (it plays on time again and flips the switch once more,
// as a loop's pass does) or lands past their scene before each surely
// played. A key or pointer line that a jump plays again must leave the
// chain as straight play does: a line before it in the show that changed
// what it changes makes it go again, else what it changed holds or is
// taken back. The engine sees a line change a setting only where the value
// changes: a line setting the value a setting already has leaves the key's
// last play standing, which is right where every pass leaves the same value
// before the key. A line in a goto's stretch plays in some passes and not
// in others, so a setting one line of the scene's stretches changes no
// other line of the scene changes (LV_JUMP_WITH=stretchset lifts that).
//
// The show's own jumps: one or two gotos forward in a scene, each by a line
// of the scene, of a layered script, a "cmd" line's part, a trigger's line
// (armed earlier, due at the jump's time) or a script the scene inserts.
// Two of a scene come in three shapes: the second's line after the first's
// target (following), the second's line and target inside the first's
// stretch (nested), or its line inside and its target past it
// (overlapping). The first's line (a scene line, a "cmd" line or an
// insert) may be timed before the scene's start (below). The stretches
// they skip hold lines of the scene of their own (values, sequences,
// one-shots, a log line, key and pointer lines, a "trigger_remove", a
// nested script of such lines at its own time, and a nested script, a
// "cmd" line or a pick of lines of other roads at later times) and nothing
// else: straight play never plays those of the stretches it skips (a
// second goto whose line lies in the first's stretch among them; the lines
// from the first's target on then play). What a line there queues for a
// later time lies outside the stretches of the gotos after the line (a
// sequence's steps end before the next goto's line): a jump into a stretch
// lets the line play, and a later pass that skips it again must play none
// of it. Jumps land inside those stretches and on their lines' times, but
// never before a key's press nor while its one-shot runs.
//
// Lines of a scene timed before its start (a value, a log line, a key or
// pointer line, and the scene's first goto) carry a time stamp between the
// scene before's last lines and the scene's time, and come last in the
// script (a stamp sets the time the "+ms" steps after it count from). The
// scene's insert queues them behind itself: straight play plays them in
// the frame after the scene's first, before that frame's lines, in time
// order, and a jump that plays the scene again plays them at the same
// point of its walk. So a goto timed so stands for one at that frame's
// time (its `from`), whose stretch begins there: straight play skips the
// lines from that frame to its target (those of the scene's first frame
// have played), a jump that lands past that frame plays it again with its
// skip cut at the landing, as any goto's, and the scene's other lines timed
// so come before it (what comes behind it, its skip passes over). A "cmd"
// line's goto and an insert's come behind that frame's lines, and on the
// uneven clock that frame comes up to two steps after the scene's time:
// there the stretch begins later (own_jumps). A jump back to before them
// after they played leaves them to the scene, which plays them there
// again. Faults of the engine's keep roads out, which LV_JUMP_WITH brings
// back: nothing plays the first scene's lines timed so, whose records are
// the list's first, so no scene but a later one has them; a jump that
// lands after the first of a scene's such lines, up to the frame after the
// scene's first, plays them not again; and one that lands at or before
// that frame while they wait to play there leaves them to play at their
// own time, before the scene. After either, early_watch keeps that scene's
// frames from its first such line on, and the log lines of the passes that
// reach them, out of the comparison.
//
// Two clocks. On the grid the frames come every 40 ms from 0 and every
// jump lands on the grid: after every jump, from the frame after the jump's
// own on, the decks' sources and the input events each counts, the
// settings of their effect chains a frame compares (above), the mixer
// values and the one-shot effects running (each overlay by name and the
// scene transition, with the time each started) must be what the jump's
// reference (below) has at the same record-clock time, and the log lines
// between two jumps those the reference writes over the same stretch. Off
// the grid the loop's target and the typed jumps' lie between the frames,
// and the frames come at uneven steps of 25 to 55 ms that depend on the
// clock alone (as the real-time clock gives them), so that every pass of
// the loop plays the same frames: there no reference gives a frame to
// compare with, and each full pass of the loop (one no typed jump broke
// into) must show what the pass before it showed, frame by frame (a
// one-shot's start up to a step apart), and write the same log lines. On
// both clocks the clock moves on after every jump, and from the loop's
// third pass on the list is as long at every pass's jump as at the pass
// before.
//
// The references owe nothing to the jump's replay: each is straight play
// of a show. Straight play itself plays as the same show with the lines it
// skips deleted (the jumps kept), frame by frame and log line by log line.
// A jump that lands inside a stretch straight play skips leaves that
// stretch's lines from the landing on to play, and they stay played when a
// later jump plays the scene again (a goto of the scene, a jump back into
// it after the goto's line): the goto's skip ends where the landing cut it
// until a jump back to its line or before it. The test follows where each
// goto's skip ends over the play, as a goto played again keeps it, and the
// reference of a jump after which one of the scene's skips is cut (every
// pass of a loop that lands in a stretch) is straight play of the show
// without those gotos and without their stretches' lines before where
// their skips end (the lines from there on stay, and so do the other gotos
// whose lines lie there); of any other jump, straight play. One play of a
// reference show serves a cut in each scene and the lines straight play
// skips in the others. Straight play ends within a bound of frames, or
// fails.
//
// A failing seed prints its show (the records text, the scenes, every
// script and preset, the lines typed, the keys pressed, the clock), the
// first frame that differs with what differs and the reference it differs
// from, and the jumps before it. LV_JUMP_SEED=n plays seed n alone and
// prints its show, failing or not; LV_JUMP_SEEDS=a-b plays seeds a to b;
// LV_JUMP_WITHOUT (below) leaves roads out of the shows to narrow a
// difference down.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/base/crt.h"
#include "core/base/datapack.h"
#include "core/base/log.h"
#include "core/config/engine_settings.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/script/cmdline.h"
#include "core/script/interp.h"
#include "core/script/player.h"
#include "core/script/records.h"
#include "core/script/triggers.h"
#include "core/startup/clock.h"
#include "mixer/control/presets.h"
#include "mixer/finish/overlays.h"
#include "mixer/finish/transitions.h"
#include "mixer/mixer.h"
#include "tests/mixer/control/control_fixture.h"
#include "tests/support/deck_fakes.h"

namespace jump_generated {

constexpr int32_t FRAME_MS = 40;
// A scene's lines and one-shots end this long before the next scene.
constexpr int32_t SCENE_MARGIN_MS = 80;
// About as long in the sanitizer build as the fewer roads took before.
constexpr uint32_t SEEDS = 4000;
constexpr int OFF_GRID_PERCENT = 30;
// Failing seeds whose whole show is printed, then those whose first
// difference is printed; the rest are only counted.
constexpr int SHOWS_PRINTED = 5;
constexpr int DIFFERENCES_PRINTED = 50;

constexpr const char* SOURCE_NAMES[] = {"noise", "picwave", "plasma", "tunnel"};
constexpr const char* MIX_VALUES[] = {"cross_fade", "cross_fade2", "brightness", "contrast"};
constexpr const char* CHAIN_DECKS[] = {"down", "up"};  // DECK_DOWN, DECK_UP
// Overlays whose parameter needs nothing loaded ("pic" reads the picture
// cache).
constexpr const char* OVERLAY_NAMES[] = {"fade", "flash", "rgb_split", "fft_osci", "fft_hex", "fft_lines"};
constexpr const char* FADE_KINDS[] = {"cross", "adds"};
constexpr const char* SWITCH_WORDS[] = {"unset", "off", "on"};
// Each scene strikes instruments of its own, two at most: a trigger an
// earlier scene installed stays, and must not see them. So with the keys.
constexpr int FIRST_INSTRUMENT = 10;
// The longest line a script gets, its time prefix ("+ms," or a time stamp)
// aside.
constexpr size_t LINE_ROOM = REC_LINE_MAX - 1 - REC_STAMP_LEN - 1;

// The registry: four sources with a small state block, whose first byte
// counts the input events the source got since it was put on its deck.
uint8_t source_template[4];
void fake_source(uint8_t msg, source_call* rec) {
  rec->state_size = sizeof source_template;
  rec->default_state = source_template;
  if (msg == MSG_INPUT && rec->state) ++static_cast<uint8_t*>(rec->state)[0];
}
source_row registry[] = {
    {fake_source, "noise", "noise", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {fake_source, "picwave", "picwave", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {fake_source, "plasma", "plasma", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {fake_source, "tunnel", "tunnel", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0},
};

// The post-effects module stands in as a chain that keeps, in the deck's
// own chain block, one byte a setting. The first three are switches (0
// never set, 1 off, 2 on): a "posteffect,<deck>,<name>,<on|off>" line
// reaches it as "<name>,<value>" and sets that one, and a key pressed to the
// chain flips one of them (by its letter: a, d, g ... the first, b, e ...
// the second, c, f ... the third). The last counts the key releases and
// pointer events the chain got since its own line, "count,0", reset it. No
// line sets more than its own setting.
constexpr const char* SETTINGS[] = {"blur", "mirror", "invert", "count"};
constexpr size_t SWITCHES = 3;
constexpr size_t COUNT = 3;
constexpr size_t CHAIN_SETTINGS = std::size(SETTINGS);
constexpr uint8_t COUNT_BIT = 1u << COUNT;
uint8_t chain_template[CHAIN_SETTINGS];
void fake_chain(uint8_t msg, source_call* rec) {
  rec->state_size = sizeof chain_template;
  rec->default_state = chain_template;
  if (!rec->state) return;
  auto* state = static_cast<uint8_t*>(rec->state);
  if (msg == MSG_INPUT) {
    if (input.type == 2 && input.key >= 'A' && input.key <= 'Z') {
      uint8_t& flipped = state[size_t(input.key - 'A') % SWITCHES];
      flipped = flipped == 2 ? 1 : 2;
    } else {
      ++state[COUNT];
    }
    return;
  }
  if (msg != MSG_APPLY_LINE || !rec->line) return;
  const std::string line = rec->line;
  const size_t comma = line.find(',');
  if (comma == std::string::npos) return;
  for (size_t i = 0; i < CHAIN_SETTINGS; ++i)
    if (line.compare(0, comma, SETTINGS[i]) == 0) state[i] = i == COUNT ? 0 : line.substr(comma + 1) == "on" ? 2 : 1;
}

// Every log line, and those that mean the show itself is broken (a script
// or source not found, a bad trigger): the test's fault, not the jump's. An
// "insert_rand" pick's own line reads as "pick": a pick is random, and a
// jump picks anew.
std::vector<std::string> alarms;
std::vector<std::string> logged;
void watch_log(const char* message) {
  const std::string m = message;
  logged.push_back(m.rfind("pick ", 0) == 0 ? "pick" : m);
  for (const char* word : {"not found", "can't", "bad trigger", "no *.lvs", "ERROR", "error", "unknown"})
    if (m.find(word) != std::string::npos) alarms.push_back(m);
}

// LV_JUMP_WITHOUT leaves roads out of the shows, to narrow a difference
// down: a comma list of nest, rand, cmd, timer, strike, preset, layered,
// overlay, fade, log, brace (sequences), around (lines around a trigger or
// a preset due at its line's time), key, input (key and pointer lines),
// keyafter (a key or pointer line right after a line that sets what it
// changes), keyonly (a switch that key lines of one scene alone flip),
// some (a scene's start sets only some of the chains' settings; without
// it, all but a key-only switch), countline (a count line where the
// scene's start leaves the count), early (lines of a scene timed before
// its start), earlygoto (a scene's first goto timed so), remove (a key
// trigger's "trigger_remove"), goto (the show's own jumps), twogoto (a
// scene's second one), skipped (lines in the stretches they skip), later
// (lines there that queue records for later times: sequences, nested
// scripts of any road), inside (jumps landing inside those stretches),
// loop, back (typed jumps back), forward (typed jumps forward), within
// (jumps inside the scene on show), offgrid (the uneven clock).
// LV_JUMP_WITH lets the shows take roads the engine does not yet play as
// straight play does, and that are left out for it (a comma list):
// beforestart (the frames and log lines early_watch keeps out are
// compared), firstscene (the first scene's lines, and its first goto, may
// be timed before its start too), stretchset (other lines of a scene
// change a chain setting a line of its stretches changes: may_change).
bool opted(const char* road) {
  const char* list = std::getenv("LV_JUMP_WITH");
  return list && ("," + std::string(list) + ",").find("," + std::string(road) + ",") != std::string::npos;
}

bool with(const char* road) {
  const char* without = std::getenv("LV_JUMP_WITHOUT");
  if (!without) return true;
  const std::string list = "," + std::string(without) + ",";
  return list.find("," + std::string(road) + ",") == std::string::npos;
}

std::string stamp(int32_t ms) {
  char text[REC_STAMP_SIZE];
  rec_time_format(text, ms);
  return text;
}

// ---------------------------------------------------------------------------
// The shows.

struct line_at {
  int32_t offset;  // from the script's start
  std::string text;
};

struct text_file {
  std::string name;
  std::string text;
};

struct own_insert {
  int32_t at;
  std::string cmd;  // "insert" or "insert+"
  std::string name;
  int jump = -1;  // the show's own goto whose line the script holds, or -1
};

struct typed_line {
  int frame;  // typed after this frame of the play with jumps
  int32_t target;
};

struct key_press {
  int32_t at;  // pressed after the frame that reaches this time
  char key;
};

struct span {
  int32_t from, to;  // both included
  bool holds(int32_t t) const { return t >= from && t <= to; }
};

// A jump of the show's own: a goto forward from `from` to `to` in the scene
// at `scene`. Its stretch's lines lie from `first` on (behind a scene line's
// goto at its own time; past the step a "cmd" line's or a trigger's goto
// may come late by on the uneven clock). One whose line is timed before
// its scene's start (`early`, at `line`) plays in the frame after the
// scene's first: `from` is that frame's time on the grid.
struct own_goto {
  int32_t scene, from, to, first;
  int road;  // 0 a scene line, 1 a layered script, 2 a "cmd" line's part, 3 an inserted script, 4 a trigger's line
  bool early = false;
  int32_t line = 0;  // an early one's time stamp
};
constexpr const char* GOTO_ROADS[] = {"a scene line", "a layered script", "a \"cmd\" line's part",
                                      "an inserted script", "a time trigger's line"};

// A line of a scene script at its time: one of a stretch a goto skips, or
// the line that gives the show's own goto `jump` (for a trigger, the line
// that arms it), or any other.
struct scene_line {
  int32_t at;
  std::string text;
  int jump = -1;
  bool stretch = false;
};

// How a show is changed for a reference: goto `jump` is left out
// (`removed`) or kept, and the lines of its stretch before `until` are
// deleted, the lines of other gotos of the stretch among them.
struct cut {
  int jump;
  int32_t until;
  bool removed;
  bool operator==(const cut&) const = default;
  auto operator<=>(const cut&) const = default;
};

struct show {
  uint32_t seed = 0;
  bool off_grid = false;
  std::vector<int32_t> scenes;             // scene<i>.lvs at these times
  int32_t end = 0;                         // the last frame played
  std::vector<text_file> pack;             // every script the pack holds
  std::vector<text_file> presets;          // preset files, added to the banks
  std::vector<std::string> folder_files;   // files the folder search of "insert_rand" finds
  std::vector<own_insert> layered_before;  // in the records text, in front of the scenes
  std::vector<own_insert> layered_after;   // added behind the scenes
  int32_t loop_at = 0, loop_to = 0;        // the "goto" record of the play with jumps
  std::vector<typed_line> typed;
  std::vector<key_press> presses;
  std::vector<own_goto> gotos;            // in time order
  std::vector<span> no_land;              // no jump lands here: before a key's press and while its one-shot runs
  std::vector<std::vector<scene_line>> scene_lines;  // each scene's, as its script has them
  // What straight play skips: the gotos it makes, each over its stretch,
  // and whether any line lies there.
  std::vector<cut> straight_cuts;
  std::vector<bool> scene_skips;  // by scene
  bool skips_lines = false;
  // The cuts a jump to a landing inside a stretch makes, where no jump cut
  // a skip before: the pack holds their scene scripts from the start.
  std::vector<std::vector<cut>> ready_cuts;
  // The chains' settings each scene's start sets, a bit a setting, by deck,
  // and from when its own count line has reset a deck's count where the
  // start leaves it (INT32_MAX: never).
  std::vector<std::array<uint8_t, 2>> start_sets;
  std::vector<std::array<int32_t, 2>> count_from;
  // By deck: a switch that no line sets and key lines of one scene alone
  // flip (-1: none), those lines' times, and the scene's index.
  struct key_only {
    int setting = -1;
    size_t scene = 0;
    std::vector<int32_t> keys;
  } key_only[2];
};

// The time of the scene in force at t (the last at or before it), or 0.
int32_t scene_of(const show& s, int32_t t) {
  int32_t at = 0;
  for (int32_t scene : s.scenes)
    if (scene <= t) at = scene;
  return at;
}

// The step to the next frame: 40 ms on the grid; off it 25 to 55 ms, by
// the clock alone.
int32_t frame_step(const show& s, int32_t clock) {
  if (!s.off_grid) return FRAME_MS;
  uint32_t h = uint32_t(clock) * 2654435761u ^ s.seed * 40503u;
  h ^= h >> 15;
  return 25 + int32_t(h % 31);
}

// Scene i's script in the pack: as the show has it, or, for a reference, a
// variant of it ("s": without the lines straight play skips; "c<n>": the
// n-th cut set's).
std::string scene_name(size_t i, const std::string& variant = "") {
  return "scene" + std::to_string(i) + variant + ".lvs";
}

size_t scene_index(const show& s, int32_t scene) {
  return size_t(std::find(s.scenes.begin(), s.scenes.end(), scene) - s.scenes.begin());
}

// A script's lines in time order, each behind a "+ms" step from the one
// before, or, for "insert+", each behind its own time stamp.
std::string render(std::vector<line_at> lines, bool stamped) {
  std::stable_sort(lines.begin(), lines.end(), [](const line_at& a, const line_at& b) { return a.offset < b.offset; });
  std::string out;
  int32_t at = 0;
  for (const line_at& l : lines) {
    if (stamped)
      out += stamp(l.offset) + ",";
    else if (l.offset > at)
      out += "+" + std::to_string(l.offset - at) + ",";
    at = l.offset;
    EXPECT_LE(l.text.size(), LINE_ROOM) << "a generated line the reader would split: " << l.text;
    out += l.text + "\r\n";
  }
  return out;
}

// Whether the cuts delete a line (of a goto's, `jump`, or of a stretch, at
// `at`): the line of a goto left out, and those of a cut stretch before its
// end, a goto's counted at the goto's time.
bool deleted(const show& s, int jump, bool stretch, int32_t at, const std::vector<cut>& cuts) {
  const int32_t t = jump >= 0 ? s.gotos[size_t(jump)].from : at;
  for (const cut& c : cuts) {
    if (c.jump == jump) {
      if (c.removed) return true;
      continue;
    }
    const own_goto& g = s.gotos[size_t(c.jump)];
    if (stretch && t >= g.first && t < c.until) return true;
    if (jump >= 0 && t > g.from && t < c.until) return true;
  }
  return false;
}

// Scene i's script, with the cuts' lines deleted. Its lines timed before
// the scene's start come last, each behind its own time stamp: a stamp sets
// the time the "+ms" steps after it count from.
std::string scene_text(const show& s, size_t i, const std::vector<cut>& cuts) {
  std::vector<line_at> lines, early;
  for (const scene_line& l : s.scene_lines[i])
    if (!deleted(s, l.jump, l.stretch, l.at, cuts)) (l.at < s.scenes[i] ? early : lines).push_back({l.at, l.text});
  for (line_at& l : lines) l.offset -= s.scenes[i];
  return render(lines, false) + render(early, true);
}

// The layered scripts of a list, but those the cuts delete.
std::vector<own_insert> layered(const show& s, const std::vector<own_insert>& rows, const std::vector<cut>& cuts) {
  std::vector<own_insert> out;
  for (const own_insert& r : rows)
    if (!deleted(s, r.jump, false, r.at, cuts)) out.push_back(r);
  return out;
}

// The records text: the layered scripts in front of the scenes and, in the
// play with jumps, the loop's "goto" (behind the scripts of its time).
std::string records_text(const show& s, bool with_loop, const std::vector<cut>& cuts = {}) {
  std::vector<own_insert> rows = layered(s, s.layered_before, cuts);
  if (with_loop && with("loop")) rows.push_back({s.loop_at, "goto", stamp(s.loop_to)});
  std::stable_sort(rows.begin(), rows.end(), [](const own_insert& a, const own_insert& b) { return a.at < b.at; });
  std::string out;
  for (const own_insert& r : rows) out += stamp(r.at) + "," + r.cmd + "," + r.name + "\r\n";
  return out;
}

// The reference a list of cuts makes, for the report.
std::string reference_name(const show& s, const std::vector<cut>& cuts) {
  if (cuts.empty()) return "straight play";
  std::string out = "straight play of the show";
  for (const cut& c : cuts)
    out += std::string(c.jump == cuts.front().jump ? "" : " and") + " without the goto at " +
           std::to_string(s.gotos[size_t(c.jump)].from) + " and its stretch's lines before " + std::to_string(c.until);
  return out;
}

std::string describe(const show& s) {
  std::ostringstream o;
  o << "seed " << s.seed << (s.off_grid ? " (the uneven clock)" : " (the 40 ms grid)") << ": scenes at";
  for (int32_t t : s.scenes) o << ' ' << t;
  o << ", played to " << s.end << "\n-- records text (the goto only in the play with jumps):\n"
    << records_text(s, true) << "-- then the timeline's scenes:\n";
  for (size_t i = 0; i < s.scenes.size(); ++i) o << stamp(s.scenes[i]) << ",insert," << scene_name(i) << "\n";
  o << "-- then, behind them:\n";
  for (const own_insert& r : s.layered_after) o << stamp(r.at) << "," << r.cmd << "," << r.name << "\n";
  for (const text_file& f : s.pack) o << "== " << f.name << "\n" << f.text;
  for (const text_file& f : s.presets) o << "== preset " << f.name << "\n" << f.text;
  o << "-- lines typed after frame n of the play with jumps (not one that leads within two frames of the clock):\n";
  for (const typed_line& t : s.typed) o << "after frame " << t.frame << ": goto," << stamp(t.target) << "\n";
  for (const key_press& k : s.presses) o << "-- key " << k.key << " pressed at " << k.at << "\n";
  for (const own_goto& g : s.gotos)
    o << "-- the show's goto at " << g.from << (g.early ? " (its line at " + std::to_string(g.line) + ")" : "")
      << " to " << g.to << " by " << GOTO_ROADS[g.road] << ", its stretch's lines from " << g.first << "\n";
  for (size_t i = 0; i < s.scenes.size(); ++i)
    for (int d : {DECK_DOWN, DECK_UP}) {
      o << "-- scene " << i << " sets on deck " << CHAIN_DECKS[d] << ":";
      for (size_t k = 0; k < CHAIN_SETTINGS; ++k)
        if (s.start_sets[i][size_t(d)] >> k & 1) o << ' ' << SETTINGS[k];
      if (s.count_from[i][size_t(d)] != INT32_MAX) o << ", and resets its count at " << s.count_from[i][size_t(d)];
      o << "\n";
    }
  for (int d : {DECK_DOWN, DECK_UP})
    if (const auto& k = s.key_only[d]; k.setting >= 0) {
      o << "-- only keys of scene " << k.scene << " flip " << SETTINGS[k.setting] << " on deck " << CHAIN_DECKS[d]
        << ", at";
      for (int32_t t : k.keys) o << ' ' << t;
      o << "\n";
    }
  for (const cut& c : s.straight_cuts)
    o << "-- straight play skips " << s.gotos[size_t(c.jump)].from << " to " << c.until << "\n";
  return o.str();
}

// Where each of the show's own gotos ends its skip in the pass now running,
// as a goto played again keeps it; NO_SKIP where it has not skipped since a
// jump back to its time or before it re-armed it.
constexpr int32_t NO_SKIP = INT32_MIN;

// A jump to t (back from a later clock when `back`) as the show's own gotos
// take it. A jump back to a goto's time or before it re-arms it. The gotos
// of the scene in force at t whose time lies before t are played again, in
// time order, but each that one before it passes over (its line lies in the
// other's stretch before where that one's skip ends): the skip of one ends
// where it ended in this pass, or, not skipped in this pass, at its target,
// and never past t, and it keeps that end. Returns those whose skip ends
// before their target, cut: the jump's reference is straight play of the
// show without them and without their stretches' lines before those ends.
std::vector<cut> gotos_played_again(const show& s, std::vector<int32_t>* skip_end, int32_t t, bool back) {
  if (back)
    for (size_t g = 0; g < s.gotos.size(); ++g)
      if (s.gotos[g].from >= t) (*skip_end)[g] = NO_SKIP;
  const int32_t scene = scene_of(s, t);
  std::vector<cut> played, cuts;
  for (size_t g = 0; g < s.gotos.size(); ++g) {
    const own_goto& j = s.gotos[g];
    if (j.scene != scene || j.from >= t) continue;
    bool over = false;
    for (const cut& p : played) over = over || (j.from > s.gotos[size_t(p.jump)].from && j.from < p.until);
    if (over) continue;
    const int32_t until = std::min((*skip_end)[g] == NO_SKIP ? j.to : (*skip_end)[g], t);
    (*skip_end)[g] = until;
    played.push_back({int(g), until, true});
    if (until < j.to) cuts.push_back(played.back());
  }
  return cuts;
}

class show_maker {
 public:
  explicit show_maker(uint32_t seed) : rng_(seed) { s_.seed = seed; }

  show make() {
    s_.off_grid = with("offgrid") && chance(OFF_GRID_PERCENT);
    const int scenes = 3 + pick(3);
    int32_t at = grid(200, 600);
    for (int i = 0; i < scenes; ++i) {
      s_.scenes.push_back(at);
      at += grid(1000, 1800);
    }
    s_.end = at;
    // A switch of a deck that key lines of one scene alone flip.
    for (auto& k : s_.key_only)
      if (with("keyonly") && chance(60)) {
        k.setting = pick(int(SWITCHES));
        k.scene = size_t(pick(scenes));
      }
    for (int i = 0; i < scenes; ++i) make_scene(i);
    straight_skips();
    // The loop's goto where the show's own jumps do not skip, back into the
    // scene of the goto (or the one on show, when typed jumps are left out
    // of it) or further, or into a stretch straight play skips there.
    s_.loop_at = grid(s_.scenes[1] + 120, s_.end - 200);
    for (int tries = 0; tries < 20 && skipped(s_.loop_at); ++tries) s_.loop_at = grid(s_.scenes[1] + 120, s_.end - 200);
    const int32_t scene = scene_of(s_, s_.loop_at);
    const bool within = chance(50) && s_.loop_at - 200 > scene;
    s_.loop_to = landing(within ? scene : s_.scenes[0], within ? s_.loop_at - 200 : s_.loop_at - 400);
    if (s_.loop_to < 0) s_.loop_to = landing(s_.scenes[0], s_.loop_at - 400);
    if (s_.loop_to < 0) s_.loop_to = s_.scenes[0] - FRAME_MS;  // before every key's scene
    if (with("inside") && chance(50)) {
      const int32_t t = inside(s_.scenes[0], s_.loop_at - 200, scene);
      if (t >= 0) s_.loop_to = t;
    }
    // Or into the scene of key lines that alone flip a switch, past them,
    // where the loop plays them again.
    const span past_keys = past_key_only();
    if (past_keys.from >= 0 && chance(35) && std::min(past_keys.to, s_.loop_at - 200) >= past_keys.from) {
      const int32_t t = landing(past_keys.from, std::min(past_keys.to, s_.loop_at - 200));
      if (t >= 0) s_.loop_to = t;
    }
    if (!with("within")) s_.loop_to = std::min(s_.loop_to, scene - FRAME_MS);
    int frame = s_.scenes[0] / FRAME_MS + 4 + pick(20);
    for (int n = 3 + pick(3); n > 0; --n) {
      int32_t target = with("inside") && chance(30) ? inside(s_.scenes[0], s_.end - 120) : -1;
      if (target < 0 && past_keys.from >= 0 && past_keys.to >= past_keys.from && chance(25))
        target = landing(past_keys.from, past_keys.to);
      if (target < 0) target = landing(s_.scenes[0], s_.end - 120);
      if (target >= 0) s_.typed.push_back({frame, target});
      frame += 6 + pick(25);
    }
    // The last one jumps past the loop's goto, so that the play can get out
    // (where a key leaves room); a short loop first makes full passes, three
    // after the pass the line before it broke into.
    const int32_t pass_frames = (s_.loop_at - s_.loop_to) / 25 + 2;
    if (pass_frames <= 40) frame += 4 * pass_frames;
    const int32_t out = landing(std::min(s_.loop_at + FRAME_MS, s_.end - 120), s_.end - 120);
    s_.typed.push_back({frame, out >= 0 ? out : s_.end - 120});
    // The cuts of the landings inside stretches, as a first jump there
    // makes them.
    std::vector<int32_t> landings = {s_.loop_to};
    for (const typed_line& t : s_.typed) landings.push_back(t.target);
    for (int32_t t : landings) {
      std::vector<int32_t> skip_end(s_.gotos.size(), NO_SKIP);
      const std::vector<cut> cuts = gotos_played_again(s_, &skip_end, t, false);
      if (!s_.off_grid && !cuts.empty() &&
          std::find(s_.ready_cuts.begin(), s_.ready_cuts.end(), cuts) == s_.ready_cuts.end())
        s_.ready_cuts.push_back(cuts);
    }
    return s_;
  }

 private:
  static bool with(const char* road) { return jump_generated::with(road); }
  static bool opted(const char* road) { return jump_generated::opted(road); }
  // From past the last key line that alone flips a switch (of a deck drawn
  // where both have them) to the end of its scene's lines; from -1 where
  // there are none.
  span past_key_only() {
    std::vector<span> spans;
    for (const auto& k : s_.key_only) {
      if (k.setting < 0 || k.keys.empty()) continue;
      const int32_t last = *std::max_element(k.keys.begin(), k.keys.end());
      const int32_t end = k.scene + 1 < s_.scenes.size() ? s_.scenes[k.scene + 1] : s_.end;
      spans.push_back({last + FRAME_MS, end - 3 * FRAME_MS});
    }
    if (spans.empty()) return {-1, -1};
    return spans[size_t(pick(int(spans.size())))];
  }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return pick(100) < percent; }
  // A multiple of the frame time from lo to hi (both multiples).
  int32_t grid(int32_t lo, int32_t hi) { return hi <= lo ? lo : lo + FRAME_MS * pick((hi - lo) / FRAME_MS + 1); }
  std::string next_name(const char* kind) { return kind + std::to_string(names_++); }
  bool skipped(int32_t t) const {
    for (const own_goto& g : s_.gotos)
      if (t > (g.early ? g.scene : g.from) && t < g.to) return true;
    return false;
  }
  bool free_to_land(int32_t t) const {
    for (const span& k : s_.no_land)
      if (k.holds(t)) return false;
    return true;
  }
  // Where a jump may land from lo to hi: on the grid, or off it on the
  // uneven clock, and never before a key's press nor while its one-shot
  // runs; -1 where there is no such time.
  int32_t landing(int32_t lo, int32_t hi) {
    const int32_t off = s_.off_grid ? 1 + pick(FRAME_MS - 1) : 0;
    for (int tries = 0; tries < 8; ++tries) {
      const int32_t t = grid(lo, hi) + off;
      if (free_to_land(t)) return t;
    }
    for (int32_t t = lo; t <= hi; t += FRAME_MS)
      if (free_to_land(t + off)) return t + off;
    return -1;
  }
  // Where a jump may land from lo to hi inside a stretch straight play
  // skips: on its lines' times, or between them on the uneven clock; in the
  // scene at `scene` mostly, where there is one there; -1 where there is
  // none.
  int32_t inside(int32_t lo, int32_t hi, int32_t scene = -1) {
    const int32_t off = s_.off_grid ? 1 + pick(FRAME_MS - 1) : 0;
    std::vector<int32_t> all, own;
    for (const cut& c : s_.straight_cuts) {
      const own_goto& g = s_.gotos[size_t(c.jump)];
      for (int32_t t = g.from + off; t < g.to; t += FRAME_MS) {
        if (t <= g.from || t < lo || t > hi || !free_to_land(t)) continue;
        all.push_back(t);
        if (g.scene == scene) own.push_back(t);
      }
    }
    const std::vector<int32_t>& among = !own.empty() && chance(70) ? own : all;
    return among.empty() ? -1 : among[size_t(pick(int(among.size())))];
  }
  // The gotos straight play makes (those whose line no goto before them
  // skips), each over its whole stretch, and whether they skip any line.
  void straight_skips() {
    for (size_t g = 0; g < s_.gotos.size(); ++g) {
      const own_goto& j = s_.gotos[g];
      bool over = false;
      for (const cut& c : s_.straight_cuts) {
        const own_goto& k = s_.gotos[size_t(c.jump)];
        over = over || (k.scene == j.scene && j.from > k.from && j.from < k.to);
      }
      if (!over) s_.straight_cuts.push_back({int(g), j.to, false});
    }
    for (const std::vector<scene_line>& lines : s_.scene_lines) {
      bool skips = false;
      for (const scene_line& l : lines) skips = skips || deleted(s_, l.jump, l.stretch, l.at, s_.straight_cuts);
      s_.scene_skips.push_back(skips);
      s_.skips_lines = s_.skips_lines || skips;
    }
    for (const auto* rows : {&s_.layered_before, &s_.layered_after})
      s_.skips_lines = s_.skips_lines || layered(s_, *rows, s_.straight_cuts).size() != rows->size();
  }
  // A grid time from lo to hi that no line of the scene may take (the
  // stretches around its own jumps), or -1.
  int32_t free_at(int32_t lo, int32_t hi) {
    auto blocked = [this](int32_t t) {
      for (const span& k : blocked_)
        if (k.holds(t)) return true;
      return false;
    };
    if (hi < lo) return -1;
    for (int tries = 0; tries < 8; ++tries) {
      const int32_t t = grid(lo, hi);
      if (!blocked(t)) return t;
    }
    for (int32_t t = lo; t <= hi; t += FRAME_MS)
      if (!blocked(t)) return t;
    return -1;
  }
  // How long from `at` a sequence may run: up to the scene's last time or
  // the stretch of its own next jump (also from a line in a stretch, or at
  // a goto's own time, before a goto that comes behind the lines of its
  // time: its steps never lie in a stretch whose goto comes after it).
  int32_t room(int32_t at) const {
    int32_t until = limit_;
    for (const span& k : blocked_)
      if (k.from + FRAME_MS >= at) until = std::min(until, k.from - FRAME_MS);
    return until - at;
  }

  // (Each draw of the generator in a statement of its own, so that a seed
  // makes the same show whatever order a compiler gives the operands.)
  std::string value_line(int32_t at) {
    const int kind = pick(3);
    if (kind == 0) {
      const std::string deck = CHAIN_DECKS[pick(2)];
      return "source," + deck + "," + SOURCE_NAMES[pick(4)];
    }
    if (kind == 1) {
      const std::string name = MIX_VALUES[pick(4)];
      const int32_t span_ms = room(at);
      if (with("brace") && (!in_stretch_ || with("later")) && chance(25) && span_ms >= 2 * FRAME_MS) {
        const int from = pick(128);
        int to = pick(128);
        if (to == from) to = (from + 64) % 128;
        const int step = std::max(1, std::abs(to - from) / (1 + pick(6)));
        const int32_t length = 1 + pick(std::min<int32_t>(400, span_ms));
        return "mixer," + name + ",{for," + std::to_string(from) + "," + std::to_string(to) + "," +
               std::to_string(step) + "," + std::to_string(length) + "}";
      }
      return "mixer," + name + "," + std::to_string(pick(128));
    }
    return setting_or_mixer();
  }

  // A line that sets a setting of a chain the scene's start sets, or, where
  // it sets none, a mixer value.
  std::string setting_or_mixer() {
    const int first = pick(2);
    for (int d : {first, 1 - first}) {
      const int setting = start_setting(d);
      if (setting >= 0) return setting_line(d, setting);
    }
    return mixer_line();
  }
  std::string mixer_line() {
    const std::string name = MIX_VALUES[pick(4)];
    return "mixer," + name + "," + std::to_string(pick(128));
  }

  // One of the settings of deck d the scene's start sets, but `but`, that a
  // line may change (free); -1 where there is none. The scene's lines set
  // no other: a setting it does not set keeps what an earlier scene left,
  // which a jump does not rebuild.
  int start_setting(int d, int but = -1) {
    std::vector<int> among;
    for (int i = 0; i < int(CHAIN_SETTINGS); ++i)
      if ((start_set_[size_t(d)] >> i & 1) && i != but && !(stretch_bytes_[size_t(d)] >> i & 1)) among.push_back(i);
    if (among.empty()) return -1;
    const int setting = among[size_t(pick(int(among.size())))];
    may_change(d, setting);
    return setting;
  }
  // Whether a line may change deck d's setting. A line a goto's stretch
  // holds plays in some passes and not in others (where a jump landed in
  // the stretch before it): a key or pointer line after it whose setting it
  // changed would find another value there in each, and a jump that plays
  // that key again, where the line before it that sets the setting sets the
  // value it already has, takes the key's last play for this pass's (the
  // engine sees no line change it). So a setting one line of the stretches
  // changes no other line of the scene changes.
  bool may_change(int d, int setting) {
    const uint8_t bit = uint8_t(1u << setting);
    if (opted("stretchset")) return true;
    if (stretch_bytes_[size_t(d)] & bit) return false;
    if (in_stretch_) stretch_bytes_[size_t(d)] = uint8_t(stretch_bytes_[size_t(d)] | bit);
    return true;
  }
  std::string setting_line(int d, int setting) {
    const std::string value = setting == int(COUNT) ? "0" : chance(50) ? "on" : "off";
    return "posteffect," + std::string(CHAIN_DECKS[d]) + "," + SETTINGS[setting] + "," + value;
  }
  // A key pressed to deck d that flips the switch.
  std::string flip(int d, int setting) {
    const int letter = setting + int(SWITCHES) * pick(8);
    return "key_down," + std::string(CHAIN_DECKS[d]) + "," + char('a' + letter);
  }
  // An event deck d's chain counts: a key released, or, to the focus (deck
  // down), a pointer line.
  std::string counted(int d) {
    if (d == DECK_DOWN && chance(40)) {
      const int x = pick(640);
      const int y = pick(480);
      return chance(50) ? "mouse_position," + std::to_string(x) + "," + std::to_string(y)
                        : "mouse_buttons," + std::to_string(x % 2) + "," + std::to_string(y % 2);
    }
    return "key_up," + std::string(CHAIN_DECKS[d]) + "," + char('a' + pick(26));
  }

  // An overlay of a name the scene has not used from `at`, ending by the
  // scene's last time, or "" when none is left or there is no room.
  std::string overlay(int32_t at, int32_t* length = nullptr) {
    const int32_t room_ms = limit_ - at;
    if (room_ms < 120) return "";
    std::vector<const char*> free;
    for (const char* n : OVERLAY_NAMES)
      if (!overlays_.count(n)) free.push_back(n);
    if (free.empty()) return "";
    const char* name = free[pick(int(free.size()))];
    overlays_.insert(name);
    const int32_t total = grid(120, std::min<int32_t>(800, room_ms));
    int32_t in = FRAME_MS * (1 + pick(3));
    int32_t out = FRAME_MS * (1 + pick(3));
    if (in + out > total) in = out = FRAME_MS;
    if (length) *length = total;
    return "fx_overlay," + std::to_string(in) + "-" + std::to_string(total - in - out) + "-" + std::to_string(out) +
           ",0-80," + name + ",";
  }

  // A line that changes a value, writes to the log or starts a one-shot at
  // `at` (as straight play starts it) that ends by the scene's last time.
  std::string action(int32_t at) {
    const int kind = pick(10);
    if (kind < 4 && with("overlay")) {
      const std::string o = overlay(at);
      if (!o.empty()) return o;
    }
    if (kind == 4 && !fade_ && limit_ - at >= 120 && with("fade")) {
      fade_ = true;
      const int32_t length = grid(120, std::min<int32_t>(600, limit_ - at));
      return "fx_scene_fade," + std::to_string(length) + "," + FADE_KINDS[pick(2)] + ",0";
    }
    if (kind == 5 && with("log")) return "log,line " + next_name("l");
    if (kind == 6 && with("input")) return input_line();
    return value_line(at);
  }

  // A key or pointer line: an event to a deck's source and chain, or to the
  // focus's (deck down). A key pressed flips a switch the scene's start
  // sets (none there: the key is released).
  std::string input_line() {
    const int first = pick(2);
    for (int d : {first, 1 - first}) {
      const int setting = chance(50) ? start_setting(d, int(COUNT)) : -1;
      if (setting >= 0) return flip(d, setting);
      if (may_change(d, int(COUNT))) return counted(d);
    }
    return mixer_line();
  }

  // A line in a stretch the scene's own jumps skip, at t: a value (a
  // sequence among them), a one-shot, a log line, a key or pointer line, a
  // "trigger_remove" of the scene's key trigger, a nested script of such
  // lines of its own time, or a line whose play queues lines at later
  // times outside the stretches (a nested script, a "cmd" line, a pick).
  std::string skipped_line(int32_t t) {
    const int kind = pick(7);
    if (kind == 0 && with("overlay")) {
      const std::string o = overlay(t);
      if (!o.empty()) return o;
    }
    if (kind == 1 && with("log")) return "log,line " + next_name("l");
    if (kind == 2 && with("input")) return input_line();
    if (kind == 3 && with("remove")) return "trigger_remove,key_down," + std::string(1, char('a' + scene_));
    if (kind == 4 && !no_nest_ && with("nest")) {
      // Or lines at later times, by a nested script, a "cmd" line's parts
      // or a pick.
      if (with("later") && chance(50)) {
        const int by = pick(4);
        if (by == 0 && with("cmd")) return cmd(t, 1);
        if (by == 1 && with("rand")) return insert_rand(t);
        return nested(t, 1);
      }
      const std::string name = next_name("nest") + ".lvs";
      std::vector<line_at> lines;
      for (int n = 1 + pick(3); n > 0; --n) lines.push_back({0, action(t)});
      s_.pack.push_back({name, render(lines, false)});
      return "insert," + name;
    }
    return value_line(t);
  }

  // Items lines from `base` on, each reaching actions by some road.
  std::vector<line_at> body(int32_t base, int depth, int items) {
    std::vector<line_at> lines;
    for (int i = 0; i < items; ++i) {
      const int32_t at = free_at(base, limit_);
      if (at < 0) continue;
      for (const line_at& l : road(at, depth, false)) lines.push_back({at - base + l.offset, l.text});
    }
    return lines;
  }

  std::string nested(int32_t at, int depth) {
    const bool plus = chance(25);
    const std::string name = next_name("nest") + ".lvs";
    s_.pack.push_back({name, render(body(at, depth + 1, 1 + pick(3)), plus)});
    return (plus ? "insert+," : "insert,") + name;
  }

  // Scripts alike but for their log line.
  std::string insert_rand(int32_t at) {
    const std::string folder = next_name("rnd");
    std::vector<line_at> lines;
    for (int i = 1 + pick(2); i > 0; --i) {
      const int32_t t = free_at(at, limit_);
      if (t >= 0) lines.push_back({t - at, action(t)});
    }
    const std::string text = render(lines, false);
    for (int f = 2 + pick(2); f > 0; --f) {
      const std::string file = std::string(1, char('a' + f)) + ".lvs";
      s_.pack.push_back({folder + "\\" + file, "log,pick " + file + "\r\n" + text});
      s_.folder_files.push_back(folder + "/" + file);
    }
    return "insert_rand," + folder;
  }

  // Scripts are read in lines of REC_LINE_MAX - 1 characters: a part that
  // would make the line (of `room` characters) longer is left out (what it
  // made stays unused).
  std::string cmd(int32_t at, int depth, size_t room_chars = LINE_ROOM) {
    std::string line = "cmd,";
    int32_t running = at;
    for (int part = 0, parts = 2 + pick(2); part < parts; ++part) {
      std::string text = part ? ";" : "";
      if (chance(30)) {
        const int32_t next = free_at(running + FRAME_MS, std::min<int32_t>(running + 400, limit_));
        if (next >= 0) {
          text += "+" + std::to_string(next - running) + ",";
          running = next;
        }
      }
      text += road(running, depth + 1, true).front().text;
      if (part && line.size() + text.size() > room_chars) break;
      line += text;
    }
    return line;
  }

  // A time trigger: due at a later time, or at its line's own (straight
  // play fires it in the next frame, after the lines of the line's frame),
  // with a line of the same time around it that sets what it sets. What it
  // fires: an action, a nested script, or a "cmd" line.
  std::vector<line_at> time_trigger(int32_t at, int depth) {
    const bool own = with("around") && chance(30) && free_at(at + FRAME_MS, at + FRAME_MS) >= 0;
    const int32_t fire = own ? at : free_at(at + FRAME_MS, limit_);
    if (fire < 0) return {{0, action(at)}};
    const int32_t frame = own ? at + FRAME_MS : fire;  // straight play's firing
    std::string fired;
    const int kind = pick(8);
    if (depth < 2 && kind == 0)
      fired = nested(frame, depth);
    else if (depth < 2 && kind == 1 && with("cmd"))
      fired = cmd(frame, depth + 1, LINE_ROOM - std::string("trigger,time,00:00:00.000,").size());
    else
      fired = action(frame);
    std::vector<line_at> out = {{0, "trigger,time," + stamp(fire) + "," + fired}};
    if (own && fired.rfind("mixer,", 0) == 0 && fired.find('{') == std::string::npos) {
      const std::string name = fired.substr(6, fired.find(',', 6) - 6);
      out.push_back({0, "mixer," + name + "," + std::to_string(pick(128))});
    }
    return out;
  }

  // The instrument's trigger is installed with the scene's first lines.
  std::string strike(int32_t at, int depth) {
    const int n = FIRST_INSTRUMENT + 2 * scene_ + instruments_++;
    const std::string fired = depth < 2 && chance(25) ? nested(at, depth) : action(at);
    installs_.push_back({0, "trigger,module_instrument," + std::to_string(n) + "," + fired});
    return "module_instrument," + std::to_string(n) + ",on";
  }

  // The preset's lines are queued the frame after the "preset" line, at its
  // time: those up to that frame play in it. Around it, at its own time, a
  // line that sets what its first line sets, and another 120 ms later.
  std::vector<line_at> preset(int32_t at) {
    preset_ = true;
    const std::string name = next_name("pre") + ".lvs";
    std::vector<line_at> lines;
    std::vector<line_at> out = {{0, "preset," + name}};
    if (with("around") && chance(40)) {
      const std::string value = MIX_VALUES[pick(4)];
      lines.push_back({0, "mixer," + value + "," + std::to_string(pick(128))});
      out.push_back({0, "mixer," + value + "," + std::to_string(pick(128))});
      if (free_at(at + 120, at + 120) >= 0 && at + 120 <= limit_)
        out.push_back({120, "mixer," + value + "," + std::to_string(pick(128))});
    }
    for (int i = 1 + pick(3); i > 0; --i) {
      const int32_t t = free_at(at, limit_);
      if (t >= 0) lines.push_back({t - at, action(std::max(t, at + FRAME_MS))});
    }
    s_.presets.push_back({name, render(lines, false)});
    return out;
  }

  // One line (with the lines around it, at offsets from `at`) that reaches
  // actions at `at` by some road.
  std::vector<line_at> road(int32_t at, int depth, bool in_cmd) {
    for (;;) {
      switch (pick(13)) {
        case 0:
        case 1:
          if (depth < 2 && with("nest")) return {{0, nested(at, depth)}};
          break;
        case 2:
          if (depth < 2 && with("rand")) return {{0, insert_rand(at)}};
          break;
        case 3:
          if (depth < 2 && !in_cmd && with("cmd")) return {{0, cmd(at, depth)}};
          break;
        case 4:
          if (!in_cmd && at + FRAME_MS <= limit_ && with("timer")) return time_trigger(at, depth);
          break;
        case 5:
          if (at >= start_ + FRAME_MS && instruments_ < 2 && with("strike")) return {{0, strike(at, depth)}};
          break;
        case 6:
          if (!in_cmd && !preset_ && free_at(at + FRAME_MS, at + FRAME_MS) >= 0 && at + FRAME_MS <= limit_ &&
              with("preset"))
            return preset(at);
          break;
        case 7:
          if (!in_cmd && with("keyafter") && with("input")) return key_after(at, depth);
          break;
        default:
          return {{0, action(at)}};
      }
    }
  }

  // A line that sets what a key or pointer line to its deck changes (a
  // setting of the deck's chain, or its source), and that line behind it, at
  // the same time or up to 200 ms later: a key that flips the switch the
  // line set, or another, or an event the chain counts. A line of the
  // scene's own (`depth` 0) may reset the count where the scene's start
  // leaves it, before an event it counts: the count is compared from there.
  std::vector<line_at> key_after(int32_t at, int depth) {
    const int d = pick(2);
    const int32_t later = free_at(at, std::min<int32_t>(limit_, at + 200));
    const int32_t behind = later < 0 ? 0 : later - at;
    if (depth == 0 && with("countline") && !(start_set_[size_t(d)] & COUNT_BIT) && chance(30) &&
        may_change(d, int(COUNT))) {
      count_from_[size_t(d)] = std::min(count_from_[size_t(d)], at);
      return {{0, setting_line(d, int(COUNT))}, {behind, counted(d)}};
    }
    const int setting = chance(70) ? start_setting(d) : -1;
    const std::string set =
        setting >= 0 ? setting_line(d, setting) : "source," + std::string(CHAIN_DECKS[d]) + "," + SOURCE_NAMES[pick(4)];
    int flipped = setting >= 0 && setting != int(COUNT) && chance(60) ? setting : -1;
    if (flipped < 0 && chance(50)) flipped = start_setting(d, int(COUNT));
    if (flipped >= 0) return {{0, set}, {behind, flip(d, flipped)}};
    if (may_change(d, int(COUNT))) return {{0, set}, {behind, counted(d)}};
    return {{0, set}};
  }

  // The scene's own jumps: one or two skips forward over stretches no other
  // road of the scene reaches, each by a line of the scene, of a layered
  // script, a "cmd" line's part, a trigger's line (armed before the first
  // goto's time, due at the jump's) or a script the scene inserts. Two come
  // following (the second's line after the first's target), nested (the
  // second's line and target inside the first's stretch) or overlapping
  // (the second's line inside it, its target past it). The first one's
  // line may be timed before the scene's start (by a scene line, a "cmd"
  // line or an insert): it plays in the frame after the scene's first,
  // before that frame's lines, which its stretch begins with. Most scenes
  // whose key lines alone flip a switch get them.
  void own_jumps(std::vector<scene_line>* lines, bool keys_here) {
    if (!with("goto") || !chance(keys_here ? 80 : 40) || limit_ - start_ < 700) return;
    struct stretch_at {
      int32_t from, to;  // from the first goto's time
    };
    const int32_t length = grid(2 * FRAME_MS, 6 * FRAME_MS);
    std::vector<stretch_at> jumps = {{0, length}};
    if (with("twogoto") && chance(60)) {
      switch (pick(3)) {
        case 0: {
          const int32_t c = length + grid(FRAME_MS, 4 * FRAME_MS);
          jumps.push_back({c, c + grid(2 * FRAME_MS, 6 * FRAME_MS)});
          break;
        }
        case 1: {
          const int32_t c = grid(2 * FRAME_MS, 4 * FRAME_MS);
          const int32_t d = c + grid(2 * FRAME_MS, 5 * FRAME_MS);
          jumps = {{0, d + grid(FRAME_MS, 4 * FRAME_MS)}, {c, d}};
          break;
        }
        default: {
          const int32_t c = grid(2 * FRAME_MS, 4 * FRAME_MS);
          const int32_t b = c + grid(FRAME_MS, 4 * FRAME_MS);
          jumps = {{0, b}, {c, b + grid(FRAME_MS, 5 * FRAME_MS)}};
          break;
        }
      }
    }
    int32_t reach = 0;
    for (const stretch_at& j : jumps) reach = std::max(reach, j.to);
    if (limit_ - 2 * FRAME_MS - reach < start_ + 4 * FRAME_MS) {
      jumps.resize(1);
      reach = jumps[0].to = length;
    }
    const bool early = (scene_ || opted("firstscene")) && with("earlygoto") && chance(30);
    const int32_t first = early ? start_ + FRAME_MS : grid(start_ + 4 * FRAME_MS, limit_ - 2 * FRAME_MS - reach);
    const size_t own = s_.gotos.size();
    for (const stretch_at& j : jumps) {
      const int32_t from = first + j.from, to = first + j.to;
      blocked_.push_back({from - FRAME_MS, to + FRAME_MS});
      const int jump = int(s_.gotos.size());
      const std::string line = "goto," + stamp(to);
      const bool before = early && j.from == 0;
      const int32_t line_at = before ? grid(early_from_, start_ - FRAME_MS) : from;
      if (before) early_goto_ = line_at;
      constexpr int EARLY_ROADS[] = {0, 2, 3};
      const int road = before ? EARLY_ROADS[pick(3)] : pick(5);
      switch (road) {
        case 0:
          lines->push_back({line_at, line, jump});
          break;
        case 1: {
          const std::string name = next_name("jump") + ".lvs";
          s_.pack.push_back({name, line + "\r\n"});
          (chance(50) ? s_.layered_before : s_.layered_after).push_back({from, "insert", name, jump});
          break;
        }
        case 2:
          lines->push_back({line_at, "cmd," + line, jump});
          break;
        case 3: {
          const std::string name = next_name("jump") + ".lvs";
          s_.pack.push_back({name, line + "\r\n"});
          lines->push_back({line_at, "insert," + name, jump});
          break;
        }
        default:
          lines->push_back({grid(start_, first - 2 * FRAME_MS), "trigger,time," + stamp(from) + "," + line, jump});
          break;
      }
      // Its stretch's lines: behind a goto line of the scene's own at its
      // time (what a goto another road gives comes behind the scene's lines
      // of its time), and inside it. A "cmd" line's goto and a trigger's are
      // queued at the clock of the frame that plays them, which on the
      // uneven clock may be up to a step later than the stretch's start:
      // the lines of that step play before them. An early one plays before
      // the lines of the frame after the scene's first (a "cmd" line's or
      // an insert's goto behind them); on the uneven clock the scene's
      // first frame may come up to a step after its time, and straight
      // play's walk plays the early lines where it comes to the grid's
      // frame after that frame's: behind the lines of up to two frames
      // after the scene's time.
      const bool frame_clock = road == 2 || road == 4;
      int32_t stretch = road == 0 ? from : from + (s_.off_grid && frame_clock ? 2 : 1) * FRAME_MS;
      if (before) stretch = from + (s_.off_grid ? 2 : road == 0 ? 0 : 1) * FRAME_MS;
      s_.gotos.push_back({start_, from, to, stretch, road, before, line_at});
    }
    // Lines in the stretches, which straight play never plays but from the
    // first's target on where the first skips the second.
    if (!with("skipped")) return;
    in_stretch_ = true;
    for (int32_t t = first; t < first + reach; t += FRAME_MS) {
      bool in = false;
      for (size_t g = own; g < s_.gotos.size(); ++g) in = in || (t >= s_.gotos[g].first && t < s_.gotos[g].to);
      // Not a nested script at a goto's time: what it queues there comes
      // behind a goto another road gives, which skips it.
      no_nest_ = false;
      for (size_t g = own; g < s_.gotos.size(); ++g) no_nest_ = no_nest_ || t == s_.gotos[g].from;
      if (in && chance(60)) stretch_.push_back({t, skipped_line(t), -1, true});
    }
    in_stretch_ = false;
    if (!stretch_.empty() && !with("inside")) s_.no_land.push_back({first + 1, first + reach - 1});
  }

  // A key trigger installed with the scene's first lines, and its press: a
  // one-shot from the frame after the press. No jump lands from the scene's
  // start to the one-shot's end: a jump back past the trigger's line plays
  // again the record a press fired, as it plays any record of live input,
  // at its time, where the press itself fires a frame later.
  void key(std::vector<line_at>* installs) {
    if (!with("key") || !chance(30)) return;
    const int32_t at = free_at(start_ + FRAME_MS, limit_ - 240);
    if (at < 0) return;
    int32_t length = 0;
    std::string fired = overlay(at + FRAME_MS, &length);
    if (fired.empty()) return;
    if (chance(30) && with("cmd")) fired = "cmd," + fired;
    const char k = char('a' + scene_);
    installs->push_back({0, "trigger,key_down," + std::string(1, k) + "," + fired});
    s_.presses.push_back({at, k});
    const int32_t over = at + FRAME_MS + length + FRAME_MS;
    s_.no_land.push_back({start_, over});
    // Its "trigger_remove": before the press (which then fires nothing) or
    // after the one-shot.
    if (!with("remove") || !chance(40)) return;
    const int32_t gone = chance(50) ? free_at(start_ + FRAME_MS, at) : free_at(over, limit_);
    if (gone >= 0) installs->push_back({gone - start_, "trigger_remove,key_down," + std::string(1, k)});
  }

  void make_scene(int i) {
    scene_ = i;
    start_ = s_.scenes[size_t(i)];
    // The uneven clock starts one-shots up to a step later than the grid.
    const int32_t margin = s_.off_grid ? 3 * SCENE_MARGIN_MS : SCENE_MARGIN_MS;
    limit_ = (size_t(i) + 1 < s_.scenes.size() ? s_.scenes[size_t(i) + 1] : s_.end) - margin;
    overlays_.clear();
    fade_ = preset_ = false;
    instruments_ = 0;
    installs_.clear();
    blocked_.clear();
    stretch_.clear();
    early_goto_ = INT32_MAX;
    stretch_bytes_ = {};
    std::vector<scene_line> lines;
    for (const char* deck : CHAIN_DECKS)
      lines.push_back({start_, std::string("source,") + deck + "," + SOURCE_NAMES[pick(4)]});
    for (const char* m : MIX_VALUES)
      lines.push_back({start_, std::string("mixer,") + m + "," + std::to_string(pick(128))});
    // Some of the chains' settings (all where the road "some" is off), but a
    // switch that key lines alone flip; on a deck whose key lines here flip
    // one, at least one, which the line before such a key sets.
    early_from_ = i ? start_ - margin + FRAME_MS : FRAME_MS;
    bool keys_here = false;
    for (int d : {DECK_DOWN, DECK_UP}) {
      const auto& only = s_.key_only[d];
      const bool flipped_here = only.setting >= 0 && only.scene == size_t(i);
      keys_here = keys_here || flipped_here;
      uint8_t set = 0;
      for (int k = 0; k < int(CHAIN_SETTINGS); ++k)
        if (k != only.setting && (!with("some") || chance(60))) set = uint8_t(set | 1u << k);
      if (!set && flipped_here) set = COUNT_BIT;
      start_set_[size_t(d)] = set;
      count_from_[size_t(d)] = set & COUNT_BIT ? start_ : INT32_MAX;
      for (int k = 0; k < int(CHAIN_SETTINGS); ++k)
        if (set >> k & 1) lines.push_back({start_, setting_line(d, k)});
    }
    own_jumps(&lines, keys_here);
    for (int d : {DECK_DOWN, DECK_UP})
      if (s_.key_only[d].setting >= 0 && s_.key_only[d].scene == size_t(i)) key_only_lines(&lines, d);
    early_lines(&lines);
    key(&installs_);
    const std::vector<line_at> rest = body(start_, 0, 2 + pick(4));
    for (int n = with("layered") ? pick(4) : 0; n > 0; --n) {
      const int32_t at = chance(40) ? start_ : free_at(start_ + FRAME_MS, limit_);
      if (at < 0) continue;
      const bool plus = chance(30);
      const std::string name = next_name("lay") + ".lvs";
      s_.pack.push_back({name, render(body(at, 1, 1 + pick(3)), plus)});
      (chance(50) ? s_.layered_before : s_.layered_after).push_back({at, plus ? "insert+" : "insert", name});
    }
    for (const std::vector<line_at>* more : std::initializer_list<const std::vector<line_at>*>{&installs_, &rest})
      for (const line_at& l : *more) lines.push_back({start_ + l.offset, l.text});
    lines.insert(lines.end(), stretch_.begin(), stretch_.end());
    s_.scene_lines.push_back(lines);
    s_.start_sets.push_back(start_set_);
    s_.count_from.push_back(count_from_);
    s_.pack.push_back({scene_name(size_t(i)), scene_text(s_, size_t(i), {})});
  }

  // Key lines that alone flip deck d's switch, each behind a line that sets
  // another setting of the chain (which a jump that plays the scene again
  // plays again before the key): before the scene's first own goto, which
  // plays the scene again past them, where there is room.
  void key_only_lines(std::vector<scene_line>* lines, int d) {
    int32_t before = limit_ - FRAME_MS;
    for (const own_goto& g : s_.gotos)
      if (g.scene == start_ && !g.early) before = std::min(before, g.from - 2 * FRAME_MS);
    if (before < start_ + FRAME_MS) before = limit_ - FRAME_MS;
    for (int n = chance(30) ? 2 : 1; n > 0; --n) {
      const int32_t at = free_at(start_ + FRAME_MS, before);
      if (at < 0) continue;
      const int32_t later = free_at(at, std::min<int32_t>(before, at + 200));
      const int32_t key_at = later < 0 ? at : later;
      const int setting = start_setting(d);
      lines->push_back({at, setting >= 0 ? setting_line(d, setting)
                                         : "source," + std::string(CHAIN_DECKS[d]) + "," + SOURCE_NAMES[pick(4)]});
      lines->push_back({key_at, flip(d, s_.key_only[d].setting)});
      s_.key_only[d].keys.push_back(key_at);
    }
  }

  // Lines of the scene timed before its start, after the last lines of the
  // scene before: a value, a log line, or a key or pointer line. Straight
  // play plays them in the frame after the scene's first, before that
  // frame's lines, and in time order: those of a goto timed so come before
  // it (what comes behind it its skip passes over). Not in the first scene,
  // whose records are the list's first: nothing there plays such a line.
  void early_lines(std::vector<scene_line>* lines) {
    if ((!scene_ && !opted("firstscene")) || !with("early") || !chance(40)) return;
    for (int n = 1 + pick(2); n > 0; --n) {
      const int32_t at = grid(early_from_, std::min(start_ - FRAME_MS, early_goto_));
      const int kind = pick(5);
      std::string text;
      if (kind == 0 && with("log")) text = "log,line " + next_name("l");
      if (kind == 1 && with("input")) text = input_line();
      if (kind == 2) {
        const std::string deck = CHAIN_DECKS[pick(2)];
        text = "source," + deck + "," + SOURCE_NAMES[pick(4)];
      }
      if (kind == 3) text = mixer_line();
      if (text.empty()) text = setting_or_mixer();
      lines->insert(lines->begin(), {at, text});
    }
  }

  std::mt19937 rng_;
  show s_;
  int names_ = 0;
  // The scene being made: its index, its time and the last time its lines
  // and one-shots may take.
  int scene_ = 0;
  int32_t start_ = 0, limit_ = 0;
  // The first time a line of the scene timed before its start may take,
  // and the time of its goto timed so (INT32_MAX: none).
  int32_t early_from_ = 0, early_goto_ = 0;
  // By deck: the chains' settings its start sets, from when its own count
  // line has reset the count, and the settings a line of its stretches
  // changes.
  std::array<uint8_t, 2> start_set_{};
  std::array<int32_t, 2> count_from_{};
  std::array<uint8_t, 2> stretch_bytes_{};
  std::set<std::string> overlays_;  // one of a name a scene: a running overlay is not restarted
  bool fade_ = false;               // one transition a scene: a new one replaces the running one
  bool preset_ = false;             // one preset a scene: one pending preset at a time
  int instruments_ = 0;
  std::vector<line_at> installs_;
  std::vector<span> blocked_;     // times no line of the scene takes
  std::vector<scene_line> stretch_;  // the lines in the stretches its own jumps skip
  bool in_stretch_ = false;          // making them: a sequence only where the road "later" is on
  bool no_nest_ = false;             // nor a nested script at a goto's time
};

// ---------------------------------------------------------------------------
// What a frame shows: the decks' sources and effect chains, the mixer values,
// and the one-shots running with their start times and lengths.
constexpr int OVERLAY_ROWS = 8;  // rows of fx_overlays, and room to spare
struct shown {
  int32_t source[2];  // registry rows of decks down and up, -1 empty
  uint8_t inputs[2];  // input events each deck's source got since it was put
  // Each deck's effect chain.
  uint8_t chain[2][CHAIN_SETTINGS];
  int32_t mix[std::size(MIX_VALUES)];
  int32_t overlay_start[OVERLAY_ROWS];  // INT32_MIN: not running
  int32_t overlay_length[OVERLAY_ROWS];
  int32_t fade_state, fade_row, fade_start, fade_length;
  // Instruments struck and not yet taken by a trigger: straight play
  // installs each instrument's trigger before its strike, so none.
  uint32_t strikes_left;
  bool operator==(const shown&) const = default;
};

shown now_shown() {
  shown s{};
  for (int d : {DECK_DOWN, DECK_UP}) {
    s.source[d] = deck_slots[d].source;
    const auto* state = static_cast<const uint8_t*>(deck_slots[d].state);
    s.inputs[d] = s.source[d] >= 0 && state ? state[0] : 0;
    std::memcpy(s.chain[d], fx_chain[d], CHAIN_SETTINGS);
  }
  for (size_t i = 0; i < std::size(MIX_VALUES); ++i) s.mix[i] = *mixer_param_find(MIX_VALUES[i])->value;
  int row = 0;
  for (const fx_overlay_row* o = fx_overlays; o->name && row < OVERLAY_ROWS; ++o, ++row) {
    s.overlay_start[row] = o->active ? o->start_ms : INT32_MIN;
    s.overlay_length[row] = o->active ? o->total_ms : 0;
  }
  if (xf_request.state)
    s.fade_state = xf_request.state, s.fade_row = xf_request.row, s.fade_start = xf_request.start_ms,
    s.fade_length = xf_request.duration_ms;
  for (int n = 0; n < 32; ++n)
    if (module_state.instruments[FIRST_INSTRUMENT + n].struck) s.strikes_left |= 1u << n;
  return s;
}

// The same by name ("source down", "chain up blur", "chain down count",
// "mixer brightness", "overlay flash", "transition"), for the report.
std::map<std::string, std::string> by_name(const shown& s) {
  std::map<std::string, std::string> out;
  for (int d : {DECK_DOWN, DECK_UP}) {
    const std::string deck = CHAIN_DECKS[d];
    out["source " + deck] = s.source[d] < 0 ? "none" : registry[s.source[d]].name;
    out["inputs " + deck] = std::to_string(s.inputs[d]);
    for (size_t i = 0; i < CHAIN_SETTINGS; ++i)
      out["chain " + deck + " " + SETTINGS[i]] =
          i == COUNT ? std::to_string(s.chain[d][i]) : std::string(SWITCH_WORDS[s.chain[d][i] % 3]);
  }
  for (size_t i = 0; i < std::size(MIX_VALUES); ++i)
    out[std::string("mixer ") + MIX_VALUES[i]] = std::to_string(s.mix[i]);
  int row = 0;
  for (const fx_overlay_row* o = fx_overlays; o->name && row < OVERLAY_ROWS; ++o, ++row)
    if (s.overlay_start[row] != INT32_MIN)
      out[std::string("overlay ") + o->name] =
          "from " + std::to_string(s.overlay_start[row]) + " for " + std::to_string(s.overlay_length[row]);
  if (s.fade_state)
    out["transition"] = std::string(xfmotion[s.fade_row].name) + " from " + std::to_string(s.fade_start) + " for " +
                        std::to_string(s.fade_length) + " state " + std::to_string(s.fade_state);
  for (int n = 0; n < 32; ++n)
    if (s.strikes_left & (1u << n)) out["instrument " + std::to_string(FIRST_INSTRUMENT + n)] = "struck, not taken";
  return out;
}

// The chains' settings a frame is compared by, a bit a setting, by deck.
// What a jump does not rebuild stays out: a setting the scene in force does
// not set at its start holds what an earlier scene left (its count, until
// the scene's own count line has reset it). The switch that key lines of
// one scene alone flip is compared in every scene while `keys_kept` says
// those lines have played as straight play plays them (key_watch).
struct compared {
  uint8_t chain[2];
  bool frame = true;  // false: the frame is not compared at all (early_watch)
  compared operator&(const compared& o) const {
    return {{uint8_t(chain[0] & o.chain[0]), uint8_t(chain[1] & o.chain[1])}, frame && o.frame};
  }
};
compared compared_at(const show& s, int32_t t, const std::array<bool, 2>& keys_kept) {
  compared c{};
  for (int d : {DECK_DOWN, DECK_UP}) {
    if (t >= s.scenes[0]) {
      const size_t i = scene_index(s, scene_of(s, t));
      c.chain[d] = s.start_sets[i][size_t(d)];
      if (s.count_from[i][size_t(d)] <= t) c.chain[d] = uint8_t(c.chain[d] | COUNT_BIT);
    }
    if (s.key_only[d].setting >= 0 && keys_kept[size_t(d)])
      c.chain[d] = uint8_t(c.chain[d] | 1u << s.key_only[d].setting);
  }
  return c;
}
constexpr std::array<bool, 2> STRAIGHT_KEYS = {true, true};

// A frame with the settings it is not compared by cleared.
shown masked(shown what, const compared& c) {
  for (int d : {DECK_DOWN, DECK_UP})
    for (size_t i = 0; i < CHAIN_SETTINGS; ++i)
      if (!(c.chain[d] >> i & 1)) what.chain[d][i] = 0;
  return what;
}

// Whether the key lines that alone flip a deck's switch have played as
// straight play plays them, each once where the clock has passed it: a
// jump into their scene past one plays it late, again as this run left it
// or, not played yet, anew. Where a jump lands at or before one that may
// have played, it plays on time once more and flips the switch again (as
// a loop's pass does), and where one lands past their scene before each
// surely played, one never plays: from then on the switch is not compared.
class key_watch {
 public:
  explicit key_watch(const show& s) : s_(s) {
    for (int d : {DECK_DOWN, DECK_UP}) {
      maybe_[size_t(d)].assign(s.key_only[d].keys.size(), false);
      surely_[size_t(d)] = maybe_[size_t(d)];
    }
  }
  // A frame came from `from` to `clock`: the lines between played, unless
  // it `jumped` on the way, which may have come before them.
  void frame(int32_t from, int32_t clock, bool jumped) {
    for (int d : {DECK_DOWN, DECK_UP})
      for (size_t k = 0; k < maybe_[size_t(d)].size(); ++k) {
        const int32_t t = s_.key_only[d].keys[k];
        if (t <= from || t > clock) continue;
        maybe_[size_t(d)][k] = true;
        if (!jumped) surely_[size_t(d)][k] = true;
      }
  }
  // The clock jumped to `to`.
  void landed(int32_t to) {
    for (int d : {DECK_DOWN, DECK_UP}) {
      if (maybe_[size_t(d)].empty()) continue;
      const int32_t scene = s_.scenes[s_.key_only[d].scene];
      for (size_t k = 0; k < maybe_[size_t(d)].size(); ++k) {
        const int32_t t = s_.key_only[d].keys[k];
        if (maybe_[size_t(d)][k] && t >= to) kept[size_t(d)] = false;
        if (scene_of(s_, to) == scene && t <= to) maybe_[size_t(d)][k] = surely_[size_t(d)][k] = true;
        if (to > scene && scene_of(s_, to) != scene && !surely_[size_t(d)][k]) kept[size_t(d)] = false;
      }
    }
  }
  std::array<bool, 2> kept = {true, true};

 private:
  const show& s_;
  std::array<std::vector<bool>, 2> maybe_, surely_;
};

// The scenes whose lines timed before their start a jump has left astray.
// A scene's play queues them behind its record, and straight play plays
// them in the frame after the scene's first. A jump back to before them
// after they played leaves them to the scene, which plays them there
// again; but a jump that lands after one of them, up to that frame, finds
// them done and plays them not again, and one that lands at or before that
// frame while they wait to play leaves them to play at their own time,
// before the scene (faults of the engine's, which LV_JUMP_WITH=beforestart
// shows). From then on the frames from the scene's first such line to the
// next scene, and the log lines of the passes that reach them, are not
// compared.
class early_watch {
 public:
  explicit early_watch(const show& s)
      : s_(s),
        first_(s.scenes.size(), INT32_MAX),
        reached_(s.scenes.size()),
        waiting_(s.scenes.size()),
        stale_(s.scenes.size()) {
    for (size_t i = 0; i < s.scenes.size(); ++i)
      for (const scene_line& l : s.scene_lines[i])
        if (l.at < s.scenes[i]) first_[i] = std::min(first_[i], l.at);
  }
  // A frame came to `clock`; one that `jumped` may have jumped before it
  // played what waits.
  void frame(int32_t clock, bool jumped) {
    for (size_t i = 0; i < s_.scenes.size(); ++i) {
      if (clock < s_.scenes[i]) continue;
      reached_[i] = true;
      if (clock < after_first(i))
        waiting_[i] = true;
      else if (!jumped)
        waiting_[i] = false;
    }
  }
  // The clock jumped to `to`: a jump into the scene past that frame plays
  // them in its walk, one before it leaves them to wait.
  void landed(int32_t to) {
    for (size_t i = 0; i < s_.scenes.size(); ++i) {
      if (reached_[i] && first_[i] != INT32_MAX && to <= after_first(i) && (first_[i] < to || waiting_[i]) &&
          !opted("beforestart"))
        stale_[i] = true;
      if (to < s_.scenes[i]) continue;
      reached_[i] = true;
      if (to < after_first(i))
        waiting_[i] = true;
      else if (scene_of(s_, to) == s_.scenes[i])
        waiting_[i] = false;
    }
  }
  // The frame after the scene's first: on the grid a frame after its start,
  // on the uneven clock up to two steps.
  int32_t after_first(size_t i) const { return s_.scenes[i] + (s_.off_grid ? 3 : 1) * FRAME_MS; }
  bool kept(int32_t t) const {
    for (size_t i = 0; i < s_.scenes.size(); ++i)
      if (stale_[i] && t >= first_[i] && (i + 1 == s_.scenes.size() || t < s_.scenes[i + 1])) return false;
    return true;
  }

 private:
  const show& s_;
  std::vector<int32_t> first_;
  std::vector<bool> reached_, waiting_, stale_;
};

// The same frame at time t as another, but that a one-shot may have
// started up to `slack` ms apart (and so end, or have ended, as far apart):
// on the uneven clock a jump's play starts what straight play started at
// its 40 ms frame, which another pass may have started at a frame of its
// own and still runs (a running overlay is not restarted).
bool alike(shown a, shown b, int32_t slack, int32_t t) {
  auto near_edge = [slack, t](int32_t start, int32_t length) {
    return std::abs(start - t) <= slack || std::abs(start + length - t) <= slack;
  };
  for (int row = 0; row < OVERLAY_ROWS; ++row) {
    const bool ra = a.overlay_start[row] != INT32_MIN, rb = b.overlay_start[row] != INT32_MIN;
    if (ra && rb && std::abs(a.overlay_start[row] - b.overlay_start[row]) <= slack) {
      a.overlay_start[row] = b.overlay_start[row];
    } else if (ra != rb && slack &&
               near_edge(ra ? a.overlay_start[row] : b.overlay_start[row],
                         ra ? a.overlay_length[row] : b.overlay_length[row])) {
      a.overlay_start[row] = b.overlay_start[row];
      a.overlay_length[row] = b.overlay_length[row];
    }
  }
  if (a.fade_state && b.fade_state && std::abs(a.fade_start - b.fade_start) <= slack) a.fade_start = b.fade_start;
  return a == b;
}

std::string differences(const shown& got_frame, const shown& want_frame, const char* other) {
  const auto got = by_name(got_frame), want = by_name(want_frame);
  std::set<std::string> keys;
  for (const auto& [k, v] : got) keys.insert(k);
  for (const auto& [k, v] : want) keys.insert(k);
  std::string out;
  for (const std::string& k : keys) {
    const auto g = got.find(k), w = want.find(k);
    const std::string gv = g == got.end() ? "none" : g->second, wv = w == want.end() ? "none" : w->second;
    if (gv != wv) out += "  " + k + ": " + gv + " (" + other + ": " + wv + ")\n";
  }
  return out;
}

std::string lines_text(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += " [" + l + "]";
  return out.empty() ? " none" : out;
}

// One frame of the engine: the time triggers, the preset tick, the records,
// then the mixer's one-shots at the record clock (the transition is timed,
// not drawn; the overlays' draw functions are off).
uint32_t old_frame[8 * 4], out_frame[8 * 4];
void engine_frame() {
  triggers_check(TRIG_TIME, parse_trigger_data);
  presets_tick(rec_clock);
  records_play(rec_clock, trigger_cmd, exec_record, triggers_in_walk);
  xf_request_capture(old_frame, out_frame);
  fx_overlays_capture(out_frame);
  uint32_t* no_target = nullptr;
  uint32_t* out = out_frame;
  xf_request_run(old_frame, &no_target, &out, rec_clock);
  fx_overlays_frame(out_frame, rec_clock);
}

// The keys pressed after a frame that came from `from` (the frame before,
// or where a jump left the clock) to `clock`: each press whose time that
// stretch reaches, as the keyboard's routing hands a key to the triggers.
void press_keys(const show& s, int32_t from, int32_t clock) {
  for (const key_press& k : s.presses) {
    if (k.at <= from || k.at > clock) continue;
    input.key = char(std::toupper(static_cast<unsigned char>(k.key)));
    triggers_check(TRIG_KEY_DOWN, parse_trigger_data);
  }
}

// Straight play's frames by their record-clock time: what each shows
// (frames whose own line jumped aside) and the log lines each wrote.
struct straight_frame {
  shown what;
  bool jumped;
  std::vector<std::string> logs;
  // The frame before it jumped here: it plays the records of the jump's
  // time too, and writes their log lines.
  bool after_jump = false;
};

// Straight play of a show against straight play of the same show without
// the lines straight play skips, in the scenes but those at `cut` (where
// the reference cuts skips instead): the same frames, each alike, with the
// same log lines; the first difference, or "".
std::string same_straight(const show& s, const std::map<int32_t, straight_frame>& with_lines,
                          const std::map<int32_t, straight_frame>& without, const std::set<int32_t>& cut) {
  const char* other = "without the lines straight play skips";
  using frames = std::vector<std::pair<int32_t, const straight_frame*>>;
  auto kept = [&s, &cut](const std::map<int32_t, straight_frame>& all) {
    frames out;
    for (const auto& [t, f] : all)
      if (!cut.count(scene_of(s, t))) out.emplace_back(t, &f);
    return out;
  };
  const frames with_kept = kept(with_lines), without_kept = kept(without);
  for (auto a = with_kept.begin(), b = without_kept.begin(); a != with_kept.end() || b != without_kept.end();
       ++a, ++b) {
    if (a == with_kept.end() || b == without_kept.end() || a->first != b->first ||
        a->second->jumped != b->second->jumped)
      return "straight play's frames are not those of the show " + std::string(other) + ": at " +
             std::to_string(a == with_kept.end() ? b->first : a->first) + "\n";
    const compared by = compared_at(s, a->first, STRAIGHT_KEYS);
    if (!(masked(a->second->what, by) == masked(b->second->what, by)))
      return "straight play at " + std::to_string(a->first) + ":\n" +
             differences(masked(a->second->what, by), masked(b->second->what, by), other);
    if (a->second->logs != b->second->logs)
      return "straight play's log lines at " + std::to_string(a->first) + ":" + lines_text(a->second->logs) +
             "\n  " + other + ":" + lines_text(b->second->logs) + "\n";
  }
  return "";
}

// A stretch of the play with jumps from a jump to the next (the show's own
// jumps, which its reference makes too, inside it): a pass of the loop when
// the loop's jump began it, full when the loop's jump ends it too and no
// typed line came in it.
struct pass {
  bool began_loop = false, typed = false, full = false;
  int32_t target = INT32_MIN;  // where the jump that began it left the clock
  std::vector<cut> cuts;       // its reference's (none: straight play's)
  std::vector<std::pair<int32_t, shown>> frames;
  // What each frame is compared by.
  std::vector<compared> by;
  std::vector<std::pair<int, size_t>> numbers;  // each frame's number, and the jumps' report's length before it
  std::vector<std::string> logs;
  int32_t logs_to = INT32_MIN;  // the clock of the last frame whose log lines are there
  size_t records = 0;  // the list's length at the jump that ended it, a full pass's
  bool ended = false;  // a jump ended it: its log lines are all there
  bool stale = false;  // it reached frames early_watch keeps out: its log lines are not compared
};

// The play with jumps: the first difference found as it played, what jumps
// it made, and the passes on the grid whose reference is a show with cut
// skips, to compare afterwards.
struct jump_play {
  std::string diff, jumps;
  std::vector<pass> cut_passes;
  bool astray = false;  // early_watch kept frames out
};

// A pass against its reference's frames and, when a jump ended it, the log
// lines that reference writes from the pass's start to its last frame; the
// first difference, or "". The reference's play may cut the skips of other
// scenes too (those at `cut`): the pass's frames there are not compared.
std::string against(const show& s, const pass& p, const std::map<int32_t, straight_frame>& reference,
                    const std::string& jumps, const std::set<int32_t>& cut) {
  const int32_t own = s.gotos[size_t(p.cuts.front().jump)].scene;
  auto elsewhere = [&](int32_t t) { return scene_of(s, t) != own && cut.count(scene_of(s, t)); };
  const std::string name = reference_name(s, p.cuts);
  auto fail = [&](const std::string& what, size_t i) {
    const std::string before = jumps.substr(0, p.numbers[i].second);
    return "first difference at frame " + std::to_string(p.numbers[i].first) + ", record clock " +
           std::to_string(p.frames[i].first) + ", against " + name + "\n" + what + "jumps before it:\n" +
           (before.empty() ? "  none\n" : before);
  };
  for (size_t i = 0; i < p.frames.size(); ++i) {
    const auto want = reference.find(p.frames[i].first);
    if (want == reference.end() || want->second.jumped || elsewhere(want->first) || !p.by[i].frame) continue;
    const shown got = masked(p.frames[i].second, p.by[i]), wanted = masked(want->second.what, p.by[i]);
    if (!(got == wanted)) return fail(differences(got, wanted, "the reference"), i);
  }
  const auto first = reference.find(p.target);
  if (!p.ended || p.stale || p.frames.empty() || first == reference.end() || first->second.jumped ||
      first->second.after_jump)
    return "";
  std::vector<std::string> want;
  for (auto it = first; it != reference.end() && it->first <= p.logs_to; ++it) {
    if (elsewhere(it->first)) return "";
    want.insert(want.end(), it->second.logs.begin(), it->second.logs.end());
  }
  if (want == p.logs) return "";
  return fail("  log lines from " + std::to_string(p.target) + ":" + lines_text(p.logs) +
                  "\n  the reference:" + lines_text(want) + "\n",
              p.frames.size() - 1);
}

class GeneratedJumps : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    presets_reset();
    decks_reset();
    source_rows = registry;
    for (source_row* r = registry; r->entry; ++r) r->state = SOURCE_OFF;
    deck_services_quiet(fake_chain);
    for (const char* name : SOURCE_NAMES) ini_add_line(("source_" + std::string(name)).c_str());
    sources_init();
    posteffects_start();
    for (fx_overlay_row* o = fx_overlays; o->name; ++o) {
      draws_.push_back(o->draw);
      o->draw = nullptr;
    }
    gfx_frame_width = 8;
    gfx_frame_height = 4;
    fps_was_ = engine_settings.fps_video;
    engine_settings.fps_video = 1000 / FRAME_MS;
    alarms.clear();
    log_set_observer(watch_log);
  }
  void TearDown() override {
    log_set_observer(nullptr);
    engine_settings.fps_video = fps_was_;
    size_t i = 0;
    for (fx_overlay_row* o = fx_overlays; o->name; ++o) o->draw = draws_[i++];
    fx_overlays_reset();
    xf_request = xf_request_state{};
    triggers_clear();
    presets_reset();
    decks_reset();
    module_state_init();
    input_state_reset();
    std::memset(&mixer, 0, sizeof mixer);
    for (mixer_param* p = mixer_params; p->name; ++p) p->last = -1;
    ControlTest::TearDown();
  }

  // The show's scripts in the pack, and the variants of its scene scripts
  // the references play: without the lines straight play skips, and cut by
  // each of the cut sets. Its presets in the banks, its folders on disk.
  static void install(const show& s, const std::vector<std::vector<cut>>& cut_sets) {
    datapack_reset();
    std::vector<std::pair<std::string, std::string>> entries;
    for (const text_file& f : s.pack) entries.emplace_back(f.name, f.text);
    for (size_t i = 0; i < s.scenes.size(); ++i)
      if (s.scene_skips[i]) entries.emplace_back(scene_name(i, "s"), scene_text(s, i, s.straight_cuts));
    for (size_t n = 0; n < cut_sets.size(); ++n) {
      const size_t i = scene_index(s, s.gotos[size_t(cut_sets[n].front().jump)].scene);
      entries.emplace_back(scene_name(i, "c" + std::to_string(n)), scene_text(s, i, cut_sets[n]));
    }
    open_pack(entries);
    presets_reset();
    for (const text_file& f : s.presets) {
      std::ofstream(f.name, std::ios::binary) << f.text;
      ASSERT_EQ(launcher_add_preset(f.name.c_str(), 0), 0) << f.name;
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("dat", ec)) std::filesystem::remove_all(e.path(), ec);
    for (const std::string& f : s.folder_files) {
      const std::filesystem::path p = std::filesystem::path("dat") / f;
      std::filesystem::create_directories(p.parent_path());
      std::ofstream(p) << "x";
    }
  }

  // Everything a play starts from: the list as the show gives it (for a
  // reference, with the cuts' layered scripts left out and the scenes'
  // scripts of the given names), nothing in the decks, chains, mixer
  // values, one-shots, triggers, instruments, keys or pending preset, the
  // clock at 0 and rand seeded with the show's seed.
  static void start_play(const show& s, bool with_jumps, const std::vector<cut>& cuts = {},
                         const std::vector<std::string>& names = {}) {
    clock_vars_reset();
    records_load_text(records_text(s, with_jumps, cuts).c_str());
    for (size_t i = 0; i < s.scenes.size(); ++i)
      record_place(s.scenes[i], "insert", (names.empty() ? scene_name(i) : names[i]).c_str(), 0, true)->scene = 1;
    for (const own_insert& r : layered(s, s.layered_after, cuts)) record_add(r.at, r.cmd.c_str(), r.name.c_str(), 0);
    for (int d = DECK_DOWN; d < DECK_CHAINS; ++d) {
      slot_clear(d);
      std::memset(fx_chain[d], 0, fx_chain_size);
    }
    deck_focus = DECK_DOWN;
    for (const char* m : MIX_VALUES) *mixer_param_find(m)->value = 0;
    fx_overlays_reset();
    xf_request = xf_request_state{};
    triggers_clear();
    module_state_init();
    input_state_reset();
    preset_pending = preset_pending_state{};
    player_reset();
    cmdline_reset();
    clock_vars_reset();
    crt_srand(s.seed);
    logged.clear();
  }

  // Straight play (of the show, or of a reference's: with the cuts'
  // layered scripts left out and the scenes' scripts of the given names):
  // what every frame shows, by the frame's time. A play that has not
  // reached the show's end within four times its frames (a jump that plays
  // again without end) stops and says so in *fault.
  static std::map<int32_t, straight_frame> play_straight(const show& s, const std::vector<cut>& cuts,
                                                         const std::vector<std::string>& names, std::string* broken,
                                                         std::string* fault) {
    start_play(s, false, cuts, names);
    std::map<int32_t, straight_frame> frames;
    size_t next_scene = 0;
    const int cap = 4 * int(s.end / 25 + 1);
    int played = 0;
    bool after_jump = false;
    for (int32_t clock = 0, from = -1; clock <= s.end;) {
      if (++played > cap) {
        *fault = "straight play has not reached the show's end at " + std::to_string(s.end) + " in " +
                 std::to_string(cap) + " frames: at " + std::to_string(clock) + "\n";
        break;
      }
      rec_clock_store(clock);
      const size_t seen = logged.size();
      engine_frame();
      const bool jumped = rec_clock != clock;
      if (!jumped) press_keys(s, from, clock);
      frames[clock] = {now_shown(), jumped, std::vector<std::string>(logged.begin() + long(seen), logged.end()),
                       after_jump};
      after_jump = jumped;
      from = jumped ? rec_clock : clock;
      const int32_t next = rec_clock + frame_step(s, rec_clock);
      // The show's own rule: no one-shot runs into the next scene.
      if (next_scene < s.scenes.size() && next >= s.scenes[next_scene]) {
        const shown last = now_shown();
        const int32_t scene = s.scenes[next_scene++];
        for (int row = 0; row < OVERLAY_ROWS; ++row)
          if (last.overlay_start[row] != INT32_MIN && last.overlay_start[row] + last.overlay_length[row] > scene)
            *broken += std::string("overlay ") + fx_overlays[row].name + " from " +
                       std::to_string(last.overlay_start[row]) + " runs into the scene at " + std::to_string(scene) +
                       "\n";
        if (last.fade_state && last.fade_start + last.fade_length > scene)
          *broken += "the transition from " + std::to_string(last.fade_start) + " runs into the scene at " +
                     std::to_string(scene) + "\n";
      }
      if (jumped && rec_clock <= clock) *broken += "straight play jumps back at " + std::to_string(clock) + "\n";
      clock = next;
    }
    return frames;
  }

  // The play with jumps, frame by frame against straight play on the grid
  // (the passes whose reference cuts a skip kept to compare afterwards) and
  // every full pass of the loop against the pass before it.
  static jump_play play_with_jumps(const show& s, const std::map<int32_t, straight_frame>& straight) {
    start_play(s, true);
    const int frames = s.typed.back().frame + 2 * int(straight.size());
    jump_play out;
    std::string& jumps = out.jumps;
    size_t typed = 0;
    pass before, now;
    int full_run = 0;  // full passes in a row, up to `before`
    int since_jump = 1 << 20;
    int32_t from = -1;  // where the clock came from into this frame
    int32_t last_target = INT32_MIN;
    bool last_jumped = false;
    bool typed_now = false;  // a line was typed after the frame before
    std::vector<int32_t> skip_end(s.gotos.size(), NO_SKIP);
    key_watch keys(s);
    early_watch early(s);
    auto fail = [&](const std::string& what, int f, int32_t clock) {
      out.diff = "first difference at frame " + std::to_string(f) + ", record clock " + std::to_string(clock) + "\n" +
                 what + "jumps before it:\n" + (jumps.empty() ? "  none\n" : jumps);
      return out;
    };
    for (int f = 0; f < frames; ++f) {
      const int32_t clock = f ? rec_clock + frame_step(s, rec_clock) : 0;
      rec_clock_store(clock);
      const size_t seen = logged.size();
      engine_frame();
      const bool jumped = rec_clock != clock;
      if (!jumped) press_keys(s, from, clock);
      if (const char* d = std::getenv("LV_JUMP_DUMP"); d && std::atoi(d) == f)
        for (const event_record* r = &rec_first; r != rec_head; r = r->next)
          std::fprintf(stderr, "  %d s%u p%u d%d l%d ph%d b%d %s,%s\n", r->time, r->serial, r->parent, r->done, r->late,
                       r->phase, r->born, r->cmd, r->args ? r->args : "");
      const std::vector<std::string> logs(logged.begin() + long(seen), logged.end());
      keys.frame(from, clock, jumped);
      early.frame(clock, jumped);
      now.stale = now.stale || !early.kept(clock);
      out.astray = out.astray || now.stale;
      if (jumped) {
        keys.landed(rec_clock);
        early.landed(rec_clock);
      }
      if (!jumped) {
        ++since_jump;
        now.frames.emplace_back(clock, now_shown());
        now.by.push_back(compared_at(s, clock, keys.kept));
        now.by.back().frame = early.kept(clock);
        now.numbers.emplace_back(f, jumps.size());
        now.logs.insert(now.logs.end(), logs.begin(), logs.end());
        now.logs_to = clock;
        if (!s.off_grid && now.cuts.empty()) {
          const auto want = straight.find(clock);
          if (want != straight.end() && !want->second.jumped && now.by.back().frame) {
            const shown got = masked(now.frames.back().second, now.by.back());
            const shown wanted = masked(want->second.what, now.by.back());
            if (!(got == wanted)) return fail(differences(got, wanted, "straight play"), f, clock);
          }
        }
      } else {
        jumps +=
            "  frame " + std::to_string(f) + ": " + std::to_string(clock) + " -> " + std::to_string(rec_clock) + "\n";
        if (last_jumped && rec_clock == last_target)
          return fail("  the clock stands still at " + std::to_string(rec_clock) + "\n", f, clock);
        last_target = rec_clock;
        since_jump = 0;
        // A skip of the show's own, which straight play makes too: not the
        // jump of a line typed just before. (An early goto's frame is the
        // one after the scene's first, which the uneven clock may bring up
        // to a step sooner or later than the grid's.)
        int own = -1;
        for (size_t g = 0; g < s.gotos.size() && !typed_now; ++g) {
          const own_goto& j = s.gotos[g];
          if (rec_clock == j.to && clock >= (j.early ? j.scene : j.from) && clock < j.from + 2 * FRAME_MS) own = int(g);
        }
        if (own >= 0) {
          // What the frame played before the skip is the pass's.
          now.logs.insert(now.logs.end(), logs.begin(), logs.end());
          now.logs_to = clock;
          skip_end[size_t(own)] = s.gotos[size_t(own)].to;
          gotos_played_again(s, &skip_end, rec_clock, false);
        } else {
          const std::vector<cut> cuts = gotos_played_again(s, &skip_end, rec_clock, rec_clock < clock);
          const bool loop_jump = with("loop") && clock >= s.loop_at && rec_clock == s.loop_to;
          now.full = now.began_loop && loop_jump && !now.typed;
          if (now.full) now.records = list_rows().size();
          now.ended = true;
          if (now.full && before.full) {
            std::string diff;
            size_t i = 0;
            for (size_t j = 0; j < now.frames.size(); ++j) {
              const int32_t t = now.frames[j].first;
              while (i < before.frames.size() && before.frames[i].first < t) ++i;
              if (i >= before.frames.size() || before.frames[i].first != t) continue;
              const compared by = now.by[j] & before.by[i];
              if (!by.frame) continue;
              const shown a = masked(now.frames[j].second, by), b = masked(before.frames[i].second, by);
              if (!alike(a, b, s.off_grid ? 55 : 0, t)) {
                diff = "  at " + std::to_string(t) + ":\n" + differences(a, b, "the pass before");
                break;
              }
            }
            if (diff.empty() && !now.stale && !before.stale && now.logs != before.logs)
              diff = "  log lines:" + lines_text(now.logs) + "\n  the pass before:" + lines_text(before.logs) + "\n";
            if (diff.empty() && full_run >= 2 && now.records != before.records)
              diff = "  " + std::to_string(now.records) + " records at the pass's jump, " +
                     std::to_string(before.records) + " at the pass before's\n";
            if (!diff.empty()) return fail("a pass of the loop unlike the pass before:\n" + diff, f, clock);
          }
          full_run = now.full ? (before.full ? full_run + 1 : 1) : 0;
          // The log lines of the stretch: those straight play writes from the
          // jump's time to the stretch's last frame (one the show's own jump
          // ended among them).
          const auto first = straight.find(now.target);
          if (!s.off_grid && now.cuts.empty() && !now.stale && !now.frames.empty() && first != straight.end() &&
              !first->second.jumped && !first->second.after_jump) {
            std::vector<std::string> want;
            for (auto it = first; it != straight.end() && it->first <= now.logs_to; ++it)
              want.insert(want.end(), it->second.logs.begin(), it->second.logs.end());
            if (want != now.logs)
              return fail("  log lines from " + std::to_string(now.target) + ":" + lines_text(now.logs) +
                              "\n  straight play:" + lines_text(want) + "\n",
                          f, clock);
          }
          if (!s.off_grid && !now.cuts.empty()) out.cut_passes.push_back(now);
          before = std::move(now);
          now = pass{};
          now.began_loop = loop_jump;
          now.target = rec_clock;
          now.cuts = cuts;
        }
      }
      last_jumped = jumped;
      typed_now = false;
      from = rec_clock;
      for (; typed < s.typed.size() && s.typed[typed].frame == f; ++typed) {
        // A line is typed at the clock and plays in the next frame: one that
        // leads within two frames of where it was typed is no jump.
        const int32_t target = s.typed[typed].target;
        if (std::abs(target - rec_clock) <= 2 * FRAME_MS) continue;
        if (!with(target < rec_clock ? "back" : "forward")) continue;
        if (!with("within") && scene_of(s, target) == scene_of(s, rec_clock)) continue;
        std::string line = "goto," + stamp(target);
        int32_t at = rec_clock;
        rec_queue_line(&at, line.data(), 0);
        now.typed = typed_now = true;
      }
      if (rec_clock + frame_step(s, rec_clock) > s.end) break;
    }
    if (!s.off_grid && !now.cuts.empty()) out.cut_passes.push_back(now);
    return out;
  }

 private:
  std::vector<void (*)(uint32_t*, uint32_t*, int32_t, int32_t)> draws_;
  int32_t fps_was_ = 0;
};

TEST_F(GeneratedJumps, AJumpShowsWhatStraightPlayShowsAtTheSameTime) {
  uint32_t first = 1, last = SEEDS;
  const char* one = std::getenv("LV_JUMP_SEED");
  if (one && !*one) one = nullptr;
  if (one) first = last = uint32_t(std::strtoul(one, nullptr, 10));
  // LV_JUMP_SEEDS=a-b plays the seeds from a to b instead, printing failing
  // ones as the suite does.
  if (const char* range = std::getenv("LV_JUMP_SEEDS"); range && !one) {
    char* dash = nullptr;
    first = uint32_t(std::strtoul(range, &dash, 10));
    last = dash && *dash == '-' ? uint32_t(std::strtoul(dash + 1, nullptr, 10)) : first;
  }
  int failed = 0, skipping = 0, uneven = 0, cut_skips = 0, astray = 0;
  for (uint32_t seed = first; seed <= last; ++seed) {
    const show s = show_maker(seed).make();
    skipping += s.skips_lines;
    uneven += s.off_grid;
    std::vector<std::vector<cut>> installed = s.ready_cuts;
    install(s, installed);
    if (HasFatalFailure()) return;
    std::string broken, diff;
    const std::map<int32_t, straight_frame> straight = play_straight(s, {}, {}, &broken, &diff);
    jump_play played;
    if (diff.empty()) {
      played = play_with_jumps(s, straight);
      diff = played.diff;
      astray += played.astray;
    }
    // The references: straight play of the show without the lines straight
    // play skips, against straight play, and, for the passes after a jump
    // that cut skips, straight play of the show without the gotos cut and
    // their stretches' lines before the cuts, against those passes. One play
    // serves a cut in each scene (the passes of other scenes are not
    // compared there) and the lines straight play skips in the others.
    std::map<int32_t, std::vector<std::vector<cut>>> cuts_by_scene;
    for (const pass& p : played.cut_passes) {
      auto& known = cuts_by_scene[s.gotos[size_t(p.cuts.front().jump)].scene];
      if (std::find(known.begin(), known.end(), p.cuts) == known.end()) known.push_back(p.cuts);
    }
    size_t plays = s.skips_lines ? 1 : 0;
    for (const auto& [scene, known] : cuts_by_scene) plays = std::max(plays, known.size());
    cut_skips += !cuts_by_scene.empty();
    for (size_t k = 0; k < plays && diff.empty(); ++k) {
      std::vector<cut> cuts;
      std::set<int32_t> cut_scenes;
      std::vector<std::string> names;
      for (size_t i = 0; i < s.scenes.size(); ++i) names.push_back(scene_name(i, s.scene_skips[i] ? "s" : ""));
      bool missing = false;  // a cut set whose scene script the pack lacks
      for (const auto& [scene, known] : cuts_by_scene) {
        if (k >= known.size()) continue;
        cuts.insert(cuts.end(), known[k].begin(), known[k].end());
        cut_scenes.insert(scene);
        size_t n = size_t(std::find(installed.begin(), installed.end(), known[k]) - installed.begin());
        if (n == installed.size()) {
          installed.push_back(known[k]);
          missing = true;
        }
        names[scene_index(s, scene)] = scene_name(scene_index(s, scene), "c" + std::to_string(n));
      }
      for (const cut& c : s.straight_cuts)
        if (!cut_scenes.count(s.gotos[size_t(c.jump)].scene)) cuts.push_back(c);
      if (missing) install(s, installed);
      if (HasFatalFailure()) return;
      const std::map<int32_t, straight_frame> reference = play_straight(s, cuts, names, &broken, &diff);
      if (diff.empty()) diff = same_straight(s, straight, reference, cut_scenes);
      for (const pass& p : played.cut_passes) {
        const auto& known = cuts_by_scene[s.gotos[size_t(p.cuts.front().jump)].scene];
        if (diff.empty() && k < known.size() && known[k] == p.cuts)
          diff = against(s, p, reference, played.jumps, cut_scenes);
      }
    }
    for (const std::string& a : alarms) broken += "log: " + a + "\n";
    alarms.clear();
    if (!broken.empty()) {
      ADD_FAILURE() << "the show breaks its own rules (a fault of the test):\n" << broken << describe(s);
      continue;
    }
    if (diff.empty()) {
      if (one) std::printf("%s", describe(s).c_str());
      continue;
    }
    ++failed;
    if (failed <= SHOWS_PRINTED || one)
      ADD_FAILURE() << describe(s) << diff;
    else if (failed <= DIFFERENCES_PRINTED)
      ADD_FAILURE() << "seed " << seed << " (LV_JUMP_SEED=" << seed
                    << " prints its show): " << diff.substr(0, diff.find("jumps before it"));
  }
  std::printf(
      "%u shows, %d on the uneven clock, %d with lines their own jumps skip, %d with a jump that cuts a skip, %d "
      "with a scene's lines before its start left astray\n",
      last - first + 1, uneven, skipping, cut_skips, astray);
  EXPECT_EQ(failed, 0) << "seeds whose play with jumps differs from straight play, of " << last - first + 1;
}

}  // namespace jump_generated
