#pragma once
// Entry functions of the picture sources in the source registry, and their
// module resets for tests.
#include <cstdint>

#include "core/decks/source.h"

void src_black(uint8_t msg, source_call* rec);
void src_noise(uint8_t msg, source_call* rec);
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
