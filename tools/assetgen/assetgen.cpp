#include "tools/assetgen/assetgen.h"

#include <fstream>

#include "gfx/files/tga.h"
#include "gfx/tables.h"

const assetgen_file assetgen_files[] = {
    {"lumenvortex\\coltab.dat", "coltab.dat", assetgen_coltab},
    {"lumenvortex\\dotcol.tga", "dotcol.tga", assetgen_dotcol},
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
