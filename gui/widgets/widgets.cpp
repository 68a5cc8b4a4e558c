/*
 * Runs the registration of each widget group in turn, and holds small helpers that reset shared
 * dial and picker assets and allocate widget pictures.
 */
#include "gui/widgets/widgets.h"

#include "gui/widgets/fields.h"
#include "gui/widgets/handlers.h"

void gui_widgets_register() {
  gui_widgets_register_text();
  gui_widgets_register_owner();
  gui_widgets_register_lists();
  gui_widgets_register_numbers();
  gui_widgets_register_bars();
  gui_widgets_register_sources();
  gui_widgets_register_pairs();
  gui_widgets_register_dials();
  gui_widgets_register_scopes();
  gui_widgets_register_menu();
  gui_widgets_register_grids();
  gui_widgets_register_text_input();
  gui_widgets_register_timeline();
}

void gui_widget_assets_reset() {
  knob_angle_table_reset();
  colour_picker_backdrop_reset();
}

void widget_picture_alloc(picture* pic, int32_t width, int32_t height, bool rgb) {
  // The old pointer is overwritten, not freed, so an earlier picture must be released before the
  // call.
  pic->pixels = nullptr;
  if (rgb) gfx_picture_alloc32(pic, width, height);
  else gfx_picture_alloc8(pic, width, height);
}
