#pragma once
// The graphics library's GL stage as its own tests run it: EGL
// surfaceless, the pass-through shader, primed with black.
#include <cstdint>

bool glscene_stage_open(int32_t width, int32_t height);
// One pass at output point 0: frame comes back as the output of two passes
// before.
void glscene_stage_pass(uint32_t* frame);
void glscene_stage_close();
