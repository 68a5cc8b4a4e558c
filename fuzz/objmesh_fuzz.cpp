// A Wavefront OBJ file through the kit's light mesh reader, loaded twice
// into one mesh (the second load recomputing the normals), then fitted,
// flipped and asked for each group's centre.
#include <cstdlib>

#include "fuzz/fuzz.h"
#include "scenekit/objmesh.h"

int fuzz_objmesh(const uint8_t* data, size_t size) {
  fuzz_begin();
  fuzz_write("objmesh/m.obj", data, size);
  objmesh m;
  objmesh_ctor(m);
  for (bool recompute : {false, true})
    if (!objmesh_load(m, "objmesh/m.obj", recompute)) std::abort();
  objmesh_fit(m, 2.0f, true);
  objmesh_flip(m);
  for (int32_t g = -1; g <= int32_t(m.groups.size()); ++g) objmesh_group_centre(m, g);
  objmesh_clear(m);
  return 0;
}

LV_FUZZ_ENTRY(fuzz_objmesh)
