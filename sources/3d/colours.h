#pragma once
// The model viewer's default colour bands: five colours of three i32 red,
// green, blue, 255 each at start. They belong to no deck: the viewer's "col"
// button copies all five into its template, picture sources' "col" buttons
// copy col1 into theirs, and the colours tool edits them in place.
#include <cstdint>

extern int32_t col1[3];
extern int32_t col2[3];
extern int32_t col3[3];
extern int32_t col4[3];
extern int32_t col5[3];

// The five in order.
extern int32_t* const colour_bands[5];

// All five back to white.
void colour_bands_reset();
