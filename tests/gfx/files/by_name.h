#pragma once
// Test helpers: picture files other programs wrote (fixtures/), and a
// picture file loaded by name as a list line loads it, from the data folder
// or from the data pack.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/datapack.h"
#include "gfx/picture.h"
#include "tests/gfx/support/scratch.h"
#include "tools/mkpack/pack_writer.h"

namespace by_name {

using bytes = std::vector<uint8_t>;

inline bytes fixture(const char* name) { return scratch_dir::read(std::string(LV_PICTURE_FIXTURES) + "/" + name); }

enum where { FOLDER, PACK };

// Loads file as name from where it is put, at its own size, in the working
// folder of a scratch_dir; the pack is closed again. 0 or 1 as load_picture.
inline int32_t load(where from, const char* name, const bytes& file, picture* pic) {
  if (from == FOLDER) {
    scratch_dir::write(std::string("dat/") + name, file);
    return load_picture(name, pic, -1, -1);
  }
  bytes pack;
  std::string error;
  EXPECT_TRUE(pack_build({{name, file, PACK_FORM_PACKED}}, &pack, &error)) << error;
  scratch_dir::write("lumenvortex.dat", pack);
  EXPECT_EQ(datapack_open(""), 0);
  const int32_t result = load_picture(name, pic, -1, -1);
  datapack_reset();
  return result;
}

// The picture's pixels as 32-bit words (blue in the low byte) or bytes.
inline std::vector<uint32_t> pixels(const picture& pic) {
  std::vector<uint32_t> out(size_t(pic.width) * size_t(pic.height));
  for (size_t i = 0; pic.pixels && i < out.size(); ++i)
    out[i] = pic.type == PIC_32BIT ? reinterpret_cast<const uint32_t*>(pic.pixels)[i] : pic.pixels[i];
  return out;
}

}  // namespace by_name
