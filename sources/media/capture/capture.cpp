// The capture source: load, the frame handler, the render and its display
// paths, keys, state lines.
#include "sources/media/capture/capture.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/base/text.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/imgcache.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/resample.h"
#include "gfx/raster/thumb.h"
#include "gui/core/cells.h"
#include "sources/media/capture/convert.h"
#include "sources/media/capture/device.h"
#include "sources/picture/frame.h"

// Messages dispatched by src_capture drive the capture source: a load opens the device, picks a
// display path and allocates the ring, and a render picks one ring frame, fits it to the output
// and publishes it. The device's frames arrive separately through capture_frame_callback, which
// fills the ring while the module is ready, not frozen and has users. Both sides share the one
// module object, and its lock is held for a whole conversion and a whole render. The ready flag is
// set as the last step of a load, so a load that failed halfway renders as a cleared frame.
capture_module capture;

namespace {

// Indexed by display_mode, both to write a state line and to recognise one, so the order has to
// match the modes tested in path_320: index 2 is the 2x2 mesh.
const char* const mode_lines[4] = {"320240_display_norm", "320240_display_smooth", "320240_display_mesh2x2",
                                   "320240_display_mesh4x4"};
// Left Ctrl + digit: the frame delay.
constexpr int32_t ctrl_delays[10] = {0, 1, 2, 3, 4, 6, 8, 12, 16, 32};

capture_state* deck_of(source_call* rec) { return static_cast<capture_state*>(rec->state); }

// Copes with a half-finished load, since freeing null does nothing. Just the ring pointers are
// nulled here; each caller assigns a fresh capture_data straight afterwards, which clears the
// others.
void release() {
  capture_data& d = capture.d;
  for (uint32_t*& f : d.ring) std::free(f), f = nullptr;
  std::free(d.scale_map);
  std::free(d.crop_map);
  std::free(d.deinterlace_frame);
  for (picture& t : d.thumbs) free_loaded(&t);
}

// A 1:1 window must lie inside the capture frame in both directions, or its offsets would leave
// the ring frame. Decides both whether the crop map is built and whether key Z may turn cropping
// on.
bool crop_fits() {
  const capture_data& d = capture.d;
  return d.out_width <= d.width && d.out_height <= d.height;
}

// The general path's maps: byte offsets into a ring frame, one per output
// pixel in output order.
bool build_maps() {
  capture_data& d = capture.d;
  const int32_t ow = d.out_width, oh = d.out_height, cw = d.width, ch = d.height;
  const int64_t n = int64_t(ow) * oh;
  if (ALLOC_MEM(&d.scale_map, int32_t(n * 4), 0) != 1) return false;
  // The last output pixel lands exactly on the last source pixel, hence size minus one; an output
  // one pixel wide or high divides by 1 instead of 0.
  const int64_t xs = ow > 1 ? ow - 1 : 1, ys = oh > 1 ? oh - 1 : 1;
  for (int32_t r = 0; r < oh; ++r)
    for (int32_t x = 0; x < ow; ++x) {
      // Nearest-pixel sampling in 64-bit products. For a 720 wide device at 640, x = 320 gives 719
      // * 320 / 639 = 360 and x = 639 gives 719. The row is mirrored because output row 0 is the
      // top, which the ring keeps last.
      const int64_t col = int64_t(cw - 1) * x / xs, row = int64_t(ch - 1) * (oh - 1 - r) / ys;
      d.scale_map[int64_t(r) * ow + x] = int32_t((row * cw + col) * 4);
    }
  if (!crop_fits()) return true;
  if (ALLOC_MEM(&d.crop_map, int32_t(n * 4), 0) != 1) return false;
  // These offsets count from the window's bottom left corner, not from a fixed place in the frame;
  // path_map adds the corner for the pointer's position.
  for (int32_t r = 0; r < oh; ++r)
    for (int32_t x = 0; x < ow; ++x) d.crop_map[int64_t(r) * ow + x] = int32_t((int64_t(oh - 1 - r) * cw + x) * 4);
  return true;
}

void load(source_call* rec) {
  // Must come before capture.d is overwritten, or the old ring, maps and thumbnails would lose
  // their last pointers.
  release();
  capture.d = capture_data{};
  capture.ready = 0;
  capture.frozen = 0;
  capture_data& d = capture.d;
  d.wide169 = ini_has("capture_16:9") ? 1 : 0;
  d.wide_full = ini_has("capture_wide_full") ? 1 : 0;
  d.flip = ini_has("capture_flip_vert") ? 1 : 0;
  d.deinterlace = ini_has("capture_deinterlace") ? 1 : 0;
  // The clamp keeps the ring at one frame or more, which the modulo by ring_size in the handler
  // and in choose relies on, and within the fixed pointer array.
  d.ring_size = ini_has("capture_buffer_size") ? atoi_clamp(ini_get_str("capture_buffer_size"), 1, CAPTURE_RING_MAX)
                                               : CAPTURE_RING_DEFAULT;
  if (!capture_open(&d.width, &d.height, &d.bits, &d.format)) {
    rec->error = 1;
    return;
  }
  d.device_open = 1;
  const bool rgb = d.format == 0 && (d.bits == 16 || d.bits == 24 || d.bits == 32);
  // Formats 1 to 3 have their own converters in the handler; format 0 is told apart by bit depth
  // there, so a depth without a converter is refused here.
  if (!(d.format >= 1 && d.format <= 3) && !rgb) {
    log_line("capture error: please use uncompressed 16,24,32 bit RGB, UYVY, YUY2 or I420 modes.");
    rec->error = 1;
    return;
  }
  d.pixels = d.width * d.height;
  d.out_width = gfx_frame_width;
  d.out_height = gfx_frame_height;
  // The two fixed paths need both sizes to match exactly: a 320 x 240 device at 800 x 600 output
  // takes the map path. Only that path builds maps, and only it deinterlaces or crops.
  if (d.out_width == 640 && d.out_height == 480 && d.width == 320 && d.height == 240)
    d.path = CAPTURE_PATH_320;
  else if (d.out_width == 640 && d.out_height == 480 && d.width == 640 && d.height == 480)
    d.path = CAPTURE_PATH_640;
  else
    d.path = CAPTURE_PATH_MAP;
  if (d.path == CAPTURE_PATH_MAP && !build_maps()) {
    rec->error = 1;
    return;
  }
  // Four bytes per pixel whatever the device delivers, because the handler converts each frame to
  // 32 bits before storing it.
  const int32_t bytes = d.pixels * 4;
  if (ALLOC_MEM(&d.deinterlace_frame, bytes, 0) != 1) {
    rec->error = 1;
    return;
  }
  for (int32_t k = 0; k < d.ring_size; ++k)
    if (ALLOC_MEM(&d.ring[k], bytes, 0) != 1) {
      rec->error = 1;
      return;
    }
  // Outlives later loads and MSG_FREE, so it is allocated and entered in the picture cache just
  // once; capture_reset is what frees it.
  if (!capture.live.pixels) {
    // Sized by the output, as the ring is: outside the picture ceiling that
    // the lists loaded before may have filled.
    if (!gfx_work_picture_alloc32(&capture.live, d.out_width, d.out_height)) {
      rec->error = 1;
      return;
    }
    capture.live.alpha_mode = 1;
    imgcache_add(&capture.live, "<live-capture>", "capture");
  }
  capture.ready = 1;
}

// The write index, read while the device's thread may move it.
int32_t newest() {
  std::lock_guard<std::mutex> hold(capture.lock);
  return capture.d.write_index;
}

// Prepares the template that source_report receives at the end of the same message. Starting the
// play position at the newest frame lets a replay begin from there.
void attach() {
  capture_state& t = capture.templ;
  t.display_mode = 1;
  t.frame_delay = 0;
  t.random = t.backward = t.forward = 0;
  t.play_position = newest();
  ++capture.users;
}

// ---- display paths -----------------------------------------------------------

void path_320(uint32_t* out, const uint32_t* ring, int32_t mode) {
  constexpr int32_t SW = 320, SH = 240, DW = 640;
  auto row = [ring](int32_t j) { return ring + (SH - 1 - j) * SW; };  // picture row j from the top
  if (mode == 1) {
    gfx_widen_320x240(out, ring);
    return;
  }
  // Each 2 x 2 group of source pixels fills a 4 x 4 block in which each of the four appears once
  // in each row and once in each column, so the mean colour is kept while the pixels interleave.
  if (mode == 3) {
    for (int32_t m = 0; m < SH / 2; ++m) {
      const uint32_t *a = row(2 * m), *b = row(2 * m + 1);
      uint32_t* o = out + (4 * m) * DW;
      for (int32_t i = 0; i < SW / 2; ++i) {
        const uint32_t p = a[2 * i], q = a[2 * i + 1], r = b[2 * i], s = b[2 * i + 1];
        const uint32_t block[4][4] = {{p, r, q, s}, {q, s, p, r}, {r, p, s, q}, {s, q, r, p}};
        for (int k = 0; k < 4; ++k) std::memcpy(o + k * DW + 4 * i, block[k], sizeof block[k]);
      }
    }
    return;
  }
  for (int32_t j = 0; j < SH; ++j) {
    const uint32_t* s = row(j);
    uint32_t* up = out + (2 * j) * DW;
    uint32_t* down = up + DW;
    // A pair a, b becomes a b b a above b a a b: each pixel still covers four output pixels, but
    // in a checkered pattern instead of a solid square.
    if (mode == 2) {
      for (int32_t i = 0; i < SW / 2; ++i) {
        const uint32_t a = s[2 * i], b = s[2 * i + 1];
        const uint32_t u[4] = {a, b, b, a}, l[4] = {b, a, a, b};
        std::memcpy(up + 4 * i, u, sizeof u);
        std::memcpy(down + 4 * i, l, sizeof l);
      }
    } else {
      for (int32_t i = 0; i < SW; ++i) up[2 * i] = up[2 * i + 1] = down[2 * i] = down[2 * i + 1] = s[i];
    }
  }
}

void path_map(uint32_t* out, const uint32_t* ring, const capture_state* st, const source_call* rec) {
  const capture_data& d = capture.d;
  const uint32_t* src = ring;
  // The scratch frame has the ring frame's size and row order, so the same offset maps serve both.
  // It is shared by the decks, which is why it is used under render's lock.
  if (d.deinterlace) {
    pix_deinterlace_even(ring, d.deinterlace_frame, d.width, d.height);
    src = d.deinterlace_frame;
  }
  if (!st->crop || !d.crop_map) {
    pix_remap(src, out, d.scale_map);
    return;
  }
  const int32_t ow = d.out_width, oh = d.out_height;
  int32_t px = rec->input ? rec->input->x : st->pointer_x, py = rec->input ? rec->input->y : st->pointer_y;
  // A pointer one past the frame's edge would move the window off the ring.
  px = px < 0 ? 0 : px >= ow ? ow - 1 : px;
  py = py < 0 ? 0 : py >= oh ? oh - 1 : py;
  // The pointer's full travel covers the spare pixels. With a 720 x 576 device at 640 x 480, px 0
  // to 639 moves the window 0 to 80 columns; py 0 starts it at row 96, the top of the picture, and
  // py 479 at row 0.
  const int64_t col = int64_t(d.width - ow) * px / (ow > 1 ? ow - 1 : 1);
  const int64_t row = (d.height - oh) - int64_t(py) * (d.height - oh) / (oh > 1 ? oh - 1 : 1);
  pix_remap(src + row * d.width + col, out, d.crop_map);
}

// Ring index of the frame to show; moves the deck's play position.
int32_t choose(capture_state* st) {
  const int32_t n = capture.d.ring_size;
  // Read directly because render already holds the lock; newest() would lock the same
  // non-recursive mutex again.
  int32_t i = capture.d.write_index;
  if (st->random) i = crt_rand() % n;
  // Each call moves the position by one, so replay speed follows the render rate. The frame delay
  // is then applied on top of a replayed or random index too.
  if (st->backward && --st->play_position < 0) st->play_position = n - 1;
  if (st->forward) st->play_position = (st->play_position + 1) % n;
  if (st->backward || st->forward) i = st->play_position;
  // In 64 bits: a delay from a state line may be anywhere in i32.
  int64_t k = (int64_t(i) - st->frame_delay) % n;
  // C++ remainders keep the sign of the dividend: index 2 with delay 5 in a ring of 16 gives -3,
  // which becomes 13.
  if (k < 0) k += n;
  return int32_t(k);
}

// Swaps pointers, not pixels, so the processed picture becomes the deck's frame without a copy.
// Any pointer taken from *rec->frame earlier then names the old buffer.
void exchange_work(source_call* rec) {
  uint32_t** work = slot_frame(FRAME_ROLE_WORK, rec->slot);
  if (!work || !*work) return;
  std::swap(*work, *rec->frame);
}

void finish(source_call* rec) {
  const capture_data& d = capture.d;
  const int32_t w = d.out_width, h = d.out_height;
  uint32_t* out = *rec->frame;
  if (d.flip) {
    for (int32_t k = 0; k < h / 2; ++k) {
      uint32_t* a = out + int64_t(k) * w;
      uint32_t* b = out + int64_t(h - 1 - k) * w;
      for (int32_t x = 0; x < w; ++x) std::swap(a[x], b[x]);
    }
  }
  if (d.wide169) {
    // A centred band of the width's 16:9 height (rows 60..419 at 640 x 480).
    uint32_t** work = slot_frame(FRAME_ROLE_WORK, rec->slot);
    if (work && *work) {
      // An output wider than 16:9 would give a band taller than the frame, so it is capped at h
      // and no bars remain: 1920 x 800 yields 800, not 1080.
      const int32_t band = std::min<int64_t>(h, int64_t(w) * 9 / 16), top = (h - band) / 2;
      std::memset(*work, 0, size_t(top) * w * 4);
      std::memset(*work + int64_t(top + band) * w, 0, size_t(h - top - band) * w * 4);
      gfx_resample_avg_rgb(*work + int64_t(top) * w, w, band, *rec->frame, w, h, w);
      exchange_work(rec);
    }
  }
  // Runs after the letterboxing on purpose: at 640 x 480 the cut-out has the band's 360 rows, so
  // with both on the bars vanish and 80 columns are lost on each side.
  if (d.wide_full) {
    // The centred 3/4 of the frame (480 x 360 from (80, 60) at 640 x 480).
    uint32_t** work = slot_frame(FRAME_ROLE_WORK, rec->slot);
    if (work && *work) {
      const uint32_t* from = *rec->frame + int64_t(h / 8) * w + w / 8;
      gfx_resample_bilinear_rgb(*work, w, h, from, 3 * w / 4, 3 * h / 4, w, w);
      exchange_work(rec);
    }
  }
}

void refresh_live(const uint32_t* out) {
  const int32_t now = rec_clock_load();
  // One refresh per clock value: when several decks render within it, the first one supplies the
  // published picture.
  if (now == capture.live_stamp || !capture.live.pixels) return;
  const int64_t n = int64_t(capture.d.out_width) * capture.d.out_height;
  uint32_t* live = reinterpret_cast<uint32_t*>(capture.live.pixels);
  for (int64_t i = 0; i < n; ++i) live[i] = out[i] | 0xFF000000u;
  capture.live_stamp = now;
}

void render(source_call* rec, capture_state* st) {
  if (!capture.ready || !st) {
    gfx_clear_frame(*rec->frame);
    return;
  }
  // Held to the end so the handler can't overwrite the chosen ring frame while it is being read.
  std::lock_guard<std::mutex> hold(capture.lock);
  capture_data& d = capture.d;
  const uint32_t* ring = d.ring[choose(st)];
  uint32_t* out = *rec->frame;
  if (d.path == CAPTURE_PATH_320) {
    path_320(out, ring, st->display_mode);
  } else if (d.path == CAPTURE_PATH_640) {
    for (int32_t k = 0; k < 480; ++k) std::memcpy(out + k * 640, ring + (479 - k) * 640, 640 * 4);
  } else {
    path_map(out, ring, st, rec);
  }
  finish(rec);
  // Read again because finish may have exchanged the frame with the work buffer.
  out = *rec->frame;
  if (gui_active && d.thumbs[0].pixels && rec->slot == panel_shown_deck() && rec->slot < CAPTURE_DECKS) {
    gfx_thumb80x60(reinterpret_cast<uint32_t*>(d.thumbs[rec->slot].pixels), out);
    d.fresh[rec->slot] = 1;
  }
  refresh_live(out);
}

void keys(source_call* rec, capture_state* st) {
  const input_state* in = rec->input;
  if (!st || !in) return;
  capture_data& d = capture.d;
  if (in->type == 3) {
    int64_t delay = int64_t(st->frame_delay) - in->wheel;
    // Wheel steps stay within the ring: with 16 frames the delay runs from 0 to 15. The inner max
    // covers a ring size of 0, as before a load.
    st->frame_delay = int32_t(delay < 0 ? 0 : delay > d.ring_size - 1 ? std::max(d.ring_size - 1, 0) : delay);
    st->pointer_x = in->x;
    st->pointer_y = in->y;
    return;
  }
  // Returns before the switch below, so Ctrl + 1 to 4 sets a delay without also changing the
  // display mode. Delays beyond the ring size are wrapped by choose.
  if (in->type == 2 && in->lctrl && in->key >= '0' && in->key <= '9') {
    st->frame_delay = ctrl_delays[in->key - '0'];
    return;
  }
  switch (source_key(rec)) {
    case '1': case '2': case '3': case '4': st->display_mode = source_key(rec) - '1'; break;
    case 'B':
      // Backward, forward and random exclude one another: turning one on clears the other two,
      // turning it off leaves plain live display.
      st->backward ^= 1;
      if (st->backward) st->random = st->forward = 0;
      break;
    case 'F':
      st->forward ^= 1;
      if (st->forward) st->random = st->backward = 0;
      break;
    case 'R':
      st->random ^= 1;
      if (st->random) st->backward = st->forward = 0;
      break;
    case 'C':
      capture.frozen = capture.frozen ? 0 : 1;
      st->play_position = newest();
      break;
    // Flip and the two wide settings live in the module, so these keys affect every deck showing
    // the source, and the next load reads them from the configuration again.
    case 'V': d.flip ^= 1; break;
    case 'W': d.wide169 ^= 1; break;
    case 'Q': d.wide_full ^= 1; break;
    case 'Z':
      if (capture.ready && crop_fits()) st->crop ^= 1;
      break;
    default: break;
  }
}

void apply_line(source_call* rec, capture_state* st) {
  if (!st || !rec->line) return;
  char name[STATE_FIELD_MAX], value[STATE_FIELD_MAX];
  field_first(rec->line, name);
  field_second(rec->line, value);
  for (int32_t m = 0; m < 4; ++m)
    if (!std::strcmp(name, mode_lines[m])) st->display_mode = m;
  if (!std::strcmp(name, "frame_delay")) st->frame_delay = crt_atoi(value);
}

// ---- panel ---------------------------------------------------------------------

wt_picture_def thumb_def{nullptr, "^HELP^", nullptr, nullptr, 0};
wt_hook_def thumb_hook{HOOK_UPDATE, capture_thumb_hook};
const gui_placement panel_rows[] = {
    {wt_hook, 0, 0, &thumb_hook}, {wt_picture, 1, 0, &thumb_def}, {GUI_PLACEMENT_END, 0, 0, nullptr}};

void build_panel(source_call* rec) {
  capture_data& d = capture.d;
  for (int k = 0; k < CAPTURE_DECKS; ++k) {
    gfx_picture_alloc32(&d.thumbs[k], PANEL_PREVIEW_W, PANEL_PREVIEW_H);
    d.fresh[k] = 0;
  }
  panel_pair_build(rec, &capture.panel, "CAPTURE", panel_rows);
}

void free_all() {
  capture_close();
  capture.ready = 0;
  // Waits for a conversion or render in progress, since each holds the lock while it uses the
  // buffers freed here.
  std::lock_guard<std::mutex> hold(capture.lock);
  release();
  const capture_data kept_thumbs{};
  capture.d = kept_thumbs;
}

}  // namespace

void capture_frame_callback(const uint8_t* data, uint32_t length) {
  if (capture.frozen || !capture.ready || capture.users == 0) return;
  std::lock_guard<std::mutex> hold(capture.lock);
  capture_data& d = capture.d;
  // A frame shorter than its format would make the converters read past
  // the device's buffer: it is skipped, logged once per run of them.
  const int64_t need = capture_frame_bytes(d.format, d.bits, d.width, d.height);
  if (int64_t(length) < need) {
    if (!d.short_run) log_printf("capture short frame %u bytes (%lld needed)", length, static_cast<long long>(need));
    d.short_run = 1;
    return;
  }
  d.short_run = 0;
  // Advances before converting, so write_index names the newest frame once the lock is released;
  // in a ring of 16, index 15 is followed by 0.
  d.write_index = (d.write_index + 1) % d.ring_size;
  uint8_t* dst = reinterpret_cast<uint8_t*>(d.ring[d.write_index]);
  switch (d.format) {
    case 1: yuv422_to_rgb32(data, dst, d.width, d.height, 0); break;
    case 3: yuv422_to_rgb32(data, dst, d.width, d.height, 1); break;
    case 2: i420_to_rgb32(data, dst, d.width, d.height); break;
    default:
      if (d.bits == 32) rgb32_copy(data, dst, d.pixels);
      if (d.bits == 24) rgb24_to_rgb32(data, dst, d.pixels);
      if (d.bits == 16) rgb16_to_rgb32(data, dst, d.pixels);
      break;
  }
}

void src_capture(uint8_t msg, source_call* rec) {
  capture_state* st = deck_of(rec);
  switch (msg) {
    case MSG_LOAD: load(rec); break;
    // A copied or pasted deck holds the source as one more user.
    case MSG_ATTACH: attach(); break;
    case MSG_COPIED:
    case MSG_PASTED: ++capture.users; break;
    case MSG_TIME_STEP: std::this_thread::yield(); break;
    case MSG_INPUT: keys(rec, st); break;
    case MSG_RENDER: render(rec, st); break;
    case MSG_WRITE_STATE:
      if (st) {
        // The mask keeps the index within the four names whatever the state holds.
        state_write(rec, "%s", mode_lines[st->display_mode & 3]);
        state_write(rec, "frame_delay,%d", st->frame_delay);
      }
      break;
    case MSG_APPLY_LINE: apply_line(rec, st); break;
    // At zero users the handler drops frames, while the device stays open until MSG_FREE.
    case MSG_LEAVE: --capture.users; break;
    case MSG_FREE: free_all(); break;
    case MSG_BUILD_GUI: build_panel(rec); break;
    default: break;
  }
  source_report(rec, &capture.templ, sizeof(capture_state));
}

void capture_thumb_hook(uint32_t) {
  const int32_t deck = panel_shown_deck();
  if (deck < 0 || deck >= CAPTURE_DECKS) {
    thumb_def.pic = nullptr;
    return;
  }
  capture_data& d = capture.d;
  thumb_def.pic = &d.thumbs[deck];
  thumb_def.redraw = gui_redraw_frames;
  // A stale thumbnail: the deck renders once, plain, into a spare frame and
  // its render refreshes the thumbnail on the way.
  uint32_t** work = slot_frame(FRAME_ROLE_WORK, deck);
  if (!d.fresh[deck] && work && *work) {
    std::swap(gfx_frame, *work);
    render_deck_plain(deck, nullptr);
    std::swap(gfx_frame, *work);
  }
  // Cleared after each update, so the next one renders the deck again unless its own render has
  // refreshed the thumbnail in between.
  d.fresh[deck] = 0;
}

// Goes further than MSG_FREE: the published picture, user count, template and panel are reset as
// well. Members are reset one by one because the mutex makes the module unassignable.
void capture_reset() {
  capture_close();
  release();
  capture.d = capture_data{};
  capture.ready = 0;
  capture.frozen = 0;
  capture.users = 0;
  free_loaded(&capture.live);
  capture.live = picture{};
  capture.live_stamp = -1;
  capture.templ = capture_state{};
  panel_release(&capture.panel);
  capture.panel = source_panel{};
}
