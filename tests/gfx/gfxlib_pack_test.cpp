// Start-up tables and picture loading from data packs made by the pack
// writer, with the asset generator's files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/asset.h"
#include "core/base/datapack.h"
#include "gfx/files/readers.h"
#include "gfx/files/tga.h"
#include "gfx/tables.h"
#include "tests/gfx/support/pictures.h"
#include "tests/gfx/support/gfxlib_fixture.h"
#include "tests/gfx/support/scratch.h"
#include "tests/support/log_capture.h"
#include "tools/assetgen/assetgen.h"
#include "tools/mkpack/pack_writer.h"

namespace {

using bytes = std::vector<uint8_t>;

// Builds the pack and opens it as the current data pack. The ASSERTs in this void helper end only
// the helper: a failed build is recorded, but the calling test runs on.
void write_pack(const std::vector<pack_item>& items) {
  bytes out;
  std::string error;
  ASSERT_TRUE(pack_build(items, &out, &error)) << error;
  scratch_dir::write("lumenvortex.dat", out);
  ASSERT_EQ(datapack_open(""), 0);
}

// Takes the colour as 0xRRGGBBAA, while loaded pixels are 0xAARRGGBB: 0x11223344 comes back as
// 0x44112233.
bytes png_rgba(uint32_t rgba) {
  return fixture::png(1, 1, 4, {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)});
}

// Each pixel's blue byte is its index in stored order, so the first loaded pixel shows which
// stored row became the top one: blue 3 in a 3x2 file is the start of the second stored row.
bytes tga32(int w, int h, uint8_t alpha) {
  bytes body;
  for (int i = 0; i < w * h; ++i) body.insert(body.end(), {uint8_t(i), 2, 3, alpha});
  return fixture::tga(2, w, h, 32, body);
}

// Counted bytes a load_file of the name adds, measured on its own.
int64_t load_file_cost(const char* name) {
  // std::free leaves the counter alone, so the difference still holds what the load added.
  int64_t before = gfx_image_bytes.load();
  char* p = nullptr;
  EXPECT_GT(load_file(name, &p, 0), 0);
  std::free(p);
  return gfx_image_bytes.load() - before;
}

using GfxLibPack = gfxlib_fixture;

#ifdef LV_BUILT_PACK
TEST_F(GfxLibPack, TheBuildsPackGivesEveryTable) {
  scratch_dir dir("gfxlib_built");
  std::filesystem::copy_file(LV_BUILT_PACK, "lumenvortex.dat");
  ASSERT_EQ(datapack_open(""), 0);
  pic_readers_connect();
  // Measured before alloc_reset, so that this trial load stays out of the total checked at the
  // end.
  int64_t coltab_cost = load_file_cost("lumenvortex\\coltab.dat");
  alloc_reset();
  log_capture cap;
  gfxlib_init();
  // The list must match exactly. The built-in dot colours equal the expected ones, so only the
  // absence of a fallback warning shows that the pack's picture was used.
  EXPECT_EQ(cap.messages(), std::vector<std::string>{"> gfxlib < init"});
  const bytes coltab = assetgen_coltab();
  EXPECT_EQ(bytes(gfx_mul_table, gfx_mul_table + GFX_COLTAB_BYTES), coltab);
  EXPECT_EQ(gfx_mul_table[127 * 256 + 200], 200);
  // 200 * 100 / 127 is 157.48, held as 157; row 127 above leaves its column unchanged.
  EXPECT_EQ(gfx_mul_table[200 * 256 + 100], 157);
  EXPECT_EQ(gfx_dot_colours.width, 32);
  for (int k = 0; k < GFX_DOT_COLOURS; ++k)
    ASSERT_EQ(sprite_px(k, 0, 0, 0), gfx_dot_colours_builtin[k]);
  EXPECT_EQ(gfx_image_bytes.load(), coltab_cost + 28782080 + 32 * 4);
}
#endif

TEST_F(GfxLibPack, ShortColourTableAndUnfitDotColours) {
  scratch_dir dir("gfxlib_short");
  // 1000 bytes cover rows 0 to 2 (768 bytes) and the first 232 columns of row 3.
  bytes part(1000, 0x42);
  bytes grey(TGA_HEADER_BYTES);
  // Unfit on both counts: 8 bits deep and 40 wide.
  tga_header_fill(grey.data(), 3, 40, 1, 8);
  grey.resize(grey.size() + 40, 9);
  write_pack({{"lumenvortex\\coltab.dat", part, PACK_FORM_PACKED},
              {"lumenvortex\\dotcol.tga", grey, PACK_FORM_PACKED}});
  log_capture cap;
  gfxlib_init();
  EXPECT_TRUE(cap.has("WARNING (gfxlib_init) >> coltab.dat gives 1000 bytes, missing rows built in"));
  EXPECT_TRUE(cap.has("WARNING (gfxlib_init) >> lumenvortex\\dotcol.tga is not 32-bit and 32 wide, built-in dot colours"));
  EXPECT_EQ(gfx_mul_table[999], 0x42);
  // The first byte past the file's part: row 3, column 232.
  EXPECT_EQ(gfx_mul_table[1000], gfx_coltab_byte(3, 1000 - 768));
  EXPECT_EQ(gfx_mul_table[255 * 256 + 255], 255);
  EXPECT_EQ(gfx_mul_table[383 * 256 + 5], 0x42);  // row 0 came from the file
  EXPECT_EQ(sprite_px(9, 1, 5, 5) & 0xFFFFFF, gfx_dot_colours_builtin[9]);
}

TEST_F(GfxLibPack, LoadPictureChoosesTheReaderByName) {
  scratch_dir dir("gfxlib_load");
  pic_readers_connect();
  // Pack: packed TGA and PNG, a plain JPEG; dat/: TGA, BMP and JPEG files.
  scratch_dir::write("dat/pics/f.jpeg", {});
  // x.tif is present in the pack, so its failure below comes from the name's ending and not from a
  // missing entry.
  write_pack({{"pics\\a.tga", tga32(3, 2, 0x80), PACK_FORM_PACKED},
              {"pics\\b.png", png_rgba(0x11223344u), PACK_FORM_PACKED},
              {"pics\\c.jpg", fixture::jpeg(4, 4, JCS_GRAYSCALE, 1, {90}), PACK_FORM_PLAIN},
              {"pics\\x.tif", bytes(10, 1), PACK_FORM_PACKED}});
  scratch_dir::write("dat/pics/d.tga", tga32(2, 2, 0x70));
  // stb takes red, green, blue; with no alpha stored, the pixel loads as 0xFF090807.
  bytes bmp = {9, 8, 7};
  stbi_write_bmp("dat/pics/e.bmp", 1, 1, 3, bmp.data());
  struct {
    const char* name;
    int result;
    uint8_t type, alpha_mode;
    uint32_t first;
  } cases[] = {
      {"pics\\A.TGA", 0, PIC_32BIT, 0, 0x80030203u},  // from the pack: alpha kept, mode 0; top row first
      {"pics\\b.png", 0, PIC_32BIT, 2, 0x44112233u},
      {"pics\\d.tga", 0, PIC_32BIT, 2, 0x70030202u},  // from dat/
      {"pics\\c.jpg", 0, PIC_8BIT, 0, 0},             // plain JPEG read in place
      {"pics\\e.bmp", 0, PIC_32BIT, 2, 0xFF090807u},
      {"pics\\x.tif", 1, 0, 0, 0},
      {"pics\\f.jpeg", 1, 0, 0, 0},                   // empty file: the JPEG reader fails
      {"pics\\missing.png", 1, 0, 0, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restarts the byte count, so that the check below covers this one picture.
    alloc_reset();
    log_capture cap;
    picture p{};
    ASSERT_EQ(load_picture(c.name, &p, -1, -1), c.result);
    if (c.result) {
      EXPECT_TRUE(cap.has(std::string("FILEREAD ERROR: ") + c.name));
      continue;
    }
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(p.alpha_mode, c.alpha_mode);
    if (c.type == PIC_8BIT) {
      // JPEG is lossy, so the last of the 16 grey pixels may be off by one.
      EXPECT_NEAR(p.pixels[15], 90, 1);
    } else {
      EXPECT_EQ(reinterpret_cast<uint32_t*>(p.pixels)[0], c.first);
    }
    // Only the pixels may remain counted, 3 * 2 * 4 = 24 bytes for the first case; a file buffer
    // still counted after the load would show here.
    EXPECT_EQ(gfx_image_bytes.load(), int64_t(p.width) * p.height * (c.type == PIC_8BIT ? 1 : 4));
    free_loaded(&p);
  }
  // Headers are read from both places: d.tga lies in dat/, b.png in the pack.
  picture h{};
  ASSERT_EQ(load_picture_header("pics\\d.tga", &h), 0);
  EXPECT_EQ(h.width, 2);
  ASSERT_EQ(load_picture_header("pics\\b.png", &h), 0);
  EXPECT_EQ(h.width, 1);
  EXPECT_EQ(h.alpha_mode, 2);
}

}  // namespace
