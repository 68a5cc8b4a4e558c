#pragma once
// The display output: up to two full-screen displays by role (index 0 the
// primary, 1 the secondary), each presenting a mode-sized picture drawn by
// its callback after every frame; the monitor table of the start-up.
#include <atomic>
#include <cstdint>

struct display_backend;

struct display {
  int32_t device_index;    // the system's display index
  void* window;            // the owner window given to display_create
  void* device;            // the backend's window and renderer, null while not created
  void* front;             // the backend's texture, null while not created
  void* back;              // the back buffer the draw callback fills, null while not created
  int32_t width;           // display mode, default 640 x 480 x 32
  int32_t height;
  int32_t bits_per_pixel;
  void (*predraw)();                            // nothing in the engine sets it
  void (*draw)(uint8_t* memory, int32_t pitch);  // null: nothing is drawn or flipped
  display* next;
};

struct display_list {
  display* head;
  int32_t count;
};

struct monitor_rect {
  int32_t left, top, right, bottom;
};
constexpr int MONITOR_RECTS = 8;

// The windowed GUI host: its frame-sized surface (null until ready), the
// hand-over of the surface to its window, and the readying of the window
// for that hand-over.
struct display_gui_host {
  uint32_t* (*pixels)();
  void (*present)();
  void (*prime)();
};

struct display_module {
  const display_backend* backend;  // display_sdl, or a test's fake
  display_gui_host gui;
  display_list list;
  int32_t last_output_recreate_ms;  // rec_clock of the latest automatic re-creation
  monitor_rect monitor_rects[MONITOR_RECTS];
  int32_t monitor_count;
};
extern display_module displays;
// Set at the end of displays_init; read by the keyboard hook's Esc.
extern std::atomic<uint8_t> displays_ready;

constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);

// Releases every display and forgets the list; the backend becomes b.
void displays_reset(const display_backend* b);

display* display_new();
// Releases d and the displays after it, then frees them.
void display_destroy(display* d);
// Lists the system's displays, in its order, behind those listed already;
// 0 or E_FAIL when they cannot be listed.
int32_t display_list_enumerate(display_list* list);
display* display_get(display_list* list, int32_t index);
void display_set_mode(display_list* list, int32_t index, int32_t w, int32_t h, int32_t bpp);
void display_set_draw(display_list* list, int32_t index, void (*draw)(uint8_t*, int32_t));
void display_set_predraw(display_list* list, int32_t index, void (*predraw)());
int32_t display_create(display* d, void* window, uint8_t primary);
int32_t display_create_surfaces(display* d);
int32_t display_present(display* d);
int32_t display_release(display* d);
void displays_release_all(display_list* list);
int32_t displays_present_all(display_list* list);
int32_t displays_create_all(display_list* list, void* window);
int32_t display_copy(display_list* list, int32_t a, int32_t b);
int32_t display_fill(display_list* list, int32_t index, uint32_t colour);

// The engine's display list.
int32_t displays_init();  // 0, or 2 when the displays cannot be listed
void displays_present();
// Readies what displays_present's first run would otherwise set up itself
// (the windowed GUI host's window surface); shows nothing.
void displays_prime();
void displays_release();
void displays_release_all();
void display_release(int display_index);  // one display of the engine's list
void output_recreate();
void displays_recreate();

// The monitor table: entry 0 (0, 0, 1024, 768), then the system's displays.
void monitors_enumerate();
