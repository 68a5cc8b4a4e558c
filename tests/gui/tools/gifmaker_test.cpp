// The GIF maker: capture timing and delays, the dragged and fixed
// rectangles, loop counts and the saved files, decoded again.
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/startup/clock.h"
#include "gfx/files/gif_anim.h"
#include "tests/gui/tools/picture_tools_fixture.h"

namespace {

using tools_test::ToolTest;

struct decoded_gif {
  int w = 0, h = 0, frames = 0;
  std::vector<int> delays;  // milliseconds
  int loop = -1;
};

std::vector<uint8_t> file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

decoded_gif decode_gif(const std::filesystem::path& p) {
  decoded_gif g;
  const std::vector<uint8_t> b = file_bytes(p);
  int* delays = nullptr;
  int comp = 0;
  stbi_uc* px = stbi_load_gif_from_memory(b.data(), int(b.size()), &delays, &g.w, &g.h, &g.frames, &comp, 4);
  if (px) {
    g.delays.assign(delays, delays + g.frames);
    stbi_image_free(px);
    stbi_image_free(delays);
  }
  static const char tag[] = "NETSCAPE2.0";
  for (size_t i = 0; i + 15 < b.size(); ++i)
    if (!std::memcmp(&b[i], tag, 11)) g.loop = b[i + 13] | b[i + 14] << 8;
  return g;
}

std::vector<std::filesystem::path> gifs_in(const char* folder) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

gifmaker_state* slot_gif() { return src_test::SourceTest::state<gifmaker_state>(DECK_TOOL); }

class GifmakerTest : public ToolTest {
 public:
  void SetUp() override {
    ToolTest::SetUp();
    enable({"gifmaker"});
    attach_tool("gifmaker");
    ASSERT_NE(slot_gif(), nullptr);
  }
  // One engine frame of ms milliseconds: the time step, then the render.
  void frame(int32_t ms) {
    frame_clock += ms;
    step(DECK_TOOL, uint8_t(ms));
    render_tool();
  }
};

TEST_F(GifmakerTest, AutoSnapCapturesAtItsRateWithItsDelay) {
  struct row {
    int32_t fps, frame_ms;
    int renders;
    int32_t frames;
    int delay_ms;
  };
  std::filesystem::create_directory("snap");
  // 25 a second at 50 frames a second: every second render (40 ms apart);
  // 30 a second: 33 ms apart, every third render of 11 ms.
  for (const row r : {row{25, 20, 10, 5, 40}, row{30, 11, 9, 3, 30}}) {
    gifmaker_state* st = slot_gif();
    st->erase_request = 1;
    render_tool();
    st->auto_snap = 1;
    st->snap_fps = r.fps;
    st->last_snap = frame_clock;
    for (int i = 0; i < r.renders; ++i) frame(r.frame_ms);
    EXPECT_EQ(st->frames, r.frames) << r.fps;
    st->auto_snap = 0;
    st->save_request = 1;
    render_tool();
  }
  const auto files = gifs_in("snap");
  ASSERT_EQ(files.size(), 2u);
  // Both files were stamped within one second: the second is numbered, not
  // written over the first.
  std::vector<int> counts, delays;
  for (const auto& f : files) {
    const decoded_gif g = decode_gif(f);
    counts.push_back(g.frames);
    delays.push_back(g.delays.empty() ? -1 : g.delays[0]);
  }
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<int>{3, 5}));
  std::sort(delays.begin(), delays.end());
  EXPECT_EQ(delays, (std::vector<int>{30, 40}));
}

TEST_F(GifmakerTest, DragGivesTheCropAtTheFirstCapture) {
  ToolTest::TearDown();
  begin(640, 480);
  enable({"gifmaker"});
  attach_tool("gifmaker");
  pointer(DECK_TOOL, 300, 200, true);
  pointer(DECK_TOOL, 100, 50, true);
  pointer(DECK_TOOL, 100, 50, false);
  gifmaker_state* st = slot_gif();
  EXPECT_EQ(st->dragging, 0);
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) output[size_t(y) * 640 + x] = uint32_t(x * 3) << 8 | uint32_t(y & 0xFF);
  st->snap_request = 1;
  render_tool();
  EXPECT_EQ(st->crop_left, 100);
  EXPECT_EQ(st->crop_top, 50);
  EXPECT_EQ(st->crop_width, 201);
  EXPECT_EQ(st->crop_height, 151);
  // The captured rows are the output's, packed into the work buffer.
  const uint32_t* work = *slot_frame(FRAME_ROLE_WORK, DECK_TOOL);
  EXPECT_EQ(work[0], output[50 * 640 + 100]);
  EXPECT_EQ(work[150 * 201 + 200], output[200 * 640 + 300]);
  // The view is the output with the outline drawn on the corners.
  EXPECT_EQ(tool_at(0, 0), output[0]);
  EXPECT_NE(tool_at(300, 200), output[200 * 640 + 300]);
}

TEST_F(GifmakerTest, FixedSizeFitsTheFrame) {
  ToolTest::TearDown();
  begin(640, 480);
  ini_add_line("gifmaker_fixdim");
  enable({"gifmaker"});
  attach_tool("gifmaker");
  gifmaker_state* st = slot_gif();
  EXPECT_EQ(st->fix_wid, 512);
  EXPECT_EQ(st->fix_hei, 479);
  EXPECT_EQ(st->sx, 64);
  EXPECT_EQ(st->sy, 0);
  step(DECK_TOOL, 20);
  EXPECT_EQ(st->ex, 575);
  EXPECT_EQ(st->ey, 478);
  // Too little room on the right: the rectangle jumps to the left edge.
  st->sx = 200;
  st->sy = 5;
  step(DECK_TOOL, 20);
  EXPECT_EQ(st->sx, 0);
  EXPECT_EQ(st->ex, 511);
  EXPECT_EQ(st->sy, 0);
  EXPECT_EQ(st->ey, 478);
  // Without the fixed size the size follows the rectangle.
  st->fix_dim = 0;
  st->sx = 10, st->ex = 19;
  step(DECK_TOOL, 20);
  EXPECT_EQ(st->fix_wid, 10);
}

TEST_F(GifmakerTest, LoopCountFollowsTheSwitches) {
  struct row {
    uint8_t repeat, endless;
    int32_t count;
    int loop;
  };
  for (const row r : {row{0, 1, 7, 0}, row{1, 1, 7, 65535}, row{1, 0, 7, 7}, row{1, 0, 65536, 0}}) {
    std::filesystem::remove_all("snap");
    std::filesystem::create_directory("snap");
    gifmaker_state* st = slot_gif();
    st->repeat = r.repeat, st->endless = r.endless, st->repeat_count = r.count;
    st->erase_request = 1;  // also drops the other requests of its render
    render_tool();
    st->snap_request = st->save_request = 1;
    render_tool();
    const auto files = gifs_in("snap");
    ASSERT_EQ(files.size(), 1u);
    const decoded_gif g = decode_gif(files[0]);
    EXPECT_EQ(g.loop, r.loop) << int(r.repeat) << int(r.endless) << r.count;
    EXPECT_EQ(g.frames, 1);
    EXPECT_EQ(g.w, W);
    EXPECT_EQ(g.h, H);
  }
}

// Corners outside the frame or a fixed size of 0 are held inside the frame;
// a rectangle with nothing left inside captures nothing.
TEST_F(GifmakerTest, CropStaysInsideTheFrame) {
  struct row {
    int32_t sx, sy, ex, ey;
    int32_t frames, left, top, width, height;
  };
  const row rows[] = {
      {0, 0, -1, -1, 1, 0, 0, 1, 1},                // fixed size 0 at the corner
      {-20, -30, W + 50, H + 9, 1, 0, 0, W, H},     // both corners outside
      {W - 1, H - 1, W - 1, H - 1, 1, W - 1, H - 1, 1, 1},  // 1 x 1
      {-9, 5, -2, 9, 0, 0, 0, 0, 0},                 // wholly left of the frame
  };
  for (const row& r : rows) {
    gifmaker_state* st = slot_gif();
    *st = gifmaker_state{};
    st->snap_fps = 25;
    st->sx = r.sx, st->sy = r.sy, st->ex = r.ex, st->ey = r.ey;
    st->snap_request = 1;
    render_tool();
    EXPECT_EQ(st->frames, r.frames) << r.sx;
    EXPECT_EQ(st->crop_left, r.left) << r.sx;
    EXPECT_EQ(st->crop_top, r.top) << r.sx;
    EXPECT_EQ(st->crop_width, r.width) << r.sx;
    EXPECT_EQ(st->crop_height, r.height) << r.sx;
    gifanim_free();
  }
}

TEST_F(GifmakerTest, UnwritableFolderIsReported) {
  std::filesystem::remove_all("snap");
  slot_gif()->save_request = 1;
  render_tool();
  bool reported = false;
  for (const std::string& m : log_messages()) reported |= m.rfind("error saving ", 0) == 0;
  EXPECT_TRUE(reported);
  EXPECT_EQ(slot_gif()->save_request, 0);
}

TEST_F(GifmakerTest, MenuSetsTheRequests) {
  gifmaker_state* t = gifmaker_template();
  gifmaker_menu(1);
  gifmaker_menu(2);
  EXPECT_EQ(t->snap_request, 1);
  EXPECT_EQ(t->save_request, 1);
  gifmaker_menu(3);
  EXPECT_EQ(t->erase_request, 1);
  source_call rec = call(src_gifmaker, MSG_LOAD);
  EXPECT_EQ(rec.has_window, 1);
  EXPECT_EQ(rec.state_size, sizeof(gifmaker_state));
}

}  // namespace
