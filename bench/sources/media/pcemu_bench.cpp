// The PC emulator: one 65,536-instruction batch of a loop of string moves,
// ALU work and jumps, and the source's render of a full text screen at
// 1280 x 720 and 1920 x 1080 (the render message with its batch, and the
// drawing alone), beside a memcpy of one frame (the yardstick)
// and the 16.7 ms frame budget ("ms" the fastest call, "budget" its share
// of the budget); the batch reports instructions per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/sources/production/budget.h"
#include "gfx/picture.h"
#include "sources/media/pcemu/msdos.h"
#include "tools/biosgen/biosgen.h"

namespace {

using prod_bench::timed;

// mov cx,8; xor si,si; mov di,0x100; rep movsb; add ax,bx; xor dx,ax;
// inc bx; cmp bx,0x1000; jnz to the start; jmp to the start.
const std::vector<uint8_t> busy = {0xB9, 0x08, 0x00, 0x31, 0xF6, 0xBF, 0x00, 0x01, 0xF3, 0xA4, 0x01, 0xD8,
                                   0x31, 0xC2, 0x43, 0x81, 0xFB, 0x00, 0x10, 0x75, 0xEB, 0xEB, 0xE9};

void machine(const std::vector<uint8_t>& program) {
  pcemu_reset();
  const std::vector<uint8_t> image = biosgen_image(program);
  std::memcpy(pcemu.mem + 0xF0100, image.data(), image.size());
  pcemu_set_reg16(PC_CS, 0xF000);
  pcemu_set_reg16(PC_DS, 0x1000);
  pcemu_set_reg16(PC_ES, 0x2000);
  pcemu_set_reg16(PC_SS, 0x3000);
  pcemu.ip = BIOSGEN_TEST_IP;
}

void BM_batch(benchmark::State& st) {
  machine(busy);
  timed(st, [] { pcemu_run(); });
  st.SetItemsProcessed(int64_t(st.iterations()) * 65536);
}

struct frame {
  std::vector<uint32_t> px;
  frame(int32_t w, int32_t h) : px(size_t(w) * h) {
    gfx_frame_width = w, gfx_frame_height = h;
  }
};

void BM_memcpy(benchmark::State& st) {
  frame a(int32_t(st.range(0)), int32_t(st.range(1))), b(int32_t(st.range(0)), int32_t(st.range(1)));
  timed(st, [&] { std::memcpy(b.px.data(), a.px.data(), a.px.size() * 4); });
}

void BM_render(benchmark::State& st) {
  frame f(int32_t(st.range(0)), int32_t(st.range(1)));
  machine({0xEB, 0xFE});  // idle: the render's own work
  for (int i = 0; i < 2000; ++i) {
    pcemu.mem[PCEMU_SCREEN + 2 * i] = uint8_t('A' + i % 26);
    pcemu.mem[PCEMU_SCREEN + 2 * i + 1] = uint8_t(i % 127 + 1);
  }
  uint32_t* buf = f.px.data();
  source_call rec;
  rec.frame = &buf;
  timed(st, [&] { src_ms_dos(MSG_RENDER, &rec); });
}

// The drawing alone.
void BM_draw(benchmark::State& st) {
  frame f(int32_t(st.range(0)), int32_t(st.range(1)));
  std::vector<uint8_t> screen(MSDOS_SCREEN_BYTES);
  for (int i = 0; i < 2000; ++i) screen[size_t(2 * i)] = uint8_t('A' + i % 26), screen[size_t(2 * i + 1)] = uint8_t(i % 127 + 1);
  timed(st, [&] { msdos_draw_screen(f.px.data(), screen.data(), 40, 12); });
}

BENCHMARK(BM_batch)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_memcpy)->Args({1280, 720})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_render)->Args({1280, 720})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_draw)->Args({1280, 720})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
