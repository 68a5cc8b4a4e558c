// The aviplay render: the displayed position, the frame fetch under the
// clip lock, deinterlacing, the fit into the deck's frame, shape mode with
// its recording, and the cross-fade from the last delivered frame.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/decks/input_state.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/remap.h"
#include "gfx/raster/resample.h"
#include "plat/fs.h"
#include "posteffects/kernels/shape.h"
#include "sources/clock_since.h"
#include "sources/media/aviplay/aviplay.h"
#include "sources/media/aviplay/panel.h"

namespace {

constexpr int32_t THUMB_W = 30, THUMB_H = 17;

// The displayed position p inside start .. end (a loop of one position
// shows that position).
int32_t wrap(int64_t p, int64_t start, int64_t end) {
  const int64_t n = end - start;
  if (n <= 0) return int32_t(start);
  if (p > end) p -= (p - end + n - 1) / n * n;
  if (p < start) p += (start - p + n - 1) / n * n;
  return int32_t(p);
}

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Black outside the rectangle at (x0, y0) of w x h pixels in the W x H frame.
void clear_outside(uint32_t* f, int32_t W, int32_t H, int64_t x0, int64_t y0, int64_t w, int64_t h) {
  const int64_t top = clamp64(y0, 0, H), bottom = clamp64(y0 + h, top, H);
  const int64_t left = clamp64(x0, 0, W), right = clamp64(x0 + w, left, W);
  std::memset(f, 0, size_t(top * W) * 4);
  for (int64_t y = top; y < bottom; y++) {
    std::memset(f + y * W, 0, size_t(left) * 4);
    std::memset(f + y * W + right, 0, size_t(W - right) * 4);
  }
  std::memset(f + bottom * W, 0, size_t((H - bottom) * W) * 4);
}

// The bottom-up w x h source top-down into the W x H frame with its top left
// corner at (dx, dy), clipped to the frame.
void copy_rows(uint32_t* dst, int32_t W, int32_t H, const uint32_t* src, int32_t w, int32_t h, int64_t dx,
               int64_t dy) {
  const int64_t x0 = std::max<int64_t>(0, -dx), x1 = std::min<int64_t>(w, W - dx);
  if (x1 <= x0) return;
  const int64_t r1 = std::min<int64_t>(h, H - dy);
  for (int64_t r = std::max<int64_t>(0, -dy); r < r1; r++)
    std::memcpy(dst + (dy + r) * W + dx + x0, src + (h - 1 - r) * int64_t(w) + x0, size_t(x1 - x0) * 4);
}

// Every source pixel a 2 x 2 block, the source's top row at frame row dy,
// clipped to the frame.
void copy_doubled(uint32_t* dst, int32_t W, int32_t H, const uint32_t* src, int32_t w, int32_t h, int64_t dy) {
  const int64_t n = std::min<int64_t>(w, W / 2);
  for (int64_t r = std::max<int64_t>(0, (-dy) / 2); r < h; r++) {
    const int64_t y = dy + 2 * r;
    if (y >= H) break;
    uint32_t* d = dst + std::max<int64_t>(y, 0) * W;
    const uint32_t* s = src + (h - 1 - r) * int64_t(w);
    for (int64_t x = 0; x < n; x++) d[2 * x] = d[2 * x + 1] = s[x];
    if (y >= 0 && y + 1 < H) std::memcpy(d + W, d, size_t(2 * n) * 4);
  }
}

}  // namespace

void aviplay_fit(uint32_t* frame, const uint32_t* src, const avi_clip& c, const int32_t* map) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height, w = c.width, h = c.height;
  if (map) {
    // The map's rows and columns, remade from the clip at O(W + H): one
    // row pointer a row reads faster than the W x H table.
    std::vector<int32_t> cols(static_cast<size_t>(W)), rows(static_cast<size_t>(H));
    if (avi_stretch_axes(w, h, W, H, c.nostretch, c.zoom_all, cols.data(), rows.data()))
      pix_remap_rows(src, frame, W, H, cols.data(), rows.data());
    else
      pix_remap(src, frame, map);
    return;
  }
  if (!c.nostretch && w == W / 2) {
    // Only a 640 x 480 frame takes the widened 320 x 240 path.
    if (w == 320 && h == 240 && W == 640 && H == 480) {
      gfx_widen_320x240(frame, src);
      return;
    }
    // A shorter clip gets equal bands, a taller one shows its middle H / 2
    // rows.
    const int64_t top = h < H / 2 ? H / 2 - h : -2 * ((h - H / 2) / 2);
    clear_outside(frame, W, H, 0, top, 2 * int64_t(w), 2 * int64_t(h));
    copy_doubled(frame, W, H, src, w, h, top);
    return;
  }
  const int64_t x0 = (int64_t(W) - w) / 2, y0 = (int64_t(H) - h) / 2;
  clear_outside(frame, W, H, x0, y0, w, h);
  copy_rows(frame, W, H, src, w, h, x0, y0);
}

namespace {

// The video of the frame as shapes (the video stays in the kept frame).
void shapes(source_call* rec, aviplay_state* st, uint32_t* aux) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  uint32_t* video = *rec->frame;
  if (aux && int64_t(W) * H >= THUMB_W * THUMB_H) gfx_resample_bilinear_opaque(aux, THUMB_W, THUMB_H, video, W, H, W);
  uint32_t** k = slot_frame(FRAME_ROLE_KEEP, rec->slot);
  std::swap(*rec->frame, *k);
  gfx_clear_frame(*rec->frame);
  pfx_shape_draw(*rec->frame, rec->slot, *k, 400, 75, 4, 255, 1, 8, 16, 0, 360, 360, 10, 0, 0,
                 st->vector_recording ? aviplay_vector_emit : nullptr);
  std::lock_guard<std::mutex> hold(aviplay.vector_lock);
  aviplay.vector_lines = 0;
}

uint8_t scale(int32_t v, int32_t n) { return uint8_t(int64_t(v) * 255 / (n > 0 ? n : 1)); }

// Opens the vector output on the first shape; false when it cannot be made.
bool vector_open(const char* name) {
  if (vector_save_fd != -1) return true;
  vector_save_fd = fs_open(name, FS_WRITE);
  aviplay.vector_frames = 0;
  aviplay.vector_out.clear();
  return vector_save_fd != -1;
}

// The bytes gathered since the last frame end, in one write (under
// vector_lock).
void vector_flush() {
  std::vector<uint8_t>& out = aviplay.vector_out;
  if (vector_save_fd != -1 && !out.empty()) fs_write(vector_save_fd, out.data(), int64_t(out.size()));
  out.clear();
}

}  // namespace

void aviplay_vector_emit(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                         const uint8_t* rgb, int32_t level) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  std::lock_guard<std::mutex> hold(aviplay.vector_lock);
  std::vector<uint8_t>& out = aviplay.vector_out;
  if (kind == 1) {
    if (!vector_open("aviplay.vec")) return;
    out.insert(out.end(), {scale(x1, W), scale(y1, H), scale(x2, W), scale(y2, H), scale(x3, W), scale(y3, H), rgb[0]});
    aviplay.vector_triangles++;
  } else if (kind == 4) {
    if (!vector_open("inwaters.vec")) return;
    if (x1 == aviplay.vector_end_x && y1 == aviplay.vector_end_y)
      out.insert(out.end(), {scale(x2, W), scale(y2, H)});
    else
      out.insert(out.end(), {0xFF, 0xFF, scale(x1, W), scale(y1, H), scale(x2, W), scale(y2, H), rgb[0], rgb[1],
                             rgb[2], uint8_t(level)});
    aviplay.vector_lines++;
    aviplay.vector_end_x = x2;
    aviplay.vector_end_y = y2;
  }
  static_cast<void>(x3), static_cast<void>(y3);
}

void aviplay_vector_frame_end(const uint32_t* thumb) {
  std::lock_guard<std::mutex> hold(aviplay.vector_lock);
  if (vector_save_fd == -1) return;
  std::vector<uint8_t>& out = aviplay.vector_out;
  out.insert(out.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, THUMB_W, THUMB_H});
  for (int32_t i = 0; i < THUMB_W * THUMB_H; i++) {
    const uint32_t p = thumb ? thumb[i] : 0;
    out.insert(out.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
  }
  vector_flush();
  aviplay.vector_frames++;
  log_printf("frame %d", aviplay.vector_frames);
  aviplay.vector_triangles = 0;
}

void aviplay_vector_close() {
  std::lock_guard<std::mutex> hold(aviplay.vector_lock);
  if (vector_save_fd == -1) return;
  vector_flush();
  fs_close(vector_save_fd);
  vector_save_fd = -1;
}

void aviplay_render(source_call* rec) {
  auto* st = static_cast<aviplay_state*>(rec->state);
  uint32_t* frame = *rec->frame;
  if (st->clip < 0 || st->clip >= avi_clip_count) {
    gfx_clear_frame(frame);
    return;
  }
  const avi_clip& c = avi_clip_table[st->clip];
  int32_t start, end;
  aviplay_loop_range(st, &start, &end);
  int64_t p = st->frame;
  if (st->rand_frame) p = p - 16 - crt_rand() % 32;
  if (st->mouse_pos && rec->input) {
    const int32_t W = gfx_frame_width;
    p += (int64_t(end) - start) * (W / 2 - rec->input->x) / (W > 1 ? W - 1 : 1);
  }
  const int32_t shown = wrap(p, start, end);
  const int32_t f = (c.deinterlace ? shown >> 1 : shown) + st->trim_start;
  {
    // The pixels belong to this deck's reader, which a clip switch swaps
    // under the lock; a deinterlaced clip's buffer is shared by its decks.
    std::lock_guard<std::mutex> hold(avi_clip_lock);
    st->fetched = f;
    const uint8_t* bmp = f < st->reader.length ? avi_get_frame(&st->reader, f + st->reader.start) : nullptr;
    if (!bmp) return;
    uint32_t hdr;
    std::memcpy(&hdr, bmp, 4);
    const auto* src = reinterpret_cast<const uint32_t*>(bmp + hdr);
    if (c.deinterlace && c.deinterlace_buf) {
      uint32_t* buf = c.deinterlace_buf.get();
      if ((shown & 1) == c.field) pix_deinterlace_odd(src, buf, c.width, c.height);
      else pix_deinterlace_even(src, buf, c.width, c.height);
      src = buf;
    }
    aviplay_fit(frame, src, c, c.stretch_map.get());
  }
  uint32_t* keep = *slot_frame(FRAME_ROLE_KEEP, rec->slot);
  uint32_t* aux = *slot_frame(FRAME_ROLE_AUX, rec->slot);
  if (st->shape_mode && keep) {
    shapes(rec, st, aux);
    frame = *rec->frame;
    keep = *slot_frame(FRAME_ROLE_KEEP, rec->slot);
  }
  if (st->vector_recording) aviplay_vector_frame_end(aux);
  const int64_t size = int64_t(gfx_frame_width) * gfx_frame_height;
  if (st->xfade && st->xfade_start != -1) {
    const int64_t elapsed = clock_since(rec_clock_load(), st->xfade_start);
    uint32_t* hold = *slot_frame(FRAME_ROLE_WORK, rec->slot);
    if (elapsed < st->xfade_ms && keep && hold) {
      std::memcpy(hold, keep, size_t(size) * 4);
      const int64_t a = 255 - elapsed * 255 / st->xfade_ms;
      pix_xfade(frame, hold, int32_t(std::clamp<int64_t>(a, 0, 255)), int32_t(size));
    } else if (elapsed >= st->xfade_ms) {
      st->xfade_start = -1;
    }
  }
  aviplay_preview_take(rec->slot, frame);
  if (keep) std::memcpy(keep, frame, size_t(size) * 4);
  st->last_exact_frame = st->exact_frame;
}
