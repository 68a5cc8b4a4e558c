// Fader mode selection and input, the fader-map list, the deck frames and
// the deck input pictures.
#include "mixer/modes/fader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "gfx/picture_shares.h"
#include "gfx/raster/thumb.h"
#include "mixer/modes/luma.h"
#include "mixer/modes/modes.h"
#include "mixer/start_jobs.h"

fadermap_entry fadermaps[FADERMAP_MAX];
int32_t fadermap_count = 0;
uint32_t* deck_frames[4];
uint32_t* deck_frames_prev[4];
uint32_t* tool_frame;
uint8_t* colorkey_set;

namespace {

const mix_mode* mode_named(const char* name) {
  const int32_t i = mixmode_index(name);
  return i < 0 ? nullptr : &mix_modes[i];
}

void set_mode(int f, const char* name) {
  const fader_fields& ff = fader_fields_of(f);
  if (const mix_mode* old = mode_named(*ff.mode)) {
    mix_args args{};
    mixer_text_set(args.param, *ff.param);
    old->fn(MIX_DEACTIVATE, &args);
  }
  const mix_mode* row = mode_named(name);
  if (!row) return;
  mix_args args{};
  input_select_channel(&input, ff.channel);
  row->fn(MIX_ACTIVATE, &args);
  args.param[MIXER_TEXT - 1] = '\0';
  mixer_text_set(*ff.mode, row->name);
  mixer_text_set(*ff.param, args.param);
  const int32_t at = *ff.history_index & (MIXER_HISTORY - 1);
  mixer_text_set((*ff.mode_history)[at], row->name);
  mixer_text_set((*ff.param_history)[at], args.param);
  *ff.history_index = (at + 1) & (MIXER_HISTORY - 1);
}

void mode_input(int f) {
  const fader_fields& ff = fader_fields_of(f);
  const mix_mode* row = mode_named(*ff.mode);
  if (!row) return;
  mix_args args{};
  mixer_text_set(args.param, *ff.param);
  args.input = &input;
  char kept[MIXER_TEXT];
  mixer_text_set(kept, args.param);
  input_select_channel(&input, ff.channel);
  row->fn(MIX_INPUT, &args);
  args.param[MIXER_TEXT - 1] = '\0';
  if (!std::strcmp(args.param, kept)) return;
  mixer_text_set(*ff.param, args.param);
  record_add(rec_clock, ff.param_record, args.param, 1);
  mixer_text_set((*ff.param_history)[(*ff.history_index + MIXER_HISTORY - 1) & (MIXER_HISTORY - 1)], args.param);
}

char* text_copy(const char* s) {
  const size_t n = std::strlen(s) + 1;
  char* p = static_cast<char*>(std::malloc(n));
  if (p) std::memcpy(p, s, n);
  return p;
}

// The thumb is sampled after the map's own resample, which may still be a
// start-up job.
void sample_thumb(fadermap_entry* e) {
  if (!gfx_picture_alloc8(&e->thumb, 32, 24) || !e->map.pixels) return;
  mixer_start_job([map = e->map.pixels, thumb = e->thumb.pixels, w = gfx_width(), h = gfx_height()] {
    gfx_size_scope scope(w, h);
    gfx_thumb32x24_8(map, thumb);
  });
}

// The entry that holds a shared map first: the lines after it take its
// thumb as well, made once from the one map.
const fadermap_entry* map_holder(const picture& map) {
  for (int32_t i = 0; i < fadermap_count; ++i)
    if (fadermaps[i].map.pixels == map.pixels) return &fadermaps[i];
  return nullptr;
}

// One list line "label file": 1 when its picture loaded and the entry at
// fadermap_count is filled. A file a line before loaded is that line's map;
// one the ceiling refused for a line before is refused again unread.
int read_entry(const char* line, picture_shares* shares) {
  char label[FADERMAP_LINE], file[FADERMAP_LINE], path[FADERMAP_PATH];
  field_n(line, label, 0, ' ', 0);
  field_n(line, file, 1, ' ', 0);
  for (char* c = label; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  fadermap_entry* e = &fadermaps[fadermap_count];
  e->key = static_cast<uint8_t>(label[0]);
  fadermap_path(line, path);
  const picture_take took = picture_shares_take(shares, path, &e->map, [&path](picture* map) {
    return mixer_load_picture(path, map, gfx_frame_width, gfx_frame_height) == 0;
  });
  const fadermap_entry* holder = took == picture_take::shared ? map_holder(e->map) : nullptr;
  if (took == picture_take::failed || (took == picture_take::shared && !holder)) {
    // The load keeps a picture it read but could not fit: no line takes it.
    if (took == picture_take::failed) picture_read_undo(&e->map);
    *e = fadermap_entry{};
    return 0;
  }
  if (holder) e->thumb = holder->thumb;
  e->label = text_copy(label);
  e->name = text_copy(file);
  if (holder) return 1;
  gfx_picture_fit_frame(&e->map);
  sample_thumb(e);
  picture_shares_add(shares, path, e->map);
  return 1;
}

// The one map when there is no list: all zero, named by its label.
void fallback_entry() {
  fadermap_entry* e = &fadermaps[0];
  e->key = 'q';
  gfx_picture_alloc8(&e->map, gfx_frame_width, gfx_frame_height);
  e->label = text_copy("missing-fader");
  e->name = text_copy("missing-fader");
  sample_thumb(e);
  fadermap_count = 1;
}

// Which of line i's map and thumb another line holds as well.
struct line_shares {
  bool map, thumb;
};
line_shares shares_of(int32_t i) {
  const fadermap_entry& e = fadermaps[i];
  line_shares s{false, false};
  for (int32_t j = 0; j < fadermap_count; ++j) {
    if (j == i) continue;
    s.map |= e.map.pixels && fadermaps[j].map.pixels == e.map.pixels;
    s.thumb |= e.thumb.pixels && fadermaps[j].thumb.pixels == e.thumb.pixels;
  }
  return s;
}

}  // namespace

void fader_set_mode(const char* name) { set_mode(0, name); }
void fader2_set_mode(const char* name) { set_mode(1, name); }
void fader3_set_mode(const char* name) { set_mode(2, name); }
void fader_mode_input() { mode_input(0); }
void fader2_mode_input() { mode_input(1); }
void fader3_mode_input() { mode_input(2); }

void fadermap_list_name(char (&list)[FADERMAP_PATH]) {
  std::snprintf(list, sizeof list, "lumenvortex\\fadermaps\\%s",
                ini_has("fader_list") ? ini_get_str("fader_list") : "list.txt");
}

void fadermap_path(const char* line, char (&path)[FADERMAP_PATH]) {
  char file[FADERMAP_LINE];
  field_n(line, file, 1, ' ', 0);
  std::snprintf(path, sizeof path, "lumenvortex\\fadermaps\\%s", file);
}

bool fadermap_shared(int32_t i) {
  if (i < 0 || i >= fadermap_count) return false;
  const line_shares s = shares_of(i);
  return s.map || s.thumb;
}

bool fadermap_own(int32_t i) {
  if (i < 0 || i >= fadermap_count) return false;
  fadermap_entry& e = fadermaps[i];
  const line_shares shared = shares_of(i);
  if (!shared.map && !shared.thumb) return true;
  // Both copies are made before either is put in: a refused thumb leaves the
  // line sharing both, as it was.
  picture map = e.map, thumb = e.thumb;
  if (shared.map && !picture_copy_pixels(e.map, &map)) return false;
  if (shared.thumb && !picture_copy_pixels(e.thumb, &thumb)) {
    if (shared.map) free_loaded(&map);
    return false;
  }
  e.map = map;
  e.thumb = thumb;
  return true;
}

int32_t mixmode_index(const char* name) {
  for (int32_t i = 0; mix_modes[i].fn; ++i)
    if (!std::strcmp(mix_modes[i].name, name)) return i;
  return -1;
}

void faders_init() {
  log_line("> faders < init");
  fader_input_a = fader_input_none;
  fader_input_b = fader_input_none;
  fadermap_count = 0;
  char list[FADERMAP_PATH];
  fadermap_list_name(list);
  char* text = nullptr;
  int32_t len = load_file(list, &text, 0);
  if (len < 0) {
    log_line("faders: load error");
    fallback_entry();
  } else {
    int32_t pos = 0;
    char line[FADERMAP_LINE];
    picture_shares shares;
    while (fadermap_count < FADERMAP_MAX && mem_read_line(text, &len, &pos, line, FADERMAP_LINE, 0))
      if (!rec_is_comment(line)) fadermap_count += read_entry(line, &shares);
    std::free(text);
  }
  const int32_t bytes = gfx_frame_width * (gfx_frame_height + 1) * 4;
  for (uint32_t*& f : deck_frames) ALLOC_MEM(&f, bytes, 1);
  for (uint32_t*& f : deck_frames_prev) ALLOC_MEM(&f, bytes, 1);
  ALLOC_MEM(&tool_frame, bytes, 1);
  for (int32_t slot = 0; slot < 4; ++slot) luma_table_build(slot, 0);
  ALLOC_MEM(&colorkey_set, COLORKEY_SET_BYTES, 1);
  mixer_start_flush();
}

void faders_free() {
  mixer_start_wait();
  std::vector<picture*> pictures;
  for (fadermap_entry& e : fadermaps) pictures.insert(pictures.end(), {&e.map, &e.thumb});
  picture_release_shared(pictures);
  for (fadermap_entry& e : fadermaps) {
    std::free(e.label);
    std::free(e.name);
    e = fadermap_entry{};
  }
  fadermap_count = 0;
  for (uint32_t*& f : deck_frames) std::free(f), f = nullptr;
  for (uint32_t*& f : deck_frames_prev) std::free(f), f = nullptr;
  std::free(tool_frame);
  tool_frame = nullptr;
  std::free(colorkey_set);
  colorkey_set = nullptr;
  mix_modes_reset();
}

int32_t deck_input_picture(uint8_t deck, int32_t index, picture* out, const picture* loaded,
                           int32_t loaded_count) {
  if (deck >= MIXER_DECKS) return 0;  // only the four decks have request rows
  if (index < 0) {
    uint32_t* p = nullptr;
    if (index >= -4) {
      const int32_t wanted = -index - 1;
      if (wanted == deck) return 0;  // a deck cannot take its own output
      mixer.deck_input_request[deck][wanted] = 1;
      p = deck_frames_prev[wanted];
    }
    if (!p) return 0;
    out->type = PIC_32BIT;
    out->width = gfx_frame_width;
    out->height = gfx_frame_height;
    out->pixels = reinterpret_cast<uint8_t*>(p);
    return 1;
  }
  if (loaded_count <= 0 || !loaded) return 0;
  *out = *loaded;
  return 1;
}
