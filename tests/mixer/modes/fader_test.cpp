// Fader mode selection and input, the fader-map list and the deck inputs.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/datapack.h"
#include "gfx/files/readers.h"
#include "gfx/files/packed.h"
#include "gfx/files/tga.h"
#include "gfx/raster/resample.h"
#include "tests/core/script/script_fixture.h"
#include "tests/gfx/support/pictures.h"
#include "tests/gfx/support/scratch.h"
#include "tests/mixer/mixer_fixture.h"
#include "tests/support/log_capture.h"
#include "tools/mkpack/pack_writer.h"

using namespace mixer_test;

namespace {

class Faders : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    mixer_reset();
  }
  // The fader's history entry written last.
  static const char* newest(const char (*h)[MIXER_TEXT], int32_t index) {
    return h[(index + MIXER_HISTORY - 1) % MIXER_HISTORY];
  }
};

TEST_F(Faders, SelectingAModeTakesItsDefaultTextIntoTheHistory) {
  input.chan_x[1] = 11;
  input.chan_x[2] = 22;
  input.chan_x[0] = 33;
  fader_set_mode("lumakey");
  EXPECT_STREQ(mixer.fader_mode, "lumakey");
  EXPECT_STREQ(mixer.fader_mode_param, "luma");
  EXPECT_EQ(mixer.fader_history_index, 1);
  EXPECT_STREQ(mixer.fader_mode_history[0], "lumakey");
  EXPECT_STREQ(mixer.fader_param_history[0], "luma");
  EXPECT_EQ(input.x, 11);  // fader 1's pointer channel
  EXPECT_STREQ(mixer.fader2_mode, "cross");

  // An unknown name keeps everything.
  const mixer_state before = mixer;
  fader_set_mode("nosuch");
  EXPECT_EQ(std::memcmp(&before, &mixer, sizeof mixer), 0);

  // The current mode again: its text back to the default, a new entry.
  std::strcpy(mixer.fader_mode_param, "rgb");
  fader_set_mode("lumakey");
  EXPECT_STREQ(mixer.fader_mode_param, "luma");
  EXPECT_EQ(mixer.fader_history_index, 2);

  // Faders 2 and 3 have their own fields and channels.
  fader2_set_mode("lumacut");
  EXPECT_STREQ(mixer.fader2_mode, "lumacut");
  EXPECT_STREQ(mixer.fader2_param_history[0], "luma");
  EXPECT_EQ(input.x, 22);
  fader3_set_mode("add");
  EXPECT_STREQ(mixer.fader3_mode, "add");
  EXPECT_STREQ(mixer.fader3_mode_param, "");
  EXPECT_EQ(mixer.fader3_history_index, 1);
  EXPECT_EQ(input.x, 33);

  // Eight selections bring the ring back to where it started.
  const char* modes[] = {"cross", "add", "dif", "alfa", "lumashade", "colorize", "addsatur", "lumacutinv"};
  for (const char* m : modes) fader_set_mode(m);
  EXPECT_EQ(mixer.fader_history_index, 2);
  for (int i = 0; i < MIXER_HISTORY; ++i) EXPECT_STREQ(mixer.fader_mode_history[(2 + i) % 8], modes[i]);
  EXPECT_STREQ(mixer.fader_param_history[1], "luma");  // lumacutinv
}

TEST_F(Faders, ModeInputRecordsAChangedText) {
  rec_clock = 1500;
  fader_set_mode("lumakey");
  input.type = 2;
  input.lctrl = 1;
  input.key = 'X';
  fader_mode_input();
  EXPECT_STREQ(mixer.fader_mode_param, "rgb");
  EXPECT_STREQ(newest(mixer.fader_param_history, mixer.fader_history_index), "rgb");
  EXPECT_STREQ(newest(mixer.fader_mode_history, mixer.fader_history_index), "lumakey");
  fader_mode_input();  // nothing changes: nothing recorded
  input.key = 'S';     // the key level is no parameter text
  fader_mode_input();
  EXPECT_EQ(mixer.fader_key_level, 16);
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{1500, "fader_param", "rgb", 1}}));

  fader3_set_mode("lumacut");
  input.key = 'X';
  fader3_mode_input();
  EXPECT_STREQ(mixer.fader3_mode_param, "rgb");
  EXPECT_EQ(std::get<1>(list_rows().back()), "fader3_param");

  // A current mode no row carries drops the event.
  std::strcpy(mixer.fader2_mode, "gone");
  fader2_mode_input();
  EXPECT_EQ(list_rows().size(), 2u);
}

// Fader-map lists in a data pack, with 8-bit pictures.
class FaderList : public Faders {
 protected:
  void SetUp() override {
    Faders::SetUp();
    frame(32, 24);
    pic_readers_connect();
  }
  void TearDown() override {
    faders_free();
    Faders::TearDown();
  }
  static std::vector<uint8_t> grey(int w, int h, uint8_t v) {
    return fixture::tga(3, w, h, 8, std::vector<uint8_t>(size_t(w) * h, v));
  }
  static void pack(const std::string& list, const char* list_name = "list.txt") {
    std::vector<pack_item> items = {
        {std::string("lumenvortex\\fadermaps\\") + list_name, {list.begin(), list.end()}, PACK_FORM_PACKED},
        {"lumenvortex\\fadermaps\\wave.tga", grey(32, 24, 200), PACK_FORM_PACKED},
        {"lumenvortex\\fadermaps\\m.tga", grey(16, 24, 90), PACK_FORM_PACKED},
        {"lumenvortex\\fadermaps\\s.tga", grey(16, 12, 50), PACK_FORM_PACKED},
    };
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(pack_build(items, &out, &error)) << error;
    scratch_dir::write("lumenvortex.dat", out);
    ASSERT_EQ(datapack_open(""), 0);
  }
};

TEST_F(FaderList, ReadsEntriesSkippingCommentsAndMissingPictures) {
  scratch_dir dir("fader_list");
  pack("# maps\n;old\n\nwave wave.tga\ngone gone.tga\nbee m.tga\n");
  log_capture cap;
  faders_init();
  EXPECT_EQ(cap.messages().front(), "> faders < init");
  ASSERT_EQ(fadermap_count, 2);
  const fadermap_entry& w = fadermaps[0];
  EXPECT_EQ(w.key, 'W');
  EXPECT_STREQ(w.label, "WAVE");
  EXPECT_STREQ(w.name, "wave.tga");
  EXPECT_EQ(w.map.type, PIC_8BIT);
  EXPECT_EQ(w.map.width, 32);
  EXPECT_EQ(w.map.height, 24);
  EXPECT_EQ(w.map.pixels[32 * 24 - 1], 200);
  EXPECT_EQ(w.thumb.width, 32);
  EXPECT_EQ(w.thumb.height, 24);
  EXPECT_EQ(w.thumb.pixels[0], 200);
  EXPECT_STREQ(fadermaps[1].label, "BEE");
  EXPECT_EQ(fadermaps[1].map.width, 32);  // fitted to the frame
  EXPECT_GE(fadermaps[1].map.height, 24);
  EXPECT_EQ(fadermap_index("m.tga", 0, 255), 1);
  // The frames, the post-effects' luma slots and the colour-key set.
  for (uint32_t* f : {deck_frames[0], deck_frames[3], deck_frames_prev[0], deck_frames_prev[3], tool_frame})
    ASSERT_NE(f, nullptr);
  deck_frames[3][32 * 25 - 1] = 1;  // the spare row
  ASSERT_NE(colorkey_set, nullptr);
  colorkey_set[COLORKEY_SET_BYTES - 1] = 1;
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(luma_key_table.key_factors[slot][3 * 511], 254u * 0x10001u);
  EXPECT_EQ(fader_input_a(), nullptr);
}

TEST_F(FaderList, KeepsToSixtyFourMapsAndCutsLongLines) {
  scratch_dir dir("fader_full");
  std::string list;
  for (int i = 0; i < 70; ++i) list += "m" + std::to_string(i) + " m.tga\n";
  pack(list);
  faders_init();
  EXPECT_EQ(fadermap_count, 64);
  EXPECT_STREQ(fadermaps[63].label, "M63");
  faders_free();
  // A line past the reader's length goes on as the next line.
  pack("long m.tga " + std::string(300, 'z') + "\nafter wave.tga\n", "other.txt");
  ini_add_line("fader_list=other.txt");
  faders_init();
  ASSERT_EQ(fadermap_count, 2);
  EXPECT_STREQ(fadermaps[0].label, "LONG");
  EXPECT_STREQ(fadermaps[1].label, "AFTER");
}

TEST_F(FaderList, LinesNamingOneFileShareItsMap) {
  scratch_dir dir("fader_shared");
  // What a list naming each file once holds.
  pack("a m.tga\nb wave.tga\n");
  const int64_t held_before = picture_pixels_held();
  faders_init();
  const int64_t held_once = picture_pixels_held() - held_before;
  faders_free();
  EXPECT_EQ(picture_pixels_held(), held_before);

  pack("a m.tga\nb wave.tga\nc M.TGA\nd m.tga\n", "shared.txt");
  ini_add_line("fader_list=shared.txt");
  faders_init();
  ASSERT_EQ(fadermap_count, 4);
  EXPECT_EQ(picture_pixels_held() - held_before, held_once);
  const fadermap_entry& first = fadermaps[0];
  ASSERT_NE(first.map.pixels, nullptr);
  // Every line naming m.tga shows it, under its own label, key and name.
  const struct {
    int index;
    const char* label;
    const char* name;
  } lines[] = {{0, "A", "m.tga"}, {2, "C", "M.TGA"}, {3, "D", "m.tga"}};
  for (const auto& l : lines) {
    SCOPED_TRACE(l.label);
    const fadermap_entry& e = fadermaps[l.index];
    EXPECT_EQ(e.map.pixels, first.map.pixels);
    EXPECT_EQ(e.map.width, first.map.width);
    EXPECT_EQ(e.map.height, first.map.height);
    EXPECT_EQ(e.thumb.pixels, first.thumb.pixels);
    EXPECT_STREQ(e.label, l.label);
    EXPECT_EQ(e.key, uint8_t(l.label[0]));
    EXPECT_STREQ(e.name, l.name);
  }
  EXPECT_EQ(fadermap_index("M.TGA", 0, 255), 2);  // a stored name finds its own line
  // Another file stays apart.
  EXPECT_NE(fadermaps[1].map.pixels, first.map.pixels);
  EXPECT_NE(fadermaps[1].thumb.pixels, first.thumb.pixels);
  EXPECT_EQ(fadermaps[1].map.pixels[0], 200);
  // Each picture is released once, its image bytes taken off once.
  const int64_t bytes_loaded = gfx_image_bytes.load();
  faders_free();
  EXPECT_EQ(picture_pixels_held(), held_before);
  EXPECT_EQ(bytes_loaded - gfx_image_bytes.load(), held_once);
}

int packed_reads = 0;
int32_t counted_packed_tga(const char* path, int32_t offset, int32_t size, picture* pic) {
  ++packed_reads;
  return pic_load_packed_tga(path, offset, size, pic);
}

// A file the ceiling refused is refused again for its later lines without
// a read, one log line each, whether the ceiling refused the decoded picture
// or its fit to the frame; the next load reads it again. Every block the
// refused reads took is given back.
TEST_F(FaderList, AFileTheCeilingRefusedIsReadOnce) {
  scratch_dir dir("fader_refused");
  picture_readers counted{};
  counted.pic_load_packed_tga = counted_packed_tga;
  counted.gfx_resample_bilinear8 = gfx_resample_bilinear8;
  asset_set_picture_readers(&counted);
  const struct {
    const char* file;
    int64_t room;  // over what is held before the load
    const char* refused;
  } rows[] = {{"wave.tga", 767, "ALLOC_MEM ERROR [size:768]"},
              {"s.tga", 16 * 12 + 767, "ALLOC_MEM ERROR [size:768]"}};  // decoded, not fitted
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    std::string list;
    for (const char* label : {"a", "b", "c", "d", "e"}) list += std::string(label) + " " + r.file + "\n";
    pack(list);
    const int64_t held = picture_pixels_held();
    picture_pixels_set_ceiling(held + r.room);
    packed_reads = 0;
    {
      log_capture cap;
      faders_init();
      const std::vector<std::string> lines = cap.messages();
      EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(r.refused)), 5);
    }
    EXPECT_EQ(packed_reads, 1);
    EXPECT_EQ(fadermap_count, 0);
    EXPECT_EQ(picture_pixels_held(), held);
    faders_free();
    picture_pixels_set_ceiling(INT64_MAX);
    packed_reads = 0;
    faders_init();
    EXPECT_EQ(packed_reads, 1);
    EXPECT_EQ(fadermap_count, 5);
    faders_free();
  }
}

TEST_F(FaderList, WithoutAListOneBlankMap) {
  scratch_dir dir("fader_none");
  log_capture cap;
  faders_init();
  EXPECT_TRUE(cap.has("faders: load error"));
  ASSERT_EQ(fadermap_count, 1);
  const fadermap_entry& e = fadermaps[0];
  EXPECT_EQ(e.key, 'q');
  EXPECT_STREQ(e.label, "missing-fader");
  EXPECT_STREQ(e.name, "missing-fader");
  ASSERT_EQ(e.map.width * e.map.height, 32 * 24);
  for (int i = 0; i < 32 * 24; ++i) ASSERT_EQ(e.map.pixels[i], 0);
  EXPECT_EQ(e.thumb.width, 32);
}

TEST_F(Faders, DeckInputPictures) {
  frame(8, 4);
  picture out{};
  EXPECT_EQ(deck_input_picture(0, -2, &out, nullptr, 0), 0);  // before the frames exist
  faders_init();
  std::memset(mixer.deck_input_request, 0, sizeof mixer.deck_input_request);
  EXPECT_EQ(deck_input_picture(1, -2, &out, nullptr, 0), 0);  // its own output
  EXPECT_EQ(deck_input_picture(0, -5, &out, nullptr, 0), 0);
  uint8_t none[4][4] = {};
  EXPECT_EQ(std::memcmp(mixer.deck_input_request, none, sizeof none), 0);
  out.palette_rgb = reinterpret_cast<uint8_t*>(&out);
  ASSERT_EQ(deck_input_picture(0, -4, &out, nullptr, 0), 1);
  EXPECT_EQ(mixer.deck_input_request[0][3], 1);
  EXPECT_EQ(out.type, PIC_32BIT);
  EXPECT_EQ(out.width, 8);
  EXPECT_EQ(out.height, 4);
  EXPECT_EQ(out.pixels, reinterpret_cast<uint8_t*>(deck_frames_prev[3]));
  EXPECT_EQ(out.palette_rgb, reinterpret_cast<uint8_t*>(&out));  // other fields kept
  const picture loaded{PIC_8BIT, 3, 2, nullptr, nullptr, nullptr, 2};
  EXPECT_EQ(deck_input_picture(2, 0, &out, &loaded, 0), 0);
  ASSERT_EQ(deck_input_picture(2, 0, &out, &loaded, 1), 1);
  EXPECT_EQ(out.width, 3);
  EXPECT_EQ(out.alpha_mode, 2);
  EXPECT_EQ(deck_input_picture(4, -1, &out, nullptr, 0), 0);  // no request row
}

}  // namespace
