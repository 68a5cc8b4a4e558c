// Post-effect pages SET 1-3: what each value widget edits, and the
// callbacks of the previews, resets, selectors and buttons.
#include <algorithm>
#include <set>

#include "posteffects/pipeline.h"
#include "gui/windows/pfx_build.h"
#include "tests/gui/windows/pfx_windows_fixture.h"

namespace {

using PfxSets = PfxWindowsTest;

// LAMP: a click on a generator link's switch, four cells after its name.
enum act : uint8_t { CLICK, WHEEL, LAMP };

// A widget's cell, how it is used, and the writer keyword of the field it
// edits (with "|" the further words the writer derives from the field);
// window-only fields name their byte instead.
struct binding {
  // Index into page_keys: 0, 1 and 2 stand for SET 1, SET 2 and SET 3.
  int page;
  int col, row;
  act action;
  // Null marks a window-only field. The writer's output must then stay the same, and only_group
  // and only_byte say which byte has to change.
  const char* keyword;
  int only_group;  // 3: window_only_3, 4: window_only_4a, 5: window_only_4b, 0 none
  int only_byte;
};

// Rows do not depend on each other, because the loop puts the whole block back after each one. A
// new row needs the widget's cell and the first word of the line the writer prints for its field.
const binding bindings[] = {
    {0, 33, 3, CLICK, "nega", 0, 0},
    {0, 33, 5, CLICK, "strobo", 0, 0},
    {0, 43, 5, WHEEL, "strobo_delay", 0, 0},
    {0, 2, 3, WHEEL, "red_level|red_on", 0, 0},  // the bar
    {0, 13, 3, WHEEL, "green_level|green_on", 0, 0},
    {0, 23, 4, LAMP, "blue_level_gen", 0, 0},
    {0, 33, 11, CLICK, "blur", 0, 0},
    {0, 33, 14, WHEEL, "blur_size", 0, 0},
    {0, 6, 13, WHEEL, "zoom2x_pos_x", 0, 0},
    {0, 17, 15, WHEEL, "zoom_size", 0, 0},
    {0, 24, 9, CLICK, "mirror_ver", 0, 0},
    {0, 33, 20, CLICK, "emboss_type", 0, 0},  // the second item
    {0, 41, 25, WHEEL, "emboss_y", 0, 0},
    {0, 22, 20, WHEEL, "pos_y", 0, 0},
    {0, 22, 27, WHEEL, "shift_delay", 0, 0},
    {0, 21, 30, CLICK, "mosaic_type", 0, 0},
    {0, 21, 36, CLICK, "mosaic816_type", 0, 0},
    {0, 9, 25, CLICK, "trashhold_mix", 0, 0},
    {0, 4, 30, CLICK, "dither_type", 0, 0},
    {0, 1, 37, WHEEL, "posterize_level", 0, 0},
    {0, 10, 41, WHEEL, "offset_map", 0, 0},
    {0, 37, 41, CLICK, "feedback_fader", 0, 0},
    {0, 33, 37, CLICK, "raster_type", 0, 0},
    {0, 17, 41, CLICK, "font_face", 0, 0},
    {1, 33, 7, WHEEL, "merge_level", 0, 0},
    {1, 37, 4, CLICK, "merge_level_dir", 0, 0},
    {1, 1, 14, WHEEL, "gapper_frames", 0, 0},
    {1, 4, 11, CLICK, "gapper", 0, 0},
    {1, 1, 4, WHEEL, "hue_level", 0, 0},
    {1, 41, 41, WHEEL, "kaleido_rot", 0, 0},
    {1, 21, 2, CLICK, "vectorize_type", 0, 0},
    {1, 21, 22, CLICK, "copper_type", 0, 0},
    {1, 33, 21, WHEEL, "gamma_level", 0, 0},
    {1, 33, 28, WHEEL, "3dplane_angle_z", 0, 0},  // the axis starts at z
    {1, 37, 26, CLICK, "3dplane_angle_control", 0, 0},
    {1, 22, 43, CLICK, "3dsphere_type", 0, 0},
    {1, 17, 19, WHEEL, "anaglyph_level", 0, 0},
    {2, 1, 4, WHEEL, "median_level", 0, 0},
    {2, 1, 8, CLICK, "pixel_sort_type", 0, 0},
    {2, 6, 27, WHEEL, "rgb_split_gy", 0, 0},
    {2, 6, 30, CLICK, "rgb_split_b_wrap", 0, 0},
    {2, 17, 28, WHEEL, "grad_interval", 0, 0},
    {2, 25, 30, LAMP, "grad_interval_pos_gen", 0, 0},
    {2, 22, 3, WHEEL, "grad_map_pic", 0, 0},
    {2, 38, 4, WHEEL, "overlay_pic_len", 0, 0},
    {2, 37, 7, CLICK, "overlay_fader", 0, 0},
    {2, 38, 15, WHEEL, "overlay_pos_y", 0, 0},
    {2, 37, 37, WHEEL, "block_swap_rand_seed", 0, 0},
    {2, 33, 44, WHEEL, "block_swap_size", 0, 0},
    {0, 9, 49, WHEEL, "gen", 0, 0},  // GN1's sin field
    {1, 3, 48, WHEEL, "gen", 0, 0},  // GN3's sin bar
    {2, 29, 51, WHEEL, "gen", 0, 0},  // GN6's hold field
    {2, 17, 13, CLICK, nullptr, 3, VG_ON},
    {2, 17, 24, WHEEL, nullptr, 3, VG_LEVEL},
    {2, 21, 20, CLICK, nullptr, 3, VG_MIX},
    {2, 22, 15, WHEEL, nullptr, 3, VG_MAP},
    {2, 5, 36, WHEEL, nullptr, 4, CR_BRT},  // the bar
    {2, 17, 39, WHEEL, nullptr, 4, CR_COL},
    {2, 25, 43, LAMP, nullptr, 4, KEY_HI_GEN},
    {2, 17, 45, WHEEL, nullptr, 4, KEY_FAD},
    {2, 33, 23, CLICK, nullptr, 5, PUSH_G},
    {2, 38, 24, CLICK, nullptr, 5, PUSH_B_SRC},
};

// The keyword is the text before the first comma. A line without a comma, such as init, comes back
// whole, since find then returns npos and substr takes everything.
std::string word_of(const std::string& line) { return line.substr(0, line.find(',')); }

// Finds out what a widget edits without naming the field: it compares the block's bytes and the
// writer's lines before and after one action. The bytes show that something changed, and the lines
// show which keyword it was.
TEST_F(PfxSets, EachWidgetEditsTheFieldItShows) {
  // Scan codes of F9, F10 and F11, which bring up SET 1, SET 2 and SET 3.
  const uint8_t page_keys[3] = {0x43, 0x44, 0x57};
  // The writer names the axis control only with the angle linked.
  pfx_fixture::block(0)->_3dplane_angle_gen = 3;
  for (const binding& b : bindings) {
    SCOPED_TRACE(std::string(b.keyword ? b.keyword : "window-only") + " at " + std::to_string(b.col) + "," +
                 std::to_string(b.row) + " page " + std::to_string(b.page));
    key(page_keys[b.page]);
    posteffect_settings* s = pfx_fixture::block(0);
    // Some widgets start at an end of their range: step the other way too.
    const posteffect_settings before = *s;
    // The writer's lines are taken before the action, as the second half of the snapshot; the
    // bytes alone could not tell which keyword a change belongs to.
    const std::vector<std::string> lines = lines_of(s);
    const int x = page_x(b.col) + 4, y = page_y(b.row) + 4;
    if (b.action == CLICK) click(x, y);
    else if (b.action == LAMP) click(x + 32, y);
    else wheel(x, y, 1);
    if (std::memcmp(&before, s, sizeof before) == 0 && b.action == WHEEL) wheel(x, y, -1);
    // Byte comparison also catches window-only fields, which the writer does not print. A widget
    // that ignored the action stops here, before the keyword checks could give a misleading
    // result.
    ASSERT_NE(std::memcmp(&before, s, sizeof before), 0);
    const std::vector<std::string> after = lines_of(s);
    // The difference is taken both ways. A changed value shows up as a new line and a lost one,
    // which the set folds into one word; a line that appears or vanishes altogether is found by
    // just one of the two loops.
    std::set<std::string> changed;
    for (const std::string& l : after)
      if (std::find(lines.begin(), lines.end(), l) == lines.end()) changed.insert(word_of(l));
    for (const std::string& l : lines)
      if (std::find(after.begin(), after.end(), l) == after.end()) changed.insert(word_of(l));
    if (b.keyword) {
      const std::string words = b.keyword;
      // The first word has to change. The words after "|" are merely allowed to, since a derived
      // word need not move with every step.
      EXPECT_TRUE(changed.count(word_of(words.substr(0, words.find('|')))));
      // Bars on both sides make this a whole-word search: "|red_on|" is found in
      // "|red_level|red_on|", while "|red|" would not be.
      for (const std::string& w : changed) EXPECT_NE(("|" + words + "|").find("|" + w + "|"), std::string::npos) << w;
    } else {
      EXPECT_TRUE(changed.empty());
      // Group 5 is the fall-through case. Rows without a keyword carry 3, 4 or 5, so a new group
      // needs its own branch here and in the two choices below.
      const uint8_t* was = b.only_group == 3 ? before.window_only_3
                           : b.only_group == 4 ? before.window_only_4a
                                               : before.window_only_4b;
      const uint8_t* now = b.only_group == 3 ? s->window_only_3 : b.only_group == 4 ? s->window_only_4a : s->window_only_4b;
      const size_t size = b.only_group == 3 ? sizeof s->window_only_3
                          : b.only_group == 4 ? sizeof s->window_only_4a
                                              : sizeof s->window_only_4b;
      // Exactly one byte of the group may differ, the one at only_byte. A widget that also touched
      // its neighbour fails with that neighbour's index.
      for (size_t i = 0; i < size; i++) EXPECT_EQ(now[i] != was[i], int(i) == b.only_byte) << i;
    }
    *s = before;
  }
}

TEST_F(PfxSets, GeneratorLinksStoreTheirOwnSourceCodes) {
  // Switching a link on stores the parameter's first own source.
  struct link_case {
    int page, col, row;
    uint8_t posteffect_settings::*field;
    uint8_t code;
  };
  // The stored code is neither a plain 1 nor the link's place on the page: the same kind of click
  // gives 1, 12, 3, 56 or 6, depending on the parameter.
  const link_case cases[] = {
      {0, 23, 2, &posteffect_settings::red_level_gen, 1},
      {0, 22, 21, &posteffect_settings::pos_gen, 12},
      {1, 9, 1, &posteffect_settings::hue_level_gen, 3},
      {2, 6, 23, &posteffect_settings::rgb_split_r_gen, 56},
      {2, 25, 30, &posteffect_settings::grad_interval_pos_gen, 6},
  };
  const uint8_t page_keys[3] = {0x43, 0x44, 0x57};
  for (const link_case& c : cases) {
    key(page_keys[c.page]);
    // Adding four columns moves from the link's name to its switch.
    click_cell(c.col + 4, c.row);
    EXPECT_EQ(pfx_fixture::block(0)->*c.field, c.code) << c.col << "," << c.row;
  }
}

TEST_F(PfxSets, GeneratorPanelsEditTheirPagesGenerators) {
  struct gen_case {
    int page, col, row;
    act action;
    int gen;
    int32_t param_gen::*field;
    int32_t start, expected;  // expected -1: above the start (a bar's step)
  };
  // Page p shows generators 2p and 2p + 1, so SET 3 edits gen[4] and gen[5]. The starts cover a
  // plain step, a wave wrapping from 3 to 0, and freq held at its top of 128.
  const gen_case cases[] = {
      {0, 9, 49, WHEEL, 0, &param_gen::sin, 10, 11},
      {0, 33, 49, CLICK, 1, &param_gen::wave, 0, 1},     // GN2's wave name steps
      {1, 13, 49, CLICK, 2, &param_gen::wave, 3, 0},     // trg back to sin
      {1, 29, 50, WHEEL, 3, &param_gen::freq, 128, 128},  // freq stops at 128
      {2, 9, 51, WHEEL, 4, &param_gen::hold, 0, 1},
      {2, 27, 48, WHEEL, 5, &param_gen::hold, 5, -1},     // GN6's hold bar
  };
  const uint8_t page_keys[3] = {0x43, 0x44, 0x57};
  for (const gen_case& c : cases) {
    key(page_keys[c.page]);
    param_gen* g = pfx_fixture::block(0)->gen;
    g[c.gen].*c.field = c.start;
    // Taken after the start value is written, so that the widget's action is the one difference
    // left to find.
    const posteffect_settings before = *pfx_fixture::block(0);
    const int x = page_x(c.col) + 4, y = page_y(c.row) + 4;
    if (c.action == CLICK) click(x, y);
    else wheel(x, y, 1);
    if (c.expected < 0) EXPECT_GT(g[c.gen].*c.field, c.start) << c.col << "," << c.row;
    else EXPECT_EQ(g[c.gen].*c.field, c.expected) << c.col << "," << c.row;
    // Nothing else of the block moved.
    posteffect_settings now = *pfx_fixture::block(0);
    // The edited field is set back in a copy, which lets memcmp compare the rest of the block, the
    // other generators included.
    now.gen[c.gen].*c.field = before.gen[c.gen].*c.field;
    EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0) << c.col << "," << c.row;
    *pfx_fixture::block(0) = before;
  }
}

TEST_F(PfxSets, ZoomTwoXPreviewTakesTheFrameCorner) {
  for (const auto& f : {std::pair{640, 480}, std::pair{1280, 720}}) {
    open(1280, 720, f.first, f.second);
    pfx_fixture::block(0)->zoom2x_mouse = 0;
    render();
    // The preview is 32 by 24, so (31, 23) is its last pixel and must reach the frame's last one,
    // 639 at a width of 640. Multiplying by 640 / 32 would stop at 620.
    pointer(page_x(1) + 31, page_y(13) + 23, 1, 1);
    EXPECT_EQ(pfx_fixture::block(0)->zoom2x_pos_x, f.first - 1);
    EXPECT_EQ(pfx_fixture::block(0)->zoom2x_pos_y, f.second - 1);
    pointer(page_x(1), page_y(13), 1);
    EXPECT_EQ(pfx_fixture::block(0)->zoom2x_pos_x, 0);
    // With the pointer mode on the preview leaves the place alone.
    pfx_fixture::block(0)->zoom2x_mouse = 1;
    // The middle of the preview would give a place well away from 0, so a 0 afterwards shows that
    // the click was ignored.
    pointer(page_x(1) + 16, page_y(13) + 12, 1);
    EXPECT_EQ(pfx_fixture::block(0)->zoom2x_pos_x, 0);
  }
  // The box outlined at the place's sixteenth of the frame.
  pfx_fixture::block(0)->zoom2x_pos_x = 1279;
  pfx_fixture::block(0)->zoom2x_pos_y = 0;
  pfx_chain_get(0);
  render();
  const picture& p = pfxw.zoom_preview;
  // Pixels are indexed as row * 32 + column. With x at its far end and y at 0 the box fills the
  // upper right quarter, columns 16 to 31 and rows 0 to 11: two opposite corners are 128 and a
  // point inside is 64.
  EXPECT_EQ(p.pixels[0 * 32 + 16], 128);
  EXPECT_EQ(p.pixels[11 * 32 + 31], 128);
  EXPECT_EQ(p.pixels[5 * 32 + 20], 64);
}

TEST_F(PfxSets, PreviewWheelsWrapWithinTheLoadedLists) {
  struct wheel_case {
    int page, col, row;
    int32_t posteffect_settings::*field;
    int32_t start, steps, expected;
  };
  // The lists hold 2 offset maps, 3 gradient maps and 4 pictures. Four steps down from gradient
  // map 0 go 2, 1, 0, 2, so a wheel turn longer than the list has to wrap more than once.
  const wheel_case cases[] = {
      {0, 5, 41, &posteffect_settings::offset_map, 0, -1, 1},   // below the first: the last map
      {0, 5, 41, &posteffect_settings::offset_map, 1, 1, 0},
      {2, 17, 3, &posteffect_settings::grad_map_pic, 2, 1, 0},
      {2, 17, 3, &posteffect_settings::grad_map_pic, 0, -4, 2},
      {2, 33, 3, &posteffect_settings::overlay_pic, 3, 1, 0},   // past the last picture: the first
  };
  const uint8_t page_keys[3] = {0x43, 0x44, 0x57};
  for (const wheel_case& c : cases) {
    key(page_keys[c.page]);
    pfx_fixture::block(0)->*c.field = c.start;
    wheel(page_x(c.col) + 10, page_y(c.row) + 10, c.steps);
    EXPECT_EQ(pfx_fixture::block(0)->*c.field, c.expected) << c.col << "," << c.row << " from " << c.start;
  }
  // The previews show the thumbnail of the chosen entry.
  render();
  // SET 3 is still open and the last case left overlay_pic at 0, so 30 is the first picture's
  // thumbnail. Back on SET 1, offset_map is 0 as well and shows 10.
  EXPECT_EQ(px(page_x(33) + 3, page_y(3) + 3) & 0xFF, 30u);
  key(0x43);
  render();
  EXPECT_EQ(px(page_x(5) + 3, page_y(41) + 3) & 0xFF, 10u);
}

TEST_F(PfxSets, WithoutLoadedListsPreviewsAndFieldsAreInert) {
  open(1280, 720, 640, 480, false);
  // The windows are torn down, the thumbnails freed and the map count replaced before
  // pfx_windows_create runs, so the widgets are built against empty lists.
  pfx_windows_reset();
  for (int i = 0; i < 3; i++) gui_image_free(&fadermaps[i].thumb);
  pfx_fixture::reset_all();
  pfx_fixture::chains();
  pfx_svc.fader_map_count = [] { return 0; };
  pfx_windows_create();
  const posteffect_settings before = *pfx_fixture::block(0);
  const int cells[][3] = {{0, 5, 41}, {0, 10, 41}, {0, 17, 41}, {2, 17, 3}, {2, 22, 3}, {2, 17, 15},
                          {2, 22, 15}, {2, 33, 3}, {2, 38, 3}};
  const uint8_t page_keys[3] = {0x43, 0x44, 0x57};
  for (const auto& c : cells) {
    key(page_keys[c[0]]);
    render();
    // Wheeling both ways matters: a value at one end of its range would ignore a step in that
    // direction even if the widget were live.
    wheel(page_x(c[1]) + 4, page_y(c[2]) + 4, 1);
    wheel(page_x(c[1]) + 4, page_y(c[2]) + 4, -1);
    click(page_x(c[1]) + 4, page_y(c[2]) + 4);
    render();
  }
  EXPECT_EQ(std::memcmp(&before, pfx_fixture::block(0), sizeof before), 0);
}

TEST_F(PfxSets, PositionResetsZeroTheirValues) {
  struct reset_case {
    int dx, dy;  // the item's cell from the menu at (25, 17)
    bool pos_x, pos_y, shift_x, shift_y;  // which return to 0
  };
  const reset_case cases[] = {
      {1, 0, true, true, true, true},
      {3, 2, true, false, false, false},
      {3, 3, false, true, false, false},
      {3, 8, false, false, true, false},
      {3, 9, false, false, false, true},
  };
  for (const reset_case& c : cases) {
    posteffect_settings* s = pfx_fixture::block(0);
    // Four different values, none of them 0, so a reset that hits the wrong field shows. The item
    // at (3, 2), for example, must leave 0, 6, 7, 8.
    s->pos_x = 5, s->pos_y = 6, s->shift_x = 7, s->shift_y = 8;
    click(page_x(25 + c.dx) + 4, page_y(17 + c.dy) + 4);
    EXPECT_EQ(s->pos_x, c.pos_x ? 0 : 5) << c.dx << "," << c.dy;
    EXPECT_EQ(s->pos_y, c.pos_y ? 0 : 6) << c.dx << "," << c.dy;
    EXPECT_EQ(s->shift_x, c.shift_x ? 0 : 7) << c.dx << "," << c.dy;
    EXPECT_EQ(s->shift_y, c.shift_y ? 0 : 8) << c.dx << "," << c.dy;
  }
}

TEST_F(PfxSets, GammaTextAndCurve) {
  key(0x44);
  struct gamma_case {
    int32_t level;
    const char* text;
  };
  // Up to 128 the text is level / 128, so 64 gives 0.500. Above it the slope doubles to 1 + (level
  // - 128) / 64, and 255 gives 1 + 127 / 64 = 2.984.
  const gamma_case cases[] = {{0, "0.000"}, {128, "1.000"}, {255, "2.984"}, {64, "0.500"}};
  const wt_text_line_def* line = nullptr;
  // The page's first text line (the generator panels' wave names follow).
  for (gui_widget* n = pfxw.pages[PFX_PAGE_SET2].widgets; n && !line; n = n->next)
    if (n->type == wt_text_line) line = static_cast<wt_text_line_def*>(n->def);
  ASSERT_NE(line, nullptr);
  for (const gamma_case& c : cases) {
    // The text and the curve are read from the template, so the level is written there and not to
    // the deck's block.
    pfx.pfx_template.gamma_level = c.level;
    EXPECT_EQ(std::string(line->get_text(0, nullptr)), std::string("#02#~231~=#00#") + c.text);
    render();  // level 0 draws with a negative exponent
  }
  // At 128 the curve's exponent is 1 - 1/128: row 10 at x 12, not 11.
  pfx.pfx_template.gamma_level = 128;
  render();
  const picture& p = pfxw.gamma_preview;
  // The preview is 24 by 24 with row 0 at the top, so the straight diagonal passes x 12 at row 23
  // - 12 = 11. The curve runs one row above it there and still meets both corners.
  EXPECT_EQ(p.pixels[10 * 24 + 12], 255);
  EXPECT_EQ(p.pixels[11 * 24 + 12], 128);  // the diagonal
  EXPECT_EQ(p.pixels[23 * 24 + 0], 255);
  EXPECT_EQ(p.pixels[0 * 24 + 23], 255);
  // At 0 the first column has no finite row and takes the bottom one; the
  // next is the top row, joined to it.
  pfx.pfx_template.gamma_level = 0;
  render();
  // Stops at row 22 because row 23 holds the curve's own pixel, checked next.
  for (int y = 0; y < 23; y++) EXPECT_EQ(p.pixels[y * 24 + 0], 64) << y;
  EXPECT_EQ(p.pixels[23 * 24 + 0], 255);
  for (int y = 0; y < 23; y++) EXPECT_EQ(p.pixels[y * 24 + 1], 255) << y;
}

TEST_F(PfxSets, LensOrTwirlRebindsTheBarAndKeepsBothLevels) {
  key(0x44);
  // Both levels live in pfx outside the deck's block, and one bar edits whichever the mode
  // selects. The values differ so that a step written to the wrong one is seen.
  pfx.lens_level = 40;
  pfx.twirl_level = 90;
  wheel(page_x(1) + 4, page_y(25) + 4, 1);
  EXPECT_EQ(pfx.lens_level, 41);
  click_cell(5, 22);  // lens -> twirl
  EXPECT_EQ(pfx_fixture::block(0)->lens_twirl_mode, 1);
  EXPECT_EQ(pfx.lens_level, 41);
  EXPECT_EQ(pfx.twirl_level, 90);
  render();
  wheel(page_x(1) + 4, page_y(25) + 4, 1);
  EXPECT_EQ(pfx.twirl_level, 91);
  EXPECT_EQ(pfx.lens_level, 41);
}

TEST_F(PfxSets, GapperOnRestartsItsCounters) {
  key(0x44);
  posteffect_settings* s = pfx_fixture::block(0);
  // Stale counters that switching on must clear. Switching off leaves them alone, which the count
  // of 5 shows further down.
  s->gapper_count = 9;
  s->gapper_ready = 1;
  click_cell(4, 11);
  EXPECT_EQ(s->gapper, 1);
  EXPECT_EQ(s->gapper_count, 0);
  EXPECT_EQ(s->gapper_ready, 0);
  s->gapper_count = 5;
  render();
  click_cell(4, 11);
  EXPECT_EQ(s->gapper, 0);
  EXPECT_EQ(s->gapper_count, 5);
}

TEST_F(PfxSets, FitBlockDividesTheFrame) {
  struct fit_case {
    int w, h;
    uint8_t type;
    int32_t from, to;
  };
  // 80 is the largest size up to 100 that divides both 640 and 480. Type 2 gives 96, which goes
  // into 480 five times but not into 640, so there the height alone counts. A size that already
  // fits, such as 16, stays.
  const fit_case cases[] = {
      {640, 480, 0, 100, 80}, {640, 480, 1, 100, 80}, {640, 480, 2, 100, 96},
      {640, 480, 0, 17, 16},  {640, 480, 0, 16, 16},  {1280, 720, 0, 100, 80},
  };
  for (const fit_case& c : cases) {
    // The frame size changes without reopening the windows, so the button has to read it when it
    // is clicked.
    gfx_frame_width = c.w;
    gfx_frame_height = c.h;
    key(0x57);
    pfx_fixture::block(0)->block_swap_type = c.type;
    pfx_fixture::block(0)->block_swap_size = c.from;
    click_cell(44, 42);
    EXPECT_EQ(pfx_fixture::block(0)->block_swap_size, c.to) << c.w << " type " << int(c.type) << " from " << c.from;
  }
}

TEST_F(PfxSets, FontFaceNamesAreCentredInEightCells) {
  const wt_cycle_named_def* faces = pfx_ranged.font_face;
  ASSERT_NE(faces, nullptr);
  EXPECT_EQ(faces->count, 2);
  // "big" leaves 5 of the 8 cells to fill, 2 before it and 3 after, so the odd one goes to the
  // right. "longname" fills the 8 cells and gets no padding, and an index past the last face gives
  // an empty string.
  EXPECT_STREQ(faces->name_of(0), "#0a#~183~~182~#00#big#0a#~182~~183~~182~");
  EXPECT_STREQ(faces->name_of(1), "#0a##00#longname#0a#");
  EXPECT_STREQ(faces->name_of(2), "");
}

TEST_F(PfxSets, SnapAndScreenshot) {
  // One entry is given a value other than -1 first, so that the reset of the whole array by the
  // snap switch can be seen.
  fader_thumb_shown[1] = 5;
  click_cell(18, 43);
  EXPECT_EQ(pfx_fixture::block(0)->fader_snap, 1);
  for (int32_t v : fader_thumb_shown) EXPECT_EQ(v, -1);
  click_cell(17, 45);  // on: a request
  EXPECT_EQ(pfx_fixture::block(0)->screenshot_take, 1);
  // Set by hand to stand for a screenshot under way, so that switching off has something to clear.
  pfx_fixture::block(0)->screenshot_held = 1;
  pfx_chain_get(0);
  render();
  click_cell(17, 45);  // off: the running byte cleared
  EXPECT_EQ(pfx_fixture::block(0)->screenshot_held, 0);
}

TEST_F(PfxSets, MaximaFollowTheFrameAndTheLists) {
  // A maximum is the last valid index: 639 for a width of 640, and 1 for two offset maps.
  EXPECT_EQ(pfx_ranged.zoom2x_x->max, 639);
  EXPECT_EQ(pfx_ranged.pos_y->max, 479);
  EXPECT_EQ(pfx_ranged.pos_pad->x_max, 639);
  EXPECT_EQ(pfx_ranged.offset_map->max, 1);
  EXPECT_EQ(pfx_ranged.grad_map->max, 2);
  EXPECT_EQ(pfx_ranged.vector_map->max, 2);
  EXPECT_EQ(pfx_ranged.overlay_pic->max, 3);
  gfx_frame_width = 1280;
  gfx_frame_height = 720;
  // Has to run after the new frame size is stored, since it derives the maxima from it. The
  // widgets are the same objects as before, with new limits.
  pfx_gui_ranges();
  render();
  EXPECT_EQ(pfx_ranged.zoom2x_y->max, 719);
  EXPECT_EQ(pfx_ranged.pos_x->max, 1279);
}

}  // namespace
