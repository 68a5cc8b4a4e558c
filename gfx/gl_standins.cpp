// Stand-ins for the GL output stage and the TrueType engine. Each does the
// least its callers rely on; the owning module replaces it by deleting it
// here.
#include "core/startup/neighbours.h"

uint8_t gl_output_open;
int32_t gl_source;

// The GL output cannot open: the engine runs without it.
int32_t gl_output_init(int32_t, int32_t) { return 0; }
void gl_present(int32_t, int32_t, uint32_t*, uint8_t) {}
void gl_output_close() {}
void ft_init() {}
