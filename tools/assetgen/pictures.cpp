// The show's pictures: procedural art of our own (plasmas, noise fields,
// gradients, geometric patterns) and text drawn with the built-in fonts.
#include <cmath>

#include "mixer/finish/colour.h"
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/draw.h"

namespace {

constexpr double PI = 3.141592653589793;

// Distance of (x, y) from the centre of a w x h picture, 1 at the half
// diagonal.
double radius(int32_t x, int32_t y, int32_t w, int32_t h) {
  return std::hypot(x - (w - 1) / 2.0, y - (h - 1) / 2.0) / std::hypot(w / 2.0, h / 2.0);
}

// A plasma field of summed sines in 0..1.
double plasma(double x, double y, double k) {
  const double v = std::sin(x * 0.013 * k) + std::sin((x + y) * 0.009 * k) + std::sin(std::hypot(x - 500, y - 300) * 0.02 * k) +
                   std::sin(y * 0.017 * k + std::sin(x * 0.004));
  return (v + 4) / 8;
}

}  // namespace

// The splash takes its pictures' first stored row as the bottom row on
// screen: both are stored upside down so that they show upright.
std::vector<uint8_t> assetgen_splash() {
  canvas32 c(384, 256);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double p = plasma(x * 2.0, y * 2.0, 1.0);
    const double r = radius(x, y, 384, 256);
    const uint32_t col = palette_colour(p * 0.6 + 0.55, 0.0, 0.15, 0.3);
    const double k = 0.35 + 0.45 * (1 - r);
    return argb(((col >> 16) & 255) * k, ((col >> 8) & 255) * k, (col & 255) * k);
  });
  const char* title = "LUMENVORTEX";
  const int32_t tw = text_width(3, 2, title);
  canvas_text(c, (384 - tw) / 2 + 2, 92, 3, 2, 3, 0xFF000000u, title);
  canvas_text(c, (384 - tw) / 2, 90, 3, 2, 3, ASSETGEN_SPLASH_TITLE_INK, title);
  const char* sub = "loading the show";
  canvas_text(c, (384 - text_width(2, 1, sub)) / 2, 170, 2, 1, 1, ASSETGEN_SPLASH_SUBTITLE_INK, sub);
  canvas_flip(c);
  return tga_of(c);
}

std::vector<uint8_t> assetgen_splash_mask() {
  canvas8 c(384, 256);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double ex = std::fabs(x - 191.5) / 192, ey = std::fabs(y - 127.5) / 128;
    const double edge = std::fmax(ex, ey);
    return clamp_byte(edge < 0.85 ? 255 : 255 * (1 - edge) / 0.15);
  });
  canvas_flip(c);
  return tga_of(c);
}

// A classic test card: grey steps, colour bars, a grid and a circle.
std::vector<uint8_t> assetgen_testcard() {
  canvas32 c(640, 480);
  static const uint32_t bars[8] = {0xFFC0C0C0u, 0xFFC0C000u, 0xFF00C0C0u, 0xFF00C000u,
                                   0xFFC000C0u, 0xFFC00000u, 0xFF0000C0u, 0xFF101010u};
  canvas_fill(c, [](int32_t x, int32_t y) {
    uint32_t v = 0xFF303838u;
    if (x % 40 == 0 || y % 40 == 0) v = 0xFFE0E0E0u;
    if (y >= 160 && y < 320 && x >= 80 && x < 560) v = bars[(x - 80) / 60];
    if (y >= 320 && y < 360 && x >= 80 && x < 560) {
      const uint32_t g = uint32_t((x - 80) / 48 * 255 / 9);
      v = 0xFF000000u | g << 16 | g << 8 | g;
    }
    const double r = std::hypot(x - 319.5, y - 239.5);
    if (std::fabs(r - 200) < 1.5) v = 0xFFFFFFFFu;
    return v;
  });
  canvas_text(c, 40, 400, 3, 1, 1, 0xFFFFFFFFu, "LUMENVORTEX TEST CARD");
  return tga_of(c);
}

// Eleven 24 x 40 glyphs (0..9 and the colon) 50 rows apart; 127 is the
// colour key, 255 the ink, 0 its outline.
std::vector<uint8_t> assetgen_testcard_digits() {
  canvas8 c(24, 550, 127);
  for (int g = 0; g <= 10; ++g) {
    const int code = g == 10 ? ':' : '0' + g;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 24; ++x)
        if (font_ink(3, code, x * 16 / 24, y * 16 / 40)) c.at(x, 50 * g + y) = 255;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 24; ++x) {
        if (c.at(x, 50 * g + y) != 127) continue;
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && x + dx < 24 && y + dy >= 0 && y + dy < 40 && c.at(x + dx, 50 * g + y + dy) == 255)
              near = true;
        if (near) c.at(x, 50 * g + y) = 0;
      }
  }
  return tga_of(c);
}

std::vector<uint8_t> assetgen_corner() {
  canvas32 c(64, 64);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double dx = x - 31.5, dy = y - 31.5, r = std::hypot(dx, dy) / 32;
    if (r > 1) return 0xFF000000u;
    const double a = std::atan2(dy, dx) + r * 6;
    const double s = 0.5 + 0.5 * std::sin(a * 3);
    return argb(s * 200 * (1 - r), 80 * (1 - r), 255 * (1 - r) * (1 - s));
  });
  return tga_of(c);
}

// Fader maps: grey wipes, 640 x 360 (the mixer fits them to the frame).
std::vector<uint8_t> assetgen_fadermap_radial() {
  canvas8 c(640, 360);
  canvas_fill(c, [](int32_t x, int32_t y) { return clamp_byte(radius(x, y, 640, 360) * 255); });
  return tga_of(c);
}

std::vector<uint8_t> assetgen_fadermap_wave() {
  canvas8 c(640, 360);
  canvas_fill(c, [](int32_t x, int32_t y) { return clamp_byte(x * 255.0 / 639 * 0.8 + 25 + 25 * std::sin(y * 0.05)); });
  return tga_of(c);
}

std::vector<uint8_t> assetgen_fadermap_spiral() {
  canvas8 c(640, 360);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double a = (std::atan2(y - 179.5, x - 319.5) + PI) / (2 * PI);
    return clamp_byte(std::fmod(a + radius(x, y, 640, 360) * 0.5, 1.0) * 255);
  });
  return tga_of(c);
}

std::vector<uint8_t> assetgen_fadermap_clouds() {
  canvas8 c(640, 360);
  canvas_fill(c, [](int32_t x, int32_t y) { return clamp_byte(smooth_noise(x, y, 96, 4, 11) * 300 - 22); });
  return tga_of(c);
}

std::vector<uint8_t> assetgen_motionblur_mask() {
  canvas8 c(1280, 720);
  canvas_fill(c, [](int32_t x, int32_t y) { return clamp_byte(64 + radius(x, y, 1280, 720) * 191); });
  return tga_of(c);
}

std::vector<uint8_t> assetgen_emboss_light() {
  canvas8 c(256, 256);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double d = std::hypot(x - 100.0, y - 90.0) / 180;
    return clamp_byte(255 * std::pow(std::fmax(0, 1 - d), 1.6));
  });
  return tga_of(c);
}

// Offset maps: x and y source positions as bytes; a swirl and a ripple.
std::vector<uint8_t> assetgen_offset_swirl_x() {
  canvas8 c(640, 360);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double dx = x - 319.5, dy = y - 179.5, a = 0.6 * (1 - radius(x, y, 640, 360));
    return clamp_byte((319.5 + dx * std::cos(a) - dy * std::sin(a)) * 255 / 639);
  });
  return tga_of(c);
}

std::vector<uint8_t> assetgen_offset_swirl_y() {
  canvas8 c(640, 360);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double dx = x - 319.5, dy = y - 179.5, a = 0.6 * (1 - radius(x, y, 640, 360));
    return clamp_byte((179.5 + dx * std::sin(a) + dy * std::cos(a)) * 255 / 359);
  });
  return tga_of(c);
}

std::vector<uint8_t> assetgen_offset_ripple_x() {
  canvas8 c(640, 360);
  canvas_fill(c, [](int32_t x, int32_t y) { return clamp_byte((x + 8 * std::sin(y * 0.06)) * 255 / 639); });
  return tga_of(c);
}

std::vector<uint8_t> assetgen_offset_ripple_y() {
  canvas8 c(640, 360);
  canvas_fill(c, [](int32_t x, int32_t y) { return clamp_byte((y + 8 * std::sin(x * 0.05)) * 255 / 359); });
  return tga_of(c);
}

// Frame-sized pictures for the noise source and, through the picture cache,
// for the sources that borrow other owners' pictures.
std::vector<uint8_t> assetgen_noise_grain() {
  canvas32 c(1280, 720);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const uint32_t g = grain(uint32_t(x), uint32_t(y));
    const double n = smooth_noise(x, y, 160, 3, 5);
    return argb(n * 200 + (g & 63), n * 140 + ((g >> 8) & 63), 60 + ((g >> 16) & 127));
  });
  return tga_of(c);
}

std::vector<uint8_t> assetgen_noise_bands() {
  canvas32 c(1280, 720);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double band = 0.5 + 0.5 * std::sin(y * 0.055 + std::sin(x * 0.004) * 2);
    const uint32_t g = grain(uint32_t(x), uint32_t(y)) & 63;
    return argb(band * 190 + g, band * 90 + g, (1 - band) * 200 + g);
  });
  return tga_of(c);
}

std::vector<uint8_t> assetgen_noise_plasma() {
  canvas32 c(1280, 720);
  canvas_fill(c, [](int32_t x, int32_t y) { return palette_colour(plasma(x, y, 1.0), 0.0, 0.33, 0.67); });
  return tga_of(c);
}

std::vector<uint8_t> assetgen_noise_marble() {
  canvas32 c(1280, 720);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double t = 0.5 + 0.5 * std::sin(x * 0.01 + 9 * smooth_noise(x, y, 256, 5, 23));
    return argb(230 * t + 20, 200 * t + 30, 150 * t + 60);
  });
  return tga_of(c);
}

std::vector<uint8_t> assetgen_alfapic_star() {
  canvas8 c(256, 256);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double dx = x - 127.5, dy = y - 127.5, r = std::hypot(dx, dy) / 128;
    const double arm = 0.45 + 0.4 * std::pow(std::fabs(std::cos(std::atan2(dy, dx) * 2.5)), 3);
    return clamp_byte((arm - r) * 900);
  });
  return tga_of(c);
}

std::vector<uint8_t> assetgen_picblock_round() {
  canvas8 c(320, 320);
  canvas_fill(c, [](int32_t x, int32_t y) { return clamp_byte((1 - std::hypot(x - 159.5, y - 159.5) / 160) * 1200); });
  return tga_of(c);
}



// The set-up screen's backdrop: the width of the screen's window and 34
// cell rows high. The screen draws its pictures after the cells of a
// render, opaque, so a taller picture would hide the fullscreen switch and
// WATCH on cell row 35.
std::vector<uint8_t> assetgen_setup_backdrop() {
  canvas32 c(960, 272);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double n = smooth_noise(x, y, 200, 4, 41);
    const double v = 0.25 + 0.5 * n * (1 - 0.6 * radius(x, y, 960, 272));
    return argb(v * 90, v * 110, v * 200);
  });
  canvas_text(c, 24, 24, 3, 2, 2, 0xFFD8E4FFu, "LUMENVORTEX");
  canvas_text(c, 24, 70, 4, 1, 1, 0xFF9FB4E0u, "the built-in show");
  return tga_of(c);
}

// 64 x 24 icons of the post-effect combos, and the picture for a combo
// without one.
namespace {

std::vector<uint8_t> combo_icon(const char* label, double hue) {
  canvas32 c(64, 24);
  canvas_fill(c, [hue](int32_t x, int32_t y) {
    const uint32_t col = palette_colour(hue + x / 256.0, 0.0, 0.33, 0.67);
    const double k = 0.4 + 0.6 * (1 - std::fabs(y - 11.5) / 12);
    return argb(((col >> 16) & 255) * k, ((col >> 8) & 255) * k, (col & 255) * k);
  });
  canvas_text(c, 2, 8, 2, 1, 1, 0xFFFFFFFFu, label);
  return tga_of(c);
}

}  // namespace

std::vector<uint8_t> assetgen_combo_noicon() { return combo_icon("  ----  ", 0.1); }
std::vector<uint8_t> assetgen_combo_icon_glow() { return combo_icon("GLOW", 0.05); }
std::vector<uint8_t> assetgen_combo_icon_edges() { return combo_icon("EDGES", 0.45); }
std::vector<uint8_t> assetgen_combo_icon_drift() { return combo_icon("DRIFT", 0.75); }

// The mixer panel's colour bars, 32 rows of the colour wheel from entry 255
// at the top down to 0, 40 pixels wide for colorize and 16 for the key.
namespace {

std::vector<uint8_t> wheel_rows(int32_t width) {
  canvas32 c(width, 32);
  canvas_fill(c, [](int32_t, int32_t y) {
    const uint8_t* t = colour_wheel[(31 - y) * 255 / 31];
    return argb(t[0], t[1], t[2]);
  });
  return tga_of(c);
}

}  // namespace

std::vector<uint8_t> assetgen_mixer_colour_bar() { return wheel_rows(40); }
std::vector<uint8_t> assetgen_mixer_key_bar() { return wheel_rows(16); }

// Photos for the picblur folder that is browsed from disk, and a GIF
// animation beside them.
std::vector<uint8_t> assetgen_browse_dunes() {
  canvas32 c(800, 450);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double h = 200 + 60 * std::sin(x * 0.01) + 40 * smooth_noise(x, 0, 120, 3, 61);
    if (y < h) return argb(80 + y / 3, 120 + y / 4, 220);
    const double s = smooth_noise(x, y, 40, 3, 67);
    return argb(200 + 40 * s, 150 + 30 * s, 80 + 20 * s);
  });
  return jpeg_of(c);
}

std::vector<uint8_t> assetgen_browse_reef() {
  canvas32 c(800, 450);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double n = smooth_noise(x, y, 64, 4, 71);
    return palette_colour(n * 0.8 + y / 900.0, 0.5, 0.2, 0.0);
  });
  return jpeg_of(c);
}
