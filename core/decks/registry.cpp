// The loader's state and the table in use, and the reply helpers of the
// call protocol. The built-in rows are the program's (the host hands them
// over at start-up); until then the table is empty.
#include "core/decks/source.h"

#include "core/decks/input_state.h"

namespace {
source_row no_rows[1] = {};
// The host hands its table over from a static initializer, which may run
// before this file's own: constinit keeps both set before any code runs.
constinit source_row* builtin_rows = no_rows;
}  // namespace

constinit source_row* source_rows = no_rows;
int32_t max_state_size = 0;
uint8_t tools_loaded = 0;
int32_t overcontrol_row = 0;

void sources_builtin_set(source_row* table) {
  builtin_rows = table ? table : no_rows;
  source_rows = builtin_rows;
}

void sources_reset() {
  for (int i = 0; builtin_rows[i].entry; ++i) {
    source_row& row = builtin_rows[i];
    row.kind &= uint8_t(~SOURCE_KIND_WINDOW);
    row.state = i == 1 ? SOURCE_INIT_ONLY : SOURCE_OFF;
    row.panel = nullptr;
    row.panel2 = nullptr;
    row.default_state = nullptr;
    row.state_size = 0;
  }
  source_rows = builtin_rows;
  max_state_size = 0;
  tools_loaded = 0;
  overcontrol_row = 0;
}

void source_report(source_call* rec, void* templ, uint32_t size) {
  rec->default_state = templ;
  rec->state_size = size;
}

char source_key(const source_call* rec) {
  const input_state* in = rec->input;
  if (!in || in->type != 2 || in->ctrl) return 0;
  return in->key;
}
