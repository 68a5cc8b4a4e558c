// Every fuzz target, for the replay of the stored corpora; a new target
// adds its row here.
#include "fuzz/fuzz.h"

int fuzz_datapack(const uint8_t* data, size_t size);
int fuzz_gif(const uint8_t* data, size_t size);
int fuzz_jpeg(const uint8_t* data, size_t size);
int fuzz_launcher_list(const uint8_t* data, size_t size);
int fuzz_records(const uint8_t* data, size_t size);
int fuzz_stb(const uint8_t* data, size_t size);
int fuzz_tga(const uint8_t* data, size_t size);

const fuzz_target fuzz_targets[] = {
    {"datapack", fuzz_datapack}, {"gif", fuzz_gif},   {"jpeg", fuzz_jpeg}, {"launcher_list", fuzz_launcher_list},
    {"records", fuzz_records},   {"stb", fuzz_stb},   {"tga", fuzz_tga},   {nullptr, nullptr},
};
