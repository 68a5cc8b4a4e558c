// Data of the live controls: the info overlay's icons and the launcher's
// list with the source and record scripts its cells name.
//
// The icons are 8-bit pictures blitted with black as the key, so every
// shape is drawn on value 0; their sizes fit the places the overlay gives
// them in its 640 x 480 layout (the loop icons 16 apart, the focus icon in
// the last 8 columns, the volume icons 9 apart).
#include <cmath>
#include <cstdlib>
#include <string>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/draw.h"

namespace {

constexpr uint8_t INK = 255;

// A triangle pointing right with its tip at (x1, ym), base at column x0.
void play_arrow(canvas8& c, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  const double ym = (y0 + y1) / 2.0, half = (y1 - y0) / 2.0;
  canvas_fill(c, [&](int32_t x, int32_t y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return c.at(x, y);
    const double reach = x0 + (x1 - x0) * (1 - std::fabs(y - ym) / half);
    return x <= reach ? INK : c.at(x, y);
  });
}

// A bracket over rows 2..13: its bar at column bar, serifs towards `dir`.
void bracket(canvas8& c, int32_t bar, int dir) {
  for (int32_t y = 2; y <= 13; ++y) c.at(bar, y) = c.at(bar + dir, y) = INK;
  for (int32_t k = 0; k <= 4; ++k) c.at(bar + dir * k, 2) = c.at(bar + dir * k, 13) = INK;
}

std::vector<uint8_t> focus_icon(const char* digit) {
  canvas8 c(8, 16);
  canvas_text(c, 0, 1, 5, 1, 1, INK, digit);
  return tga_of(c);
}

std::vector<uint8_t> volume_icon(uint8_t level, bool filled) {
  canvas8 c(8, 8);  // the ninth column of the 9-pixel pitch stays the frame's
  canvas_fill(c, [&](int32_t x, int32_t y) {
    const bool edge = x == 0 || y == 0 || x == 7 || y == 7;
    return edge || filled ? level : uint8_t(0);
  });
  return tga_of(c);
}

// The launcher's cells: page 0 puts a source into the pressed bank's deck
// ("%source%" becomes the deck slot's short name), the records pages replay
// a short stretch of mixer moves.
struct launcher_script {
  const char* file;
  const char* text;
};

const launcher_script launcher_sources[] = {
    {"noise.lvs", "source,%source%,noise\n"},
    {"render.lvs", "source,%source%,render\n"},
    {"picplasma.lvs", "source,%source%,picplasma\n"},
    {"picwave.lvs", "source,%source%,picwave\n"},
    {"picmaze.lvs", "source,%source%,picmaze\n"},
    {"genetron.lvs", "source,%source%,genetron\n"},
    {"qd-3d.lvs", "source,%source%,qd-3d\n"},
    {"alfapic.lvs", "source,%source%,alfapic\n"},
    {nullptr, nullptr},
};

const launcher_script launcher_records[] = {
    {"sweep.lvt",
     "00:00:00.000,mixer,cross_fade,0\n00:00:00.960,mixer,cross_fade,128\n00:00:01.920,mixer,cross_fade,255\n"},
    {"blend.lvt", "00:00:00.000,fader,cross\n00:00:01.920,fader,adds\n"},
    {"glow.lvt", "00:00:00.000,posteffect,master,allfx_on\n00:00:03.840,posteffect,master,init\n"},
    {"flash.lvt", "00:00:00.000,fx_overlay,100-300-800,0-60,flash,\n"},
    {nullptr, nullptr},
};

std::string launcher_list_text() {
  std::string t = "# The launcher's pages: the source scripts, then the record scripts\n$scene,sources\n";
  for (const launcher_script* s = launcher_sources; s->file; ++s) t += std::string("_ ") + s->file + "\n";
  t += "$scene,records\n";
  for (const launcher_script* s = launcher_records; s->file; ++s) t += std::string("_ ") + s->file + "\n";
  return t;
}

}  // namespace

std::vector<uint8_t> assetgen_info_cursor() {
  canvas8 c(11, 11);
  for (int32_t k = 0; k < 11; ++k)
    if (k < 4 || k > 6) c.at(k, 5) = c.at(5, k) = INK;  // a cross open at the centre
  c.at(5, 5) = INK;
  return tga_of(c);
}

std::vector<uint8_t> assetgen_info_loop_start() {
  canvas8 c(16, 16);
  bracket(c, 2, 1);
  play_arrow(c, 7, 12, 4, 11);
  return tga_of(c);
}

std::vector<uint8_t> assetgen_info_loop_end() {
  canvas8 c(16, 16);
  bracket(c, 13, -1);
  for (int32_t y = 4; y <= 11; ++y)
    for (int32_t x = 4; x <= 9; ++x) c.at(x, y) = INK;  // a stop block
  return tga_of(c);
}

std::vector<uint8_t> assetgen_info_loop_run() {
  canvas8 c(16, 16);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double r = std::hypot(x - 7.5, y - 7.5);
    return r > 5.5 && r < 7.5 ? INK : uint8_t(0);  // a ring around the play arrow
  });
  play_arrow(c, 5, 11, 4, 11);
  return tga_of(c);
}

std::vector<uint8_t> assetgen_info_focus0() { return focus_icon("0"); }
std::vector<uint8_t> assetgen_info_focus1() { return focus_icon("1"); }
std::vector<uint8_t> assetgen_info_focus2() { return focus_icon("2"); }
std::vector<uint8_t> assetgen_info_focus4() { return focus_icon("4"); }
std::vector<uint8_t> assetgen_info_focus5() { return focus_icon("5"); }
std::vector<uint8_t> assetgen_info_focus6() { return focus_icon("6"); }
std::vector<uint8_t> assetgen_info_volume_on() { return volume_icon(230, true); }
std::vector<uint8_t> assetgen_info_volume_off() { return volume_icon(90, false); }

std::vector<uint8_t> assetgen_launcher_list() { return text_bytes(launcher_list_text().c_str()); }

std::vector<uint8_t> assetgen_launcher_source(int n) { return text_bytes(launcher_sources[n].text); }
std::vector<uint8_t> assetgen_launcher_record(int n) { return text_bytes(launcher_records[n].text); }
