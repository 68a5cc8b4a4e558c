// A BVH motion file through the skeleton reader: the tree, the rest poses
// and one matrix a joint a frame.
#include <string>

#include "fuzz/fuzz.h"
#include "scenekit/skeleton.h"

int fuzz_bvh(const uint8_t* data, size_t size) {
  fuzz_begin();
  fuzz_write("motion.bvh", data, size);
  try {
    skeleton s("motion.bvh");
  } catch (const fileNotFound&) {
  }
  return 0;
}

LV_FUZZ_ENTRY(fuzz_bvh)
