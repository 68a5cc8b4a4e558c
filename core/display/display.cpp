// The display output: the display list, creation by role with its
// fallback sizes, the per-frame present and the re-creation of displays.
#include "core/display/display.h"

#include <cstring>

#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/config/engine_settings.h"
#include "core/display/output.h"
#include "core/input/gui_host.h"
#include "core/input/gui_shared.h"
#include "core/input/keys.h"
#include "core/input/winmsg.h"
#include "core/startup/clock.h"
#include "gfx/picture.h"
#include "plat/display.h"
#include "plat/shell.h"

namespace {
// The windowed GUI host's surface, once it exists, and its whole copy to
// the GUI's window on the main thread.
uint32_t* gui_surface() { return gui_dib.ready ? gui_dib.bits : nullptr; }
// The redraw flag is set before the GUI's present call, so that call already finds the request for
// a whole copy. The release store keeps the pixels written before it visible to a thread that
// reads the flag with acquire.
void gui_surface_present() {
  gui_dib.full_redraw.store(1, std::memory_order_release);
  gui_present(main_window.load(std::memory_order_acquire));
}
void gui_surface_prime() { shell_window_prime(main_window.load(std::memory_order_acquire)); }
}  // namespace

display_module displays = {&display_sdl, {gui_surface, gui_surface_present, gui_surface_prime}, {nullptr, 0}, -1, {}, 0};
std::atomic<uint8_t> displays_ready{0};

namespace {

// Displays a listing has added; a listing stops when this becomes exactly 3.
int32_t display_enum_added = 0;

const display_backend& backend() { return *displays.backend; }

const char* role_name(int index) { return index == 0 ? "primary" : "secondary"; }

// Returns a reference because displays_init switches a role off by writing -1 through it. Role 0
// is the output and 1 the GUI; an index other than 0 means the secondary display.
int32_t& role_of(int index) {
  return index == 0 ? engine_settings.display_role_primary : engine_settings.display_role_secondary;
}

// The GUI host's draw callback for a full-screen gui display.
void gui_display_draw(uint8_t* memory, int32_t pitch) { frame_to_surface(memory, gfx_frame2, pitch); }

// Re-creates one display; only the surfaces decide. Each attempt starts
// from a released display, so a failed attempt holds nothing.
void display_recreate_one(int index) {
  display* d = display_get(&displays.list, index);
  if (!d) return;
  void* tray = tray_window.load(std::memory_order_acquire);
  for (int attempt = 0; attempt < 4; ++attempt) {
    display_release(d);
    // The result can be ignored: after the release a failed create leaves the device null, and
    // display_create_surfaces then returns E_FAIL, which leads to the next attempt.
    display_create(d, tray, index == 0);
    if (display_create_surfaces(d) == 0) return;
  }
}

void recreate_role(int32_t role) {
  // Both indexes are checked, so two displays that share a role are both re-created.
  for (int i = 0; i < 2; ++i)
    if (role_of(i) == role) display_recreate_one(i);
}

}  // namespace

void displays_reset(const display_backend* b) {
  // Must come before the assignment below: the displays are released through backend(), which
  // still has to be the one that made them, and the assignment drops the list head.
  display_destroy(displays.list.head);
  displays = display_module{b, {gui_surface, gui_surface_present, gui_surface_prime}, {nullptr, 0}, -1, {}, 0};
  displays_ready.store(0);
  display_enum_added = 0;
}

display* display_new() {
  auto* d = new display{};
  d->width = 640;
  d->height = 480;
  d->bits_per_pixel = 32;
  return d;
}

void display_destroy(display* d) {
  while (d) {
    display* next = d->next;
    display_release(d);
    delete d;
    d = next;
  }
}

// Adds a display at the tail for each backend device not in the list yet. Displays already there
// keep their place, mode and callbacks, so displays_init can call it again before a retry.
int32_t display_list_enumerate(display_list* list) {
  if (!list) return E_FAIL;
  const int n = backend().count();
  if (n < 0) return E_FAIL;
  for (int i = 0; i < n; ++i) {
    display* last = nullptr;
    bool listed = false;
    for (display* d = list->head; d; d = d->next) {
      listed = listed || d->device_index == i;
      last = d;
    }
    if (!listed) {
      display* d = display_new();
      d->device_index = i;
      (last ? last->next : list->head) = d;
      list->count += 1;
    }
    // The count rises for devices already listed too, and carries over between calls until
    // displays_reset. With two devices the first call ends at 2, and the next one reaches 3 at
    // device 0 and stops there.
    if (++display_enum_added == 3) break;
  }
  return 0;
}

// Walks the list from the head. A null list, a negative index or one past the end gives null,
// which the callers take as "no such display".
display* display_get(display_list* list, int32_t index) {
  if (!list || index < 0) return nullptr;
  display* d = list->head;
  for (int32_t i = 0; d && i < index; ++i) d = d->next;
  return d;
}

// Only records the mode; the device and surfaces take it up at the next display_create and
// display_create_surfaces.
void display_set_mode(display_list* list, int32_t index, int32_t w, int32_t h, int32_t bpp) {
  if (display* d = display_get(list, index)) {
    d->width = w;
    d->height = h;
    d->bits_per_pixel = bpp;
  }
}

void display_set_draw(display_list* list, int32_t index, void (*draw)(uint8_t*, int32_t)) {
  if (display* d = display_get(list, index)) d->draw = draw;
}

void display_set_predraw(display_list* list, int32_t index, void (*predraw)()) {
  if (display* d = display_get(list, index)) d->predraw = predraw;
}

// The display must hold no device: the handle is overwritten here without being released. That is
// why the retry paths call display_release first.
int32_t display_create(display* d, void* window, uint8_t primary) {
  if (!d || !window) return E_FAIL;
  d->window = window;
  // The primary display is the system's first, as DirectDraw's default device was.
  const int index = primary ? 0 : d->device_index;
  uint32_t flags = 0;
  // Grabbing is asked for only when both application switching and the windowed GUI are off.
  if (!app_switch_on && !engine_settings.gui_windowed_mode) flags |= DISPLAY_GRAB;
  d->device = backend().create(index, 0, 0, d->width, d->height, flags, window);
  return d->device ? 0 : E_FAIL;
}

int32_t display_create_surfaces(display* d) {
  if (!d || !d->device) return E_FAIL;
  if (backend().surfaces(d->device, d->width, d->height, &d->front, &d->back) != 0) {
    // Clears whatever the failed call may have stored, so display_present refuses the display and
    // display_release does not hand the backend half a pair.
    d->front = d->back = nullptr;
    return E_FAIL;
  }
  return 0;
}

int32_t display_present(display* d) {
  if (!d || !d->device || !d->front || !d->back) return E_FAIL;
  // Lost surfaces are not restored in place: the caller re-creates.
  if (backend().lost(d->device)) return E_FAIL;
  // Runs even for a display without a draw callback, which then counts as presented without a lock
  // or a flip.
  if (d->predraw) d->predraw();
  if (!d->draw) return 0;
  uint8_t* memory = nullptr;
  int32_t pitch = 0;
  if (backend().lock(d->back, &memory, &pitch) != 0) return E_FAIL;
  if (memory) d->draw(memory, pitch);
  // The back surface is unlocked before the flip, and on this path also when the lock gave no
  // memory and nothing was drawn.
  backend().unlock(d->back);
  backend().flip(d->device, d->front, d->back);
  return 0;
}

// Surfaces go before the device they were made from. The handles are nulled, so a second call
// releases nothing twice.
int32_t display_release(display* d) {
  if (!d) return E_FAIL;
  if (d->front || d->back) backend().surfaces_release(d->device, d->front, d->back);
  d->front = d->back = nullptr;
  if (d->device) backend().release(d->device);
  d->device = nullptr;
  return 0;
}

void displays_release_all(display_list* list) {
  if (!list) return;
  for (display* d = list->head; d; d = d->next) display_release(d);
}

// Stops at the first display that fails and returns its code; the displays after it are not
// presented.
int32_t displays_present_all(display_list* list) {
  if (!list) return E_FAIL;
  for (display* d = list->head; d; d = d->next)
    if (const int32_t r = display_present(d); r != 0) return r;
  return 0;
}

// Creates every device first and the surfaces in a second pass. A failure returns at once and
// leaves what was already created, so the caller has to release it.
int32_t displays_create_all(display_list* list, void* window) {
  if (!list || !list->head) return E_FAIL;
  for (display* d = list->head; d; d = d->next)
    if (const int32_t r = display_create(d, window, d == list->head); r != 0) return r;
  for (display* d = list->head; d; d = d->next)
    if (const int32_t r = display_create_surfaces(d); r != 0) return r;
  return 0;
}

int32_t display_copy(display_list* list, int32_t a, int32_t b) {
  display* da = display_get(list, a);
  display* db = display_get(list, b);
  if (!da || !db || !da->back || !db->back) return E_FAIL;
  uint8_t *ma = nullptr, *mb = nullptr;
  int32_t pa = 0, pb = 0;
  if (backend().lock(da->back, &ma, &pa) != 0) return E_FAIL;
  if (ma && backend().lock(db->back, &mb, &pb) == 0) {
    // Both displays have the same mode; the smaller pitch keeps the copy inside b.
    if (mb)
      for (int32_t y = 0; y < da->height && y < db->height; ++y)
        std::memcpy(mb + static_cast<size_t>(y) * pb, ma + static_cast<size_t>(y) * pa, pa < pb ? pa : pb);
    backend().unlock(db->back);
  }
  backend().unlock(da->back);
  return 0;
}

int32_t display_fill(display_list* list, int32_t index, uint32_t colour) {
  display* d = display_get(list, index);
  if (!d || !d->back) return E_FAIL;
  uint8_t* m = nullptr;
  int32_t pitch = 0;
  if (backend().lock(d->back, &m, &pitch) != 0) return E_FAIL;
  for (int32_t y = 0; m && y < d->height; ++y) {
    // The pitch is in bytes and may exceed width * 4, so each row is located from the byte pointer
    // before it is used as 32-bit pixels.
    auto* row = reinterpret_cast<uint32_t*>(m + static_cast<size_t>(y) * pitch);
    for (int32_t x = 0; x < d->width; ++x) row[x] = colour;
  }
  backend().unlock(d->back);
  return 0;
}

int32_t displays_init() {
  engine_settings_block& es = engine_settings;
  display_list* list = &displays.list;
  void* tray = tray_window.load(std::memory_order_acquire);
  log_line("> display(s) init <");
  if (display_list_enumerate(list) != 0) return 2;
  for (int attempt = 0;; ++attempt) {
    // Attempt 0 uses the configured size, attempt 1 changes only the height, attempt 2 both sides.
    // The fallbacks are written to the settings and stay there after success.
    if (attempt == 1) es.output_height = 800;
    if (attempt == 2) {
      es.output_width = 1440;
      es.output_height = 900;
    }
    for (int i = 0; i < 2; ++i) {
      if (role_of(i) == 0) {
        display_set_mode(list, i, es.output_width, es.output_height, 32);
        display_set_draw(list, i, output_display_draw);
        log_printf("> %s < output: %d %d", role_name(i), es.output_width, es.output_height);
      } else if (role_of(i) == 1 && !es.gui_windowed_mode) {
        // The GUI is frame-sized in this build.
        log_printf("> %s < gui: %d %d", role_name(i), gfx_frame_width, gfx_frame_height);
        display_set_mode(list, i, gfx_frame_width, gfx_frame_height, 32);
        display_set_draw(list, i, gui_display_draw);
      }
    }
    bool retry = false;
    // Display i by its role; false when it failed and attempts are left.
    for (int i = 0; i < 2 && !retry; ++i) {
      if (role_of(i) == -1 || (i == 0 && es.gui_windowed_mode)) continue;
      if (i == 1 && list->count <= 1) {
        log_line("DISPLAY_SECONDARY: no dual-head graphics card");
        es.display_role_secondary = -1;
        break;
      }
      display* d = display_get(list, i);
      const bool created = display_create(d, tray, i == 0) == 0;
      if (created && display_create_surfaces(d) == 0) continue;
      // Attempts 0 and 1 give up the whole round and retry with another size. On attempt 2 only
      // the failing display loses its role and the loop goes on, so retry stays false and the
      // outer loop ends.
      if (attempt < 2) {
        retry = true;
        break;
      }
      log_printf(created ? "> %s < can't init createSurfaces" : "> %s < can't init", role_name(i));
      role_of(i) = -1;
    }
    if (!retry) break;
    // Also frees a display that succeeded in this round, since the next round creates it again.
    displays_release_all(list);
    display_list_enumerate(list);
  }
  displays_ready.store(1, std::memory_order_release);
  return 0;
}

void displays_present() {
  int failures = 0;
  // The secondary display goes first. A failed GUI present is ignored here; only output failures
  // lead to a re-creation.
  for (int i = 1; i >= 0; --i) {
    const int32_t role = role_of(i);
    if (role == 1) {
      // An existing windowed surface takes precedence over the full-screen display. Its rows are
      // packed, four bytes a pixel.
      if (uint32_t* dib = displays.gui.pixels()) {
        frame_to_surface(reinterpret_cast<uint8_t*>(dib), gfx_frame2, gfx_frame_width * 4);
        displays.gui.present();
      } else if (!displays_suspended) {
        display_present(display_get(&displays.list, i));
      }
    } else if (role == 0) {
      if (display_present(display_get(&displays.list, i)) != 0) failures += 1;
    }
  }
  // Limits re-creation while presents keep failing: after one at 1000, a failure at 1250 does
  // nothing and one at 1251 tries again.
  if (failures > 0 && rec_clock - displays.last_output_recreate_ms > 250) {
    if (!gui_setup_active) {
      log_line("recreate output");
      recreate_role(0);
    }
    // Stamped during GUI setup too, although nothing is re-created then, so the wait starts over.
    displays.last_output_recreate_ms = rec_clock;
  }
}

void displays_prime() {
  for (int i = 1; i >= 0; --i)
    if (role_of(i) == 1 && displays.gui.pixels() && displays.gui.prime) {
      displays.gui.prime();
      return;
    }
}

void displays_release() { displays_release_all(&displays.list); }
void displays_release_all() { displays_release_all(&displays.list); }
void display_release(int display_index) { display_release(display_get(&displays.list, display_index)); }

// Re-creates at once, without the interval or GUI setup checks of displays_present, and leaves its
// time stamp alone.
void output_recreate() {
  log_line("recreate output");
  recreate_role(0);
}

void displays_recreate() {
  const engine_settings_block& es = engine_settings;
  log_line("d recreate");
  // Skipped when the GUI is windowed or on a single display; the input restore below runs in
  // either case.
  if (!es.gui_windowed_mode && !es.gui_single_display) recreate_role(1);
  // Pointer, modifier keys and focus as after the splash.
  input_restore();
}

void monitors_enumerate() {
  // Entry 0 is a fixed rectangle and the backend's displays follow from entry 1. A device without
  // bounds is skipped and leaves no gap: if device 0 fails, device 1 lands in entry 1.
  displays.monitor_rects[0] = {0, 0, 1024, 768};
  displays.monitor_count = 1;
  const int n = backend().count();
  for (int i = 0; i < n && displays.monitor_count < MONITOR_RECTS; ++i) {
    int32_t r[4];
    if (backend().bounds(i, r) == 0) displays.monitor_rects[displays.monitor_count++] = {r[0], r[1], r[2], r[3]};
  }
}
