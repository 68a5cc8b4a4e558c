// End to end over the built-in registry with the GIF maker, browser and
// painter tools and the painter source enabled by configuration lines: the
// frame loop's steps run between frames on this thread (time step, the tool
// rendered while its view is shown, the GUI's callbacks) while four workers
// render the decks, the painter in decks 1 and 2.
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <barrier>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "core/startup/clock.h"
#include "gfx/raster/kernels.h"
#include "posteffects/effects.h"
#include "posteffects/effects/maps.h"
#include "tests/gui/tools/picture_tools_fixture.h"
#include "tests/mixer/modes/fadermap_shares.h"
#include "tools/assetgen/assetgen.h"

namespace {

using tools_test::ToolTest;
namespace fs = std::filesystem;

class ToolsEndToEnd : public ToolTest {
 public:
  void SetUp() override {
    ToolTest::SetUp();
    items.push_back({"noise\\list.txt", assetgen_noise_list(), PACK_FORM_PACKED});
    items.push_back({"noise\\grain.tga", assetgen_noise_grain(), PACK_FORM_PACKED});
    items.push_back({"noise\\bands.tga", assetgen_noise_bands(), PACK_FORM_PACKED});
    pack_blob();
    open_pack();
    make_maps(1);
    enable({"gifmaker", "browser", "painter"}, {"painter", "noise"});
    attach_tool("gifmaker");
    attach(0, "noise");
    for (int d : {1, 2}) {
      deck_slots[d].source = painter_source_row();
      slot_attach(d);
    }
  }
  void TearDown() override {
    view_mode = 0;
    imgcache_reset();
    for (picture* p : handed) {
      free_loaded(p);
      std::free(p);
    }
    ToolTest::TearDown();
  }
  static int painter_source_row() {
    for (int i = 0; source_rows[i].entry; ++i)
      if (!std::strcmp(source_rows[i].name, "painter") && source_rows[i].kind == SOURCE_KIND_SOURCE) return i;
    return -1;
  }
  std::vector<picture*> handed;
};

TEST_F(ToolsEndToEnd, ToolsRecordAddAndPaintWhileDecksRender) {
  // The fixture picture the browser opens.
  fs::create_directory("pics");
  std::vector<uint8_t> png(size_t(W) * H * 3, 0x60);
  ASSERT_NE(stbi_write_png("pics/e2e.png", W, H, 3, png.data(), W * 3), 0);
  fs::create_directory("snap");

  gifmaker_state* gif = state<gifmaker_state>(DECK_TOOL);
  gif->auto_snap = 1;
  gif->snap_fps = 50;  // every 20 ms frame
  painter_state* paint[2] = {state<painter_state>(1), state<painter_state>(2)};
  paint[0]->brush_green = paint[0]->brush_blue = 0;  // red
  paint[1]->brush_red = paint[1]->brush_green = 0;   // blue
  for (painter_state* p : paint) p->live = 1;        // both write map 0 every frame

  const int frames = at_once_frames(200, 30);
  int stamped[2] = {0, 0};
  render_at_once(frames, [&](int f) {
    // The steps of the frame loop before the decks render; the view shows
    // the tool (the input events between frames clear the record).
    view_mode = 8;
    frame_clock += 20;
    for (uint32_t& p : output) p = uint32_t(f * 5) << 8;
    step(DECK_TOOL, 20);
    if (view_mode == 8) render_tool();
    if (gif->frames == 10 && gif->auto_snap) {
      gif->auto_snap = 0;
      gif->save_request = 1;
    }
    for (int k = 0; k < 2; ++k) {
      stamped[k] += paint[k]->prev_x == paint[k]->brush_x && paint[k]->prev_y == paint[k]->brush_y;
      pointer(k + 1, (f * 3 + k * 20) % W, (f * 2) % H, true);
    }
    if (f == frames / 2) {
      // The browser's panel: open the picture and add it.
      browser_state* b = browser_template();
      std::strcpy(b->path, (fs::current_path().string() + "/pics/").c_str());
      browser_list_build(b);
      browser_cursor_move(1);
      browser_open(b);
      browser_menu(5);
      handed.push_back(imgcache_find(b->pic_name));
    }
  });
  if (gif->save_request) render_tool();  // requested at the run's last frame

  // The GIF: ten frames of the output's size, decoded again.
  std::vector<fs::path> gifs;
  for (const auto& e : fs::directory_iterator("snap")) gifs.push_back(e.path());
  ASSERT_EQ(gifs.size(), 1u);
  std::ifstream in(gifs[0], std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  int* delays = nullptr;
  int w = 0, h = 0, z = 0, comp = 0;
  stbi_uc* px = stbi_load_gif_from_memory(bytes.data(), int(bytes.size()), &delays, &w, &h, &z, &comp, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(z, 10);
  EXPECT_EQ(w, W);
  EXPECT_EQ(h, H);
  stbi_image_free(px);
  stbi_image_free(delays);

  // Noise heard of the added picture: the entry after its own two is the
  // browser's, written by its cache name.
  ASSERT_NE(handed.back(), nullptr);
  const std::string name = imgcache_name_of(handed.back());
  apply(0, "pic,2");
  const std::vector<std::string> lines = write(0);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "pic," + name), lines.end());

  // Each painter stamped at every render with its own colour.
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(stamped[k], frames) << k;
    uint32_t seen = 0;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) seen |= at(k + 1, x, y);
    EXPECT_NE(seen & (k == 0 ? 0xFF0000u : 0x0000FFu), 0u) << k;
    EXPECT_EQ(seen & (k == 0 ? 0x0000FFu : 0xFF0000u), 0u) << k;
  }
}

// Two painters on two workers write maps 0 and 1, which one file on two
// lines left as one picture, every frame: the lines part at the painters'
// time step with one copy between them (the line left holding the picture
// owns it then), each map showing its own painter's canvas.
TEST_F(ToolsEndToEnd, PaintersOnTwoWorkersPartASharedMapOnce) {
  drop_maps();
  const fadermap_shares::at_rest rest;
  fadermap_shares::make(true, 10);
  const int64_t one_picture = picture_pixels_held() - rest.held;
  painter_state* paint[2] = {state<painter_state>(1), state<painter_state>(2)};
  for (int k = 0; k < 2; ++k) {
    paint[k]->map = k;
    paint[k]->live = 1;
    paint[k]->keep = 0;
  }
  const uint32_t canvas[2] = {0x404040u, 0xC0C0C0u};
  render_at_once(at_once_frames(200, 30), [&](int) {
    for (int k = 0; k < 2; ++k) {
      step(k + 1, 20);
      std::fill(out[k + 1].begin(), out[k + 1].end(), canvas[k]);
    }
  });
  EXPECT_NE(fadermaps[0].map.pixels, fadermaps[1].map.pixels);
  EXPECT_NE(fadermaps[0].thumb.pixels, fadermaps[1].thumb.pixels);
  EXPECT_EQ(picture_pixels_held() - rest.held, 2 * one_picture);
  EXPECT_LT(fadermaps[0].map.pixels[W * H - 1], fadermaps[1].map.pixels[W * H - 1]);
  fadermap_shares::release();
  rest.expect_back();
}

// Two painters on workers write line 0, which shares its file with line 1,
// every frame, while a third worker's gradient map paints through line 1:
// line 0's own copy is made at the painters' time step between frames, so
// no render changes a record another render reads. Line 0 ends with the
// canvas; line 1, and every gradient drawn through it, with the file's
// pixels. (A gradient through line 0 would read pixels a painter writes
// live: those writes are the painter's to lock, not the records'.)
TEST_F(ToolsEndToEnd, PaintersOnOneSharedLineBesideAGradientMap) {
  drop_maps();
  const fadermap_shares::at_rest rest;
  fadermap_shares::make(true, 10);
  painter_state* paint[2] = {state<painter_state>(1), state<painter_state>(2)};
  for (painter_state* p : paint) {
    p->map = 0;
    p->live = 1;
    p->keep = 0;
  }
  posteffect_settings grad{};
  pfx_settings_defaults(&grad, W, H);
  grad.grad_map = 1;
  grad.grad_map_pic = 1;
  grad.grad_map_level = 0;  // the gradient stays in deck 3's work frame
  uint32_t table[256];
  const int32_t low[3] = {grad.grad_low_color_r, grad.grad_low_color_g, grad.grad_low_color_b};
  const int32_t high[3] = {grad.grad_high_color_r, grad.grad_high_color_g, grad.grad_high_color_b};
  grad_table_build(table, low, high, grad.grad_interval, grad.grad_interval_pos, grad.grad_interval_type);
  uint32_t* const gradient = *slot_frame(FRAME_ROLE_WORK, 3);
  bool gradient_kept = true;
  const int frames = at_once_frames(100, 20);
  std::barrier go(4), done(4);
  auto worker = [&](const std::function<void()>& job) {
    return std::thread([&, job] {
      for (int f = 0; f < frames; ++f) {
        go.arrive_and_wait();
        job();
        done.arrive_and_wait();
      }
    });
  };
  std::vector<std::thread> workers;
  for (int d : {1, 2}) workers.push_back(worker([this, d] { render(d); }));
  workers.push_back(worker([&] {
    source_call c;
    c.slot = 3;
    c.state = &grad;
    c.frame = &out_ptr[3];
    c.next_deck = -1;
    pfx_grad_map(&c);
    for (size_t i = 0; i < size_t(W) * H; ++i) gradient_kept &= gradient[i] == table[10];
  }));
  for (int f = 0; f < frames; ++f) {
    for (int d : {1, 2}) {
      step(d, 20);
      std::fill(out[d].begin(), out[d].end(), 0x808080u);
    }
    go.arrive_and_wait();
    done.arrive_and_wait();
  }
  for (std::thread& t : workers) t.join();
  EXPECT_TRUE(gradient_kept);
  ASSERT_NE(fadermaps[0].map.pixels, fadermaps[1].map.pixels);
  std::vector<uint32_t> grey(size_t(W) * (H + 1), 0x808080u);
  pix_grey(grey.data());
  for (size_t i = 0; i < size_t(W) * H; ++i) {
    ASSERT_EQ(fadermaps[0].map.pixels[i], uint8_t(grey[0])) << i;
    ASSERT_EQ(fadermaps[1].map.pixels[i], 10) << i;
  }
  fadermap_shares::release();
  rest.expect_back();
}

}  // namespace
