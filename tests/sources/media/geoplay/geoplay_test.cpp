// The geoplay source: loading its list, playing forth and back, changes of
// video with stored positions, state lines, keys and both displays.
#include "tests/sources/media/geoplay/geoplay_fixture.h"

namespace {

using namespace geoplay_test;

// A video of n frames, frame f with one point record per frame number, so
// that the index tells the frames apart.
bytes frames(int n) {
  bytes b;
  for (int f = 0; f < n; ++f) b = cat({b, frame_end(1, 1)});
  return b;
}

TEST_F(Geoplay, PlaysForthAndBackAtFortyFramesASecond) {
  ready({frames(3), frames(1), frames(0), bytes{}});
  std::vector<int32_t> shown{st().frame};
  for (int k = 0; k < 7; ++k) {
    step(0, 25);
    shown.push_back(st().frame);
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, 2, 1, 0, 1, 2}));
  // Half steps land on the same frames: the step is not whole frames.
  apply(0, "vid,0");
  apply(0, "restart");
  for (int k = 0; k < 3; ++k) step(0, 10);
  EXPECT_FLOAT_EQ(st().position, 1.2f);
  EXPECT_EQ(st().frame, 1);
  // One frame always shows frame 0; none (a bad file, an empty one) stays
  // at 0 and shows the cleared frame.
  for (int v : {1, 2, 3}) {
    apply(0, "vid," + std::to_string(v));
    for (int k = 0; k < 5; ++k) step(0, 37);
    EXPECT_EQ(st().frame, 0) << v;
    fill_out(0, 0x123456);
    render(0);
    if (v > 1) {
      EXPECT_EQ(lit(0).count, 0) << v;
    }
  }
}

TEST_F(Geoplay, ChangesOfVideo) {
  ready({frames(2), frames(2), frames(4), frames(5), frames(6)}, 1);
  struct row {
    const char* what;
    std::function<void()> act;
    int32_t video;
  } rows[] = {
      {"vid 99", [] { apply(0, "vid,99"); }, 4},
      {"W from the last", [] { key(0, 'W'); }, 0},
      {"Q from the first", [] { key(0, 'Q'); }, 4},
      {"Q", [] { key(0, 'Q'); }, 3},
      {"vid -3", [] { apply(0, "vid,-3"); }, 0},
      {"vid_file", [] { apply(0, "vid_file,v2.vec"); }, 2},
      {"vid_file unknown", [] { apply(0, "vid_file,nothing.vec"); }, 0},
  };
  for (const row& r : rows) {
    r.act();
    EXPECT_EQ(st().video, r.video) << r.what;
  }
}

TEST_F(Geoplay, AnUnknownNameLeavesAFrameThatTheRenderKeepsInRange) {
  ready({frames(2), frames(9)});
  apply(0, "vid,1");
  for (int k = 0; k < 8; ++k) step(0, 25);
  ASSERT_EQ(st().frame, 8);
  apply(0, "vid_file,nothing.vec");
  EXPECT_EQ(st().video, 0);
  EXPECT_EQ(st().frame, 8);
  render(0);  // frame 1 of video 0; nothing past its index
  EXPECT_EQ(at(0, 0, 0), 0u);
}

TEST_F(Geoplay, EachDeckResumesWhereItLeftAVideo) {
  ready({frames(10), frames(10), frames(10), frames(10)}, 6);
  for (int d : {0, 1, 4}) apply(d, "vid,2");
  for (int k = 0; k < 7; ++k) step(0, 25);
  for (int k = 0; k < 3; ++k) step(1, 25);
  for (int k = 0; k < 5; ++k) step(4, 25);
  for (int d : {0, 1, 4}) apply(d, "vid,3");
  step(0, 25);
  for (int d : {0, 1, 4}) apply(d, "vid,2");
  EXPECT_EQ(st(0).frame, 7);
  EXPECT_FLOAT_EQ(st(0).position, 7.0f);
  EXPECT_EQ(st(1).frame, 3);
  EXPECT_EQ(st(0).start, rec_clock_load());
  // Slot 4 has no stored positions: it starts again.
  EXPECT_EQ(st(4).frame, 0);
  EXPECT_EQ(geoplay.stored[2][0], 7);
  // Beyond the fold the stored position resumes on the way back.
  for (int k = 0; k < 6; ++k) step(0, 25);  // 13: frame 19 - 13 = 6
  apply(0, "vid,3");
  apply(0, "vid,2");
  EXPECT_EQ(st(0).frame, 6);
  // With restart on, a change starts at frame 0.
  apply(1, "restart");
  EXPECT_EQ(st(1).restart, 1);
  apply(1, "vid,3");
  apply(1, "vid,2");
  EXPECT_EQ(st(1).frame, 0);
  EXPECT_EQ(st(1).position, 0.0f);
}

TEST_F(Geoplay, StateLinesInOrder) {
  ready({frames(1), frames(1)});
  apply(0, "vid,1");
  apply(0, "disp_type,1");
  EXPECT_EQ(write(0), (std::vector<std::string>{"vid_file,v1.vec", "disp_type,1", "fill,1", "fill_freq,32",
                                                 "fill_alfa,255"}));
  apply(0, "disp_type,258");
  apply(0, "fill,0");
  apply(0, "fill_freq,0");
  apply(0, "fill_alfa,-7");
  apply(0, "y_pos,33");
  apply(0, "restart");
  EXPECT_EQ(st().y_pos, 33);
  EXPECT_EQ(write(0), (std::vector<std::string>{"vid_file,v1.vec", "disp_type,2", "fill,0", "fill_freq,0",
                                                 "fill_alfa,-7", "restart"}));
  key(0, '1');
  EXPECT_EQ(st().display, 0);
  key(0, '2');
  EXPECT_EQ(st().display, 1);
}

TEST_F(Geoplay, LoadFailures) {
  struct row {
    const char* what;
    std::function<void(Geoplay*)> pack;
    const char* log;
    uint8_t error;
    int32_t videos;
  } rows[] = {
      {"no list", [](Geoplay*) {}, "geoplay error access geoplay\\list.txt", 1, 0},
      {"a list of comments", [](Geoplay* t) { t->pack_text("geoplay\\list.txt", "# a\n; b\n\n   \n"); },
       "geoplay no vids loaded", 1, 0},
      {"a missing video", [](Geoplay* t) { t->pack_text("geoplay\\list.txt", "gone.vec\n"); },
       "error loading vector video geoplay\\gone.vec", 0, 1},
      {"the configured list",
       [](Geoplay* t) {
         t->pack_text("geoplay\\mine.txt", "gone.vec\nx.vec\n");
         ini_add_line("geoplay_list=mine.txt");
       },
       "error loading vector video geoplay\\x.vec", 0, 2},
  };
  for (const row& r : rows) {
    resize(W, H);
    r.pack(this);
    open_pack();
    const source_call rec = call(src_geoplay, MSG_LOAD);
    EXPECT_TRUE(logged(r.log)) << r.what;
    EXPECT_EQ(rec.error, r.error) << r.what;
    EXPECT_EQ(geoplay.video_count, r.videos) << r.what;
    for (int32_t i = 0; i < geoplay.video_count; ++i) EXPECT_EQ(geoplay.videos[i].frame_count, 0) << r.what;
    EXPECT_EQ(rec.state_size, sizeof(geoplay_state));
  }
}

TEST_F(Geoplay, AtMostFortyEightVideos) {
  std::string list;
  for (int k = 0; k < 60; ++k) list += "v" + std::to_string(k) + "\n";
  pack_text("geoplay\\list.txt", list);
  open_pack();
  call(src_geoplay, MSG_LOAD);
  EXPECT_EQ(geoplay.video_count, GEOPLAY_VIDEOS);
  EXPECT_STREQ(geoplay.videos[47].name, "v47");
}

// Triple i of a colour block as 0x00RRGGBB (stored blue, green, red).
uint32_t cell_colour(int i) { return (uint32_t(i) * 2654435761u & 0xFFFFFFu) | 1u; }

TEST_F(Geoplay, MosaicCells) {
  resize(640, 480);
  // Frame 0: the full block; frame 1: two triples; frame 2: a block larger
  // than the mosaic.
  ready({cat({frame_end(30, 17, cell_colour), frame_end(2, 1, cell_colour), frame_end(40, 20, cell_colour)})});
  auto bgr = cell_colour;
  render(0);
  // The top-left cell covers x 0..21 and y 0..28; the next cells cover the
  // shared column and row.
  EXPECT_EQ(at(0, 0, 0), bgr(0));
  EXPECT_EQ(at(0, 20, 27), bgr(0));
  EXPECT_EQ(at(0, 21, 0), bgr(1));
  EXPECT_EQ(at(0, 0, 28), bgr(30));
  EXPECT_EQ(at(0, 639, 479), bgr(509));
  step(0, 25);
  render(0);
  EXPECT_EQ(at(0, 21, 27), bgr(1));
  EXPECT_EQ(at(0, 0, 28), bgr(0));
  EXPECT_EQ(at(0, 43, 0), 0u);  // cells the block does not reach stay black
  EXPECT_EQ(at(0, 0, 29), 0u);
  step(0, 25);
  render(0);
  EXPECT_EQ(at(0, 639, 479), bgr(509));
}

// Strokes k = 1..64, each a right angle in its own cell of an 8 x 8 grid:
// the stroke's segment along the cell's top, one point down its left side.
bytes grid_strokes() {
  bytes b;
  for (int k = 0; k < 64; ++k) {
    const uint8_t x = uint8_t(k % 8 * 32 + 2), y = uint8_t(k / 8 * 32 + 2);
    b = cat({b, stroke(x, y, uint8_t(x + 26), y, 200, 100, 50, 255), pt(x, uint8_t(y + 26))});
  }
  return cat({b, frame_end()});
}

TEST_F(Geoplay, FillPeriods) {
  resize(640, 480);
  ready({grid_strokes()});
  apply(0, "disp_type,1");
  auto filled = [&] {
    render(0);
    std::vector<int> ks;
    for (int k = 1; k <= 64; ++k) {
      const int32_t x = ((k - 1) % 8 * 32 + 10) * 640 / 255, y = ((k - 1) / 8 * 32 + 10) * 480 / 255;
      const uint32_t p = at(0, x, y);
      if (!p) continue;
      EXPECT_EQ(p, 0xC86432u) << k;
      ks.push_back(k);
    }
    return ks;
  };
  std::vector<int> all(64), odd, f32{31, 63};
  for (int k = 1; k <= 64; ++k) all[k - 1] = k;
  for (int k = 1; k <= 64; k += 2) odd.push_back(k);
  struct row {
    const char* lines;
    std::vector<int> ks;
  } rows[] = {
      {"fill_freq,1", all}, {"fill_freq,2", odd}, {"fill_freq,32", f32},
      {"fill_freq,0", {}},  {"fill_freq,-3", {}}, {"fill,0", {}},
  };
  for (const row& r : rows) {
    apply(0, "fill,1");
    apply(0, r.lines);
    EXPECT_EQ(filled(), r.ks) << r.lines;
  }
  // A fill alpha other than 255 blends.
  apply(0, "fill,1");
  apply(0, "fill_freq,1");
  apply(0, "fill_alfa,128");
  render(0);
  const uint32_t p = at(0, 10 * 640 / 255, 10 * 480 / 255);
  EXPECT_NE(p, 0u);
  EXPECT_NE(p, 0xC86432u);
}

TEST_F(Geoplay, StrokesStartAtTheFirstStrokeAndStayInTheFrame) {
  // Points before the first stroke draw nothing; filled strokes and points
  // at 255 reach the frame's last column and row.
  ready({cat({pt(10, 10), pt(200, 200), frame_end(), pt(0, 255), stroke(0, 0, 255, 254), pt(0, 255),
              pt(255, 0), frame_end()})});
  apply(0, "disp_type,1");
  apply(0, "fill_freq,1");
  render(0);
  EXPECT_EQ(lit(0).count, 0);
  step(0, 25);
  render(0);
  const lit_box b = lit(0);
  EXPECT_GT(b.count, 0);
  EXPECT_EQ(b.x2, W - 1);
  EXPECT_EQ(b.y2, H - 1);
  EXPECT_EQ(b.y1, 0);
}

TEST_F(Geoplay, TheNameTextIsCutAndRebuiltOnlyOnAChange) {
  const std::string longname = std::string(40, 'n') + ".vec";
  pack_text("geoplay\\list.txt", longname + "\nb.vec\n");
  pack_bytes("geoplay\\" + longname, frames(1));
  pack_bytes("geoplay\\b.vec", frames(1));
  open_pack();
  call(src_geoplay, MSG_LOAD);
  call(src_geoplay, MSG_ATTACH);
  const char* t = geoplay_name_text();
  EXPECT_EQ(std::string(t), longname.substr(0, 32));
  std::strcpy(geoplay.name_text, "kept");  // a rebuild would overwrite it
  EXPECT_STREQ(geoplay_name_text(), "kept");
  geoplay.templ.video = 1;
  EXPECT_STREQ(geoplay_name_text(), "b.vec");
}

TEST_F(Geoplay, RandomFilesAtEverySize) {
  crt_srand(11);
  for (auto [w, h] : {std::pair{320, 240}, {1280, 720}, {1920, 1080}}) {
    resize(w, h);
    std::vector<bytes> videos;
    for (int v = 0; v < 3; ++v) {
      bytes b;
      for (int k = 0; k < 1500; ++k) b.push_back(uint8_t(crt_rand() % 4 ? 0xFF : crt_rand()));
      videos.push_back(b);
    }
    ready(videos);
    for (int d = 0; d < 2; ++d) {
      apply(0, "disp_type," + std::to_string(d));
      for (int v = 0; v < 3; ++v) {
        apply(0, "vid," + std::to_string(v));
        for (int f = 0; f < 4; ++f) {
          step(0, 25);
          render(0);
        }
      }
    }
  }
}

}  // namespace
