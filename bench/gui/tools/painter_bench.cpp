// The painter at 1280 x 720 and 1920 x 1080, "x_budget" the time over the
// 16.7 ms frame budget:
//   painter_stamp_rebuild  one stamp whose settings changed: the table, the
//                          512 x 512 brush expanded from the blob, the
//                          alpha blit
//   painter_stamp          one stamp with the settings of the last: the blit
//   painter_render_keep    a render with keep on: the kept canvas copied in,
//                          a stamp at a new place, the canvas kept again
//   frame_copy             one frame copy, the yardstick
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "bench/posteffects/bench_cases.h"
#include "core/base/asset.h"
#include "gfx/files/readers.h"
#include "gfx/frames.h"
#include "gfx/tables.h"
#include "gui/tools/painter.h"

namespace {

std::mt19937 rng(7);
std::vector<uint32_t> frame, keep_buf, work_buf;
std::vector<uint8_t> mul_table;
painter_state st;
int32_t step_x = 0;

// The shipped blob's shape written where the painter loads it from: a
// radial ramp, 255 at the centre.
void write_blob() {
  std::filesystem::create_directories("dat/lumenvortex/tools");
  std::vector<uint8_t> b(18, 0);
  b[2] = 3, b[12] = 0, b[13] = 2, b[14] = 0, b[15] = 2, b[16] = 8;
  for (int y = 511; y >= 0; --y)
    for (int x = 0; x < 512; ++x) {
      const double r = std::hypot(x - 256.0, y - 256.0);
      b.push_back(r >= 256 ? 0 : uint8_t(255 * (1 - r / 256)));
    }
  std::ofstream("dat/lumenvortex/tools/paintblob.tga", std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

void setup(int w, int h) {
  const size_t n = bench_frame_fill(w, h, frame, rng);
  keep_buf.assign(n, 0x102030);
  work_buf.assign(n, 0);
  *slot_frame(FRAME_ROLE_KEEP, 0) = keep_buf.data();
  *slot_frame(FRAME_ROLE_WORK, 0) = work_buf.data();
  painter_reset();
  source_call rec;
  src_painter(MSG_LOAD, &rec);
  src_painter(MSG_ATTACH, &rec);
  st = *painter_template();
  st.kept = 1;
  st.brush_x = w / 2, st.brush_y = h / 2;
}

void move_brush() {
  step_x = (step_x + 7) % gfx_frame_width;
  st.brush_x = step_x;
}

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/lv_bench_painter_XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
  pic_readers_connect();
  mul_table.assign(GFX_MUL_ROWS * 256, 0);
  gfx_mul_table_build(mul_table.data());
  gfx_mul_table = mul_table.data();
  write_blob();
  std::vector<bench_case> cases;
  bench_add(cases, "painter_stamp_rebuild", [] {
    st.opacity = st.opacity == 128 ? 129 : 128;
    painter_stamp(frame.data(), &st, 0);
  });
  bench_add(cases, "painter_stamp", [] { painter_stamp(frame.data(), &st, 0); });
  bench_add(cases, "painter_render_keep", [] {
    move_brush();
    uint32_t* f = frame.data();
    source_call rec;
    rec.state = &st;
    rec.frame = &f;
    rec.slot = 0;
    src_painter(MSG_RENDER, &rec);
  });
  bench_add(cases, "frame_copy", [] {
    std::memcpy(keep_buf.data(), frame.data(), size_t(gfx_frame_width) * gfx_frame_height * 4);
  });
  const int r = bench_main(argc, argv, cases, setup);
  painter_reset();
  *slot_frame(FRAME_ROLE_KEEP, 0) = nullptr;
  *slot_frame(FRAME_ROLE_WORK, 0) = nullptr;
  std::filesystem::remove_all(tmpl);
  return r;
}
