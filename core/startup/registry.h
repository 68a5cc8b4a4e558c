#pragma once
// The program's built-in source registry: 55 rows that name every source and
// tool, and the terminating row. The deck slots walk it through source_rows
// from the start of the program on.
#include "core/decks/source.h"

extern source_row source_registry[SOURCE_ROWS + 1];
