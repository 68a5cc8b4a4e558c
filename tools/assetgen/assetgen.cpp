#include "tools/assetgen/assetgen.h"

#include <cmath>
#include <cstring>
#include <fstream>

#include "gfx/files/tga.h"
#include "gfx/tables.h"
#include "gfx/text/font.h"

const assetgen_file assetgen_files[] = {
    {"lumenvortex\\coltab.dat", "coltab.dat", assetgen_coltab},
    {"lumenvortex\\dotcol.tga", "dotcol.tga", assetgen_dotcol},
    {"noise\\list.txt", "noise_list.txt", assetgen_noise_list},
    {"noise\\grain.tga", "noise_grain.tga", assetgen_noise_grain},
    {"noise\\bands.tga", "noise_bands.tga", assetgen_noise_bands},
    {"alfapic\\list.txt", "alfapic_list.txt", assetgen_alfapic_list},
    {"alfapic\\disc.tga", "alfapic_disc.tga", assetgen_alfapic_disc},
    {"alfapic\\ring.tga", "alfapic_ring.tga", assetgen_alfapic_ring},
    {"pictures\\pelja\\list.txt", "picblur_list.txt", assetgen_picblur_list},
    {"pictures\\pelja\\glow.tga", "picblur_glow.tga", assetgen_picblur_glow},
    {"pictures\\pelja\\dusk\\list.txt", "picblur_dusk_list.txt", assetgen_picblur_dusk_list},
    {"pictures\\pelja\\dusk\\dusk.tga", "picblur_dusk.tga", assetgen_picblur_dusk},
    {"lumenvortex\\tavrel\\tavrel.3d", "tavrel_mesh.3d", assetgen_tavrel_mesh},
    {"lumenvortex\\tavrel\\txt3.tga", "tavrel_txt3.tga", assetgen_tavrel_texture},
    {"lumenvortex\\tavrel\\fontterminal12.tga", "tavrel_font.tga", assetgen_tavrel_font},
    {"lumenvortex\\tavrel\\lvx_logo.tga", "tavrel_badge.tga", assetgen_tavrel_badge},
    {"lumenvortex\\gui\\guidev7.fnt", "gui_font.fnt", assetgen_gui_font},
    {nullptr, nullptr, nullptr},
};

std::vector<uint8_t> assetgen_coltab() {
  std::vector<uint8_t> t(GFX_COLTAB_BYTES);
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c) t[r * 256 + c] = gfx_coltab_byte(r, c);
  return t;
}

std::vector<uint8_t> assetgen_gui_font() {
  const font_record& f = font_records[2];
  return std::vector<uint8_t>(f.bits, f.bits + 256 * 8);
}

std::vector<uint8_t> assetgen_dotcol() {
  std::vector<uint8_t> f(TGA_HEADER_BYTES);
  tga_header_fill(f.data(), 2, GFX_DOT_COLOURS, 1, 32);
  for (uint32_t c : gfx_dot_colours_builtin) {
    const uint8_t px[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 255};
    f.insert(f.end(), px, px + 4);
  }
  return f;
}

namespace {

std::vector<uint8_t> text_file(const char* text) { return std::vector<uint8_t>(text, text + std::char_traits<char>::length(text)); }

// A 32-bit TGA of w x h whose pixel (x, y) is px(x, y) as 0xAARRGGBB.
template <class F>
std::vector<uint8_t> tga32(int32_t w, int32_t h, F px) {
  std::vector<uint8_t> f(TGA_HEADER_BYTES);
  tga_header_fill(f.data(), 2, w, h, 32);
  for (int32_t y = h - 1; y >= 0; --y)  // rows bottom-up
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = px(x, y);
      const uint8_t b[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
      f.insert(f.end(), b, b + 4);
    }
  return f;
}

// A fixed hash of a place, for grain that is the same on every build.
uint32_t grain(uint32_t x, uint32_t y) {
  uint32_t v = x * 73856093u ^ y * 19349663u;
  v ^= v >> 13;
  v *= 0x5BD1E995u;
  return v ^ (v >> 15);
}

uint8_t clamp_byte(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

std::vector<uint8_t> assetgen_noise_list() { return text_file("# the noise source's pictures\ngrain.tga\nbands.tga\n"); }

std::vector<uint8_t> assetgen_noise_grain() {
  return tga32(640, 480, [](int32_t x, int32_t y) {
    const uint32_t g = grain(uint32_t(x), uint32_t(y));
    const uint32_t v = g & 255;
    return 0xFF000000u | v << 16 | ((v * 3 / 4) << 8) | ((g >> 8) & 127);
  });
}

std::vector<uint8_t> assetgen_noise_bands() {
  return tga32(640, 480, [](int32_t x, int32_t y) {
    const double band = 0.5 + 0.5 * std::sin(y * 0.11);
    const uint32_t g = grain(uint32_t(x), uint32_t(y)) & 63;
    return 0xFF000000u | uint32_t(clamp_byte(band * 190 + g)) << 16 | uint32_t(clamp_byte(band * 90 + g)) << 8 |
           uint32_t(clamp_byte((1 - band) * 200 + g));
  });
}

std::vector<uint8_t> assetgen_alfapic_list() { return text_file("disc.tga\nring.tga\n"); }

// Soft shapes whose alpha carries the outline, so that the layers blend.
std::vector<uint8_t> assetgen_alfapic_disc() {
  return tga32(256, 256, [](int32_t x, int32_t y) {
    const double d = std::hypot(x - 127.5, y - 127.5) / 128;
    const uint32_t a = clamp_byte((1 - d) * 400);
    return a << 24 | uint32_t(clamp_byte(255 - d * 80)) << 16 | uint32_t(clamp_byte(160 + d * 60)) << 8 | 40u;
  });
}

std::vector<uint8_t> assetgen_alfapic_ring() {
  return tga32(256, 256, [](int32_t x, int32_t y) {
    const double d = std::fabs(std::hypot(x - 127.5, y - 127.5) - 90) / 30;
    const uint32_t a = clamp_byte((1 - d) * 255);
    return a << 24 | 0x30u << 16 | uint32_t(clamp_byte(120 + x / 2)) << 8 | uint32_t(clamp_byte(255 - y / 3));
  });
}

std::vector<uint8_t> assetgen_picblur_list() { return text_file("a glow.tga\nbank,1,dusk,noload\n"); }
std::vector<uint8_t> assetgen_picblur_dusk_list() { return text_file("d dusk.tga\n"); }

// A warm glow and a dusk sky for the picblur source's main list and its
// bank loaded on demand.
std::vector<uint8_t> assetgen_picblur_glow() {
  return tga32(320, 240, [](int32_t x, int32_t y) {
    const double d = std::hypot(x - 160.0, y - 120.0) / 200;
    return 0xFF000000u | uint32_t(clamp_byte(255 - d * 200)) << 16 | uint32_t(clamp_byte(180 - d * 160)) << 8 |
           uint32_t(clamp_byte(60 + x / 8));
  });
}

std::vector<uint8_t> assetgen_picblur_dusk() {
  return tga32(400, 300, [](int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t(clamp_byte(40 + y / 2)) << 16 | uint32_t(clamp_byte(20 + x / 8)) << 8 |
           uint32_t(clamp_byte(200 - y / 2));
  });
}

namespace {

void put_u32(std::vector<uint8_t>& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
}
void put_f32(std::vector<uint8_t>& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put_u32(b, v);
}

}  // namespace

// A torus of 32 x 12 quads (768 faces), ring radius 14 and tube radius 4,
// lying in the file's x-y plane (z is up), the texture wrapped once.
std::vector<uint8_t> assetgen_tavrel_mesh() {
  constexpr int N = 32, M = 12;
  std::vector<uint8_t> b;
  put_u32(b, 1);
  put_u32(b, (N + 1) * (M + 1));
  put_u32(b, 2 * N * M);
  for (int i = 0; i <= N; ++i)
    for (int j = 0; j <= M; ++j) {
      const double a = 2 * M_PI * i / N, t = 2 * M_PI * j / M;
      const double r = 14 + 4 * std::cos(t);
      for (double v : {r * std::cos(a), r * std::sin(a), 4 * std::sin(t), double(i) / N, double(j) / M})
        put_f32(b, float(v));
    }
  auto at = [](int i, int j) { return uint32_t(i * (M + 1) + j); };
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < M; ++j) {
      const uint32_t q[2][3] = {{at(i, j), at(i + 1, j), at(i + 1, j + 1)}, {at(i, j), at(i + 1, j + 1), at(i, j + 1)}};
      for (const auto& f : q) {
        for (uint32_t k : f) b.push_back(uint8_t(k)), b.push_back(uint8_t(k >> 8));
        b.push_back(0), b.push_back(0);
      }
    }
  return b;
}

// 256 x 256 bands of warm colour for the scrolling texture window.
std::vector<uint8_t> assetgen_tavrel_texture() {
  return tga32(256, 256, [](int32_t x, int32_t y) {
    const double band = 0.5 + 0.5 * std::sin(y * 0.098 + std::sin(x * 0.05) * 2);
    const uint32_t g = grain(uint32_t(x), uint32_t(y)) & 31;
    return 0xFF000000u | uint32_t(clamp_byte(90 + band * 150 + g)) << 16 | uint32_t(clamp_byte(30 + band * 90)) << 8 |
           uint32_t(clamp_byte(20 + (1 - band) * 60 + g));
  });
}

// The picture font of the text drawer: codes 32..126 of the 8 x 14 built-in
// font side by side in an 8-bit strip, ink 255, each glyph followed by a
// marker column of 127, and a marker row below the glyphs.
std::vector<uint8_t> assetgen_tavrel_font() {
  const font_record& f = font_records[5];
  constexpr int first = 32, last = 126, cell = 8;
  const int32_t w = (last - first + 1) * (cell + 1), h = f.glyph_height + 1;
  std::vector<uint8_t> out(TGA_HEADER_BYTES);
  tga_header_fill(out.data(), 3, w, h, 8);
  for (int32_t y = h - 1; y >= 0; --y)  // rows bottom-up
    for (int32_t x = 0; x < w; ++x) {
      const int code = first + x / (cell + 1), col = x % (cell + 1);
      uint8_t v = 0;
      if (y == h - 1) {
        v = x == 0 ? 127 : 0;
      } else if (col == cell) {
        v = y == 0 ? 127 : 0;
      } else {
        const uint8_t bits = f.bits[f.bytes_per_row * (f.glyph_height * (code - f.first_code) + y)];
        v = (bits >> (7 - col)) & 1 ? 255 : 0;
      }
      out.push_back(v);
    }
  return out;
}

// The small badge beside the credits: a framed plate that fades to the right.
std::vector<uint8_t> assetgen_tavrel_badge() {
  return tga32(64, 24, [](int32_t x, int32_t y) {
    const bool frame = x == 0 || y == 0 || x == 63 || y == 23;
    const uint32_t v = frame ? 160 : uint32_t(clamp_byte(100 - x * 1.5));
    return 0xFF000000u | v << 16 | (v * 3 / 4) << 8 | v / 3;
  });
}

bool assetgen_write(const std::string& out_dir, std::string* error) {
  for (const assetgen_file* a = assetgen_files; a->pack_name; ++a) {
    std::vector<uint8_t> bytes = a->make();
    std::string path = out_dir + "/" + a->file;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      *error = "cannot write " + path;
      return false;
    }
  }
  return true;
}
