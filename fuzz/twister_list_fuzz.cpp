// The twister's list ("twister\list.txt"), a picture a line, from a pack
// of the list, with a 1024 x 1024 texture "t.tga", a small picture "s.tga"
// the source refuses and a small depth picture on disk beside it. The
// built registry has no twister row, so the source is played by its own
// entry: loaded, then a state of it shown with each texture that loaded,
// after a time step, and reset.
#include <string>
#include <vector>

#include "core/decks/source.h"
#include "fuzz/fuzz.h"
#include "gfx/picture.h"
#include "sources/picture/sources.h"
#include "sources/picture/twister.h"

int fuzz_twister_list(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  fuzz_tga_files({"dat/twister/t.tga"}, TWISTER_TEXTURE_SIZE, TWISTER_TEXTURE_SIZE);
  fuzz_tga_files({"dat/twister/s.tga", "dat/twister/d.tga"}, 8, 8);
  twister_reset();
  fuzz_open_pack({{"twister\\list.txt", std::string(reinterpret_cast<const char*>(data), size)}});
  source_call load;
  load.name = "twister";
  src_twister(MSG_LOAD, &load);
  src_twister(MSG_ATTACH, &load);
  twister_state st = twister.templ;
  std::vector<uint32_t> frame(size_t(gfx_frame_width) * (gfx_frame_height + 1));
  uint32_t* out = frame.data();
  for (int32_t pic = -1; pic <= twister.textures.count; ++pic) {
    const std::string line = "pic," + std::to_string(pic);
    source_call rec;
    rec.state = &st;
    rec.line = line.c_str();
    src_twister(MSG_APPLY_LINE, &rec);
    rec.time_step = 20;
    src_twister(MSG_TIME_STEP, &rec);
    rec.frame = &out;
    src_twister(MSG_RENDER, &rec);
  }
  twister_reset();
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_twister_list)
