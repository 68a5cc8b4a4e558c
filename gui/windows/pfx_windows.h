#pragma once
// The post-effect windows. Each deck (0, 1, 2 and 3 = master) has a window
// with five picture tabs over one embedded page; only the GUI deck's window
// is shown. The five pages (SET 1, SET 2, SET 3, PIPELINE, COMBO) are single
// windows shared by the four deck windows, and every widget on them edits
// the post-effect work copy, which the GUI's input pass fills from the GUI
// deck's settings before it runs and copies back after.
#include <cstdint>

#include "gfx/picture.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"
#include "posteffects/settings.h"

constexpr int PFX_PAGES = 5;
enum : int32_t { PFX_PAGE_SET1, PFX_PAGE_SET2, PFX_PAGE_SET3, PFX_PAGE_PIPELINE, PFX_PAGE_COMBO };

// Window-only settings without a script keyword, laid out in the spare
// bytes of the settings block (all u8; the numbers stay below 256).
enum : int32_t {
  // window_only_3: VECTOR GRAD
  VG_ON = 0, VG_INV, VG_DIR, VG_MIX, VG_LEVEL, VG_MAP,
  // window_only_4a: CORRECTIONS, then KEY
  CR_ON = 0, CR_CON, CR_BRT, CR_CRZ, CR_COL, CR_CON_GEN, CR_BRT_GEN, CR_CRZ_GEN, CR_COL_GEN,
  KEY_ON, KEY_LOW, KEY_HI, KEY_COL, KEY_FAD, KEY_LOW_GEN, KEY_HI_GEN, KEY_COL_GEN, KEY_FAD_GEN,
  // window_only_4b: PUSH RGB
  PUSH_ON = 0, PUSH_R, PUSH_G, PUSH_B, PUSH_R_SRC, PUSH_G_SRC, PUSH_B_SRC,
};
// window_only_1 holds the GAPPER frames generator link and window_only_2 the
// VECTOR GRAD level generator link.

constexpr int COMBO_NAME_BYTES = 14;
constexpr int COMBO_DESC_BYTES = 40;

struct pfx_windows_block {
  gui_window decks[4];
  gui_window pages[PFX_PAGES];
  int32_t deck_page[4];  // page each deck window shows
  picture tabs_art;      // four 16-row deck strips
  picture pipe_in, pipe_out, pipe_order;
  picture combo_sel, combo_seln;
  picture zoom_preview;   // 8-bit 32 x 24
  picture gamma_preview;  // 8-bit 24 x 24
  // The diagram's labels: (w + 3) x 9 8-bit pictures, normal and on.
  picture label_normal[PFX_EFFECTS];
  picture label_on[PFX_EFFECTS];
  int32_t label_width[PFX_EFFECTS];  // w + 3
  int32_t drag;  // dragged effect, -1 none
  int32_t drag_dx, drag_dy;
  char combo_name[COMBO_NAME_BYTES];
  char combo_desc[COMBO_DESC_BYTES];
  uint8_t combo_grid_cleared;
  // What the previews last showed (-1: redraw).
  int32_t zoom_shown_x, zoom_shown_y;
  int32_t offset_shown;
  int32_t fader_map_shown;  // shared by the grad map and vector grad previews
  int32_t overlay_shown;
  int32_t gamma_shown;
  char font_name_shown[16];
  char font_face_text[96];
  char gamma_text[48];
};
extern pfx_windows_block pfxw;

// Builds, lays out and shows the four deck windows and their five pages.
void pfx_windows_create();
// Deck selection: v 0..3 selects deck v (and, with the sources window's lock
// on, its deck there too), 4..7 deck v - 4 without calling back.
void pfx_select_deck(int32_t v);
// The key definition of the Alt+F5..F8 deck keys, placed in no window.
extern wt_keys_def pfx_deck_keys_def;
// The SAVE button: the GUI deck's settings as a new combo file and icon.
void combo_save();
// Releases the pictures and windows and returns to the start (tests).
void pfx_windows_reset();

// Raised by the "posteffect" and "combo" commands: the post-effect windows
// show settings that changed outside them.
extern int32_t gui_pfx_refresh;

// The sources window's link to these windows (its lock switch and its deck
// selector with d + 5 for a linked call).
extern uint8_t gui_lock;
void sources_select_deck(int32_t d);
// The sources selector the deck selection calls; tests record in its place.
struct pfx_windows_services {
  void (*sources_select_deck)(int32_t d);
};
extern pfx_windows_services pfx_win_svc;

// ---- shared between the window files ----

// Deck colours, the tint of palette entry 14 and the border pattern tile.
extern const uint8_t pfx_deck_colour[4][3];
// The common page frame at the widget's pixel origin (x, y): a black
// 374 x 422 box at (1, 1), the pattern border with its open bottom-right
// corner (without the bottom strip when bottom_strip is 0) and the
// deck-coloured lines there.
void pfx_page_frame(int32_t x, int32_t y, uint8_t bottom_strip = 1);
// Clears the page's 45 x 52 cells from (1, 1).
void pfx_page_cells(int32_t col, int32_t row);
// A 2-pixel line in the GUI deck's colour.
void pfx_deck_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The rows every page adds at the end: RST, and on the SET pages +fx,
// its position and the master switch.
extern const gui_placement pfx_rst_rows[];
extern const gui_placement pfx_set_shared_rows[];
// Appends src (up to its end row) to dst at *n.
void pfx_table_append(gui_placement* dst, int32_t* n, const gui_placement* src);

// Page tables, built by their files (each ended by an end row).
const gui_placement* pfx_set1_table();
const gui_placement* pfx_set2_table();
const gui_placement* pfx_set3_table();
const gui_placement* pfx_combo_table();
// The widget maxima that follow the frame size and the loaded counts.
void pfx_set_ranges();
// Repaints the combo grid.
void pfx_combo_refresh();
// The combo page's definitions back to the start (after the windows' release).
void pfx_combo_reset();
// Every page's update: a raised gui_pfx_refresh repaints the diagram and
// the combo grid, and is cleared.
void pfx_refresh_poll();
