// Every fuzz target, for the replay of the stored corpora; a new target
// adds its row here.
#include "fuzz/fuzz.h"

// Gathers the separately defined fuzz functions into one table of names and function pointers, so
// a target can be found by name and run on stored bytes. The functions are declared here by hand,
// and each declaration must match its definition's parameter types, because the table takes the
// function's address and a mismatch leaves an unresolved symbol at link time. Adding a target
// therefore takes two edits here, a declaration and a row.
int fuzz_avi(const uint8_t* data, size_t size);
int fuzz_avi_list(const uint8_t* data, size_t size);
int fuzz_btcriver(const uint8_t* data, size_t size);
int fuzz_banner(const uint8_t* data, size_t size);
int fuzz_bvh(const uint8_t* data, size_t size);
int fuzz_combo_files(const uint8_t* data, size_t size);
int fuzz_commands(const uint8_t* data, size_t size);
int fuzz_confman(const uint8_t* data, size_t size);
int fuzz_crypto_phrase(const uint8_t* data, size_t size);
int fuzz_datapack(const uint8_t* data, size_t size);
int fuzz_geoplay(const uint8_t* data, size_t size);
int fuzz_gif(const uint8_t* data, size_t size);
int fuzz_gifanim(const uint8_t* data, size_t size);
int fuzz_gifmaker(const uint8_t* data, size_t size);
int fuzz_glscene(const uint8_t* data, size_t size);
int fuzz_ini(const uint8_t* data, size_t size);
int fuzz_jpeg(const uint8_t* data, size_t size);
int fuzz_launcher_list(const uint8_t* data, size_t size);
int fuzz_m42_events(const uint8_t* data, size_t size);
int fuzz_mesh3d(const uint8_t* data, size_t size);
int fuzz_mesh3ds(const uint8_t* data, size_t size);
int fuzz_obj(const uint8_t* data, size_t size);
int fuzz_objmesh(const uint8_t* data, size_t size);
// A length byte of 200 is cut to 128, or to the bytes left if fewer, and the 129-byte buffer keeps
// a terminating zero. A zero length still consumes its byte but sends nothing.
int fuzz_osc(const uint8_t* data, size_t size);
int fuzz_pcemu_bios(const uint8_t* data, size_t size);
int fuzz_picblur_early(const uint8_t* data, size_t size);
int fuzz_picture_lists(const uint8_t* data, size_t size);
int fuzz_poemviz(const uint8_t* data, size_t size);
int fuzz_posteffects(const uint8_t* data, size_t size);
int fuzz_records(const uint8_t* data, size_t size);
// Compares the second save with the first, not with the input, so input that the first save drops
// or rewrites is no failure.
int fuzz_setup_config(const uint8_t* data, size_t size);
int fuzz_slider_list(const uint8_t* data, size_t size);
int fuzz_source_lines(const uint8_t* data, size_t size);
int fuzz_spline(const uint8_t* data, size_t size);
int fuzz_stb(const uint8_t* data, size_t size);
int fuzz_text(const uint8_t* data, size_t size);
int fuzz_text_input(const uint8_t* data, size_t size);
int fuzz_tga(const uint8_t* data, size_t size);
int fuzz_twister_list(const uint8_t* data, size_t size);
// The size is 8 plus the first byte modulo 121: byte 120 gives 128, and byte 121 wraps back to 8.
int fuzz_typer(const uint8_t* data, size_t size);
int fuzz_vec(const uint8_t* data, size_t size);
int fuzz_vuxel_grid(const uint8_t* data, size_t size);

// Each name is its function's without the "fuzz_" prefix, in declaration order. The null row marks
// the end for a reader that has no count, so new rows go above it.
const fuzz_target fuzz_targets[] = {
    {"avi", fuzz_avi},
    {"avi_list", fuzz_avi_list},
    {"btcriver", fuzz_btcriver},
    {"banner", fuzz_banner},
    {"bvh", fuzz_bvh},
    {"combo_files", fuzz_combo_files},
    {"commands", fuzz_commands},
    {"confman", fuzz_confman},
    {"crypto_phrase", fuzz_crypto_phrase},
    {"datapack", fuzz_datapack},
    {"geoplay", fuzz_geoplay},
    {"gif", fuzz_gif},
    {"gifanim", fuzz_gifanim},
    {"gifmaker", fuzz_gifmaker},
    {"glscene", fuzz_glscene},
    {"ini", fuzz_ini},
    {"jpeg", fuzz_jpeg},
    {"launcher_list", fuzz_launcher_list},
    {"m42_events", fuzz_m42_events},
    {"mesh3d", fuzz_mesh3d},
    {"mesh3ds", fuzz_mesh3ds},
    {"obj", fuzz_obj},
    {"objmesh", fuzz_objmesh},
    {"osc", fuzz_osc},
    {"pcemu_bios", fuzz_pcemu_bios},
    {"picblur_early", fuzz_picblur_early},
    {"picture_lists", fuzz_picture_lists},
    {"poemviz", fuzz_poemviz},
    {"posteffects", fuzz_posteffects},
    {"records", fuzz_records},
    {"setup_config", fuzz_setup_config},
    {"slider_list", fuzz_slider_list},
    {"source_lines", fuzz_source_lines},
    {"spline", fuzz_spline},
    {"stb", fuzz_stb},
    {"text", fuzz_text},
    {"text_input", fuzz_text_input},
    {"tga", fuzz_tga},
    {"twister_list", fuzz_twister_list},
    {"typer", fuzz_typer},
    {"vec", fuzz_vec},
    {"vuxel_grid", fuzz_vuxel_grid},
    {nullptr, nullptr},
};
