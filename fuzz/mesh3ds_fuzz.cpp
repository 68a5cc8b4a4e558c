// A 3D Studio mesh file through the 3DS reader, objects released after.
#include <cstdlib>

#include "fuzz/fuzz.h"
#include "gfx/3d/load3ds.h"
#include "gfx/3d/model.h"

int fuzz_mesh3ds(const uint8_t* data, size_t size) {
  fuzz_begin();
  chunk3ds_reset();
  fuzz_write("dat/m.3ds", data, size);
  mesh_list list{};
  load_3ds("m.3ds", &list);
  for (int32_t k = 0; k < list.object_count; ++k) r3d_object_release(&list.objects[k]);
  std::free(list.objects);
  chunk3ds_reset();
  return 0;
}

LV_FUZZ_ENTRY(fuzz_mesh3ds)
