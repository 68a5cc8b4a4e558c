// The "geoplay" source: the video list, per-deck playback, state lines,
// keys, the mosaic and stroke displays and the "GEOPLAY" panel.
#include "sources/media/geoplay/geoplay.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/config/ini.h"
#include "core/startup/clock.h"
#include "gfx/3d/mesh.h"
#include "gfx/picture.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"

// Plays stroke videos on several decks from one shared list, which MSG_LOAD fills and
// geoplay_reset frees. Time steps move a deck's position forth and back along its video and derive
// the frame from it; rendering only reads that frame and draws it as a colour mosaic or as
// strokes. The last position is also stored by video and slot, so a deck returning to a video
// resumes there unless restart is set. The panel works on the template state, not on a deck's own.
geoplay_module geoplay;

namespace {

constexpr float FRAME_MS = 25.0f;  // 40 frames a second

// Null for an index outside the list, which also covers the time after a reset, when the count is
// 0.
const geoplay_video* video_of(const geoplay_state* st) {
  return st->video >= 0 && st->video < geoplay.video_count ? &geoplay.videos[st->video] : nullptr;
}

// The frame shown at a position along the path of n frames forth and back.
int32_t folded_frame(float position, int32_t n) {
  // With n = 4 the path is 7 long: positions 0..3 show frames 0..3, and 4, 5 and 6 show 3, 2 and
  // 1. From just above 6 up to 7 the frame is 0 again, where the next round begins.
  const float fold = float(2 * n - 1);
  return int32_t(position >= float(n) ? fold - position : position);
}

// Slots past the stored decks get null, and callers then play without remembering. The video index
// is not checked, so it must be a valid one.
int32_t* stored_of(int32_t video, uint8_t slot) {
  return slot < GEOPLAY_DECKS ? &geoplay.stored[video][slot] : nullptr;
}

void add_video(const char* line) {
  // The entry is taken before the file is read, so a file that fails to load keeps its place in
  // the list, with a name but no frames. The caller checks that there is room.
  geoplay_video& v = geoplay.videos[geoplay.video_count++];
  v = geoplay_video{};
  // The list owns this copy and the data below; geoplay_reset frees both.
  v.name = strdup(line);
  const std::string path = std::string("geoplay\\") + line;
  char* data = nullptr;
  const int32_t size = load_file(path.c_str(), &data, 0);
  if (size < 0) {
    log_line("error loading vector video %s", path.c_str());
    return;
  }
  v.data = reinterpret_cast<uint8_t*>(data);
  v.size = size;
  vecvid_index_frames(&v);
}

void load(source_call* rec) {
  std::memset(geoplay.stored, 0, sizeof geoplay.stored);
  const char* key = ini_get_str("geoplay_list");
  const std::string list = *key ? std::string("geoplay\\") + key : std::string("geoplay\\list.txt");
  char* text = nullptr;
  const int32_t len = load_file(list.c_str(), &text, 0);
  if (len < 0) {
    log_line("geoplay error access %s", list.c_str());
    rec->error = 1;
    return;
  }
  char line[512];
  int32_t pos = 0;
  // The count is tested first, so a full list ends the reading and later lines are ignored.
  while (geoplay.video_count < GEOPLAY_VIDEOS && mem_read_line(text, &len, &pos, line, sizeof line, 0)) {
    char* b = line;
    while (*b && std::isspace(uint8_t(*b))) ++b;
    char* e = b + std::strlen(b);
    while (e > b && std::isspace(uint8_t(e[-1]))) *--e = 0;
    // Blank lines and those starting with # or ; after trimming take no entry.
    if (!*b || *b == '#' || *b == ';') continue;
    add_video(b);
  }
  std::free(text);
  // Counts list entries, not files that loaded: a list of unreadable files is no error here, and
  // its decks show a cleared frame.
  if (geoplay.video_count == 0) {
    log_line("geoplay no vids loaded");
    rec->error = 1;
  }
}

void attach() {
  geoplay.templ = geoplay_state{};
  geoplay.templ.start = rec_clock_load();
  geoplay.templ.fill = 1;
  geoplay.templ.fill_period = 32;
  geoplay.templ.fill_alpha = 255;
}

void input(source_call* rec, geoplay_state* st) {
  const int32_t n = geoplay.video_count;
  switch (source_key(rec)) {
    case '1': st->display = 0; break;
    case '2': st->display = 1; break;
    case 'Q':
      // Q and W wrap around: with 5 videos, Q on video 0 goes to 4 and W on 4 goes to 0.
      if (n > 0) geoplay_change_video(st, st->video <= 0 ? n - 1 : st->video - 1, rec->slot);
      break;
    case 'W':
      if (n > 0) geoplay_change_video(st, st->video >= n - 1 ? 0 : st->video + 1, rec->slot);
      break;
    default: break;
  }
}

void write_lines(const source_call* rec, const geoplay_state* st) {
  const geoplay_video* v = video_of(st);
  // The video is saved by name rather than index, so a state still finds it after the list is
  // reordered.
  state_write(rec, "vid_file,%s", v ? v->name : "");
  state_write(rec, "disp_type,%d", st->display);
  state_write(rec, "fill,%d", st->fill);
  state_write(rec, "fill_freq,%d", st->fill_period);
  state_write(rec, "fill_alfa,%d", st->fill_alpha);
  // Comes after vid_file, so that on reading back its zeroing overrides the position the video
  // change may have resumed.
  if (st->restart) state_write(rec, "restart");
}

void apply_line(const source_call* rec, geoplay_state* st) {
  char name[STATE_FIELD_MAX], value[STATE_FIELD_MAX];
  field_first(rec->line, name);
  field_second(rec->line, value);
  if (!std::strcmp(name, "vid")) {
    if (geoplay.video_count > 0) geoplay_change_video(st, atoi_clamp(value, 0, geoplay.video_count - 1), rec->slot);
  } else if (!std::strcmp(name, "vid_file")) {
    for (int32_t i = 0; i < geoplay.video_count; ++i)
      if (!std::strcmp(geoplay.videos[i].name, value)) return geoplay_change_video(st, i, rec->slot);
    // An unknown name selects video 0 directly, without geoplay_change_video, so position and
    // frame stay as they were.
    st->video = 0;
  } else if (!std::strcmp(name, "disp_type")) {
    st->display = uint8_t(crt_atoi(value));
  } else if (!std::strcmp(name, "fill")) {
    st->fill = uint8_t(crt_atoi(value));
  } else if (!std::strcmp(name, "fill_freq")) {
    st->fill_period = crt_atoi(value);
  } else if (!std::strcmp(name, "fill_alfa")) {
    st->fill_alpha = crt_atoi(value);
  } else if (!std::strcmp(name, "restart")) {
    st->position = 0.0f, st->frame = 0, st->restart = 1;
  } else if (!std::strcmp(name, "y_pos")) {
    st->y_pos = crt_atoi(value);
  }
}

// ---- render --------------------------------------------------------------------

void mosaic(uint32_t* buf, const geoplay_video& v, const vecvid_frame& f) {
  const int32_t w = gfx_width(), h = gfx_height();
  const uint8_t* c = v.data + f.colours;
  // The index holds only frame ends whose whole block lies in the file.
  const int32_t triples = std::min(int32_t(c[-2]) * c[-1], GEOPLAY_MOSAIC_COLS * GEOPLAY_MOSAIC_ROWS);
  for (int32_t i = 0; i < triples; ++i, c += 3) {
    const int32_t r = i / GEOPLAY_MOSAIC_COLS, k = i % GEOPLAY_MOSAIC_COLS;
    // The file's three bytes are passed on in reverse order.
    const uint8_t rgb[3] = {c[2], c[1], c[0]};
    // The right edge of a cell comes from the same formula as the left edge of the next, so
    // rounding leaves no gap between them.
    gfx_fill_rect(buf, k * (w - 1) / GEOPLAY_MOSAIC_COLS, r * (h - 1) / GEOPLAY_MOSAIC_ROWS,
                  (k + 1) * (w - 1) / GEOPLAY_MOSAIC_COLS, (r + 1) * (h - 1) / GEOPLAY_MOSAIC_ROWS, rgb);
  }
}

struct point {
  int32_t x, y;
};

void strokes(uint32_t* buf, const geoplay_video& v, const vecvid_frame& f, const geoplay_state* st,
             uint8_t slot) {
  const int32_t w = gfx_width(), h = gfx_height();
  // Maps file coordinates 0..255 onto 0..w and 0..h, ends included: at width 640, 128 gives 321
  // and 255 gives 640.
  auto scaled = [&](uint8_t x, uint8_t y) { return point{x * w / 255, y * h / 255}; };
  point cur{}, prev{}, before{};
  uint8_t rgb[3] = {}, alpha = 0;
  bool stroked = false;
  // A stroke is filled while this is 0. Starting from 1 with period 32, the 31st stroke of the
  // frame is the first filled one, then each 32nd after it; period 1 fills them all. With fill off
  // it stays 1, so nothing is filled.
  int32_t counter = 1;
  mesh_vertex corner[3]{};
  mesh_face tri{};
  // The face points at the corners, so writing new corner positions below is enough to move the
  // triangle.
  tri.a = &corner[0], tri.b = &corner[1], tri.c = &corner[2];
  const uint8_t* d = v.data + f.start;
  const uint8_t* const end = d + f.length;
  while (d < end) {
    const vecvid_record kind = vecvid_classify(d, end - d);
    // Stops before any field is read from a record classified as cut off or as the end.
    if (kind == VECVID_CUT || kind == VECVID_END) break;
    if (kind == VECVID_STROKE) {
      // A stroke record brings its first two points, its colour and its line alpha, which hold for
      // the points that follow.
      prev = scaled(d[2], d[3]);
      cur = scaled(d[4], d[5]);
      rgb[0] = d[6], rgb[1] = d[7], rgb[2] = d[8];
      alpha = d[9];
      // A period of 0 or less fills nothing.
      if (st->fill && st->fill_period > 0) counter = (counter + 1) % st->fill_period;
      stroked = true;
    } else if (stroked) {
      // The order matters, as each point must move on before it is overwritten. Points p0 p1 p2 p3
      // fill p0 p1 p2, then p1 p2 p3, as a strip.
      before = prev, prev = cur, cur = scaled(d[0], d[1]);
      if (counter == 0) {
        corner[0].sx = prev.x, corner[0].sy = prev.y;
        corner[1].sx = cur.x, corner[1].sy = cur.y;
        corner[2].sx = before.x, corner[2].sy = before.y;
        if (st->fill_alpha == 255)
          gfx_fill_triangle(buf, slot, &tri, rgb);
        else
          gfx_fill_triangle_blend(buf, slot, &tri, rgb, uint8_t(st->fill_alpha));
      }
    }
    // Points before the frame's first stroke have nothing to join.
    if (stroked) gfx_line_aa(buf, prev.x, prev.y, cur.x, cur.y, rgb, alpha, 0);
    // Also steps over points that were skipped for lack of a stroke.
    d += vecvid_length(kind, d);
  }
}

// ---- panel -----------------------------------------------------------------------

const char* name_line(uintptr_t, uint8_t*) { return geoplay_name_text(); }

// The definitions below hold addresses of template fields, so the template must be reset by
// assigning to it in place, as attach and geoplay_reset do.
geoplay_state& gt = geoplay.templ;
wt_toggle_def fill_toggle = panel_toggle(&gt.fill, "fill~166~#05#~160~~161~", "fill~166~#01#~162~~163~");
wt_int_def period_int = panel_int(" freq", 1, 99, &gt.fill_period);
wt_int_def alpha_int = panel_int(" alfa", 1, 255, &gt.fill_alpha);
wt_text_line_def name_def{{}, name_line, 0, nullptr, "^HELP^", GEOPLAY_NAME_TEXT};
wt_toggle_def restart_toggle =
    panel_toggle(&gt.restart, "restart~166~#05#~160~~161~", "restart~166~#01#~162~~163~");
const gui_placement panel_rows[] = {
    {wt_toggle, 1, 3, &fill_toggle},    {wt_int, 10, 3, &period_int},       {wt_int, 20, 3, &alpha_int},
    {wt_text_line, 1, 1, &name_def},    {wt_toggle, 1, 5, &restart_toggle}, {GUI_PLACEMENT_END, 0, 0, nullptr},
};

}  // namespace

// The index must lie within the list, since it is used unchecked on both the stored positions and
// the videos.
void geoplay_change_video(geoplay_state* st, int32_t index, uint8_t slot) {
  st->video = index;
  st->position = 0.0f;
  st->frame = 0;
  st->start = rec_clock_load();
  const int32_t* stored = stored_of(index, slot);
  // With restart set, or a slot without storage, the video begins at 0.
  if (st->restart || !stored) return;
  st->position = float(*stored);
  const int32_t n = geoplay.videos[index].frame_count;
  // The frame is set at once, so a render before the next time step already shows the resumed
  // place.
  if (n > 0) st->frame = folded_frame(st->position, n);
}

void geoplay_step(geoplay_state* st, int32_t ms, uint8_t slot) {
  const geoplay_video* v = video_of(st);
  const int32_t n = v ? v->frame_count : 0;
  // Nothing to fold without frames: the deck stays at frame 0.
  if (n == 0) return;
  const float fold = float(2 * n - 1);
  // 40 ms advance 1.6 frames. The loop takes off as many rounds as a long step covers: with 4
  // frames, position 6 plus 100 ms is 10, which folds to 3.
  st->position += float(ms) / FRAME_MS;
  while (st->position >= fold) st->position -= fold;
  // Only the whole part is kept, so resuming can fall back by less than one frame.
  if (int32_t* stored = stored_of(st->video, slot)) *stored = int32_t(st->position);
  // The clamp keeps the frame a valid index even if a negative step takes the position below 0.
  st->frame = std::clamp(folded_frame(st->position, n), 0, n - 1);
}

void geoplay_render(uint32_t* buf, const geoplay_state* st, uint8_t slot) {
  // Cleared before the checks, so a deck without a playable video shows an empty frame rather than
  // old pixels.
  gfx_clear_frame(buf);
  const geoplay_video* v = video_of(st);
  if (!v || v->frame_count == 0) return;
  // After an unknown "vid_file" the frame may still be one of another video.
  const vecvid_frame& f = v->frames[std::clamp(st->frame, 0, v->frame_count - 1)];
  // Any display value other than 0 draws strokes.
  if (st->display == 0)
    mosaic(buf, *v, f);
  else if (f.length > 0)
    strokes(buf, *v, f, st, slot);
}

const char* geoplay_name_text() {
  const geoplay_video* v = video_of(&geoplay.templ);
  const char* name = v ? v->name : "";
  // name_text is rewritten only when the template's video name differs from name_shown, so another
  // change to name_text lasts until the video changes.
  if (std::strncmp(name, geoplay.name_shown, sizeof geoplay.name_shown)) {
    std::snprintf(geoplay.name_shown, sizeof geoplay.name_shown, "%s", name);
    std::snprintf(geoplay.name_text, sizeof geoplay.name_text, "%s", name);
  }
  return geoplay.name_text;
}

void geoplay_reset() {
  for (int32_t i = 0; i < geoplay.video_count; ++i) {
    std::free(geoplay.videos[i].name);
    std::free(geoplay.videos[i].data);
  }
  panel_release(&geoplay.panel);
  // With the count at 0, video_of gives null for whatever index a deck still holds.
  geoplay.video_count = 0;
  std::memset(geoplay.stored, 0, sizeof geoplay.stored);
  geoplay.templ = geoplay_state{};
  geoplay.name_text[0] = geoplay.name_shown[0] = 0;
}

void src_geoplay(uint8_t msg, source_call* rec) {
  // May be null, so the messages that need a deck state test it first; loading, attaching and
  // building the panel do without.
  auto* st = static_cast<geoplay_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD: load(rec); break;
    case MSG_ATTACH: attach(); break;
    case MSG_TIME_STEP:
      if (st) geoplay_step(st, rec->time_step, rec->slot);
      break;
    case MSG_INPUT:
      if (st) input(rec, st);
      break;
    case MSG_RENDER:
      if (st) geoplay_render(*rec->frame, st, rec->slot);
      break;
    case MSG_WRITE_STATE:
      if (st) write_lines(rec, st);
      break;
    case MSG_APPLY_LINE:
      if (st && rec->line) apply_line(rec, st);
      break;
    case MSG_BUILD_GUI: panel_single_build(rec, &geoplay.panel, "GEOPLAY", panel_rows, false); break;
    default: break;
  }
  // Reached after each message, handled or not, since the cases end in break rather than return.
  source_report(rec, &geoplay.templ, sizeof(geoplay_state));
}
