#include "sources/picture/frame.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/datapack.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/decks/input_state.h"
#include "gfx/files/packed.h"
#include "gfx/frames.h"
#include "gfx/imgcache.h"
#include "gfx/raster/kernels.h"
#include "mixer/modes/fader.h"
#include "mixer/modes/luma.h"
#include "sources/picture/early.h"
#include "sources/picture/sources.h"

namespace {
constexpr int DECK_BANKS = 4;
constexpr int BANK_ENCODERS = 8;
}  // namespace

int source_encoder(const source_call* rec, int k, int32_t* delta) {
  const input_state* in = rec->input;
  if (!in || in->type != 4 || rec->slot >= DECK_BANKS || k < 0 || k >= BANK_ENCODERS) return 0;
  const int i = rec->slot * BANK_ENCODERS + k;
  if (!in->enc_moved[i]) return 0;
  *delta = in->enc_delta[i];
  return 1;
}

int32_t load_line_picture(ceiling_refusals* r, const char* name, picture* pic) {
  return ceiling_load(r, name, [&] { return load_picture(name, pic, -1, -1) == 0; }) ? 0 : 1;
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
  list->own_names.push_back(asset_lower_name(name));
  return own;
}

picture* picture_list_named(const picture_list* list, const char* name) {
  const std::string key = asset_lower_name(name);
  for (size_t i = 0; i < list->own_names.size(); ++i)
    if (list->own_names[i] == key) return list->entries[i];
  return nullptr;
}

int picture_list_share(picture_list* list, picture* own) {
  const int32_t i = picture_list_index(list, own);
  if (i < 0 || i >= list->own || !picture_list_add(list, own)) return 0;
  ++list->own;
  list->own_names.push_back(list->own_names[size_t(i)]);
  return 1;
}

int picture_list_load(picture_list* list, const char* folder, const char* line, const char* owner,
                      const char* error, early_pictures* early) {
  if (list->count >= PICTURE_LIST_MAX) return 0;
  char name[LIST_LINE_MAX + 64];
  std::snprintf(name, sizeof name, "%s\\%s", folder, line);
  if (picture* had = picture_list_named(list, name)) {
    picture_list_share(list, had);
    return 1;
  }
  picture loaded{};
  if (!(early && early_pictures_take(early, name, &loaded)) && load_line_picture(&list->refused, name, &loaded)) {
    log_printf(error, name);
    return 1;
  }
  if (!picture_list_own(list, &loaded, name, owner)) free_loaded(&loaded);
  return 1;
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
    // A shared record is freed at its first entry.
    if (picture_list_index(list, list->entries[i]) < i) continue;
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

void picture_index_apply(int32_t* index, const char* value, const picture_list* list, const char* not_found) {
  if (const picture* pic = imgcache_find(value)) {
    const int32_t i = picture_list_index(list, pic);
    if (i >= 0) *index = i;
    return;
  }
  log_printf(not_found, value);
  const int32_t n = crt_atoi(value);
  if (n >= 0 && n < list->count) *index = n;
}

namespace {

void blend_displace(uint32_t* f, const uint32_t* w, int32_t level, uint8_t slot) {
  uint32_t** aux = slot_frame(FRAME_ROLE_AUX, slot);
  if (!aux || !*aux) return;
  if (level < 128) {
    pix_displace(*aux, f, w, level);
  } else {
    pix_displace(*aux, f, w, 255 - level);
    pix_xfade(*aux, w, 2 * level - 256, -1);
  }
  std::memcpy(f, *aux, size_t(gfx_frame_width) * gfx_frame_height * 4);
}

struct layer_blend_row {
  int32_t number;
  void (*run)(uint32_t* f, const uint32_t* w, int32_t level, uint8_t slot);
};
const layer_blend_row layer_blends[] = {
    {0, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t) { pix_xfade(f, w, l, -1); }},
    {1, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t s) {
       luma_table_build(s, 0);
       pix_xfade_lumakey(s, f, w, l, -1);
     }},
    {2, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t s) { lumashade_apply(s, f, w, l); }},
    {3, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t) { pix_mix_multiply(f, w, l); }},
    {4, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t) { pix_mix_add_fold(f, w, l, -1); }},
    {5, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t) { pix_mix_add(f, w, l, -1); }},
    {6, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t) { pix_mix_sub_fold(f, w, l); }},
    {7, blend_displace},
    {8, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t) { lumacut_copy(f, w, l); }},
    {9, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t) { lumacutinv_copy(f, w, 255 - l); }},
    {-1, nullptr},
};

// Luma table slots 4..6 belong to the faders.
constexpr uint8_t FADER_LUMA_SLOTS = 4;

}  // namespace

void layer_blend(int32_t blend, uint32_t* frame, const uint32_t* work, int32_t level, uint8_t slot) {
  if (slot >= FADER_LUMA_SLOTS && (blend == 1 || blend == 2)) blend = 0;
  for (const layer_blend_row* b = layer_blends; b->run; ++b)
    if (b->number == blend) b->run(frame, work, level, slot);
}

bool list_file_lines(const char* name, const std::function<bool(const char* line)>& each) {
  return list_file_read(
             name, [](const char* line, void* user) { return (*static_cast<decltype(&each)>(user))(line) ? 1 : 0; },
             const_cast<void*>(static_cast<const void*>(&each))) >= 0;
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

// ---- pictures decoded early -------------------------------------------------

std::atomic<uint8_t> early_hold{0}, early_load_waits{0};

namespace {

// The helpers that run, which a request the ceiling would refuse stops.
struct early_helpers {
  std::mutex lock;
  std::vector<early_pictures*> live;
};
early_helpers helpers;

// Set on a helper's own thread: its decodes are refused quietly and stop no
// one.
thread_local bool on_helper = false;

void early_release(picture* p) {
  picture_read_undo(p);
  *p = picture{};
}

// Stops a helper and lets go of every picture it made that the load has not
// taken, once the one it makes now is made: from here on the load makes its
// pictures itself. True when it held any, or was making one.
bool early_let_go(early_pictures* e) {
  std::unique_lock<std::mutex> l(e->lock);
  e->stop.store(1);
  e->moved.notify_all();
  bool held = !e->making.empty();
  e->moved.wait(l, [e] { return e->making.empty(); });
  for (size_t k = 0; k < e->pics.size(); ++k)
    if (e->pics[k].pixels) {
      held = true;
      ++e->untaken;
      early_release(&e->pics[k]);
    }
  e->held = 0;
  return held;
}

// The ceiling's hook: a request it would refuse, other than a helper's own,
// first stops every helper. Each helper's pictures are for lines its load
// has not reached, and the load alone would not hold them.
bool early_let_all_go() {
  if (on_helper) return false;
  std::lock_guard<std::mutex> l(helpers.lock);
  bool held = false;
  for (early_pictures* e : helpers.live) held = early_let_go(e) || held;
  return held;
}

int64_t early_bytes(const picture& p) { return p.pixels ? picture_pixel_bytes(&p) : 0; }

struct early_run_args {
  list_node list;
  list_rules rules;
  early_entry_name name;
  early_make make;
  bool shared;
};

// Appends what the helper has for a name the load will ask for: pic (null
// pixels where it decoded nothing) after the ones before. Called with the
// lock held.
void early_add(early_pictures* e, const std::string& name, const picture& pic, int64_t beside = 0) {
  e->decoded += pic.pixels != nullptr;
  e->names.push_back(name);
  e->pics.push_back(pic);
  e->beside.push_back(beside);
  e->taken.push_back(0);
  e->held += early_bytes(pic);
  e->held_most = std::max(e->held_most, e->held);
  e->moved.notify_all();
}

// Drops one claim the load made on name: true when there was one, and the
// helper passes the name by. Called with the lock held.
bool early_claimed(early_pictures* e, const std::string& name) {
  const auto at = std::find(e->claimed.begin(), e->claimed.end(), name);
  if (at == e->claimed.end()) return false;
  e->claimed.erase(at);
  return true;
}

// The helper's step at an entry line: the load's picture for it, made once
// the load has taken enough of what the helper holds, unless the load made
// it itself meanwhile. A make that fails is the load's failing to make the
// entry, the same reader on the same bytes; a line whose picture the helper
// does not make counts as an entry, so that the helper stops no later than
// the load. Every name the load will ask for is recorded or passed by as
// claimed, so that the load never waits for one the helper has passed.
bool early_entry(early_pictures* e, const early_run_args& a, std::vector<std::pair<std::string, bool>>* seen,
                 const char* line, const list_node& at) {
  const std::string name = a.name(line, at);
  if (name.empty()) return true;
  const std::string lower = asset_lower_name(name.c_str());
  std::unique_lock<std::mutex> l(e->lock);
  if (a.shared)
    for (const auto& [s, ok] : *seen)
      if (s == lower) {
        // The load shares the picture it made; one it failed to make it
        // tries again.
        if (!ok && !early_claimed(e, name)) early_add(e, name, picture{});
        return ok;
      }
  // A name the load made itself is one it shares from here on too.
  auto passed = [&] {
    if (a.shared) seen->emplace_back(lower, true);
    return true;
  };
  if (early_claimed(e, name)) return passed();
  if (!pack_has_tga(name.c_str())) {
    early_add(e, name, picture{});
    return true;
  }
  while (!e->stop.load() && (e->held >= e->budget || early_hold.load())) {
    e->waiting = 1;
    e->moved.notify_all();
    e->moved.wait(l);
  }
  e->waiting = 0;
  if (e->stop.load()) return true;
  if (early_claimed(e, name)) return passed();
  e->making = name;
  l.unlock();
  picture pic{};
  int64_t beside = 0;
  const bool ok = a.make(name, &pic, &beside);
  l.lock();
  e->making.clear();
  if (a.shared) seen->emplace_back(lower, ok);
  early_add(e, name, pic, beside);
  return ok;
}

void early_run(early_pictures* e, early_run_args a) {
  on_helper = true;
  std::vector<std::pair<std::string, bool>> seen;
  list_walk_state w;
  const list_steps steps{
      [e](const list_node& list, const std::function<bool(const char*)>& each) {
        return pack_list_lines(list.name.c_str(), LIST_LINE_MAX, 1,
                               [&](const char* line) { return !e->stop.load() && each(line); });
      },
      [e, &a, &seen](const char* line, const list_node& at) { return early_entry(e, a, &seen, line, at); },
      nullptr};
  list_walk(&w, a.list, a.rules, steps);
  std::lock_guard<std::mutex> l(e->lock);
  e->lists_read = w.lists_read;
  e->running = 0;
  e->moved.notify_all();
}

}  // namespace

early_pictures::~early_pictures() { early_pictures_end(this); }

void early_pictures_start(early_pictures* e, list_node list, list_rules rules, early_entry_name name, bool shared,
                          early_make make) {
  if (e->worker.joinable()) return;
  early_pictures_end(e);
  e->lists_read = e->decoded = e->untaken = e->claims = 0;
  e->held = e->held_most = 0;
  e->stop.store(0);
  e->running = 1;
  picture_pixels_set_ahead_release(early_let_all_go);
  {
    std::lock_guard<std::mutex> l(helpers.lock);
    helpers.live.push_back(e);
  }
  if (!make) make = [](const std::string& n, picture* pic, int64_t*) { return pack_tga_decode(n.c_str(), pic); };
  e->worker = std::thread(early_run, e,
                          early_run_args{std::move(list), std::move(rules), std::move(name), std::move(make), shared});
}

bool early_pictures_take(early_pictures* e, const char* name, picture* pic) {
  std::unique_lock<std::mutex> l(e->lock);
  for (;;) {
    for (size_t k = 0; k < e->names.size(); ++k) {
      if (e->taken[k] || e->names[k] != name) continue;
      // A picture the helper did not decode is the load's own to load, or
      // to fail to load with its messages.
      e->taken[k] = 1;
      if (!e->pics[k].pixels) return false;
      const int64_t bytes = picture_pixel_bytes(&e->pics[k]);
      e->held -= bytes;
      e->moved.notify_all();
      // The room the load alone would have is this and more: the helpers'
      // pictures, this one among them, would not be held.
      if (e->beside[k] > picture_pixels_room()) {
        ++e->untaken;
        early_release(&e->pics[k]);
        return false;
      }
      *pic = e->pics[k];
      e->pics[k] = picture{};
      gfx_image_bytes.fetch_add(bytes, std::memory_order_relaxed);
      return true;
    }
    if (!e->running) return false;
    // The helper is making this very picture: the rest of its work is
    // sooner done than the whole of the load's, on a thread of the load's
    // own priority. A picture it has not started the load makes itself,
    // whatever holds the helper back (other work on every processor, its
    // budget), and the helper passes it by.
    const bool stalled = e->waiting && e->held >= e->budget;
    if (e->making == name || (early_load_waits.load() && !stalled)) {
      e->moved.wait(l);
      continue;
    }
    e->claimed.emplace_back(name);
    ++e->claims;
    return false;
  }
}

void early_pictures_end(early_pictures* e) {
  {
    // Out of the list first: a stop under way ends before this one goes on.
    std::lock_guard<std::mutex> l(helpers.lock);
    helpers.live.erase(std::remove(helpers.live.begin(), helpers.live.end(), e), helpers.live.end());
  }
  {
    std::lock_guard<std::mutex> l(e->lock);
    e->stop.store(1);
    e->moved.notify_all();
  }
  if (e->worker.joinable()) e->worker.join();
  for (picture& p : e->pics) {
    e->untaken += p.pixels != nullptr;
    early_release(&p);
  }
  e->names.clear();
  e->pics.clear();
  e->beside.clear();
  e->taken.clear();
  e->claimed.clear();
  e->held = 0;
  e->running = 0;
}

void sources_early_start() {
  // Noise first: its pictures are the most work.
  noise_early_start();
  alfapic_early_start();
  picblur_early_start();
}

void sources_early_end() {
  noise_early_end();
  alfapic_early_end();
  picblur_early_end();
}
