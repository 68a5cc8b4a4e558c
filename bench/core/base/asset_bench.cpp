// A list file opened through asset_open and read to its end by lines, from a
// pack entry stored plain (read in place) and stored packed (inflated whole
// at the open), at the size of a short list and of m42's event file. The
// held bytes are the packed form's memory while the file is open.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/asset.h"
#include "core/base/datapack.h"
#include "tools/mkpack/pack_writer.h"

namespace {

// Lines of a clip list, repeated to the size asked.
std::vector<uint8_t> list_text(int64_t size) {
  std::vector<uint8_t> text;
  for (int32_t n = 0; int64_t(text.size()) < size; ++n) {
    const std::string line = std::to_string(n % 10) + " q clips\\clip" + std::to_string(n) + ".avi\r\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  text.resize(size_t(size));
  return text;
}

void BM_OpenAndReadLines(benchmark::State& state) {
  const bool packed = state.range(0) != 0;
  const int64_t size = state.range(1);
  const std::filesystem::path old = std::filesystem::current_path();
  char tmpl[] = "/tmp/lv_asset_bench_XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  std::filesystem::current_path(tmpl);
  std::vector<uint8_t> pack;
  std::string error;
  if (!pack_build({{"aviplay\\list.txt", list_text(size), packed ? PACK_FORM_PACKED : PACK_FORM_PLAIN}}, &pack,
                  &error))
    std::abort();
  std::ofstream("lumenvortex.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
  if (datapack_open("") != 0) std::abort();
  int64_t lines = 0, held = 0;
  for (auto _ : state) {
    asset_file f = asset_open("aviplay\\list.txt");
    held = f.held_len;
    file_lines in;
    file_lines_open(&in, &f);
    char line[256];
    while (file_lines_read(&in, line, sizeof line, 0)) ++lines;
    asset_close(&f);
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["held_bytes"] = double(held);
  benchmark::DoNotOptimize(lines);
  datapack_reset();
  std::filesystem::current_path(old);
  std::filesystem::remove_all(tmpl);
}
BENCHMARK(BM_OpenAndReadLines)
    ->ArgsProduct({{0, 1}, {4096, 280248}})
    ->ArgNames({"packed", "bytes"});

}  // namespace
