// Every fuzz target, for the replay of the stored corpora; a new target
// adds its row here.
#include "fuzz/fuzz.h"

int fuzz_avi(const uint8_t* data, size_t size);
int fuzz_btcriver(const uint8_t* data, size_t size);
int fuzz_banner(const uint8_t* data, size_t size);
int fuzz_bvh(const uint8_t* data, size_t size);
int fuzz_commands(const uint8_t* data, size_t size);
int fuzz_confman(const uint8_t* data, size_t size);
int fuzz_datapack(const uint8_t* data, size_t size);
int fuzz_geoplay(const uint8_t* data, size_t size);
int fuzz_gif(const uint8_t* data, size_t size);
int fuzz_gifanim(const uint8_t* data, size_t size);
int fuzz_ini(const uint8_t* data, size_t size);
int fuzz_jpeg(const uint8_t* data, size_t size);
int fuzz_launcher_list(const uint8_t* data, size_t size);
int fuzz_m42_events(const uint8_t* data, size_t size);
int fuzz_mesh3d(const uint8_t* data, size_t size);
int fuzz_mesh3ds(const uint8_t* data, size_t size);
int fuzz_obj(const uint8_t* data, size_t size);
int fuzz_objmesh(const uint8_t* data, size_t size);
int fuzz_osc(const uint8_t* data, size_t size);
int fuzz_poemviz(const uint8_t* data, size_t size);
int fuzz_posteffects(const uint8_t* data, size_t size);
int fuzz_records(const uint8_t* data, size_t size);
int fuzz_source_lines(const uint8_t* data, size_t size);
int fuzz_stb(const uint8_t* data, size_t size);
int fuzz_text(const uint8_t* data, size_t size);
int fuzz_tga(const uint8_t* data, size_t size);
int fuzz_vec(const uint8_t* data, size_t size);
int fuzz_vuxel_grid(const uint8_t* data, size_t size);

const fuzz_target fuzz_targets[] = {
    {"avi", fuzz_avi},
    {"btcriver", fuzz_btcriver},
    {"banner", fuzz_banner},
    {"bvh", fuzz_bvh},
    {"commands", fuzz_commands},
    {"confman", fuzz_confman},
    {"datapack", fuzz_datapack},
    {"geoplay", fuzz_geoplay},
    {"gif", fuzz_gif},
    {"gifanim", fuzz_gifanim},
    {"ini", fuzz_ini},
    {"jpeg", fuzz_jpeg},
    {"launcher_list", fuzz_launcher_list},
    {"m42_events", fuzz_m42_events},
    {"mesh3d", fuzz_mesh3d},
    {"mesh3ds", fuzz_mesh3ds},
    {"obj", fuzz_obj},
    {"objmesh", fuzz_objmesh},
    {"osc", fuzz_osc},
    {"poemviz", fuzz_poemviz},
    {"posteffects", fuzz_posteffects},
    {"records", fuzz_records},
    {"source_lines", fuzz_source_lines},
    {"stb", fuzz_stb},
    {"text", fuzz_text},
    {"tga", fuzz_tga},
    {"vec", fuzz_vec},
    {"vuxel_grid", fuzz_vuxel_grid},
    {nullptr, nullptr},
};
