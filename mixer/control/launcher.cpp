/*
 * Turns Launchpad messages into requests held in launcher_grid, and sends pad colours back to show
 * pages, banks and cells. Page and bank presses only change the grid's state and ask for a redraw,
 * while a cell press lights its pad at once and may leave a pending source, combo or record to be
 * picked up elsewhere. The cells are filled from a text list and, if configured, from a folder of
 * saved states. launchpad_setup shows the needed order: reset, load, count, draw.
 */
#include "mixer/control/launcher.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/config/engine_settings.h"
#include "core/config/ini.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/input/midi_ports.h"
#include "gfx/files/tga.h"
#include "posteffects/posteffects.h"

// The cells own their content and name, both freed with free. The pending source and record only
// point into cells and must not be freed.
launcher_grid_block launcher_grid;
// Set by page and bank presses and cleared by launchpad_draw_pages once all the pads have been
// sent.
uint8_t launchpad_redraw_pending;
namespace {
// A default that does nothing, so records_press can call the service without a null test.
void timeline_rec_note_unbound(const char*) {}
}  // namespace
// The host binds it from a static initializer, which may run before this
// file's own: constinit keeps it set before any code runs.
constinit launcher_services launcher_svc = {pfx_deck_call, timeline_rec_note_unbound};

const uint8_t launchpad_page_colours[LAUNCHER_PAGES] = {19, 49, 51, 48, 3, 19, 35, 48};

// Indexed by page * 8 + bank: page 5, bank 2 is entry 42, colour 50. For cells on pages 3 to 6, a
// press uses only the first two entries of the row, for play and pick mode.
const uint8_t launchpad_active_colours[LAUNCHER_PAGES * 8] = {
    3,  3,  48, 48, 51, 51, 19, 19,  // 0
    3,  3,  48, 48, 51, 51, 19, 19,  // 1
    2,  2,  32, 32, 19, 19, 51, 51,  // 2
    2,  2,  32, 32, 19, 19, 51, 51,  // 3
    19, 49, 32, 32, 19, 19, 51, 51,  // 4
    19, 49, 50, 50, 50, 50, 50, 50,  // 5
    19, 49, 34, 34, 17, 17, 0,  0,   // 6
    2,  2,  32, 32, 19, 19, 51, 51,  // 7
};

// Same layout, for filled cells that are not highlighted. On pages 4 to 6 keep the first two
// entries equal: for an unpicked cell the full redraw takes the first and a press takes the
// second.
const uint8_t launchpad_loaded_colours[LAUNCHER_PAGES * 8] = {
    1,  1,  16, 16, 17, 17, 34, 34,  // 0
    1,  1,  16, 16, 17, 17, 34, 34,  // 1
    1,  1,  16, 16, 18, 18, 17, 17,  // 2
    1,  1,  16, 16, 18, 18, 17, 17,  // 3
    17, 17, 16, 16, 18, 18, 17, 17,  // 4
    17, 17, 33, 33, 33, 33, 33, 33,  // 5
    17, 17, 17, 17, 17, 17, 17, 17,  // 6
    1,  1,  16, 16, 18, 18, 17, 17,  // 7
};

namespace {

constexpr int RECORDS_FIRST = 4;
constexpr int RECORDS_LAST = 6;
constexpr int LIST_LINE = 256;

// A pad by column and row; row -1 is the top row of page buttons.
void send_pad(int col, int row, uint8_t colour) {
  // The top row is sent as controllers 104 to 111, the grid as notes of row * 16 + col, so column
  // 3 of row 2 is note 35. Column 8 holds the bank buttons.
  if (row < 0) launchpad_send(0xB0, static_cast<uint8_t>(104 + col), colour | LAUNCHPAD_OFF);
  else launchpad_send(0x90, static_cast<uint8_t>(row * 16 + col), colour | LAUNCHPAD_OFF);
}

// Page 0's cell n of its 128-cell space (the contents of pages 0 and 1).
launcher_cell& source_cell(int n) { return launcher_grid.cell[n / 64][n % 64]; }

int combos_loaded() {
  int n = 0;
  for (int i = 0; i < COMBO_POSITIONS; ++i) n += pfx.combo_table[i].used ? 1 : 0;
  return n;
}

// The n-th used combo (from 1), or -1.
int combo_nth(int n) {
  // With positions 0, 2 and 5 used, n = 2 returns 2. An n of 0 never counts down to zero and gives
  // -1.
  for (int i = 0; i < COMBO_POSITIONS; ++i)
    if (pfx.combo_table[i].used && --n == 0) return i;
  return -1;
}

// Where the last press of a page and bank is remembered. Banks 2k and 2k + 1 share a slot because
// on pages 0 and 1 they are two halves of one deck's cells: page 1, bank 5 uses slot 10. Page 4
// has a single slot for all its banks.
int last_slot(int page, int bank) { return page * 8 + (page == 4 ? 0 : bank / 2); }

// The pick mark is left alone, so launcher_reset clears it separately.
void free_cell(launcher_cell& c, bool with_content) {
  if (with_content) {
    std::free(c.content);
    c.content = nullptr;
  }
  std::free(c.name);
  c.name = nullptr;
  picture_read_undo(&c.thumb);
  c.thumb = picture{};
}

// The copy belongs to the cell, and free_cell releases it. It is null when memory runs out, so
// readers of name must allow for that.
char* copy_text(const char* s) {
  const size_t n = std::strlen(s) + 1;
  char* p = static_cast<char*>(std::malloc(n));
  if (p) std::memcpy(p, s, n);
  return p;
}

// The first empty records cell, or null.
launcher_cell* free_records_cell() {
  // Content alone decides whether a cell is taken; pages are tried in order from 4 to 6.
  for (int p = RECORDS_FIRST; p <= RECORDS_LAST; ++p)
    for (launcher_cell& c : launcher_grid.cell[p])
      if (!c.content) return &c;
  return nullptr;
}

// Counts the cells themselves, because records_count restarts at 0 for later pages while the list
// loads and load_states does not add to it.
int count_records() {
  int n = 0;
  for (int p = RECORDS_FIRST; p <= RECORDS_LAST; ++p)
    for (const launcher_cell& c : launcher_grid.cell[p]) n += c.content ? 1 : 0;
  return n;
}

void draw_page_buttons() {
  const launcher_grid_block& g = launcher_grid;
  for (int p = 0; p < LAUNCHER_PAGES; ++p) send_pad(p, -1, p == g.page ? launchpad_page_colours[p] : 0);
}

void draw_bank_buttons() {
  const launcher_grid_block& g = launcher_grid;
  const int bank = g.bank[g.page];
  for (int b = 0; b < 8; ++b) send_pad(8, b, b == bank ? launchpad_active_colours[g.page * 8 + bank] : 0);
}

// Pages 4 to 6: a press selects in play mode (bank 0) and picks otherwise.
void records_press(launcher_cell& c, int col, int row, int bank) {
  if (!c.content) return;
  // The mark must flip before launchpad_cell_press, which reads it to choose the pad's colour.
  if (bank != 0) c.pick ^= 1;
  launchpad_cell_press(col, row);
  if (gfx_frame) std::memset(gfx_frame, 0, size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4);
  if (bank == 0) {
    launcher_grid.pending_record = c.content;
    launcher_svc.timeline_rec_note(c.name);
  }
}

}  // namespace

// Decodes one message. A page button is a controller, while bank buttons and cells are notes that
// count only with data2 at 127, so other values of a note, such as its release, are ignored.
void launchpad_input(int status, int data1, int data2) {
  launcher_grid_block& g = launcher_grid;
  if (status == 0xB0 && data1 >= 104 && data1 <= 111) {
    g.page = static_cast<uint8_t>(data1 - 104);
    launchpad_redraw_pending = 1;
    return;
  }
  if (status != 0x90 || data2 != 127) return;
  // Column 8 selects the bank: note 40 is row 2, column 8, so it sets bank 2 for the current page
  // only. Each page remembers its own bank.
  if ((data1 & 15) == 8 && (data1 >> 4) < 8) {
    g.bank[g.page] = static_cast<uint8_t>(data1 >> 4);
    launchpad_redraw_pending = 1;
    return;
  }
  const int col = data1 & 15, row = data1 >> 4;
  // Keeps cell within 0 to 63, which the array accesses below rely on.
  if (col > 7 || row > 7) return;
  const int page = g.page, bank = g.bank[page];
  const int cell = row * 8 + col;
  switch (page) {
    case 0: {
      // The bank's low bit picks the half and the rest the deck: bank 5 with cell 10 is source
      // cell 74, requested for deck 2.
      launcher_cell& c = source_cell((bank & 1) * 64 + cell);
      if (!c.content) return;
      launchpad_cell_press(col, row);
      g.pending_source_deck = bank / 2;
      g.pending_source = c.content;
      return;
    }
    case 1: {
      const int n = (bank & 1) * 64 + cell;
      // Position 0 is not a combo, so combos count from 1: with 3 loaded, positions 1 to 3 are
      // accepted and 4 is ignored.
      if (n > combos_loaded()) return;
      launchpad_cell_press(col, row);
      if (n == 0) {
        source_call rec;
        launcher_svc.pfx_deck_call(bank / 2, MSG_ATTACH, &rec);
        return;
      }
      const int combo = combo_nth(n);
      if (combo >= 0) {
        g.pending_combo = combo;
        g.pending_combo_deck = bank / 2;
      }
      return;
    }
    case 3:
      if (cell >= g.samples_count) return;
      launchpad_cell_press(col, row);
      if (g.cell[3][cell].content) *g.cell[3][cell].content = *g.cell[3][cell].content == 0 ? 1 : 0;
      return;
    case 4:
    case 5:
    case 6:
      records_press(g.cell[page][cell], col, row, bank);
      return;
    default:
      return;
  }
}

// Repaints the pad pressed before, then lights the new one, so only two pads are sent and not the
// whole grid. The place is kept per last_slot, with 255 for none yet. It uses the current page and
// bank, so these must be set before the call.
void launchpad_cell_press(int col, int row) {
  launcher_grid_block& g = launcher_grid;
  const int page = g.page, bank = g.bank[page];
  const int slot = last_slot(page, bank);
  uint8_t& px = g.last_col[slot];
  uint8_t& py = g.last_row[slot];
  int pick = 0;
  if (page <= 1) {
    const int h = bank & 1;
    // Rows are stored as 0 to 15 across both halves, and the old pad is repainted only if its half
    // is on show. A press on row 2 of bank 1 is stored as 10, which bank 0 leaves alone; the unset
    // 255 fails the test as well.
    if (py >= h * 8 && py < h * 8 + 8) {
      const int prow = py - h * 8;
      bool loaded;
      if (page == 0) loaded = source_cell(h * 64 + prow * 8 + px).content != nullptr;
      else loaded = px + prow * 8 < combos_loaded() + (h ? 50 : 0);
      send_pad(px, prow, loaded ? launchpad_loaded_colours[page * 8 + bank] : 0);
    }
    px = static_cast<uint8_t>(col);
    py = static_cast<uint8_t>(row + h * 8);
  } else if (page >= 3 && page <= 6) {
    // On these pages any bank above 0 is pick mode.
    pick = bank > 0 ? 1 : 0;
    if (px != 255) {
      const launcher_cell& prev = g.cell[page][(py * 8 + px) % 64];
      const int m = pick && prev.content && prev.pick ? 1 : 0;
      send_pad(px, py, launchpad_loaded_colours[page * 8 + m]);
    }
    // Picking does not move the remembered place, so the last played cell is still known on
    // returning to bank 0.
    if (!pick) {
      px = static_cast<uint8_t>(col);
      py = static_cast<uint8_t>(row);
    }
  }
  // The press has just removed the mark, so the pad falls back to the loaded colour and not the
  // active one.
  if (page >= 4 && page <= 6 && pick && !g.cell[page][row * 8 + col].pick) {
    send_pad(col, row, launchpad_loaded_colours[page * 8 + 1]);
    return;
  }
  const int i = page <= 2 || page == 7 ? bank : pick;
  send_pad(col, row, launchpad_active_colours[page * 8 + i]);
}

// Sends all 64 pads of the current page from the stored state. Pages 2 and 7 have no cells to
// show, so their pads are left as they are.
void launchpad_draw_grid() {
  const launcher_grid_block& g = launcher_grid;
  const int page = g.page, bank = g.bank[page];
  if (page == 2 || page == 7) return;
  const int slot = last_slot(page, bank);
  int px = g.last_col[slot], py = g.last_row[slot];
  bool shown = page == 3 || page == 4;
  const int h = bank & 1;
  if (page <= 1) {
    // Turns the stored row of 0 to 15 into a visible one, and drops the highlight when the last
    // press was in the other half.
    shown = py >= h * 8 && py < h * 8 + 8;
    if (shown) py -= h * 8;
  }
  const uint8_t active = launchpad_active_colours[page * 8 + bank];
  const uint8_t loaded = launchpad_loaded_colours[page * 8 + bank];
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      const int cell = row * 8 + col;
      bool has;
      if (page == 0) has = source_cell(h * 64 + cell).content != nullptr;
      else if (page == 1) has = h * 64 + cell <= combos_loaded();
      else if (page == 3) has = cell < g.samples_count;
      else has = g.cell[page][cell].content != nullptr;
      uint8_t colour = 0;
      if (!has) colour = 0;
      else if (page >= 4 && bank != 0)
        colour = g.cell[page][cell].pick ? launchpad_active_colours[page * 8 + 1] : launchpad_loaded_colours[page * 8];
      else colour = shown && col == px && row == py ? active : loaded;
      send_pad(col, row, colour);
    }
  }
}

void launchpad_draw_pages() {
  draw_page_buttons();
  draw_bank_buttons();
  launchpad_draw_grid();
  launchpad_redraw_pending = 0;
}

void launchpad_leds_off() {
  if (launchpad_out_device == -1) return;
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col <= 8; ++col) launchpad_send(0x90, static_cast<uint8_t>(row * 16 + col), 0);
  for (int p = 0; p < 8; ++p) launchpad_send(0xB0, static_cast<uint8_t>(104 + p), 0);
}

// The reset must come before the list, since loading refuses cells that are already taken. The
// buttons are drawn first, so they light up even when the list cannot be read.
void launchpad_setup() {
  launcher_grid_block& g = launcher_grid;
  log_line("> midi < launch pad init");
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) send_pad(col, row, 0);
  launcher_reset();
  draw_page_buttons();
  draw_bank_buttons();
  if (!launcher_list_load()) return;
  g.records_count = count_records();
  launchpad_draw_grid();
}

// Puts a file into the first empty records cell. With the grid full nothing is added and the pads
// are just redrawn; a failed load leaves the cell empty and returns without a redraw.
void launcher_records_add(const char* path) {
  launcher_cell* c = free_records_cell();
  if (c) {
    char* text = nullptr;
    if (load_file(path, &text, 1) < 0) {
      log_line("launcher records: error loading target %s", path);
      return;
    }
    c->content = text;
    c->name = copy_text(path);
    launcher_grid.records_count += 1;
  }
  launchpad_draw_grid();
}

// Only the first cell whose name equals the path is read again, and its name, thumbnail and pick
// mark stay as they were.
void launcher_records_reload(const char* path) {
  for (int p = RECORDS_FIRST; p <= RECORDS_LAST; ++p) {
    for (launcher_cell& c : launcher_grid.cell[p]) {
      if (!c.content || !c.name || std::strcmp(c.name, path) != 0) continue;
      std::free(c.content);
      c.content = nullptr;
      if (load_file(path, &c.content, 1) < 0) {
        log_line("launcher records: error loading target %s", path);
        return;
      }
      launchpad_draw_grid();
      return;
    }
  }
  launchpad_draw_grid();
}

void launcher_records_random() {
  launcher_grid_block& g = launcher_grid;
  if (g.records_count == 0) return;
  int picked = 0;
  for (int p = RECORDS_FIRST; p <= RECORDS_LAST; ++p)
    for (const launcher_cell& c : g.cell[p]) picked += c.pick ? 1 : 0;
  // With nothing picked the remainder below would divide by zero.
  if (picked == 0) return;
  // An index among the picked cells in page order: with three picked and a random 7, r is 1 and
  // the second one is chosen.
  int r = crt_rand() % picked;
  for (int p = RECORDS_FIRST; p <= RECORDS_LAST; ++p)
    for (const launcher_cell& c : g.cell[p]) {
      if (!c.content || !c.pick) continue;
      if (r-- == 0) {
        g.pending_record = c.content;
        return;
      }
    }
}

// Copies src with each %source% replaced by the deck's short name, or by nothing when the slot is
// out of range. The result is cut to fit and always terminated unless cap is 0. With the name
// "clip", "%source%.tga" becomes "clip.tga", and "clip." when cap is 6.
void launcher_subst_source(char* dst, size_t cap, const char* src, int slot) {
  if (cap == 0) return;
  const char* name = slot >= 0 && slot < DECK_SLOTS ? deck_slots[slot].short_name : "";
  static constexpr char key[] = "%source%";
  size_t out = 0;
  while (*src && out + 1 < cap) {
    if (std::strncmp(src, key, sizeof key - 1) == 0) {
      for (const char* n = name; *n && out + 1 < cap; ++n) dst[out++] = *n;
      src += sizeof key - 1;
    } else {
      dst[out++] = *src++;
    }
  }
  dst[out] = 0;
}

namespace {

// Where the next listed file goes. The scene sets page and folder, and placing a file moves x and
// y on.
struct list_cursor {
  int page = 0;
  char folder[128] = "";
  int x = 0;
  int y = 1;
  void advance() {
    // x may reach 8, which is the same index as column 0 of the next row, so y * 8 + x still grows
    // by one each time: row 0 with x 8 is index 8, then row 1 with x 1 is 9.
    if (++x > 8) {
      x -= 8;
      y += 1;
    }
  }
};

// Loads a list cell from the pack; 1 placed, 0 kept the cursor.
int load_into(launcher_cell& c, const char* path, const char* what) {
  // A taken cell is never overwritten, and as the cursor then stays put, the next file tries the
  // same cell.
  if (c.content) {
    log_line("launcher %s: assigning %s on already taken target", what, path);
    return 0;
  }
  char* text = nullptr;
  if (load_file(path, &text, 0) < 0) {
    log_line("launcher %s: error loading target %s", what, path);
    return 0;
  }
  c.content = text;
  return 1;
}

void list_cell(list_cursor& k, const char* file) {
  launcher_grid_block& g = launcher_grid;
  char path[LIST_LINE + 128];
  std::snprintf(path, sizeof path, "%s%s", k.folder, file);
  const int index = k.y * 8 + k.x;
  switch (k.page) {
    case 0:
      // Row 15 with x at 8 makes index 128, one past the last source cell.
      if (index > 127) return;
      if (load_into(source_cell(index), path, "source")) k.advance();
      return;
    case 4:
    case 5:
    case 6: {
      if (g.records_count >= 64) {
        k.advance();
        return;
      }
      // Rows 8 to 15 fold back onto the page, so row 9 lands on row 1.
      launcher_cell& c = g.cell[k.page][index % 64];
      if (!load_into(c, path, "records")) return;
      c.name = copy_text(path);
      g.records_count += 1;
      if (g.records_count == 64 && k.page != 6) {
        g.records_count = 0;
        k.page += 1;
        k.x = 0;
        k.y = 0;
      }
      k.advance();
      return;
    }
    case 3:
      if (g.samples_count >= 64) {
        k.advance();
        return;
      }
      log_line("launcher samples: error initializing sample %s", file);
      return;
    default:
      k.advance();
      return;
  }
}

// Handles one line of the list: a leading underscore names a file to place, $line sets the row,
// and $scene switches page and folder. Blank lines, those starting with # or ;, and unknown words
// are skipped.
void list_line(list_cursor& k, const char* line) {
  if (!*line || line[0] == '#' || line[0] == ';') return;
  if (line[0] == '_') {
    char file[LIST_LINE];
    field_n(line, file, sizeof file, 1, ' ', 1);
    // Rows outside the grid place nothing (a negative row would index
    // before it).
    if (k.y < 0 || k.y > 15) return;
    list_cell(k, file);
    return;
  }
  char first[LIST_LINE], second[LIST_LINE];
  field_first(line, first, sizeof first);
  field_second(line, second, sizeof second);
  if (std::strcmp(first, "$line") == 0) {
    k.x = 0;
    k.y = crt_atoi(second);
    return;
  }
  if (std::strcmp(first, "$scene") != 0) return;
  struct scene_row {
    const char* name;
    int page;
    const char* folder;  // null keeps the folder
    uint8_t recount;
  };
  static constexpr scene_row scenes[] = {
      {"sources", 0, "lumenvortex\\launcher\\sources\\", 0},
      {"mixer", 7, nullptr, 0},
      {"samples", 3, nullptr, 0},
      {"records", 4, "lumenvortex\\launcher\\records\\", 0},
      {"records2", 5, "lumenvortex\\launcher\\records\\", 1},
      {"records3", 6, "lumenvortex\\launcher\\records\\", 1},
      {nullptr, 0, nullptr, 0},
  };
  // The cursor returns to the first cell even for an unknown scene name, which keeps the page and
  // folder of the scene before.
  k.x = k.y = 0;
  for (const scene_row* s = scenes; s->name; ++s) {
    if (std::strcmp(s->name, second) != 0) continue;
    k.page = s->page;
    if (s->folder) std::snprintf(k.folder, sizeof k.folder, "%s", s->folder);
    if (s->recount) launcher_grid.records_count = 0;
    return;
  }
}

// Fills the records cells that the list left empty with saved states, each with the .tga of the
// same name as its thumbnail.
void load_states() {
  const char* folder = engine_settings.state_dir[0] ? engine_settings.state_dir : "state";
  char pattern[300];
  std::snprintf(pattern, sizeof pattern, "%s\\*.lvs", folder);
  // One search for the whole walk (fetching entry i searches the folder
  // again), and none once every records cell is taken.
  for (const dir_entry& e : dir_entries(pattern, 1)) {
    char path[600];
    std::snprintf(path, sizeof path, "%s\\%s", folder, e.name.c_str());
    launcher_cell* c = free_records_cell();
    if (!c) break;
    // A file that fails to load leaves the cell empty, so the next one takes it.
    if (load_file(path, &c->content, 1) < 0) {
      c->content = nullptr;
      continue;
    }
    c->name = copy_text(path);
    // This rewrites path in place, so the name has to be copied first to keep the state file's own
    // extension.
    path_set_ext(path, "tga");
    if (tga_read(path, 0, &c->thumb) == -1) c->thumb = picture{};
  }
}

}  // namespace

int launcher_list_load() {
  // The data pack, else the file under "dat\".
  static constexpr char list_name[] = "lumenvortex\\launcher\\list.txt";
  char* text = nullptr;
  int32_t len = asset_exists(list_name) == 1 ? load_file(list_name, &text, 0) : -1;
  if (len < 0) len = load_file("dat\\lumenvortex\\launcher\\list.txt", &text, 1);
  if (len < 0) {
    log_line("launcher list access error");
    return 0;
  }
  list_cursor k;
  int32_t pos = 0;
  char line[LIST_LINE];
  while (mem_read_line(text, &len, &pos, line, LIST_LINE, 0)) list_line(k, line);
  std::free(text);
  // Runs after the list so that listed records get their cells first.
  if (ini_has("launchpad_load_states")) load_states();
  return 1;
}

// Frees what the cells own and returns the grid to page 0, bank 0. Safe to build on for a new
// load, since every cell ends up empty.
void launcher_reset() {
  launcher_grid_block& g = launcher_grid;
  for (auto& page : g.cell)
    for (launcher_cell& c : page) free_cell(c, true), c.pick = 0;
  g.page = 0;
  std::memset(g.bank, 0, sizeof g.bank);
  // 255 lies outside the grid and stands for no press yet; 0 would name a real pad.
  std::memset(g.last_col, 255, sizeof g.last_col);
  std::memset(g.last_row, 255, sizeof g.last_row);
  g.records_count = g.samples_count = 0;
  // These point at content freed above, so they must not outlive it.
  g.pending_source = g.pending_record = nullptr;
  g.pending_source_deck = 0;
  // -1 means no request, because 0 is a valid combo position.
  g.pending_combo = -1;
  g.pending_combo_deck = 0;
}
