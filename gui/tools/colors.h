#pragma once
// The colours tool: a panel over the model viewer's five default colour
// bands and its three dot groups, edited in place.
#include <cstdint>

#include "core/decks/source.h"

void src_colors(uint8_t msg, source_call* rec);
// Tests: both panels released.
void colors_reset();
