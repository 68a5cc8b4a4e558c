// A Wavefront OBJ file and one material library through the rigid mesh's
// reader: the input up to a line "#mtl" is "obj/m.obj", the rest
// "obj/m.mtl", which an "mtllib m.mtl" line of the first names.
#include <string>

#include "fuzz/fuzz.h"
#include "scenekit/objloader.h"

int fuzz_obj(const uint8_t* data, size_t size) {
  fuzz_begin();
  const auto [obj, mtl] = fuzz_split(data, size, "#mtl");
  fuzz_write("obj/m.obj", obj);
  fuzz_write("obj/m.mtl", mtl);
  try {
    objloader o("obj/m.obj");
    o.compute_bounds();
  } catch (const fileNotFound&) {
  }
  return 0;
}

LV_FUZZ_ENTRY(fuzz_obj)
