#pragma once
// Shared by the fuzz targets: each file feeds the bytes of one input kind
// through the engine's real entry function. Built with clang and libFuzzer
// (./fuzz.sh) a file is a fuzzer of its own; built with the ordinary
// sanitizer tree the same functions are replayed over the stored corpora
// (tests/fuzz). Where an entry function takes a path, the bytes go through
// a file in the process's private temporary folder, which is the working
// folder while a target runs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using fuzz_fn = int (*)(const uint8_t* data, size_t size);

// The targets, one row each, ended by a null row; a row's name is its
// corpus folder (fuzz/corpus/NAME, fuzz/regressions/NAME).
struct fuzz_target {
  const char* name;
  fuzz_fn run;
};
extern const fuzz_target fuzz_targets[];

// Makes and enters the private temporary folder (once a process) and puts
// the engine's shared services back to their start: allocator, log, data
// pack, picture readers.
void fuzz_begin();
// Writes bytes to a file of the temporary folder (folders made as needed).
void fuzz_write(const std::string& path, const uint8_t* data, size_t size);
void fuzz_write(const std::string& path, const std::string& text);
// A picture file "dat/NAME" loaded through the engine's picture loader
// (which picks the reader by the name) at its own size and resampled to a
// size asked, as fader and offset maps and the motion-blur mask ask; then
// its header alone.
void fuzz_load_picture(const char* name, const uint8_t* data, size_t size);
// "lumenvortex.dat" in the temporary folder from (pack name, bytes) entries,
// packed, and opened as the data pack.
void fuzz_open_pack(const std::vector<std::pair<std::string, std::string>>& entries);

// The libFuzzer entry of a target file.
#ifdef LV_LIBFUZZER
#define LV_FUZZ_ENTRY(fn) \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fn(data, size); }
#else
#define LV_FUZZ_ENTRY(fn)
#endif
