#include "sources/picture/frame.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/decks/input_state.h"
#include "gfx/imgcache.h"
#include "mixer/modes/fader.h"

namespace {
constexpr int DECK_BANKS = 4;
constexpr int BANK_ENCODERS = 8;
}  // namespace

void source_report(source_call* rec, void* templ, uint32_t size) {
  rec->default_state = templ;
  rec->state_size = size;
}

char source_key(const source_call* rec) {
  const input_state* in = rec->input;
  if (!in || in->type != 2 || in->ctrl) return 0;
  return in->key;
}

int source_encoder(const source_call* rec, int k, int32_t* delta) {
  const input_state* in = rec->input;
  if (!in || in->type != 4 || rec->slot >= DECK_BANKS || k < 0 || k >= BANK_ENCODERS) return 0;
  const int i = rec->slot * BANK_ENCODERS + k;
  if (!in->enc_moved[i]) return 0;
  *delta = in->enc_delta[i];
  return 1;
}

int picture_list_add(picture_list* list, picture* pic) {
  if (!pic || list->count >= PICTURE_LIST_MAX) return 0;
  list->entries[list->count++] = pic;
  return 1;
}

int32_t picture_list_index(const picture_list* list, const picture* pic) {
  for (int32_t i = 0; i < list->count; ++i)
    if (list->entries[i] == pic) return i;
  return -1;
}

picture* picture_list_at(const picture_list* list, int32_t index) {
  return index >= 0 && index < list->count ? list->entries[index] : nullptr;
}

picture* picture_list_own(picture_list* list, const picture* loaded, const char* name, const char* owner) {
  if (list->count >= PICTURE_LIST_MAX) return nullptr;
  picture* own = nullptr;
  if (!ALLOC_MEM(&own, int32_t(sizeof(picture)), 0)) return nullptr;
  *own = *loaded;
  if (!imgcache_add(own, name, owner)) {
    std::free(own);
    return nullptr;
  }
  picture_list_add(list, own);
  ++list->own;
  return own;
}

void picture_list_collect(picture_list* list, const char* owner, picture_fits fits) {
  const int32_t others = imgcache_count_other(owner);
  for (int32_t n = 0; n < others && list->count < PICTURE_LIST_MAX; ++n) {
    picture* pic = imgcache_nth_other(n, owner);
    if (pic && pic->type == PIC_32BIT && (!fits || fits(pic))) picture_list_add(list, pic);
  }
}

void picture_list_notify(picture_list* list, const source_call* rec, picture_fits fits) {
  if (rec->notify_code != 0) return;
  picture* pic = static_cast<picture*>(rec->notify_data);
  if (pic && pic->type == PIC_32BIT && (!fits || fits(pic))) picture_list_add(list, pic);
}

void picture_list_reset(picture_list* list) {
  for (int32_t i = 0; i < list->own; ++i) {
    free_loaded(list->entries[i]);
    std::free(list->entries[i]);
  }
  *list = picture_list{};
}

int picture_resolve(uint8_t slot, int32_t selector, const picture_list* list, picture* out) {
  // A selector past the list names nothing: deck_input_picture does not
  // compare it with the count, and stored values may be anything.
  if (selector >= list->count) return 0;
  const picture* entry = selector >= 0 ? list->entries[selector] : nullptr;
  return deck_input_picture(slot, selector, out, entry, list->count) ? 1 : 0;
}

int32_t selector_step(int32_t selector, int32_t delta, int32_t count) {
  const int64_t span = int64_t(count) - SELECTOR_MIN;  // values -4 .. count - 1
  int64_t v = (int64_t(selector) - SELECTOR_MIN + delta) % span;
  if (v < 0) v += span;
  return int32_t(v + SELECTOR_MIN);
}

int32_t list_step(int32_t index, int32_t delta, int32_t count) {
  if (count <= 0) return 0;
  int64_t v = (int64_t(index) + delta) % count;
  if (v < 0) v += count;
  return int32_t(v);
}

void state_split(const char* line, state_fields* out) {
  if (field_first(line, out->name) >= sizeof out->name) out->name[0] = 0;
  field_second(line, out->value);
  field_third(line, out->third);
}

void state_write(const source_call* rec, const char* fmt, ...) {
  if (!rec->write_line) return;
  char line[STATE_LINE_MAX];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  rec->write_line(line);
}

void picture_value_write(const source_call* rec, const char* name, int32_t selector, const picture_list* list) {
  if (selector < 0) {
    state_write(rec, "%s,%d", name, selector);
    return;
  }
  const picture* pic = picture_list_at(list, selector);
  state_write(rec, "%s,%s", name, pic ? imgcache_name_of(pic) : "unknown");
}

void picture_value_apply(int32_t* selector, const char* value, const picture_list* list, const char* not_found) {
  if (is_integer(value)) {
    *selector = atoi_clamp(value, SELECTOR_MIN, list->count - 1);
    return;
  }
  const picture* pic = imgcache_find(value);
  const int32_t index = pic ? picture_list_index(list, pic) : -1;
  if (index < 0) {
    log_printf(not_found, value);
    return;
  }
  *selector = index;
}

int32_t list_file_read(const char* name, int (*fn)(const char* line, void* user), void* user) {
  char* text = nullptr;
  int32_t len = load_file(name, &text, 0);
  if (len < 0) return -1;
  int32_t pos = 0, lines = 0;
  char line[LIST_LINE_MAX];
  while (mem_read_line(text, &len, &pos, line, LIST_LINE_MAX, 1)) {
    ++lines;
    if (!fn(line, user)) break;
  }
  std::free(text);
  return lines;
}

int32_t trunc_i32(double v) {
  if (!(v > -2147483649.0)) return v < 0 ? INT32_MIN : 0;  // NaN gives 0
  if (v >= 2147483648.0) return INT32_MAX;
  return int32_t(v);
}
