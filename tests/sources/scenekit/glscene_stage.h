#pragma once
// The graphics library's GL stage as its own tests run it: EGL
// surfaceless, the pass-through shader, primed with black.
#include <cstdint>
#include <cstdlib>

// Before the first EGL display: Mesa's shader cache writes from a thread of
// its own, which was still about when the leak check stopped the threads at
// exit and crashed its tracer.
inline void glscene_stage_no_cache() { setenv("MESA_SHADER_CACHE_DISABLE", "true", 1); }

bool glscene_stage_open(int32_t width, int32_t height);
// One pass at output point 0: frame comes back as the output of two passes
// before.
void glscene_stage_pass(uint32_t* frame);
void glscene_stage_close();
