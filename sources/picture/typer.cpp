// The typer source: two lines typed into its panel, rendered once in grey
// with a TrueType font and copied onto black at a position or centred. The
// text and its picture belong to the module; every deck shows the same one.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core/base/alloc.h"
#include "core/config/ini.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/pixel.h"
#include "gfx/text/ft.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

struct typer_state {
  int32_t x;
  int32_t y;
  int32_t size;    // font pixel size; the template's is the one rendered
  uint8_t center;  // non-zero: centred, x and y unused
};

struct typer_module {
  char line1[TYPER_LINE_SIZE];
  char line2[TYPER_LINE_SIZE];
  picture text;  // no pixels until a render succeeds
  typer_state templ;
  source_panel panel;
  // The panel's callbacks replace the picture while decks copy it on the
  // render workers: the replacement and every copy happen under this lock.
  std::mutex lock;
};
typer_module typer;

void typer_free_picture() {
  if (typer.text.pixels) free_loaded(&typer.text);
  typer.text = picture{};
}

void typer_render(source_call* rec, const typer_state* st) {
  gfx_clear_frame(*rec->frame);
  std::lock_guard<std::mutex> hold(typer.lock);
  const picture* p = &typer.text;
  if (!p->pixels) return;
  int32_t x = st->x, y = st->y;
  if (st->center) {  // arithmetic shifts: odd and negative halves round down
    x = (gfx_frame_width - p->width) >> 1;
    y = (gfx_frame_height - p->height) >> 1;
  }
  gfx_blit8(*rec->frame, x, y, -1, -1, p, 0, 0);
}

// ---- panel -----------------------------------------------------------------------

constexpr int32_t TYPER_TYPED = 43;  // characters a line takes
wt_text_input_def line1_input{"", typer.line1, TYPER_TYPED, TYPER_TYPED, 0, typer_render_text, "^HELP^", nullptr, 0, 0};
wt_text_input_def line2_input{"", typer.line2, TYPER_TYPED, TYPER_TYPED, 0, typer_render_text, "^HELP^", nullptr, 0, 0};
wt_xy_def place_pad = panel_pad(64, 48, 0, 639, 0, 479, 320, 240, &typer.templ.x, &typer.templ.y);
wt_int_cb_def size_field{"~169~size", 8, 128, typer_get_size, typer_set_size, -1, "^HELP^"};
wt_toggle_def center_toggle = panel_toggle(&typer.templ.center, "center~166~~160~~161~", "center~166~~162~~163~");
const gui_placement typer_rows[] = {
    {wt_text_input, 1, 1, &line1_input}, {wt_text_input, 1, 2, &line2_input}, {wt_xy, 1, 4, &place_pad},
    {wt_int_cb, 10, 4, &size_field},     {wt_toggle, 10, 5, &center_toggle},  {GUI_PLACEMENT_END, 0, 0, nullptr},
};

// One window, not cloned; the pad then spans the frame.
void typer_panel(source_call* rec) {
  panel_single_build(rec, &typer.panel, "TYPER", typer_rows, false);
  place_pad.x_max = gfx_frame_width - 1;
  place_pad.y_max = gfx_frame_height - 1;
  place_pad.x_default = gfx_frame_width >> 1;
  place_pad.y_default = gfx_frame_height >> 1;
}

}  // namespace

char* typer_line(int n) { return n == 1 ? typer.line1 : typer.line2; }

void typer_render_text() {
  // The lines are joined as they are: a '|' starts a new line.
  char text[2 * TYPER_LINE_SIZE];
  std::snprintf(text, sizeof text, "%.*s%.*s", TYPER_LINE_SIZE - 1, typer.line1, TYPER_LINE_SIZE - 1,
                typer.line2);
  for (char* c = text; *c; ++c)
    if (*c == '|') *c = '\n';
  const char* name = ini_has("typer_font") ? ini_get_str("typer_font") : nullptr;
  const std::string font = name ? std::string("fonts\\") + name : std::string("fonts\\default.ttf");
  picture fresh{};
  ft_render_text(reinterpret_cast<const uint8_t*>(text), 0, -1, font.c_str(), uint8_t(typer.templ.size), 1.0f,
                 1.3f, &fresh, 0, 0, 0);
  std::lock_guard<std::mutex> hold(typer.lock);
  typer_free_picture();
  typer.text = fresh;  // without pixels when the render failed
}

int32_t typer_get_size() { return typer.templ.size; }

void typer_set_size(int32_t size) {
  typer.templ.size = size;
  typer_render_text();
}

void src_typer(uint8_t msg, source_call* rec) {
  switch (msg) {
    case MSG_LOAD: {
      std::lock_guard<std::mutex> hold(typer.lock);
      typer_free_picture();
      typer.line1[0] = typer.line2[0] = 0;
      typer.templ.size = 32;
      break;
    }
    case MSG_ATTACH:
      typer.templ.x = typer.templ.y = 0;
      break;
    case MSG_RENDER:
      typer_render(rec, static_cast<const typer_state*>(rec->state));
      break;
    case MSG_BUILD_GUI:
      typer_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &typer.templ, sizeof(typer_state));
}

void typer_reset() {
  panel_release(&typer.panel);
  std::lock_guard<std::mutex> hold(typer.lock);
  typer_free_picture();
  std::memset(typer.line1, 0, sizeof typer.line1);
  std::memset(typer.line2, 0, sizeof typer.line2);
  typer.templ = typer_state{};
}
