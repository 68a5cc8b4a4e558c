#include <cmath>
#include <filesystem>

#include "core/startup/clock.h"
#include "tests/sources/media/swfplay/swfplay_fixture.h"

namespace swf_test {
namespace {

class Swfplay : public SwfTest {
 protected:
  // The list loaded with the fake player.
  void loaded(const std::string& text) {
    list(text);
    ASSERT_TRUE(load_source());
    take();
  }
};

// ---- loading and the list -------------------------------------------------

TEST_F(Swfplay, TheListStopsAtACommentAndKeepsRemoteTextAsItIs) {
  loaded(
      "1 a intro.swf\r\n"
      "2 b http://example.com/x.swf\r\n"
      "3 c \"with space.swf\" 00ff00\r\n"
      "# stop here\r\n"
      "4 d after.swf\r\n");
  ASSERT_EQ(swfplay.count, 3);
  EXPECT_EQ(swfplay.list[0].file, address("intro.swf"));
  EXPECT_EQ((std::vector<int>{swfplay.list[0].bank, swfplay.list[0].key}), (std::vector<int>{1, 'A'}));
  EXPECT_STREQ(swfplay.list[1].file, "http://example.com/x.swf");
  EXPECT_EQ(swfplay.list[2].file, address("with space.swf"));
  // "bgcolor" is not read: every colour stays black.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(swfplay.list[i].background, 0u);
  for (const char* stop : {"; stop\r\n", "#\r\n"}) {
    swfplay_reset();
    flash_api = &flash_fake;
    confman_reset();
    items.clear();
    loaded(std::string("1 a a.swf\r\n") + stop + "1 b b.swf\r\n");
    EXPECT_EQ(swfplay.count, 1) << stop;
  }
  // The host came up at the frame's size; the slots' buffers are kept.
  EXPECT_EQ(flash_host.slot[0].width, W);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(swfplay.pixels[s], flash_slot_pixels(s));
}

TEST_F(Swfplay, TheListEndsAt260Rows) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += std::to_string(i % 10) + " q m" + std::to_string(i) + ".swf\n";
  loaded(text);
  ASSERT_EQ(swfplay.count, SWFPLAY_ENTRIES);
  EXPECT_EQ(swfplay.list[259].file, address("m259.swf"));
}

TEST_F(Swfplay, EntriesThatDoNotFitAreLeftOut) {
  // The reader keeps text of up to 259 characters; the rewritten address
  // must fit 259 too.
  const std::string at259(259, 'x'), at260(260, 'y'), at1000(1000, 'z');
  const std::string remote259 = "http://" + std::string(252, 'r');
  loaded("1 a " + at259 + "\n1 b " + at260 + "\n1 c " + at1000 + "\n1 d " + remote259 + "\n\n1 e ok.swf\n");
  ASSERT_EQ(swfplay.count, 2);
  EXPECT_EQ(swfplay.list[0].file, remote259);
  EXPECT_EQ(swfplay.list[1].file, address("ok.swf"));
  // The blank row goes without a word.
  EXPECT_EQ(log_messages(), (strs{"SWFPLAY: row 1 left out: its movie address does not fit 259 characters",
                                  "SWFPLAY: row 2 left out: no movie file of at most 259 characters",
                                  "SWFPLAY: row 3 left out: no movie file of at most 259 characters"}));
}

TEST_F(Swfplay, ALongWorkingFolderLeavesLocalEntriesOut) {
  list("1 a a.swf\n1 b http://example.com/b.swf\n");
  // A folder path of more than 300 characters below the scratch folder.
  std::filesystem::path deep = std::filesystem::current_path();
  while (deep.string().size() < 300) deep /= std::string(60, 'd');
  std::filesystem::create_directories(deep);
  std::filesystem::copy_file("lumenvortex.dat", deep / "lumenvortex.dat");  // the pack is read by its name
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(deep);
  ASSERT_TRUE(load_source());
  std::filesystem::current_path(back);
  ASSERT_EQ(swfplay.count, 1);
  EXPECT_STREQ(swfplay.list[0].file, "http://example.com/b.swf");
}

TEST_F(Swfplay, AMissingListLeavesItEmptyAndLettersLoadNothing) {
  open_pack();
  ASSERT_TRUE(load_source());
  EXPECT_EQ(swfplay.count, 0);
  deck d(0);
  take();
  d.key('A');
  EXPECT_EQ(d.st.entry, -1);
  EXPECT_EQ(take(), strs{});
}

TEST_F(Swfplay, WithoutAPlayerLoadingFailsAndSaysSo) {
  list("1 a a.swf\n");
  flash_api = &flash_none;
  source_call rec;
  src_swfplay(MSG_LOAD, &rec);
  EXPECT_EQ(rec.error, 1);
  EXPECT_EQ(rec.state_size, 60u);
  EXPECT_EQ(rec.default_state, &swfplay.templ);
  EXPECT_EQ(log_messages(),
            (strs{"> flash < no Flash player exists on this system", "! ERROR ! can't init flash replay plugin"}));
  EXPECT_EQ(swfplay.count, 0);
  EXPECT_EQ(flash_host.up, 0);
}

// ---- keys and the time step -------------------------------------------------

TEST_F(Swfplay, TheBankPicksWhichEntryALetterLoads) {
  loaded("2 a two.swf\n1 a one.swf\n1 b b1.swf\n1 b b2.swf\n3 c http://example.com/c.swf\n");
  flash_fake_players.total[0] = 77;
  deck d(0);
  EXPECT_EQ(d.st.bank, 1);
  d.st.zoom = d.st.pan_x = d.st.pan_y = 9;
  rec_clock_store(4321);
  d.key('A');
  EXPECT_EQ(d.st.entry, 1);
  EXPECT_EQ((std::vector<int32_t>{d.st.frames, d.st.rate, d.st.loaded_at, d.st.zoom, d.st.pan_x, d.st.pan_y}),
            (std::vector<int32_t>{77, 25, 4321, 0, 0, 0}));
  EXPECT_EQ(take(), (strs{"scale 0 showAll", "load 0 " + address("one.swf"), "zoom 0 100", "play 0", "frames 0",
                          "background 0 0"}));
  d.key('2');
  EXPECT_EQ(d.st.bank, 2);
  d.key('A');
  EXPECT_EQ(d.st.entry, 0);
  // Both matches load in list order; the last stays.
  d.key('1');
  take();
  d.key('B');
  EXPECT_EQ(d.st.entry, 3);
  const strs calls = take();
  ASSERT_EQ(calls.size(), 12u);
  EXPECT_EQ(calls[1], "load 0 " + address("b1.swf"));
  EXPECT_EQ(calls[7], "load 0 " + address("b2.swf"));
  // A remote entry is never handed to the player and records nothing.
  d.key('3');
  d.key('C');
  EXPECT_EQ(d.st.entry, 3);
  EXPECT_EQ(take(), strs{});
  // Right Ctrl alone does nothing; a key up does nothing.
  d.key('1');
  d.key('A', 0, 1);
  input_state up{};
  up.type = 1, up.key = 'A';
  d.event(up);
  EXPECT_EQ(d.st.entry, 3);
  EXPECT_EQ(take(), strs{});
}

TEST_F(Swfplay, TheTimeStepAppliesZoomAndPan) {
  loaded("1 a a.swf\n");
  deck d(1);
  d.step();  // nothing loaded: nothing
  EXPECT_EQ(take(), strs{});
  d.key('A');
  d.pointer(5, 6, 1);
  take();
  d.step();
  EXPECT_EQ(take(), (strs{"mouse 1 5 6 1", "zoom 1 0", "zoom 1 100", "pan 1 -4 -4"}));
  EXPECT_EQ((std::vector<int32_t>{d.st.zoom, d.st.zoom_applied, d.st.pan_x_applied, d.st.pan_y_applied}),
            (std::vector<int32_t>{100, 100, 0, 0}));
  d.step();  // nothing changed: only the pointer
  EXPECT_EQ(take(), strs{"mouse 1 5 6 1"});
  // At zoom 200 the factor is the root of 32.
  d.st.zoom = 200;
  d.st.pan_x = 10, d.st.pan_y = -20;
  d.step();
  const float f = std::sqrt(32.0f);
  EXPECT_EQ(take(), (strs{"mouse 1 5 6 1", "zoom 1 0", "zoom 1 200",
                          "pan 1 " + std::to_string(int32_t(9 * f)) + " " + std::to_string(int32_t(-21 * f))}));
  // A pan alone, without a zoom change.
  d.st.pan_y = -19;
  d.step();
  EXPECT_EQ(take(), (strs{"mouse 1 5 6 1", "pan 1 " + std::to_string(int32_t(-1 * f)) + " " +
                                               std::to_string(int32_t(0 * f))}));
  // Extreme words stay in range.
  d.st.pan_x = INT32_MIN, d.st.pan_x_applied = INT32_MAX;
  d.step();
  EXPECT_EQ(take().back(), "pan 1 -2147483648 " + std::to_string(int32_t(-1 * f)));
}

TEST_F(Swfplay, LeftCtrlKeysPanPlayStepAndZoom) {
  loaded("1 a a.swf\n");
  deck d(2);
  d.key('A');
  d.st.zoom = 100;
  flash_fake_players.frame[2] = 4;
  take();
  const struct {
    char key;
    strs calls;
  } cases[] = {
      {'A', {"pan 2 0 16"}},
      {'Q', {"pan 2 0 -16"}},
      {'O', {"pan 2 -16 0"}},
      {'P', {"pan 2 16 0"}},
      {'V', {"frame 2", "play 2"}},
      {'B', {"frame 2", "stop 2"}},
      {'N', {"frame 2", "goto 2 3", "stop 2"}},
      {'M', {"frame 2", "goto 2 5", "stop 2"}},
      {'X', {"zoom 2 0", "zoom 2 105"}},
      {'Z', {"zoom 2 0", "zoom 2 95"}},
      {'K', {}},
      {'5', {}},
  };
  for (const auto& c : cases) {
    d.key(c.key, 1);
    EXPECT_EQ(take(), c.calls) << c.key;
  }
  // The pans left the pan words; X and Z stepped the zoom word and back.
  EXPECT_EQ((std::vector<int32_t>{d.st.pan_x, d.st.pan_y, d.st.zoom, d.st.bank}), (std::vector<int32_t>{0, 0, 100, 1}));
  d.key('X', 1);
  EXPECT_EQ(d.st.zoom, 105);
  take();
  d.step();  // the time step applies the zoom word again
  EXPECT_EQ(take(), (strs{"mouse 2 0 0 0", "zoom 2 0", "zoom 2 105", "pan 2 -4 -4"}));
}

TEST_F(Swfplay, APointerEventIsStoredAndForwardedAtOnce) {
  loaded("1 a a.swf\n");
  deck d(3);
  d.pointer(12, 34, 1, 1, 1);
  EXPECT_EQ((std::vector<int32_t>{d.st.mouse_x, d.st.mouse_y, d.st.buttons}), (std::vector<int32_t>{12, 34, 0x13}));
  EXPECT_EQ(take(), strs{"mouse 3 12 34 19"});
  EXPECT_EQ(flash_host.slot[3].redraw, 1);
}

// ---- render, leave and free ----------------------------------------------------

TEST_F(Swfplay, RenderCopiesTheSlotUpsideDown) {
  loaded("1 a a.swf\n");
  deck d(1);
  // Before any key the deck's own frame is cleared.
  d.render();
  EXPECT_EQ(d.at(0, 0), 0u);
  EXPECT_EQ(d.at(W - 1, H - 1), 0u);
  EXPECT_EQ(take(), strs{});
  d.key('A');
  flash_fake_advance(1, 3);
  d.render();
  for (int32_t y : {0, 1, H / 2, H - 1})
    for (int32_t x : {0, W - 1}) EXPECT_EQ(d.at(x, y), flash_fake_pixel(1, 3, H - 1 - y)) << x << "," << y;
  // The spare row below the frame is not written.
  EXPECT_EQ(d.px[size_t(H) * W], 0xABCDEFu);
  // Leaving clears the movie and keeps the entry; the deck still draws its slot.
  take();
  d.send(MSG_LEAVE);
  EXPECT_EQ(take(), strs{"movie 1 file://"});
  EXPECT_EQ(d.st.entry, 0);
  d.render();
  EXPECT_EQ(flash_fake_players.draws[1], 2);
}

TEST_F(Swfplay, TheThumbnailFollowsTheDeckOnShow) {
  loaded("1 a a.swf\n");
  source_call rec;
  src_swfplay(MSG_BUILD_GUI, &rec);
  ASSERT_NE(swfplay.thumbs.pic[2].pixels, nullptr);
  const auto thumb = [](int deck, int x, int y) {
    return reinterpret_cast<const uint32_t*>(swfplay.thumbs.pic[deck].pixels)[y * 80 + x];
  };
  deck d(2);
  d.key('A');
  flash_fake_advance(2, 5);
  // Not on show, or no GUI: the thumbnail stays.
  for (const auto& [active, shown] : {std::pair{1, 1}, std::pair{0, 2}}) {
    gui_active = uint8_t(active), side_deck[0] = shown;
    d.render();
    EXPECT_EQ(swfplay.thumbs.done[2], 0);
    EXPECT_EQ(thumb(2, 0, 0), 0u);
  }
  gui_active = 1, side_deck[0] = 2;
  side_deck[1] = 0;
  d.render();
  EXPECT_EQ(swfplay.thumbs.done[2], 1);
  EXPECT_EQ(thumb(2, 0, 0), flash_fake_pixel(2, 5, H - 1));
  EXPECT_EQ(thumb(2, 79, 59), flash_fake_pixel(2, 5, H - 1 - 59 * (H / 60)));
}

TEST_F(Swfplay, DecksWithoutAFlashSlotRenderBlackAndIgnoreTheRest) {
  loaded("1 a a.swf\n");
  for (uint8_t slot : {4, 5}) {
    deck d(slot);
    d.st.entry = 0;  // as if a movie had been loaded
    d.key('A');
    d.key('X', 1);
    d.pointer(1, 2, 1);
    d.step();
    d.send(MSG_LEAVE);
    d.render();
    EXPECT_EQ(d.at(3, 3), 0u);
    EXPECT_EQ(take(), strs{}) << int(slot);
  }
}

TEST_F(Swfplay, FreeClearsEveryMovieAndShutsTheHostDown) {
  loaded("1 a a.swf\n");
  deck d(0);
  d.key('A');
  take();
  source_call rec;
  src_swfplay(MSG_FREE, &rec);
  EXPECT_EQ(take(), (strs{"movie 0 file://", "movie 1 file://", "movie 2 file://", "movie 3 file://", "stop 0",
                          "destroy 0", "stop 1", "destroy 1", "stop 2", "destroy 2", "stop 3", "destroy 3"}));
  EXPECT_EQ(flash_host.up, 0);
  // Afterwards a render shows nothing.
  d.render();
  EXPECT_EQ(d.at(0, 0), 0u);
}

}  // namespace
}  // namespace swf_test
