#include "tools/assetgen/assetgen.h"

#include <cmath>
#include <fstream>

#include "gfx/files/tga.h"
#include "gfx/tables.h"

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
    {nullptr, nullptr, nullptr},
};

std::vector<uint8_t> assetgen_coltab() {
  std::vector<uint8_t> t(GFX_COLTAB_BYTES);
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c) t[r * 256 + c] = gfx_coltab_byte(r, c);
  return t;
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
