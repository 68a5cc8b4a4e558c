// The painter: the brush table, keys, stamps in each mode, the kept canvas
// and the exchange with the fader maps.
#include <filesystem>

#include "gfx/raster/kernels.h"

#include "gfx/files/tga.h"
#include "posteffects/pipeline.h"
#include "tests/gui/tools/picture_tools_fixture.h"
#include "tests/mixer/modes/fadermap_shares.h"

namespace {

using tools_test::ToolTest;

painter_state painter_with(int32_t size, uint8_t mode, uint8_t alpha, int32_t rgb, int32_t opacity) {
  painter_state st{};
  st.size = size, st.paint_mode = mode, st.alpha_blend = alpha, st.opacity = opacity;
  st.brush_red = st.brush_green = st.brush_blue = rgb;
  return st;
}

class PainterTest : public ToolTest {
 public:
  // The painter source in deck 0 over a packed blob of the given size.
  void with_source(int32_t blob_w = 512, int32_t blob_h = 512) {
    pack_blob(blob_w, blob_h);
    open_pack();
    enable({}, {"painter"});
    deck_slots[0].source = source_row();
    slot_attach(0);
    ASSERT_NE(slot(), nullptr);
  }
  static int source_row() {
    for (int i = 0; source_rows[i].entry; ++i)
      if (!std::strcmp(source_rows[i].name, "painter") && source_rows[i].kind == SOURCE_KIND_SOURCE) return i;
    return -1;
  }
  static painter_state* slot(int d = 0) { return state<painter_state>(d); }
  void fill(int d, uint32_t v) { std::fill(out[d].begin(), out[d].end(), v), out_ptr[d] = out[d].data(); }
};

TEST_F(PainterTest, TableThresholdsAndRamps) {
  uint32_t t[256];
  // Size 32, PAINT, white: a grey ramp on the top 32 intensities.
  painter_state st = painter_with(32, 0, 0, 255, 128);
  painter_brush_table(&st, t);
  for (int i = 0; i < 224; ++i) ASSERT_EQ(t[i], 0u) << i;
  EXPECT_EQ(t[224], 0u);
  EXPECT_EQ(t[225], 0x070707u);  // 255 * 1 / 32
  EXPECT_EQ(t[255], 0xF7F7F7u);  // 255 * 31 / 32 = 247
  // Size 0 paints nothing; ERASE fills with the neutral grey.
  st = painter_with(0, 0, 0, 255, 128);
  painter_brush_table(&st, t);
  for (uint32_t v : t) ASSERT_EQ(v, 0u);
  st = painter_with(0, 1, 0, 255, 128);
  painter_brush_table(&st, t);
  for (uint32_t v : t) ASSERT_EQ(v, 0x808080u);
  // The alpha ramp carries no colour.
  st = painter_with(256, 0, 1, 255, 128);
  painter_brush_table(&st, t);
  EXPECT_EQ(t[0], 0u);
  EXPECT_EQ(t[255], uint32_t(255 * 255 / 256) << 24);
  // ERASE without alpha at full opacity and colour: channels below 0 are
  // held at 0 instead of borrowing from their neighbours.
  st = painter_with(256, 1, 0, 255, 255);
  painter_brush_table(&st, t);
  for (int i = 0; i < 256; ++i) {
    const int32_t c = 255 * i / 256, g = (255 - c) >> 1;
    const int32_t want = std::clamp(g + (255 * g - 255 * 128) / 255, 0, 255);
    ASSERT_EQ(t[i], uint32_t(want) * 0x010101u) << i;
  }
  EXPECT_EQ(t[255], 0u);  // -127 before the clamp
}

TEST_F(PainterTest, KeysChangeSizeOpacityAndSwitches) {
  with_source();
  struct row {
    int32_t size_before;
    char k;
    int32_t size_after;
  };
  for (const row r : {row{5, '-', 0}, row{3, '-', 1}, row{254, '+', 255}, row{255, '+', 255}}) {
    slot()->size = r.size_before;
    key(0, r.k);
    EXPECT_EQ(slot()->size, r.size_after) << r.size_before << r.k;
  }
  const char* ks = "0123456789";
  const int32_t opacity[10] = {255, 2, 4, 8, 16, 32, 64, 96, 128, 192};
  for (int i = 0; i < 10; ++i) {
    key(0, ks[i]);
    EXPECT_EQ(slot()->opacity, opacity[i]) << ks[i];
  }
  key(0, 'S');
  EXPECT_EQ(slot()->alpha_blend, 0);
  key(0, 'B');
  EXPECT_EQ(slot()->brush_red + slot()->brush_green + slot()->brush_blue, 0);
  key(0, 'K');
  EXPECT_EQ(slot()->keep, 0);
  key(0, 'C');
  EXPECT_EQ(slot()->clear_request, 1);
  key(0, 'A', 1);  // with Ctrl: nothing
  EXPECT_EQ(slot()->alpha_blend, 0);
}

TEST_F(PainterTest, StampsPaintOnlyAboveTheThreshold) {
  with_source();
  painter_state* st = slot();
  *st = painter_with(32, 0, 0, 255, 128);
  st->brush_x = 20, st->brush_y = 20;
  fill(0, 0);
  render(0);
  // The blob falls below 225 about 31 pixels from the centre.
  EXPECT_GT(at(0, 20, 20) & 0xFF, 100u);
  EXPECT_EQ(at(0, 20, 20) & 0xFF, (at(0, 20, 20) >> 16) & 0xFF);
  EXPECT_EQ(at(0, 60, 20), 0u);
  EXPECT_EQ(at(0, 52, 20), 0u);
  // A still pointer stamps once.
  const uint32_t once = at(0, 20, 20);
  st->keep = 0, st->kept = 0;
  fill(0, 0);
  render(0);
  EXPECT_EQ(at(0, 20, 20), 0u);
  EXPECT_NE(once, 0u);
}

TEST_F(PainterTest, EraseWithAlphaStampsBlack) {
  with_source();
  painter_state* st = slot();
  *st = painter_with(256, 1, 1, 255, 255);
  st->brush_x = 32, st->brush_y = 24;
  fill(0, 0xFFFFFF);
  render(0);
  EXPECT_LT(at(0, 32, 24) & 0xFF, 8u);
  // Without alpha ERASE multiplies: the neutral grey far out leaves white
  // about as it was.
  *st = painter_with(8, 1, 0, 255, 255);
  st->brush_x = 300, st->brush_y = 300;  // the edge of the brush only
  fill(0, 0xFFFFFF);
  render(0);
  EXPECT_GT(at(0, 0, 0) & 0xFF, 240u);
}

TEST_F(PainterTest, KeptCanvasSurvivesWhatFollowsTheRender) {
  with_source();
  painter_state* st = slot();
  *st = painter_with(128, 0, 1, 255, 255);
  st->keep = 1;
  st->brush_x = 10, st->brush_y = 10;
  fill(0, 0);
  render(0);
  const std::vector<uint32_t> canvas(out_ptr[0], out_ptr[0] + size_t(W) * H);
  // The deck's post-effects and the mixer write over its frame.
  fill(0, 0x123456);
  render(0);
  EXPECT_TRUE(std::equal(canvas.begin(), canvas.end(), out_ptr[0]));
  EXPECT_EQ(st->kept, 1);
  // clear wins over the kept canvas.
  st->clear_request = 1;
  render(0);
  EXPECT_EQ(at(0, 10, 10), 0u);
  EXPECT_EQ(st->clear_request, 0);
}

TEST_F(PainterTest, PutGetSaveAndTheWheel) {
  with_source();
  make_maps(3);
  painter_state* st = slot();
  st->map = 1;
  st->put_request = 1;
  st->keep = 0;
  fader_thumb_shown[0] = fader_thumb_shown[1] = fader_thumb_shown[2] = 5;
  fill(0, 0x505050);
  out_ptr[0][0] = 0xC0C0C0;
  std::vector<uint32_t> grey(out_ptr[0], out_ptr[0] + size_t(W) * (H + 1));
  pix_grey(grey.data());
  const uint8_t light = uint8_t(grey[0]), dark = uint8_t(grey[1]);
  EXPECT_GT(light, dark);
  render(0);
  const fadermap_entry& m = fadermaps[1];
  EXPECT_EQ(m.map.pixels[0], light);
  EXPECT_EQ(m.map.pixels[W * H - 1], dark);
  EXPECT_EQ(m.thumb.pixels[0], light);
  EXPECT_EQ(m.thumb.pixels[31], dark);
  for (int32_t s : fader_thumb_shown) EXPECT_EQ(s, -1);
  EXPECT_EQ(fadermaps[0].map.pixels[0], 1);  // the other maps stay
  EXPECT_EQ(st->put_request, 0);
  // get draws the map tinted with the brush colour (red only here).
  st->brush_red = 255, st->brush_green = st->brush_blue = 0;
  st->get_request = 1;
  fill(0, 0);
  render(0);
  EXPECT_EQ(at(0, 0, 0), uint32_t(light) << 16);
  EXPECT_EQ(at(0, 5, 5), uint32_t(dark) << 16);
  // save writes the map's file as 8-bit grey, read back equal.
  std::filesystem::create_directories("dat/lumenvortex/fadermaps");
  st->save_map_request = 1;
  render(0);
  picture back{};
  ASSERT_EQ(tga_read("dat/lumenvortex/fadermaps/map1.tga", 0, &back), 0);
  EXPECT_EQ(back.type, PIC_8BIT);
  ASSERT_EQ(back.width, W);
  ASSERT_EQ(back.height, H);
  EXPECT_EQ(std::memcmp(back.pixels, m.map.pixels, size_t(W) * H), 0);
  std::free(back.pixels);
  // The wheel wraps both ways.
  painter_state* t = painter_template();
  t->map = 2;
  painter_map_step(1);
  EXPECT_EQ(t->map, 0);
  painter_map_step(-1);
  EXPECT_EQ(t->map, 2);
  painter_map_step(-7);
  EXPECT_EQ(t->map, 1);
}

// A put reaches the map and thumb of the selected line, not another line
// naming the same file.
TEST_F(PainterTest, PutReachesOnlyTheSelectedLine) {
  with_source();
  painter_state* st = slot();
  st->keep = 0;
  // The grey level a put of a flat canvas of that colour leaves.
  const auto level = [](uint32_t rgb) {
    std::vector<uint32_t> canvas(size_t(W) * (H + 1), rgb);
    pix_grey(canvas.data());
    return uint8_t(canvas[0]);
  };
  using namespace fadermap_shares;
  for (const list_case& c : lists) {
    SCOPED_TRACE(c.what);
    const at_rest rest;
    make(c.one_file, 10);
    for (const auto& [map, rgb] : {std::pair{1, 0x606060u}, std::pair{0, 0x303030u}}) {
      st->map = map;
      st->put_request = 1;
      fill(0, rgb);
      step(0, 20);
      render(0);
    }
    EXPECT_EQ(first(0), level(0x303030u));
    EXPECT_EQ(thumb_first(0), level(0x303030u));
    EXPECT_EQ(first(1), level(0x606060u));
    EXPECT_EQ(thumb_first(1), level(0x606060u));
    fadermap_shares::release();
    rest.expect_back();
  }
}

// A shared line gets its copy at the time step, never in a render: a put
// rendered before a step waits for it, and a copy the ceiling refuses at
// the step drops the put there, the lines sharing as they were.
TEST_F(PainterTest, ASharedLineIsCopiedAtTheTimeStep) {
  with_source();
  painter_state* st = slot();
  st->keep = 0;
  using namespace fadermap_shares;
  const struct {
    const char* what;
    bool room;
  } rows[] = {{"room for the copy", true}, {"the ceiling refuses it", false}};
  std::vector<uint32_t> canvas(size_t(W) * (H + 1), 0xFFFFFF);
  pix_grey(canvas.data());
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const at_rest rest;
    make(true, 10);
    st->map = 1;
    st->put_request = 1;
    fill(0, 0xFFFFFF);
    render(0);
    EXPECT_EQ(st->put_request, 1);
    EXPECT_EQ(fadermaps[1].map.pixels, fadermaps[0].map.pixels);
    EXPECT_EQ(first(1), 10);
    if (!r.room) picture_pixels_set_ceiling(picture_pixels_held());
    step(0, 20);
    EXPECT_EQ(st->put_request, r.room ? 1 : 0);
    EXPECT_EQ(logged("ALLOC_MEM ERROR [size:" + std::to_string(W * H) + "]"), !r.room);
    EXPECT_EQ(fadermaps[1].map.pixels != fadermaps[0].map.pixels, r.room);
    EXPECT_EQ(fadermaps[1].thumb.pixels != fadermaps[0].thumb.pixels, r.room);
    render(0);
    EXPECT_EQ(st->put_request, 0);
    EXPECT_EQ(first(1), r.room ? uint8_t(canvas[0]) : 10);
    EXPECT_EQ(first(0), 10);
    picture_pixels_set_ceiling(INT64_MAX);
    release();
    rest.expect_back();
  }
}

TEST_F(PainterTest, WithoutMapsTheExchangeDoesNothing) {
  with_source();
  painter_state* st = slot();
  st->map = 0;
  st->get_request = st->put_request = st->save_map_request = st->live = 1;
  fill(0, 0x111111);
  render(0);
  EXPECT_EQ(at(0, 0, 0), 0x111111u);
  EXPECT_EQ(st->get_request + st->put_request + st->save_map_request, 0);
  painter_template()->map = 0;
  painter_map_step(3);
  EXPECT_EQ(painter_template()->map, 0);
  // A map index past the list is no map either.
  make_maps(1);
  st->map = 4;
  st->put_request = 1;
  render(0);
  EXPECT_EQ(fadermaps[0].map.pixels[0], 1);
}

TEST_F(PainterTest, MisSizedOrMissingBlobIsNotStamped) {
  for (int32_t side : {256, 0}) {
    if (side) {
      with_source(side, side);
    } else {
      open_pack();
      enable({}, {"painter"});
      deck_slots[0].source = source_row();
      slot_attach(0);
    }
    painter_state* st = slot();
    st->brush_x = 30, st->brush_y = 30;
    fill(0, 0);
    render(0);
    st->brush_x = 31;
    render(0);
    EXPECT_EQ(at(0, 30, 30), 0u) << side;
    int reports = 0;
    for (const std::string& m : log_messages()) reports += m.rfind("painter: no 8-bit", 0) == 0;
    EXPECT_EQ(reports, 1) << side;
    ToolTest::TearDown();
    ToolTest::SetUp();
    items.clear();
  }
}

TEST_F(PainterTest, PanelCallbacksSetTheTemplatesRequests) {
  painter_state* t = painter_template();
  painter_clear_click();
  for (int i = 0; i < 4; ++i) painter_menu(i);
  EXPECT_EQ(t->clear_request, 1);
  EXPECT_EQ(t->get_request, 1);
  EXPECT_EQ(t->put_request, 1);
  EXPECT_EQ(t->add_request, 1);
  EXPECT_EQ(t->save_map_request, 1);
}

}  // namespace
