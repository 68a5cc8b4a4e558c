// Stand-ins for services of modules that are not built yet. Each does the
// least its callers rely on; the owning module replaces it by deleting it
// here.
#include <cstring>

#include "core/decks/neighbours.h"
#include "gfx/picture.h"

// A registry module that is not built yet fails to load, so its row is
// skipped, and answers no template to every message.
#define SOURCE_STANDIN(fn)                            \
  void fn(uint8_t msg, source_call* rec) {            \
    if (msg == MSG_LOAD) rec->error = 1;              \
    rec->state_size = 0;                              \
    rec->default_state = nullptr;                     \
  }

