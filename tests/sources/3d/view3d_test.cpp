// The model viewer's source: the model list and its sequences, the texture
// list, attaching and leaving, keys and encoders.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "gfx/3d/load3ds.h"
#include "tests/sources/3d/view3d_fixture.h"

namespace {

using namespace view3d_test;

// Both helpers drive a deck as a user would: they fill the global input record, send one MSG_INPUT
// to the slot through slot_call, then reset the record so that no key, modifier or encoder step
// carries over into the next call.
class View3d : public View3dTest {
 protected:
  // Sets just the two modifiers it is given. Shift and left Ctrl keep whatever the last
  // input_state_reset left, so that reset has to follow each event.
  static void press(int slot, char k, uint8_t ctrl, uint8_t lalt) {
    input.type = 2;
    input.key = k;
    input.ctrl = ctrl;
    input.lalt = lalt;
    source_call rec;
    slot_call(slot, MSG_INPUT, &rec);
    input_state_reset();
  }
  // Encoders lie in banks of eight per slot, so encoder 2 of slot 1 is entry 1 * 8 + 2 = 10. The
  // step and its moved flag are set together. The delta is an int8_t, which limits one turn to
  // -128..127.
  static void turn(int slot, int k, int8_t delta, uint8_t lalt, uint8_t shift, uint8_t lctrl) {
    input.type = 4;
    input.enc_delta[slot * 8 + k] = delta;
    input.enc_moved[slot * 8 + k] = 1;
    input.lalt = lalt;
    input.shift = shift;
    input.lctrl = lctrl;
    source_call rec;
    slot_call(slot, MSG_INPUT, &rec);
    input_state_reset();
  }
};

TEST_F(View3d, ModelListLoadsEveryCopyAndBuildsItsSequence) {
  pack_mesh("a.3d", tetrahedron());
  using mesh_fixture::operator+;
  const mesh_fixture::bytes b3ds = mesh_fixture::main_3ds(mesh_fixture::object_block(
      "b", mesh_fixture::vertex_list({{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + mesh_fixture::face_list({{0, 1, 2}})));
  items.push_back({"3dview\\b.3ds", b3ds, PACK_FORM_PLAIN});
  pack_mesh("c.obj", triangle());
  pack_mesh("d.3d", grid());
  // Lines starting with ";" are skipped, which leaves four models. "is" opens a sequence with
  // a.3d, and the two "if" lines add b.3ds and c.obj to it. d.3d has neither word and stays
  // outside.
  pack_list("; models\nA.3d, is, 500, once\nb.3ds,if,500\n;c.3d\nc.obj,if\nd.3d\n");
  ready();
  ASSERT_EQ(view3d.model_count, 4);
  for (int s = 0; s < VIEW3D_SLOTS; ++s)
    for (int m : {0, 1, 3})
      for (auto* table : {view3d.model_copy_first, view3d.model_copy_second, view3d.model_copy_work})
        EXPECT_NE(view3d_object(table, m, s), nullptr) << m << " " << s;
  EXPECT_EQ(first_of(2), nullptr);  // another extension loads nothing but keeps its index
  // Eight faces are the grid's, so index 3 is d.3d: the c.obj that loaded nothing did not shift
  // the models after it.
  EXPECT_EQ(first_of(3)->face_count, 8);
  // The list says "A.3d", but the stored name is lower case and carries the folder.
  EXPECT_STREQ(view3d.model_copy_first[0][0].name, "3dview\\a.3d");
  EXPECT_STREQ(view3d.model_copy_first[1][0].name, "3dview\\b.3ds");
  // Holds the index of the last sequence, not how many there are: one sequence gives 0.
  ASSERT_EQ(view3d.sequence_count, 0);
  const view3d_sequence& r = view3d.sequences[0];
  EXPECT_EQ(r.count, 3);
  // "once" on the opening line turns looping off; without it loop is 1, as the caps test shows.
  EXPECT_EQ(r.loop, 0);
  EXPECT_EQ(r.start.load(), -1);
  // The third entry, "c.obj,if", gives no duration and gets 1000.
  EXPECT_EQ(std::vector<int32_t>(r.durations, r.durations + 3), (std::vector<int32_t>{500, 500, 1000}));
  EXPECT_EQ(std::vector<int32_t>(r.models, r.models + 3), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(std::vector<int32_t>(view3d.model_sequence_index, view3d.model_sequence_index + 4),
            (std::vector<int32_t>{0, 0, 0, -1}));
}

// A model's objects as a load of its own gives them: the same records, in
// blocks of their own.
void expect_same_objects(const mesh_list& l, const mesh_list& fresh, std::vector<const void*>* blocks) {
  // A failed ASSERT leaves this helper but not the calling test. It has to come before the loop,
  // which indexes both object arrays with one count.
  ASSERT_EQ(l.object_count, fresh.object_count);
  // Block addresses are only gathered here. The caller looks for duplicates once it has those of
  // all the copies.
  blocks->push_back(l.objects);
  for (int32_t k = 0; k < l.object_count; ++k) {
    const mesh_object &a = l.objects[k], &b = fresh.objects[k];
    EXPECT_EQ(0, std::memcmp(a.matrix, b.matrix, sizeof a.matrix));
    // The two counts must agree before the vertex memcmp and the face loop below, which use a's
    // counts to read b's arrays.
    ASSERT_EQ(a.vertex_count, b.vertex_count);
    ASSERT_EQ(a.face_count, b.face_count);
    EXPECT_EQ(a.visible_vertex_room, b.visible_vertex_room);
    EXPECT_EQ(a.face_list_room, b.face_list_room);
    // Nothing has been drawn since the load, so the working lists are empty, yet the buffers
    // behind them must already be there.
    EXPECT_EQ(a.visible_vertex_count + a.visible_normal_count + a.paint_face_count + a.clip_face_count, 0);
    ASSERT_TRUE(a.visible_vertices && a.visible_normals && a.paint_faces);
    for (const void* p : {static_cast<const void*>(a.vertices), static_cast<const void*>(a.faces),
                          static_cast<const void*>(a.visible_vertices), static_cast<const void*>(a.visible_normals),
                          static_cast<const void*>(a.paint_faces)})
      blocks->push_back(p);
    EXPECT_EQ(0, std::memcmp(a.vertices, b.vertices, size_t(a.vertex_count) * sizeof(mesh_vertex)));
    for (int32_t j = 0; j < a.face_count; ++j) {
      const mesh_face &fa = a.faces[j], &fb = b.faces[j];
      // Corners and normals are pointers into the object's own vertex array, so the raw values
      // differ between copies. Taken as offsets they compare: a corner at vertices + 4 gives 4 on
      // both sides. A pointer left aimed at another copy's vertices would not match.
      EXPECT_EQ(fa.a - a.vertices, fb.a - b.vertices);
      EXPECT_EQ(fa.b - a.vertices, fb.b - b.vertices);
      EXPECT_EQ(fa.c - a.vertices, fb.c - b.vertices);
      EXPECT_EQ(fa.normal - a.vertices, fb.normal - b.vertices);
      EXPECT_EQ(fa.index, fb.index);
      EXPECT_EQ(fa.texture, fb.texture);
    }
  }
}

// Every copy of a model holds what a load of its own gives, in blocks of its
// own, and the load leaves the messages and image bytes of a read of the
// file for every copy, though a ".3d" or 3DS file is read once. A file that
// does not load cleanly is read, and logged, for every copy: one that fails,
// or a 3DS file read from the data folder (its reader logs that each time).
TEST_F(View3d, ModelCopiesHoldWhatTheirOwnLoadGives) {
  using namespace mesh_fixture;
  // Two objects of different make-up: six vertices and four faces without mapping, then four
  // vertices and four faces with a mapping list. A copy that handled just the first object, or
  // dropped the mapping, would differ from the fresh load.
  const bytes two3ds = main_3ds(
      object_block("g", vertex_list({{-1, 0, -1}, {0, 0, -1}, {1, 0, -1}, {-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}) +
                            face_list({{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}})) +
      object_block("t", vertex_list({{-1, -1, -1}, {1, -1, -1}, {0, 1, -1}, {0, 0, 1}}) +
                            mapping_list({{0, 0}, {1, 0}, {0.5f, 1}, {0.5f, 0.5f}}) +
                            face_list({{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}})));
  const bytes bad3ds = main_3ds(object_block("b", face_list({{0, 1, 2}})));  // faces before vertices
  // Where the model file is put: in the pack, in the data folder, or in neither, so that the list
  // names a file that does not exist.
  enum where { pack, dat, nowhere };
  struct model_case {
    const char* file;
    bytes content;
    where at;
    // The messages that one read of the file leaves, in order; empty for a clean load.
    std::vector<std::string> each_read_logs;
  };
  // Each file name must start with a three-letter stem, because the baseline load below overwrites
  // the first three characters with "owt" to get a missing file with a name of equal length.
  const model_case cases[] = {
      {"two.3d", write_3d({grid(), tetrahedron(0.5f)}), pack, {}},
      {"two.3ds", two3ds, pack, {}},
      {"two.3ds", two3ds, dat, {"Datapack 3ds not found: 3dview\\two.3ds"}},
      {"two.3d", {1, 0, 0, 0}, pack, {"3D model fileread error 3dview\\two.3d"}},
      {"two.3ds", bad3ds, pack, {"3DS ChunkReader error 2", "3DS ChunkReader error 3", "3DS ChunkReader error 3",
                                 "3DS ChunkReader error 3", "3DS ChunkReader error 3", "error loading 3ds"}},
  };
  for (const model_case& c : cases) {
    // The content size is part of the trace because two cases share both the name two.3ds and the
    // pack; one is well formed and the other is not.
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(int(c.at)) + " " + std::to_string(c.content.size()));
    // The image bytes of the load, the list file's included.
    auto load_list = [&](const std::string& file, where at) {
      // Restarts the fixture by hand. The two loads of a case are compared by their total image
      // bytes, so both must start from the same state, and the log must hold the messages of one
      // load.
      TearDown();
      SetUp();
      items.clear();
      // The 3DS reader reads its file in place: it is stored plain.
      if (at == pack)
        items.push_back(
            {"3dview\\" + file, c.content, path_has_ext(c.file, "3ds") ? PACK_FORM_PLAIN : PACK_FORM_PACKED});
      if (at == dat) dat_file("3dview/" + file, c.content);
      pack_list(file + "\n");
      ready();
      return gfx_image_bytes.load();
    };
    // A name of the same length that names no file: the list file counts
    // the same.
    const int64_t without = load_list(std::string(c.file).replace(0, 3, "owt"), nowhere);
    // This load has to come second: the log and the view3d tables checked below are the ones it
    // leaves behind.
    const int64_t with = load_list(c.file, c.at);
    std::vector<std::string> model_logs, each_copy_logs;
    // Keeps messages that mention 3d, 3D or an error, after dropping those that name the source
    // itself, which would match "3d" too.
    for (const std::string& m : log_messages())
      if (m.find("qd-3d") == std::string::npos && m.find("tavrel") == std::string::npos &&
          (m.find("3d") != std::string::npos || m.find("3D") != std::string::npos ||
           m.find("error") != std::string::npos))
        model_logs.push_back(m);
    // Three tables with one copy per slot make 3 * VIEW3D_SLOTS copies, and the messages of one
    // read are expected once for each of them, in the same order.
    for (int n = 0; n < 3 * VIEW3D_SLOTS; ++n)
      each_copy_logs.insert(each_copy_logs.end(), c.each_read_logs.begin(), c.each_read_logs.end());
    EXPECT_EQ(model_logs, each_copy_logs);

    // The reference: the same file loaded directly, outside the viewer. The byte count and log
    // length are taken first so that this one read can be measured by difference.
    mesh_list fresh{};
    const int64_t before = gfx_image_bytes.load();
    const size_t logged_before = log_messages().size();
    const std::string path = std::string("3dview\\") + c.file;
    path_has_ext(c.file, "3d") ? load_mesh3d(path.c_str(), &fresh) : load_3ds(path.c_str(), &fresh);
    const int64_t one_read = gfx_image_bytes.load() - before;
    const std::vector<std::string> all_logs = log_messages();
    const std::vector<std::string> one_read_logs(all_logs.begin() + std::ptrdiff_t(logged_before), all_logs.end());
    // Checks the case table itself against a single read, so a wrong expectation shows up here and
    // not just in the repeated list above.
    EXPECT_EQ(one_read_logs, c.each_read_logs);
    // The list file's bytes are in both totals and cancel out, leaving what the model copies
    // added.
    EXPECT_EQ(with - without, one_read * 3 * VIEW3D_SLOTS);

    std::vector<const void*> blocks;
    for (int32_t s = 0; s < VIEW3D_SLOTS; ++s)
      for (auto* table : {view3d.model_copy_first, view3d.model_copy_second, view3d.model_copy_work}) {
        SCOPED_TRACE(s);
        // The name is set even when the file failed to load, as in the cases with broken content.
        EXPECT_STREQ(table[0][s].name, path.c_str());
        expect_same_objects(table[0][s], fresh, &blocks);
      }
    // Sorting brings equal addresses next to each other, where adjacent_find sees them. Nulls go
    // first, since several empty lists would otherwise count as one shared block.
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::remove(blocks.begin(), blocks.end(), nullptr), blocks.end());
    EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end()) << "a block shared by two copies";
    // The test owns the reference list: each object's own blocks are released before the array
    // that holds the objects is freed.
    for (int32_t k = 0; k < fresh.object_count; ++k) r3d_object_release(&fresh.objects[k]);
    std::free(fresh.objects);
  }
}

// The list has 1 + 1 + 20 + 25 + 60 = 107 lines. Model 0 has no sequence, models 1 to 21 are meant
// for sequence 0, models 22 to 46 each open a sequence, and the rest are plain.
TEST_F(View3d, ModelAndSequenceCapsHold) {
  pack_mesh("t.3d", triangle());
  std::string list = "t.3d,if\n";  // before any "is": no sequence
  list += "t.3d,is\n";
  for (int i = 0; i < 20; ++i) list += "t.3d,if,7\n";  // the 21st entry has no room
  for (int i = 0; i < 25; ++i) list += "t.3d,is,x\n";  // sequences 1..20, then none
  for (int i = 0; i < 60; ++i) list += "t.3d\n";
  pack_list(list);
  ready();
  // The last seven of the 107 lines are dropped.
  EXPECT_EQ(view3d.model_count, 100);
  EXPECT_EQ(view3d.model_sequence_index[0], -1);
  EXPECT_EQ(view3d.sequences[0].count, 20);
  EXPECT_EQ(view3d.sequences[0].durations[19], 7);
  EXPECT_EQ(view3d.sequences[0].loop, 1);
  // Model 20 is the twentieth entry of sequence 0, which began at model 1. Model 21 finds it full
  // and is left without a sequence.
  EXPECT_EQ(view3d.model_sequence_index[20], 0);
  EXPECT_EQ(view3d.model_sequence_index[21], -1);
  // As the index of the last one, 20 means 21 sequences, 0 to 20.
  EXPECT_EQ(view3d.sequence_count, 20);
  EXPECT_EQ(view3d.sequences[20].durations[0], 1000);  // "x" is no number
  // Sequence 1 opens at model 22, so sequence 20 opens at model 41, and the "is" of model 42 gets
  // none.
  EXPECT_EQ(view3d.model_sequence_index[41], 20);
  EXPECT_EQ(view3d.model_sequence_index[42], -1);
}

TEST_F(View3d, MissingListLoadsRendersAClearedFrameAndIgnoresModelKeys) {
  ready();
  EXPECT_EQ(source_rows[row_of("qd-3d")].state, SOURCE_LOADED);
  EXPECT_FALSE(logged("source > qd-3d < skipping due to error"));
  EXPECT_EQ(view3d.model_count, 0);
  // Starts from a non-black frame, so that a lit count of 0 proves the render cleared it.
  std::fill(out[1].begin(), out[1].end(), 0x123456u);
  // The second model, merging and both dot modes are switched on so that these passes meet an
  // empty model list.
  apply(1, "model2_on,1");
  apply(1, "merge_on,1");
  apply(1, "merge_dots,1");
  apply(1, "model_dots,1");
  render(1);
  EXPECT_EQ(lit(1), 0);
  // With no models there is nothing to wrap to: stepping either way must leave the index at 0.
  for (char k : {'Q', 'W', 'A', 'S'}) press(1, k, 0, 0);
  EXPECT_EQ(st().obj[0].model, 0);
  EXPECT_EQ(st().obj[1].model, 0);
  // Texture steps with no texture: down to deck down's frame, up to 0.
  press(1, 'E', 0, 0);
  EXPECT_EQ(st().obj[0].model_txt, -1);
  press(1, 'R', 0, 0);
  EXPECT_EQ(st().obj[0].model_txt, 0);
}

TEST_F(View3d, TexturesAreTheWidePicturesAmongTheFirst256CacheEntries) {
  std::vector<uint8_t> grey(4, 9);
  picture narrow{PIC_8BIT, 2, 2, grey.data(), nullptr, nullptr, 0};
  // Added first, so this 8-bit picture uses up one of the 256 cache places without becoming a
  // texture.
  ASSERT_EQ(imgcache_add(&narrow, "grey", "other"), 1);
  std::vector<std::unique_ptr<src_test::cached_picture>> wide;
  // Each picture is held through a pointer, so its address stays put while the vector grows; the
  // checks below compare those addresses.
  for (int i = 0; i < 299; ++i) wide.push_back(std::make_unique<src_test::cached_picture>(("w" + std::to_string(i)).c_str(), 2, 2));
  ready();
  // Of the 300 entries the first 256 are the grey picture and w0 to w254, which leaves 255
  // textures; w255 to w298 lie beyond the limit.
  ASSERT_EQ(view3d.textures.count, 255);
  EXPECT_EQ(view3d.textures.entries[0], &wide[0]->pic);
  EXPECT_EQ(view3d.textures.entries[254], &wide[254]->pic);
}

TEST_F(View3d, KeysActOnTheColumnTheirModifiersChoose) {
  pack_mesh("t.3d", triangle());
  // Three models make both wraps visible: W goes from 2 to 0, and Q from 0 to 2.
  pack_list("t.3d\nt.3d\nt.3d\n");
  src_test::cached_picture p0("p0", 2, 2), p1("p1", 2, 2);
  ready();
  // A distinctive clock value, so that the start times stored by P and Ctrl+T can be recognised.
  clock_at(4321);
  using get = std::function<int32_t(const view3d_state&)>;
  const get model = [](const view3d_state& s) { return s.obj[0].model; };
  const get model2 = [](const view3d_state& s) { return s.obj[1].model; };
  const get txt = [](const view3d_state& s) { return s.obj[0].model_txt; };
  const get txt2 = [](const view3d_state& s) { return s.obj[1].model_txt; };
  auto dist = [](int k, auto field) { return get([k, field](const view3d_state& s) { return int32_t(s.distort[k].*field); }); };
  // Pairs the same field of the first and the second model's distortion, so that one table row can
  // check both columns.
  auto both = [&](auto field) { return std::make_pair(dist(0, field), dist(1, field)); };
  // A null "before" means the key acts on the defaults. Two fields may be packed into one value: P
  // must give 1 * 10000 + 1000 = 11000, the effect switched on with a time of 1000.
  const struct {
    char key;
    uint8_t ctrl;
    std::function<void(view3d_state&)> before;
    get value;
    int32_t expect;
  } plain[] = {
      {'W', 0, [](view3d_state& s) { s.obj[0].model = 2; }, model, 0},
      {'Q', 0, nullptr, model, 2},
      {'W', 0, nullptr, model, 1},
      {'A', 0, nullptr, model2, 2},
      {'S', 0, [](view3d_state& s) { s.obj[1].model = 2; }, model2, 0},
      {'E', 0, nullptr, txt, 1},
      {'E', 0, [](view3d_state& s) { s.obj[0].model_txt = -3; }, txt, 1},
      {'R', 0, [](view3d_state& s) { s.obj[0].model_txt = -3; }, txt, 0},
      {'R', 0, [](view3d_state& s) { s.obj[0].model_txt = 1; }, txt, 0},
      {'D', 0, nullptr, txt2, 1},
      {'F', 0, nullptr, txt2, 1},
      {'T', 0, nullptr, [](const view3d_state& s) { return s.obj[0].model_tmap; }, 1},
      {'U', 0, nullptr, [](const view3d_state& s) { return s.obj[0].model_on; }, 0},
      {'Y', 0, nullptr, [](const view3d_state& s) { return s.obj[0].model_flat; }, 1},
      {'G', 0, nullptr, [](const view3d_state& s) { return s.obj[1].model_tmap; }, 1},
      {'H', 0, nullptr, [](const view3d_state& s) { return s.obj[1].model_flat; }, 1},
      {'J', 0, nullptr, [](const view3d_state& s) { return s.obj[1].model_on; }, 1},
      {'M', 0, nullptr, [](const view3d_state& s) { return s.merge_on; }, 1},
      {'P', 0, nullptr, [](const view3d_state& s) { return s.show_effect[0] * 10000 + s.show_effect_time[0]; }, 11000},
      {'P', 0, nullptr, [](const view3d_state& s) { return s.show_effect_start[0]; }, 4321},
      {'L', 0, nullptr, [](const view3d_state& s) { return s.show_effect[1] * 10000 + s.show_effect_time[1]; }, 11000},
  };
  // Each row starts again from the defaults, so the order of the rows does not matter.
  for (const auto& k : plain) {
    view3d_defaults(&st());
    if (k.before) k.before(st());
    press(1, k.key, 0, 1);  // left Alt without Ctrl still takes the plain column
    EXPECT_EQ(k.value(st()), k.expect) << k.key;
  }
  const struct {
    char key;
    std::pair<get, get> value;
    int32_t expect;
  } ctrl[] = {
      {'0', both(&view3d_distort::distort_level), 0},   {'3', both(&view3d_distort::distort_level), 4},
      {'9', both(&view3d_distort::distort_level), 255}, {'A', both(&view3d_distort::distort_style), 4},
      {'C', both(&view3d_distort::distort_style), 2},   {'V', both(&view3d_distort::distort_style), 3},
      {'X', both(&view3d_distort::distort_style), 1},   {'E', both(&view3d_distort::distort_type), 2},
      {'R', both(&view3d_distort::distort_type), 3},    {'W', both(&view3d_distort::distort_type), 1},
      {'B', both(&view3d_distort::distort_component), 3}, {'M', both(&view3d_distort::distort_component), 6},
      {'N', both(&view3d_distort::distort_component), 5}, {'J', both(&view3d_distort::distort_dir), 4},
      {'K', both(&view3d_distort::distort_dir), 2},     {'L', both(&view3d_distort::distort_dir), 1},
      {'D', both(&view3d_distort::fft_distort), 1},     {'T', both(&view3d_distort::obj_morph), 1},
      {'T', both(&view3d_distort::morph_start), 4321},
  };
  for (const auto& k : ctrl)
    for (uint8_t lalt : {0, 1}) {
      view3d_defaults(&st());
      press(1, k.key, 1, lalt);
      // Left Alt with Ctrl picks the second model, so the pair is swapped to keep "mine" as the
      // field the key should change.
      const auto& [mine, other] = lalt ? std::make_pair(k.value.second, k.value.first) : k.value;
      EXPECT_EQ(mine(st()), k.expect) << k.key << " lalt " << int(lalt);
      // The other model's field must still hold its default, which shows that the key reached one
      // column and not both.
      view3d_state fresh;
      view3d_defaults(&fresh);
      EXPECT_EQ(other(st()), other(fresh)) << k.key << " lalt " << int(lalt);
    }
  // Ctrl+Z and Ctrl+Q set back what the steps above changed; Ctrl+I resets
  // all four distortion fields of one model.
  for (uint8_t lalt : {0, 1}) {
    view3d_defaults(&st());
    view3d_distort& d = st().distort[lalt];
    // Starting values that differ from the defaults, so that each reset can be seen.
    d.distort_style = 3, d.distort_type = 2, d.distort_component = 1, d.distort_dir = 5;
    press(1, 'Z', 1, lalt);
    EXPECT_EQ(d.distort_style, 0);
    press(1, 'Q', 1, lalt);
    EXPECT_EQ(d.distort_type, 0);
    // Z and Q have just cleared these two, so they are set again. Component and direction still
    // hold 1 and 5 from above.
    d.distort_style = 3, d.distort_type = 2;
    press(1, 'I', 1, lalt);
    EXPECT_EQ(d.distort_style, 0);
    EXPECT_EQ(d.distort_type, 0);
    EXPECT_EQ(d.distort_component, 7);
    EXPECT_EQ(d.distort_dir, 0);
  }
  // Only the first model's toggle logs.
  view3d_defaults(&st());
  press(1, 'D', 1, 0);
  press(1, 'D', 1, 0);
  EXPECT_TRUE(logged("fft distort: 1"));
  EXPECT_TRUE(logged("fft distort: 0"));
}

TEST_F(View3d, EncodersStepAndClampTheirFields) {
  ready();
  using get = std::function<int32_t&(view3d_state&)>;
  // These return references, so one accessor both writes the starting value and reads the result.
  const get spin_x = [](view3d_state& s) -> int32_t& { return s.obj[0].rot_xadd; };
  const get spin_z = [](view3d_state& s) -> int32_t& { return s.obj[0].rot_zadd; };
  const get pos_y = [](view3d_state& s) -> int32_t& { return s.obj[0].pos_y; };
  const get gain = [](view3d_state& s) -> int32_t& { return s.spectrum_gain; };
  const get bins = [](view3d_state& s) -> int32_t& { return s.spectrum_bins; };
  const get thr = [](view3d_state& s) -> int32_t& { return s.spectrum_threshold; };
  // A spin step is 100, or 1000 with left Ctrl, held within 40000 either way: -128 * 1000 ends at
  // -40000. A position step is 10 or 100, held within 10000: 9000 + 12700 ends at 10000. With left
  // Alt the encoders move the spectrum values, where gain and bins stop at 1 but the threshold at
  // 0. Left Alt and Shift together move none of the fields tried.
  const struct {
    int enc;
    int8_t delta;
    uint8_t lalt, shift, lctrl;
    get field;
    int32_t start, expect;
  } cases[] = {
      {0, 3, 0, 0, 0, spin_x, 0, 300},         {0, 3, 0, 0, 1, spin_x, 0, 3000},
      {0, 1, 0, 0, 0, spin_x, 39990, 40000},   {2, -128, 0, 0, 1, spin_z, 0, -40000},
      {1, 5, 0, 1, 0, pos_y, 0, 50},           {1, 5, 0, 1, 1, pos_y, 0, 500},
      {1, 127, 0, 1, 1, pos_y, 9000, 10000},   {1, -127, 0, 1, 1, pos_y, -9000, -10000},
      {0, 10, 1, 0, 0, gain, 64, 74},          {0, -100, 1, 0, 0, gain, 64, 1},
      {0, 100, 1, 0, 1, gain, 200, 256},       {1, 100, 1, 0, 0, bins, 1000, 1024},
      {1, -100, 1, 0, 0, bins, 64, 1},         {2, -100, 1, 0, 0, thr, 64, 0},
      {2, 100, 1, 0, 0, thr, 200, 256},        {0, 10, 1, 1, 0, gain, 64, 64},
      {0, 10, 1, 1, 0, spin_x, 0, 0},          {0, 10, 1, 1, 0, pos_y, 0, 0},
  };
  for (const auto& c : cases) {
    view3d_defaults(&st());
    // Set after the defaults, which would otherwise overwrite it.
    c.field(st()) = c.start;
    turn(1, c.enc, c.delta, c.lalt, c.shift, c.lctrl);
    EXPECT_EQ(c.field(st()), c.expect) << c.enc << " " << int(c.delta) << " " << int(c.lalt) << int(c.shift)
                                       << int(c.lctrl);
  }
  // Another deck's bank moves nothing here.
  view3d_defaults(&st());
  // Written out because turn() uses one slot for both the bank and the call. Here entry 16, the
  // first encoder of slot 2, moves while slot 1 gets the message.
  input.type = 4;
  input.enc_delta[2 * 8] = 5;
  input.enc_moved[2 * 8] = 1;
  source_call rec;
  slot_call(1, MSG_INPUT, &rec);
  input_state_reset();
  EXPECT_EQ(st().obj[0].rot_xadd, 0);
}

TEST_F(View3d, AttachResetsTheDeckAndLeaveClearsItsRequests) {
  ready({1});
  apply(1, "dot1_size,20");
  apply(1, "levels,7");
  uint32_t* work = *slot_frame(FRAME_ROLE_WORK, 2);
  // Filled with a colour before attaching, so the zeros found afterwards come from the attach.
  std::fill(work, work + W * H, 0xABCDEFu);
  attach(2, "qd-3d");
  EXPECT_TRUE(std::all_of(work, work + W * H, [](uint32_t p) { return p == 0; }));
  view3d_state fresh;
  view3d_defaults(&fresh);
  // Compares every byte of the state, so a field added to view3d_state but not set in
  // view3d_defaults can make this fail.
  EXPECT_EQ(std::memcmp(&st(2), &fresh, sizeof fresh), 0);
  EXPECT_EQ(st(2).obj[0].model_on, 1);
  EXPECT_EQ(st(2).obj[1].model_on, 0);
  EXPECT_EQ(st(2).master_morph_start, -1);
  EXPECT_EQ(view3d_dots[0].size, 20);  // the dot values are shared and stay
  // Attaching deck 2 must not reset deck 1.
  EXPECT_EQ(st(1).levels, 7);
  // Marks the requests of all decks, to show that clearing slot 1 empties its own row and leaves
  // that of slot 2.
  std::memset(mixer.deck_input_request, 1, sizeof mixer.deck_input_request);
  slot_clear(1);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(mixer.deck_input_request[1][d], 0);
    EXPECT_EQ(mixer.deck_input_request[2][d], 1);
  }
}

}  // namespace
