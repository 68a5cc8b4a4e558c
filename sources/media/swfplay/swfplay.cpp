// The "swfplay" source.
#include "sources/media/swfplay/swfplay.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/config/confman.h"
#include "core/decks/input_state.h"
#include "core/startup/clock.h"
#include "gfx/picture.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/thumb.h"
#include "gui/windows/sources_windows.h"
#include "sources/media/swfplay/flash_host.h"

// Plays Flash movies picked by key on the decks, as a message-driven source over the Flash host.
// Loading brings the host up and reads the movie list. Input chooses a bank, loads a movie or
// steers it; the time step sends the pointer and any zoom or pan change to the player, and the
// render has the host draw and then copies the picture, flipped, into the deck frame. Wanted and
// applied values of zoom and pan sit side by side in swfplay_state, so that a difference between
// them tells the time step what to send.
swfplay_module swfplay;

namespace {

// The Flash slot of a call: the deck slot, when it has one.
int flash_slot_of(const source_call* rec) { return rec->slot < FLASH_SLOTS ? rec->slot : -1; }

void list_load() {
  swfplay.count = 0;
  char folder[FLASH_CWD_MAX];
  if (!current_dir(folder, FLASH_CWD_MAX)) folder[0] = 0;
  if (!confman_open(&confman_swfplay)) return;
  // The reader stores through the column targets into this local row, so they are set before the
  // first read and cleared at the end, before row goes out of scope.
  swfplay_entry row;
  confman_swfplay_cols[0].dest = &row.bank;
  confman_swfplay_cols[1].dest = &row.key;
  confman_swfplay_cols[2].dest = row.file;
  confman_swfplay_cols[3].dest = nullptr;  // "bgcolor": a column type the reader does not store
  for (int32_t line = 1;; ++line) {
    // Cleared for every line, so a column without a value does not keep the one from the line
    // before.
    row = swfplay_entry{};
    if (!confman_read_row(&confman_swfplay, confman_swfplay_cols)) break;
    if (!row.key) continue;  // a blank row: nothing a key could load
    if (!row.file[0]) {  // the reader takes no longer text
      log_line("SWFPLAY: row %d left out: no movie file of at most %d characters", int(line), int(SWFPLAY_FILE - 1));
      continue;
    }
    swfplay_entry& e = swfplay.list[swfplay.count];
    e = row;
    // Built from row.file because snprintf must not read and write the same buffer. On failure
    // count stays as it is, and the next row overwrites this entry.
    if (!swfplay_entry_address(folder, row.file, e.file, sizeof e.file)) {
      log_line("SWFPLAY: row %d left out: its movie address does not fit %d characters", int(line),
               int(SWFPLAY_FILE - 1));
      continue;
    }
    // Leaving the loop at the limit keeps list[count] inside the array.
    if (++swfplay.count == SWFPLAY_ENTRIES) break;
  }
  confman_close(&confman_swfplay);
  for (confman_col* c = confman_swfplay_cols; c->type != CONFMAN_END; ++c) c->dest = nullptr;
}

void load(source_call* rec) {
  uint32_t version = 0;
  if (!flash_init(SWFPLAY_MIN_VERSION, gfx_frame_width, gfx_frame_height, &version)) {
    log_line("! ERROR ! can't init flash replay plugin");
    rec->error = 1;
    return;
  }
  for (int slot = 0; slot < FLASH_SLOTS; ++slot) swfplay.pixels[slot] = flash_slot_pixels(slot);
  list_load();
}

void attach() {
  swfplay_state& t = swfplay.templ;
  t.entry = -1;
  t.mouse_x = t.mouse_y = t.buttons = 0;
  t.zoom = t.zoom_applied = 200;
  t.pan_x = t.pan_y = t.pan_x_applied = t.pan_y_applied = 0;
  t.bank = 1;
}

void time_step(int slot, swfplay_state* st) {
  if (st->entry < 0) return;
  // Sent on every step, moved or not: flash_mouse sets redraw, so zoom and pan also show on a
  // movie that is stopped.
  flash_mouse(slot, st->mouse_x, st->mouse_y, uint32_t(st->buttons));
  bool zoomed = false;
  if (st->zoom != st->zoom_applied) {
    // The 0 becomes 100 before it is recorded as applied. The 0 that load_key writes therefore
    // differs from zoom_applied at the next load too, and each new movie starts at 100 percent.
    if (st->zoom == 0) st->zoom = 100;
    flash_zoom(slot, st->zoom);
    st->zoom_applied = st->zoom;
    zoomed = true;
  }
  if (!zoomed && st->pan_x == st->pan_x_applied && st->pan_y == st->pan_y_applied) return;
  // The pan factor grows with the root of the zoom: 100 percent gives 4, 400 percent gives 8. A
  // pan from 0 to 10 at 100 percent sends (10 - 0 - 1) * 4 = 36. The difference is taken in 64
  // bits so that distant values cannot overflow.
  const float f = std::sqrt(float(st->zoom) / 100.0f * 16.0f);
  const auto move = [f](int32_t to, int32_t from) { return trunc_i32(double(float(int64_t(to) - from - 1) * f)); };
  flash_pan(slot, move(st->pan_x, st->pan_x_applied), move(st->pan_y, st->pan_y_applied));
  st->pan_x_applied = st->pan_x;
  st->pan_y_applied = st->pan_y;
}

// Every entry of the bank and key, in list order; the last one loaded stays.
void load_key(int slot, swfplay_state* st, char key) {
  for (int32_t i = 0; i < swfplay.count; ++i) {
    const swfplay_entry& e = swfplay.list[i];
    if (e.bank != uint8_t(st->bank) || e.key != uint8_t(key)) continue;
    if (!flash_open_movie(slot, e.file)) continue;
    st->frames = flash_frame_count(slot);
    st->rate = 25;
    st->loaded_at = rec_clock_load();
    flash_set_background(slot, e.background);
    st->entry = i;
    st->zoom = st->pan_x = st->pan_y = 0;
  }
}

// Left Ctrl with a key: pans straight to the player, play, stop, steps and
// zoom steps.
void ctrl_key(int slot, swfplay_state* st, char key) {
  switch (key) {
    case 'A': flash_pan(slot, 0, 16); break;
    case 'Q': flash_pan(slot, 0, -16); break;
    case 'O': flash_pan(slot, -16, 0); break;
    case 'P': flash_pan(slot, 16, 0); break;
    case 'V': flash_frame_control(slot, 0); break;
    case 'B': flash_frame_control(slot, 1); break;
    case 'N': flash_frame_control(slot, 2); break;
    case 'M': flash_frame_control(slot, 3); break;
    case 'X':
      // The sum is tested in 64 bits and held at the int32_t limit. The 105 sent next lasts until
      // the following time step with a movie loaded, which sees the changed zoom and sends that
      // value instead.
      st->zoom = int32_t(int64_t(st->zoom) + 5 > INT32_MAX ? INT32_MAX : st->zoom + 5);
      flash_zoom(slot, 105);
      break;
    case 'Z':
      st->zoom = int32_t(int64_t(st->zoom) - 5 < INT32_MIN ? INT32_MIN : st->zoom - 5);
      flash_zoom(slot, 95);
      break;
    default: break;
  }
}

void take_input(const source_call* rec, int slot, swfplay_state* st) {
  const input_state* in = rec->input;
  if (!in) return;
  if (in->type == 3) {
    st->mouse_x = in->x;
    st->mouse_y = in->y;
    st->buttons = (in->left ? 1 : 0) | (in->right ? 2 : 0) | (in->middle ? 0x10 : 0);
    flash_mouse(slot, st->mouse_x, st->mouse_y, uint32_t(st->buttons));
    return;
  }
  if (in->type != 2) return;
  // Plain digits pick the bank and other plain keys load; a key with ctrl set but not lctrl does
  // nothing.
  if (!in->ctrl) {
    if (in->key >= '0' && in->key <= '9')
      st->bank = in->key - '0';
    else
      load_key(slot, st, in->key);
  } else if (in->lctrl) {
    ctrl_key(slot, st, in->key);
  }
}

// The slot's frame, bottom row first, into the deck frame top row first.
void copy_flipped(uint32_t* dst, const uint32_t* src, int32_t src_w, int32_t src_h) {
  // The host keeps the size given to flash_init, so only the part both pictures hold is copied,
  // and each side steps by its own width. With src_h at 480, output row 0 comes from source row
  // 479.
  const int32_t w = gfx_frame_width < src_w ? gfx_frame_width : src_w;
  const int32_t h = gfx_frame_height < src_h ? gfx_frame_height : src_h;
  if (w <= 0 || h <= 0) return;
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(dst + size_t(y) * size_t(gfx_frame_width), src + size_t(src_h - 1 - y) * size_t(src_w),
                size_t(w) * 4);
}

void render(const source_call* rec, int slot, const swfplay_state* st) {
  uint32_t* frame = *rec->frame;
  const uint32_t* pixels = slot >= 0 ? flash_slot_pixels(slot) : nullptr;
  if (slot < 0 || st->entry < 0 || !pixels) {
    gfx_clear_frame(frame);
  } else {
    flash_draw(slot);
    std::this_thread::yield();
    const flash_slot& s = flash_host.slot[slot];
    copy_flipped(frame, pixels, s.width, s.height);
  }
  // The thumbnail of the deck on show samples the frame just rendered.
  if (slot >= 0 && gui_active && rec->slot == side_deck[0] && swfplay.thumbs.pic[slot].pixels) {
    gfx_thumb80x60(reinterpret_cast<uint32_t*>(swfplay.thumbs.pic[slot].pixels), frame);
    // Tells swfplay_panel_hook that this thumbnail is fresh, so it need not render the deck
    // itself.
    swfplay.thumbs.done[slot] = 1;
  }
}

void free_all() {
  if (!flash_host.up) return;
  for (int slot = 0; slot < FLASH_SLOTS; ++slot) flash_clear_movie(slot);
  // The players spend 200 ms without a movie before they are stopped and destroyed; the check at
  // the top spares a host that is down this wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  flash_shutdown();
}

}  // namespace

int swfplay_entry_address(const char* folder, const char* text, char* out, size_t cap) {
  if (!cap) return 0;
  const int n = std::strstr(text, "http://") ? std::snprintf(out, cap, "%s", text)
                                             : std::snprintf(out, cap, "file://%s\\dat\\%s%s", folder,
                                                             confman_swfplay.dir, text);
  if (n < 0 || size_t(n) >= cap) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

void src_swfplay(uint8_t msg, source_call* rec) {
  const int slot = flash_slot_of(rec);
  auto* st = static_cast<swfplay_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD: load(rec); break;
    case MSG_ATTACH: attach(); break;
    case MSG_TIME_STEP:
      if (slot >= 0 && st) time_step(slot, st);
      break;
    case MSG_INPUT:
      if (slot >= 0 && st) take_input(rec, slot, st);
      break;
    case MSG_RENDER:
      if (st) render(rec, slot, st);
      break;
    case MSG_LEAVE:
      if (slot >= 0) flash_clear_movie(slot);
      break;
    case MSG_FREE: free_all(); break;
    case MSG_BUILD_GUI: swfplay_panel_build(rec); break;
    default: break;
  }
  source_report(rec, &swfplay.templ, sizeof(swfplay_state));
}

void swfplay_reset() {
  flash_host_reset();
  panel_release(&swfplay.panel);
  panel_previews_release(&swfplay.thumbs);
  for (confman_col* c = confman_swfplay_cols; c->type != CONFMAN_END; ++c) c->dest = nullptr;
  std::memset(swfplay.list, 0, sizeof swfplay.list);
  swfplay.count = 0;
  // flash_host_reset has released the buffers these pointed to.
  for (uint32_t*& p : swfplay.pixels) p = nullptr;
  swfplay.templ = swfplay_state{};
}
