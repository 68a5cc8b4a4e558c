// Artwork of the main screen under "lumenvortex\gui\": the upbar's twelve
// icons, the INFOVIEW window's tab labels, and the preview's page strip,
// view page tabs and pointer markers.
#include <cmath>
#include <cstdint>
#include <vector>

#include "gfx/text/font.h"
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/draw.h"

namespace {

constexpr uint32_t BLACK = 0xFF000000u, WHITE = 0xFFFFFFFFu;

void box(canvas32& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t col) {
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x)
      if (x >= 0 && y >= 0 && x < c.w && y < c.h) c.at(x, y) = col;
}

void frame(canvas32& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t col) {
  box(c, x0, y0, x1, y0, col);
  box(c, x0, y1, x1, y1, col);
  box(c, x0, y0, x0, y1, col);
  box(c, x1, y0, x1, y1, col);
}

// A ring of radius r around (cx, cy), about one pixel thick.
void ring(canvas32& c, double cx, double cy, double r, uint32_t col) {
  canvas_fill(c, [&](int32_t x, int32_t y) {
    return std::fabs(std::hypot(x - cx, y - cy) - r) < 0.7 ? col : c.at(x, y);
  });
}

void disc(canvas32& c, double cx, double cy, double r, uint32_t col) {
  canvas_fill(c, [&](int32_t x, int32_t y) { return std::hypot(x - cx, y - cy) <= r ? col : c.at(x, y); });
}

// Text in the proportional built-in font 0, each glyph advancing by its own
// width, clipped to columns x0..x1. Returns the pen's end.
int32_t label(canvas32& c, int32_t x, int32_t y, int32_t x0, int32_t x1, uint32_t colour, const char* text) {
  const font_record& f = font_records[0];
  for (const char* p = text; *p; ++p) {
    const int code = uint8_t(*p);
    for (int gy = 0; gy < f.glyph_height; ++gy)
      for (int gx = 0; gx < f.glyph_width; ++gx) {
        const int32_t px = x + gx, py = y + gy;
        if (font_ink(0, code, gx, gy) && px >= x0 && px <= x1 && py >= 0 && py < c.h) c.at(px, py) = colour;
      }
    x += code >= f.first_code && code <= f.last_code ? f.bits[f.width_offset + code - f.first_code] : f.glyph_width;
  }
  return x;
}

int32_t label_width(const char* text) {
  canvas32 scratch(1, 1);
  return label(scratch, 0, 0, 0, -1, 0, text);
}

// A tab strip: the selected looks in rows 0..h-1, the plain ones h rows
// lower; each tab's label centred over its columns.
struct tab_look {
  int32_t x1, x2;
  uint32_t colour;
  const char* name;
};
canvas32 tab_strip(int32_t w, int32_t h, const tab_look* tabs, int n) {
  canvas32 c(w, 2 * h, BLACK);
  for (int i = 0; i < n; ++i) {
    const tab_look& t = tabs[i];
    box(c, t.x1, 0, t.x2, h - 1, t.colour);
    box(c, t.x1, h, t.x2, 2 * h - 1, 0xFF282828u);
    const int32_t x = t.x1 + (t.x2 - t.x1 + 1 - label_width(t.name)) / 2;
    label(c, x, (h - 6) / 2, t.x1, t.x2, BLACK, t.name);
    label(c, x, h + (h - 6) / 2, t.x1, t.x2, 0xFFA0A0A0u, t.name);
  }
  return c;
}

// ---- the upbar's icons ----

// A face with a bevel: lighter top-left, darker bottom-right.
canvas32 face(int32_t w, int32_t h, uint32_t fill) {
  canvas32 c(w, h, fill);
  frame(c, 0, 0, w - 1, h - 1, 0xFF606060u);
  box(c, 1, 1, w - 2, 1, 0xFF909090u);
  box(c, 1, h - 2, w - 2, h - 2, 0xFF202020u);
  return c;
}

std::vector<uint8_t> fixed_step(bool on) {
  canvas32 c = face(16, 16, on ? 0xFF208030u : 0xFF303030u);
  canvas_text(c, 2, 5, 1, 1, 1, on ? WHITE : 0xFF808080u, "25");
  return tga_of(c);
}

std::vector<uint8_t> record(bool ready) {
  canvas32 c = face(16, 16, 0xFF303030u);
  if (ready) disc(c, 7.5, 7.5, 4.5, 0xFFE02020u);  // press to record
  else box(c, 4, 4, 11, 11, 0xFFE0E0E0u);          // recording: press to stop
  return tga_of(c);
}

// 17 x 16: the upper part (rows 0..10) slides in the click animation, the
// base (rows 13..15) stays.
canvas32 snapshot_base(uint32_t body) {
  canvas32 c(17, 16, BLACK);
  box(c, 1, 13, 15, 15, 0xFF505050u);
  box(c, 2, 2, 14, 10, body);
  frame(c, 2, 2, 14, 10, 0xFFB0B0B0u);
  return c;
}

std::vector<uint8_t> snapshot() {
  canvas32 c = snapshot_base(0xFF404850u);
  box(c, 5, 0, 8, 1, 0xFFB0B0B0u);  // the camera's finder
  ring(c, 8, 6, 2.5, WHITE);
  return tga_of(c);
}

std::vector<uint8_t> state_snapshot() {
  canvas32 c = snapshot_base(0xFF503040u);
  canvas_text(c, 5, 3, 1, 1, 1, WHITE, "S");
  return tga_of(c);
}

// 24 x 17: a power sign in green, which the quit question tints.
std::vector<uint8_t> quit() {
  canvas32 c(24, 17, BLACK);
  ring(c, 11.5, 9, 6, 0xFF30FF30u);
  box(c, 10, 8, 13, 11, BLACK);  // a gap at the top of the ring
  box(c, 11, 1, 12, 9, 0xFF30FF30u);
  box(c, 10, 2, 10, 7, BLACK);
  box(c, 13, 2, 13, 7, BLACK);
  return tga_of(c);
}

// 32 x 24: the test card's colour bars.
std::vector<uint8_t> monoscope() {
  constexpr uint32_t BARS[8] = {0xFFFFFFFFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFF00FF00u,
                                0xFFFF00FFu, 0xFFFF0000u, 0xFF0000FFu, 0xFF101010u};
  canvas32 c(32, 24, BLACK);
  canvas_fill(c, [&](int32_t x, int32_t y) { return y >= 3 && y < 17 ? BARS[x / 4] : y >= 19 ? 0xFF606060u : BLACK; });
  frame(c, 0, 0, 31, 23, 0xFF808080u);
  return tga_of(c);
}

std::vector<uint8_t> about() {
  canvas32 c(17, 17, BLACK);
  ring(c, 8, 8, 7, 0xFF40A0FFu);
  box(c, 8, 4, 8, 4, WHITE);
  box(c, 8, 7, 8, 12, WHITE);
  return tga_of(c);
}

std::vector<uint8_t> setup() {
  canvas32 c = face(17, 16, 0xFF303038u);
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t x = 4 + 4 * k;
    box(c, x, 3, x, 12, 0xFF909090u);
    box(c, x - 1, 4 + 3 * k, x + 1, 5 + 3 * k, WHITE);  // the sliders' knobs
  }
  return tga_of(c);
}

// 21 x 16: three boxes joined into a flow.
std::vector<uint8_t> structure() {
  canvas32 c(21, 16, BLACK);
  box(c, 1, 2, 6, 6, 0xFFC00000u);
  box(c, 1, 9, 6, 13, 0xFF008000u);
  box(c, 14, 5, 19, 10, 0xFF0000C0u);
  box(c, 7, 4, 10, 4, WHITE);
  box(c, 7, 11, 10, 11, WHITE);
  box(c, 10, 4, 10, 11, WHITE);
  box(c, 11, 7, 13, 7, WHITE);
  return tga_of(c);
}

std::vector<uint8_t> lock() {
  canvas32 c(16, 16, BLACK);
  ring(c, 7.5, 5, 3.5, 0xFFB0B0B0u);
  box(c, 2, 6, 13, 14, 0xFFC09030u);
  box(c, 7, 9, 8, 11, BLACK);
  return tga_of(c);
}

}  // namespace

std::vector<uint8_t> assetgen_upbar_icon(int n) {
  switch (n) {
    case 0: return fixed_step(false);
    case 1: return fixed_step(true);
    case 2: return record(true);
    case 3: return record(false);
    case 4: return snapshot();
    case 5: return state_snapshot();
    case 6: return quit();
    case 7: return monoscope();
    case 8: return about();
    case 9: return setup();
    case 10: return structure();
    default: return lock();
  }
}

// 152 x 14: the labels of the histogram, blank, records, log and MIDI tabs,
// selected in rows 0..6 in each tab's frame colour, plain in rows 7..13; the
// separator at (32..34, 0..6).
std::vector<uint8_t> assetgen_infoview_tabs() {
  constexpr tab_look TABS[5] = {{0, 32, 0xFFE2D008u, "HISTO"},
                                {35, 75, 0xFF658A00u, "BLANK"},
                                {79, 109, 0xFF088DE2u, "RECS"},
                                {113, 128, 0xFFD87A00u, "LOG"},
                                {132, 151, 0xFFB61769u, "MIDI"}};
  canvas32 c = tab_strip(152, 7, TABS, 5);
  box(c, 32, 0, 34, 6, BLACK);
  box(c, 33, 1, 33, 5, 0xFF808080u);
  return tga_of(c);
}

// 644 x 16: the bar under the preview that the view page tabs sit on.
std::vector<uint8_t> assetgen_main_page_strip() {
  canvas32 c(644, 16);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double t = double(x) / 644;
    return argb(30 + 10 * t + y, 30 + y, 40 + 20 * t + y);
  });
  return tga_of(c);
}

// 519 x 18: the nine view pages (output, quad, fader 1, fader 2, down, up,
// right, master, tool) in their frame colours, selected in rows 0..8 and
// plain in rows 9..17.
std::vector<uint8_t> assetgen_main_page_tabs() {
  constexpr tab_look TABS[9] = {{0, 51, 0xFFFFFFFFu, "OUTPUT"}, {56, 108, 0xFF30A0A0u, "QUAD"},
                                {113, 159, 0xFFC08000u, "FADER 1"}, {164, 210, 0xFF808080u, "FADER 2"},
                                {215, 279, 0xFFC00000u, "DOWN"},   {284, 348, 0xFF008000u, "UP"},
                                {353, 417, 0xFF0000C0u, "RIGHT"},  {422, 475, 0xFFE0E0E0u, "MASTER"},
                                {480, 518, 0xFFFFA800u, "TOOL"}};
  return tga_of(tab_strip(519, 9, TABS, 9));
}

// 77 x 11 on opaque black (the see-through colour): the marker of pointer
// channel c, a ring with a centre dot, in columns 11c .. 11c + 10.
std::vector<uint8_t> assetgen_main_markers() {
  constexpr uint32_t INK[7] = {0xFFFFFFFFu, 0xFFFF4040u, 0xFF40FF40u, 0xFF4080FFu,
                               0xFFFFFF40u, 0xFFFF40FFu, 0xFF40FFFFu};
  canvas32 c(77, 11, BLACK);
  for (int ch = 0; ch < 7; ++ch) {
    canvas32 m(11, 11, BLACK);
    ring(m, 5, 5, 4.5, INK[ch]);
    box(m, 5, 5, 5, 5, INK[ch]);
    for (int32_t y = 0; y < 11; ++y)
      for (int32_t x = 0; x < 11; ++x) c.at(11 * ch + x, y) = m.at(x, y);
  }
  return tga_of(c);
}
