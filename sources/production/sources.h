#pragma once
// Entry functions of the production sources in the source registry.
#include <cstddef>
#include <cstdint>

#include "core/decks/source.h"

// The maker-logo screen: loaded at every start, never placed in a deck; the
// "tavrel" command attaches it and the mixer frame drives it (2, then 4).
void src_tavrel(uint8_t msg, source_call* rec);
// The logo's coverage bytes (one a pixel) made ready for the frame's size
// ahead of its first frame (the start-up's wait takes their first touch);
// *bytes their size. Null, and 0 bytes, when the heap refuses.
uint8_t* tavrel_covered_reserve(size_t* bytes);
// The logo's fire as the load made it (frame-sized, cleared when the logo
// attaches, in the show's first frame); *bytes its size. Null, and 0 bytes,
// before the load or when the heap refused.
uint32_t* tavrel_fire_buffer(size_t* bytes);

// The painted landscape of six sliding layers (row 36).
void src_pastelor(uint8_t msg, source_call* rec);
// Releases the layers and clears the module (tests).
void pastelor_reset();

// The timed particle animation (row 43).
void src_particles(uint8_t msg, source_call* rec);
// Releases the pictures and the canvas and clears the module (tests).
void particles_reset();

// The voxel grid and its editor (row 49).
void src_vuxel(uint8_t msg, source_call* rec);
// Releases the grid and the panel and clears the module (tests).
void vuxel_reset();

// Texts shown word by word in space (row 35).
void src_poemviz(uint8_t msg, source_call* rec);
// Releases the banners, their words and the scratch pictures and clears the
// module (tests).
void poemviz_reset();

// The seed-phrase and key-walk puzzles (row 46).
void src_crypto(uint8_t msg, source_call* rec);
// Releases the pictures and the panels and clears the module (tests).
void crypto_reset();

// Strings swinging to the spectrum (row 38).
void src_strings(uint8_t msg, source_call* rec);
// Releases the panel and clears the module (tests).
void strings_reset();

// The river of timed records with its notes and logo (row 48).
void src_btcriver(uint8_t msg, source_call* rec);
// Releases the rows, the logo and the panel and clears the module (tests).
void btcriver_reset();
