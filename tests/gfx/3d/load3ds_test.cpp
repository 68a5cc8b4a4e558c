// The 3DS reader over chunk trees written by the test.
#include "gfx/3d/load3ds.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/gfx/3d/mesh_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace mesh_fixture;
using Load3ds = mesh_test;

// Each value goes in low byte first, so u16s({3}) gives the two bytes 03 00.
bytes u16s(std::initializer_list<uint16_t> v) {
  bytes b;
  for (uint16_t x : v) put_u16(b, x);
  return b;
}

// A position track with one key carrying two spline values (tension, bias).
bytes position_track() {
  // The 14 zero bytes are the track header, with the key count at byte 10. The key follows as
  // frame, an unread word, flags, the values the flags announce (0.5 and 0.25) and then the
  // position (1, 2, 3). A reader that ignored the flags would take 0.5 as x.
  bytes b(14, 0);
  b[10] = 1;
  put_u16(b, 0);       // frame
  put_u16(b, 0);       // not read
  put_u16(b, 0x0005);  // two spline values
  for (float f : {0.5f, 0.25f, 1.0f, 2.0f, 3.0f}) put_f32(b, f);
  return chunk(0xB020, b);
}

// Two objects with everything the reader passes over around them.
bytes two_objects() {
  bytes version;
  put_u16(version, 3);
  put_u16(version, 0xEEEE);  // more than the handler reads
  const bytes material = chunk(0xAFFF, cat({chunk(0xA000, {'m', 0}), chunk(0xA020, chunk(0x0011, {1, 2, 3}))}));
  // Four mapping pairs meet three vertices here, and the list is accepted only because the pair
  // with 2e6 is dropped before it takes a vertex. Chunk 0x1234 has no table row, so it has to be
  // stepped over by its length.
  const bytes first = object_block(
      "one", cat({vertex_list({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}),
                  chunk(0x1234, bytes(4, 0xAB)),
                  mapping_list({{-0.5f, 0.25f}, {2e6f, 0.0f}, {1.5f, 2.0f}, {0.1f, 0.2f}}),
                  face_list({{0, 1, 2}}, cat({chunk(0x4130, cat({{'m', 0}, u16s({1, 0})})),
                                              chunk(0x4150, bytes(4, 0))})),
                  chunk(0x4160, bytes(48, 0))}));
  const bytes second = object_block("two", cat({vertex_list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}),
                                                face_list({{0, 1, 2}, {0, 2, 3}})}));
  // The key tree is appended after the main chunk, not put inside it, so the file has two chunks
  // at the top level.
  const bytes keys = chunk(0xB000, chunk(0xB002, cat({chunk(0xB010, cat({{'o', 0}, bytes(6, 0)})), position_track()})));
  return main_3ds(cat({chunk(0x0002, version), material, first, second})) + keys;
}

}  // namespace

namespace {

// A failed ASSERT_EQ leaves only this helper. That keeps the objects from being indexed when the
// count is wrong, while the calling test goes on.
void expect_two_objects(const mesh_list& list) {
  ASSERT_EQ(list.object_count, 2);
  const mesh_object& a = list.objects[0];
  // The vertex array holds the file's vertices first and then one normal per face: 3 + 1 here and
  // 4 + 2 in the second object, where face 1 has its normal at slot 4 + 1 = 5.
  EXPECT_EQ(a.vertex_count, 3 + 1);
  EXPECT_EQ(a.face_count, 1);
  EXPECT_EQ(a.vertices[0].x, 1.0f);
  // The file's y and z change places: (1, 2, 3) is stored as (1, 3, 2).
  EXPECT_EQ(a.vertices[0].y, 3.0f);
  EXPECT_EQ(a.vertices[0].z, 2.0f);
  EXPECT_EQ(a.vertices[2].y, 10.0f);
  // A negative coordinate loses its sign, -0.5 to 0.5, but the 1.5 and 2.0 below stay above 1,
  // unlike in the ".3d" reader, which limits them to 1.
  EXPECT_EQ(a.vertices[0].u, 0.5f);
  EXPECT_EQ(a.vertices[0].v, 0.25f);
  EXPECT_EQ(a.vertices[1].u, 1.5f);  // the out-of-range pair took no vertex
  EXPECT_EQ(a.vertices[1].v, 2.0f);
  EXPECT_EQ(a.vertices[2].u, 0.1f);
  EXPECT_EQ(a.vertices[0].level, 255);
  EXPECT_EQ(a.faces[0].normal, &a.vertices[3]);
  const mesh_object& b = list.objects[1];
  EXPECT_EQ(b.vertex_count, 4 + 2);
  EXPECT_EQ(b.faces[1].normal, &b.vertices[5]);
  EXPECT_EQ(b.faces[1].c, &b.vertices[3]);
  // The second object has no mapping list, so its coordinates stay at 0.
  EXPECT_EQ(b.vertices[3].u, 0.0f);
  EXPECT_EQ(b.vertices[1].kind, 0);
  EXPECT_EQ(b.faces[0].normal->kind, 1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b.matrix[i], i % 5 == 0 ? 1.0f : 0.0f);
}

TEST_F(Load3ds, ReadsFromTheDataFolderAndInPlaceFromThePack) {
  scratch_dir dir("load3ds_main");
  scratch_dir::write("dat/models/two.3ds", two_objects());
  // The wanted entry is stored plain between two packed ones, so it neither starts nor ends the
  // pack's data and a wrong offset or length would show.
  write_pack({{"pad.txt", bytes(100, 'x'), PACK_FORM_PACKED},
              {"pack\\two.3ds", two_objects(), PACK_FORM_PLAIN},
              {"after.txt", bytes(50, 'y'), PACK_FORM_PACKED}});
  {
    log_capture cap;
    owned_list list;
    EXPECT_EQ(load_3ds("Models\\Two.3ds", &list), 1);
    // The pack's miss is logged even though the load then succeeds from dat/models/two.3ds. The
    // lookup there ignores the case and slashes of the request, while the list keeps the caller's
    // spelling.
    EXPECT_TRUE(cap.has("Datapack 3ds not found: Models\\Two.3ds"));
    EXPECT_STREQ(list.name, "Models\\Two.3ds");
    expect_two_objects(list);
  }
  {
    log_capture cap;
    owned_list list;
    EXPECT_EQ(load_3ds("pack\\two.3ds", &list), 1);
    EXPECT_FALSE(cap.has("Datapack 3ds not found: pack\\two.3ds"));
    expect_two_objects(list);
  }
}

TEST_F(Load3ds, MissingFileAndFileWithoutVertices) {
  scratch_dir dir("load3ds_missing");
  scratch_dir::write("dat/empty.3ds", main_3ds(chunk(0x0002, u16s({3}))));
  mesh_list list{};
  {
    log_capture cap;
    EXPECT_EQ(load_3ds("nothing.3ds", &list), 0);
    EXPECT_TRUE(cap.has("3DS model fileread error nothing.3ds"));
    // The name is filled in even when no file is found.
    EXPECT_STREQ(list.name, "nothing.3ds");
  }
  log_capture cap;
  // A readable file without vertices counts as loaded: the result is 1 with zero objects, although
  // the error line is still logged.
  EXPECT_EQ(load_3ds("empty.3ds", &list), 1);
  EXPECT_TRUE(cap.has("0 error loading 3ds"));
  EXPECT_EQ(list.object_count, 0);
}

TEST_F(Load3ds, RefusesMalformedFilesAndKeepsTheList) {
  scratch_dir dir("load3ds_bad");
  const bytes tri_vertices = vertex_list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // The length sits at byte 2, after the two-byte id, low byte first. It counts the 6-byte header,
  // so 0, 1 and 5 are too small for any chunk.
  auto with_length = [](bytes c, uint32_t len) {
    for (int k = 0; k < 4; ++k) c[2 + k] = uint8_t(len >> (8 * k));
    return c;
  };
  bytes many;
  for (int k = 0; k < 101; ++k) many = many + tri_vertices;
  bytes deep = tri_vertices;
  for (int k = 0; k < 1000; ++k) deep = chunk(0x4D4D, deep);
  bytes shallow = tri_vertices;
  for (int k = 0; k < 30; ++k) shallow = chunk(0x4D4D, shallow);
  const bytes good = main_3ds(object_block("o", tri_vertices + face_list({{0, 1, 2}})));
  // A null message holds the row to the general error only. In "past its parent" the child claims
  // bytes 6 to 46 of a 54-byte file, so only the parent's own length of 14 gives it away. In "name
  // to the end" the length 10 is the header plus four letters, with no terminator.
  struct row {
    const char* what;
    bytes file;
    const char* message;
  } rows[] = {
      {"length 0", with_length(chunk(0x0002, u16s({1})), 0), "234234"},
      {"length 1", with_length(chunk(0x0002, u16s({1})), 1), nullptr},
      {"length 5", with_length(chunk(0x0002, u16s({1})), 5), nullptr},
      {"past its parent", chunk(0x4D4D, with_length(chunk(0x0002, u16s({1})), 40)) + bytes(40, 0), nullptr},
      {"past the file", with_length(good, uint32_t(good.size() + 1)), nullptr},
      {"truncated", bytes(good.begin(), good.end() - 3), nullptr},
      {"half a header", bytes{0x02, 0x00, 0x10}, "3DS ChunkReader error 1"},
      {"101 vertex lists", main_3ds(many), "3DS ChunkReader error 2"},
      {"faces first", main_3ds(face_list({{0, 0, 0}}) + tri_vertices), nullptr},
      {"mappings first", main_3ds(mapping_list({{0, 0}}) + tri_vertices), nullptr},
      {"face index", main_3ds(tri_vertices + face_list({{0, 1, 3}})), nullptr},
      {"mapping pairs", main_3ds(tri_vertices + mapping_list({{0, 0}, {0, 0}, {0, 0}, {0, 0}})), nullptr},
      {"nesting", deep, "3DS ChunkReader error 3"},
      {"name to the end", chunk(0x0002, u16s({1})) + bytes{0x00, 0x40, 0x0A, 0, 0, 0, 'a', 'b', 'c', 'd'},
       nullptr},
  };
  for (const row& r : rows) {
    scratch_dir::write("dat/bad.3ds", r.file);
    log_capture cap;
    // A failed load must leave both the count and the pointer as they were. The list is a plain
    // mesh_list because owned_list would try to release and free this local object.
    mesh_object sentinel{};
    mesh_list list{};
    list.object_count = 3;
    list.objects = &sentinel;
    // The result is 1 for a refused file too, so it does not tell a caller whether the meshes were
    // taken; the list and the log do.
    EXPECT_EQ(load_3ds("bad.3ds", &list), 1) << r.what;
    EXPECT_EQ(list.object_count, 3) << r.what;
    EXPECT_EQ(list.objects, &sentinel) << r.what;
    EXPECT_TRUE(cap.has("error loading 3ds")) << r.what;
    if (r.message) {
      EXPECT_TRUE(cap.has(r.message)) << r.what;
    }
  }
  // 30 levels deep is still read.
  scratch_dir::write("dat/shallow.3ds", shallow);
  owned_list list;
  EXPECT_EQ(load_3ds("shallow.3ds", &list), 1);
  // A vertex list makes an object by itself, without an object block or faces around it.
  EXPECT_EQ(list.object_count, 1);
}

TEST(Chunk3dsTable, LookupAndWireEdges) {
  chunk3ds_reset();
  EXPECT_EQ(chunk3ds_find(0x0002), 0);
  EXPECT_EQ(chunk3ds_find(0xB024), CHUNK3DS_ROWS - 1);
  EXPECT_EQ(chunk3ds_find(0x4110), 15);
  EXPECT_EQ(chunk3ds_find(0x1234), -1);
  EXPECT_EQ(chunk3ds_find(0xFFFF), -1);
  // These totals pin the table: a row added, removed or given a handler may change them.
  int children = 0, both = 0;
  for (int k = 0; k < CHUNK3DS_ROWS; ++k) {
    children += chunk3ds_table[k].has_children != 0;
    both += chunk3ds_table[k].has_children && chunk3ds_table[k].handler;
  }
  EXPECT_EQ(children, 32);
  EXPECT_EQ(both, 3);
  // Edges have a direction and duplicates are dropped: (1, 2) twice counts once and (2, 1) counts
  // separately, which makes 2.
  wire_edge_add(1, 2);
  wire_edge_add(1, 2);
  wire_edge_add(2, 1);
  EXPECT_EQ(wire_edge_count(), 2);
  chunk3ds_reset();
}

}  // namespace
