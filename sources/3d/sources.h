#pragma once
// Entry functions of the 3D sources in the source registry, and their module
// resets for tests.
#include <cstdint>

#include "core/decks/source.h"

void src_qd_3d(uint8_t msg, source_call* rec);
void src_m42(uint8_t msg, source_call* rec);
void src_quorlin(uint8_t msg, source_call* rec);
void src_kelmlogo(uint8_t msg, source_call* rec);
void src_m42intro(uint8_t msg, source_call* rec);
void src_gridconnect(uint8_t msg, source_call* rec);
void src_izocube(uint8_t msg, source_call* rec);
void src_extra3d(uint8_t msg, source_call* rec);

// Models, sequences, textures, draw lists and dot values released and
// emptied; the template zeroed; the default colour bands white again.
void view3d_reset();

// The m42 source's events, channels, path, figures and template back to
// zero, its drawers to the graphics library's.
void m42_reset();

// The quorlin source's points, needles, particles, template and mask back
// to zero (the mask's pixels freed) and its panel window released.
void quorlin_reset();

// The kelmlogo source's pictures, meshes, discs, particles, walks and
// template released and zeroed.
void kelmlogo_reset();

// The m42intro source's template back to zero, its drawers to the graphics
// library's.
void m42intro_reset();

// The gridconnect source's mesh, points and panel released, its template
// zeroed and its line drawer the graphics library's again.
void gridconnect_reset();

// The izocube source's panel released and its template zeroed.
void izocube_reset();

// The extra3d source's meshes, walk tables, stamp arrays and panel released,
// its template and drawing values zeroed.
void extra3d_reset();
