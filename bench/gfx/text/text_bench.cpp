// Bitmap status text into a frame, and TrueType text into a picture.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "gfx/text/font.h"
#include "gfx/text/ft.h"

namespace {

// Times text drawing in two ways: a formatted line drawn over and over at the same place in one
// frame, and two lines rendered into a new picture per iteration. The second works from a
// temporary directory with a dat folder, so the current directory has to change before the font is
// used and change back afterwards.
void font_printf_status_line(benchmark::State& state) {
  std::vector<uint32_t> frame(static_cast<size_t>(gfx_frame_width * gfx_frame_height));
  const uint8_t font = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    font_printf(frame.data(), 8, 8, font, "fps %3d  decks %d %d %d %d  mix %s", 60, 1, 2, 3, 4,
                "lumakey");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(font_printf_status_line)->Arg(0)->Arg(2)->Arg(3);

// The font is opened once (the first call caches it); each iteration
// measures, allocates and renders.
void ft_render_two_lines(benchmark::State& state) {
  const std::filesystem::path old = std::filesystem::current_path();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lv_text_bench";
  std::filesystem::create_directories(dir / "dat");
  std::filesystem::current_path(dir);
  // With an error code, a link left by an earlier run doesn't throw.
  std::error_code ec;
  std::filesystem::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                  "dat/bench.ttf", ec);
  ft_init();
  const uint8_t text[] = "Lumen Vortex\nlive visuals";
  const uint8_t size = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    picture pic{};
    if (ft_render_text(text, 0, -1, "bench.ttf", size, 1.0f, 1.2f, &pic, 4, 4, 0) != 0) {
      // The break leads to the cleanup below, so the old directory comes back after a failure too.
      state.SkipWithError("render failed");
      break;
    }
    std::free(pic.pixels);
  }
  ft_done();
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(ft_render_two_lines)->Arg(12)->Arg(48);

}  // namespace
