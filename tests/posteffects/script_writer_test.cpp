// The state writer: golden texts, its line rules, the picture keywords on
// both sides, the round trip of random blocks and the road through the
// state-script framing and the "posteffect" command.
#include <fstream>
#include <random>

#include "core/script/interp.h"
#include "gfx/imgcache.h"
#include "mixer/modes/fader.h"
#include "posteffects/script.h"
#include "posteffects/script_table.h"
#include "tests/posteffects/pfx_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using S = posteffect_settings;
using lines_t = std::vector<std::string>;

// The first byte at which two blocks differ, for the failure message.
std::string first_difference(const S& a, const S& b) {
  const auto* x = reinterpret_cast<const uint8_t*>(&a);
  const auto* y = reinterpret_cast<const uint8_t*>(&b);
  for (size_t i = 0; i < sizeof(S); ++i)
    if (x[i] != y[i]) return "byte " + std::to_string(i) + ": " + std::to_string(x[i]) + " vs " + std::to_string(y[i]);
  return "none";
}

// The sink gets the line and no context, so lines gather in a file-wide list; whoever starts a
// write empties it first.
lines_t written;
void collect(const char* line) { written.emplace_back(line); }

// A file that can't be opened gives an empty list, not an error, which is why the callers check
// the number of lines before comparing.
lines_t golden(const char* name) {
  std::ifstream in(std::string(LV_WRITER_GOLDEN) + "/" + name);
  lines_t out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class Writer : public pfx_fixture {
 protected:
  void SetUp() override {
    pfx_fixture::SetUp();
    chains();
    written.clear();
  }
  void TearDown() override {
    // The cache is emptied before the pictures added to it are freed.
    imgcache_reset();
    for (picture& p : pics) free_loaded(&p);
    // The labels are borrowed, from literals or from a string local to a test that is gone by now,
    // so they are dropped and not freed, and before the base's reset runs.
    for (int i = 0; i < FADERMAP_MAX; ++i) fadermaps[i].label = nullptr;
    fadermap_count = 0;
    pfx_fixture::TearDown();
  }

  // Two fader maps and three cached pictures, all in the overlay list.
  void lists() {
    fadermaps[0].label = const_cast<char*>("FIRST");
    fadermaps[1].label = const_cast<char*>("SECOND");
    fadermap_count = 2;
    // Sized once before an address is handed out; growing the vector later would move the
    // pictures.
    pics.resize(3);
    const char* names[] = {"pic_a", "pic_b", "pic_c"};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(gfx_picture_alloc8(&pics[i], 1, 1));
      ASSERT_TRUE(imgcache_add(&pics[i], names[i], "test"));
    }
    // Follows the additions, because overlay_pic is an index into this list: 1, for instance, is
    // pic_b.
    pfx_overlay_list_refresh();
  }

  static lines_t write(int deck) {
    written.clear();
    source_call c = call_for(deck);
    c.write_line = collect;
    posteffects_handler(MSG_WRITE_STATE, &c);
    return written;
  }
  // Feeds lines through the message that script lines take, so the reader's clamping and
  // lower-casing apply.
  static void replay(int deck, const lines_t& lines) {
    for (const std::string& l : lines) {
      source_call c = call_for(deck);
      c.line = l.c_str();
      posteffects_handler(MSG_APPLY_LINE, &c);
    }
  }
  static void line(int deck, const std::string& l) { replay(deck, {l}); }
  static bool has(const lines_t& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  }
  // Used to show that a keyword is absent with any value; "lens" also matches "lens_level".
  static bool has_prefix(const lines_t& lines, const std::string& p) {
    for (const std::string& l : lines)
      if (l.compare(0, p.size(), p) == 0) return true;
    return false;
  }

  std::vector<picture> pics;
};

TEST_F(Writer, FreshBlockWritesTheDefaults) {
  const lines_t want = golden("script_fresh.txt");
  ASSERT_EQ(want.size(), 251u);
  EXPECT_EQ(write(1), want);
}

// Every switch on and a value of its own in every field, so a line that shows
// the wrong field or list is seen.
void all_on(S& s) {
  s.allfx_on = 0, s.plusfx_on = 1, s.plusfx_pos = 2;
  // Turning strobo on sets strobo_fade_dir to 1 in the reader, and zoom2x does the same with
  // zoom2x_dir. The block holds those same values, because no line of their own restores them and
  // the read-back compares whole blocks.
  s.nega = 1, s.strobo = 1, s.strobo_fade_dir = 1, s.strobo_delay = 3, s.strobo_xfd = 1;
  s.flip_hor = s.flip_ver = s.mirror_hor = s.mirror_ver = s.mirror_hor_cross = s.mirror_ver_cross = 1;
  s.zoom = 1, s.zoom_size = 4, s.zoom_aa = 1, s.zoom_size_gen = 2;
  s.zoom2x = 1, s.zoom2x_dir = 1, s.zoom2x_mouse = 0, s.zoom2x_pos_x = 5, s.zoom2x_pos_y = 6;
  s.mosaic = 1, s.mosaic_type = 1, s.mosaic_size = 7, s.mosaic_size_gen = 3;
  s.mosaic816 = 1, s.mosaic816_type = 4;
  s.vectorize = 1, s.vectorize_level = 201, s.vectorize_level_gen = 4, s.vectorize_type = 0;
  s.blur = 1, s.blur_size = 2;
  s.pos_x = 8, s.pos_y = 9, s.pos_gen = 0, s.shift_x = -10, s.shift_y = 11, s.shift_delay = 12;
  s.gray = 1;
  s.trashhold = 1, s.trashhold_mix = 1, s.trashhold_level = 13, s.trashhold_level_gen = 5;
  s.high_color_r = 14, s.high_color_g = 15, s.high_color_b = 16;
  s.low_color_r = 17, s.low_color_g = 18, s.low_color_b = 19;
  s.posterize = 1, s.posterize_level = 20, s.posterize_level_gen = 6;
  s.dither = 1, s.dither_type = 3, s.dither_level = 21, s.dither_level_gen = 12;
  s.lens_twirl = 1, s.lens_twirl_mode = 1;
  s.font = 1, s.font_face = 2, s.font_mix = 1;
  s.hue = 1, s.hue_level = 300, s.hue_level_gen = 34;
  // 190 is one below the 191 that is written as "red_75%", so it takes the plain red_level line.
  s.red_level = 190, s.red_level_gen = 56, s.green_level = 63, s.green_level_gen = 1;
  s.blue_level = 127, s.blue_level_gen = 2;
  s.vertical3d = 1, s.vertical3d_type = 4, s.vertical3d_size = 23, s.vertical3d_size_gen = 3;
  s._3dsphere = 1, s._3dsphere_type = 1, s._3dsphere_size = 24, s._3dsphere_size_gen = 4;
  s.emboss = 1, s.emboss_type = 1, s.emboss_level = 25, s.emboss_x = -26, s.emboss_y = 27;
  s.difference = 1, s.difference_type = 2;
  s.luma_pixel = 1, s.luma_pixel_type = 3, s.luma_pixel_size = 28, s.luma_pixel_size_gen = 5;
  s.luma_blur = 1, s.luma_blur_type = 2, s.luma_blur_size = 29, s.luma_blur_size_gen = 6;
  s.emboss_blur = 1, s.emboss_blur_size = 30, s.emboss_blur_size_gen = 1;
  s.pixelate_interpol = 1, s.pixelate_interpol_size = 31, s.pixelate_interpol_size_gen = 2;
  s.offset = 1, s.offset_antialias = 0, s.offset_map = 1, s.offset_level = 32, s.offset_level_gen = 3;
  s.gausian = 1, s.gausian_size = 33, s.gausian_type = 2, s.gausian_size_gen = 4;
  s.modulo = 1, s.modulo_type = 0;
  s.countour = 1, s.countour_type = 5, s.countour_step = 34, s.countour_step_gen = 5;
  s.feedback = 1, s.feedback_fader = 9, s.feedback_level = 35, s.feedback_level_dir = 1, s.feedback_level_gen = 6;
  s.merge = 1, s.merge_fader = 8, s.merge_level = 36, s.merge_level_dir = 1, s.merge_level_gen = 1;
  s.merge_swap = 1;
  s.gamma = 1, s.gamma_level = 37, s.gamma_level_gen = 2;
  // The reader sets both frame fields from one number, so they have to be equal here.
  s.gapper = 1, s.gapper_frames = s.gapper_frames_next = 38, s.gapper_xfd = 0;
  s.saturation = 1, s.saturation_level = 39, s.saturation_level_gen = 3;
  s._3dplane = 1, s._3dplane_angle_x = 40, s._3dplane_angle_y = 41, s._3dplane_angle_z = 42;
  // The angle generator must be on: with it at 0 the control field isn't written and couldn't be
  // read back.
  s._3dplane_angle_gen = 4, s._3dplane_angle_control = 0, s._3dplane_scale = 43;
  s._3dplane_pos_x = -44, s._3dplane_pos_y = 45;
  s.raster = 1, s.raster_type = 7;
  s.stretch = 1, s.stretch_type = 3, s.stretch_level = 46, s.stretch_level_gen = 5;
  s.tile = 1, s.tile_size = 47, s.tile_size_gen = 6;
  s.copper = 1, s.copper_type = 6, s.copper_level = 48, s.copper_level_gen = 1, s.copper_shade = 1;
  s.kaleido = 1, s.kaleido_type = 1, s.kaleido_size = 49, s.kaleido_size_gen = 2, s.kaleido_rot = -50;
  s.kaleido_pos_x = 51, s.kaleido_pos_y = -52;
  s.histodistort = 1, s.histodistort_level = 310, s.histodistort_level_gen = 3;
  s.anaglyph = 1, s.anaglyph_level = 53, s.anaglyph_level_gen = 4, s.anaglyph_type = 1;
  s.median = 1, s.median_type = 1, s.median_level = 54, s.median_level_gen = 5;
  s.crt = 1, s.crt_type = 2, s.sharpen = 1, s.pixel_sort = 1, s.pixel_sort_type = 3;
  s.rgb_split = 1, s.rgb_split_level = 55, s.rgb_split_level_type = 2, s.rgb_split_level_gen = 6;
  s.rgb_split_rx = 1000, s.rgb_split_ry = -1001, s.rgb_split_r_gen = 1, s.rgb_split_r_wrap = 1;
  s.rgb_split_gx = 1002, s.rgb_split_gy = -1003, s.rgb_split_g_gen = 2, s.rgb_split_g_wrap = 1;
  s.rgb_split_bx = 1004, s.rgb_split_by = -1005, s.rgb_split_b_gen = 3, s.rgb_split_b_wrap = 1;
  s.grad_map = 1, s.grad_map_pic = 1, s.grad_map_inv = 1, s.grad_map_level = 56, s.grad_map_level_dir = 1;
  s.grad_map_level_gen = 4, s.grad_map_fader = 7;
  s.grad_high_color_r = 57, s.grad_high_color_g = 58, s.grad_high_color_b = 59;
  s.grad_low_color_r = 60, s.grad_low_color_g = 61, s.grad_low_color_b = 62;
  s.grad_interval = 63, s.grad_interval_pos = 64, s.grad_interval_type = 4;
  s.grad_interval_gen = 5, s.grad_interval_pos_gen = 6;
  s.overlay = 1, s.overlay_pic = 2, s.overlay_fader = 10, s.overlay_level = 65, s.overlay_level_dir = 1;
  s.overlay_level_gen = 1, s.overlay_pic_len = 66, s.overlay_pic_len_gen = 2;
  s.overlay_pos_x = -67, s.overlay_pos_y = 68, s.overlay_pos_gen = 34;
  s.block_swap = 1, s.block_swap_size = 69, s.block_swap_size_gen = 3, s.block_swap_type = 2;
  s.block_swap_rand = 70, s.block_swap_rand_gen = 4, s.block_swap_rand_type = 1, s.block_swap_rand_seed = 71;
  s.gpf_on = 1, s.gpf_fill = 1, s.gpf_shader = 4, s.gpf_alfa = 72, s.gpf_pixel_start_dist = 73;
  s.gpf_pixel_dist = 74, s.gpf_pixel_similiar = 75, s.gpf_angle_start = 76, s.gpf_angle_start_rand = 77;
  s.gpf_arc_length = 78, s.gpf_dist_fade = 79, s.gpf_steps = 4000, s.gpf_walk_steps = 400;
  // Values step with n so that a line taken from the wrong generator shows. They stay within the
  // reader's limits, wave at most 7 for instance, or the read-back would clamp them.
  for (int n = 0; n < PFX_GENS; ++n) {
    param_gen& g = s.gen[n];
    g.wave = n + 1, g.rand = 10 + n, g.sin = 20 + n, g.freq = 30 + n, g.off = 40 + n, g.len = 50 + n;
    g.inv = 1, g.neg = uint8_t(n % 2), g.hold = 60 + n;
  }
  // x rises and y falls with the index, so swapped coordinates show; both stay in 0 to 360.
  for (int i = 0; i < PFX_EFFECTS; ++i) s.pipeline_pos[i] = {i, 360 - i};
}

TEST_F(Writer, EverySwitchOnWritesEveryLineFromItsOwnField) {
  lists();
  // all_on's indices must exist, or reading back would clamp or skip them: font_face 2 needs three
  // fonts, offset_map 1 two maps, grad_map_pic 1 two labels and overlay_pic 2 three pictures.
  pfx.pfx_font_count = 3;
  pfx.pfx_offset_map_count = 2;
  pfx.twirl_level = 22;
  pfx.lens_level = 99;
  all_on(*block(1));
  const lines_t want = golden("script_all_on.txt");
  ASSERT_EQ(want.size(), 354u);
  const lines_t got = write(1);
  EXPECT_EQ(got, want);

  // And it reads back.
  pfx.twirl_level = 5;
  // twirl_level was moved off 22 so that the 22 checked at the end can come only from the lines.
  // Mode 1 writes twirl's strength and not the lens's.
  replay(2, got);
  S expect = *block(1);
  EXPECT_EQ(std::memcmp(block(2), &expect, sizeof expect), 0) << first_difference(*block(2), expect);
  EXPECT_EQ(pfx.twirl_level, 22);
}

TEST_F(Writer, LineRules) {
  S& s = *block(1);
  s.red_level = 191;
  EXPECT_TRUE(has(write(1), "red_75%"));
  s.red_level = 190;
  EXPECT_TRUE(has(write(1), "red_level,190"));

  pfx.lens_level = pfx.twirl_level = 77;
  s.lens_twirl_mode = 1;
  // With the switch off neither keyword is written, whatever the strengths; with it on, just the
  // one the mode names.
  const lines_t off = write(1);
  for (const char* w : {"lens", "twirl"}) {
    EXPECT_FALSE(has_prefix(off, w)) << w;
  }
  s.lens_twirl = 1;
  s.lens_twirl_mode = 0;
  const lines_t lens = write(1);
  EXPECT_TRUE(has(lens, "lens"));
  EXPECT_TRUE(has(lens, "lens_level,77"));
  EXPECT_FALSE(has_prefix(lens, "twirl"));

  s._3dplane_angle_control = 0;
  EXPECT_FALSE(has_prefix(write(1), "3dplane_angle_control"));

  // A switch field of 100 is written as it is, and "zoom,100" reads back as size 100 with the
  // switch on. The size still ends at 30 because the zoom_size line follows the zoom line.
  s.zoom = 100;
  s.zoom_size = 30;
  EXPECT_TRUE(has(write(1), "zoom,100"));
  replay(2, write(1));
  EXPECT_EQ(block(2)->zoom, 1);
  EXPECT_EQ(block(2)->zoom_size, 30);

  // An index past its list has no word, so the line ends at its comma.
  s.mosaic_type = 3;   // option index past its list
  s.stretch_type = 9;  // word index past its list
  const lines_t past = write(1);
  EXPECT_TRUE(has(past, "mosaic_type,"));
  EXPECT_TRUE(has(past, "stretch_type,"));
  // Sets both to values first, to show how an empty word reads: an option list goes back to 0, a
  // word list keeps what it had.
  line(2, "mosaic_type,hor");
  line(2, "stretch_type,ver");
  line(2, "mosaic_type,");
  line(2, "stretch_type,");
  EXPECT_EQ(block(2)->mosaic_type, 0);
  EXPECT_EQ(block(2)->stretch_type, 1);

  // pos_gen 0 must come back as 0, not as mode 1.
  s.pos_gen = 0;
  EXPECT_TRUE(has(write(1), "pos_gen,off"));
  replay(2, write(1));
  EXPECT_EQ(block(2)->pos_gen, 0);
}

TEST_F(Writer, WriterWithoutBlockOrSinkWritesNothing) {
  source_call c = call_for(1);
  posteffects_handler(MSG_WRITE_STATE, &c);  // no write_line
  c.write_line = collect;
  c.state = nullptr;
  posteffects_handler(MSG_WRITE_STATE, &c);
  EXPECT_TRUE(written.empty());
}

TEST_F(Writer, PictureKeywordsTakeIndexOrName) {
  lists();
  // Index 3 is held at the last of the two maps, 1.
  line(1, "grad_map_pic,3");
  EXPECT_EQ(block(1)->grad_map_pic, 1);
  line(1, "grad_map_pic,first");  // labels are upper case; lines arrive lower-cased
  EXPECT_EQ(block(1)->grad_map_pic, 0);
  line(1, "grad_map_pic,-4");
  EXPECT_EQ(block(1)->grad_map_pic, 0);
  {
    log_capture cap;
    line(1, "grad_map_pic,SECOND");
    EXPECT_EQ(block(1)->grad_map_pic, 1);
    // An unknown name logs and keeps the field, though no grad_map line was sent before it;
    // overlay_pic below logs only after the "overlay" line.
    line(1, "grad_map_pic,abc");
    EXPECT_EQ(block(1)->grad_map_pic, 1);
    EXPECT_EQ(cap.messages(), lines_t{"Posteffects grad map: offset map image abc not found"});
  }
  line(1, "overlay_pic,2");
  EXPECT_EQ(block(1)->overlay_pic, 2);
  line(1, "overlay_pic,");
  EXPECT_EQ(block(1)->overlay_pic, 0);
  {
    log_capture cap;
    line(1, "overlay_pic,abc");  // overlay off: quiet
    EXPECT_TRUE(cap.messages().empty());
    line(1, "overlay");
    line(1, "overlay_pic,abc");
    EXPECT_EQ(cap.messages(), lines_t{"Posteffects overlay map: image abc not found"});
    EXPECT_EQ(block(1)->overlay_pic, 0);
  }
  line(1, "overlay_pic,pic_b");
  EXPECT_EQ(block(1)->overlay_pic, 1);
  // imgcache_find marked pic_b used; the others were never found by name.
  log_capture cap;
  // pic_c was set above by its index 2, and an index doesn't mark a picture as used.
  imgcache_report_unused();
  EXPECT_EQ(cap.messages(), (lines_t{"img cache: pic_a is unused", "img cache: pic_c is unused"}));
}

TEST_F(Writer, EmptyListsLeaveFieldsAndWriteNoPictureLine) {
  S& s = *block(1);
  // Values past the empty lists, so a line that clamped or cleared them would show in the
  // comparison.
  s.font_face = 4;
  s.offset_map = 5;
  s.grad_map_pic = 6;
  s.overlay_pic = 7;
  const S before = s;
  for (const char* l : {"font_face,3", "offset_map,1", "grad_map_pic,1", "overlay_pic,1", "overlay_pic,x"}) {
    line(1, l);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << l;
  }
  // The value of "font" is a face: the switch still goes on when there are no fonts, and the face
  // stays.
  line(1, "font,3");
  EXPECT_EQ(s.font, 1);
  EXPECT_EQ(s.font_face, 4);
  const lines_t out = write(1);
  EXPECT_FALSE(has_prefix(out, "grad_map_pic"));
  // The comma matters: overlay_pic_len lines are still written, and would match without it.
  EXPECT_FALSE(has_prefix(out, "overlay_pic,"));

  // With one map loaded the highest index is 0, so 3 is held there and replaces the 5.
  pfx.pfx_offset_map_count = 1;
  line(1, "offset_map,3");
  EXPECT_EQ(s.offset_map, 0);
}

TEST_F(Writer, LongNamesAreWrittenWholeAndReadBack) {
  const std::string name(200, 'q');
  std::string label(200, 'Q');
  fadermaps[0].label = const_cast<char*>("FIRST");
  fadermaps[1].label = label.data();
  fadermap_count = 2;
  picture pic{};
  ASSERT_TRUE(gfx_picture_alloc8(&pic, 1, 1));
  ASSERT_TRUE(imgcache_add(&pic, name.c_str(), "test"));
  // The copy puts the pixels in TearDown's care.
  pics.push_back(pic);
  pfx_overlay_list_refresh();
  block(1)->grad_map_pic = 1;
  block(1)->overlay_pic = 0;
  const lines_t out = write(1);
  EXPECT_TRUE(has(out, "grad_map_pic," + label));
  EXPECT_TRUE(has(out, "overlay_pic," + name));
  // Start values the lines must change; 5 is also past the one-picture list.
  block(2)->grad_map_pic = 0;
  block(2)->overlay_pic = 5;
  replay(2, out);
  EXPECT_EQ(block(2)->grad_map_pic, 1);
  EXPECT_EQ(block(2)->overlay_pic, 0);
}

// Random blocks within the script's ranges, from the keyword rows.
class RoundTrip : public Writer {
 protected:
  // A fixed seed, so a failing block fails again on the next run with the same standard library;
  // the distribution's results may differ between libraries.
  std::mt19937 rng{2026};
  int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }
  // Entries are separated by '|', so "a|b|c" has two bars and three entries.
  static int32_t list_size(const char* list) { return int32_t(std::count(list, list + std::strlen(list), '|')) + 1; }
  static int32_t hi_of(const pfx_arg& a) {
    // The HI_ codes stand for limits known only at run time; other values are the limit itself.
    // With no fonts or maps the result is -1, an upper end pick() can't use with a lower end of 0,
    // so a test sets the counts first.
    switch (a.hi) {
      case HI_WIDTH_1: return gfx_frame_width - 1;
      case HI_HEIGHT_1: return gfx_frame_height - 1;
      case HI_HEIGHT: return gfx_frame_height;
      case HI_FONTS_1: return pfx.pfx_font_count - 1;
      case HI_MAPS_1: return pfx.pfx_offset_map_count - 1;
      default: return a.hi;
    }
  }
  void random_arg(S& s, const pfx_arg& a) {
    // No size means the argument has no field of its own to set.
    if (!a.field.size) return;
    static const int32_t modes[] = {0, 1, 2, 3, 4, 5, 6, 12, 34, 56};
    switch (a.form) {
      case ARG_NUMBER: pfx_field_set(&s, a.field, pick(a.lo, hi_of(a))); break;
      case ARG_BOOL: pfx_field_set(&s, a.field, pick(0, 1)); break;
      case ARG_WORDS:
      case ARG_OPTIONS: pfx_field_set(&s, a.field, pick(0, list_size(a.list) - 1)); break;
      // The 9 is the last index of modes and must follow its length.
      case ARG_GEN: pfx_field_set(&s, a.field, modes[pick(0, 9)]); break;
      default: break;
    }
  }
  void random_block(S& s) {
    // Drawing from the keyword rows means a new keyword joins the test by itself, if its arguments
    // have one of the forms random_arg knows. A row with a null word ends the table.
    for (const pfx_keyword* k = pfx_keywords; k->word; ++k) {
      if (k->sw) pfx_field_set(&s, k->sw_field, pick(0, 1));
      for (const pfx_arg& a : k->arg) random_arg(s, a);
    }
    // Set by hand after the rows, so these draws stand. The picture indices fit the two labels and
    // three pictures of lists(), which must run first.
    s.allfx_on = uint8_t(pick(0, 1));
    s.plusfx_on = uint8_t(pick(0, 1));
    s.lens_twirl = uint8_t(pick(0, 1));
    s.lens_twirl_mode = uint8_t(pick(0, 1));
    s.grad_map_pic = pick(0, 1);
    s.overlay_pic = pick(0, 2);
    for (int n = 0; n < PFX_GENS; ++n)
      for (const pfx_gen_field* g = pfx_gen_fields; g->name; ++g)
        pfx_field_set(&s, pfx_gen_field_of(n, *g), pick(0, g->hi));
    for (pfx_position& p : s.pipeline_pos) p = {pick(0, 360), pick(0, 360)};
  }
};

TEST_F(RoundTrip, RandomBlocksComeBackInEveryWrittenField) {
  lists();
  pfx.pfx_font_count = 5;
  pfx.pfx_offset_map_count = 3;
  for (int i = 0; i < 1000; ++i) {
    S& s = *block(1);
    pfx_settings_defaults(&s, gfx_frame_width, gfx_frame_height);
    random_block(s);
    const int32_t lens = pick(0, 255), twirl = pick(0, 255);
    pfx.lens_level = lens;
    pfx.twirl_level = twirl;
    const lines_t out = write(1);
    // -1 lies outside the drawn range 0 to 255, so the strength checked below has to come from the
    // lines.
    pfx.lens_level = pfx.twirl_level = -1;
    // A field that no line writes keeps its 0x5a bytes and fails the comparison, unless it is one
    // of those copied over below.
    std::memset(block(2), 0x5a, sizeof(S));
    replay(2, out);
    S got = *block(2);
    // Fields the reader sets only through another line.
    got.strobo_fade_dir = s.strobo_fade_dir;
    got.zoom2x_dir = s.zoom2x_dir;
    got.gapper_frames_next = s.gapper_frames_next;
    if (!s.plusfx_on) got.plusfx_pos = s.plusfx_pos;  // written only while on
    if (!s.lens_twirl) got.lens_twirl_mode = s.lens_twirl_mode;
    if (!s._3dplane_angle_gen) got._3dplane_angle_control = s._3dplane_angle_control;
    ASSERT_EQ(std::memcmp(&got, &s, sizeof s), 0) << "block " << i << ", " << first_difference(got, s);
    // The other strength isn't written and stays -1.
    if (s.lens_twirl) {
      ASSERT_EQ(s.lens_twirl_mode ? pfx.twirl_level : pfx.lens_level, s.lens_twirl_mode ? twirl : lens);
    }
  }
}

// Deck 1's state framed as the state script frames it, then fed to deck 2
// through the "posteffect" command.
TEST_F(Writer, StateScriptLinesRestoreAnotherDeck) {
  lists();
  pfx.pfx_font_count = 3;
  pfx.pfx_offset_map_count = 2;
  all_on(*block(1));
  std::string script;
  // Framed as command, deck, line: deck 1 is "up".
  for (const std::string& l : write(1)) script += "posteffect,up," + l + "\r\n";

  for (size_t at = 0; at < script.size();) {
    const size_t end = script.find("\r\n", at);
    std::string l = script.substr(at, end - at);
    at = end + 2;
    const size_t comma = l.find(',');
    std::string cmd = l.substr(0, comma);
    // Swaps the deck and keeps the rest from the second comma: "posteffect,up,zoom,1" becomes
    // command "posteffect" with "right,zoom,1", and "right" is deck 2.
    std::string args = "right" + l.substr(l.find(',', comma + 1));
    event_record r{};
    // exec_record gets pointers into cmd and args, so both must outlive the call.
    r.cmd = cmd.data();
    r.args = args.data();
    exec_record(&r);
  }
  EXPECT_EQ(std::memcmp(block(2), block(1), sizeof(S)), 0) << first_difference(*block(2), *block(1));
}

}  // namespace
