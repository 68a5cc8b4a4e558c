// A jump of the record clock compared with straight play, over small shows
// made from seeds. Each show is played twice, a frame every 40 ms from 0 as
// the engine's frame plays it (time triggers, the preset tick, the records,
// then the mixer's transition and overlays): once straight, and once with
// "goto" lines typed at chosen frames and a "goto" record in the list that
// loops back. After every jump, from the frame after the jump's own frame
// on, the decks' sources, their effect chains, the mixer values and the
// one-shot effects running (each overlay by name and the scene transition,
// with the time each started) must be what straight play has at the same
// record-clock time.
//
// A show: a timeline of three to five scenes, and over it scripts that a
// records file layers at the scenes' times and between them (some in front
// of the scene's record of the same time, some behind it), nested inserts
// two deep, "cmd" lines of several parts, a preset, an "insert_rand" over a
// folder of scripts alike but for a log line, and time and instrument
// triggers. Every road sets values and starts overlays and transitions.
// What a jump does not rebuild (values an earlier scene set) is kept out of
// the comparison: every scene script sets every value any script of the
// show sets, at the scene's own time. All times lie on the frames' 40 ms
// grid, no line of a scene lies in the next one, and every one-shot ends
// before the next scene starts.
//
// A failing seed prints its show (the records text, the scenes, every
// script and preset, the lines typed), the first frame that differs with
// what differs, and the jumps before it. LV_JUMP_SEED=n plays seed n alone
// and prints its show, failing or not; LV_JUMP_WITHOUT (below) leaves roads
// out of the shows to narrow a difference down.
#include <gtest/gtest.h>

#include <algorithm>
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
// About a minute in the sanitizer build.
constexpr uint32_t SEEDS = 6000;
// Failing seeds whose whole show is printed, then those whose first
// difference is printed; the rest are only counted.
constexpr int SHOWS_PRINTED = 5;
constexpr int DIFFERENCES_PRINTED = 50;

constexpr const char* SOURCE_NAMES[] = {"noise", "picwave", "plasma", "tunnel"};
constexpr const char* MIX_VALUES[] = {"cross_fade", "cross_fade2", "brightness", "contrast"};
constexpr const char* CHAIN_DECKS[] = {"down", "up"};  // DECK_DOWN, DECK_UP
constexpr const char* EFFECTS[] = {"blur", "mirror", "invert"};
// Overlays whose parameter needs nothing loaded ("pic" reads the picture
// cache).
constexpr const char* OVERLAY_NAMES[] = {"fade", "flash", "rgb_split", "fft_osci", "fft_hex", "fft_lines"};
constexpr const char* FADE_KINDS[] = {"cross", "adds"};
constexpr const char* SWITCH_WORDS[] = {"unset", "off", "on"};
// Each scene strikes instruments of its own, two at most: a trigger an
// earlier scene installed stays, and must not see them.
constexpr int FIRST_INSTRUMENT = 10;
// The longest line a script gets, its time prefix ("+ms," or a time stamp)
// aside.
constexpr size_t LINE_ROOM = REC_LINE_MAX - 1 - REC_STAMP_LEN - 1;

// The registry: four sources with a small state block.
uint8_t source_template[4];
void fake_source(uint8_t, source_call* rec) {
  rec->state_size = sizeof source_template;
  rec->default_state = source_template;
}
source_row registry[] = {
    {fake_source, "noise", "noise", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {fake_source, "picwave", "picwave", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {fake_source, "plasma", "plasma", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {fake_source, "tunnel", "tunnel", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0},
};

// The post-effects module stands in as a chain that keeps, in the deck's
// own chain block, one byte an effect: 0 never set, 1 off, 2 on. A
// "posteffect,<deck>,<effect>,<on|off>" line reaches it as "<effect>,<value>".
uint8_t chain_template[4];
void fake_chain(uint8_t msg, source_call* rec) {
  rec->state_size = sizeof chain_template;
  rec->default_state = chain_template;
  if (msg != MSG_APPLY_LINE || !rec->state || !rec->line) return;
  const std::string line = rec->line;
  const size_t comma = line.find(',');
  if (comma == std::string::npos) return;
  for (size_t i = 0; i < std::size(EFFECTS); ++i)
    if (line.compare(0, comma, EFFECTS[i]) == 0)
      static_cast<uint8_t*>(rec->state)[i] = line.substr(comma + 1) == "on" ? 2 : 1;
}

// Log messages that mean the show itself is broken (a script or source not
// found, a bad trigger): the test's fault, not the jump's.
std::vector<std::string> alarms;
void watch_log(const char* message) {
  const std::string m = message;
  for (const char* word : {"not found", "can't", "bad trigger", "no *.lvs", "ERROR", "error", "unknown"})
    if (m.find(word) != std::string::npos) alarms.push_back(m);
}

// LV_JUMP_WITHOUT leaves roads out of the shows, to narrow a difference
// down: a comma list of nest, rand, cmd, timer, strike, preset, layered,
// overlay, fade, loop, back (typed jumps back), forward (typed jumps
// forward), within (jumps inside the scene on show).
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
};

struct typed_line {
  int frame;  // typed after this frame of the play with jumps
  int32_t target;
};

struct show {
  uint32_t seed = 0;
  std::vector<int32_t> scenes;             // scene<i>.lvs at these times
  int32_t end = 0;                         // the last frame played
  std::vector<text_file> pack;             // every script the pack holds
  std::vector<text_file> presets;          // preset files, added to the banks
  std::vector<std::string> folder_files;   // files the folder search of "insert_rand" finds
  std::vector<own_insert> layered_before;  // in the records text, in front of the scenes
  std::vector<own_insert> layered_after;   // added behind the scenes
  int32_t loop_at = 0, loop_to = 0;        // the "goto" record of the play with jumps
  std::vector<typed_line> typed;
};

// The time of the scene in force at t (the last at or before it), or 0.
int32_t scene_of(const show& s, int32_t t) {
  int32_t at = 0;
  for (int32_t scene : s.scenes)
    if (scene <= t) at = scene;
  return at;
}

std::string scene_name(size_t i) { return "scene" + std::to_string(i) + ".lvs"; }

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

// The records text: the layered scripts in front of the scenes and, in the
// play with jumps, the loop's "goto" (behind the scripts of its time).
std::string records_text(const show& s, bool with_loop) {
  std::vector<own_insert> rows = s.layered_before;
  if (with_loop && with("loop")) rows.push_back({s.loop_at, "goto", stamp(s.loop_to)});
  std::stable_sort(rows.begin(), rows.end(), [](const own_insert& a, const own_insert& b) { return a.at < b.at; });
  std::string out;
  for (const own_insert& r : rows) out += stamp(r.at) + "," + r.cmd + "," + r.name + "\r\n";
  return out;
}

std::string describe(const show& s) {
  std::ostringstream o;
  o << "seed " << s.seed << ": scenes at";
  for (int32_t t : s.scenes) o << ' ' << t;
  o << ", played to " << s.end << "\n-- records text (the goto only in the play with jumps):\n"
    << records_text(s, true) << "-- then the timeline's scenes:\n";
  for (size_t i = 0; i < s.scenes.size(); ++i) o << stamp(s.scenes[i]) << ",insert," << scene_name(i) << "\n";
  o << "-- then, behind them:\n";
  for (const own_insert& r : s.layered_after) o << stamp(r.at) << "," << r.cmd << "," << r.name << "\n";
  for (const text_file& f : s.pack) o << "== " << f.name << "\n" << f.text;
  for (const text_file& f : s.presets) o << "== preset " << f.name << "\n" << f.text;
  o << "-- lines typed after frame n of the play with jumps (not one that leads within a frame of the clock):\n";
  for (const typed_line& t : s.typed) o << "after frame " << t.frame << ": goto," << stamp(t.target) << "\n";
  return o.str();
}

class show_maker {
 public:
  explicit show_maker(uint32_t seed) : rng_(seed) { s_.seed = seed; }

  show make() {
    const int scenes = 3 + pick(3);
    int32_t at = grid(200, 600);
    for (int i = 0; i < scenes; ++i) {
      s_.scenes.push_back(at);
      at += grid(1000, 1800);
    }
    s_.end = at;
    for (int i = 0; i < scenes; ++i) make_scene(i);
    s_.loop_at = grid(s_.scenes[1] + 120, s_.end - 200);
    s_.loop_to = grid(s_.scenes[0], s_.loop_at - 400);
    if (!with("within")) s_.loop_to = std::min(s_.loop_to, scene_of(s_, s_.loop_at) - FRAME_MS);
    int frame = s_.scenes[0] / FRAME_MS + 4 + pick(20);
    for (int n = 3 + pick(3); n > 0; --n) {
      s_.typed.push_back({frame, grid(s_.scenes[0], s_.end - 120)});
      frame += 6 + pick(25);
    }
    // The last one jumps past the loop's goto, so that the play can get out.
    s_.typed.push_back({frame, grid(std::min(s_.loop_at + FRAME_MS, s_.end - 120), s_.end - 120)});
    return s_;
  }

 private:
  static bool with(const char* road) { return jump_generated::with(road); }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return pick(100) < percent; }
  // A multiple of the frame time from lo to hi (both multiples).
  int32_t grid(int32_t lo, int32_t hi) { return hi <= lo ? lo : lo + FRAME_MS * pick((hi - lo) / FRAME_MS + 1); }
  std::string next_name(const char* kind) { return kind + std::to_string(names_++); }

  // (Each draw of the generator in a statement of its own, so that a seed
  // makes the same show whatever order a compiler gives the operands.)
  std::string value_line() {
    const int kind = pick(3);
    if (kind == 0) {
      const std::string deck = CHAIN_DECKS[pick(2)];
      return "source," + deck + "," + SOURCE_NAMES[pick(4)];
    }
    if (kind == 1) {
      const std::string name = MIX_VALUES[pick(4)];
      return "mixer," + name + "," + std::to_string(pick(128));
    }
    const std::string deck = CHAIN_DECKS[pick(2)];
    const std::string effect = EFFECTS[pick(3)];
    return "posteffect," + deck + "," + effect + "," + (chance(50) ? "on" : "off");
  }

  // A line that changes a value or starts a one-shot at `at` (as straight
  // play starts it) that ends by the scene's last time.
  std::string action(int32_t at) {
    const int32_t room = limit_ - at;
    const int kind = pick(10);
    if (kind < 4 && room >= 120 && with("overlay")) {
      std::vector<const char*> free;
      for (const char* n : OVERLAY_NAMES)
        if (!overlays_.count(n)) free.push_back(n);
      if (!free.empty()) {
        const char* name = free[pick(int(free.size()))];
        overlays_.insert(name);
        const int32_t total = grid(120, std::min<int32_t>(800, room));
        int32_t in = FRAME_MS * (1 + pick(3));
        int32_t out = FRAME_MS * (1 + pick(3));
        if (in + out > total) in = out = FRAME_MS;
        return "fx_overlay," + std::to_string(in) + "-" + std::to_string(total - in - out) + "-" + std::to_string(out) +
               ",0-80," + name + ",";
      }
    }
    if (kind == 4 && !fade_ && room >= 120 && with("fade")) {
      fade_ = true;
      const int32_t length = grid(120, std::min<int32_t>(600, room));
      return "fx_scene_fade," + std::to_string(length) + "," + FADE_KINDS[pick(2)] + ",0";
    }
    return value_line();
  }

  std::vector<line_at> body(int32_t base, int depth, int items) {
    std::vector<line_at> lines;
    for (int i = 0; i < items; ++i) {
      const int32_t offset = grid(0, limit_ - base);
      lines.push_back({offset, road(base + offset, depth, false)});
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
      const int32_t offset = grid(0, limit_ - at);
      lines.push_back({offset, action(at + offset)});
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
  // would make the line longer is left out (what it made stays unused).
  std::string cmd(int32_t at, int depth) {
    std::string line = "cmd,";
    int32_t running = at;
    for (int part = 0, parts = 2 + pick(2); part < parts; ++part) {
      std::string text = part ? ";" : "";
      if (chance(30) && running + FRAME_MS <= limit_) {
        const int32_t step = grid(FRAME_MS, std::min<int32_t>(400, limit_ - running));
        running += step;
        text += "+" + std::to_string(step) + ",";
      }
      text += road(running, depth + 1, true);
      if (part && line.size() + text.size() > LINE_ROOM) break;
      line += text;
    }
    return line;
  }

  std::string time_trigger(int32_t at, int depth) {
    const int32_t fire = grid(at + FRAME_MS, limit_);
    return "trigger,time," + stamp(fire) + "," + (depth < 2 && chance(25) ? nested(fire, depth) : action(fire));
  }

  // The instrument's trigger is installed with the scene's first lines.
  std::string strike(int32_t at, int depth) {
    const int n = FIRST_INSTRUMENT + 2 * scene_ + instruments_++;
    const std::string fired = depth < 2 && chance(25) ? nested(at, depth) : action(at);
    installs_.push_back({0, "trigger,module_instrument," + std::to_string(n) + "," + fired});
    return "module_instrument," + std::to_string(n) + ",on";
  }

  // The preset's lines are queued the frame after the "preset" line, at its
  // time: those up to that frame play in it.
  std::string preset(int32_t at) {
    preset_ = true;
    const std::string name = next_name("pre") + ".lvs";
    std::vector<line_at> lines;
    for (int i = 1 + pick(3); i > 0; --i) {
      const int32_t offset = grid(0, limit_ - at);
      lines.push_back({offset, action(at + std::max(offset, FRAME_MS))});
    }
    s_.presets.push_back({name, render(lines, false)});
    return "preset," + name;
  }

  // One line that reaches actions at `at` by some road.
  std::string road(int32_t at, int depth, bool in_cmd) {
    for (;;) {
      switch (pick(12)) {
        case 0:
        case 1:
          if (depth < 2 && with("nest")) return nested(at, depth);
          break;
        case 2:
          if (depth < 2 && with("rand")) return insert_rand(at);
          break;
        case 3:
          if (depth < 2 && !in_cmd && with("cmd")) return cmd(at, depth);
          break;
        case 4:
          if (at + FRAME_MS <= limit_ && with("timer")) return time_trigger(at, depth);
          break;
        case 5:
          if (at >= start_ + FRAME_MS && instruments_ < 2 && with("strike")) return strike(at, depth);
          break;
        case 6:
          if (!preset_ && at + FRAME_MS <= limit_ && with("preset")) return preset(at);
          break;
        default:
          return action(at);
      }
    }
  }

  void make_scene(int i) {
    scene_ = i;
    start_ = s_.scenes[size_t(i)];
    limit_ = (size_t(i) + 1 < s_.scenes.size() ? s_.scenes[size_t(i) + 1] : s_.end) - SCENE_MARGIN_MS;
    overlays_.clear();
    fade_ = preset_ = false;
    instruments_ = 0;
    installs_.clear();
    std::vector<line_at> lines;
    for (const char* deck : CHAIN_DECKS)
      lines.push_back({0, std::string("source,") + deck + "," + SOURCE_NAMES[pick(4)]});
    for (const char* m : MIX_VALUES) lines.push_back({0, std::string("mixer,") + m + "," + std::to_string(pick(128))});
    for (const char* deck : CHAIN_DECKS)
      for (const char* e : EFFECTS)
        lines.push_back({0, std::string("posteffect,") + deck + "," + e + "," + (chance(50) ? "on" : "off")});
    const std::vector<line_at> rest = body(start_, 0, 2 + pick(4));
    for (int n = with("layered") ? pick(4) : 0; n > 0; --n) {
      const int32_t at = chance(40) ? start_ : grid(start_ + FRAME_MS, limit_);
      const bool plus = chance(30);
      const std::string name = next_name("lay") + ".lvs";
      s_.pack.push_back({name, render(body(at, 1, 1 + pick(3)), plus)});
      (chance(50) ? s_.layered_before : s_.layered_after).push_back({at, plus ? "insert+" : "insert", name});
    }
    lines.insert(lines.end(), installs_.begin(), installs_.end());
    lines.insert(lines.end(), rest.begin(), rest.end());
    s_.pack.push_back({scene_name(size_t(i)), render(lines, false)});
  }

  std::mt19937 rng_;
  show s_;
  int names_ = 0;
  // The scene being made: its index, its time and the last time its lines
  // and one-shots may take.
  int scene_ = 0;
  int32_t start_ = 0, limit_ = 0;
  std::set<std::string> overlays_;  // one of a name a scene: a running overlay is not restarted
  bool fade_ = false;               // one transition a scene: a new one replaces the running one
  bool preset_ = false;             // one preset a scene: one pending preset at a time
  int instruments_ = 0;
  std::vector<line_at> installs_;
};

// ---------------------------------------------------------------------------
// What a frame shows: the decks' sources and effect chains, the mixer values,
// and the one-shots running with their start times and lengths.
constexpr int OVERLAY_ROWS = 8;  // rows of fx_overlays, and room to spare
struct shown {
  int32_t source[2];  // registry rows of decks down and up, -1 empty
  uint8_t effects[2][std::size(EFFECTS)];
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
    std::memcpy(s.effects[d], fx_chain[d], std::size(EFFECTS));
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

// The same by name ("source down", "effect up blur", "mixer brightness",
// "overlay flash", "transition"), for the report.
std::map<std::string, std::string> by_name(const shown& s) {
  std::map<std::string, std::string> out;
  for (int d : {DECK_DOWN, DECK_UP}) {
    const std::string deck = CHAIN_DECKS[d];
    out["source " + deck] = s.source[d] < 0 ? "none" : registry[s.source[d]].name;
    for (size_t i = 0; i < std::size(EFFECTS); ++i)
      out["effect " + deck + " " + EFFECTS[i]] = SWITCH_WORDS[s.effects[d][i] % 3];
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

std::string differences(const shown& got_frame, const shown& want_frame) {
  const auto got = by_name(got_frame), want = by_name(want_frame);
  std::set<std::string> keys;
  for (const auto& [k, v] : got) keys.insert(k);
  for (const auto& [k, v] : want) keys.insert(k);
  std::string out;
  for (const std::string& k : keys) {
    const auto g = got.find(k), w = want.find(k);
    const std::string gv = g == got.end() ? "none" : g->second, wv = w == want.end() ? "none" : w->second;
    if (gv != wv) out += "  " + k + ": " + gv + " (straight play: " + wv + ")\n";
  }
  return out;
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
    std::memset(&mixer, 0, sizeof mixer);
    for (mixer_param* p = mixer_params; p->name; ++p) p->last = -1;
    ControlTest::TearDown();
  }

  // The show's scripts in the pack, its presets in the banks, its folders
  // on disk.
  static void install(const show& s) {
    datapack_reset();
    std::vector<std::pair<std::string, std::string>> entries;
    for (const text_file& f : s.pack) entries.emplace_back(f.name, f.text);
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

  // Everything a play starts from: the list as the show gives it, nothing
  // in the decks, chains, mixer values, one-shots, triggers, instruments or
  // pending preset, the clock at 0 and rand seeded with the show's seed.
  static void start_play(const show& s, bool with_jumps) {
    records_load_text(records_text(s, with_jumps).c_str());
    for (size_t i = 0; i < s.scenes.size(); ++i)
      record_place(s.scenes[i], "insert", scene_name(i).c_str(), 0)->scene = 1;
    for (const own_insert& r : s.layered_after) record_add(r.at, r.cmd.c_str(), r.name.c_str(), 0);
    for (int d = DECK_DOWN; d < DECK_CHAINS; ++d) {
      slot_clear(d);
      std::memset(fx_chain[d], 0, fx_chain_size);
    }
    for (const char* m : MIX_VALUES) *mixer_param_find(m)->value = 0;
    fx_overlays_reset();
    xf_request = xf_request_state{};
    triggers_clear();
    module_state_init();
    preset_pending = preset_pending_state{};
    player_reset();
    cmdline_reset();
    clock_vars_reset();
    crt_srand(s.seed);
  }

  // Straight play: what every frame shows, by frame.
  static std::vector<shown> play_straight(const show& s, std::string* broken) {
    start_play(s, false);
    std::vector<shown> frames;
    size_t next_scene = 0;
    for (int32_t clock = 0; clock <= s.end; clock += FRAME_MS) {
      rec_clock_store(clock);
      engine_frame();
      frames.push_back(now_shown());
      // The show's own rule: no one-shot runs into the next scene.
      if (next_scene < s.scenes.size() && clock + FRAME_MS == s.scenes[next_scene]) {
        ++next_scene;
        for (const auto& [k, v] : by_name(frames.back()))
          if (k.rfind("overlay ", 0) == 0 || k == "transition")
            *broken += k + " " + v + " still runs at " + std::to_string(clock) + "\n";
      }
    }
    return frames;
  }

  // The play with jumps, compared frame by frame with straight play; the
  // first difference, with what led to it, or "".
  static std::string play_with_jumps(const show& s, const std::vector<shown>& straight) {
    start_play(s, true);
    const int frames = s.typed.back().frame + 2 * int(straight.size());
    std::string jumps;
    size_t typed = 0;
    // The records a jump leaves to play late lie before its "goto" and play
    // in the next frame; a preset one of them asks for queues its lines a
    // frame after, as a preset always does: the frames are compared from
    // the second after the jump's on.
    int since_jump = 2;
    for (int f = 0; f < frames; ++f) {
      if (f) rec_clock_store(rec_clock + FRAME_MS);
      const int32_t clock = rec_clock;
      engine_frame();
      since_jump = rec_clock != clock ? 0 : since_jump + 1;
      if (rec_clock != clock) {
        jumps +=
            "  frame " + std::to_string(f) + ": " + std::to_string(clock) + " -> " + std::to_string(rec_clock) + "\n";
      } else if (since_jump >= 2) {
        const shown now = now_shown();
        const shown& want = straight[size_t(clock / FRAME_MS)];
        const std::string diff = now == want ? std::string() : differences(now, want);
        if (!diff.empty())
          return "first difference at frame " + std::to_string(f) + ", record clock " + std::to_string(clock) + "\n" +
                 diff + "jumps before it:\n" + (jumps.empty() ? "  none\n" : jumps);
      }
      for (; typed < s.typed.size() && s.typed[typed].frame == f; ++typed) {
        // A line is typed at the clock and plays in the next frame: one that
        // leads within a frame of where it was typed is no jump.
        const int32_t target = s.typed[typed].target;
        if (std::abs(target - rec_clock) <= FRAME_MS) continue;
        if (!with(target < rec_clock ? "back" : "forward")) continue;
        if (!with("within") && scene_of(s, target) == scene_of(s, rec_clock)) continue;
        std::string line = "goto," + stamp(target);
        int32_t at = rec_clock;
        rec_queue_line(&at, line.data(), 0);
      }
      if (rec_clock + FRAME_MS > s.end) break;
    }
    return "";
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
  int failed = 0;
  for (uint32_t seed = first; seed <= last; ++seed) {
    const show s = show_maker(seed).make();
    install(s);
    if (HasFatalFailure()) return;
    std::string broken;
    const std::vector<shown> straight = play_straight(s, &broken);
    const std::string diff = play_with_jumps(s, straight);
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
  EXPECT_EQ(failed, 0) << "seeds whose play with jumps differs from straight play, of " << last - first + 1;
}

}  // namespace jump_generated
