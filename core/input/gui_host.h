#pragma once
// The windowed GUI host: a frame-sized CPU surface of 0x00RRGGBB pixels
// that whoever draws writes directly, the list of rectangles it changed in
// a turn, and its presentation in a desktop window (whole after a redraw
// request, else rectangle by rectangle). The set-up screen runs its own
// host loop on it; the engine shows its output in it when "gui_windowed"
// is set.
#include <atomic>
#include <cstdint>

constexpr int GUI_DIRTY_MAX = 16384;

// The surface's description, laid out as the bitmap header of the original.
struct gui_dib_header {
  uint32_t size;        // 40
  int32_t width;        // frame width
  int32_t height;       // minus the frame height: rows top-down
  uint16_t planes;      // 1
  uint16_t bit_count;   // 32
  uint32_t compression; // 0
  uint32_t image_size;  // width * 4 * height
  int32_t x_ppm;
  int32_t y_ppm;
  uint32_t clr_used;
  uint32_t clr_important;
};
static_assert(sizeof(gui_dib_header) == 40, "the header is 40 bytes");

struct gui_dirty_entry {
  int32_t x;
  int32_t y;
  int32_t w;
  int32_t h;
};

struct gui_dib_block {
  uint8_t ready;  // the surface exists
  // The next presentation copies the whole surface; no rectangles are
  // collected meanwhile. Set by window procedures on the shell's thread.
  std::atomic<uint8_t> full_redraw{0};
  gui_dib_header header;
  uint32_t* bits;  // width * height pixels, pitch width * 4 bytes
  int32_t dirty_count;
  gui_dirty_entry dirty[GUI_DIRTY_MAX];
};
extern gui_dib_block gui_dib;
// The GUI was started (set by the windowed GUI host).
extern uint8_t gui_initialised;

// Appends a changed rectangle unless a full redraw is pending or the list
// is full.
void gui_dirty_rect(int32_t x, int32_t y, int32_t w, int32_t h);
// As gui_dirty_rect, but a rectangle that continues the last one on the
// same row band (x = last x + last w, same y and h) widens it.
void gui_dirty_rect_merge(int32_t x, int32_t y, int32_t w, int32_t h);

// The surface at the frame size, cleared; 0, or -1 without memory.
int gui_surface_create();
void gui_surface_free();
// Copies the surface to the window: whole when a redraw is pending (and
// clears the request), else the turn's rectangles.
void gui_present(void* window);
// The output frame into the surface and the whole surface to the window.
void gui_frame_present(void* window, const uint32_t* frame);

// The set-up screen's host: its window and surface, then the host loop
// until the engine state is quit. Main thread (the shell's owner).
void gui_windowed_create();
// The engine's windowed GUI: replaces the output window by a frame-sized
// window with the surface, or on failure goes back to the full-screen
// output window with gui_windowed_mode cleared. Engine thread.
void gui_windowed_engine();

// No surface, empty list (tests).
void gui_host_reset();
