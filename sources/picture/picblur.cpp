// The picblur source: its picture table (lists, banks, browsable folders,
// GIF animations, pictures announced or named by "load" lines), the holds of
// the decks on deferred pixels, and the deck messages. The render is in
// picblur_render.cpp.
#include "sources/picture/picblur.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/startup/clock.h"
#include "gfx/files/gif_anim.h"
#include "gfx/frames.h"
#include "gfx/imgcache.h"
#include "gui/core/state.h"
#include "sources/clock_since.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

int32_t no_target(int32_t) { return 0; }
int32_t no_change(const char*) { return 0; }
int32_t no_value(const char*) { return -1; }
constexpr picblur_services picblur_default_svc = {no_target, no_change, no_value};

constexpr const char* OWNER = "picblur";

// Copies src into a field, cut to its size less one.
template <size_t N>
void field_copy(char (&dst)[N], const char* src) {
  const size_t n = std::min(std::strlen(src), N - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

// The value of "picblur_dir", or null when the configuration has none.
const char* picblur_dir() { return ini_has("picblur_dir") ? ini_get_str("picblur_dir") : nullptr; }

void entry_clear(picblur_entry* e) {
  e->is_folder = e->is_gif = e->bank = e->deferred = 0;
  e->pic = picture{};
  e->gif = nullptr;
  e->frames = nullptr;
  e->frame_count = 0;
  e->hotkey = 0;
  e->name[0] = e->path[0] = e->alias[0] = e->folder[0] = e->browsed[0] = 0;
  e->folder_index = 0;
  e->shares = -1;
  e->users.store(0);
  e->generation.store(0);
}

// The loaded pixels of an entry: its GIF frames or its picture's pixels.
void entry_free_pixels(picblur_entry* e) {
  if (e->frames) {
    for (int32_t i = 0; i < e->frame_count; ++i)
      if (e->frames[i]) {
        free_loaded(e->frames[i]);
        std::free(e->frames[i]);
      }
    std::free(e->frames);
  }
  e->frames = nullptr;
  e->frame_count = 0;
  if (e->deferred && e->pic.pixels) free_loaded(&e->pic);
  if (e->deferred) e->pic.pixels = nullptr;
}

// GIF fields from a file read at "dat\" + path; 0 when it cannot be read or
// its rows pass the ceiling (picblur.refused).
int entry_set_gif(picblur_entry* e, const char* path) {
  char file[300];
  std::snprintf(file, sizeof file, "dat\\%s", path);
  gif_record* g = nullptr;
  const auto read = [&] {
    g = gif_read_file(file);
    if (g && !gif_hold_rows(g, true)) {
      gif_delete(g);
      g = nullptr;
    }
    return g != nullptr;
  };
  if (!ceiling_load(&picblur.refused, path, read, file)) return 0;
  if (e->gif) gif_delete(e->gif);
  e->gif = g;
  e->pic = picture{};
  e->pic.type = PIC_32BIT;
  e->pic.width = g->screen ? g->screen->width : 0;
  e->pic.height = g->screen ? g->screen->height : 0;
  e->is_gif = 1;
  e->deferred = 1;
  return 1;
}

// A picture loaded at its own size into the entry and registered in the
// picture cache under name, taken from the start-up's helper where it is a
// list line's (early); 0 when it cannot be loaded, or the ceiling refused it
// (picblur.refused).
int entry_load_cached(picblur_entry* e, const char* path, const char* name, bool early) {
  picture loaded{};
  if (!(early && early_pictures_take(&picblur.early, path, &loaded)) &&
      load_line_picture(&picblur.refused, path, &loaded))
    return 0;
  e->pic = loaded;
  imgcache_add(&e->pic, name, OWNER);
  return 1;
}

int32_t entry_count_max() { return picblur.count >= PICBLUR_MAX; }

// The pack name of a picture of the list read under prefix, and of that
// list itself.
void picture_path(const char* dir, const char* prefix, const char* file, char* out, size_t size) {
  if (dir)
    std::snprintf(out, size, "pictures\\%s\\%s%s", dir, prefix, file);
  else
    std::snprintf(out, size, "pictures\\%s%s", prefix, file);
}
void list_path(const char* dir, const char* prefix, char* out, size_t size) {
  picture_path(dir, prefix, "list.txt", out, size);
}

// What a list line asks for: nothing, a bank's list (its number, folder and
// flag), a browsed folder (folder) or a picture (word); first is the line's
// first comma field, whose first letter is the entry's hotkey.
enum line_kind { LINE_NONE, LINE_BANK, LINE_BROWSE, LINE_PICTURE };
struct list_line_fields {
  char first[LIST_LINE_MAX], num[LIST_LINE_MAX], folder[LIST_LINE_MAX], flag[LIST_LINE_MAX], word[LIST_LINE_MAX];
};
line_kind line_split(const char* line, list_line_fields* f) {
  if (!line[0] || line[0] == '#' || line[0] == ';') return LINE_NONE;
  field_n(line, f->first, 0, ',', 1);
  if (!std::strcmp(f->first, "bank")) {
    field_n(line, f->num, 1, ',', 1);
    field_n(line, f->folder, 2, ',', 1);
    field_n(line, f->flag, 3, ',', 1);
    return LINE_BANK;
  }
  field_n(line, f->word, 1, ' ', 1);
  if (std::strcmp(f->word, "<browse>")) return LINE_PICTURE;
  field_n(line, f->folder, 2, ' ', 1);
  return LINE_BROWSE;
}

// What a line of list `at` is, for the load and the start-up's helper
// alike: a bank line names its list, read under the bank's folder, number
// and own "noload" flag, whatever its list's.
list_line_kind walk_line_kind(const std::string& dir, bool has_dir, const char* line, list_node* nested) {
  list_line_fields f;
  const line_kind kind = line_split(line, &f);
  if (kind == LINE_NONE) return list_line_kind::none;
  if (kind != LINE_BANK) return list_line_kind::entry;
  nested->prefix = std::string(f.folder) + "\\";
  char name[600];
  list_path(has_dir ? dir.c_str() : nullptr, nested->prefix.c_str(), name, sizeof name);
  nested->name = name;
  nested->bank = crt_atoi(f.num);
  nested->noload = !std::strcmp(f.flag, "noload");
  return list_line_kind::list;
}

// Picblur's lists: the folder is read once, when a walk begins (the
// configuration is the engine thread's).
list_rules picblur_rules(int32_t entries_max) {
  const char* dir = picblur_dir();
  return {entries_max, [folder = std::string(dir ? dir : ""), has_dir = dir != nullptr](
                           const char* line, const list_node&, list_node* nested) {
            return walk_line_kind(folder, has_dir, line, nested);
          }};
}

// The name the load takes an entry line's picture from the helper under:
// the name the entry keeps, cut as the entry cuts it. None for a "noload"
// bank's pictures, whose headers alone the load reads, one at a time, for
// a GIF, which it reads itself, and for a browsed folder.
std::string early_entry_path(const std::string& dir, bool has_dir, const char* line, const list_node& at) {
  list_line_fields f;
  if (at.noload || line_split(line, &f) != LINE_PICTURE) return {};
  char full[1200], path[sizeof picblur_entry::path];
  picture_path(has_dir ? dir.c_str() : nullptr, at.prefix.c_str(), f.word, full, sizeof full);
  field_copy(path, full);
  return std::strstr(path, ".gif") ? std::string() : std::string(path);
}

// Whether e holds pixels of its own for the file key names (its path as
// the pack finds names). A folder's first file is shared, by browse and
// "load" lines (folders set) alone, only while it is loaded whole, before a
// deck browses the folder: a list line takes its picture from the start-up's
// helper, which foresees no browse line. It is known by its whole path,
// which no other line names where its field would cut it.
bool own_file(const picblur_entry* e, const std::string& key, bool folders = false) {
  if (e->shares >= 0 || (e->is_folder && (!folders || e->deferred))) return false;
  const char* file = e->is_folder ? e->browsed : e->path;
  return std::strlen(file) == key.size() && asset_lower_name(file) == key;
}

// The entry a line naming the file key names shares, or -1: one of its own,
// loaded whole where whole is set (a plain line's picture is the cache's,
// there for every source to borrow, and is never deferred), the one loaded
// whole first else.
int32_t entry_named(const std::string& key, bool whole, bool folders = false) {
  int32_t deferred = -1;
  for (int32_t i = 0; i < picblur.count; ++i) {
    const picblur_entry* o = &picblur.entries[i];
    if (!own_file(o, key, folders)) continue;
    if (!o->deferred) return i;
    if (deferred < 0) deferred = i;
  }
  return whole ? -1 : deferred;
}

// A browse line: the folder's first file, shared where an entry holds it
// whole, loaded whole else (a GIF as a record of its own).
void folder_entry(picblur_entry* e, const char* word) {
  e->is_folder = 1;
  const char* dir = picblur_dir();
  char folder[1200];
  std::snprintf(folder, sizeof folder, "pictures\\%s\\%s", dir ? dir : "", word);
  field_copy(e->folder, folder);
  e->folder_index = 0;
  char pattern[300];
  std::snprintf(pattern, sizeof pattern, "%s\\*.jpg", e->folder);
  if (dir_count(pattern, 0) <= 0) return;
  const char* file = dir_get_entry(pattern, 0, 0, nullptr);
  if (!file) return;
  char path[sizeof e->browsed];
  std::snprintf(path, sizeof path, "%s\\%s", e->folder, file);
  field_copy(e->browsed, path);
  if (std::strstr(e->browsed, ".gif")) {
    if (!entry_set_gif(e, e->browsed)) e->browsed[0] = '\0';
    return;
  }
  field_copy(e->path, e->browsed);
  if (const int32_t had = entry_named(asset_lower_name(e->browsed), true, true); had >= 0)
    e->shares = had;
  else if (!entry_load_cached(e, e->browsed, e->browsed, false))
    e->path[0] = e->browsed[0] = '\0';
}

// The picture entry at a plain line loaded whole is what the earlier
// "noload" lines naming its file show from now on, rather than loading the
// file again when a deck shows them; one a deck holds already keeps its own.
void share_whole(int32_t at, const std::string& key) {
  for (int32_t i = 0; i < at; ++i) {
    picblur_entry* o = &picblur.entries[i];
    if (!own_file(o, key) || !o->deferred || o->is_gif || o->users.load() || o->pic.pixels) continue;
    for (int32_t k = i; k < at; ++k)
      if (k == i || picblur.entries[k].shares == i) picblur.entries[k].shares = at;
    o->pic = picture{};
    o->deferred = 0;
  }
}

// 1 when the entry is to be appended. A file an earlier line named is
// decoded once: the line shares what was decoded for it.
int picture_entry(picblur_entry* e, const char* prefix, const char* file, uint8_t noload) {
  char path[1200];
  picture_path(picblur_dir(), prefix, file, path, sizeof path);
  field_copy(e->name, file);
  field_copy(e->path, path);
  const bool gif = std::strstr(e->path, ".gif") != nullptr;
  const std::string key = asset_lower_name(e->path);
  if (const int32_t had = entry_named(key, !gif && !noload); had >= 0) {
    e->shares = had;
    return 1;
  }
  if (gif) return entry_set_gif(e, e->path);
  if (noload) {
    // The helper decodes none of these: taking one would take a picture it
    // decoded for a later entry of the same name.
    picture head{};
    if (load_picture_header(e->path, &head)) return 0;
    head.pixels = nullptr;
    e->pic = head;
    e->deferred = 1;
    return 1;
  }
  if (!entry_load_cached(e, e->path, e->path, true)) return 0;
  share_whole(picblur.count, key);
  return 1;
}

// The load's step at an entry line: true when it appended an entry.
bool list_entry(const char* line, const list_node& at) {
  list_line_fields f;
  const line_kind kind = line_split(line, &f);
  picblur_entry* e = &picblur.entries[picblur.count];
  entry_clear(e);
  e->hotkey = uint8_t(std::toupper(static_cast<unsigned char>(f.first[0])));
  int add = 1;
  if (kind == LINE_BROWSE)
    folder_entry(e, f.folder);
  else
    add = picture_entry(e, at.prefix.c_str(), f.word, at.noload);
  e->bank = uint8_t(at.bank);
  if (add) {
    ++picblur.count;
  } else {
    if (e->gif) gif_delete(e->gif);
    entry_clear(e);
  }
  return add != 0;
}

// The work-picture size entry i needs, grown into *w, *h. A fit to the
// frame takes the rows the picture readers' side limit allows at most: an
// entry past it sizes nothing and is drawn as nothing (logged when report is
// set), where a picture one pixel wide and a few hundred bytes long would
// otherwise grow all four work pictures to gigabytes, or past what one
// allocation gives, and leave every deck without one.
void work_need(const picblur_entry* e, int32_t i, bool report, int32_t* w, int32_t* h) {
  const int32_t pw = e->pic.width, ph = e->pic.height;
  if (e->is_gif || pw < 1 || ph < 1) return;  // a side below 1 is never drawn
  const int32_t fw = gfx_frame_width, fh = gfx_frame_height;
  const bool fit = pw < fw || ph < fh;
  const int32_t th = fit ? gfx_picture_fit_rows(pw, ph, fw) : 0;
  if (th < 0) {
    if (report) log_printf("picblur: picture %d %s too tall to fit the frame", i, e->path[0] ? e->path : e->name);
    return;
  }
  if (pw > *w) *w = pw;
  if (ph > *h) *h = ph;
  if (fit) {
    if (fw > *w) *w = fw;
    if (th > *h) *h = th;
    if (fh > *h) *h = fh;
  }
}

void work_alloc_size(int32_t w, int32_t h) {
  for (picture& p : picblur.work) gfx_work_picture_alloc32(&p, w, h);
  picblur.work_w = w, picblur.work_h = h;
  for (uint8_t& s : picblur.work_stale) s = 1;
}

// Sizes the work pictures for the whole table; the entries from new_from on
// are new to it, and only they report a fit past the bound, so that each
// entry's is logged once.
void work_alloc_from(int32_t new_from) {
  int32_t w = 32, h = 32;
  for (int32_t i = 0; i < picblur.count; ++i) work_need(&picblur.entries[i], i, i >= new_from, &w, &h);
  work_alloc_size(w, h);
}

// The entry's pixels are present for its current kind.
bool entry_has_pixels(const picblur_entry* e) { return e->is_gif ? e->frames != nullptr : e->pic.pixels != nullptr; }

bool hold_valid(const picblur_state* st, const picblur_entry* e) {
  return st->held && st->held_generation == e->generation.load();
}

picblur_entry* entry_of(const picblur_state* st) {
  return st->pic >= 0 && st->pic < picblur.count ? &picblur.entries[st->pic] : nullptr;
}

// The entry whose pixels the deck shows, and holds.
picblur_entry* shown_of(const picblur_state* st) {
  return st->pic >= 0 && st->pic < picblur.count ? picblur_pixels_of(st->pic) : nullptr;
}

// The nearest entry of the state's bank above (dir 1) or below (-1) pic.
int32_t bank_neighbour(const picblur_state* st, int32_t dir) {
  for (int32_t i = st->pic + dir; i >= 0 && i < picblur.count; i += dir)
    if (picblur.entries[i].bank == st->bank) return i;
  return -1;
}

void bank_step(picblur_state* st, int32_t dir) {
  const int32_t i = bank_neighbour(st, dir);
  if (i >= 0) picblur_select(st, i);
}

}  // namespace

picblur_module picblur{};

namespace {

// ---- panel ---------------------------------------------------------------------

picblur_state& bt = picblur.templ;
// The wheel over the thumbnail steps through the bank, a step per notch.
void picblur_gui_thumb(wt_picture_def*) {
  if (!gui_in.wheel || !gui_hit(0, 0, PANEL_PREVIEW_W - 1, PANEL_PREVIEW_H - 1)) return;
  const int32_t dir = gui_in.wheel < 0 ? -1 : 1;
  for (int64_t n = std::abs(int64_t(gui_in.wheel)); n > 0; --n) bank_step(&bt, dir);
}
wt_picture_def thumb_def{nullptr, "^HELP^", picblur_gui_thumb, nullptr, 0};
// The deck the panel shows, rendered plain and scaled into its thumbnail.
void picblur_gui_hook(uint32_t) { panel_preview_update(&picblur.thumbs, &thumb_def, panel_shown_deck()); }
// "prev" and "next": the nearest entry of the bank below or above.
void picblur_gui_menu(int32_t item) { bank_step(&bt, item == 1 ? 1 : -1); }

wt_hook_def thumb_hook{HOOK_UPDATE, picblur_gui_hook};
wt_text_menu_of<2> pic_menu{{2, picblur_gui_menu},
                            {{0, 0, "~175~prev~134~", "^HELP^"}, {6, 0, "~175~next~134~", "^HELP^"}}};
wt_int_def blur_field = panel_int("~169~~167~~167~~170~blur", 0, 127, &bt.blur);
wt_toggle_def fire_toggle = panel_toggle(&bt.fire, "fire~166~#05#~160~~161~", "fire~166~#01#~162~~163~");
wt_toggle_def flash_toggle = panel_toggle(&bt.flash, "flash~166~#05#~160~~161~", "flash~166~#01#~162~~163~");
wt_toggle_def red_toggle = panel_toggle(&bt.red, "red~166~#05#~160~~161~", "red~166~#01#~162~~163~");
wt_toggle_def green_toggle = panel_toggle(&bt.green, "green~166~#05#~160~~161~", "green~166~#01#~162~~163~");
wt_toggle_def blue_toggle = panel_toggle(&bt.blue, "blue~166~#05#~160~~161~", "blue~166~#01#~162~~163~");
wt_int_def rand_field = panel_int("~169~~167~~167~~170~rand size", 0, 999, &bt.rand_size);
wt_int_def rot_size_field = panel_int("~169~~167~~167~~170~rot size", 0, 999, &bt.rot_size);
wt_int_def rot_speed_field = panel_int("~169~~167~~167~~170~rot speed", 0, 999, &bt.rot_speed);
wt_int_def shift_field = panel_int("~169~~167~~167~~170~shift", -99, 99, &bt.shift_size);
wt_int_def cut_field = panel_int("~169~~167~~167~~170~color cut", 0, 7, &bt.color_cut);
wt_int_def cut_type_field = panel_int("~169~~167~~167~~170~cut type", 0, 2, &bt.color_cut_type);
wt_toggle_def cut_rand_toggle =
    panel_toggle(&bt.color_cut_rand, "cut rand~166~#05#~160~~161~", "cut rand~166~#01#~162~~163~");
wt_bar_def scale_bar = panel_bar("SCL", 1027, 0, 255, &bt.scale);
wt_bar_def anim_time_bar = panel_bar("scT", 1027, 2, 10000, &bt.scale_anim_time);
wt_bar_def anim_min_bar = panel_bar("scM", 1027, 0, 255, &bt.scale_anim_min);
wt_bar_def gif_bar = panel_bar("gif", 1027, 0, 255, &bt.gif_speed);
wt_toggle_def anim_toggle = panel_toggle(&bt.scale_anim, "sc anim~166~#05#~160~~161~", "sc anim~166~#01#~162~~163~");
wt_bar_def rot_bar = panel_bar("rot", 1027, 0, 512, &bt.rot_speed);

const gui_placement picblur_rows[] = {
    {wt_hook, 0, 0, &thumb_hook},       {wt_picture, 1, 0, &thumb_def},        {wt_text_menu, 12, 1, &pic_menu},
    {wt_int, 15, 3, &blur_field},       {wt_toggle, 15, 5, &fire_toggle},      {wt_toggle, 15, 6, &flash_toggle},
    {wt_toggle, 15, 8, &red_toggle},    {wt_toggle, 15, 9, &green_toggle},     {wt_toggle, 15, 10, &blue_toggle},
    {wt_int, 15, 12, &rand_field},      {wt_int, 15, 14, &rot_size_field},     {wt_int, 15, 15, &rot_speed_field},
    {wt_int, 15, 17, &shift_field},     {wt_int, 15, 19, &cut_field},          {wt_int, 15, 20, &cut_type_field},
    {wt_toggle, 15, 21, &cut_rand_toggle}, {wt_bar, 30, 1, &scale_bar},        {wt_bar, 34, 1, &anim_time_bar},
    {wt_bar, 38, 1, &anim_min_bar},     {wt_bar, 42, 1, &gif_bar},             {wt_toggle, 34, 7, &anim_toggle},
    {wt_bar, 1, 10, &rot_bar},          {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void picblur_panel(source_call* rec) {
  panel_previews_alloc(&picblur.thumbs);
  panel_pair_build(rec, &picblur.panel, "PICBLUR", picblur_rows);
}

}  // namespace


// ---- the table ---------------------------------------------------------------

void picblur_load_list(const char* prefix, int32_t bank, uint8_t noload) {
  char name[600];
  list_path(picblur_dir(), prefix, name, sizeof name);
  const list_steps steps{
      [](const list_node& list, const std::function<bool(const char*)>& each) {
        if (list_file_lines(list.name.c_str(), each)) return true;
        log_printf("picblur access error: %s", list.name.c_str());
        return false;
      },
      list_entry,
      [](const list_node& list, bool capped) {
        if (capped)
          log_printf("picblur: max list reads reached (%d) at %s", PICBLUR_LIST_READS, list.name.c_str());
        else
          log_printf("picblur: bank list %s is read already", list.name.c_str());
      }};
  picblur.walk.entries = picblur.count;
  list_walk(&picblur.walk, {name, prefix, bank, noload}, picblur_rules(PICBLUR_MAX), steps);
}

void picblur_work_alloc() { work_alloc_from(0); }

picblur_entry* picblur_pixels_of(int32_t i) {
  picblur_entry* e = &picblur.entries[i];
  return e->shares >= 0 ? &picblur.entries[e->shares] : e;
}

void picblur_add_file(const char* value) {
  if (entry_count_max()) {
    if (!picblur.max_logged) log_line("Picblur: max files reached (1024)");
    picblur.max_logged = 1;
    return;
  }
  picblur_entry* e = &picblur.entries[picblur.count];
  entry_clear(e);
  char word[STATE_FIELD_MAX];
  field_n(value, word, 0, ' ', 1);
  if (!word[0]) return;
  e->hotkey = uint8_t(std::toupper(static_cast<unsigned char>(word[0])));
  field_n(value, e->name, 1, ' ', 1);
  for (int n = 2;; ++n) {
    field_n(value, word, n, ' ', 1);
    if (!word[0]) {
      // Separators are never merged: look past empty words to the end.
      if (n > 64) break;
      continue;
    }
    const char* eq = std::strstr(word, "name=");
    if (!eq) continue;
    const char* a = std::strchr(word, '=') + 1;
    const char* end = std::strchr(a, '=');
    const size_t len = end ? size_t(end - a) : std::strlen(a);
    std::snprintf(e->alias, sizeof e->alias, "%.*s", int(len), a);
  }
  // A file an entry holds is shared as a list line shares it, a picture
  // only when it is loaded whole.
  const bool gif = std::strstr(e->name, ".gif") != nullptr;
  field_copy(e->path, e->name);
  if (const int32_t had = entry_named(asset_lower_name(e->path), !gif, true); had >= 0) {
    e->shares = had;
    ++picblur.count;
    return;
  }
  const int ok = gif ? entry_set_gif(e, e->name) : entry_load_cached(e, e->name, e->name, false);
  if (!ok) {
    entry_clear(e);
    return;
  }
  ++picblur.count;
  // A larger entry than the work pictures hold grows them; every deck rebuilds.
  int32_t w = picblur.work_w, h = picblur.work_h;
  work_need(e, picblur.count - 1, true, &w, &h);
  if (w != picblur.work_w || h != picblur.work_h) work_alloc_size(w, h);
}

// ---- holds -------------------------------------------------------------------

void picblur_select(picblur_state* st, int32_t i) {
  picblur_release(st);
  st->pic = i;
  const picblur_entry* e = shown_of(st);
  st->is_gif = e ? e->is_gif : 0;
  if (st->is_gif) st->gif_pos = 0.0f, st->gif_frame = 0;
  st->refresh = 1;
  st->load_failed = 0;
}

void picblur_release(picblur_state* st) {
  picblur_entry* e = shown_of(st);
  if (e && e->deferred && hold_valid(st, e)) {
    std::lock_guard<std::mutex> guard(e->lock);
    if (e->users.fetch_sub(1) == 1) entry_free_pixels(e);
  }
  st->held = 0;
}

int picblur_take(picblur_state* st) {
  picblur_entry* e = shown_of(st);
  if (!e || !e->deferred || hold_valid(st, e)) return 1;
  if (st->load_failed) return 0;
  std::lock_guard<std::mutex> guard(e->lock);
  if (!entry_has_pixels(e)) {
    if (e->is_gif) {
      int32_t n = 0;
      picture** frames = gif_frames_to_pictures(&n, e->gif);
      if (!frames || n == 0) {
        std::free(frames);
        st->load_failed = 1;
        return 0;
      }
      e->frames = frames;
      e->frame_count = n;
    } else {
      picture loaded{};
      const char* file = e->is_folder ? e->browsed : e->path;
      if (load_picture(file, &loaded, -1, -1)) {
        log_printf("picblur: load error %s", file);
        st->load_failed = 1;
        return 0;
      }
      e->pic = loaded;
    }
  }
  e->users.fetch_add(1);
  st->held = 1;
  st->held_generation = e->generation.load();
  return 1;
}

namespace {

// A folder about to change file makes its pixels its own: one that shared
// another entry's picture stops sharing it, and the picture others share
// with it passes whole to the first of them, the others sharing that one
// from then on. Either way no other line's pixels change, and the folder has
// no pixels left to release but its own. (A folder shares, and is shared,
// only while its first file is loaded whole: no deck holds those pixels.)
void browse_own(int32_t at) {
  picblur_entry* e = &picblur.entries[at];
  if (e->shares >= 0) {
    e->shares = -1;
    return;
  }
  int32_t heir = -1;
  for (int32_t k = 0; k < picblur.count; ++k) {
    picblur_entry* o = &picblur.entries[k];
    if (o->shares != at) continue;
    if (heir >= 0) {
      o->shares = heir;
      continue;
    }
    heir = k;
    o->pic = e->pic;
    o->deferred = 0;
    o->shares = -1;
  }
  if (heir >= 0) e->pic = picture{};
}

}  // namespace

void picblur_browse(picblur_state* st, int32_t step) {
  picblur_entry* e = entry_of(st);
  if (!e || !e->is_folder) return;
  char pattern[300];
  std::snprintf(pattern, sizeof pattern, "%s\\*.jpg", e->folder);
  const int32_t n = dir_count(pattern, 0);
  if (n <= 0) return;
  e->folder_index += step;
  if (e->folder_index >= n) e->folder_index = 0;
  if (e->folder_index < 0) e->folder_index = n - 1;
  {
    // Every hold on the old pixels is void; the next render of any deck
    // showing the entry loads the new file once.
    std::lock_guard<std::mutex> guard(e->lock);
    browse_own(st->pic);
    e->deferred = 1;
    entry_free_pixels(e);
    e->users.store(0);
    e->generation.fetch_add(1);
  }
  const char* file = dir_get_entry(pattern, e->folder_index, 0, nullptr);
  if (!file) return;
  char path[PICBLUR_BROWSED_PATH];
  std::snprintf(path, sizeof path, "%s\\%s", e->folder, file);
  if (std::strstr(path, ".gif")) {
    entry_set_gif(e, path);
    return;
  }
  picture head{};
  if (load_picture_header(path, &head)) return;
  head.pixels = nullptr;
  e->pic = head;
  e->is_gif = 0;
  field_copy(e->path, path);
  field_copy(e->browsed, path);
  e->deferred = 1;
}

// ---- deck messages -------------------------------------------------------------

namespace {

void picblur_defaults(picblur_state* st, uint8_t slot) {
  *st = picblur_state{};
  st->pic = 0;
  const picblur_entry* e = picblur.count ? &picblur.entries[0] : nullptr;
  st->is_gif = e ? picblur_pixels_of(0)->is_gif : 0;
  st->refresh = 1;
  st->bank = e ? e->bank : 0;
  st->pos_x = st->pos_y = 0.5f;
  st->rot_speed = 128;
  st->blur = 64;
  st->color_cut = 7;
  st->red = st->green = st->blue = 1;
  st->scale = st->last_scale = 255;
  st->last_pic = -1;
  st->last_slot = slot;
  st->scale_anim_time = 1000;
  st->gif_speed = 128;
  if (uint32_t** work = slot_frame(FRAME_ROLE_WORK, slot); work && *work)
    std::memset(*work, 0, size_t(gfx_frame_width) * gfx_frame_height * 4);
}

void pos_from_pointer(const source_call* rec, picblur_state* st) {
  if (!rec->input) return;
  st->pos_x = float(rec->input->x) / float(gfx_frame_width);
  st->pos_y = float(rec->input->y) / float(gfx_frame_height);
}

void picblur_time_step(const source_call* rec, picblur_state* st) {
  pos_from_pointer(rec, st);
  for (int t = 0; t < rec->time_step; ++t) st->rot_pos = float(double(st->rot_pos) + double(st->rot_speed) * 7.8125e-05 / 20.0);
  const picblur_entry* e = shown_of(st);
  if (e && e->is_gif && e->frame_count) {
    st->gif_pos = float(double(st->gif_pos) + double(float(rec->time_step) * float(st->gif_speed)) * 0.0001220703125);
    st->gif_frame = int32_t(st->gif_pos) % e->frame_count;
  } else if (st->scale_anim) {
    if (!st->anim_started) st->anim_started = 1, st->anim_start = rec_clock;
    const int32_t p = st->scale_anim_time < 2 ? 2 : st->scale_anim_time, h = p / 2;
    int32_t u = int32_t(clock_since(rec_clock, st->anim_start) % p);
    if (u > h) u = p - 1 - u;
    st->cur_scale = int32_t(st->scale - int64_t(st->scale - st->scale_anim_min - 1) * u / h);
  } else {
    st->anim_started = 0;
  }
}

using state_fn = void (*)(picblur_state* st);
struct picblur_key {
  char key;
  state_fn run;
};
const picblur_key picblur_keys[] = {
    {'A', [](picblur_state* s) { if (s->rand_size) s->rand_size -= 2; }},
    {'B', [](picblur_state* s) { s->color_cut_type = (s->color_cut_type + 1) % 3; }},
    {'C', [](picblur_state* s) { s->blur_flash ^= 1; }},
    {'D', [](picblur_state* s) { if (s->rot_size) s->rot_size -= 2; }},
    {'E', [](picblur_state* s) { s->fire ^= 1; }},
    {'F', [](picblur_state* s) { s->rot_size += 2; }},
    {'G', [](picblur_state* s) { if (s->shift_size) s->shift_size -= 1; }},
    {'H', [](picblur_state* s) { s->shift_size += 1; }},
    {'I', [](picblur_state* s) { s->flash ^= 1; }},
    {'J', [](picblur_state* s) { s->red ^= 1; }},
    {'K', [](picblur_state* s) { s->green ^= 1; }},
    {'L', [](picblur_state* s) { s->blue ^= 1; }},
    {'M', [](picblur_state* s) { if (s->color_cut < 7) s->color_cut += 1; }},
    {'N', [](picblur_state* s) { if (s->color_cut) s->color_cut -= 1; }},
    {'Q', [](picblur_state* s) { bank_step(s, -1); }},
    {'R', [](picblur_state* s) {
       s->pos_x = float(double(float(crt_rand() % 256) / 320.0) + 0.1);
       s->pos_y = float(double(float(crt_rand() % 256) / 320.0) + 0.1);
     }},
    {'S', [](picblur_state* s) { s->rand_size += 2; }},
    {'T', [](picblur_state* s) {
       s->rand_size = s->rot_size = s->shift_size = 0;
       s->pos_x = s->pos_y = 0.5f;
     }},
    {'V', [](picblur_state* s) { s->color_cut_rand ^= 1; }},
    {'W', [](picblur_state* s) { bank_step(s, 1); }},
    {'X', [](picblur_state* s) { if (s->blur < 123) s->blur += 4; }},
    {'Z', [](picblur_state* s) { if (s->blur > 4) s->blur -= 4; }},
    {0, nullptr},
};

void picblur_key_down(const input_state* in, picblur_state* st) {
  if (in->rctrl || in->ralt) return;
  const char key = in->key;
  if (in->lctrl && picblur.count) {
    for (int32_t i = 0; i < picblur.count; ++i)
      if (picblur.entries[i].hotkey == uint8_t(key) && picblur.entries[i].bank == st->bank) {
        picblur_select(st, i);
        break;
      }
  }
  if (in->lalt) {
    if (key == 'W') picblur_browse(st, 1);
    if (key == 'Q') picblur_browse(st, -1);
  }
  if (!in->ctrl && !in->lalt)
    for (const picblur_key* k = picblur_keys; k->run; ++k)
      if (k->key == key) k->run(st);
  if (key >= '0' && key <= '9') {
    const int32_t n = (key - '0') + (in->lctrl ? 10 : 0) + (in->lalt ? 20 : 0);
    for (int32_t i = 0; i < picblur.count; ++i)
      if (picblur.entries[i].bank == n) {
        st->bank = uint8_t(n);
        picblur_select(st, i);
        break;
      }
  }
}

void picblur_input(const source_call* rec, picblur_state* st) {
  const input_state* in = rec->input;
  if (!in) return;
  if (in->type == 2) picblur_key_down(in, st);
  if (in->type == 3 && in->left) pos_from_pointer(rec, st);
  if (in->type != 4) return;
  int32_t d = 0;
  if (source_encoder(rec, 0, &d))
    for (int32_t n = d < 0 ? -d : d; n > 0; --n) bank_step(st, d < 0 ? -1 : 1);
  if (source_encoder(rec, 2, &d)) {
    const int32_t v = st->scale + d * (in->lctrl ? 16 : 4);
    st->scale = v < 0 ? 0 : v > 255 ? 255 : v;
  }
  const picblur_services& svc = picblur.svc;
  if (svc.touchpad_is_target && svc.touchpad_is_target(rec->slot)) {
    if (svc.midi_map_changed("midi_touchpad_x")) st->pos_x = float(svc.midi_map_value("midi_touchpad_x") / 127.0);
    if (svc.midi_map_changed("midi_touchpad_y"))
      st->pos_y = float(1.0 - svc.midi_map_value("midi_touchpad_y") / 127.0);
  }
}

// ---- state lines -----------------------------------------------------------------

enum pb_kind : uint8_t { PK_INT, PK_FLOAT, PK_FLAG, PK_OFF, PK_CLAMP, PK_DECK };
struct picblur_line {
  const char* name;
  pb_kind kind;
  size_t field;
  int32_t lo, hi;  // PK_CLAMP and PK_FLOAT range; PK_DECK: 0 width, 1 height
};
// The orbit angle of a state line, in radians either way: the orbit itself
// stops growing in single precision long before (near 65,536).
constexpr int32_t PICBLUR_ANGLE_MAX = 1000000;
#define PL(n, k, lo, hi) {#n, k, offsetof(picblur_state, n), lo, hi}
// In the order they are written (after "pic").
const picblur_line picblur_lines[] = {
    PL(pos_x, PK_FLOAT, 0, 1), PL(pos_y, PK_FLOAT, 0, 1), PL(scale, PK_CLAMP, 0, 255),
    {"scale_wid", PK_DECK, 0, 0, 0}, {"scale_hei", PK_DECK, 0, 1, 1}, PL(scale_anim, PK_INT, 0, 0),
    PL(scale_anim_time, PK_CLAMP, 2, 99999), PL(scale_anim_min, PK_CLAMP, 0, 255), PL(shift_size, PK_INT, 0, 0),
    PL(rand_size, PK_INT, 0, 0), PL(rot_size, PK_INT, 0, 0),
    PL(rot_pos, PK_FLOAT, -PICBLUR_ANGLE_MAX, PICBLUR_ANGLE_MAX),
    PL(rot_speed, PK_CLAMP, 0, 999), PL(gif_speed, PK_CLAMP, 0, 255), PL(blur, PK_CLAMP, 0, 127),
    PL(blur_flash, PK_FLAG, 0, 0), PL(fire, PK_FLAG, 0, 0), PL(flash, PK_FLAG, 0, 0),
    PL(color_cut, PK_CLAMP, 0, 7), PL(color_cut_type, PK_CLAMP, 0, 2), PL(color_cut_rand, PK_FLAG, 0, 0),
    {"red_off", PK_OFF, offsetof(picblur_state, red), 0, 0},
    {"green_off", PK_OFF, offsetof(picblur_state, green), 0, 0},
    {"blue_off", PK_OFF, offsetof(picblur_state, blue), 0, 0},
    {nullptr, PK_INT, 0, 0, 0},
};
#undef PL

template <class T>
T* field_at(picblur_state* st, size_t off) {
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(st) + off);
}

void picblur_write(const source_call* rec, picblur_state* st) {
  const picblur_entry* e = entry_of(st);
  state_write(rec, "pic,%s", e ? e->name : "");
  const int d = rec->slot < PICBLUR_DECKS ? rec->slot : 0;
  for (const picblur_line* l = picblur_lines; l->name; ++l) {
    switch (l->kind) {
      case PK_FLOAT:
        state_write(rec, "%s,%f", l->name, double(*field_at<float>(st, l->field)));
        break;
      case PK_FLAG:
        if (*field_at<uint8_t>(st, l->field)) state_write(rec, "%s", l->name);
        break;
      case PK_OFF:
        if (!*field_at<uint8_t>(st, l->field)) state_write(rec, "%s", l->name);
        break;
      case PK_DECK:
        state_write(rec, "%s,%d", l->name, l->lo ? picblur.scale_hei[d] : picblur.scale_wid[d]);
        break;
      case PK_INT:
        if (!std::strcmp(l->name, "scale_anim")) {
          state_write(rec, "%s,%d", l->name, st->scale_anim);
          break;
        }
        [[fallthrough]];
      case PK_CLAMP:
        state_write(rec, "%s,%d", l->name, *field_at<int32_t>(st, l->field));
        break;
    }
  }
}

void picblur_apply(const source_call* rec, picblur_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  if (!std::strcmp(f.name, "load")) {
    picblur_add_file(f.value);
    return;
  }
  if (!std::strcmp(f.name, "pic")) {
    for (int32_t i = 0; i < picblur.count; ++i) {
      const picblur_entry& e = picblur.entries[i];
      if (!std::strcmp(e.name, f.value) || !std::strcmp(e.alias, f.value)) {
        picblur_select(st, i);
        return;
      }
    }
    log_printf("Picblur: image %s not found", f.value);
    return;
  }
  const int d = rec->slot < PICBLUR_DECKS ? rec->slot : 0;
  for (const picblur_line* l = picblur_lines; l->name; ++l) {
    if (std::strcmp(l->name, f.name)) continue;
    switch (l->kind) {
      case PK_FLOAT:  // a value that is no finite number reads as the default, the middle
        *field_at<float>(st, l->field) = float(atof_clamp(f.value, l->lo, l->hi, (double(l->lo) + l->hi) / 2));
        break;
      case PK_FLAG:
        *field_at<uint8_t>(st, l->field) = 1;
        break;
      case PK_OFF:
        *field_at<uint8_t>(st, l->field) = 0;
        break;
      case PK_DECK:
        (l->lo ? picblur.scale_hei[d] : picblur.scale_wid[d]) = crt_atoi(f.value);
        break;
      case PK_CLAMP:
        *field_at<int32_t>(st, l->field) = atoi_clamp(f.value, l->lo, l->hi);
        break;
      case PK_INT:
        if (!std::strcmp(l->name, "scale_anim")) {
          st->scale_anim = uint8_t(crt_atoi(f.value));
          st->anim_start = rec_clock;
        } else {
          *field_at<int32_t>(st, l->field) = crt_atoi(f.value);
        }
        break;
    }
    if (!std::strcmp(l->name, "scale")) {
      st->last_scale = 255, st->last_pic = -1;
      picblur.scale_wid[d] = picblur.scale_hei[d] = 0;
    }
    if (!std::strcmp(l->name, "pos_y") && rec->slot + 3 < INPUT_CHANNELS) {
      input.chan_x[rec->slot + 3] = int32_t(float(gfx_frame_width - 1) * st->pos_x);
      input.chan_y[rec->slot + 3] = int32_t(float(gfx_frame_height - 1) * st->pos_y);
    }
    return;
  }
}

void picblur_copied(picblur_state* st) {
  st->refresh = 1;
  picblur_entry* e = shown_of(st);
  if (e && e->deferred && hold_valid(st, e)) {
    e->users.fetch_add(1);
  } else {
    st->held = 0;
  }
}

void picblur_swap(const source_call* rec, picblur_state* st) {
  if (st) st->refresh = 1;
  const int a = rec->swap_a, b = rec->swap_b;
  if (a >= PICBLUR_DECKS || b >= PICBLUR_DECKS || a == b) return;
  uint32_t** fa = slot_frame(FRAME_ROLE_WORK, a);
  uint32_t** fb = slot_frame(FRAME_ROLE_WORK, b);
  if (fa && fb) swap_ptr(fa, fb);
  std::swap(picblur.work[a], picblur.work[b]);
  std::swap(picblur.scale_wid[a], picblur.scale_wid[b]);
  std::swap(picblur.scale_hei[a], picblur.scale_hei[b]);
}

void picblur_notify(const source_call* rec) {
  if (rec->notify_code != 0 || !rec->notify_data || entry_count_max()) return;
  picblur_entry* e = &picblur.entries[picblur.count];
  entry_clear(e);
  e->pic = *static_cast<const picture*>(rec->notify_data);
  ++picblur.count;
  work_alloc_from(picblur.count - 1);
}

void picblur_load() {
  for (int32_t i = 0; i < picblur.count; ++i) entry_clear(&picblur.entries[i]);
  picblur.count = 0;
  picblur.walk = list_walk_state{};
  if (!ini_value_is("picblur_dir", "<none>")) picblur_load_list("", 0, 0);
  early_pictures_end(&picblur.early);
  picblur_work_alloc();
}

}  // namespace

void src_picblur(uint8_t msg, source_call* rec) {
  picblur_state* st = static_cast<picblur_state*>(rec->state);
  if (!picblur.svc.touchpad_is_target) picblur.svc = picblur_default_svc;
  switch (msg) {
    case MSG_LOAD:
      picblur_load();
      break;
    case MSG_ATTACH:
      picblur_defaults(&picblur.templ, rec->slot);
      break;
    case MSG_TIME_STEP:
      if (st) picblur_time_step(rec, st);
      break;
    case MSG_INPUT:
      if (st) picblur_input(rec, st);
      break;
    case MSG_RENDER:
      if (st) picblur_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      if (st) picblur_write(rec, st);
      break;
    case MSG_APPLY_LINE:
      if (st) picblur_apply(rec, st);
      break;
    case MSG_LEAVE:
      if (st) picblur_release(st);
      break;
    case MSG_COPIED:
    case MSG_PASTED:  // a pasted state holds its entry like a copied one
      if (st) picblur_copied(st);
      break;
    case MSG_SWAP:
      picblur_swap(rec, st);
      break;
    case MSG_NOTIFY:
      picblur_notify(rec);
      break;
    case MSG_ROTATE:
      if (st) st->refresh = 1;
      break;
    case MSG_BUILD_GUI:
      picblur_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &picblur.templ, sizeof(picblur_state));
}

void picblur_early_start() {
  if (ini_has("sources_off") || !ini_has("source_picblur") || ini_value_is("picblur_dir", "<none>")) return;
  const char* dir = picblur_dir();
  char list[600];
  list_path(dir, "", list, sizeof list);
  early_pictures_start(&picblur.early, {list, "", 0, 0}, picblur_rules(PICBLUR_MAX),
                       [folder = std::string(dir ? dir : ""), has_dir = dir != nullptr](
                           const char* line, const list_node& at) { return early_entry_path(folder, has_dir, line, at); },
                       true);
}

void picblur_early_end() { early_pictures_end(&picblur.early); }

void picblur_reset() {
  early_pictures_end(&picblur.early);
  panel_release(&picblur.panel);
  panel_previews_release(&picblur.thumbs);
  for (int32_t i = 0; i < picblur.count; ++i) {
    picblur_entry* e = &picblur.entries[i];
    if (e->shares >= 0) {  // freed with the entry it shares
      entry_clear(e);
      continue;
    }
    entry_free_pixels(e);
    if (!e->deferred && e->pic.pixels) free_loaded(&e->pic);
    if (e->gif) gif_delete(e->gif);
    entry_clear(e);
  }
  picblur.count = 0;
  for (picture& p : picblur.work) {
    if (p.pixels) free_loaded(&p);
    p = picture{};
  }
  picblur.work_w = picblur.work_h = 0;
  for (int d = 0; d < PICBLUR_DECKS; ++d)
    picblur.work_stale[d] = 0, picblur.scale_wid[d] = picblur.scale_hei[d] = 0;
  picblur.max_logged = 0;
  picblur.walk = list_walk_state{};
  picblur.refused = ceiling_refusals{};
  picblur.simd = 1;
  picblur.svc = picblur_default_svc;
  picblur.templ = picblur_state{};
}
