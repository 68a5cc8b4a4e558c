#pragma once
// The post-effect script language: one line ("keyword,a,b,c") sets fields of
// a deck's settings block; the state writer turns a block back into lines
// that, replayed in order after its leading "init", give the block again.
//
// Lines come from the "posteffect" command, from combo files (run on deck 0)
// and from state scripts. A line is complete in itself: nothing is kept
// between lines, nothing is reported back, and a line the language does not
// know (an unknown keyword or word, an over-long field) changes nothing.
#include <cstdint>

#include "core/decks/source.h"
#include "posteffects/settings.h"

// Message 6: runs call->line on the block in call->state for the deck in
// call->slot.
void posteffects_command(source_call* call);

// Message 5: the lines of the block in call->state, one call of
// call->write_line each, without a line end.
void posteffects_write_state(source_call* call);

// Rebuilds the deck's zoom table for a zoom of `size` pixels on each side:
// entry y * W + x is the byte offset of the source pixel of output (x, y).
// Every entry addresses a pixel inside the frame, whatever the size.
void pfx_zoom_table_build(int32_t deck, int32_t size);
