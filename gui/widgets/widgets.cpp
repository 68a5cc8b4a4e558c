#include "gui/widgets/widgets.h"

#include "gui/widgets/fields.h"
#include "gui/widgets/handlers.h"

void gui_widgets_register() {
  gui_widgets_register_text();
  gui_widgets_register_owner();
  gui_widgets_register_lists();
  gui_widgets_register_numbers();
  gui_widgets_register_bars();
}

void gui_widget_assets_reset() {}
