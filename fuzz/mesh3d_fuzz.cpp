// A ".3d" mesh file, as a data-pack entry, through its reader, objects
// released after.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz.h"
#include "gfx/3d/model.h"

int fuzz_mesh3d(const uint8_t* data, size_t size) {
  fuzz_begin();
  fuzz_open_pack({{"m.3d", std::string(reinterpret_cast<const char*>(data), size)}});
  mesh_list list{};
  load_mesh3d("m.3d", &list);
  for (int32_t k = 0; k < list.object_count; ++k) r3d_object_release(&list.objects[k]);
  std::free(list.objects);
  return 0;
}

LV_FUZZ_ENTRY(fuzz_mesh3d)
