// Start-up over a fixture data pack: buffers, distortion tables, fonts,
// offset maps, the overlay picture list and the combo state.
#include <algorithm>
#include <cmath>

#include "core/base/asset.h"
#include "core/base/datapack.h"
#include "gfx/files/packed.h"
#include "gfx/files/readers.h"
#include "gfx/imgcache.h"
#include "gfx/raster/resample.h"
#include "posteffects/kernels/tables.h"
#include "tests/posteffects/pfx_pack.h"
#include "tests/posteffects/pfx_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace pfx_pack;

class Startup : public pfx_fixture {
 protected:
  void SetUp() override {
    pfx_fixture::SetUp();
    imgcache_reset();
    pic_readers_connect();
  }
  void TearDown() override {
    imgcache_reset();
    datapack_reset();
    asset_reset();
    pfx_fixture::TearDown();
  }
};

TEST_F(Startup, DistortionTablesKeepTheRimAndPinTheInside) {
  std::vector<int32_t> twirl(PFX_DISTORT_CELLS), lens(PFX_DISTORT_CELLS);
  pfx_distort_table_build(twirl.data(), 1, 2.0);
  pfx_distort_table_build(lens.data(), 0, 1.0);
  auto at = [](const std::vector<int32_t>& t, int x, int y) { return t[size_t(y) * 440 + size_t(x)]; };
  struct cell {
    int x, y;
  };
  for (cell c : {cell{0, 0}, cell{439, 439}, cell{0, 439}, cell{439, 0}, cell{220, 220}, cell{10, 10}}) {
    EXPECT_EQ(at(twirl, c.x, c.y), c.y * 440 + c.x) << c.x << "," << c.y;
    EXPECT_EQ(at(lens, c.x, c.y), c.y * 440 + c.x) << c.x << "," << c.y;
  }
  EXPECT_EQ(at(twirl, 120, 220), 121578);  // (220 + 56) x 440 + 220 - 82
  EXPECT_EQ(at(twirl, 300, 150), 53053);
  EXPECT_EQ(at(lens, 120, 220), 96962);
  EXPECT_EQ(at(lens, 300, 150), 79027);
  for (int32_t v : twirl) ASSERT_TRUE(v >= 0 && v < PFX_DISTORT_CELLS);
  for (int32_t v : lens) ASSERT_TRUE(v >= 0 && v < PFX_DISTORT_CELLS);
}

TEST_F(Startup, FixturePackAt640x480) {
  scratch_dir dir("pfx_startup");
  write(640, 480);
  ini_add_line("posteffects_gens_all=1");
  pfx.combo_players[2].autochange = 1;
  pfx.combo_table[449].used = 1;
  source_call c;
  posteffects_handler(MSG_LOAD, &c);

  for (int d = 0; d < PFX_DECKS; ++d) {
    ASSERT_NE(pfx.pfx_hold_frame[d], nullptr);
    ASSERT_NE(pfx.pfx_gapper_frames[1][d], nullptr);
    ASSERT_NE(pfx.emboss_light_map[d], nullptr);
    ASSERT_EQ(std::memcmp(pfx.pfx_twirl_table[d], pfx.pfx_twirl_table[0], PFX_DISTORT_CELLS * 4), 0);
    ASSERT_EQ(std::memcmp(pfx.pfx_lens_table[d], pfx.pfx_lens_table[0], PFX_DISTORT_CELLS * 4), 0);
  }
  EXPECT_EQ(pfx.pfx_twirl_table[3][120 + 220 * 440], 121578);
  EXPECT_EQ(pfx.pfx_grey_palette[3 * 77 + 2], 77);
  EXPECT_EQ(pfx.pfx_row_bytes[479], 479 * 640 * 4);
  EXPECT_EQ(pfx.pfx_sphere_u[480 * 1280 + 640], 0);  // the centre cell
  for (int i = 0; i < PFX_SPHERE_W * PFX_SPHERE_H; i += 997) {
    ASSERT_TRUE(pfx.pfx_sphere_u[i] >= 0 && pfx.pfx_sphere_u[i] < 640);
    ASSERT_TRUE(pfx.pfx_sphere_v[i] >= 0 && pfx.pfx_sphere_v[i] < 480);
  }

  // Fonts: 8x12, a missing file and a file shorter than one glyph are skipped.
  ASSERT_EQ(pfx.pfx_font_count, 3);
  const pfx_font_record& big = pfx.pfx_font_table[0];
  EXPECT_STREQ(big.name, "big");
  EXPECT_EQ(big.width, 8);
  EXPECT_EQ(big.height, 16);
  EXPECT_EQ(big.glyph_count, 256);
  EXPECT_EQ(big.map[0], 1);  // the lightest inked glyph
  EXPECT_EQ(big.map[128], 1 + 128 * 254 / 255);
  EXPECT_EQ(big.map[255], 255);
  const pfx_font_record& dens = pfx.pfx_font_table[1];
  EXPECT_STREQ(dens.name, "longerna");  // cut after 8 characters
  EXPECT_EQ(dens.glyph_count, 6);
  for (int i = 0; i < 255; ++i) ASSERT_EQ(dens.map[i], 2) << i;  // first glyph of density 10
  EXPECT_EQ(dens.map[255], 3);                                    // first glyph of density 40
  const pfx_font_record& empty = pfx.pfx_font_table[2];
  EXPECT_STREQ(empty.name, "empty");
  for (uint8_t m : empty.map) ASSERT_EQ(m, 0);

  // Offset maps: one good row; a missing second or first map adds nothing.
  ASSERT_EQ(pfx.pfx_offset_map_count, 1);
  const pfx_offset_map& m = pfx.pfx_offset_maps[0];
  const int w = 640, h = 480;
  EXPECT_EQ(m.remap[0], (639 * map_x(0, 0) / 255 + 640 * (479 * map_y(0, 0) / 255)) * 4);
  const int px = 100, py = 50;
  int sx = 0, sy = 0;
  const int dx[17] = {0, -1, 1, 0, 0, -1, 1, -1, 1, -2, 2, 0, 0, -2, 2, -2, 2};
  const int dy[17] = {0, 0, 0, -1, 1, -1, -1, 1, 1, 0, 0, -2, 2, -2, -2, 2, 2};
  for (int k = 0; k < 17; ++k) {
    sx += map_x(px + dx[k], py + dy[k]);
    sy += map_y(px + dx[k], py + dy[k]);
  }
  EXPECT_EQ(m.remap[py * w + px], ((w - 1) * sx / 4335 + w * ((h - 1) * sy / 4335)) * 4);
  EXPECT_EQ(m.remap[(h - 1) * w + 1], ((w - 1) * map_x(1, h - 1) / 255 + w * ((h - 1) * map_y(1, h - 1) / 255)) * 4);
  // Every entry, the rows either side of the table's halves included: the
  // halves are built on two threads.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int ex = (w - 1) * map_x(x, y) / 255, ey = (h - 1) * map_y(x, y) / 255;
      if (x >= 2 && x < w - 2 && y >= 2 && y < h - 2) {
        int tx = 0, ty = 0;
        for (int k = 0; k < 17; ++k) {
          tx += map_x(x + dx[k], y + dy[k]);
          ty += map_y(x + dx[k], y + dy[k]);
        }
        ex = (w - 1) * tx / 4335;
        ey = (h - 1) * ty / 4335;
      }
      ASSERT_EQ(m.remap[y * w + x], (ex + w * ey) * 4) << x << "," << y;
    }
  // Thumbnail pixel (3, 2) from (60, 40) and (70, 50).
  int a = map_x(60, 40) * 31 / 255 + map_x(70, 50) * 31 / 255;
  int b = (map_y(60, 40) * 23 / 255 + map_y(70, 50) * 23 / 255) / 2;
  a = (a / 2) % 16;
  if (a >= 8) a = 15 - a;
  if (b >= 12) b = 23 - b;
  ASSERT_EQ(m.thumb.width, 32);
  EXPECT_EQ(m.thumb.pixels[2 * 32 + 3], a * 128 / 7 + b * 127 / 11);

  EXPECT_EQ(pfx.combo_players[2].autochange, 0);
  EXPECT_EQ(pfx.combo_players[2].autochange_time, 1);
  EXPECT_EQ(pfx.combo_players[2].last_step, -1);
  EXPECT_EQ(pfx.combo_players[2].fade_time, 5);
  EXPECT_EQ(pfx.combo_table[449].used, 0);
  EXPECT_EQ(pfx.pfx_gens_all, 1);
  EXPECT_EQ(pfx.lens_level, 64);
  EXPECT_EQ(pfx.twirl_level, 64);
}

TEST_F(Startup, SmallFrameClampsTheThumbnailSamples) {
  gfx_frame_width = 320;
  gfx_frame_height = 240;
  scratch_dir dir("pfx_startup_small");
  write(320, 240);
  posteffects_init();
  ASSERT_EQ(pfx.pfx_offset_map_count, 1);
  const pfx_offset_map& m = pfx.pfx_offset_maps[0];
  // Pixel (31, 23) samples (620, 460) and (630, 470): both held at (319, 239).
  int a = 2 * (map_x(319, 239) * 31 / 255);
  int b = map_y(319, 239) * 23 / 255;
  a = (a / 2) % 16;
  if (a >= 8) a = 15 - a;
  if (b >= 12) b = 23 - b;
  EXPECT_EQ(m.thumb.pixels[23 * 32 + 31], a * 128 / 7 + b * 127 / 11);
  EXPECT_EQ(pfx.pfx_row_bytes[239], 239 * 320 * 4);
}

// An offset list, the maps xa.tga, ya.tga and xb.tga of w x h and
// sm.tga of 32 x 24 in the pack.
void pack_offsets(int w, int h, const std::string& list) {
  const std::string offset = "lumenvortex\\posteffects\\offset\\";
  const std::vector<pack_item> items = {
      {offset + "list.txt", bytes_of(list), PACK_FORM_PACKED},
      {offset + "xa.tga", grey_tga(w, h, map_x), PACK_FORM_PACKED},
      {offset + "ya.tga", grey_tga(w, h, map_y), PACK_FORM_PACKED},
      {offset + "xb.tga", grey_tga(w, h, [](int x, int y) { return uint8_t(x + y); }), PACK_FORM_PACKED},
      {offset + "sm.tga", grey_tga(32, 24, map_x), PACK_FORM_PACKED},
  };
  bytes out;
  std::string error;
  ASSERT_TRUE(pack_build(items, &out, &error)) << error;
  scratch_dir::write("lumenvortex.dat", out);
  ASSERT_EQ(datapack_open(""), 0);
}

// Rows naming a file again share its map: each file is read, held and
// counted once, each row keeps its own remap table and thumbnail, and the
// reset releases every map once.
TEST_F(Startup, RowsNamingOneFileShareItsMap) {
  constexpr int w = 64, h = 48;
  gfx_frame_width = w;
  gfx_frame_height = h;
  scratch_dir dir("pfx_startup_shared");
  const auto pack = [](const std::string& list) { pack_offsets(w, h, list); };
  const int64_t held_before = picture_pixels_held();
  const int64_t map_bytes = int64_t{w} * h, thumb_bytes = 32 * 24;

  pack("xa.tga ya.tga\n"
       "XA.TGA ya.tga\n"
       "xb.tga xb.tga\n"
       "xa.tga nope.tga\n"
       "ya.tga xa.tga\n");
  posteffects_init();
  ASSERT_EQ(pfx.pfx_offset_map_count, 4);
  EXPECT_EQ(picture_pixels_held() - held_before, 3 * map_bytes + 4 * thumb_bytes);
  const pfx_offset_map* m = pfx.pfx_offset_maps;
  const uint8_t *xa = m[0].x_map.pixels, *ya = m[0].y_map.pixels, *xb = m[2].x_map.pixels;
  struct row {
    const uint8_t *x, *y;
  } rows[] = {{xa, ya}, {xa, ya}, {xb, xb}, {ya, xa}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m[i].x_map.pixels, rows[i].x);
    EXPECT_EQ(m[i].y_map.pixels, rows[i].y);
    EXPECT_EQ(m[i].x_map.width, w);
    ASSERT_NE(m[i].remap, nullptr);
    for (int j = 0; j < i; ++j) EXPECT_NE(m[i].remap, m[j].remap);
  }
  EXPECT_NE(xa, ya);
  EXPECT_NE(xb, xa);
  EXPECT_NE(xb, ya);
  // The swapped row reads the maps the other way round.
  EXPECT_EQ(m[3].remap[0], ((w - 1) * map_y(0, 0) / 255 + w * ((h - 1) * map_x(0, 0) / 255)) * 4);
  EXPECT_EQ(m[0].remap[0], ((w - 1) * map_x(0, 0) / 255 + w * ((h - 1) * map_y(0, 0) / 255)) * 4);
  // The reset gives back each map once, and the image bytes it took off
  // are those of three maps and four thumbnails.
  const int64_t bytes_loaded = gfx_image_bytes.load();
  posteffects_reset();
  EXPECT_EQ(picture_pixels_held(), held_before);
  EXPECT_EQ(bytes_loaded - gfx_image_bytes.load(), 3 * map_bytes + 4 * thumb_bytes);
}

int packed_reads = 0;
int32_t counted_packed_tga(const char* path, int32_t offset, int32_t size, picture* pic) {
  ++packed_reads;
  return pic_load_packed_tga(path, offset, size, pic);
}

// A map the ceiling refused, whether it refused the read or its fit to the
// frame, is refused again for its later rows without a read, one log line
// each, and leaves nothing held.
TEST_F(Startup, AMapTheCeilingRefusedIsReadOnce) {
  constexpr int w = 64, h = 48;
  gfx_frame_width = w;
  gfx_frame_height = h;
  scratch_dir dir("pfx_startup_refused");
  picture_readers counted{};
  counted.pic_load_packed_tga = counted_packed_tga;
  counted.gfx_resample_bilinear8 = gfx_resample_bilinear8;
  std::vector<std::string> lines;
  const auto run = [&](const std::string& list, int64_t room) {
    pack_offsets(w, h, list);
    asset_set_picture_readers(&counted);
    const int64_t held = picture_pixels_held();
    picture_pixels_set_ceiling(held + room);
    packed_reads = 0;
    log_capture cap;
    posteffects_init();
    lines = cap.messages();
    EXPECT_EQ(pfx.pfx_offset_map_count, 0);
    posteffects_reset();
    picture_pixels_set_ceiling(INT64_MAX);
    EXPECT_EQ(picture_pixels_held(), held);
  };
  const struct {
    const char* file;
    int64_t room;
  } rows[] = {{"xa.tga", w * h - 1}, {"sm.tga", 32 * 24 + w * h - 1}};  // read, not fitted
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    std::string list;
    for (int i = 0; i < 4; ++i) list += std::string(r.file) + " ya.tga\n";
    run(list, r.room);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ALLOC_MEM ERROR [size:3072]"), 4);
    EXPECT_EQ(packed_reads, 1);
  }
}

TEST_F(Startup, NoDataFilesWarnsAndLeavesEmptyLists) {
  scratch_dir dir("pfx_startup_empty");
  log_capture cap;
  posteffects_init();
  EXPECT_TRUE(cap.has("Warning! Zero offsets defined for posteffects!"));
  EXPECT_EQ(pfx.pfx_font_count, 0);
  EXPECT_EQ(pfx.pfx_offset_map_count, 0);
  EXPECT_EQ(pfx.pfx_overlay_count, 0);  // empty picture cache
  EXPECT_EQ(pfx.pfx_gens_all, 0);
}

TEST_F(Startup, OverlayListHoldsTheFirst512CachePictures) {
  std::vector<picture> pics(600);
  for (size_t i = 0; i < pics.size(); ++i) {
    ASSERT_TRUE(gfx_picture_alloc8(&pics[i], 1, 1));
    ASSERT_TRUE(imgcache_add(&pics[i], ("p" + std::to_string(i)).c_str(), "test"));
  }
  pfx_overlay_list_refresh();
  EXPECT_EQ(pfx.pfx_overlay_count, 512);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(pfx.pfx_overlay_list[i], i);
  EXPECT_EQ(pfx_gui_range.overlay_pic_max, 0);  // no GUI: the maxima stay
  gui_active = 1;
  pfx_overlay_list_refresh();
  EXPECT_EQ(pfx_gui_range.overlay_pic_max, 511);
  imgcache_reset();
  for (picture& p : pics) free_loaded(&p);
}

}  // namespace

// Message 1 may leave the deck buffers alone only while nothing since
// message 0 can have written or moved them: after a render, a copy, an
// exchange or a rotation it zeroes them again.
TEST_F(Startup, AttachZeroesDeckBuffersOnceTheyMayHoldFrames) {
  gfx_frame_width = 32;
  gfx_frame_height = 24;
  scratch_dir dir("pfx_startup_attach");
  const size_t bytes = 32 * 24 * 4;
  auto fill = [&](int deck) {
    for (void* p : {static_cast<void*>(pfx.pfx_offset_table[deck]), static_cast<void*>(pfx.pfx_feedback_frame[deck]),
                    static_cast<void*>(pfx.pfx_merge_frame[deck])})
      std::memset(p, 7, bytes);
  };
  auto zeroed = [&](int deck) {
    const std::vector<uint8_t> zero(bytes, 0);
    return std::memcmp(pfx.pfx_offset_table[deck], zero.data(), bytes) == 0 &&
           std::memcmp(pfx.pfx_feedback_frame[deck], zero.data(), bytes) == 0 &&
           std::memcmp(pfx.pfx_merge_frame[deck], zero.data(), bytes) == 0;
  };
  struct touch_case {
    const char* what;
    void (*send)();
  };
  const touch_case cases[] = {
      {"render", [] { source_call c; posteffects_handler(MSG_RENDER, &c); }},
      {"apply all", [] { source_call c; posteffects_apply_all(&c); }},
      {"copied", [] { source_call c; posteffects_handler(MSG_COPIED, &c); }},
      {"swap", [] { source_call c; posteffects_handler(MSG_SWAP, &c); }},
      {"rotate", [] { source_call c; c.slot = 1; posteffects_handler(MSG_ROTATE, &c); }},
  };
  for (const touch_case& t : cases) {
    posteffects_reset();
    source_call c;
    posteffects_handler(MSG_LOAD, &c);
    for (uint8_t d = 0; d < PFX_DECKS; ++d) {
      c.slot = d;
      posteffects_handler(MSG_ATTACH, &c);
      ASSERT_TRUE(zeroed(d)) << t.what;
    }
    t.send();
    fill(1);
    c.slot = 1;
    posteffects_handler(MSG_ATTACH, &c);
    EXPECT_TRUE(zeroed(1)) << t.what;
  }
}

// The sphere tables filled beside the rest of the start-up are those the
// builder gives on its own, every cell: waited for at the end of the
// start-up, or, deferred, when the wait asks for them. The distortion and
// offset remap tables, filled from the start-up's end, come out the same
// either way.
TEST_F(Startup, SphereTablesFilledAlongsideMatchTheBuilderAlone) {
  gfx_frame_width = 96;
  gfx_frame_height = 64;
  scratch_dir dir("pfx_startup_sphere");
  write(96, 64);
  std::vector<int32_t> joined_u, joined_v, joined_twirl, joined_lens, joined_remap;
  for (const bool deferred : {false, true}) {
    SCOPED_TRACE(deferred ? "deferred" : "joined");
    posteffects_reset();
    if (deferred) pfx_sphere_fill_defer();
    posteffects_init();
    pfx_sphere_wait();
    const pfx_kernel_tables& t = pfx_ktab;
    auto cells = [](const int32_t* p, size_t n) { return std::vector<int32_t>(p, p + n); };
    const size_t frame = 96 * 64, half = size_t(SPHERE_HALF_W) * SPHERE_HALF_H;
    const std::vector<int32_t> angle = cells(t.sphere_angle, frame), dist = cells(t.sphere_dist, frame),
                               angle_half = cells(t.sphere_angle_half, half),
                               dist_half = cells(t.sphere_dist_half, half),
                               polar = cells(t.sphere_polar, size_t(SPHERE_RAYS) * SPHERE_RAYS),
                               polar_half = cells(t.sphere_polar_half, size_t(SPHERE_RAYS_HALF) * SPHERE_RAYS_HALF),
                               rays = cells(t.sphere_ray_len, SPHERE_RAYS);
    const size_t uv_cells = size_t(PFX_SPHERE_W) * PFX_SPHERE_H;
    const std::vector<int32_t> u = cells(pfx.pfx_sphere_u, uv_cells), v = cells(pfx.pfx_sphere_v, uv_cells);
    sphere_tables_init();
    EXPECT_EQ(cells(t.sphere_angle, frame), angle);
    EXPECT_EQ(cells(t.sphere_dist, frame), dist);
    EXPECT_EQ(cells(t.sphere_angle_half, half), angle_half);
    EXPECT_EQ(cells(t.sphere_dist_half, half), dist_half);
    EXPECT_EQ(cells(t.sphere_polar, size_t(SPHERE_RAYS) * SPHERE_RAYS), polar);
    EXPECT_EQ(cells(t.sphere_polar_half, size_t(SPHERE_RAYS_HALF) * SPHERE_RAYS_HALF), polar_half);
    EXPECT_EQ(cells(t.sphere_ray_len, SPHERE_RAYS), rays);
    // The last cell of the texture coordinates is filled too (the corner
    // looks along the equator's far end).
    EXPECT_NE(u.back() | v.back(), 0);
    // The texture coordinates: the deferred fill gives the joined one's.
    ASSERT_EQ(pfx.pfx_offset_map_count, 1);
    const std::vector<int32_t> twirl = cells(pfx.pfx_twirl_table[3], PFX_DISTORT_CELLS),
                               lens = cells(pfx.pfx_lens_table[3], PFX_DISTORT_CELLS),
                               remap = cells(pfx.pfx_offset_maps[0].remap, frame);
    EXPECT_EQ(twirl[120 + 220 * 440], 121578);
    if (!deferred) {
      joined_u = u;
      joined_v = v;
      joined_twirl = twirl;
      joined_lens = lens;
      joined_remap = remap;
    } else {
      EXPECT_EQ(u, joined_u);
      EXPECT_EQ(v, joined_v);
      EXPECT_EQ(twirl, joined_twirl);
      EXPECT_EQ(lens, joined_lens);
      EXPECT_EQ(remap, joined_remap);
    }
  }
}
