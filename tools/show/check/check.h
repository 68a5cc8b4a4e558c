#pragma once
// The show's frame guard: the built-in show played headless in a child
// process, each shown frame hashed. A play that leaves out a scene's
// "source,<deck>,..." line must change some of that scene's frames, else
// the mix hides the deck it loads. A play with every fader held at the end
// that shows deck down (or up) alone compares each frame of a scene with
// the last frame before it: a deck whose source leaves pixels undrawn keeps
// the scene before's still picture there.
//
// Programs linking the library wrap the engine's whole-file reader for it
// (see CMakeLists.txt).
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr int SHOWCHECK_SCENES = 64;
constexpr int SHOWCHECK_DECKS = 2;  // down and up
constexpr double SHOWCHECK_FROZEN_LIMIT = 0.05;

struct showcheck_options {
  const char* run_dir;
  int32_t width, height;
  int32_t end_ms;            // show time at which the play quits; 0: after the last scene
  uint32_t seed;             // the engine's random numbers
  int32_t drop_scene = -1;   // the timeline entry whose source lines of drop_deck are left out
  int32_t drop_deck = -1;    // 0 down, 1 up
  int32_t from_ms = 0;       // after the show's first frame the play jumps here, the scenes before left unread
  int32_t alone = -1;        // 0 or 1: every fader held at the end that shows deck down or up alone
};

// A deck shown alone through the second half of a scene (from judged_ms):
// each frame's share of its not-near-black pixels identical to the last
// frame before the scene. kept is the median over the pairs of successive
// frames of their mean share; the deck is frozen when it is more than
// SHOWCHECK_FROZEN_LIMIT.
struct showcheck_deck {
  int32_t frames;  // judged: frames of one colour are left out
  float kept;
  float kept_max;  // of a single frame
};

struct showcheck_scene {
  char name[48];
  int32_t start_ms;          // the timeline entry's time
  int32_t settled_ms;        // the end of the scene cross-fade into it, else start_ms
  int32_t judged_ms;         // halfway from settled_ms to the scene's end: its frames from here are judged
  int32_t loaded_ms;         // the show time of the frame that read the scene; -1 never
  uint8_t sources[SHOWCHECK_DECKS];  // the scene has a source line for the deck
  showcheck_deck decks[SHOWCHECK_DECKS];
};

struct showcheck_frame {
  int32_t time_ms;
  int32_t scene;  // the last scene read by this frame, -1 before the first
  uint64_t hash;  // of the shown frame
};

struct showcheck_result {
  int32_t code = -1;  // the play's exit code; -1 when the child failed
  int32_t scene_count = 0;
  std::vector<showcheck_scene> scenes;
  std::vector<showcheck_frame> frames;
};

// A play running in a child process.
struct showcheck_child {
  pid_t pid = -1;
  int fd = -1;
};

// Starts the play in a forked child; the caller must not have played in
// this process. showcheck_finish reads its result and reaps it.
showcheck_child showcheck_start(const showcheck_options& options);
showcheck_result showcheck_finish(showcheck_child child);
inline showcheck_result showcheck_play(const showcheck_options& options) {
  return showcheck_finish(showcheck_start(options));
}

inline bool showcheck_frozen(const showcheck_deck& d) { return d.kept > SHOWCHECK_FROZEN_LIMIT; }

// Frames of scene s (by the base play's scenes) whose hash differs between
// the two plays, and the scene's frames the variant played.
struct showcheck_change {
  int32_t changed, frames;
};
showcheck_change showcheck_changed(const showcheck_result& base, const showcheck_result& variant, int32_t scene);

// The end of scene s's stretch: the next scene's start, else the last frame
// of the play.
int32_t showcheck_scene_end(const showcheck_result& base, int32_t scene);
