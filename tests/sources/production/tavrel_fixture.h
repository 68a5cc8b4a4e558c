#pragma once
// The maker-logo tests: a scratch folder with a data pack of the logo's
// files written here (a ".3d" mesh, the texture, a picture font, a badge),
// the engine's frames at a chosen size and the renderer and kernels clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/bands.h"
#include "core/base/crt.h"
#include "core/base/datapack.h"
#include "core/base/log.h"
#include "gfx/3d/render.h"
#include "gfx/files/readers.h"
#include "gfx/frames.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "posteffects/kernels/tables.h"
#include "sources/production/sources.h"
#include "sources/production/tavrel.h"
#include "tests/gfx/3d/mesh_fixture.h"
#include "tests/gfx/support/scratch.h"
#include "tests/sources/picture/source_fixture.h"

namespace logo_test {

using mesh_fixture::bytes;

inline const std::string TEX = "lumenvortex\\tavrel\\txt3.tga";
inline const std::string MESH = "lumenvortex\\tavrel\\tavrel.3d";
inline const std::string FONT = "lumenvortex\\tavrel\\fontterminal12.tga";
inline const std::string BADGE = "lumenvortex\\tavrel\\lvx_logo.tga";

// A picture font: codes 32 .. 'z' as 3-pixel glyphs of 255 on 12 rows, each
// followed by a marker column of 127, and a marker row below.
inline bytes font_strip() {
  const int32_t glyphs = 'z' - 32 + 1, w = glyphs * 4, h = 13;
  return src_test::tga(w, h, false, [](int32_t x, int32_t y) -> uint32_t {
    if (y == 12) return x == 0 ? 127 : 0;
    if (x % 4 == 3) return y == 0 ? 127 : 0;
    return x < 4 ? 0 : 255;  // the blank is blank
  });
}

// The logo's files; `leave` names one to leave out. The mesh is a cube of
// side 2 x cube, 300 units in front of the camera (13.6 pixels a unit).
inline std::vector<pack_item> logo_files(const std::string& leave = "", float cube = 8) {
  std::vector<pack_item> items;
  auto add = [&](const std::string& name, bytes b) {
    if (name != leave) items.push_back({name, std::move(b), PACK_FORM_PACKED});
  };
  add(TEX, src_test::tga(256, 255, true, [](int32_t x, int32_t y) { return 0x00406080u + uint32_t(x ^ y); }));
  add(MESH, mesh_fixture::write_3d({mesh_fixture::cube3d(cube)}));
  add(FONT, font_strip());
  add(BADGE, src_test::tga(20, 10, true, [](int32_t, int32_t) { return 0x00302010u; }));
  return items;
}

inline void write_pack(const std::vector<pack_item>& items) {
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(pack_build(items, &out, &error)) << error;
  scratch_dir::write("lumenvortex.dat", out);
  ASSERT_EQ(datapack_open(""), 0);
}

// The engine's side of the logo: frames, tables, renderer and readers.
inline void engine_at(int32_t w, int32_t h) {
  gfx_frames_free();
  gfx_frame_width = w;
  gfx_frame_height = h;
  ASSERT_EQ(gfx_frames_alloc(), 0);
  gfx_frame = gfx_frame_main();
  gfx_row_table_init();
  bilinear_weights_init();
  r3d_reset();
  pic_readers_connect();
  crt_srand(1);
}

inline source_call call(uint8_t msg, uint8_t step = 0, uint32_t** frame = nullptr) {
  source_call rec;
  rec.time_step = step;
  rec.frame = frame;
  src_tavrel(msg, &rec);
  return rec;
}

// Message 0 anew over a pack of these files.
inline void reload(const std::vector<pack_item>& items) {
  tavrel_reset();
  core_services_reset();
  pic_readers_connect();
  write_pack(items);
  call(MSG_LOAD);
}

class LogoTest : public ::testing::Test {
 protected:
  void SetUp() override { start(64, 48); }
  void TearDown() override {
    tavrel_reset();
    row_bands_reset();
    gfx_frames_free();
    r3d_reset();
    pix_kernels_reset();
    core_services_reset();
    gfx_frame = nullptr;
    gfx_frame_width = 640;
    gfx_frame_height = 480;
  }
  // Frames at w x h; the pack holds the logo's files but `leave`; message 0.
  void start(int32_t w, int32_t h, const std::string& leave = "") {
    engine_at(w, h);
    reload(logo_files(leave, float(w) / 80));
  }
  // Messages 2 and 4 into gfx_frame2 as the mixer frame sends them.
  void frame(uint8_t ms = 20) {
    call(MSG_TIME_STEP, ms);
    call(MSG_RENDER, 0, &gfx_frame2);
  }
  scratch_dir dir_{"logo"};
};

}  // namespace logo_test
