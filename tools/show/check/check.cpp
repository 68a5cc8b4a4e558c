#include "tools/show/check/check.h"

#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/runstate.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "core/startup/services.h"
#include "core/time/timeline.h"
#include "gfx/picture.h"
#include "mixer/state.h"
#include "tools/show/play.h"

namespace {

struct check_state {
  bool active = false;  // in the child that plays
  bool jumped = false;  // the first frame of the show has passed, and with it from_ms's jump
  showcheck_options options{};
  std::atomic<int32_t> scene{-1};  // the last scene read
  int32_t scene_count = 0;
  showcheck_scene scenes[SHOWCHECK_SCENES]{};
  std::vector<showcheck_frame> frames;
  engine_services real{};
  std::vector<uint32_t> shown, before;  // the last frame shown; the last before the running scene
  int32_t shown_scene = -1;            // the scene of the last frame shown
  float last_share = -1;               // of the last judged frame of the running scene; -1 none
  std::vector<float> pairs[SHOWCHECK_SCENES];  // the judged frames' shares, two frames at a time
};
check_state check;

// Channels all below this are near black: a black deck keeps nothing.
constexpr uint32_t NEAR_BLACK = 24;

bool near_black(uint32_t p) {
  return ((p >> 16) & 255) < NEAR_BLACK && ((p >> 8) & 255) < NEAR_BLACK && (p & 255) < NEAR_BLACK;
}

// The timeline's entries, once its table is read.
void scenes_fill() {
  if (check.scene_count || tl.timeline_count <= 0) return;
  check.scene_count = std::min(tl.timeline_count, SHOWCHECK_SCENES);
  for (int32_t i = 0; i < check.scene_count; ++i) {
    showcheck_scene& s = check.scenes[i];
    std::snprintf(s.name, sizeof s.name, "%s", tl.timeline[i].name ? tl.timeline[i].name : "");
    const timeline_entry& e = tl.timeline[i];
    s.start_ms = e.time;
    // The motion fade starts half its length early (timeline_play).
    const int32_t fade_start = e.fade_kind == TIMELINE_FADE_MOTION ? e.time - e.fade_time / 2 : e.time;
    s.settled_ms = e.fade ? std::max(e.time, fade_start + e.fade_time) : e.time;
    s.loaded_ms = -1;
  }
  // A scene lasts to the next one's start; the last as long as the one
  // before it (the default end of a play).
  for (int32_t i = 0; i < check.scene_count; ++i) {
    showcheck_scene& s = check.scenes[i];
    const int32_t end = i + 1 < check.scene_count ? check.scenes[i + 1].start_ms
                        : i > 0                   ? 2 * s.start_ms - check.scenes[i - 1].start_ms
                                                  : s.start_ms;
    s.judged_ms = s.settled_ms + std::max(0, end - s.settled_ms) / 2;
  }
}

// The first entry of that name not read yet, or -1 for a file that is no
// scene of the timeline.
int32_t scene_of(const char* name) {
  scenes_fill();
  for (int32_t i = 0; i < check.scene_count; ++i)
    if (check.scenes[i].loaded_ms < 0 && strcasecmp(check.scenes[i].name, name) == 0) return i;
  return -1;
}

// The deck a "source,<deck>,..." line loads (leading blanks and case as
// the script reader forgives them), or -1.
int32_t source_line_deck(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return -1;
  std::string l = line.substr(i);
  std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (l.rfind("source,down,", 0) == 0) return 0;
  if (l.rfind("source,up,", 0) == 0) return 1;
  return -1;
}

// Notes the scene's source lines and leaves out those of the deck the
// options drop in it; the text shrinks in place.
int32_t scene_read(int32_t s, char* text, int32_t size) {
  showcheck_scene& sc = check.scenes[s];
  std::string kept;
  for (int32_t pos = 0; pos < size;) {
    const char* nl = static_cast<const char*>(std::memchr(text + pos, '\n', size_t(size - pos)));
    const int32_t end = nl ? int32_t(nl - text) + 1 : size;
    const std::string line(text + pos, size_t(end - pos));
    const int32_t d = source_line_deck(line);
    if (d >= 0) sc.sources[d] = 1;
    if (d < 0 || s != check.options.drop_scene || d != check.options.drop_deck) kept += line;
    pos = end;
  }
  std::memcpy(text, kept.data(), kept.size());
  text[kept.size()] = '\0';
  return int32_t(kept.size());
}

// A frame of scene s showing deck d alone: its share kept from before the
// scene. A frame of one colour (a flash) or near black shows no picture to
// keep.
void deck_seen(int d, int32_t s, const uint32_t* pic) {
  const size_t n = size_t(gfx_frame_width) * size_t(gfx_frame_height);
  const std::vector<uint32_t>& before = check.before;
  size_t lit = 0, kept = 0;
  bool one_colour = true;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = pic[i] & 0xFFFFFF;
    one_colour = one_colour && p == (pic[0] & 0xFFFFFF);
    if (near_black(p)) continue;
    ++lit;
    kept += p == (before[i] & 0xFFFFFF);
  }
  if (one_colour || !lit) return;
  showcheck_deck& r = check.scenes[s].decks[d];
  const float share = float(kept) / float(lit);
  ++r.frames;
  r.kept_max = std::max(r.kept_max, share);
  if (check.last_share >= 0) check.pairs[s].push_back((check.last_share + share) / 2);
  check.last_share = share;
}

// Each scene's median of its pairs of frames: a deck that renders into two
// frames in turn may keep the frame before in every other frame only, and a
// source may now and then draw a picture that repeats the frame before.
void medians_take(int d) {
  for (int32_t s = 0; s < check.scene_count; ++s) {
    std::vector<float>& v = check.pairs[s];
    if (v.empty()) continue;
    std::nth_element(v.begin(), v.begin() + ptrdiff_t(v.size() / 2), v.end());
    check.scenes[s].decks[d].kept = v[v.size() / 2];
  }
}

// Every fader at the end that shows the deck alone, after the scene lines
// and the generators set them.
void faders_hold() {
  mixer_state& m = mixer;
  m.cross_fade = m.cross_fade_live = check.options.alone ? 255 : 0;
  m.cross_fade2 = m.cross_fade2_live = 0;
  m.cross_fade3 = m.cross_fade3_live = 0;
}
void held_decks_animate(int32_t elapsed) {
  check.real.decks_animate(elapsed);
  faders_hold();
}
void held_mixer_frame(int32_t elapsed) {
  faders_hold();
  check.real.mixer_frame(elapsed);
}

// The deck shown alone: the share of the shown frame kept from the last
// frame before the scene, in the second half of the scene after the
// cross-fade into it. The fade shows the frame before as it is where it
// has not revealed the scene yet, and a source may take a while to cover
// the frame it draws over (blocks pasted, pictures flying in); what it
// still keeps by then stays.
void alone_seen(const uint32_t* out, size_t n) {
  const int32_t s = check.scene.load(std::memory_order_relaxed);
  if (s != check.shown_scene) {
    check.before = check.shown;
    check.last_share = -1;
  }
  check.shown_scene = s;
  if (s >= 0 && check.before.size() == n && rec_clock >= check.scenes[s].judged_ms)
    deck_seen(check.options.alone, s, out);
  check.shown.assign(out, out + n);
}

// The scenes before t are left unread; the other records due by then (the
// end of the maker-logo screen among them) play in the next frame.
void jump(int32_t t) {
  for (event_record* r = &rec_first; r && r != rec_head; r = r->next)
    if (r->time < t && r->cmd && strcasecmp(r->cmd, "insert") == 0) r->done = 1;
  clock_set(t);
}

void frame_seen() {
  if (!gfx_frame2) return;
  const size_t n = size_t(gfx_frame_width) * size_t(gfx_frame_height);
  if (check.options.alone >= 0) alone_seen(gfx_frame2, n);
  check.frames.push_back({rec_clock, check.scene.load(std::memory_order_relaxed), show_frame_hash()});
  if (check.options.from_ms > rec_clock && !check.jumped) jump(check.options.from_ms);
  check.jumped = true;
  // Without an end of its own the play ends when its last scene has lasted
  // as long as the one before it.
  const int32_t c = check.scene_count;
  if (check.options.end_ms <= 0 && c >= 2 &&
      rec_clock >= 2 * check.scenes[c - 1].start_ms - check.scenes[c - 2].start_ms)
    engine_state.store(ENGINE_QUIT);
}

bool write_all(int fd, const void* data, size_t bytes) {
  for (size_t done = 0; done < bytes;) {
    const ssize_t n = write(fd, static_cast<const char*>(data) + done, bytes - done);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool read_all(int fd, void* out, size_t bytes) {
  size_t got = 0;
  for (ssize_t n; got < bytes && (n = read(fd, static_cast<char*>(out) + got, bytes - got)) > 0;) got += size_t(n);
  return got == bytes;
}

// The child: plays, then sends its scenes and frames.
int play_and_send(const showcheck_options& o, int fd) {
  check.active = true;
  check.options = o;
  char rx[32], ry[32];
  std::snprintf(rx, sizeof rx, "resolution_x=%d", o.width);
  std::snprintf(ry, sizeof ry, "resolution_y=%d", o.height);
  // Random numbers are drawn per thread: four render threads wherever it
  // runs, so a deck renders on the same thread on any machine.
  const char* rows[] = {"fps25", rx, ry, "render_mth=4", nullptr};
  engine_svc.processor_count = [] { return 4u; };
  check.real = engine_svc;
  if (o.alone >= 0) {
    engine_svc.decks_animate = held_decks_animate;
    engine_svc.mixer_frame = held_mixer_frame;
  }
  const int32_t code = show_play({o.run_dir, rows, o.end_ms > 0 ? o.end_ms : INT32_MAX, frame_seen, nullptr,
                                  int64_t(o.seed)});
  if (o.alone >= 0) medians_take(o.alone);
  const int32_t frames = int32_t(check.frames.size());
  const bool sent = write_all(fd, &code, sizeof code) &&
                    write_all(fd, &check.scene_count, sizeof check.scene_count) &&
                    write_all(fd, check.scenes, sizeof(showcheck_scene) * size_t(check.scene_count)) &&
                    write_all(fd, &frames, sizeof frames) &&
                    write_all(fd, check.frames.data(), sizeof(showcheck_frame) * check.frames.size());
  return sent ? 0 : 1;
}

}  // namespace

// The link wraps the engine's whole-file reader (--wrap, see CMakeLists.txt);
// outside the playing child it passes straight through.
extern "C" int32_t __real__Z9load_filePKcPPch(const char* name, char** out, uint8_t from_disk);
extern "C" int32_t __wrap__Z9load_filePKcPPch(const char* name, char** out, uint8_t from_disk) {
  const int32_t size = __real__Z9load_filePKcPPch(name, out, from_disk);
  if (!check.active || size < 0 || !*out) return size;
  const int32_t s = scene_of(name);
  if (s < 0) return size;
  const int32_t kept = scene_read(s, *out, size);
  check.scenes[s].loaded_ms = rec_clock;
  check.scene.store(s, std::memory_order_release);
  return kept;
}

showcheck_child showcheck_start(const showcheck_options& options) {
  int fd[2];
  if (pipe(fd) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    _exit(play_and_send(options, fd[1]));
  }
  close(fd[1]);
  if (pid < 0) {
    close(fd[0]);
    return {};
  }
  return {pid, fd[0]};
}

showcheck_result showcheck_finish(showcheck_child child) {
  showcheck_result r;
  if (child.pid < 0) return r;
  int32_t code = -1, frames = 0;
  bool ok = read_all(child.fd, &code, sizeof code) && read_all(child.fd, &r.scene_count, sizeof r.scene_count) &&
            r.scene_count >= 0 && r.scene_count <= SHOWCHECK_SCENES;
  if (ok) {
    r.scenes.resize(size_t(r.scene_count));
    ok = read_all(child.fd, r.scenes.data(), sizeof(showcheck_scene) * r.scenes.size()) &&
         read_all(child.fd, &frames, sizeof frames) && frames >= 0;
  }
  if (ok) {
    r.frames.resize(size_t(frames));
    ok = read_all(child.fd, r.frames.data(), sizeof(showcheck_frame) * r.frames.size());
  }
  close(child.fd);
  int status = 0;
  const bool ended = waitpid(child.pid, &status, 0) == child.pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  r.code = ok && ended ? code : -1;
  return r;
}

showcheck_change showcheck_changed(const showcheck_result& base, const showcheck_result& variant, int32_t scene) {
  showcheck_change c{0, 0};
  size_t j = 0;
  for (const showcheck_frame& f : base.frames) {
    if (f.scene != scene) continue;
    while (j < variant.frames.size() && variant.frames[j].time_ms < f.time_ms) ++j;
    if (j == variant.frames.size() || variant.frames[j].time_ms != f.time_ms) continue;
    ++c.frames;
    c.changed += variant.frames[j].hash != f.hash;
  }
  return c;
}

int32_t showcheck_scene_end(const showcheck_result& base, int32_t scene) {
  if (scene + 1 < base.scene_count) return base.scenes[size_t(scene) + 1].start_ms;
  return base.frames.empty() ? 0 : base.frames.back().time_ms;
}
