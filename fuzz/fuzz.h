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
#include <utility>
#include <vector>

struct source_call;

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
// A GIF file read and turned into the frames of its animation, each drawn
// over the one before: each frame's width and height (the pictures are
// released).
std::vector<std::pair<int32_t, int32_t>> fuzz_gif_frames(const char* path);

// A picture file "dat/NAME" loaded through the engine's picture loader
// (which picks the reader by the name) at its own size and resampled to a
// size asked, as fader and offset maps and the motion-blur mask ask; then
// its header alone.
void fuzz_load_picture(const char* name, const uint8_t* data, size_t size);
// "lumenvortex.dat" in the temporary folder from (pack name, bytes) entries,
// each stored as the pack tool's "auto" form stores its name (fonts, JPEG,
// 3DS and the files read in place plain, the rest packed) unless it is one
// of the names in packed, and opened as the data pack.
void fuzz_open_pack(const std::vector<std::pair<std::string, std::string>>& entries,
                    const std::vector<std::string>& packed = {});

// A w x h 32-bit uncompressed TGA file of a colour ramp, for the pictures
// a list names.
std::string fuzz_tga(int32_t w, int32_t h);
// Each path under "dat/" written with a w x h picture of fuzz_tga, once a
// process: pictures beside a pack, which the loaders find there when the
// pack lacks them, cost an input nothing.
void fuzz_tga_files(const std::vector<std::string>& paths, int32_t w, int32_t h);

// The bytes of DejaVu Sans (fonts-dejavu-core), for packs of text sources.
const std::string& fuzz_font();

// The input up to a line that is marker alone (its line feed kept), and the
// rest after it; all of it and nothing without such a line.
std::pair<std::string, std::string> fuzz_split(const uint8_t* data, size_t size, const std::string& marker);

// The input's lines, split at '\n' with a '\r' before it dropped.
std::vector<std::string> fuzz_lines(const uint8_t* data, size_t size);

// The engine as its tests set it up, once a process (fuzz/engine.cpp): the
// data pack the build makes (LV_BUILT_PACK, opened again whenever another
// target left another open), a 160 x 120 frame and its buffers, the
// built-in registry with every visual source enabled and loaded (those
// whose data is missing stay off), the post-effects module and its four
// chains.
void fuzz_engine_begin();
// The registry rows that loaded.
const std::vector<int32_t>& fuzz_engine_rows();
// A loaded row by name, else the first loaded row.
int32_t fuzz_engine_row(const char* name);
// Fresh instances of the rows in decks 0-3 (every other slot empty), each
// deck's effect chain at its defaults.
void fuzz_engine_decks(const int32_t rows[4]);
// Four different sources in decks 0-3: plasma, noise, copper, picwave.
void fuzz_engine_mixed_decks();
// A row that did not load at start-up (its data is not in the built pack)
// loaded by message 0 from a pack of the entries alone and marked loaded;
// -1 when it refuses. Unloading empties every slot and marks it off again
// (the module's own data is the target's to reset).
int32_t fuzz_engine_load(const char* name, const std::vector<std::pair<std::string, std::string>>& entries,
                         const std::vector<std::string>& packed = {});
void fuzz_engine_unload(int32_t row);
// A row loaded at start-up loaded again, as above, from a pack of the
// entries alone, its module reset first (unloaded, emptied and reset when
// it refuses); fuzz_engine_restore resets it again and loads it from the
// built pack as at start-up.
int32_t fuzz_engine_reload(const char* name, void (*reset)(),
                           const std::vector<std::pair<std::string, std::string>>& entries,
                           const std::vector<std::string>& packed = {});
void fuzz_engine_restore(const char* name, void (*reset)());
// A text source (banner, poemviz) loaded as above, FreeType started first:
// its list "NAME\list.txt" is the input up to a line "#text", the rest is
// its text file "NAME\t.txt", and DejaVu Sans is "fonts\sans.ttf". The
// target ends FreeType again (ft_done).
int32_t fuzz_engine_load_text(const char* name, const uint8_t* data, size_t size);
// One frame: a 20 ms step and a render of each of decks 0-3, through its
// effect chain or not.
void fuzz_engine_frame(bool with_fx);
// A state line through slot_call or pfx_deck_call (message 6), and the
// lines a slot's module or a deck's chain writes (message 5).
using deck_call_fn = void (*)(int slot, uint8_t msg, source_call* rec);
void fuzz_engine_apply(deck_call_fn call, int slot, const std::string& line);
std::vector<std::string> fuzz_engine_write(deck_call_fn call, int slot);
// Every slot empty.
void fuzz_engine_end();
// The configuration as the set-up left it, then the lines (the store holds
// a fixed number of rows: a target puts it back with no lines when done).
void fuzz_engine_config(const std::vector<std::string>& lines);

// The libFuzzer entry of a target file. A target that plays the engine
// sets it up before the first input, so its loading counts against no
// input's time limit.
#ifdef LV_LIBFUZZER
#define LV_FUZZ_ENTRY(fn) \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fn(data, size); }
#define LV_FUZZ_ENGINE_ENTRY(fn)                        \
  extern "C" int LLVMFuzzerInitialize(int*, char***) { \
    fuzz_engine_begin();                                \
    return 0;                                           \
  }                                                     \
  LV_FUZZ_ENTRY(fn)
#else
#define LV_FUZZ_ENTRY(fn)
#define LV_FUZZ_ENGINE_ENTRY(fn)
#endif
