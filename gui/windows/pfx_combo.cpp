// The combo page of the post-effect windows: the loaded combos as a grid of
// icons, 50 to a page on nine pages, applied to the GUI deck by a click; the
// GUI deck's automatic change and fade settings; and the combo writer, which
// saves the GUI deck's settings as a new combo file with its icon.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "gfx/files/tga.h"
#include "gui/core/colours.h"
#include "gui/core/draw.h"
#include "gui/core/cells.h"
#include "gui/core/state.h"
#include "gui/windows/pfx_windows.h"
#include "plat/fs.h"
#include "posteffects/combos/combos.h"
#include "posteffects/pipeline.h"
#include "posteffects/posteffects.h"

namespace {

// Runs the grid, the player settings and the writer on one set of static widget definitions.
// player() looks up the GUI deck at each call, so the same widgets follow a change of deck, and
// index_of turns a cell of the current page into a position in pfx.combo_table. Clicks change that
// table or the player and ask for a repaint through grid_def, while page_hook brings the
// deck-dependent parts in line on draw and update. combo_save fills a free table position first
// and writes the file afterwards.
constexpr int32_t GRID_COLUMNS = 5, GRID_ROWS = 10, GRID_CELLS = 50, GRID_PAGES = 9;
constexpr int32_t ICON_W = 64, ICON_H = 24;
// Neither a cell number nor the idle -1, so as a stored hover it matches no cell.
constexpr int32_t REPAINT_GRID = -11;

combo_player& player() { return pfx.combo_players[gui_fx_deck & 3]; }
// Page 2, cell 7 is position 107. The result is not checked here; callers compare it with
// COMBO_POSITIONS before they index the table.
int32_t index_of(int32_t cell) { return player().gui_page * GRID_CELLS + cell; }

// ---- the grid ----

int32_t cell_exists(int32_t cell);
void cell_draw(int32_t cell, int32_t exists, int32_t x, int32_t y, int32_t highlighted);
void cell_click(int32_t cell, int32_t hit, int32_t button);
int32_t cell_hit(int32_t cell, int32_t x, int32_t y);

// The cell pitch of 72 x 36 is larger than the 64 x 24 icon, which leaves space for the label
// below it and a gap between cells.
wt_icon_grid_def grid_def{GRID_COLUMNS, GRID_ROWS, 0, 0, cell_exists, 72, 36, cell_draw, cell_click, cell_hit,
                          "^HELP^", -1, -1, 0};

void grid_repaint() {
  grid_def.hover = grid_def.previous = REPAINT_GRID;
  grid_def.redraw = gui_redraw_frames;
}

int32_t cell_exists(int32_t cell) {
  const int32_t n = index_of(cell);
  return n < COMBO_POSITIONS ? pfx.combo_table[n].used : 0;
}

// A missing label picture counts as width 0, so the marks close up around the middle of the cell.
int32_t label_width(int32_t n) { return pfx.combo_table[n].label.pixels ? pfx.combo_table[n].label.width : 0; }

void cell_draw(int32_t cell, int32_t exists, int32_t x, int32_t y, int32_t highlighted) {
  const int32_t n = index_of(cell);
  if (!exists || n >= COMBO_POSITIONS || !pfx.combo_table[n].used) {
    gui_fill_rect(x, y, ICON_W, 32, BLACK);
    return;
  }
  combo_entry& c = pfx.combo_table[n];
  const int32_t w = label_width(n);
  // Centres the label under the icon: at x = 100 a label 30 wide starts at 117, and its marks go
  // to 113 and 147.
  const int32_t lx = x + 32 - w / 2;
  if (c.label.pixels) gui_blit8_grey(lx, y + 25, -1, -1, &c.label, 0, 0);
  const bool marked = player().gui_flag[n] != 0;
  // Source columns 0 and 3 hold the left and right mark, column 6 the unmarked look. That one is
  // drawn as well, so clearing a mark wipes it from the screen.
  gui_blit(lx - 4, y + 25, 3, -1, &pfxw.combo_seln, marked ? 0 : 6, 0);
  gui_blit(lx + w, y + 25, 3, -1, &pfxw.combo_seln, marked ? 3 : 6, 0);
  gui_blit(x, y, -1, -1, &c.icon, 0, 0);
  // Drawn after the icon, which would otherwise cover it.
  if (player().selected[n]) gui_blit_keyed(x, y, -1, -1, &pfxw.combo_sel, 0, 0, 0x808080);
  if (highlighted == 1) {
    gui_rect(x, y, ICON_W, ICON_H, WHITE);
    gui_rect(x + 1, y + 1, ICON_W - 2, ICON_H - 2, WHITE);
  }
}

// Returns 1 for the icon, 2 for the label strip below it and 0 elsewhere; cell_click depends on
// these codes.
int32_t cell_hit(int32_t cell, int32_t x, int32_t y) {
  const int32_t n = index_of(cell);
  if (gui_hit(x, y, x + ICON_W - 1, y + ICON_H - 1)) return 1;
  const int32_t w = n < COMBO_POSITIONS ? label_width(n) : 0;
  if (gui_hit(x + 32 - w / 2, y + 24, x + 32 + w / 2, y + 31)) return 2;
  return 0;
}

// Button 0 on the icon applies the combo, button 1 there toggles its selection, and button 1 on
// the label toggles the mark that delete_marked looks for. Other pairs do nothing.
void cell_click(int32_t cell, int32_t hit, int32_t button) {
  const int32_t n = index_of(cell);
  if (n >= COMBO_POSITIONS) return;
  combo_player& p = player();
  if (hit == 1 && button == 0) {
    combo_apply(gui_fx_deck & 3, n);
    pipeline_gui_dirty = 1;
  } else if (hit == 1 && button == 1) {
    p.selected[n] ^= 1;
    grid_repaint();
  } else if (hit == 2 && button == 1) {
    p.gui_flag[n] ^= 1;
    grid_repaint();
  }
}

// ---- the frame and the blanking of the grid ----

void frame_pixels(int32_t x, int32_t y, wt_custom_def*) { pfx_page_frame(x, y); }
void frame_cells(int32_t col, int32_t row, wt_custom_def*) { pfx_page_cells(col, row); }
wt_custom_def frame_def{0, frame_pixels, frame_cells, nullptr, 0};

// Blanks once per request: page_set raises the flag, and clearing it here keeps later draws from
// wiping the icons.
void blank_pixels(int32_t x, int32_t y, wt_custom_def*) {
  if (!pfxw.combo_grid_cleared) return;
  gui_fill_rect(x, y, 360, 320, BLACK);
  pfxw.combo_grid_cleared = 0;
}
wt_custom_def blank_def{0, blank_pixels, nullptr, nullptr, 0};

// ---- settings of the GUI deck's player ----

wt_bar_def fade_bar_def{BAR_HORIZONTAL | BAR_READ_ONLY, "", 8, 1, 0, 255, &pfx.combo_players[0].fade_pos, -1,
                        "^HELP^", 0, nullptr, {}, 0};

void page_hook(uint32_t) {
  pfx_refresh_poll();
  combo_player& p = player();
  // The bar holds a plain pointer, so it has to be aimed at the player again in case the GUI deck
  // has changed.
  fade_bar_def.value = &p.fade_pos;
  // The bar is writable only while a manual fade is running.
  fade_bar_def.flags = p.fade_manual && p.fading ? BAR_HORIZONTAL : BAR_HORIZONTAL | BAR_READ_ONLY;
  if (combos.gui_redraw) {
    combos.gui_redraw = 0;
    grid_repaint();
  }
}
wt_hook_def hook_def{HOOK_DRAW | HOOK_UPDATE, page_hook};

// Frees a marked combo's settings, label and icon and declares its position unused, so that
// combo_save can take it again. The mark is cleared too, or a new combo there would start out
// marked on this deck.
void delete_marked(int32_t) {
  combo_player& p = player();
  // The first page only: marks elsewhere stay and nothing there is freed.
  for (int32_t n = 0; n < GRID_CELLS; n++) {
    combo_entry& c = pfx.combo_table[n];
    if (!c.used || !p.gui_flag[n]) continue;
    p.gui_flag[n] = 0;
    std::free(c.settings);
    c.settings = nullptr;
    gui_image_free(&c.label);
    combo_icon_release(n);
    c.used = 0;
  }
  grid_repaint();
}

int32_t page_get() { return player().gui_page; }
// Besides the grid repaint this arms blank_pixels, which needs both the flag and the redraw count
// to do its work.
void page_set(int32_t i) {
  player().gui_page = uint8_t(i);
  grid_repaint();
  pfxw.combo_grid_cleared = 1;
  blank_def.pixel_redraw = gui_redraw_frames;
}

// These getters and setters reach the player at the time of the call; a pointer to the field would
// stay with one deck.
int32_t fade_on_get() { return player().autochange_fade; }
void fade_on_set(int32_t i) { player().autochange_fade = uint8_t(i); }
int32_t fade_time_get() { return player().fade_time; }
void fade_time_set(int32_t v) { player().fade_time = v; }
int32_t manual_get() { return player().fade_manual; }
// Leaving manual mode also ends a running fade and puts its position back to 0; entering it
// changes nothing else.
void manual_set(int32_t i) {
  combo_player& p = player();
  p.fade_manual = uint8_t(i);
  if (!i) {
    p.fading = 0;
    p.fade_pos = 0;
  }
}
int32_t delux_get() { return player().autochange_fade_delux; }
void delux_set(int32_t i) { player().autochange_fade_delux = uint8_t(i); }
int32_t auto_get() { return player().autochange; }
// Switching on restarts the clock from 0 and forgets the last step; switching off leaves both as
// they are.
void auto_set(int32_t i) {
  combo_player& p = player();
  p.autochange = uint8_t(i);
  if (i) {
    p.autochange_clock = 0;
    p.last_step = -1;
  }
}
int32_t auto_time_get() { return player().autochange_time; }
void auto_time_set(int32_t v) { player().autochange_time = v; }
int32_t mode_get() { return player().autochange_mode; }
void mode_set(int32_t i) { player().autochange_mode = i; }

// The field edits pfxw.combo_name in place, the buffer that combo_save reads and fields_clear
// empties.
wt_text_input_def name_def{"#0b#name", pfxw.combo_name, 13, 13, 0, nullptr, "^HELP^", nullptr, 0, 0};
wt_button_def save_def{"#09#~175~SAVE~134~", combo_save, "^HELP^"};
wt_cycle_cb_of<GRID_PAGES> page_def{{GRID_PAGES, page_get, page_set, -1},
                                    {{"PAGE ~1~", "^HELP^"},
                                     {"PAGE ~2~", "^HELP^"},
                                     {"PAGE ~3~", "^HELP^"},
                                     {"PAGE ~4~", "^HELP^"},
                                     {"PAGE ~5~", "^HELP^"},
                                     {"PAGE ~6~", "^HELP^"},
                                     {"PAGE ~7~", "^HELP^"},
                                     {"PAGE ~8~", "^HELP^"},
                                     {"PAGE ~9~", "^HELP^"}}};
wt_text_menu_of<1> delete_def{{1, delete_marked}, {{0, 0, "#09#~175~delete~134~", "^HELP^"}}};
wt_choice_of<2> fade_on_def{{2, -1, fade_on_get, fade_on_set},
                            {{"#0e#xfade~166~#05#~160~~161~", "^HELP^"}, {"#0e#xfade~166~#01#~162~~163~", "^HELP^"}}};
wt_int_cb_def fade_time_def{"#02#~169~time", 1, 255, fade_time_get, fade_time_set, -1, "^HELP^"};
wt_choice_of<2> manual_def{{2, -1, manual_get, manual_set},
                           {{"#03#man~166~#05#~160~~161~", "^HELP^"}, {"#03#man~166~#01#~162~~163~", "^HELP^"}}};
wt_choice_of<2> delux_def{{2, -1, delux_get, delux_set},
                          {{"#03#delux~166~#05#~160~~161~", "^HELP^"}, {"#03#delux~166~#01#~162~~163~", "^HELP^"}}};
wt_choice_of<2> auto_def{{2, -1, auto_get, auto_set},
                         {{"#0e#autochange~166~#05#~160~~161~", "^HELP^"},
                          {"#0e#autochange~166~#01#~162~~163~", "^HELP^"}}};
wt_int_cb_def auto_time_def{"#02#~169~time", 1, 255, auto_time_get, auto_time_set, -1, "^HELP^"};
wt_cycle_cb_of<4> mode_def{{4, mode_get, mode_set, -1},
                           {{"#0a#~183~#00#~24~#0a#~182~", "^HELP^"},
                            {"#0a#~183~#00#~25~#0a#~182~", "^HELP^"},
                            {"~24~+~25~", "^HELP^"},
                            {"rnd", "^HELP^"}}};

// The blanking row stands ahead of the grid so that the icons land on top of the black.
const gui_placement page_rows[] = {
    {wt_hook, 0, 0, &hook_def},
    {wt_custom, 0, 0, &frame_def},
    {wt_custom, 1, 1, &blank_def},
    {wt_icon_grid, 1, 1, &grid_def},
    {wt_text_input, 1, 47, &name_def},
    {wt_button, 21, 47, &save_def},
    {wt_cycle_cb, 36, 47, &page_def},
    {wt_text_menu, 38, 48, &delete_def},
    {wt_choice, 1, 50, &fade_on_def},
    {wt_int_cb, 10, 50, &fade_time_def},
    {wt_bar, 19, 50, &fade_bar_def},
    {wt_choice, 28, 50, &manual_def},
    {wt_choice, 35, 50, &delux_def},
    {wt_choice, 1, 51, &auto_def},
    {wt_int_cb, 15, 51, &auto_time_def},
    {wt_cycle_cb, 24, 51, &mode_def},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};
// page_rows brings 16 rows, which leaves four entries for pfx_rst_rows and the end row.
gui_placement page_table[20];

// ---- the writer ----

int save_fd = -1;

// Takes the text alone so that it fits source_call's write_line; the target is therefore the
// static save_fd, which must be open.
void write_text(const char* text) {
  fs_write(save_fd, text, int64_t(std::strlen(text)));
  fs_write(save_fd, "\r\n", 2);
}

void upper_copy(char* dst, size_t size, const char* src) {
  std::snprintf(dst, size, "%s", src);
  // The cast matters because toupper is undefined for negative characters other than EOF.
  for (char* c = dst; *c; c++) *c = char(std::toupper(static_cast<unsigned char>(*c)));
}

// The 64 x 24 block of the frame at the engine's pointer, inside the frame:
// the column at most W - 65; from row H - 24 on the icon stays black.
void icon_grab(picture* icon) {
  // Cleared first, so the early returns below leave a black icon.
  std::memset(icon->pixels, 0, size_t(ICON_W) * ICON_H * 4);
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  // A width of at least 65 keeps the column clamp from going negative: 65 - 64 - 1 = 0.
  if (!gfx_frame || w < ICON_W + 1 || h < ICON_H + 1) return;
  int32_t x = input.x < 0 ? 0 : input.x;
  const int32_t y = input.y < 0 ? 0 : input.y;
  if (x > w - ICON_W - 1) x = w - ICON_W - 1;
  if (y >= h - ICON_H) return;
  auto* out = reinterpret_cast<uint32_t*>(icon->pixels);
  for (int32_t r = 0; r < ICON_H; r++)
    std::memcpy(out + r * ICON_W, gfx_frame + int64_t(y + r) * w + x, size_t(ICON_W) * 4);
}

void fields_clear() {
  pfxw.combo_name[0] = 0;
  pfxw.combo_desc[0] = 0;
  name_def.dirty = 1;
}

}  // namespace

const gui_placement* pfx_combo_table() {
  // The table is built again from its start on each call, in the same static storage.
  int32_t n = 0;
  pfx_table_append(page_table, &n, page_rows);
  pfx_table_append(page_table, &n, pfx_rst_rows);
  return page_table;
}

void combo_save() {
  // An empty name blocks the save. fields_clear empties it afterwards, so a second click does
  // nothing until a new name is typed.
  if (!pfxw.combo_name[0]) return;
  int32_t n = 0;
  while (n < COMBO_POSITIONS && pfx.combo_table[n].used) n++;
  if (n == COMBO_POSITIONS) {
    log_printf("ERROR (combo_save) >> maximum %d combos", COMBO_POSITIONS);
    return;
  }
  combo_entry& c = pfx.combo_table[n];
  c.used = 1;
  upper_copy(c.name, sizeof c.name, pfxw.combo_name);
  upper_copy(c.description, sizeof c.description, pfxw.combo_desc);
  // A failed allocation leaves the position free, with nothing half made.
  posteffect_settings* copy = nullptr;
  if (!ALLOC_MEM(&copy, int32_t(sizeof(posteffect_settings)), 0)) {
    c.used = 0;
    return;
  }
  combo_label_render(n);
  combo_player& p = player();
  // Position 120 lies on page 2. If another page is on view the GUI jumps there, and the
  // selector's shown value of -1 makes it out of date; on the same page just the new cell is
  // handed to the grid, such as cell 7 for position 57.
  const int32_t page = n / GRID_CELLS;
  if (p.gui_page != page) {
    p.gui_page = uint8_t(page);
    page_def.head.shown = -1;
    grid_repaint();
  } else {
    grid_def.previous = n - page * GRID_CELLS;
    grid_def.redraw = gui_redraw_frames;
  }
  // The combo gets its own copy, so later edits of the work settings do not reach it.
  std::memcpy(copy, &pfx.pfx_template, sizeof *copy);
  c.settings = copy;
  // Failing to get icon memory does not stop the save; the pixels are tested again before the icon
  // file is written.
  if (gfx_picture_alloc32(&c.icon, ICON_W, ICON_H)) icon_grab(&c.icon);

  char stamp[16];
  date_time_string(stamp);
  char wanted[96];
  std::snprintf(wanted, sizeof wanted, "lumenvortex\\combos\\lvx-%s.cmb", stamp);
  std::string created;
  save_fd = file_create(wanted, 0, 1, &created);
  // The position is already filled by now, so the combo stays in memory although no file was made.
  if (save_fd < 0) {
    log_printf("ERROR (combo_save) >> can't create dat\\%s file", wanted);
    fields_clear();
    return;
  }
  // The icon and the icon line take the stem of the name the file got.
  const size_t slash = created.rfind('\\');
  std::string stem = created.substr(slash == std::string::npos ? 0 : slash + 1);
  // Drops the four characters of the extension: lvx-a.cmb leaves lvx-a, and the icon becomes
  // lvx-a.tga.
  stem.resize(stem.size() - 4);
  char line[160];
  std::snprintf(line, sizeof line, "$combo_name,%s", c.name);
  write_text(line);
  std::snprintf(line, sizeof line, "$combo_desc,%s", c.description);
  write_text(line);
  std::snprintf(line, sizeof line, "$combo_pos,%d", n);
  write_text(line);
  std::snprintf(line, sizeof line, "$combo_icon,%s.tga", stem.c_str());
  write_text(line);
  // The deck writes its state through write_text, after the header lines, so the file must stay
  // open until the call returns.
  source_call rec;
  rec.write_line = write_text;
  pfx_deck_call(gui_fx_deck & 3, MSG_WRITE_STATE, &rec);
  fs_close(save_fd);
  save_fd = -1;
  const std::string icon_name = "lumenvortex\\combos\\" + stem + ".tga";
  if (c.icon.pixels) tga_write(icon_name.c_str(), c.icon.pixels, ICON_W, ICON_H, 2, 1);
  log_printf("> COMBO SAVE < dat\\%s", created.c_str());
  fields_clear();
}

void pfx_combo_refresh() { grid_repaint(); }

// Puts the static definitions back to their starting state, including the fade bar, which may
// still point at another deck's player.
void pfx_combo_reset() {
  grid_def.hover = grid_def.previous = -1;
  grid_def.redraw = 0;
  std::free(name_def.undo);  // the text field keeps it for the run
  name_def.undo = nullptr;
  name_def.dirty = 0;
  fade_bar_def.value = &pfx.combo_players[0].fade_pos;
  fade_bar_def.shown = -1;
  frame_def.pixel_redraw = frame_def.cell_redraw = 0;
  blank_def.pixel_redraw = 0;
  save_fd = -1;
}
