#pragma once
// Entry functions of the picture sources in the source registry, and their
// module resets for tests.
#include <cstdint>

#include "core/decks/source.h"

void src_black(uint8_t msg, source_call* rec);
void src_noise(uint8_t msg, source_call* rec);
// Starts decoding the pictures of the noise list, fitted to the frame size
// as it is now, on a helper when the configuration loads the noise source;
// its load takes them (and joins the helper) where it would load them.
void noise_early_start();
// Joins the helper and releases what it decoded (a start that ends before
// the load).
void noise_early_end();
// The same for the pictures of the alfapic and picblur lists, decoded at
// their own size; their loads take them where they would load them.
void alfapic_early_start();
void alfapic_early_end();
void picblur_early_start();
void picblur_early_end();
// Every picture source's helper above, started and ended together.
void sources_early_start();
void sources_early_end();
void src_alfapic(uint8_t msg, source_call* rec);
void src_picblur(uint8_t msg, source_call* rec);
void src_picwave(uint8_t msg, source_call* rec);
void src_picplasma(uint8_t msg, source_call* rec);
void src_picmaze(uint8_t msg, source_call* rec);
void src_mtadist(uint8_t msg, source_call* rec);
void src_render(uint8_t msg, source_call* rec);
void src_picblock(uint8_t msg, source_call* rec);
void src_genetron(uint8_t msg, source_call* rec);
void src_qd_schm(uint8_t msg, source_call* rec);
void src_copper(uint8_t msg, source_call* rec);
void src_plasma(uint8_t msg, source_call* rec);
void src_scratch(uint8_t msg, source_call* rec);
void src_curves(uint8_t msg, source_call* rec);

// Plasma's maps: map 0 or 1 rebuilt from eight wave parameters (phases
// walked in single precision, sines summed in double); their pixels (1920 x
// 1920, null before loading), which tests read and set by hand; the panel
// menu's callback, which raises the template's request flag of entry index
// (0: map 1, 1: map 2).
void plasma_build_map(int map, float s1x, float s2x, float s1y, float s2y, float p1x, float p2x, float p1y,
                      float p2y);
uint8_t* plasma_map_pixels(int map);
void plasma_gen_menu(int32_t index);
void src_banner(uint8_t msg, source_call* rec);
void src_typer(uint8_t msg, source_call* rec);

// The typer's panel: its two text lines (n 1 or 2; TYPER_LINE_SIZE bytes
// each, 43 characters typed), the text inputs' change callback and the size
// field's getter and setter. Each change renders the joined text again.
constexpr int TYPER_LINE_SIZE = 50;
char* typer_line(int n);
void typer_render_text();
int32_t typer_get_size();
void typer_set_size(int32_t size);
void src_rotozoom(uint8_t msg, source_call* rec);
void src_lumatron(uint8_t msg, source_call* rec);
void src_picliner(uint8_t msg, source_call* rec);
void src_picslicer(uint8_t msg, source_call* rec);

// Panel steps over the template state: entry 1 "next", entry 0 "prev".
void lumatron_pic1_step(int32_t entry);
void lumatron_pic2_step(int32_t entry);
void picliner_menu_step(int32_t entry);
void picslicer_menu_step(int32_t entry);
// The "col" buttons: the viewer's first colour band into the template.
void lumatron_col_take();
void picslicer_colour_button();
void src_shifter(uint8_t msg, source_call* rec);
void src_slider(uint8_t msg, source_call* rec);
// Compiled in without a registry row: nothing in the program loads them.
void src_twister(uint8_t msg, source_call* rec);
void src_mapping(uint8_t msg, source_call* rec);

// Each module back to its start: templates zeroed, own pictures released,
// picture lists emptied. The picture cache must be emptied first.
void black_reset();
void noise_reset();
void alfapic_reset();
void picblur_reset();
void picwave_reset();
void picplasma_reset();
void picmaze_reset();
void mtadist_reset();
void render_reset();  // also forgets the frame history (tests fill it by hand)
void picblock_reset();
void genetron_reset();
void scheme_reset();
void copper_reset();  // also forgets that the time-distortion ring was seeded
void plasma_reset();  // releases the maps
void scratch_reset();
void curves_reset();
void banner_reset();  // the banner table, its texts and pictures too
void typer_reset();
void rotozoom_reset();
void lumatron_reset();
void picliner_reset();
void picslicer_reset();
void shifter_reset();
void twister_reset();
void mapping_reset();
void slider_reset();  // also releases the pictures decks still hold
