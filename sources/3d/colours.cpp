/*
 * Defines five RGB colours that start white, and resets them in place through an ordered pointer
 * table.
 */
#include "sources/3d/colours.h"

int32_t col1[3] = {255, 255, 255};
int32_t col2[3] = {255, 255, 255};
int32_t col3[3] = {255, 255, 255};
int32_t col4[3] = {255, 255, 255};
int32_t col5[3] = {255, 255, 255};

int32_t* const colour_bands[5] = {col1, col2, col3, col4, col5};

void colour_bands_reset() {
  for (int32_t* c : colour_bands) c[0] = c[1] = c[2] = 255;
}
