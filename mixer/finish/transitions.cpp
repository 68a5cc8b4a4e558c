// Preset transitions: from the old frame, kept when the change was
// requested, to the new picture through one of seven named transitions.
#include "mixer/finish/transitions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/bands.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/config/ini.h"
#include "core/startup/clock.h"
#include "core/time/tempo.h"
#include "gfx/3d/render.h"
#include "gfx/picture.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "posteffects/kernels/pattern_blur.h"

// Blends from a kept old frame to the current picture with effects chosen by name from a table.
// xf_request_start records the request, xf_request_capture copies the output into the old frame,
// and xf_request_run calls the effect's start function once and then its frame function until the
// duration is over. Frame functions write to a work buffer, which xf_request_run then swaps with
// the output. xfmotion_init has to run first, since "blow" needs its mesh and "motion" its frame
// store. Several effects change the old frame as they go, so it is not a clean copy after the
// start.
xf_blow_mesh_state xf_blow_mesh;
xf_motion_store_state xf_motion_store;
// For each block an index into xf_block_offsets, drawn at the start of "block_move" and kept until
// the next start.
uint8_t xf_block_dirs[XF_BLOCKS];
// The eight neighbours as x and y steps, clockwise from the upper left, with y pointing down.
const int8_t xf_block_offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

namespace {

constexpr uint8_t BLACK[3] = {0, 0, 0};

int32_t trans_frame_pixels() { return gfx_frame_width * gfx_frame_height; }
size_t frame_bytes() { return size_t(trans_frame_pixels()) * 4; }

// elapsed x 255 / duration: 0 up to 254 while the transition runs; in 64
// bits, as fades may be long.
int32_t level_of(int32_t elapsed, int32_t duration) { return int32_t(int64_t(elapsed) * 255 / duration); }

// The old frame as a picture record, for the blits and the textured filler.
picture old_picture(uint32_t* old) {
  // Copies no pixels: the record points into the old frame, so writing through it changes that
  // frame.
  return picture{PIC_32BIT, gfx_frame_width, gfx_frame_height, reinterpret_cast<uint8_t*>(old), nullptr, nullptr, 0};
}

// A speed from 0.25 to about 0.75 pixels per millisecond, so no piece stands still; an odd s makes
// it positive, an even one negative.
float random_speed(int32_t m, int32_t s) {
  return float(((m % 128) * 0.00390625 + 0.25) * ((s & 1) ? 1 : -1));
}

}  // namespace

void xfmotion_init() {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  xf_blow_mesh_state& m = xf_blow_mesh;
  // The grid spans the frame in 40 x 30 cells, whatever its size. Its last
  // column and row lie on the frame's edge: the filler leaves a triangle's
  // right column and bottom row to its neighbour.
  for (int r = 0; r <= XF_GRID_ROWS; r++)
    for (int c = 0; c <= XF_GRID_COLS; c++) {
      mesh_vertex& v = m.grid[r * (XF_GRID_COLS + 1) + c];
      v = mesh_vertex{};
      v.cz = 10.0f;
      v.sx = c * w / XF_GRID_COLS;
      v.sy = r * h / XF_GRID_ROWS;
      v.kind = 1;
      v.u = float(c) / float(XF_GRID_COLS);
      v.v = float(r) / float(XF_GRID_ROWS);
    }
  auto at = [&m](int r, int c) { return &m.grid[r * (XF_GRID_COLS + 1) + c]; };
  for (int r = 0; r < XF_GRID_ROWS; r++)
    for (int c = 0; c < XF_GRID_COLS; c++) {
      // Two triangles per cell, split along the diagonal from upper right to lower left. Their
      // corners are pointers into the grid, so the mesh state must stay where it is in memory.
      const int f = 2 * (XF_GRID_COLS * r + c);
      m.faces[f] = mesh_face{};
      m.faces[f].a = at(r, c);
      m.faces[f].b = at(r, c + 1);
      m.faces[f].c = at(r + 1, c);
      m.faces[f + 1] = mesh_face{};
      m.faces[f + 1].a = at(r, c + 1);
      m.faces[f + 1].b = at(r + 1, c);
      m.faces[f + 1].c = at(r + 1, c + 1);
      // Both triangles of a cell turn about the middle of the cell: at 640 x 480 the first cell's
      // centre is (8, 8).
      m.particles[f].cx = float((at(r, c)->sx + at(r, c + 1)->sx) / 2);
      m.particles[f].cy = float((at(r, c)->sy + at(r + 1, c)->sy) / 2);
      m.particles[f + 1].cx = float((at(r + 1, c)->sx + at(r + 1, c + 1)->sx) / 2);
      m.particles[f + 1].cy = float((at(r + 1, c)->sy + at(r, c + 1)->sy) / 2);
    }
  xf_motion_store_state& ms = xf_motion_store;
  if (ms.capacity < 1) ms.capacity = 1;
  if (ini_has("preset_xfmotion_frames")) ms.capacity = clamp_int(ini_get_int("preset_xfmotion_frames"), 1, XF_MOTION_MAX);
  for (int32_t i = 0; i < ms.capacity; i++)
    if (!ALLOC_MEM(reinterpret_cast<void**>(&ms.frames[i]), int32_t(frame_bytes()), 1)) {
      // When memory runs out, the store shrinks to the frames it did get, so xf_motion does not
      // write through a missing one.
      ms.capacity = i;
      break;
    }
}

void xf_cross(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t duration, int32_t) {
  // The kernel blends in place, so it works on a copy and the old frame stays whole for the next
  // frame.
  std::memcpy(dst, old, frame_bytes());
  pix_xfade(dst, cur, level_of(elapsed, duration), trans_frame_pixels());
}

void xf_adds(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t duration, int32_t) {
  std::memcpy(dst, old, frame_bytes());
  pix_mix_add(dst, cur, level_of(elapsed, duration), trans_frame_pixels());
}

// Writes the averaged picture back into the old frame, so every frame blurs the result of the one
// before and the blur deepens as the new picture comes in.
void xf_adds_blur(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t duration, int32_t) {
  const int32_t h = gfx_frame_height, level = level_of(elapsed, duration);
  const int64_t w = gfx_frame_width, n = trans_frame_pixels();
  // The average reads old about each row: both bands finish it before
  // either band overwrites old.
  row_bands_split(h, [&](int32_t first, int32_t end) { frame_box_average_rows(old, dst, first, end); });
  // The mix takes the pixels in pairs (an odd last one of the frame stays):
  // each band starts on an even pixel, so the bands pair them as one pass.
  row_bands_split(h, [&](int32_t first, int32_t end) {
    // Rounding both ends down to even makes neighbouring bands meet: with w = 5, a band ending
    // before row 1 stops at pixel 4 and the next one starts at pixel 4. The last band runs to the
    // true end.
    const int64_t from = (first * w) & ~int64_t(1), to = end == h ? n : (end * w) & ~int64_t(1);
    // Has to come before the mix, which would otherwise carry the new picture into the old frame
    // and so into the next average.
    std::memcpy(old + from, dst + from, size_t(to - from) * 4);
    pix_mix_add(dst + from, cur + from, level, int32_t(to - from));
  });
}

void xf_blow_start(uint32_t*) {
  for (xf_particle& p : xf_blow_mesh.particles) {
    // Separate variables fix the order of the random calls, which function arguments would not.
    const int32_t m1 = crt_rand(), s1 = crt_rand(), m2 = crt_rand(), s2 = crt_rand(), w = crt_rand();
    p.vx = random_speed(m1, s1);
    p.vy = random_speed(m2, s2);
    // From -0.0625 to about 0.0615 radians per millisecond.
    p.spin = float(((w % 128) - 64.0) * 0.0009765625);
  }
}

// Works out each triangle's place from the elapsed time alone, not from its last place, so
// rounding does not add up and skipped frames do no harm. The speeds do not depend on the
// duration: at 0.5 pixels per millisecond a piece is 200 pixels away after 400 ms.
void xf_blow(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t, int32_t) {
  xf_blow_mesh_state& m = xf_blow_mesh;
  const float t = float(elapsed);
  for (int i = 0; i < XF_FACES; i++) {
    const mesh_face& f = m.faces[i];
    const xf_particle& p = m.particles[i];
    const double a = double(p.spin * t), s = std::sin(a), k = std::cos(a);
    const mesh_vertex* corners[3] = {f.a, f.b, f.c};
    for (int c = 0; c < 3; c++) {
      const float dx = float(corners[c]->sx) - p.cx, dy = float(corners[c]->sy) - p.cy;
      // The corner is turned about the triangle's centre, and the centre moves in a straight line.
      m.moved[i][c][0] = int32_t(double(p.cx) + double(p.vx * t) + dx * k + dy * s);
      m.moved[i][c][1] = int32_t(double(p.cy) + double(p.vy * t) - dx * s + dy * k);
    }
  }
  // The faces share no state but the frame: each band draws its own rows of
  // every face that reaches them, in the same order, with its own slot.
  const picture tex = old_picture(old);
  row_bands_split(gfx_frame_height, [&](int32_t first, int32_t end) {
    const size_t w = size_t(gfx_frame_width);
    std::memcpy(dst + first * w, cur + first * w, size_t(end - first) * w * 4);
    // Picked by the first row alone, which tells two bands apart; a third band would share the
    // second one's slot.
    const int32_t slot = first == 0 ? 0 : XF_BAND_SLOT;
    picture band_tex = tex;
    for (int i = 0; i < XF_FACES; i++) {
      const int32_t(&c)[3][2] = m.moved[i];
      // A face draws rows from its highest corner up to its lowest.
      if (std::max({c[0][1], c[1][1], c[2][1]}) <= first || std::min({c[0][1], c[1][1], c[2][1]}) >= end) continue;
      const mesh_face& f = m.faces[i];
      // The corners are moved in local copies, because the grid is shared by neighbouring faces
      // and by the bands, and xf_blow needs the resting positions again next frame.
      mesh_vertex v[3] = {*f.a, *f.b, *f.c};
      for (int k = 0; k < 3; k++) {
        v[k].sx = c[k][0];
        v[k].sy = c[k][1];
      }
      mesh_face moved = f;
      moved.a = &v[0];
      moved.b = &v[1];
      moved.c = &v[2];
      moved.texture = &band_tex;
      r3d_fill_triangle_tex_rows(dst, slot, &moved, 0, first, end);
    }
  });
}

// 0 stands for horizontal stripes, 1 for vertical ones; any text other than "hor" and "0" gives 1.
int32_t xf_stripe_shift_aux(const char* text) {
  return std::strcmp(text, "hor") == 0 || std::strcmp(text, "0") == 0 ? 0 : 1;
}

// Done once, as the alpha is written into the old frame itself and the blits of later frames read
// it there.
void xf_stripe_shift_start(uint32_t* old) {
  picture pic = old_picture(old);
  gfx_picture_set_alpha(&pic, 255);
}

// Cuts the old frame into stripes 16 pixels wide and slides each along its length by a sine wave,
// over the new picture. The swing grows from 0 to the frame's width or height while the stripes
// fade out.
void xf_stripe_shift(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t duration, int32_t param) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  const int64_t amp = int64_t(elapsed) * (param ? h : w) / duration;
  const int32_t opacity = 255 - level_of(elapsed, duration);
  // The phase step from one stripe to the next, in milliseconds: 320 at the start and 1120 half
  // way, so the wave gets tighter as it goes.
  const int64_t step = (int64_t(elapsed) * 100 / duration + 20) * 16;
  const picture pic = old_picture(old);
  // Each band copies its rows and blits the rows of every stripe that lie
  // in it, from the source rows they had in the whole stripe.
  row_bands_split(h, [&](int32_t first, int32_t end) {
    std::memcpy(dst + size_t(first) * w, cur + size_t(first) * w, size_t(end - first) * w * 4);
    for (int32_t k = 0, o = 0; o < (param ? w : h); k++, o += 16) {
      // The record clock moves the wave along, and one full cycle lasts as long as the transition.
      // The 64-bit sum keeps large clocks from overflowing.
      const int64_t m = (k * step + rec_clock) % duration;
      const double angle = double(float(m)) * 6.283185306 / duration;
      const int32_t offset = int32_t(double(amp) * std::sin(angle));
      // For vertical stripes the offset moves the top edge, so the source row is counted from
      // there: at offset -30, frame row 0 shows source row 30.
      const int64_t top = param ? offset : o;
      const int32_t from = int32_t(std::max<int64_t>(top, first));
      const int32_t to = int32_t(std::min<int64_t>(top + (param ? h : 16), end));
      if (from >= to) continue;
      if (!param)
        gfx_blit_alpha(dst, offset, from, w, to - from, &pic, 0, from, 1, 0, opacity);
      else
        gfx_blit_alpha(dst, o, from, 16, to - from, &pic, o, int32_t(from - top), 1, 0, opacity);
    }
  });
}

void xf_block_move_start(uint32_t* old) {
  for (uint8_t& d : xf_block_dirs) d = uint8_t(crt_rand() % 8);
  // Darkens the old frame once for the whole transition. The alpha is filled in afterwards because
  // the factor's top byte is 0.
  pix_scale_channels(old, 0x00e0e0e0u);
  picture pic = old_picture(old);
  gfx_picture_set_alpha(&pic, 255);
}

// Each block slides up to param pixels in its own direction: with param 40 it is 20 away at half
// time. The new picture is not read here; the blocks are blended over what dst already holds.
void xf_block_move(uint32_t* dst, uint32_t* old, uint32_t*, int32_t elapsed, int32_t duration, int32_t param) {
  const int32_t s = int32_t(int64_t(param) * elapsed / duration);
  const int32_t bw = gfx_frame_width / XF_BLOCK_COLS, bh = gfx_frame_height / XF_BLOCK_ROWS;
  const int32_t level = level_of(elapsed, duration);
  const int32_t opacity = 255 - level;
  const uint8_t shadow = uint8_t((255 - level) >> 1);
  picture pic = old_picture(old);
  for (int32_t j = 0; j < XF_BLOCK_ROWS; j++)
    for (int32_t i = 0; i < XF_BLOCK_COLS; i++) {
      const int8_t* d = xf_block_offsets[xf_block_dirs[XF_BLOCK_COLS * j + i]];
      const int32_t x = i * bw + d[0] * s, y = j * bh + d[1] * s;
      // Source and target positions are the same, so a block acts as a moving window on the old
      // frame and does not carry its piece along.
      gfx_blit_alpha(dst, x, y, bw, bh, &pic, x, y, 1, 0, opacity);
      // The dark edge above and to the left of each block starts at about half opacity and fades
      // with the block.
      gfx_line_aa(dst, x, y - 1, x + bw, y - 1, BLACK, shadow, 0);
      gfx_line_aa(dst, x - 1, y - 1, x - 1, y + bh + 1, BLACK, shadow, 0);
    }
}

// Only the count is reset; the frames stay allocated and are overwritten.
void xf_motion_start(uint32_t*) { xf_motion_store.count = 0; }

// Shows and records the new picture during the first half, then plays the recording backwards
// while the live picture is mixed in. The old frame is not used, which is why the table row asks
// for no capture.
void xf_motion(uint32_t* dst, uint32_t*, uint32_t* cur, int32_t elapsed, int32_t duration, int32_t) {
  xf_motion_store_state& ms = xf_motion_store;
  const int32_t half = duration / 2;
  if (elapsed < half) {
    // Set again on every frame of the first half, so a tempo set elsewhere in between does not
    // last.
    tempo_clock.bpm = 10;
    if (ms.count < ms.capacity) {
      std::memcpy(ms.frames[ms.count], cur, frame_bytes());
      ms.times[ms.count] = elapsed;
      ms.count++;
      std::memcpy(dst, cur, frame_bytes());
    }
    return;
  }
  const int32_t t = elapsed - half;
  // Finds the last frame recorded no later than t into the first half, then takes its mirror from
  // the end: with 30 frames 20 ms apart, t = 100 gives j = 5 and shows frame 24.
  int32_t j = ms.count - 1;
  while (j >= 0 && ms.times[j] > t) j--;
  if (j < 0) {
    log_line("full motion buffer");
    return;
  }
  std::memcpy(dst, ms.frames[ms.count - 1 - j], frame_bytes());
  // half is 0 only for a duration of 1, where nothing was recorded and the function has already
  // returned, so this does not divide by 0.
  pix_mix_add(dst, cur, int32_t(int64_t(t) * 255 / half), trans_frame_pixels());
}

// Adds random amounts to the two low bytes of each pixel, strongest at half time. The table
// reflects sums above 255 (300 becomes 210), so bright pixels get darker instead of wrapping to
// black.
void xf_noise_fold(uint32_t* buf, int32_t elapsed, int32_t duration) {
  int32_t l = int32_t(int64_t(elapsed) * 510 / duration);
  if (l > 255) l = 510 - l;
  uint8_t fold[511];
  for (int i = 0; i < 511; i++) fold[i] = uint8_t(i <= 255 ? i : 510 - i);
  uint8_t* p = reinterpret_cast<uint8_t*>(buf);
  for (int32_t n = trans_frame_pixels(); n > 0; n--, p += 4) {
    // The offset is at most 127 and the index at most 382, inside the table; adding 1 keeps the
    // modulo from being 0.
    p[0] = fold[p[0] + crt_rand() % (l / 2 + 1)];
    p[1] = fold[p[1] + crt_rand() % (l / 4 + 1)];
  }
}

void xf_cross_noise(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t duration) {
  xf_cross(dst, old, cur, elapsed, duration, 0);
  xf_noise_fold(dst, elapsed, duration);
}

// Brightens the two low bytes through a random table built anew on each call. At half time n is 4,
// so entry 100 becomes 104 to 108; the upper part of the table holds values just below 255 for
// sums that run over.
void xf_noise_table(uint32_t* buf, int32_t elapsed, int32_t duration) {
  const int32_t n = int32_t(int64_t(elapsed) * 8 / duration);
  uint8_t table[511];
  for (int i = 0; i < 256; i++) {
    const int32_t up = i + crt_rand() % (n + 1) + n;
    table[i] = uint8_t(up < 255 ? up : 255);
    table[255 + i] = uint8_t(255 - crt_rand() % (n + 1));
  }
  // Stays within 254, so the largest index is 509 and fits the table of 511.
  const int32_t l = int32_t(int64_t(elapsed) * 254 / duration);
  uint8_t* p = reinterpret_cast<uint8_t*>(buf);
  for (int32_t k = trans_frame_pixels(); k > 0; k--, p += 4) {
    p[0] = table[p[0] + crt_rand() % (l + 1)];
    p[1] = table[p[1] + crt_rand() % (l / 2 + 1)];
  }
}

// A request stores its row as an index into this table, and the null name ends the search.
xfmotion_row xfmotion[] = {
    {"cross", nullptr, 1, xf_cross, nullptr},
    {"adds", nullptr, 1, xf_adds, nullptr},
    {"blow", xf_blow_start, 1, xf_blow, nullptr},
    {"stripe_shift", xf_stripe_shift_start, 1, xf_stripe_shift, xf_stripe_shift_aux},
    {"block_move", xf_block_move_start, 1, xf_block_move, nullptr},
    {"motion", xf_motion_start, 0, xf_motion, nullptr},
    {"adds_blur", nullptr, 1, xf_adds_blur, nullptr},
    {nullptr, nullptr, 0, nullptr, nullptr},
};

// Must run before xf_request_run in a frame, which moves state 1 on to 2. State 3 turns into 1
// here, together with the copy, and a row without capture leaves both untouched.
void xf_request_capture(uint32_t* old, const uint32_t* out) {
  xf_request_state& r = xf_request;
  if ((r.state == 1 || r.state == 3) && xfmotion[r.row].capture) {
    std::memcpy(old, out, frame_bytes());
    r.state = 1;
  }
}

void xf_request_run(uint32_t* old, uint32_t** dst, uint32_t** out, int32_t now) {
  xf_request_state& r = xf_request;
  const xfmotion_row& row = xfmotion[r.row];
  if (r.state == 1) {
    r.state = 2;
    r.start_ms = r.start_at >= 0 ? r.start_at : now;
    // Comes before the first frame call, as the start functions prepare the old frame and the
    // random values that the frame functions read.
    if (row.start) row.start(old);
  }
  if (r.state != 2) return;
  // A jump of the record clock back before the start ends the transition
  // as its end does: its record plays it again when the clock gets there.
  const int64_t elapsed = int64_t(now) - r.start_ms;
  // Guarantees the frame functions an elapsed time from 0 to below the duration, and so a duration
  // above 0, which their divisions need. A request of duration 0 ends here.
  if (elapsed < 0 || elapsed >= r.duration_ms) {
    r.state = 0;
    return;
  }
  // Without a work buffer nothing is drawn, but the transition still runs out on time.
  if (!row.frame || !*dst) return;
  row.frame(*dst, old, *out, int32_t(elapsed), r.duration_ms, r.param);
  // The blended picture becomes the output, and the buffer it replaces becomes the work buffer.
  swap_ptr(dst, out);
}

// Replaces a transition that is already running, unlike fx_overlay_start; an unknown name changes
// nothing. A negative start time means the first frame that runs it.
void xf_request_start(const char* name, int32_t duration_ms, const char* param, int32_t start_ms) {
  for (uint8_t i = 0; xfmotion[i].name; ++i) {
    const xfmotion_row& row = xfmotion[i];
    if (std::strcmp(row.name, name) != 0) continue;
    xf_request.row = i;
    xf_request.state = 1;
    xf_request.duration_ms = duration_ms;
    xf_request.start_at = start_ms;
    xf_request.param = row.param_fn ? row.param_fn(param) : crt_atoi(param);
    return;
  }
}

void xfmotion_reset() {
  for (uint32_t*& f : xf_motion_store.frames) {
    std::free(f);
    f = nullptr;
  }
  // Comes after the frees, since it clears the pointers with the rest. The blow mesh is left as it
  // is, but "motion" needs xfmotion_init again for its frames.
  xf_motion_store = xf_motion_store_state{};
  xf_request = xf_request_state{};
  std::memset(xf_block_dirs, 0, sizeof xf_block_dirs);
}
