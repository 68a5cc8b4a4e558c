// The option pages of the set-up screen: each row's switch, value widget
// and (MIDI rows) learn indicator, the pages' layout in columns and section
// boxes, the page backdrop with the configuration error report's box on
// page 4, and the build of the pages with the tabs and the prompt.
#include "gui/setup/pages.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/log.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/text/font.h"
#include "gui/core/cells.h"
#include "gui/core/colours.h"
#include "gui/core/draw.h"
#include "gui/core/markup.h"
#include "gui/core/state.h"
#include "gui/core/window.h"
#include "gui/setup/monitor.h"
#include "gui/setup/options.h"
#include "gui/setup/setup.h"

namespace {

// Builds the option pages out of the option tables and draws their background. setup_pages_build
// fills the rows, then page_layout walks each table, has setup_option_widgets make a row's
// widgets, places them in columns and records the section boxes that setup_page_draw paints later.
// The widgets hold pointers into the rows, so an edit changes the table directly, except for
// texts, which are edited in the widget's own buffer. All definitions belong to the pages object.
// A second build needs setup_pages_reset first, because the box lists are appended to and not
// restarted.
constexpr int LABEL_BYTES = 256;
constexpr int FORMAT_MAX = 16;
constexpr char HELP[] = "^DESC^";

// Page geometry: the backdrop sits at the page's cell (0, 0); columns in
// cells, boxes in pixels from the backdrop's corner.
constexpr int BACKDROP_W = 958, BACKDROP_H = 630;
constexpr int TOP_ROW = 2;
// The limit for a row plus its height: a one-cell row may still start at 75, and a spacer of four
// at 72.
constexpr int LAST_ROW = 76;
constexpr int SPACER_HEIGHT = 4;  // rows a monitor spacer reserves
constexpr int LEARN_CELLS = 6;    // the learn indicator before a MIDI row's switch

struct page_columns {
  int32_t count;
  int32_t x[3];      // first cell
  int32_t width[3];  // cells
  int32_t key_width;  // the labels' key and leader
};
// Columns and dividers have to agree with setup_page_draw. For two columns the boxes span pixels 4
// to 473 and 484 to 953, on either side of the divider at 478. For three they start at 4, 364 and
// 724, with dividers at 358 and 718.
constexpr page_columns COLUMNS[4] = {
    {2, {1, 61, 0}, {58, 58, 0}, 24},
    {2, {1, 61, 0}, {58, 58, 0}, 20},
    {3, {1, 46, 91}, {43, 43, 28}, 24},
    {3, {1, 46, 91}, {43, 43, 28}, 24},
};

struct page_look {
  int32_t pattern;
  uint8_t rgb[3];
};
// The colour serves the section boxes and the page's tab, the pattern the frame and dividers. The
// fifth entry is the report page, which has no tab.
constexpr page_look LOOKS[SETUP_PAGES] = {
    {11, {255, 241, 83}}, {12, {255, 206, 143}}, {13, {190, 235, 255}}, {14, {178, 251, 255}}, {15, {255, 165, 133}},
};

constexpr int BOXES = 32;
constexpr int SEPARATORS = 8;
// In pixels from the backdrop's corner. The height stays 0 until box_close sets it, since the
// number of rows is not known when the box opens. The title picture is owned by the pages object.
struct section_box {
  int32_t x, y, w, h;
  picture* title;  // 8-bit, or null
  int32_t separators;
  int32_t separator_y[SEPARATORS];
};

struct page_boxes {
  section_box box[BOXES];
  int32_t count;
};

// Everything the pages own: the widgets' definitions and texts, the
// section boxes and their title pictures, the tab picture.
struct pages_block {
  // Raw memory behind the widget definitions, labels and pixels. It is released as char arrays, so
  // no destructor runs and only plain data may be put in.
  std::vector<std::unique_ptr<char[]>> blocks;
  std::vector<std::unique_ptr<picture>> titles;
  // Listed so that setup_pages_reset can free the undo buffer hanging off each text field, which
  // releasing the blocks would not do.
  std::vector<wt_text_input_def*> fields;
  page_boxes boxes[SETUP_PAGES];
  picture tabs;
  int32_t cells_page = -1;  // the page whose cells were drawn last
};
pages_block pages;

template <typename T>
T* block(size_t bytes = sizeof(T)) {
  // The trailing parentheses zero the memory, so members that the callers do not set start as 0 or
  // null. Growing the vector moves the owning pointers and not the memory, so addresses handed out
  // earlier stay valid.
  pages.blocks.emplace_back(new char[bytes]());
  return reinterpret_cast<T*>(pages.blocks.back().get());
}

char* text_block(size_t bytes) { return block<char>(bytes); }

void upper(std::string& s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
}

// A label in its 256-byte buffer; a longer one is cut (and logged by the
// caller).
char* label_store(const std::string& label) {
  char* out = text_block(LABEL_BYTES);
  std::snprintf(out, LABEL_BYTES, "%s", label.c_str());
  return out;
}

// The shared item lists of the choice kinds: the names, padded to nine
// cells for the resolutions, as the choices show them.
std::string padded_resolution(const std::string& name) {
  // Shorter names get extra glyphs so that the choices line up: 800x600 has seven characters and
  // gets one on each side, 1024x768 has eight and gets one behind, and 1920x1080 is left as it is.
  if (name.size() == 7) return "#0a#~183~#00#" + name + "#0a#~182~";
  if (name.size() == 8) return name + "#0a#~182~";
  return name;
}

const char* choice_label(uint8_t kind, int32_t index, const std::string& name) {
  // These three arrays are indexed by the position in the matching setup_list string, so both have
  // to be changed together.
  static const char* const DISPLAYS[] = {"<none>", "#0a#~183~~182~#00#gui#0a#~182~", "output"};
  static const char* const TYPES[] = {"small#0a#~182~", "normal", "#0a#~183~#00#wide#0a#~182~"};
  static const char* const CORES[] = {"A", "1", "2", "4"};
  switch (kind) {
    case SK_DISPLAY_PRIMARY:
    case SK_DISPLAY_SECONDARY:
      return DISPLAYS[index % 3];
    case SK_GUI_TYPE:
      return TYPES[index % 3];
    case SK_RENDER_CORES:
      return CORES[index % 4];
    case SK_BPM_SYNC:
      return label_store(name);
    default:
      return label_store(padded_resolution(name));
  }
}

int32_t list_count(const char* list) {
  int32_t n = 1;
  for (const char* p = list; *p; p++) n += *p == '|';
  return n;
}

// A row's own copy of its kind's choice list, bound to its value.
wt_cycle_def* cycle_for(setup_option* row) {
  const char* list = setup_kind_list(row->kind);
  const int32_t n = list_count(list);
  // One block holds the definition and, directly behind it, its n items, so both are released
  // together.
  wt_cycle_def* d = block<wt_cycle_def>(sizeof(wt_cycle_def) + size_t(n) * sizeof(choice_item));
  d->count = n;
  d->value = reinterpret_cast<uint8_t*>(&row->value);  // the index is the value's low byte
  d->shown = -1;
  choice_item* items = reinterpret_cast<choice_item*>(reinterpret_cast<char*>(d) + sizeof(wt_cycle_def));
  for (int32_t i = 0; i < n; i++) {
    char name[32];
    option_name(name, nullptr, uint8_t(i), list);
    items[i] = choice_item{choice_label(row->kind, i, name), HELP};
  }
  return d;
}

wt_cycle_list_def* fkeys_for(setup_option* row) {
  wt_cycle_list_def* d = block<wt_cycle_list_def>();
  d->count = SETUP_FKEYS;
  d->value = reinterpret_cast<uint8_t*>(&row->value);
  // No index is -1, so this value differs from whatever the row holds.
  d->shown = -1;
  for (int i = 0; i < SETUP_FKEYS; i++) d->names[i] = &setup_fkey_labels[i];
  return d;
}

wt_cycle_named_def* devices_for(setup_option* row) {
  wt_cycle_named_def* d = block<wt_cycle_named_def>();
  // The number of devices is copied here while the names are fetched by function, so a changed
  // device list needs the pages built again.
  d->count = setup_midi_count(row->kind);
  d->value = reinterpret_cast<uint8_t*>(&row->value);
  d->shown = -1;
  d->name_of = row->kind == SK_MIDI_IN ? setup_midi_in_name : setup_midi_out_name;
  return d;
}

wt_int_fmt_def* number_for(setup_option* row, const char* format, int32_t min, int32_t max, int32_t width) {
  wt_int_fmt_def* d = block<wt_int_fmt_def>();
  d->format = format;
  d->min = min;
  d->max = max;
  d->width = width;
  d->value = &row->value;
  d->shown = -1;
  d->help = HELP;
  d->anchor = -1;
  return d;
}

// The two adapters below carry the row's address through the widget's integer user value. That
// works because the tables are static and the rows do not move.
const char* learn_text(uintptr_t user, uint8_t* changed) {
  return setup_learn_text(reinterpret_cast<setup_option*>(user), changed);
}
void learn_click(uintptr_t user) { setup_learn_click(reinterpret_cast<setup_option*>(user)); }

bool is_midi(uint8_t kind) { return kind == SK_MIDI || kind == SK_MIDI_SWITCH; }

// ---- layout ----

struct layout_walk {
  int32_t page;
  int32_t column;
  int32_t row;
  section_box* open;  // the box the rows go into, or null
  bool joined;        // the open box goes on with the next group (flag 0x01 at its end)
};

picture* title_picture(const char* title) {
  if (!title || !*title) return nullptr;
  int32_t w = 0, h = 0;
  // The text is measured first, as the pixel buffer has to be allocated to size before the title
  // is drawn into it.
  font_text_size(&w, &h, 0, "%s", title);
  auto pic = std::make_unique<picture>();
  pic->type = PIC_8BIT;
  pic->width = w > 0 ? w : 1;
  pic->height = h;
  pic->pixels = reinterpret_cast<uint8_t*>(text_block(size_t(pic->width) * size_t(h)));
  font_printf_pic(pic.get(), 255, 0, 0, 0, "%s", title);
  pages.titles.push_back(std::move(pic));
  return pages.titles.back().get();
}

void separator(layout_walk& w, int32_t row) {
  // The line is painted two pixels thick from this position, so it straddles the edge between two
  // rows: for row 10 it covers pixels 79 and 80. Without an open box, or with a full list, nothing
  // is stored.
  if (w.open && w.open->separators < SEPARATORS) w.open->separator_y[w.open->separators++] = row * 8 - 1;
}

void box_close(layout_walk& w) {
  if (!w.open) return;
  // The bottom edge lies just below the last row. A box opened at row 2 has y 12; closed at row 5
  // it gets a height of 5 * 8 + 3 - 12 = 31.
  w.open->h = w.row * 8 + 3 - w.open->y;
  w.open = nullptr;
  w.joined = false;
}

void column_break(layout_walk& w) {
  // Closed before the column changes, since a box keeps the x and width of the column it was
  // opened in.
  box_close(w);
  if (w.column + 1 < COLUMNS[w.page].count) w.column++;
  w.row = TOP_ROW;
}

void box_open(layout_walk& w, const setup_option* r) {
  // The previous group ended with 0x11, so this one goes on in the same box below a line. Its
  // title, if it had one, would not be shown.
  if (w.open && w.joined) {
    separator(w, w.row);
    w.joined = false;
    return;
  }
  box_close(w);
  page_boxes& pb = pages.boxes[w.page];
  if (r->title && w.row > TOP_ROW) w.row++;  // room for the title over the outline
  // With the list full the rows are still placed, but without a box; the open pointer is null
  // here, so separators are dropped too.
  if (pb.count >= BOXES) return;
  const page_columns& c = COLUMNS[w.page];
  section_box& b = pb.box[pb.count++];
  b = section_box{};
  b.x = c.x[w.column] * 8 - 4;
  b.y = w.row * 8 - 4;
  b.w = c.width[w.column] * 8 + 6;
  b.title = title_picture(r->title);
  w.open = &b;
}

void place_row(gui_window* win, setup_option* r, const page_columns& c, int32_t column, int32_t y) {
  const setup_layout layout{c.width[column], c.key_width};
  // Has to come first: it makes the learn indicator, switch and field that are placed below.
  setup_option_widgets(r, &layout);
  int32_t x = c.x[column];
  if (r->learn) {
    gui_window_add_widget(win, x, y, r->learn, wt_text_line);
    x += LEARN_CELLS;
  }
  gui_window_add_widget(win, x, y, r->switch_def, wt_toggle);
  // The field follows the label directly. Measuring the off label is enough, because the on label
  // has the same key, the same leader and as many glyphs.
  if (r->field) gui_window_add_widget(win, x + gui_text_len(r->switch_def->off_text), y, r->field, r->field_type);
}

void page_layout(int32_t page, setup_option* table) {
  gui_window* win = &setup.pages[page];
  const page_columns& c = COLUMNS[page];
  layout_walk w{page, 0, TOP_ROW, nullptr, false};
  for (setup_option* r = table; r->key; ++r) {
    if (r->kind == SK_COMMENT) continue;
    const bool spacer = r->kind == SK_SPACER;
    const int32_t height = spacer ? SPACER_HEIGHT : 1;
    if (spacer && (r->flags & 0x08)) {
      // The monitor's box fills the last column.
      box_close(w);
      // The 18 spacers of four rows run from row 2 to row 74, within LAST_ROW, so the monitor's
      // box stays in one piece.
      w.column = c.count - 1;
      w.row = TOP_ROW;
    }
    if (w.row + height > LAST_ROW) column_break(w);
    // Opening a box may move the walk down a row to make room for the title, so it happens before
    // the row is placed.
    if (r->flags & 0x08) box_open(w, r);
    if ((r->flags & 0x80) && w.open) separator(w, w.row);
    if (!spacer) place_row(win, r, c, w.column, w.row);
    w.row += height;
    // 0x01 alone draws a line below the row. Together with 0x10 the line is left to box_open,
    // which draws it when the next group arrives.
    if ((r->flags & 0x01) && !(r->flags & 0x10)) separator(w, w.row);
    if (r->flags & 0x10) {
      if (r->flags & 0x01) w.joined = true;
      else box_close(w);
    }
    // After the box has been closed, so that the blank row falls outside it. Spacers carry this
    // flag as well, but must stay packed.
    if ((r->flags & 0x02) && !spacer) w.row++;
    if (r->flags & 0x04) column_break(w);
  }
  box_close(w);
}

// ---- the tabs' picture: the four page names, selected looks above the
// plain ones ----

void tabs_draw() {
  const image_tab_item* items = setup_defs.tabs.items;
  picture& p = pages.tabs;
  p.type = PIC_32BIT;
  p.width = items[SETUP_PAGES - 1].x2 + 1;
  p.height = 16;
  // Zeroed memory, so pixels between the tabs stay 0.
  p.pixels = reinterpret_cast<uint8_t*>(block<uint32_t>(size_t(p.width) * 16 * sizeof(uint32_t)));
  uint32_t* px = reinterpret_cast<uint32_t*>(p.pixels);
  static const char* const NAMES[SETUP_PAGES - 1] = {"ENGINE", "SOURCES", "MIDI MIXER", "MIDI OTHER"};
  for (int t = 0; t < SETUP_PAGES - 1; t++) {
    const uint8_t* rgb = LOOKS[t].rgb;
    const uint32_t colour = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    for (int look = 0; look < 2; look++) {
      // The upper eight pixel rows are the selected look, black on the page's colour, and the
      // lower eight the plain look with the colour as ink.
      const uint32_t bg = look == 0 ? colour : 0x202020, ink = look == 0 ? 0x000000 : colour;
      for (int y = 0; y < 8; y++)
        for (int x = items[t].x1; x <= items[t].x2; x++) px[(8 * look + y) * p.width + x] = bg;
      font_printf_pic(&p, ink, items[t].x1 + 3, 8 * look + 1, 0, "%s", NAMES[t]);
    }
  }
}

// ---- the report box ----

void report_box(int32_t col, int32_t row) {
  const int32_t elapsed = rec_clock - setup.setup_report_time;
  if (elapsed < 2800) {
    // The box grows by one row per 40 clock units and is full at 2800 / 40 = 70 rows; after 1000
    // units it has 26. While it grows, the backdrop asks for more redraws. A start time ahead of
    // the clock gives one row.
    setup.setup_report_rows = uint8_t(elapsed < 0 ? 1 : elapsed / 40 + 1);
    setup_defs.page_backdrop.cell_redraw = gui_redraw_frames;
  } else {
    setup.setup_report_rows = 70;
  }
  const int32_t n = setup.setup_report_rows;
  // The bottom edge stays at row 70 and the top moves up: 26 rows cover 45 to 70.
  for (int32_t r = 71 - n; r <= 70; r++) {
    gui_markup_print(col + 1, row + r, "#F7# ~147~| ");
    gui_markup_print(col + 115, row + r, "#F7# |~147~ ");
  }
  gui_set_fg(13, 176u << 16 | 32u << 8 | 16u);
  gui_fill_char(col + 5, row + 71 - n, 110, n, ' ', 0xF7);
  const char* p = setup.report;
  for (int32_t i = 0; i < n - 3 && *p; i++) {
    const char* end = std::strchr(p, '\n');
    const size_t len = end ? size_t(end - p) : std::strlen(p);
    // Text starts two rows below the top edge and uses every second row, so it rises with the box:
    // 47, 49 and so on for 26 rows. Lines that would fall below row 70 are not printed, which
    // leaves 34 lines in the full box.
    const int32_t r = 73 + 2 * i - n;
    if (r < 71) gui_markup_print(col + 4, row + r, "#F7# %.*s", int(len), p);
    if (!end) break;
    p = end + 1;
  }
}

}  // namespace

void setup_option_widgets(setup_option* row, const setup_layout* layout) {
  if (row->kind == SK_SPACER || row->kind == SK_COMMENT) return;
  // MIDI labels drop the first five characters, so "midi_mixer_xfade" shows as "mixer_xfade". The
  // length test keeps the pointer inside a shorter key.
  const char* key = is_midi(row->kind) && std::strlen(row->key) >= 5 ? row->key + 5 : row->key;
  std::string off = "#05#~200~~201~~166~", on = "#01#~210~~211~#05#~166~";
  off += key;
  on += key;
  if (row->flags & 0x40) {
    upper(off);
    upper(on);
  }
  if (row->kind != SK_SWITCH && row->kind != SK_TOOL) {
    std::string leader = "#02#~170~";
    // Fills up to the key width so that the fields of a column line up: "bpm" at width 24 gets 21
    // fillers. A key as long as the width gets none. Each filler takes five bytes, which is why
    // labels need far more bytes than cells.
    for (int32_t n = layout->key_width - int32_t(std::strlen(key)); n > 0; n--) leader += "~167~";
    leader += "~212~";
    off += leader;
    on += leader;
  }
  if (off.size() >= LABEL_BYTES || on.size() >= LABEL_BYTES)
    log_line("error setup %s %d %d", row->key, int(off.size()), int(on.size()));

  wt_toggle_def* sw = block<wt_toggle_def>();
  sw->value = &row->on;
  sw->shown = -1;
  sw->off_text = label_store(off);
  sw->off_help = HELP;
  sw->on_text = label_store(on);
  sw->on_help = HELP;
  row->switch_def = sw;

  // Cleared first, because switches and tools reach the default case and must end up without a
  // field or indicator.
  row->field = nullptr;
  row->learn = nullptr;
  switch (row->kind) {
    case SK_INT: {
      char* format = text_block(FORMAT_MAX + 1);
      setup_spec_format(row, format, FORMAT_MAX + 1);
      if (!row->on) row->value = setup_spec_int(row, 3);
      row->field = number_for(row, format, setup_spec_int(row, 1), setup_spec_int(row, 2), 3);
      row->field_type = wt_int_fmt;
      break;
    }
    case SK_TEXT: {
      wt_text_input_def* d = block<wt_text_input_def>();
      d->label = "";
      d->text = text_block(SETUP_TEXT_MAX + 1);
      // The whole configured text: the field scrolls.
      std::snprintf(d->text, SETUP_TEXT_MAX + 1, "%s", row->on && row->text ? row->text : row->spec ? row->spec : "");
      // What is left of the column for the text: 58 - 24 - 11 = 23 cells on the engine page, and
      // at least one.
      const int32_t visible = layout->width - layout->key_width - 11;
      d->visible = visible > 1 ? visible : 1;
      d->max_length = SETUP_TEXT_MAX;
      d->help = HELP;
      pages.fields.push_back(d);
      row->field = d;
      row->field_type = wt_text_input;
      break;
    }
    case SK_MIDI:
    case SK_MIDI_SWITCH: {
      // Brought into the range of the field made below, whose six cells are three decimal digits,
      // a blank and two hex digits.
      row->value = row->value < 0 ? 0 : row->value > 255 ? 255 : row->value;
      row->field = number_for(row, "%03d %02x", 0, 255, 6);
      row->field_type = wt_int_fmt;
      wt_text_line_def* l = block<wt_text_line_def>();
      l->get_text = learn_text;
      l->user = reinterpret_cast<uintptr_t>(row);
      l->on_click = learn_click;
      l->help = HELP;
      row->learn = l;
      break;
    }
    case SK_DISPLAY_PRIMARY:
    case SK_DISPLAY_SECONDARY:
      if (!row->on) row->value = row->kind == SK_DISPLAY_PRIMARY ? 1 : 2;
      row->field = cycle_for(row);
      row->field_type = wt_cycle;
      break;
    case SK_SOURCE_KEY:
      row->field = fkeys_for(row);
      row->field_type = wt_cycle_list;
      break;
    case SK_RESOLUTION:
    case SK_RENDER_CORES:
    case SK_OUTPUT_MODE:
    case SK_GUI_MODE:
    case SK_GUI_TYPE:
    case SK_BPM_SYNC:
      row->field = cycle_for(row);
      row->field_type = wt_cycle;
      break;
    case SK_MIDI_IN:
    case SK_MIDI_OUT:
      row->field = devices_for(row);
      row->field_type = wt_cycle_named;
      break;
    default:
      break;
  }
}

void setup_page_draw(int32_t x, int32_t y, wt_custom_def*) {
  // One draw after a page change is spent on blacking out the inside; the frame and boxes come
  // with the next draw.
  if (setup.setup_page_clear) {
    gui_fill_rect(x + 4, y + 4, 952, 568, BLACK);
    setup.setup_page_clear = 0;
    return;
  }
  const int32_t page = setup.setup_page < SETUP_PAGES ? setup.setup_page : 0;
  const page_look& look = LOOKS[page];
  gui_fill_pattern(x, y, BACKDROP_W, 4, look.pattern);
  gui_fill_pattern(x, y + BACKDROP_H - 4, BACKDROP_W, 4, look.pattern);
  gui_fill_pattern(x, y, 4, BACKDROP_H, look.pattern);
  gui_fill_pattern(x + BACKDROP_W - 4, y, 4, BACKDROP_H, look.pattern);
  // The report page has the frame alone; it has no table and so no boxes or dividers.
  if (page == 4) return;
  if (page < 2) {
    gui_fill_pattern(x + 478, y, 4, BACKDROP_H, look.pattern);
  } else {
    gui_fill_pattern(x + 358, y, 4, BACKDROP_H, look.pattern);
    gui_fill_pattern(x + 718, y, 4, BACKDROP_H, look.pattern);
  }
  const page_boxes& pb = pages.boxes[page];
  for (int32_t i = 0; i < pb.count; i++) {
    const section_box& b = pb.box[i];
    if (b.title) gui_blit8_keyed(x + b.x, y + b.y - 6, -1, -1, b.title, 0, 0, 0);
    gui_rect(x + b.x, y + b.y, b.w, b.h, look.rgb);
    gui_rect(x + b.x + 1, y + b.y + 1, b.w - 2, b.h - 2, look.rgb);
    for (int32_t s = 0; s < b.separators; s++) {
      gui_line(x + b.x, y + b.separator_y[s], x + b.x + b.w - 1, y + b.separator_y[s], look.rgb);
      gui_line(x + b.x, y + b.separator_y[s] + 1, x + b.x + b.w - 1, y + b.separator_y[s] + 1, look.rgb);
    }
  }
}

void setup_page_cells(int32_t col, int32_t row, wt_custom_def*) {
  const int32_t page = setup.setup_page;
  // Option pages are blanked on each call. The report page is blanked only on entry, because its
  // box is redrawn repeatedly while it grows and covers its own rows.
  if (page != 4 || pages.cells_page != 4) gui_fill_char(col, row, 120, 79, ' ', 0);
  pages.cells_page = page;
  if (page == 4) report_box(col, row);
}

int32_t setup_page_boxes(int32_t page, setup_box* out, int32_t cap) {
  if (page < 0 || page >= SETUP_PAGES) return 0;
  const page_boxes& pb = pages.boxes[page];
  int32_t n = 0;
  // Copies at most cap boxes and returns how many were copied, not how many the page has.
  for (; n < pb.count && n < cap; n++) {
    const section_box& b = pb.box[n];
    out[n] = setup_box{b.x, b.y, b.w, b.h, b.title != nullptr, b.separators};
  }
  return n;
}

void setup_pages_build() {
  setup_midi_names_rebuild();
  // The order matters: the device names are rebuilt before rows look up their device by name, and
  // the function keys are read after the fill has zeroed the source rows.
  setup_options_fill();
  setup_fkeys_read();
  setup_defs.page_backdrop.draw_pixels = setup_page_draw;
  setup_defs.page_backdrop.draw_cells = setup_page_cells;
  for (int32_t p = 0; p < SETUP_PAGES; p++) {
    gui_window* win = &setup.pages[p];
    // All pages share this one backdrop, so its drawing functions take the page from
    // setup.setup_page and not from their argument.
    gui_window_add_widget(win, 0, 0, &setup_defs.page_backdrop, wt_custom);
    if (p < 4) page_layout(p, setup_option_tables[p]);
    if (p == 2 || p == 3) {
      gui_window_add_widget(win, SETUP_MONITOR_COL, SETUP_MONITOR_ROW, &setup_monitor_def, wt_custom);
      gui_window_add_widget(win, 0, 0, &setup_monitor_hook, wt_hook);
    }
    gui_window_register(win);
  }

  gui_window* main = &setup.main_window;
  tabs_draw();
  setup_defs.tabs.head.artwork = &pages.tabs;
  setup_defs.tabs.head.selected = setup.setup_page;
  gui_window_add_widget(main, 1, 3, &setup_defs.tabs, wt_image_tabs);
  gui_window_add_widget(main, 42, 3, &setup_defs.prompt_line, wt_text_line);
  gui_window_add_widget(main, 75, 3, &setup_defs.prompt_buttons, wt_text_menu);
  gui_window_add_widget(main, 0, 0, &setup_defs.reconnect_hook, wt_hook);
  gui_window_show(main);
  setup.setup_page_clear = 1;
  gui_window_show(&setup.pages[setup.setup_page]);
}

void setup_pages_reset() {
  // Before the assignment below, since the field definitions holding these pointers live in the
  // blocks it releases.
  for (wt_text_input_def* d : pages.fields) std::free(d->undo);
  for (setup_option* table : setup_option_tables)
    for (setup_option* r = table; r->key; ++r) {
      // Rows outlive the widgets, so their pointers are cleared; otherwise setup_option_text would
      // read a released field. Text typed on the page is lost here, while the configured text
      // stays.
      r->switch_def = nullptr;
      r->field = nullptr;
      r->learn = nullptr;
      r->field_type = 0;
    }
  pages = pages_block{};
  setup_monitor_reset();
}
