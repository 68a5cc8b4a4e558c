#include "gui/widgets/widgets.h"

#include "gui/widgets/handlers.h"

void gui_widgets_register() {
  gui_widgets_register_text();
  gui_widgets_register_owner();
  gui_widgets_register_lists();
}
