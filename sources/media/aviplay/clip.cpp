// The clip table, a deck's clip switch and release, and the clip buffers.
// Openings and closings of files run outside avi_clip_lock; only the swap of
// a deck's reader and of a clip's buffers happens under it, so renders on
// other threads never see a reader or buffer half made or already freed.
#include "sources/media/aviplay/clip.h"

#include <atomic>
#include <new>
#include <utility>
#include <vector>

#include "core/base/log.h"
#include "core/decks/source.h"
#include "core/startup/clock.h"
#include "sources/media/aviplay/aviplay.h"

// Gives each deck a reader of its own while decks on the same clip share its buffers, counted by
// references. avi_clip_open releases the deck's present clip, opens the file, builds the buffers
// if no deck holds the clip, hands over the reader, then works out the trim and loop range and
// adds its reference. avi_clip_release takes that reference back and lets the buffers go with the
// last one.
avi_clip avi_clip_table[AVI_CLIPS];
int32_t avi_clip_count = 0;
std::mutex avi_clip_lock;
int vector_save_fd = -1;

namespace {

// Returns the count after the change, since fetch_add gives the one before it. The release relies
// on this to see that it was the last holder.
int32_t add_references(avi_clip& c, int32_t d) {
  return std::atomic_ref<int32_t>(c.references).fetch_add(d) + d;
}

}  // namespace

bool avi_stretch_axes(int32_t w, int32_t h, int32_t W, int32_t H, bool nostretch, bool zoom_all, int32_t* cols,
                      int32_t* rows) {
  if (w < 1 || h < 1 || W < 1 || H < 1) return false;
  if (nostretch && w <= W && h <= H) return false;
  // These sizes need no map: aviplay_fit centres a clip of the frame's width and doubles one of
  // half its width.
  if (!zoom_all && ((w == W && h <= H) || w == W / 2)) return false;
  // 16.16 positions in 64 bits: w x 65536 leaves 32 bits from 32,768 up.
  const int64_t row_bytes = int64_t(w) * 4;
  const int64_t hh = int64_t(h) * W / w;
  const int64_t ww = hh < H ? int64_t(w) * H / h : 0;
  // A 1280 pixel row on a 640 pixel output steps by 131,072, two source pixels a column, so cols
  // runs 0, 8, 16.
  const int64_t xstep = (int64_t(w) << 16) / W;
  int64_t y, ystep, x0;
  int64_t top = 0, band = H;
  if (hh < H && ww >= W) {
    // Decoded frames are stored bottom-up, so output row 0 reads the last stored row and y falls
    // from there. For 1280 x 720, rows[0] is 719 x 5120 = 3,681,280.
    y = int64_t(h - 1) << 16;
    ystep = y / H;
    x0 = (ww - W) / 2;
  } else {
    const int64_t yoff = hh > H ? (hh - H) / 2 : 0;
    band = hh < H ? hh : H;
    top = (H - band) / 2;
    y = (h - yoff - 1) << 16;
    ystep = band > 0 ? y / band : 0;
    x0 = 0;
  }
  for (int64_t r = 0; r < H; r++) rows[r] = -1;
  for (int64_t r = top; r < top + band; r++, y -= ystep) rows[r] = int32_t((y >> 16) * row_bytes);
  // The horizontal start of a very wide clip can carry the last columns
  // past its row: they keep the last pixel.
  int64_t x = x0;
  for (int32_t k = 0; k < W; k++, x += xstep) cols[k] = int32_t(4 * ((x >> 16) < w ? (x >> 16) : w - 1));
  return true;
}

std::shared_ptr<int32_t[]> avi_stretch_map(int32_t w, int32_t h, int32_t W, int32_t H, bool nostretch, bool zoom_all) {
  if (W < 1 || H < 1) return nullptr;
  std::vector<int32_t> cols(static_cast<size_t>(W)), rows(static_cast<size_t>(H));
  if (!avi_stretch_axes(w, h, W, H, nostretch, zoom_all, cols.data(), rows.data())) return nullptr;
  std::shared_ptr<int32_t[]> map(new (std::nothrow) int32_t[size_t(W) * H]());
  if (!map) return nullptr;
  for (int64_t r = 0; r < H; r++)
    if (rows[r] >= 0)
      for (int32_t k = 0; k < W; k++) map[r * W + k] = cols[k] + rows[r];
  return map;
}

// Must be called without avi_clip_lock, which it takes itself. The map depends on the output size
// as well as the clip's, and a clip that does not deinterlace ends with a null buffer.
void avi_clip_build_maps(int32_t i) {
  if (i < 0 || i >= avi_clip_count) return;
  avi_clip& c = avi_clip_table[i];
  std::shared_ptr<uint32_t[]> buf;
  if (c.deinterlace && c.width > 0 && c.height > 0)
    buf.reset(new (std::nothrow) uint32_t[size_t(c.width) * c.height]());
  std::shared_ptr<int32_t[]> map =
      avi_stretch_map(c.width, c.height, gfx_frame_width, gfx_frame_height, c.nostretch, c.zoom_all);
  std::lock_guard<std::mutex> hold(avi_clip_lock);
  c.deinterlace_buf = std::move(buf);
  c.stretch_map = std::move(map);
}

void avi_clip_release(source_call* call) {
  auto* deck = static_cast<aviplay_state*>(call->state);
  avi_reader gone{};
  std::shared_ptr<int32_t[]> map;
  std::shared_ptr<uint32_t[]> buf;
  {
    std::lock_guard<std::mutex> hold(avi_clip_lock);
    // The deck's own reader always goes, shared clip or not.
    gone = deck->reader;
    deck->reader.open = 0;
    deck->reader.file = nullptr;
    if (deck->clip >= 0 && deck->clip < avi_clip_count) {
      avi_clip& c = avi_clip_table[deck->clip];
      if (add_references(c, -1) <= 0) {
        std::atomic_ref<int32_t>(c.references).store(0);
        c.open = 0;
        // Moved into locals, the buffers are freed when the function returns, after the lock is
        // gone.
        map = std::move(c.stretch_map);
        buf = std::move(c.deinterlace_buf);
      }
    }
  }
  avi_read_close(&gone);
  aviplay_vector_close();
  deck->scrub = 0;
  deck->clip = -1;
  deck->frame = 0;
  deck->xfade_capture = -1;
}

void avi_clip_open(source_call* call, int32_t i) {
  if (i < 0 || i >= avi_clip_count) return;
  avi_clip& c = avi_clip_table[i];
  if (c.failed) return;
  auto* deck = static_cast<aviplay_state*>(call->state);
  // Read before the new reader replaces the old one; keep_position carries it over to the next
  // clip.
  const int32_t last = deck->reader.frame;
  avi_clip_release(call);

  // "preload" is kept as an option only: every clip opens its own reader.
  avi_reader fresh;
  if (avi_open(c.path, &fresh) != 0) {
    log_printf("AVI %s UNKNOWN CODEC", c.path);
    c.open = 0;
    // A failed clip is refused from now on, here and by the clip keys. The deck has already
    // released its old clip and stays without one.
    c.failed = 1;
    return;
  }
  c.width = fresh.width;
  c.height = fresh.height;
  c.fps = c.deinterlace ? fresh.fps * 2 : fresh.fps;
  c.frames = fresh.length;
  if (c.frames < 2) {
    log_printf("AVI AT LEAST 2 FRAMES LONG :-) (%s)", c.path);
    c.open = 0;
    c.failed = 1;
    avi_read_close(&fresh);
    return;
  }
  // Buffers are built for the first holder only. Reopening a deck's sole clip builds them again,
  // because the release above dropped them.
  if (std::atomic_ref<int32_t>(c.references).load() == 0) avi_clip_build_maps(i);
  {
    std::lock_guard<std::mutex> hold(avi_clip_lock);
    c.open = 1;
    c.failed = 0;
    // The deck now owns the open file, so fresh must not be closed after this.
    deck->reader = fresh;
    deck->clip = i;
  }
  deck->time_base = rec_clock_load();

  // Any negative start or end is none.
  if (c.start_time >= 0) c.start_frame = int32_t(c.start_time * c.fps / 1000);
  if (c.end_time >= 0) c.end_frame = int32_t(c.end_time * c.fps / 1000);
  if (c.start_frame < 0) c.start_frame = -1;
  if (c.end_frame < 0) c.end_frame = -1;
  if ((c.start_frame != -1 && c.end_frame != -1 && c.start_frame > c.end_frame) || c.start_frame >= c.frames) {
    log_line("aviplay: illegal start/end frame/time");
    c.start_frame = -1;
    c.end_frame = -1;
  }
  deck->trim_start = c.start_frame == -1 ? 0 : c.start_frame;
  deck->trim_length = c.frames - deck->trim_start;
  // The end frame is included: start 50 and end 99 play 50 frames, and the loop end becomes 49. An
  // end past the clip leaves everything from the start on.
  if (c.end_frame != -1 && c.end_frame < c.frames) deck->trim_length = c.end_frame - deck->trim_start + 1;
  deck->frame_start = 0;
  deck->frame_end = deck->trim_length - 1;
  deck->direction = 0;
  deck->base_frame = deck->keep_position ? last : deck->frame_start;
  deck->frame = deck->base_frame;

  deck->scrub = 0;
  add_references(c, 1);
  deck->direct_stream = c.direct_stream;
  deck->rewind_forward = 0;
  deck->rewind_backward = 0;
  deck->frame_offset = 0;
  // Arms the cross-fade; the render sets this back to -1 once xfade_ms have passed.
  if (deck->xfade) deck->xfade_start = rec_clock_load();
  deck->xfade_capture = -1;
}

void avi_clip_reset() {
  std::lock_guard<std::mutex> hold(avi_clip_lock);
  // Assigning an empty clip drops the table's share of both buffers.
  for (avi_clip& c : avi_clip_table) c = avi_clip{};
  avi_clip_count = 0;
  vector_save_fd = -1;
}
