// The banner source: up to two text banners on black. A banner is a text
// file of the data pack rendered with a TrueType font; while shown, its text
// is revealed byte by byte over its show time, then stays whole until its
// cycle time has passed since its start, when the reveal begins again. The
// banners come from "banner\list.txt" and "load" lines; hot keys select
// them, S shows and H hides both.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/decks/input_state.h"
#include "core/startup/clock.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/pixel.h"
#include "gfx/text/ft.h"
#include "sources/clock_since.h"
#include "sources/picture/banner.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

constexpr int32_t BANNER_LINE_MAX = 1024;  // list lines: 1,023 characters
constexpr size_t BANNER_DEFAULT_NAME = 31;
constexpr int32_t BANNER_TIME_MAX = 9999999;
constexpr const char* BANNER_NONE = "<none>";  // written for no selection; names no banner

struct banner_module {
  banner_entry entries[BANNER_MAX];
  int32_t count;
  banner_state templ;
  source_panel panel;
  // Decks render on the workers, and two decks may show one banner: the
  // clear, render and copy of a banner's picture, and the table's growth,
  // happen under this lock.
  std::mutex lock;
};
banner_module banner;

// Releases what an entry holds (a second message 0 loads over the table).
void banner_entry_clear(banner_entry* e) {
  std::free(e->text);
  if (e->pic.pixels) {
    e->pic.width = e->buffer_w, e->pic.height = e->buffer_h;
    free_loaded(&e->pic);
  }
  *e = banner_entry{};
}

const uint8_t* shown_text(const banner_entry* e) {
  return reinterpret_cast<const uint8_t*>(e->text) + (e->unicode ? 2 : 0);
}

// ---- list lines ----------------------------------------------------------------

// A list line's advance and line scales without their options (a value
// that is no finite number counts as absent).
constexpr float BANNER_SPACING = 1.1f, BANNER_SHIFT = 1.6f;

struct banner_option {
  const char* key;  // found anywhere in the field; the first match wins
  void (*set)(banner_entry* e, const char* value);
};
const banner_option banner_options[] = {
    {"name=", [](banner_entry* e, const char* v) { e->name = v; }},
    {"font=", [](banner_entry* e, const char* v) { e->font = std::string("fonts\\") + v; }},
    {"size=", [](banner_entry* e, const char* v) { e->size = crt_atoi(v); }},
    {"spacing=", [](banner_entry* e, const char* v) { e->spacing = ft_scale_read(v, BANNER_SPACING); }},
    {"shift=", [](banner_entry* e, const char* v) { e->shift = ft_scale_read(v, BANNER_SHIFT); }},
    {"unicode", [](banner_entry* e, const char*) { e->unicode = 1; }},
    {nullptr, nullptr},
};

void banner_option_apply(banner_entry* e, const char* field) {
  for (const banner_option* o = banner_options; o->key; ++o)
    if (std::strstr(field, o->key)) {
      char value[BANNER_LINE_MAX];
      field_n(field, value, 1, '=', 1);
      o->set(e, value);
      return;
    }
}

// Fields of a list line, split at single blanks up to the first empty one:
// hot key, text file, options. 0 when the line has no hot key.
int banner_parse(const char* line, banner_entry* e) {
  char field[BANNER_LINE_MAX];
  for (int n = 0;; ++n) {
    field_n(line, field, n, ' ', 1);
    if (!field[0]) return n > 0;
    if (n == 0) {
      e->hot_key = field[0] >= 'a' && field[0] <= 'z' ? char(field[0] - 'a' + 'A') : field[0];
    } else if (n == 1) {
      e->path = std::string("banner\\") + field;
      e->name = e->path.substr(0, BANNER_DEFAULT_NAME);
    } else {
      banner_option_apply(e, field);
    }
  }
}

// Adds a banner from a list line at the end of the table. A banner whose
// text file is missing is not counted; its entry goes to the next banner.
void banner_add(const char* line) {
  std::lock_guard<std::mutex> hold(banner.lock);
  if (banner.count >= BANNER_MAX) return;
  banner_entry* e = &banner.entries[banner.count];
  banner_entry_clear(e);
  e->spacing = BANNER_SPACING;
  e->shift = BANNER_SHIFT;
  if (!banner_parse(line, e)) return;
  char* loaded = nullptr;
  const int32_t size = load_file(e->path.c_str(), &loaded, 0);
  if (size < 0) {
    log_printf("> banner < error loading text file: %s", e->path.c_str());
    return;
  }
  // Two zero bytes end the text, so a two-byte text ends in a zero
  // character too; a file shorter than its prefix shows nothing.
  const size_t bytes = size_t(size < 2 ? 2 : size) + 2;
  e->text = static_cast<char*>(heap_calloc(bytes));
  if (e->text) std::memcpy(e->text, loaded, size_t(size));
  std::free(loaded);
  if (!e->text) return;
  e->length = e->unicode ? (size < 2 ? 0 : size - 2) : size;
  if (ft_render_text(shown_text(e), e->unicode, e->length, e->font.c_str(), uint8_t(e->size), e->spacing,
                     e->shift, &e->pic, 0, 0, 0) == 0) {
    e->buffer_w = e->pic.width;
    e->buffer_h = e->pic.height;
  }
  e->loaded = 1;
  ++banner.count;
}

int banner_load(source_call* rec) {
  banner.count = 0;
  char* text = nullptr;
  const int32_t len = load_file("banner\\list.txt", &text, 0);
  if (len < 0) {
    log_line("Banner: error load dat\\banner\\list.txt");
    rec->error = 1;
    return 0;
  }
  char line[BANNER_LINE_MAX];
  int32_t pos = 0;
  while (banner.count < BANNER_MAX && mem_read_line(text, &len, &pos, line, BANNER_LINE_MAX, 1))
    if (line[0] != ';' && line[0] != '#') banner_add(line);
  std::free(text);
  return 1;
}

// ---- drawing -------------------------------------------------------------------

// Renders the first n bytes into the banner's own buffer, cleared first.
void banner_render_part(banner_entry* e, int32_t n) {
  picture* p = &e->pic;
  uint8_t* const buffer = p->pixels;
  p->width = e->buffer_w;
  p->height = e->buffer_h;
  std::memset(buffer, 0, size_t(e->buffer_w) * size_t(e->buffer_h));
  ft_render_text(shown_text(e), e->unicode, n, e->font.c_str(), uint8_t(e->size), e->spacing, e->shift, p, 0,
                 0, 1);
  if (p->pixels == buffer) return;
  // A part wider than the whole text (negative spacing) got a buffer of its
  // own, or none: the old one goes, the new one is kept for later frames.
  picture old{PIC_8BIT, e->buffer_w, e->buffer_h, buffer, nullptr, nullptr, 0};
  free_loaded(&old);
  e->buffer_w = p->pixels ? p->width : 0;
  e->buffer_h = p->pixels ? p->height : 0;
}

// One banner of a slot: the cycle, the reveal and the copy into the frame.
void banner_draw(uint32_t* frame, int32_t index, int32_t* start, int32_t time_show, int32_t time_cycle,
                 int32_t pos_x, int32_t pos_y) {
  const int32_t now = rec_clock_load();
  const int64_t elapsed = clock_since(now, *start);
  if (elapsed > time_cycle) *start = now;
  std::lock_guard<std::mutex> hold(banner.lock);
  if (index < 0 || index >= banner.count) return;
  banner_entry* e = &banner.entries[index];
  if (!e->pic.pixels) return;  // its font never rendered
  banner_render_part(e, banner_reveal(e->length, elapsed, time_show));
  const picture* p = &e->pic;
  if (!p->pixels) return;
  int32_t x = pos_x, y = pos_y;
  if (pos_x == -1) {  // centred at the bottom, growing from the middle
    x = (gfx_frame_width - p->width) / 2;
    y = gfx_frame_height - p->height - 1;
  }
  gfx_blit8_alpha(frame, x, y, -1, -1, p, 0, 0, 255);
}

void banner_render(source_call* rec, banner_state* st) {
  gfx_clear_frame(*rec->frame);
  if (st->banner != -1 && st->show == 1)
    banner_draw(*rec->frame, st->banner, &st->start, st->time_show, st->time_cycle, st->pos_x, st->pos_y);
  if (st->banner2 != -1 && st->show2 == 1)
    banner_draw(*rec->frame, st->banner2, &st->start2, st->time2_show, st->time2_cycle, st->pos2_x, st->pos2_y);
}

// ---- keys and state lines --------------------------------------------------------

void banner_input(const source_call* rec, banner_state* st) {
  const input_state* in = rec->input;
  if (!in || in->type != 2) return;
  if (const char key = source_key(rec))  // hot keys only without Ctrl
    for (int32_t i = 0; i < banner.count; ++i) {
      if (!banner.entries[i].loaded || banner.entries[i].hot_key != key) continue;
      if (in->lalt) {
        st->banner2 = i, st->show2 = 0;
      } else {
        st->banner = i, st->show = 0;
        st->time_show = 5000;
      }
      st->time2_show = 5000;
      break;
    }
  if (in->key == 'S') {
    st->show = st->show2 = 1;
    st->start = st->start2 = rec_clock_load();
  } else if (in->key == 'H') {
    st->show = st->show2 = 2;
  }
}

const char* banner_name(int32_t index) {
  return index >= 0 && index < banner.count ? banner.entries[index].name.c_str() : BANNER_NONE;
}

void banner_write(const source_call* rec, const banner_state* st) {
  state_write(rec, "banner,%s", banner_name(st->banner));
  state_write(rec, "banner2,%s", banner_name(st->banner2));
  state_write(rec, "time_show,%d", st->time_show);
  state_write(rec, "time2_show,%d", st->time2_show);
  state_write(rec, "time_cycle,%d", st->time_cycle);
  state_write(rec, "time2_cycle,%d", st->time2_cycle);
  state_write(rec, "pos_x,%d", st->pos_x);
  state_write(rec, "pos_y,%d", st->pos_y);
  state_write(rec, "pos2_x,%d", st->pos2_x);
  state_write(rec, "pos2_y,%d", st->pos2_y);
  state_write(rec, "show");
  state_write(rec, "show2");
}

// Selects the loaded banner named value, with its position back to centred.
void banner_select(const char* value, int32_t* index, int32_t* pos_x, int32_t* pos_y) {
  if (!std::strcmp(value, BANNER_NONE)) return;
  for (int32_t i = 0; i < banner.count; ++i)
    if (banner.entries[i].name == value) {
      *index = i;
      *pos_x = *pos_y = -1;
      return;
    }
}

enum banner_field_kind : uint8_t { FIELD_TIME, FIELD_POS };
struct banner_field {
  const char* name;
  size_t field;
  banner_field_kind kind;
};
const banner_field banner_fields[] = {
    {"time_show", offsetof(banner_state, time_show), FIELD_TIME},
    {"time2_show", offsetof(banner_state, time2_show), FIELD_TIME},
    {"time_cycle", offsetof(banner_state, time_cycle), FIELD_TIME},
    {"time2_cycle", offsetof(banner_state, time2_cycle), FIELD_TIME},
    {"pos_x", offsetof(banner_state, pos_x), FIELD_POS},
    {"pos_y", offsetof(banner_state, pos_y), FIELD_POS},
    {"pos2_x", offsetof(banner_state, pos2_x), FIELD_POS},
    {"pos2_y", offsetof(banner_state, pos2_y), FIELD_POS},
    {nullptr, 0, FIELD_TIME},
};

void banner_apply(const source_call* rec, banner_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  if (!std::strcmp(f.name, "load")) {
    banner_add(f.value);
  } else if (!std::strcmp(f.name, "banner")) {
    banner_select(f.value, &st->banner, &st->pos_x, &st->pos_y);
  } else if (!std::strcmp(f.name, "banner2")) {
    banner_select(f.value, &st->banner2, &st->pos2_x, &st->pos2_y);
  } else if (!std::strcmp(f.name, "show")) {
    st->show = 1;
    st->start = rec_clock_load();
  } else if (!std::strcmp(f.name, "show2")) {
    st->show2 = 1;
    st->start2 = rec_clock_load();
  } else {
    for (const banner_field* b = banner_fields; b->name; ++b)
      if (!std::strcmp(b->name, f.name)) {
        int32_t* v = reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(st) + b->field);
        *v = b->kind == FIELD_TIME ? atoi_clamp(f.value, 0, BANNER_TIME_MAX) : crt_atoi(f.value);
        return;
      }
  }
}

// ---- panel -----------------------------------------------------------------------

banner_state& bt = banner.templ;
wt_int_def banner_field = panel_int("-banner", -1, -1, &bt.banner);
wt_int_def banner2_field = panel_int("-banner2", -1, -1, &bt.banner2);
wt_bar_def x_bar = panel_bar("x ", 2050, -100, 1920, &bt.pos_x);
wt_bar_def y_bar = panel_bar("y ", 2050, -100, 1080, &bt.pos_y);
wt_bar_def x2_bar = panel_bar("x2", 2050, -100, 1920, &bt.pos2_x);
wt_bar_def y2_bar = panel_bar("y2", 2050, -100, 1080, &bt.pos2_y);
wt_bar_def t1_bar = panel_bar("t1", 2050, 0, 30000, &bt.time_show);
wt_bar_def t2_bar = panel_bar("t2", 2050, 0, 30000, &bt.time2_show);
wt_bar_def c1_bar = panel_bar("c1", 2050, 1000, 60000, &bt.time_cycle);
wt_bar_def c2_bar = panel_bar("c2", 2050, 1000, 60000, &bt.time2_cycle);
const gui_placement banner_rows[] = {
    {wt_int, 1, 0, &banner_field}, {wt_int, 1, 1, &banner2_field}, {wt_bar, 13, 0, &x_bar},
    {wt_bar, 16, 0, &y_bar},       {wt_bar, 13, 11, &x2_bar},      {wt_bar, 16, 11, &y2_bar},
    {wt_bar, 20, 0, &t1_bar},      {wt_bar, 20, 11, &t2_bar},      {wt_bar, 24, 0, &c1_bar},
    {wt_bar, 24, 11, &c2_bar},     {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void banner_panel(source_call* rec) {
  banner_field.max = banner2_field.max = banner.count - 1;
  panel_pair_build(rec, &banner.panel, "BANNER", banner_rows);
}

void banner_defaults(banner_state* t) {
  t->banner = t->banner2 = -1;
  t->time_show = t->time2_show = 5000;
  t->pos_x = t->pos_y = t->pos2_x = t->pos2_y = -1;
  t->time_cycle = t->time2_cycle = 60000;
}

}  // namespace

void src_banner(uint8_t msg, source_call* rec) {
  banner_state* st = static_cast<banner_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      banner_load(rec);
      break;
    case MSG_ATTACH:
    case MSG_LEAVE:
      banner_defaults(&banner.templ);
      break;
    case MSG_INPUT:
      banner_input(rec, st);
      break;
    case MSG_RENDER:
      banner_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      banner_write(rec, st);
      break;
    case MSG_APPLY_LINE:
      banner_apply(rec, st);
      break;
    case MSG_BUILD_GUI:
      banner_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &banner.templ, sizeof(banner_state));
}

// The product is taken in 64 bits (show times reach 9,999,999 ms), and a clock
// set back before the start shows at most the first byte.
int32_t banner_reveal(int32_t length, int64_t elapsed, int32_t time_show) {
  if (time_show <= 0 || elapsed >= time_show) return length;
  const int64_t n = int64_t(length - 1) * elapsed / time_show + 1;
  return n < 0 ? 0 : n > length ? length : int32_t(n);
}

int32_t banner_count() { return banner.count; }

const banner_entry* banner_at(int32_t i) { return i >= 0 && i < banner.count ? &banner.entries[i] : nullptr; }

void banner_reset() {
  panel_release(&banner.panel);
  for (banner_entry& e : banner.entries) banner_entry_clear(&e);
  banner.count = 0;
  banner.templ = banner_state{};
}
