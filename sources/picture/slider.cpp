// The slider source: bank lists and thumbnails (message 0), playback of the
// selected bank in each deck, its input and state lines, and the deck moves.
// The panel pair is in slider_panel.cpp.
#include "sources/picture/slider.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/base/text.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "gfx/files/tga.h"
#include "gfx/picture_shares.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/thumb.h"
#include "mixer/modes/luma.h"
#include "plat/cpus.h"
#include "plat/fs.h"
#include "sources/picture/sources.h"

slider_module slider{};

const slider_key slider_key_table[SLIDER_BANKS] = {
    {'1', 0, 0}, {'2', 1, 0}, {'3', 2, 0}, {'4', 3, 0}, {'5', 4, 0}, {'6', 5, 0}, {'7', 6, 0}, {'8', 7, 0},
    {'9', 8, 0}, {'0', 9, 0}, {'Q', 0, 1}, {'W', 1, 1}, {'E', 2, 1}, {'R', 3, 1}, {'T', 4, 1}, {'Y', 5, 1},
    {'U', 6, 1}, {'I', 7, 1}, {'O', 8, 1}, {'P', 9, 1}, {'A', 0, 2}, {'S', 1, 2}, {'D', 2, 2}, {'F', 3, 2},
    {'G', 4, 2}, {'H', 5, 2}, {'J', 6, 2}, {'K', 7, 2}, {'L', 8, 2}, {'Z', 0, 3}, {'X', 1, 3}, {'C', 2, 3},
    {'V', 3, 3}, {'B', 4, 3}, {'N', 5, 3}, {'M', 6, 3},
};

namespace {

int32_t no_target(int32_t) { return 0; }
int32_t no_change(const char*) { return 0; }
int32_t no_value(const char*) { return -1; }
constexpr picblur_services slider_default_svc = {no_target, no_change, no_value};

// Lines of both lists: 127 characters, trimmed and lower-cased.
constexpr int32_t SLIDER_LINE = 128;

// Wrapping into [0, n), negative values included (n > 0).
int64_t floor_mod(int64_t v, int64_t n) {
  const int64_t r = v % n;
  return r < 0 ? r + n : r;
}
int64_t floor_div(int64_t v, int64_t n) { return (v - floor_mod(v, n)) / n; }

// A list value: decimal milliseconds, below 0 counting as 0.
int32_t list_ms(const char* text) { return std::max(crt_atoi(text), 0); }

// The cycle of one picture of a bank; below 1 it counts as 1.
int64_t cycle_of(int64_t still, int64_t cross) { return std::max<int64_t>(still + cross, 1); }

bool comment(const char* line) { return line[0] == '#' || line[0] == ';'; }

// ---- lists -----------------------------------------------------------------------

// Banks naming one folder show one thumbnail, whose pixels go once.
void banks_clear() {
  std::vector<picture*> thumbs;
  for (slider_bank& b : slider.banks) thumbs.push_back(&b.thumb);
  picture_release_shared(thumbs);
  for (slider_bank& b : slider.banks) b = slider_bank{};
}

}  // namespace

int32_t slider_bank_of(char key) {
  if (key >= '0' && key <= '9') return key - '0';
  if (key >= 'A' && key <= 'Z') return key - 'A' + 10;
  return -1;
}

void slider_bank_load(int32_t bank) {
  slider_bank& b = slider.banks[bank];
  const std::string list = "slider\\" + b.name + "\\list.txt";
  asset_file in = asset_open(list.c_str());
  if (in.fd < 0) return;
  char line[SLIDER_LINE];
  while (slider.pic_count < SLIDER_PICS_MAX && file_read_line(&in, line, SLIDER_LINE, 1)) {
    if (!line[0]) break;
    if (comment(line)) continue;
    const std::string path = "slider\\" + b.name + "\\" + line;
    if (!asset_exists(path.c_str())) {
      log_printf("!slider! file %s doesn't exist!", path.c_str());
      continue;
    }
    slider_pic& p = slider.pics[slider.pic_count];
    p.bank = uint8_t(bank);
    p.path = path;
    for (int32_t& n : p.next) n = slider.pic_count;
    ++slider.pic_count;
    ++b.count;
  }
  asset_close(&in);
}

void slider_load() {
  slider.pic_count = 0;
  banks_clear();
  asset_file in = asset_open("slider\\list.txt");
  if (in.fd < 0) {
    log_line("!slider! can't open slider\\list.txt file");
    return;
  }
  char line[SLIDER_LINE], field[SLIDER_LINE];
  while (file_read_line(&in, line, SLIDER_LINE, 1)) {
    if (comment(line)) continue;
    field_n(line, field, 0, ' ', 1);
    const int32_t n = slider_bank_of(char(std::toupper(static_cast<unsigned char>(field[0]))));
    if (n < 0) continue;
    slider_bank& b = slider.banks[n];
    if (b.key) {
      // The first line of a key holds: a second one would mix two folders
      // in one bank.
      log_printf("!slider! bank %c listed twice", b.key);
      continue;
    }
    b.key = uint8_t(std::toupper(static_cast<unsigned char>(field[0])));
    field_n(line, field, 1, ' ', 1);
    b.name = field;
    field_n(line, field, 2, ' ', 1);
    b.still = list_ms(field);
    field_n(line, field, 3, ' ', 1);
    b.cross = list_ms(field);
    field_n(line, field, 4, ' ', 1);
    b.rand = !std::strcmp(field, "rand") ? 1 : 0;
    slider_bank_load(n);
    b.valid = b.count ? 1 : 0;
  }
  asset_close(&in);
  if (gui_active) slider_thumb_load();
}

namespace {

// A thumbnail file as it stands: 36 x 27 at 24 or 32 bits.
bool thumb_read(const std::string& path, picture* out) {
  picture t{};
  if (tga_read(path.c_str(), 0, &t) != 0) return false;
  if (t.type == PIC_32BIT && t.width == SLIDER_THUMB_W && t.height == SLIDER_THUMB_H) {
    *out = t;
    return true;
  }
  // Read pixels and palettes come from the plain heap.
  picture_read_undo(&t);
  return false;
}

// The pixels of a heap-read thumbnail moved into a counted picture, so that
// every bank thumbnail is released alike.
void thumb_take(slider_bank* b, picture* t) {
  if (gfx_picture_alloc32(&b->thumb, t->width, t->height))
    std::memcpy(b->thumb.pixels, t->pixels, size_t(t->width) * t->height * 4);
  picture_read_undo(t);
}

// The thumbnail of the folder whose first picture is first: its file as
// written before, or made from the picture and written.
void thumb_make(slider_bank* b, const std::string& first) {
  // Written thumbnails go under "dat\", so they are looked for there first.
  picture t{};
  if (thumb_read("dat\\" + b->thumb_path, &t) || thumb_read(b->thumb_path, &t)) {
    thumb_take(b, &t);
    return;
  }
  picture loaded{};
  if (load_picture(first.c_str(), &loaded, -1, -1) || !loaded.pixels) {
    log_printf("SLIDER PIC %s CORRUPTED ? can't create thumbnail..", first.c_str());
    return;
  }
  gfx_picture_to_rgb(&loaded);
  gfx_make_thumb36x27(reinterpret_cast<const uint32_t*>(loaded.pixels), loaded.width, loaded.height, &b->thumb, 0);
  free_loaded(&loaded);
  if (b->thumb.pixels)
    tga_write(b->thumb_path.c_str(), b->thumb.pixels, SLIDER_THUMB_W, SLIDER_THUMB_H, PIC_32BIT, 1);
}

}  // namespace

void slider_thumb_load() {
  // Keys naming one folder share the thumbnail the first of them made (or
  // failed to make: the folder's picture is not tried again).
  picture_shares made;
  for (int32_t n = 0; n < SLIDER_BANKS; ++n) {
    slider_bank& b = slider.banks[n];
    if (!b.valid) continue;
    const slider_pic* first = nullptr;
    for (int32_t i = 0; i < slider.pic_count && !first; ++i)
      if (slider.pics[i].bank == n) first = &slider.pics[i];
    if (!first) continue;
    b.thumb_path = first->path + "_t.tga";
    if (const picture* had = picture_shares_find(&made, b.name.c_str())) {
      b.thumb = *had;
      continue;
    }
    thumb_make(&b, first->path);
    picture_shares_add(&made, b.name.c_str(), b.thumb);
  }
}

// ---- playback ------------------------------------------------------------------------

int32_t slider_pick(int32_t b, int32_t p, int32_t d) {
  int32_t seen = 0;
  for (int32_t i = 0; i < slider.pic_count; ++i) {
    if (slider.pics[i].bank != b) continue;
    if (seen++ == p) return slider.banks[b].rand ? slider.pics[i].next[d] : i;
  }
  return -1;
}

namespace {

// Table index of bank b's n-th picture (0-based), or -1.
int32_t bank_nth(int32_t b, int32_t n) {
  for (int32_t i = 0; i < slider.pic_count; ++i)
    if (slider.pics[i].bank == b && n-- == 0) return i;
  return -1;
}

}  // namespace

void slider_reshuffle(int32_t b, int32_t cur, int32_t d) {
  const int32_t count = slider.banks[b].count;
  int32_t seen = 0;
  for (int32_t i = 0; i < slider.pic_count; ++i) {
    if (slider.pics[i].bank != b) continue;
    if (seen++ == cur) continue;
    // count - 1 is at least 1 here: a one-picture bank skips its only one.
    const int32_t n = 1 + crt_rand() % (count - 1);
    slider.pics[i].next[d] = bank_nth(b, n - 1);
  }
}

void slider_release(slider_state* st) {
  if (st->cur_index != -1 && st->cur_pic.pixels) free_loaded(&st->cur_pic);
  if (st->next_index != -1 && st->next_pic.pixels) free_loaded(&st->next_pic);
  st->cur_pic.pixels = st->next_pic.pixels = nullptr;
  st->cur_index = st->next_index = -1;
}

void slider_select(slider_state* st, int32_t bank) {
  slider_release(st);
  st->bank = bank;
  st->time = 0;
  st->paused = 0;
}

namespace {

bool bank_valid(int32_t b) { return b >= 0 && b < SLIDER_BANKS && slider.banks[b].valid; }

// Loads the picture at path fitted to a frame of fw x fh; false (pic left
// without pixels) when it does not load.
bool picture_load(const char* path, int32_t fw, int32_t fh, picture* pic) {
  *pic = picture{};
  // Only the frame width is fitted to: a large JPEG is decoded at the
  // smallest scale that still holds it.
  int32_t full_w = 0, full_h = 0;
  if (load_picture_reduced(path, pic, fw, 0, &full_w, &full_h) || !pic->pixels) {
    *pic = picture{};
    return false;
  }
  gfx_picture_to_rgb(pic);
  if (gfx_picture_fit_to(pic, full_w, full_h, fw, fh) < 0)
    log_printf("!slider! picture %s too tall to fit the frame", path);
  // A picture the fit could not bring to the frame width is not drawable.
  if (pic->type != PIC_32BIT || pic->width != fw || pic->height < fh) {
    if (pic->pixels) free_loaded(pic);
    *pic = picture{};
    return false;
  }
  return true;
}

// ---- the loader threads ---------------------------------------------------------------

void loader_main(slider_loader* l) {
  std::unique_lock<std::mutex> lock(l->mu);
  for (;;) {
    l->cv.wait(lock, [l] { return l->quit || (l->posted && !l->done); });
    if (l->quit) return;
    const std::string path = l->path;
    const int32_t w = l->w, h = l->h;
    lock.unlock();
    picture pic{};
    const bool ok = picture_load(path.c_str(), w, h, &pic);
    lock.lock();
    if (l->wanted) {
      l->pic = pic;
      l->ok = ok;
      l->done = true;
    } else {
      if (ok) free_loaded(&pic);
      l->posted = false;
    }
    l->cv.notify_all();
  }
}

// Clears what was asked (the lock held).
void loader_clear(slider_loader& l) {
  l.index = l.slot = -1;
  l.pic = picture{};
  l.posted = l.wanted = l.ok = l.done = false;
}

// Asks l for picture i for deck slot at the frame's size; false (nothing
// asked) when l has no thread or holds another picture.
bool loader_post(slider_loader& l, int32_t i, int32_t slot) {
  if (l.unavailable) return false;
  if (!l.thread.joinable()) {
    // On one processor the loads would only take turns.
    l.unavailable = cpus_usable() < 2;
    if (l.unavailable) return false;
    try {
      l.thread = std::thread(loader_main, &l);
    } catch (const std::system_error&) {
      l.unavailable = true;
      return false;
    }
  }
  std::lock_guard<std::mutex> lock(l.mu);
  if (l.posted) return false;
  l.index = i;
  l.path = slider.pics[i].path;
  l.w = gfx_frame_width;
  l.h = gfx_frame_height;
  l.slot = slot;
  l.posted = l.wanted = true;
  l.done = l.ok = false;
  l.cv.notify_all();
  return true;
}

// Waits for the picture asked for and takes it: true with *pic owned by the
// caller when it loaded, false with *pic empty when it did not.
bool loader_wait(slider_loader& l, picture* pic) {
  std::unique_lock<std::mutex> lock(l.mu);
  l.cv.wait(lock, [&l] { return l.done; });
  *pic = l.pic;
  const bool ok = l.ok;
  loader_clear(l);
  return ok;
}

// True when l was asked for picture i as the engine thread would load it now.
bool loader_holds(slider_loader& l, int32_t i) {
  std::lock_guard<std::mutex> lock(l.mu);
  return l.posted && l.wanted && l.index == i && l.path == slider.pics[i].path && l.w == gfx_frame_width &&
         l.h == gfx_frame_height;
}

// Lets go of what deck slot asked l for: a result is released, a load under
// way is left to the thread to release.
void loader_drop(slider_loader& l, int32_t slot) {
  std::lock_guard<std::mutex> lock(l.mu);
  if (!l.posted || !l.wanted || l.slot != slot) return;
  if (!l.done) {
    l.wanted = false;
    return;
  }
  if (l.ok) free_loaded(&l.pic);
  loader_clear(l);
}

// Waits until no load let go of is under way, so that the pictures counted
// are those held.
void loader_settle(slider_loader& l) {
  std::unique_lock<std::mutex> lock(l.mu);
  l.cv.wait(lock, [&l] { return !l.posted || l.wanted; });
}

// Picture i into pic, as the engine thread loads it: taken from `ahead` when
// it was asked for that picture (waiting for it when under way).
bool picture_take(int32_t i, picture* pic) {
  if (loader_holds(slider.ahead, i)) return loader_wait(slider.ahead, pic);
  return picture_load(slider.pics[i].path.c_str(), gfx_frame_width, gfx_frame_height, pic);
}

// Asks `ahead` for the picture that follows deck d's next one, where that is
// known before the change: not in random order (drawn anew at each change),
// and with the time running forward. What the deck asked for before and no
// longer needs is let go of; another deck's picture is left alone.
void ahead_plan(const source_call* rec, const slider_state* st, const slider_bank& b, int32_t nxt, int32_t d) {
  const bool known = !b.rand && b.count > 1 && !st->paused && int64_t(rec->time_step) + st->speed > 0;
  const int32_t a = known ? slider_pick(st->bank, (nxt + 1) % b.count, d) : -1;
  if (a != -1 && loader_holds(slider.ahead, a)) return;
  loader_drop(slider.ahead, rec->slot);
  if (a != -1) loader_post(slider.ahead, a, rec->slot);
}

// Replaces the next picture (released when owned) by pic, or by none.
void next_take(slider_state* st, int32_t i, picture* pic, bool ok) {
  if (st->next_index != -1 && st->next_pic.pixels) free_loaded(&st->next_pic);
  st->next_pic = ok ? *pic : picture{};
  st->next_index = ok ? i : -1;
}

void slider_step(const source_call* rec, slider_state* st) {
  if (st->bank < 0 || st->bank >= SLIDER_BANKS) return;
  const slider_bank& b = slider.banks[st->bank];
  if (b.count < 1) return;
  const int32_t d = rec->slot < SLIDER_SLOTS ? rec->slot : 0;
  const int64_t C = cycle_of(b.still, b.cross), P = C * b.count;
  if (!st->paused) {
    int64_t t = floor_mod(int64_t(st->time) + rec->time_step + st->speed, P);
    if (t > INT32_MAX) t = 0;  // a cycle longer than the time field holds starts over
    st->time = int32_t(t);
  }
  st->phase = int32_t(floor_mod(st->time, C));
  st->still = b.still;
  st->cross = b.cross;
  const int32_t cur = int32_t(floor_mod(floor_div(st->time, C) + st->offset, b.count));
  const int32_t nxt = (cur + 1) % b.count;
  const int32_t g = slider_pick(st->bank, cur, d);
  if (b.rand && g != st->cur_index && st->phase < b.cross) {
    slider_reshuffle(st->bank, cur, d);
    // The preloaded picture is dropped (and released: it is owned) unless it
    // is the one now due, which still becomes current without a load.
    if (st->next_index != g) {
      if (st->next_index != -1 && st->next_pic.pixels) free_loaded(&st->next_pic);
      st->next_pic.pixels = nullptr;
      st->next_index = -1;
    }
  }
  const int32_t h = slider_pick(st->bank, nxt, d);
  bool next_tried = false;
  if (g != st->cur_index) {
    if (st->cur_index != -1 && st->cur_pic.pixels) free_loaded(&st->cur_pic);
    st->cur_pic.pixels = nullptr;
    st->cur_index = -1;
    if (st->next_index != -1 && st->next_index == g) {
      st->cur_pic = st->next_pic;
      st->cur_index = st->next_index;
      st->next_pic = picture{};
      st->next_index = -1;
    } else if (st->next_index != h && loader_post(slider.loader, h, rec->slot)) {
      // Both pictures load anew: the next one on the loader meanwhile.
      const bool ok = picture_take(g, &st->cur_pic);
      picture next{};
      const bool next_ok = loader_wait(slider.loader, &next);
      if (!ok) {
        // As when the next one had not been tried: the step stops here.
        if (next_ok) free_loaded(&next);
        return;
      }
      st->cur_index = g;
      next_take(st, h, &next, next_ok);
      next_tried = true;
    } else {
      if (!picture_take(g, &st->cur_pic)) return;
      st->cur_index = g;
    }
  }
  if (st->next_index != h && !next_tried) {
    picture next{};
    const bool ok = picture_take(h, &next);
    next_take(st, h, &next, ok);
  }
  ahead_plan(rec, st, b, nxt, d);
}

using slider_mix = void (*)(uint32_t* frame, const uint32_t* next, int32_t f, uint8_t slot);
// The cross-fades by blend type; other types leave the current picture.
const slider_mix slider_mixes[] = {
    [](uint32_t* fr, const uint32_t* nx, int32_t f, uint8_t) { pix_xfade(fr, nx, f, -1); },
    [](uint32_t* fr, const uint32_t* nx, int32_t f, uint8_t) { pix_mix_add(fr, nx, f, -1); },
    [](uint32_t* fr, const uint32_t* nx, int32_t f, uint8_t slot) {
      luma_table_build(slot, 0);
      pix_xfade_lumakey(slot, fr, nx, f, -1);
    },
};

// Luma table slots from 4 on belong to the faders, which only the engine
// thread rebuilds.
constexpr uint8_t SLIDER_LUMA_SLOTS = 4;

// The first row of pic shown in the frame.
int64_t row_offset(const picture& pic, const slider_state* st, bool current) {
  const int64_t spare = int64_t(pic.height) - gfx_frame_height;
  if (!st->scroll) return spare / 2;
  if (!current) return 0;
  return spare * st->phase / cycle_of(st->still, st->cross);
}

bool drawable(const picture& pic) {
  return pic.pixels && pic.width == gfx_frame_width && pic.height >= gfx_frame_height;
}

void slider_render(const source_call* rec, slider_state* st) {
  uint32_t* frame = *rec->frame;
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  if (st->bank == -1) {
    gfx_clear_frame(frame);
    return;
  }
  if (st->cur_index == -1 || st->next_index == -1 || !drawable(st->cur_pic) || !drawable(st->next_pic)) return;
  const int64_t cur_off = std::clamp<int64_t>(row_offset(st->cur_pic, st, true), 0, st->cur_pic.height - H);
  if (st->phase < st->still) {
    gfx_blit(frame, 0, 0, W, H, &st->cur_pic, 0, int32_t(cur_off));
  } else {
    const auto* cur = reinterpret_cast<const uint32_t*>(st->cur_pic.pixels) + cur_off * W;
    std::memcpy(frame, cur, size_t(W) * H * 4);
    const int64_t next_off = std::clamp<int64_t>(row_offset(st->next_pic, st, false), 0, st->next_pic.height - H);
    const auto* next = reinterpret_cast<const uint32_t*>(st->next_pic.pixels) + next_off * W;
    const int64_t f = std::clamp<int64_t>((int64_t(st->phase) - st->still) * 255 / std::max(st->cross, 1), 0, 255);
    int32_t blend = slider.banks[st->bank].blend;
    if (blend == 2 && rec->slot >= SLIDER_LUMA_SLOTS) blend = 0;
    if (blend >= 0 && blend < 3) slider_mixes[blend](frame, next, int32_t(f), rec->slot);
  }
  const uint8_t d = rec->slot;
  if (gui_active && slider.previews_made && d < SLIDER_SLOTS && d == panel_shown_deck() && slider.previews[d].pixels) {
    gfx_thumb80x60(reinterpret_cast<uint32_t*>(slider.previews[d].pixels), frame);
    slider.fresh[d] = 1;
  }
}

// ---- input -------------------------------------------------------------------------

void slider_input(const source_call* rec, slider_state* st) {
  const input_state* in = rec->input;
  if (!in) return;
  if (const char key = source_key(rec)) {
    if (key == ' ') {
      st->paused ^= 1;
      return;
    }
    const int32_t n = slider_bank_of(key);
    if (bank_valid(n) && n != st->bank) slider_select(st, n);
    return;
  }
  if (in->type == 2 && in->lctrl && bank_valid(st->bank)) {
    slider_bank& b = slider.banks[st->bank];
    switch (in->key) {
      case 'C': b.blend = 0; break;
      case 'S': b.blend = 1; break;
      case 'L': b.blend = 2; break;
      case 'V': st->scroll ^= 1; break;
      default: break;
    }
    return;
  }
  if (in->type != 4 || !bank_valid(st->bank)) return;
  slider_bank& b = slider.banks[st->bank];
  int32_t delta = 0;
  if (source_encoder(rec, 0, &delta))
    b.still = int32_t(std::clamp<int64_t>(int64_t(b.still) + delta * 25, 0, INT32_MAX));
  if (source_encoder(rec, 1, &delta))
    b.cross = int32_t(std::clamp<int64_t>(int64_t(b.cross) + delta * 100, 100, INT32_MAX));
  const picblur_services& svc = slider.svc;
  if (!svc.touchpad_is_target || !svc.touchpad_is_target(rec->slot)) return;
  if (svc.midi_map_changed("midi_touchpad_x")) st->speed = 315 - 5 * svc.midi_map_value("midi_touchpad_x");
  if (svc.midi_map_changed("midi_touchpad_y")) {
    const int32_t v = svc.midi_map_value("midi_touchpad_y");
    if (v <= 48) st->offset = v - 47;
    if (v >= 80) st->offset = v - 79;
  }
}

// ---- state lines ----------------------------------------------------------------------

void slider_write(const source_call* rec, const slider_state* st) {
  if (st->bank == -1)
    state_write(rec, "bank,<none>");
  else
    state_write(rec, "bank,%d", st->bank);
  state_write(rec, "time,%d", st->time);
  state_write(rec, "paused,%d", st->paused);
  state_write(rec, "scroll,%d", st->scroll);
}

void slider_apply(const source_call* rec, slider_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  if (!std::strcmp(f.name, "bank")) {
    if (!std::strcmp(f.value, "<none>")) {
      st->bank = -1;
      return;
    }
    const int32_t n = crt_atoi(f.value);
    if (bank_valid(n)) slider_select(st, n);
  } else if (!std::strcmp(f.name, "time")) {
    st->time = crt_atoi(f.value);
  } else if (!std::strcmp(f.name, "paused")) {
    st->paused = uint8_t(crt_atoi(f.value));
  } else if (!std::strcmp(f.name, "scroll")) {
    st->scroll = uint8_t(crt_atoi(f.value));
  }
}

// ---- deck moves -------------------------------------------------------------------------

// A state copied from another deck holds that deck's pictures: they are
// never released here, and the next step loads the deck's own.
void slider_copied(slider_state* st) {
  st->cur_pic = st->next_pic = picture{};
  st->cur_index = st->next_index = -1;
}

void slider_swap(const source_call* rec) {
  const int a = rec->swap_a, b = rec->swap_b;
  if (a >= SLIDER_SLOTS || b >= SLIDER_SLOTS) return;
  for (int32_t i = 0; i < slider.pic_count; ++i) std::swap(slider.pics[i].next[a], slider.pics[i].next[b]);
}

void slider_defaults(slider_state* st) {
  *st = slider_state{};
  st->bank = -1;
  st->cur_index = st->next_index = -1;
  st->scroll = 1;
}

}  // namespace

void slider_loader::stop() {
  if (thread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mu);
      quit = true;
      cv.notify_all();
    }
    thread.join();
  }
  if (done && ok && pic.pixels) free_loaded(&pic);
  loader_clear(*this);
  quit = unavailable = false;
}

void slider_bind(const picblur_services& svc) { slider.svc = svc; }

void src_slider(uint8_t msg, source_call* rec) {
  slider_state* st = static_cast<slider_state*>(rec->state);
  if (!slider.svc.touchpad_is_target) slider.svc = slider_default_svc;
  switch (msg) {
    case MSG_LOAD:
      slider_defaults(&slider.templ);
      slider_load();
      break;
    case MSG_ATTACH:
      slider_defaults(&slider.templ);
      break;
    case MSG_TIME_STEP:
      if (st) slider_step(rec, st);
      break;
    case MSG_INPUT:
      if (st) slider_input(rec, st);
      break;
    case MSG_RENDER:
      if (st) slider_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      if (st) slider_write(rec, st);
      break;
    case MSG_APPLY_LINE:
      if (st) slider_apply(rec, st);
      break;
    case MSG_LEAVE:
      if (st) slider_release(st);
      // What the deck asked to be loaded ahead goes with it: let go of
      // first, then waited for when under way, so that the deck leaves
      // nothing counted behind it.
      loader_drop(slider.ahead, rec->slot);
      loader_settle(slider.ahead);
      break;
    case MSG_COPIED:
    case MSG_PASTED:
      if (st) slider_copied(st);
      break;
    case MSG_SWAP:
      slider_swap(rec);
      break;
    case MSG_BUILD_GUI:
      slider_panel_create(rec);
      break;
    default:
      // Message 15: the state block moves with its slot and keeps owning
      // its pictures.
      break;
  }
  source_report(rec, &slider.templ, sizeof(slider_state));
}

void slider_reset() {
  slider.ahead.stop();
  slider.loader.stop();
  slider_panel_release();
  // Pictures still held by decks go with the module (the decks' state
  // blocks are released after it).
  for (const deck_slot& ds : deck_slots) {
    if (!ds.state || ds.source < 0) continue;
    int32_t row = 0;
    while (row < ds.source && source_rows[row].entry) ++row;  // the row within the table in use
    if (row == ds.source && source_rows[row].entry == src_slider) slider_release(static_cast<slider_state*>(ds.state));
  }
  banks_clear();
  for (int32_t i = 0; i < slider.pic_count; ++i) slider.pics[i] = slider_pic{};
  slider.pic_count = 0;
  slider.svc = slider_default_svc;
  slider_defaults(&slider.templ);
}
