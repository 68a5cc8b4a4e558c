// The poemviz source: the banner list and its texts, the words' layouts and
// drift, the keys and pointer, and the state lines.
#include "sources/production/poemviz.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/decks/input_state.h"
#include "core/startup/clock.h"
#include "gfx/text/ft.h"
#include "sources/picture/fields.h"
#include "sources/production/sources.h"

// Turns list lines into banners, each owning a linked list of words with a glyph picture and a
// place in a cube, and then moves those words by time steps and layouts. Loading parses a line,
// reads the text it names and splits that into words, in that order, because the glyphs need the
// line's font and size. A state holds a banner index and parameters, not words, so a step or
// layout run for one deck moves the words for the others showing that banner. Saved state lines
// are written and read back through the same name tables.
poemviz_module poemviz;

namespace {

constexpr int32_t POEMVIZ_LINE_MAX = 1023;  // list lines: 1,022 characters
constexpr int32_t POEMVIZ_CUBE = 512;       // half the side of the words' cube

// Takes 64 bits so that a sum can't overflow before it is clamped: 500 + 63 gives 563, stored as
// 512.
int32_t clamp_cube(int64_t v) { return int32_t(std::clamp<int64_t>(v, -POEMVIZ_CUBE, POEMVIZ_CUBE)); }

// A buffer as long as the text it takes a field of, so no field is cut.
std::unique_ptr<char[]> field_buffer(const char* text) { return std::make_unique<char[]>(std::strlen(text) + 1); }

// ---- banners ---------------------------------------------------------------------

void poemviz_banner_clear(poemviz_banner* b) {
  // A word owns its text and its glyph pixels. The next pointer is read first because the node
  // holding it is freed in the loop. The blank banner assigned at the end leaves null pointers, so
  // clearing a slot twice does no harm.
  for (poemviz_word* w = b->words; w;) {
    poemviz_word* next = w->next;
    if (w->picture.pixels) free_loaded(&w->picture);
    std::free(w->text);
    std::free(w);
    w = next;
  }
  std::free(b->text);
  *b = poemviz_banner{};
}

// A list line's advance and line scales without their options (a value
// that is no finite number counts as absent).
constexpr float POEMVIZ_SPACING = 1.1f, POEMVIZ_SHIFT = 1.6f;

struct poemviz_option {
  const char* key;  // searched anywhere in the field; the first found decides
  void (*set)(poemviz_banner* b, const char* value);
};
// Table order decides when a field holds two keys: one with both name= and size= sets just the
// name. The row with a null key ends the search, and a field that matches no row is ignored.
const poemviz_option poemviz_options[] = {
    {"name=",
     [](poemviz_banner* b, const char* v) {
       // strncpy writes no terminator when the value has 31 characters or more, so the last byte
       // is set by hand.
       std::strncpy(b->name, v, POEMVIZ_NAME_MAX);
       b->name[POEMVIZ_NAME_MAX] = 0;
     }},
    {"font=", [](poemviz_banner* b, const char* v) { b->font = std::string("fonts\\") + v; }},
    {"size=", [](poemviz_banner* b, const char* v) { b->size = crt_atoi(v); }},
    {"spacing=", [](poemviz_banner* b, const char* v) { b->spacing = ft_scale_read(v, POEMVIZ_SPACING); }},
    {"shift=", [](poemviz_banner* b, const char* v) { b->shift = ft_scale_read(v, POEMVIZ_SHIFT); }},
    {"unicode", [](poemviz_banner* b, const char*) { b->unicode = 1; }},
    {nullptr, nullptr},
};

// Key field, file field, then options, split at single blanks up to the
// first empty field.
void poemviz_parse_fields(poemviz_banner* b, const char* line) {
  const size_t cap = std::strlen(line) + 1;
  std::unique_ptr<char[]> field = field_buffer(line), value = field_buffer(line);
  for (int n = 0;; ++n) {
    field_n(line, field.get(), cap, n, ' ', 1);
    if (!field[0]) return;
    if (n == 0) {
      // Stored in upper case because the hot key test compares it directly with the pressed key.
      b->key = field[0] >= 'a' && field[0] <= 'z' ? char(field[0] - 'a' + 'A') : field[0];
    } else if (n == 1) {
      b->path = std::string("poemviz\\") + field.get();
      // The path stands in as the display name until a later name= option replaces it.
      std::strncpy(b->name, b->path.c_str(), POEMVIZ_NAME_MAX);
      b->name[POEMVIZ_NAME_MAX] = 0;
    } else {
      for (const poemviz_option* o = poemviz_options; o->key; ++o)
        if (std::strstr(field.get(), o->key)) {
          // Takes the part after the equals sign, so size=20 passes "20" on. The unicode option
          // ignores its value.
          field_n(field.get(), value.get(), cap, 1, '=', 1);
          o->set(b, value.get());
          break;
        }
    }
  }
}

// Other marks, such as tabs, colons and quotes, stay inside the word.
bool poemviz_word_end(uint16_t u) {
  return u == ' ' || u == ',' || u == '.' || u == '!' || u == '?' || u == '\r' || u == '\n';
}

// One word of n characters appended at *tail; false when an allocation
// failed (the word is then not made).
bool poemviz_word_add(poemviz_banner* b, poemviz_word*** tail, const uint16_t* chars, int32_t n, uint16_t end,
                      int32_t walk[3]) {
  // Both blocks are requested before either is checked; the failure path can free both because
  // free accepts null.
  auto* w = static_cast<poemviz_word*>(heap_calloc(sizeof(poemviz_word)));
  auto* text = static_cast<uint16_t*>(heap_calloc((size_t(n) + 1) * sizeof(uint16_t)));
  if (!w || !text) {
    std::free(w);
    std::free(text);
    return false;
  }
  std::memcpy(text, chars, size_t(n) * sizeof(uint16_t));
  w->text = text;
  w->length = 2 * n;
  w->sentence_end = end == '.' || end == '!' || end == '?';
  // A word whose glyphs can't be rendered keeps an empty picture and stays in the list, so the
  // sentence marks and the walk go on through it.
  if (ft_render_text(reinterpret_cast<const uint8_t*>(text), 1, w->length, b->font.c_str(), uint8_t(b->size),
                     b->spacing, b->shift, &w->picture, 8, 8, 0) != 0)
    w->picture = ::picture{};
  float* place[3] = {&w->x, &w->y, &w->z};
  for (int a = 0; a < 3; ++a) {
    // Each axis moves by -64 to 63 from the previous word, which keeps neighbouring words close
    // together. The clamped value goes back into walk, so the next word starts from inside the
    // cube.
    walk[a] = clamp_cube(int64_t(walk[a]) + crt_rand() % 128 - 64);
    *place[a] = float(walk[a]);
  }
  **tail = w;
  *tail = &w->next;
  return true;
}

void poemviz_load(source_call* rec) {
  // Only the count is dropped here. Banners from an earlier load keep their memory until their
  // slot is parsed again or the module is reset.
  poemviz.poemviz_banner_count = 0;
  char* text = nullptr;
  const int32_t len = load_file("poemviz\\list.txt", &text, 0);
  if (len < 0) {
    log_line("Poemviz: error load dat\\poemviz\\list.txt");
    rec->error = 1;
    return;
  }
  // Work pictures, sized by the frame: the lists loaded before may have
  // filled the picture ceiling.
  for (picture& p : poemviz.poemviz_scratch) gfx_work_picture_alloc8(&p, 2 * gfx_frame_width, gfx_frame_height / 2);
  char line[POEMVIZ_LINE_MAX];
  int32_t pos = 0;
  // Ends when the table is full or the text runs out. Lines starting with ; or # are skipped and
  // take no slot.
  while (poemviz.poemviz_banner_count < POEMVIZ_BANNERS &&
         mem_read_line(text, &len, &pos, line, POEMVIZ_LINE_MAX, 1))
    if (line[0] != ';' && line[0] != '#') poemviz_parse_banner(line);
  std::free(text);
}

poemviz_banner* selected_banner(const poemviz_state* st) {
  // The index can be -1, or can point past the end after a shorter list was loaded; both give
  // null, which callers must check.
  const int32_t i = st->banner;
  return i >= 0 && i < poemviz.poemviz_banner_count ? &poemviz.poemviz_banners[i] : nullptr;
}

// ---- state lines -------------------------------------------------------------------

constexpr int32_t I32_MIN = INT32_MIN, I32_MAX = INT32_MAX;
// The field's own name becomes the name in the saved line, so renaming a member of poemviz_state
// stops older lines from being recognised.
#define PV_INT(name) {#name, offsetof(poemviz_state, name), 0, I32_MIN, I32_MAX}
#define PV_BYTE(name) {#name, offsetof(poemviz_state, name), 1, I32_MIN, I32_MAX}
// In the order message 5 writes them, between the banner and the colours.
const field_line poemviz_fields[] = {
    {"time_show", offsetof(poemviz_state, time_show), 0, 0, POEMVIZ_TIME_SHOW_MAX},
    PV_INT(x), PV_INT(y),
    PV_INT(alfa_max), PV_INT(alfa_freq), PV_INT(alfa_fmul), PV_INT(alfa_amp),
    PV_INT(scale), PV_INT(scale_time), PV_INT(scale_fmul), PV_INT(scale_amp),
    PV_INT(hor_s), PV_INT(hor_e),
    PV_INT(pos_x), PV_INT(pos_xs), PV_INT(pos_xa), PV_INT(pos_y), PV_INT(pos_ys), PV_INT(pos_ya),
    PV_INT(pos_z), PV_INT(pos_zs), PV_INT(pos_za),
    PV_INT(rot_x), PV_INT(rot_xs), PV_INT(rot_xa), PV_INT(rot_xadd), PV_INT(rot_y), PV_INT(rot_ys),
    PV_INT(rot_ya), PV_INT(rot_yadd), PV_INT(rot_z), PV_INT(rot_zs), PV_INT(rot_za), PV_INT(rot_zadd),
    PV_INT(shift_x), PV_INT(shift_y), PV_INT(shift_z),
    PV_BYTE(global_z), PV_BYTE(line), PV_BYTE(circ), PV_BYTE(circ_full), PV_BYTE(alfa_inv), PV_BYTE(alfa_mid),
    PV_BYTE(line_alfa_glob), PV_BYTE(circ_alfa_glob),
    PV_INT(line_alfa), PV_INT(circ_alfa), PV_INT(line_n), PV_INT(line_scale), PV_INT(circ_scale),
    PV_INT(mid_x), PV_INT(mid_y), PV_INT(mid_x_freq), PV_INT(mid_x_fmul), PV_INT(mid_x_amp),
    PV_INT(mid_y_freq), PV_INT(mid_y_fmul), PV_INT(mid_y_amp),
    PV_INT(font_scale), PV_INT(font_scale_freq), PV_INT(font_scale_fmul), PV_INT(font_scale_amp),
    PV_BYTE(col_grad), PV_BYTE(grad_type), PV_BYTE(grad_swap), PV_INT(param1), PV_INT(param2),
    {nullptr, 0, 0, 0, 0},
};
#undef PV_INT
#undef PV_BYTE

struct poemviz_colour_line {
  const char* name;
  size_t offset;
};
const poemviz_colour_line poemviz_colours[] = {
    {"col1", offsetof(poemviz_state, col1)},
    {"col2", offsetof(poemviz_state, col2)},
    {"col3", offsetof(poemviz_state, col3)},
    {"col4", offsetof(poemviz_state, col4)},
};

uint8_t* colour_of(poemviz_state* st, const poemviz_colour_line& c) {
  return reinterpret_cast<uint8_t*>(st) + c.offset;
}

// Selects the first banner named value and puts x and y back to -1. An empty
// value (what message 5 writes with no banner selected) selects nothing.
void poemviz_select(poemviz_state* st, const char* value) {
  if (!value[0]) return;
  // When two banners share a name, the one earlier in the table is chosen.
  for (int32_t i = 0; i < poemviz.poemviz_banner_count; ++i)
    if (!std::strcmp(poemviz.poemviz_banners[i].name, value)) {
      st->banner = i;
      st->x = st->y = -1;
      return;
    }
}

}  // namespace

// ---- banners -----------------------------------------------------------------------

void poemviz_parse_banner(const char* line) {
  poemviz_banner* b = &poemviz.poemviz_banners[poemviz.poemviz_banner_count];
  // Frees whatever an earlier load left in this slot before it is filled again.
  poemviz_banner_clear(b);
  // Set before parsing so that spacing= and shift= can override them.
  b->spacing = POEMVIZ_SPACING;
  b->shift = POEMVIZ_SHIFT;
  poemviz_parse_fields(b, line);
  char* text = nullptr;
  const int32_t size = load_file(b->path.c_str(), &text, 0);
  // A text that can't be read still leaves the banner in the table with loaded at 0. Its hot key
  // then does nothing, but W and Q still stop on it.
  if (size >= 0) {
    b->text = reinterpret_cast<uint8_t*>(text);
    b->text_size = b->unicode ? size - 2 : size;
    poemviz_split_words(b);
    b->loaded = 1;
  }
  ++poemviz.poemviz_banner_count;
}

void poemviz_split_words(poemviz_banner* b) {
  const int64_t size = b->text_size;
  // Reading starts at byte 2, so a text of two bytes or fewer has no words.
  if (size <= 2) return;
  const uint8_t* t = b->text;
  uint16_t chars[POEMVIZ_WORD_MAX];
  int32_t n = 0;
  int32_t walk[3] = {0, 0, 0};
  // Points at the link the next word is stored in, first the banner's head and then each word's
  // next, which keeps text order without a search.
  poemviz_word** tail = &b->words;
  // A unit is read only whole: an odd size leaves its last byte out.
  for (int64_t off = 2; off + 1 < size; off += 2) {
    // Units are little-endian: bytes 41 00 give 0x0041.
    const uint16_t u = uint16_t(t[off] | t[off + 1] << 8);
    // True at the final whole unit: offset 8 for a size of 10, and also for 11, where byte 10 has
    // no partner. It closes the pending word even when no separator follows.
    const bool last = off + 3 >= size;
    if (!poemviz_word_end(u) && !last) {
      // Characters past the limit are dropped, but the word still runs on to its separator, so the
      // rest doesn't become a second word.
      if (n < POEMVIZ_WORD_MAX) chars[n++] = u;
      continue;
    }
    // The n > 0 test keeps runs such as a comma and a blank from making empty words. In a run, the
    // first separator decides whether the sentence ended.
    if (n > 0 && !poemviz_word_add(b, &tail, chars, n, u, walk)) return;
    n = 0;
  }
}

void poemviz_layout(int32_t index, int32_t layout, int32_t param1, int32_t param2) {
  // The zero case occurs in layout 0 when param1 is -1, where 2 * s + 2 is 0 and a remainder would
  // divide by zero.
  auto r = [](int64_t n) -> int64_t { return n ? crt_rand() % n : 0; };  // a modulus of 0 gives 0
  auto random_point = [&r](int64_t p[3]) {
    for (int a = 0; a < 3; ++a) p[a] = r(1024) - POEMVIZ_CUBE;
  };
  int64_t p[3];
  // Drawn before the index check, so a call without a banner still uses up three random numbers.
  random_point(p);
  if (index < 0 || index >= poemviz.poemviz_banner_count) return;
  if (layout == 2) p[0] = p[1] = p[2] = -POEMVIZ_CUBE;
  // Widened to 64 bits so that 2 * s + 2 can't overflow for a large param1.
  const int64_t s = param1;
  for (poemviz_word* w = poemviz.poemviz_banners[index].words; w; w = w->next) {
    float* c[3] = {&w->x, &w->y, &w->z};
    switch (layout) {
      case 0:
        // A random walk: with param1 at 64 the step is r(130) - 65, from -65 to 64 on each axis.
        // Words of a sentence therefore stay near each other, and the next sentence starts from a
        // new random point.
        for (int a = 0; a < 3; ++a) p[a] = clamp_cube(p[a] + r(2 * s + 2) - s - 1);
        for (int a = 0; a < 3; ++a) *c[a] = float(p[a]);
        if (w->sentence_end) random_point(p);
        break;
      case 1:
        for (int a = 0; a < 3; ++a) *c[a] = float(r(1024) - POEMVIZ_CUBE);
        if (w->sentence_end) random_point(p);
        break;
      case 2:
        for (int a = 0; a < 3; ++a) *c[a] = float(p[a]);
        p[2] += param1;
        p[1] += param2;
        // With the defaults 64 and 8, z runs from -512 to 512 in 17 words while y climbs from -512
        // to -384. The next z, 576, moves x on by 64 and puts z and y back to -512.
        if (p[2] > POEMVIZ_CUBE) p[0] += 64, p[2] = p[1] = -POEMVIZ_CUBE;
        // Wraps x round the cube: 576 becomes -448.
        if (p[0] > POEMVIZ_CUBE) p[0] -= 1024;
        if (w->sentence_end) random_point(p);
        break;
      case 3:
        // Places x between -3071 and -1024, left of the cube, with y and z spread inside it.
        w->x = float(-1024 - r(2048));
        w->y = float(r(1024) - POEMVIZ_CUBE);
        w->z = float(r(1024) - POEMVIZ_CUBE);
        if (w->sentence_end) random_point(p);
        break;
      default:
        return;
    }
  }
}

// ---- template, time step, input ----------------------------------------------------------

void poemviz_defaults(poemviz_state* st) {
  *st = poemviz_state{};
  st->banner = -1;
  st->x = st->y = -1;
  st->focal = 512.0f;
  st->alfa_max = 255;
  st->alfa_freq = st->scale_time = st->mid_x_freq = st->mid_y_freq = st->font_scale_freq = 10000;
  st->scale = 512;
  st->hor_e = 1024;
  st->pos_xs = st->pos_ys = st->pos_zs = st->rot_xs = st->rot_ys = st->rot_zs = 1;
  st->global_z = st->line_alfa_glob = st->circ_alfa_glob = 1;
  st->line_alfa = st->circ_alfa = 128;
  // Centres the banner from the current frame size, so that size must be set before the defaults
  // are taken.
  st->mid_x = gfx_frame_width >> 1;
  st->mid_y = gfx_frame_height >> 1;
  st->font_scale = 64;
  for (uint8_t* c : {st->col1, st->col2, st->col3, st->col4}) c[0] = c[1] = c[2] = 255;
  st->param1 = 64;
  st->param2 = 8;
}

void poemviz_time_step(poemviz_state* st, int32_t t) {
  const poemviz_banner* b = selected_banner(st);
  if (!b) return;
  // Shifts are in 1/1024 of a cube unit per time unit: a shift of 64 over a step of 16 moves a
  // word by 1.
  const float step[3] = {float(st->shift_x) * (1.0f / 1024) * float(t), float(st->shift_y) * (1.0f / 1024) * float(t),
                         float(st->shift_z) * (1.0f / 1024) * float(t)};
  for (poemviz_word* w = b->words; w; w = w->next) {
    float* c[3] = {&w->x, &w->y, &w->z};
    for (int a = 0; a < 3; ++a) {
      // Wraps by whole cube sides until the place is within -512 to 512, even when the shift is 0.
      // A word that layout 3 put at -3071 passes -2047 and -1023 and lands at 1.
      float v = *c[a] + step[a];
      while (v > float(POEMVIZ_CUBE)) v -= 1024.0f;
      while (v < float(-POEMVIZ_CUBE)) v += 1024.0f;
      *c[a] = v;
    }
  }
}

void poemviz_input(const source_call* rec, poemviz_state* st) {
  const input_state* in = rec->input;
  if (!in) return;
  if (in->type == 3) {
    if (in->left) st->mid_x = in->x, st->mid_y = in->y;
    return;
  }
  if (in->type != 2) return;
  // With ctrl held, the key picks the first loaded banner with that hot key. Both ways out return,
  // so ctrl with 1 to 4, W or Q never reaches the commands below.
  if (in->ctrl) {
    for (int32_t i = 0; i < poemviz.poemviz_banner_count; ++i) {
      const poemviz_banner& b = poemviz.poemviz_banners[i];
      if (b.loaded && b.key == in->key) {
        st->banner = i;
        st->show_flag = 1;
        return;
      }
    }
    return;
  }
  const int32_t count = poemviz.poemviz_banner_count;
  switch (in->key) {
    case '1':
    case '2':
    case '3':
    case '4':
      // Keys 1 to 4 become layouts 0 to 3, and the words are placed at once with the state's
      // current parameters.
      st->layout = in->key - '1';
      poemviz_layout(st->banner, st->layout, st->param1, st->param2);
      break;
    case 'W':
      // The cycle includes -1 for no banner: with three banners W goes 0, 1, 2, -1, 0 and Q goes
      // the other way. With an empty table both stay at -1.
      st->banner = st->banner + 1 >= count ? -1 : st->banner + 1;
      break;
    case 'Q':
      st->banner = st->banner - 1 < -1 ? count - 1 : st->banner - 1;
      break;
    default:
      break;
  }
}

// ---- state lines ---------------------------------------------------------------------

void poemviz_load_param(const char* line, poemviz_state* st) {
  const size_t cap = std::strlen(line) + 1;
  std::unique_ptr<char[]> name = field_buffer(line), v1 = field_buffer(line), v2 = field_buffer(line),
                          v3 = field_buffer(line);
  field_first(line, name.get(), cap);
  field_second(line, v1.get(), cap);
  field_third(line, v2.get(), cap);
  field_fourth(line, v3.get(), cap);
  const char* f = name.get();
  if (!std::strcmp(f, "load")) {
    // The second field is a whole list line, its parts split by blanks. A full table ignores the
    // request.
    if (poemviz.poemviz_banner_count < POEMVIZ_BANNERS) poemviz_parse_banner(v1.get());
  } else if (!std::strcmp(f, "banner")) {
    poemviz_select(st, v1.get());
  } else if (!std::strcmp(f, "show")) {
    st->show_flag = 1;
    st->show_time = rec_clock_load();
  } else {
    // Colours are tried first because they take three values; the fields below take one. A name
    // found in neither table changes nothing.
    for (const poemviz_colour_line& c : poemviz_colours)
      if (!std::strcmp(f, c.name)) {
        uint8_t* rgb = colour_of(st, c);
        rgb[0] = uint8_t(crt_atoi(v1.get()));
        rgb[1] = uint8_t(crt_atoi(v2.get()));
        rgb[2] = uint8_t(crt_atoi(v3.get()));
        return;
      }
    for (const field_line* l = poemviz_fields; l->name; ++l)
      if (!std::strcmp(f, l->name)) {
        // Clamps to the row's range, so time_show stays within 0 to 9,999,999.
        const int32_t v = atoi_clamp(v1.get(), l->min, l->max);
        uint8_t* p = reinterpret_cast<uint8_t*>(st) + l->offset;
        // The width has to match the member: four bytes written at a byte field's offset would
        // overwrite its neighbours.
        if (l->is_byte)
          *p = uint8_t(v);
        else
          std::memcpy(p, &v, sizeof v);
        return;
      }
  }
}

void poemviz_save_params(const source_call* rec, const poemviz_state* st) {
  const poemviz_banner* b = selected_banner(st);
  // Saved by name, so the banner is found again even if the list order has changed. It has to come
  // before the x and y lines, because selecting a banner puts both back to -1.
  state_write(rec, "banner,%s", b ? b->name : "");
  field_lines_write(rec, st, poemviz_fields);
  for (const poemviz_colour_line& c : poemviz_colours) {
    const uint8_t* rgb = colour_of(const_cast<poemviz_state*>(st), c);
    state_write(rec, "%s,%d,%d,%d", c.name, rgb[0], rgb[1], rgb[2]);
  }
  // Written last so that, when the lines are applied in order, the other values are in place
  // before show takes the clock time.
  state_write(rec, "show");
}

// ---- entry -------------------------------------------------------------------------

void src_poemviz(uint8_t msg, source_call* rec) {
  auto* st = static_cast<poemviz_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      poemviz_load(rec);
      break;
    case MSG_ATTACH:
    // Attach and leave both restore the shared template; the slot's own state isn't touched here.
    case MSG_LEAVE:
      poemviz_defaults(&poemviz.templ);
      break;
    case MSG_TIME_STEP:
      if (st) poemviz_time_step(st, rec->time_step);
      break;
    case MSG_INPUT:
      if (st) poemviz_input(rec, st);
      break;
    case MSG_RENDER:
      if (st) poemviz_render(st, rec->slot, *rec->frame);
      break;
    case MSG_WRITE_STATE:
      if (st) poemviz_save_params(rec, st);
      break;
    case MSG_APPLY_LINE:
      if (st && rec->line) poemviz_load_param(rec->line, st);
      break;
    case MSG_BUILD_GUI:
      poemviz_gui_build(rec);
      break;
    default:
      break;
  }
  // Runs after the switch, so on attach the template reported already holds the defaults.
  source_report(rec, &poemviz.templ, sizeof(poemviz_state));
}

void poemviz_reset() {
  panel_release(&poemviz.panel);
  // Goes through the whole table, not just up to the count, because a shorter reload can leave
  // banners above it that still own memory.
  for (poemviz_banner& b : poemviz.poemviz_banners) poemviz_banner_clear(&b);
  poemviz.poemviz_banner_count = 0;
  for (picture& p : poemviz.poemviz_scratch) {
    if (p.pixels) free_loaded(&p);
    p = picture{};
  }
  // Swapping with an empty vector releases the storage; clear() would keep the capacity.
  for (std::vector<poemviz_point>& v : poemviz.points) std::vector<poemviz_point>().swap(v);
  poemviz.templ = poemviz_state{};
  poemviz.label[0] = 0;
}
