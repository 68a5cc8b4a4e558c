// The colours tool. It keeps no state of its own: the panel is bound to the
// model viewer's colour bands and dot groups.
#include "gui/tools/colors.h"

#include "sources/picture/frame.h"

namespace {

struct colors_module {
  uint8_t templ;  // the one-byte state nothing reads
};
colors_module colors;

}  // namespace

void src_colors(uint8_t msg, source_call* rec) {
  static_cast<void>(msg);
  source_report(rec, &colors.templ, 1);
}

void colors_reset() { colors = colors_module{}; }
