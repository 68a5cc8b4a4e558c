// The model viewer's state lines: the written order, the round trip onto a
// fresh deck, clamps and stored bytes, and the model, texture, morph-store
// and sequence lines.
#include <functional>

#include "tests/sources/3d/view3d_fixture.h"

namespace {

using namespace view3d_test;

// The tests here feed text lines to a deck with apply and read the result from the deck's state,
// from write's lines or from the log. Models must be packed before ready, which opens the pack and
// loads the source.
class View3dLines : public View3dTest {
 protected:
  // Entries 0 and 1 form the only sequence, 2 and 3 stand alone under the same file name, and 4 is
  // the one model with a name of its own. Lookups by name and sequence tests rely on these
  // positions.
  void five_models() {
    pack_mesh("m.3d", triangle());
    pack_list("m.3d,is,100\nm.3d,if\nm.3d\nm.3d\nm4.3d\n");
    pack_mesh("m4.3d", tetrahedron());
  }
};

// A line without a comma comes back whole, since find then gives npos and substr takes everything.
std::string name_of(const std::string& line) { return line.substr(0, line.find(',')); }

TEST_F(View3dLines, WrittenLinesRestoreEveryFieldOnAFreshDeck) {
  pack_mesh("t.3d", triangle());
  pack_mesh("u.3d", tetrahedron());
  pack_mesh("v.3d", grid());
  pack_list("t.3d\nu.3d\nv.3d\n");
  src_test::cached_picture p0("p0", 2, 2), p1("p1", 2, 2);
  ready({1});
  const std::vector<std::string> defaults = write(1);
  ASSERT_EQ(defaults.size(), 152u);
  const std::vector<std::string> head = {"keep_bg,0",       "clear_bg,1",   "levels,255",   "overlay,0",
                                         "model,3dview\\t.3d", "model_line,1", "model_on,1",  "model_flat,0",
                                         "model_flat_level,255", "model_tmap,0", "model_txt,p0", "model_alfa,255",
                                         "model_dots,0",    "model_dots_alfa,16", "pos_x,0",   "pos_xs,1"};
  EXPECT_EQ(std::vector<std::string>(defaults.begin(), defaults.begin() + 16), head);
  const std::vector<std::string> marks = {"rot_zadd", "hor_s", "scale_amp", "model2", "model2_line", "model2_txt",
                                          "model2_alfa", "pos_x2", "scale_amp2", "merge_on", "merge_dots_alfa",
                                          "col1_r", "col5_b", "dot1_col", "dot3_size_mul", "fft_distort",
                                          "obj_morph_speed", "fft2_distort", "obj2_morph_speed", "render_effect",
                                          "render2_effect", "render_effect_level", "render2_effect_level"};
  // The position is not reset between marks, so each name has to appear at or after the one before
  // it. One missing name runs it to the end and makes the later marks fail as well.
  size_t at = 0;
  for (const std::string& m : marks) {
    while (at < defaults.size() && name_of(defaults[at]) != m) ++at;
    EXPECT_LT(at, defaults.size()) << m << " missing or out of order";
  }
  EXPECT_EQ(defaults.back(), "render2_effect_level,0");

  // Most lines get a number from 11 to 15, by position: the first gets 11, the sixth 11 again. The
  // model and texture lines need values that resolve to something loaded, so they are set by hand.
  int i = 0;
  for (const std::string& l : defaults) {
    const std::string n = name_of(l);
    std::string v = std::to_string(11 + i++ % 5);
    if (n == "model") v = "3dview\\u.3d";
    // Given as an index but written back as a name: model 2 is the third list entry, so the line
    // reads 3dview\v.3d afterwards.
    if (n == "model2") v = "2";
    if (n == "model_txt") v = "-2";
    if (n == "model2_txt") v = "p1";
    apply(1, n + "," + v);
  }
  const std::vector<std::string> changed = write(1);
  for (const char* expect : {"model,3dview\\u.3d", "model2,3dview\\v.3d", "model_txt,-2", "model2_txt,p1"})
    EXPECT_NE(std::find(changed.begin(), changed.end(), expect), changed.end()) << expect;
  // Deck 2 has had no lines applied yet, so its per-deck fields can match only if each written
  // line is also readable.
  attach(2, "qd-3d");
  for (const std::string& l : changed) apply(2, l);
  EXPECT_EQ(write(2), changed);
  // Not every line has to differ: an on/off value such as keep_bg is held at 1, so a line whose
  // default is already 1 may come out the same.
  int differ = 0;
  for (size_t k = 0; k < changed.size(); ++k) differ += changed[k] != defaults[k];
  EXPECT_GT(differ, 140);
}

TEST_F(View3dLines, ValuesAreClampedAndStoredAsTheirFieldsHoldThem) {
  ready();
  // Lines that start something stamp the record clock, so 777 in a start field shows that the line
  // took the time.
  clock_at(777);
  using get = std::function<int32_t(const view3d_state&)>;
  // Some values are clamped, some cut to the low byte and some both. model_on,300 keeps 300 - 256
  // = 44, and col1_r,256 becomes 0, not 255. col5_b,-3 is raised to 0 first, as its low byte would
  // be 253. The two models have different ranges: model_line stops at -100000 while model2_line
  // takes -800000. obj_morph,0 stamps its start even when switching off, and master_morph does so
  // whatever its value. The dot rows ignore the state because those lines write the global
  // view3d_dots.
  const struct {
    const char* line;
    get value;
    int32_t expect;
  } cases[] = {
      {"model_on,2", [](const view3d_state& s) { return s.obj[0].model_on; }, 2},
      {"model_on,300", [](const view3d_state& s) { return s.obj[0].model_on; }, 44},
      {" MODEL_ON , 3 ", [](const view3d_state& s) { return s.obj[0].model_on; }, 3},
      {"model2_on,900000", [](const view3d_state& s) { return s.obj[1].model_on; }, 900000 & 255},
      {"model_line,-100001", [](const view3d_state& s) { return s.obj[0].model_line; }, -100000},
      {"model2_line,-800000", [](const view3d_state& s) { return s.obj[1].model_line; }, -800000},
      {"col1_r,256", [](const view3d_state& s) { return s.colour[0][0]; }, 0},
      {"col5_b,-3", [](const view3d_state& s) { return s.colour[4][2]; }, 0},
      {"model_flat_level,300", [](const view3d_state& s) { return s.obj[0].model_flat_level; }, 255},
      {"model2_flat_level,-500", [](const view3d_state& s) { return s.obj[1].model_flat_level; }, -500},
      {"levels,-3", [](const view3d_state& s) { return s.levels; }, 0},
      {"keep_bg,9", [](const view3d_state& s) { return s.keep_bg; }, 1},
      {"obj_morph_speed,0", [](const view3d_state& s) { return s.distort[0].obj_morph_speed; }, 1},
      {"obj2_morph_type,999", [](const view3d_state& s) { return s.distort[1].obj_morph_type; }, 255},
      {"obj_morph,0", [](const view3d_state& s) { return s.distort[0].morph_start; }, 777},
      {"obj2_morph,1", [](const view3d_state& s) { return s.distort[1].morph_start; }, 777},
      {"master_on,5", [](const view3d_state& s) { return s.master_on; }, 1},
      {"master_obj2_on,0", [](const view3d_state& s) { return s.master_obj_on[1]; }, 0},
      {"master_rot_y,-200000", [](const view3d_state& s) { return s.master_rot_y; }, -100000},
      {"master_morph_time,-5", [](const view3d_state& s) { return s.master_morph_time; }, 0},
      {"master_morph,zz", [](const view3d_state& s) { return s.master_morph_start; }, 777},
      {"pos_y_add,999999", [](const view3d_state& s) { return s.pos_add[1]; }, 900000},
      {"pos_z_add,3", [](const view3d_state& s) { return s.drift_start[2]; }, 777},
      {"show_effect_obj1,300", [](const view3d_state& s) { return s.show_effect[0]; }, 44},
      {"show_effect_obj2,1", [](const view3d_state& s) { return s.show_effect_start[1]; }, 777},
      {"show_effect_obj2_time,200000", [](const view3d_state& s) { return s.show_effect_time[1]; }, 100000},
      {"render2_effect_level,-7", [](const view3d_state& s) { return s.render_effect_level[1]; }, -7},
      {"dot2_size_wrap,257", [](const view3d_state&) { return view3d_dots[1].size_wrap; }, 1},
      {"dot3_sin,-20000", [](const view3d_state&) { return view3d_dots[2].sin; }, -10000},
  };
  for (const auto& c : cases) {
    // Each row starts from the defaults, so a 777 or a clamped value left by an earlier row cannot
    // satisfy a later one.
    view3d_defaults(&st());
    apply(1, c.line);
    EXPECT_EQ(c.value(st()), c.expect) << c.line;
  }
  view3d_defaults(&st());
  // Comparing the whole state byte by byte catches a write to any field. model_onx checks that a
  // known name followed by more letters is not accepted as that name.
  const view3d_state before = st();
  for (const char* l : {"unknown,5", "model_onx,1", ",3", ""}) apply(1, l);
  EXPECT_EQ(std::memcmp(&before, &st(), sizeof before), 0);
}

TEST_F(View3dLines, ModelsAndTexturesByNameOrIndex) {
  five_models();
  src_test::cached_picture p0("p0", 2, 2), p1("p1", 2, 2);
  std::vector<uint8_t> grey(4, 1);
  // An 8-bit picture that is in the cache under a name but is not taken as a texture. Naming it
  // below changes nothing and logs nothing, unlike a name the cache lacks.
  picture narrow{PIC_8BIT, 2, 2, grey.data(), nullptr, nullptr, 0};
  ASSERT_EQ(imgcache_add(&narrow, "grey", "other"), 1);
  ready();
  apply(1, "model,3");
  EXPECT_EQ(st().obj[0].model, 3);
  apply(1, "model,7");
  EXPECT_EQ(st().obj[0].model, 3);
  EXPECT_TRUE(logged("3dview: model 7 not found"));
  // Counted after the message for model,7, so the comparison sees only what the two model2 lines
  // add. An index out of range is logged for the first model but passes silently for the second; a
  // name that is not found is logged for both.
  const size_t logs = log_messages().size();
  apply(1, "model2,7");
  apply(1, "model2,-1");
  EXPECT_EQ(log_messages().size(), logs);
  EXPECT_EQ(st().obj[1].model, 0);
  apply(1, "model2,zz");
  EXPECT_TRUE(logged("3dview: model zz not found"));
  apply(1, "model,3DVIEW\\M4.3D");
  EXPECT_EQ(st().obj[0].model, 4);
  apply(1, "model2,3dview\\m.3d");  // the first of equal names
  EXPECT_EQ(st().obj[1].model, 0);

  // Where a line should take effect, the start value differs from the expected one; where it
  // should be ignored, the two are equal. Negative numbers are stored as given, even -9, while 5
  // lies past the last texture and leaves -1 in place.
  const struct {
    const char* value;
    int32_t start, expect;
  } textures[] = {{"-2", 0, -2}, {"-9", 0, -9}, {"p1", -1, 1}, {"1", -1, 1}, {"5", -1, -1}, {"grey", -3, -3}, {"nothere", 1, 1}};
  for (const auto& t : textures) {
    st().obj[1].model_txt = t.start;
    apply(1, std::string("model2_txt,") + t.value);
    EXPECT_EQ(st().obj[1].model_txt, t.expect) << t.value;
  }
  EXPECT_TRUE(logged("3dview: texture image nothere not found"));
  EXPECT_FALSE(logged("3dview: texture image grey not found"));
  EXPECT_FALSE(logged("3dview: texture image 5 not found"));
}

TEST_F(View3dLines, MasterMorphStoreAndSequenceRestart) {
  five_models();
  ready({1, 2});
  // view3d_xform gives a model's placement fields as one array, so every slot can get its own
  // number: 1 upwards for the first model, 101 upwards for the second.
  for (int k = 0; k < 2; ++k)
    for (int v = 0; v < VIEW3D_XFORM; ++v) view3d_xform(&st().obj[k])[v] = 100 * k + v + 1;
  apply(1, "master_morph_store");
  // The saved row is indexed by deck and holds the first model's values, then the second's. Slot
  // VIEW3D_XFORM is therefore 101, and deck 2's row stays zero.
  for (int v = 0; v < 2 * VIEW3D_XFORM; ++v)
    EXPECT_EQ(view3d.master_morph_saved[1][v], v < VIEW3D_XFORM ? v + 1 : 100 + v - VIEW3D_XFORM + 1) << v;
  for (int v = 0; v < 2 * VIEW3D_XFORM; ++v) EXPECT_EQ(view3d.master_morph_saved[2][v], 0);
  // These two tie array positions to named fields: scale is slot 0 and rot_zadd slot 25.
  // Reordering the fields of the model would break them.
  EXPECT_EQ(view3d.master_morph_saved[1][0], st().obj[0].scale);
  EXPECT_EQ(view3d.master_morph_saved[1][VIEW3D_XFORM + 25], st().obj[1].rot_zadd);

  // A recognisable start time: new_interpol must leave it alone while the deck shows a model
  // outside the sequence, and put it back to -1 once the deck shows model 1, the sequence's second
  // entry.
  view3d.sequences[0].start.store(500);
  apply(1, "model,2");  // not in the sequence
  apply(1, "new_interpol");
  EXPECT_EQ(view3d.sequences[0].start.load(), 500);
  apply(1, "model,1");
  apply(1, "new_interpol");
  EXPECT_EQ(view3d.sequences[0].start.load(), -1);
}

}  // namespace
