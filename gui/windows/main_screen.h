#pragma once
// The main screen: the frame around the output preview whose colour tells
// the view, the view page tabs and their Shift+F-key shortcuts, the pointer
// markers over the preview and the deck column, and the redraw of every
// main-screen window in its order. The definitions are data that no window
// of this build places.
#include <cstdint>

#include "gfx/picture.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/upbar.h"

constexpr int VIEW_PAGES = 9;

// The full-page windows the upbar opens one at a time, and the other
// windows of the main screen built in this folder.
extern gui_window upbar_window;      // "UPBAR"
extern gui_window infoview_window;   // "INFOVIEW"
extern gui_window menu_window;       // "MENU"
extern gui_window structure_window;  // "STRUCTURE"
extern gui_window about_window;      // "ABOUT"
extern uint8_t gui_timeline_shown;

struct main_screen_block {
  picture page_strip;   // drawn whole under the preview
  picture page_tabs;    // the tab picture
  picture marker_strip; // 32-bit; channel c's marker at x = 11 c, 0 transparent
  uint8_t frame_strip_hold;
  uint8_t preview_known;  // preview_h and preview_top computed
  int32_t preview_h;
  int32_t preview_top;
};
extern main_screen_block mscr;

extern const int32_t page_view_modes[VIEW_PAGES];
extern wt_custom_def preview_frame_def;
extern wt_image_tabs_of<VIEW_PAGES> view_page_tabs;
extern wt_keys_def view_page_keys_def;
extern wt_custom_def preview_pointers_def;
extern wt_hook_def preview_pointers_hook_def;

void preview_frame_draw(int32_t x, int32_t y, wt_custom_def* def);
void view_page_select(int32_t tab);
void view_page_keys();
void preview_pointers_draw(int32_t x, int32_t y, wt_custom_def* def);
void preview_pointer_click(int32_t x, int32_t y, wt_custom_def* def);
void preview_pointers_hook(uint32_t bit);
// The letter-boxed preview's height and top row, computed at the first call.
int32_t preview_height();
int32_t preview_top_row();
// Loads the page strip, the tab picture and the marker strip
// ("lumenvortex\gui\wmain_pages.tga", "wmain_tabs.tga", "wmain_markers.tga");
// a missing file leaves its picture empty, which draws nothing.
void main_screen_pictures_load();
// Draws every window of the main screen in its order; the sources windows
// refresh their panels.
void main_windows_show();

void main_screen_reset();
