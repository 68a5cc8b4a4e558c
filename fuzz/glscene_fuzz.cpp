// The GL scene's data files, read as the scene's build reads them, without
// the GL side: the input up to a line "#bvh" is every mesh file of the
// scene (and the room mesh its register scene adds), up to a line
// "#shader" both motion files of its figures, the rest every shader
// source. The meshes load into one scene's mesh table; each figure plays
// its motion a few frames on, choosing its frames as a draw does; the
// shader sources are read as their compile reads them.
#include <memory>
#include <string>

#include "fuzz/fuzz.h"
#include "scenekit/body.h"
#include "scenekit/objmesh.h"
#include "scenekit/shaderprog.h"
#include "sources/scenekit/glscene.h"

int fuzz_glscene(const uint8_t* data, size_t size) {
  fuzz_begin();
  const auto [mesh, rest] = fuzz_split(data, size, "#bvh");
  const auto [motion, shader] = fuzz_split(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), "#shader");
  const std::string dir = GLSCENE_DIR;
  for (const char* name : glscene_mesh_files)
    if (name) fuzz_write(dir + name, mesh);
  fuzz_write(dir + "yelt_room_test.obj", mesh);
  for (const char* name : glscene_body_files) fuzz_write(dir + name, motion);
  fuzz_write(dir + glscene_vertex_file, shader);
  for (const char* name : glscene_fragment_files) fuzz_write(dir + name, shader);

  objmesh meshes[GLSCENE_MESHES + 1];
  for (int i = 0; i < GLSCENE_MESHES; ++i) {
    objmesh_ctor(meshes[i]);
    if (glscene_mesh_files[i]) objmesh_load(meshes[i], dir + glscene_mesh_files[i], false);
  }
  objmesh_ctor(meshes[GLSCENE_MESHES]);
  objmesh_load(meshes[GLSCENE_MESHES], dir + "yelt_room_test.obj", false);
  for (objmesh& m : meshes) objmesh_clear(m);

  for (const char* name : glscene_body_files) {
    std::unique_ptr<body> b;
    try {
      b = std::make_unique<body>(dir + name);
    } catch (const fileNotFound&) {
      continue;
    }
    const int32_t frames = int32_t(b->skel->root->matrices.size()) - 1;
    for (int step = 0; step < 4; ++step) {
      body_advance_frame(*b);
      body_select_frames(b->frame, frames);
    }
  }
  shader_read_source((dir + glscene_vertex_file).c_str());
  for (const char* name : glscene_fragment_files) shader_read_source((dir + name).c_str());
  return 0;
}

LV_FUZZ_ENTRY(fuzz_glscene)
