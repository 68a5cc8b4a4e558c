// Every fuzz target, for the replay of the stored corpora; a new target
// adds its row here.
#include "fuzz/fuzz.h"

int fuzz_confman(const uint8_t* data, size_t size);
int fuzz_datapack(const uint8_t* data, size_t size);
int fuzz_gif(const uint8_t* data, size_t size);
int fuzz_gifanim(const uint8_t* data, size_t size);
int fuzz_ini(const uint8_t* data, size_t size);
int fuzz_jpeg(const uint8_t* data, size_t size);
int fuzz_launcher_list(const uint8_t* data, size_t size);
int fuzz_mesh3d(const uint8_t* data, size_t size);
int fuzz_mesh3ds(const uint8_t* data, size_t size);
int fuzz_osc(const uint8_t* data, size_t size);
int fuzz_records(const uint8_t* data, size_t size);
int fuzz_stb(const uint8_t* data, size_t size);
int fuzz_text(const uint8_t* data, size_t size);
int fuzz_tga(const uint8_t* data, size_t size);

const fuzz_target fuzz_targets[] = {
    {"confman", fuzz_confman},
    {"datapack", fuzz_datapack},
    {"gif", fuzz_gif},
    {"gifanim", fuzz_gifanim},
    {"ini", fuzz_ini},
    {"jpeg", fuzz_jpeg},
    {"launcher_list", fuzz_launcher_list},
    {"mesh3d", fuzz_mesh3d},
    {"mesh3ds", fuzz_mesh3ds},
    {"osc", fuzz_osc},
    {"records", fuzz_records},
    {"stb", fuzz_stb},
    {"text", fuzz_text},
    {"tga", fuzz_tga},
    {nullptr, nullptr},
};
