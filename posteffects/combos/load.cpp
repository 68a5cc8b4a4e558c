// Loading the combo files at start-up. Each file's script lines run on deck
// 0's settings (a written file starts them with "init"); the block is then
// kept as the combo's settings at the position the file asks for.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/decks/slots.h"
#include "gfx/picture_shares.h"
#include "plat/fs.h"
#include "posteffects/combos/combos.h"
#include "posteffects/pipeline.h"
#include "posteffects/posteffects.h"

namespace {

constexpr const char* COMBO_FILES = "lumenvortex\\combos\\*.cmb";
constexpr const char* COMBO_NO_ICON = "lumenvortex\\gui\\wpe_combo_noicon.tga";
constexpr int32_t COMBO_LINE = 128;
// Name and description keep 63 characters: the fields hold 64 and 67 bytes.
constexpr size_t COMBO_TEXT_MAX = 64;

// What a file's header lines gave.
struct combo_header {
  char name[COMBO_TEXT_MAX];
  char description[COMBO_TEXT_MAX];
  char icon[COMBO_LINE];
  int32_t position;
};

// Cut to the field, always terminated.
template <size_t N>
void copy_text(char (&out)[N], const char* text) {
  size_t i = 0;
  for (; i + 1 < N && text[i]; ++i) out[i] = text[i];
  out[i] = 0;
}

void header_line(combo_header* h, const char* line) {
  char key[COMBO_LINE], value[COMBO_LINE];
  field_n(line, key, 0, ',', 0);
  field_n(line, value, 1, ',', 0);
  if (!std::strcmp(key, "$combo_name")) {
    copy_text(h->name, value);
    for (char* c = h->name; *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
  } else if (!std::strcmp(key, "$combo_desc")) {
    copy_text(h->description, value);
  } else if (!std::strcmp(key, "$combo_pos")) {
    h->position = !std::strcmp(value, "<free>") ? -1 : crt_atoi(value);
  } else if (!std::strcmp(key, "$combo_icon")) {
    copy_text(h->icon, value);
  }
}

// Runs the file: header lines into h, script lines on deck 0. 0 when the
// file does not open.
int read_file(const char* path, combo_header* h) {
  asset_file in = asset_open(path);
  if (in.fd < 0) return 0;
  file_lines file;
  file_lines_open(&file, &in);
  char line[COMBO_LINE];
  while (file_lines_read(&file, line, COMBO_LINE, 1)) {
    if (!line[0] || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '$') {
      header_line(h, line);
      continue;
    }
    source_call rec;
    rec.slot = 0;
    rec.line = line;
    pfx_deck_call(0, MSG_APPLY_LINE, &rec);
  }
  asset_close(&in);
  return 1;
}

int32_t first_free() {
  for (int32_t i = 0; i < COMBO_POSITIONS; ++i)
    if (!pfx.combo_table[i].used) return i;
  return -1;
}

// The picture of path into *icon: the one an earlier combo's icon was read
// from that file, or read now and kept for the combos after; false when it
// does not load.
bool icon_from(picture* icon, const char* path, picture_shares* icons) {
  const picture_take took =
      picture_shares_take(icons, path, icon, [path](picture* pic) { return load_picture(path, pic, -1, -1) == 0; });
  if (took == picture_take::read) picture_shares_add(icons, path, *icon);
  return took != picture_take::failed;
}

// Combos naming one icon file, and those without an icon, show one picture.
void load_icon(combo_entry& c, const char* icon, picture_shares* icons) {
  char path[COMBO_LINE + 32];
  if (icon[0]) {
    std::snprintf(path, sizeof path, "lumenvortex\\combos\\%s", icon);
    if (icon_from(&c.icon, path, icons)) return;
  }
  icon_from(&c.icon, COMBO_NO_ICON, icons);
}

// A zero-filled copy of the block, or null when memory ran out.
posteffect_settings* settings_copy(const void* block) {
  posteffect_settings* s = nullptr;
  if (!ALLOC_MEM(&s, int32_t(sizeof *s), 1) || !s) return nullptr;
  std::memcpy(s, block, sizeof *s);
  return s;
}

void store(int32_t n, const combo_header& h, picture_shares* icons) {
  combo_entry& c = pfx.combo_table[n];
  auto* deck0 = static_cast<posteffect_settings*>(fx_chain[0]);
  c.used = 1;
  copy_text(c.name, h.name);
  copy_text(c.description, h.description);
  combo_label_render(n);
  load_icon(c, h.icon, icons);
  // Every loaded combo has its zoom switch on; the zoom acts only with a size.
  deck0->zoom = 100;
  c.settings = settings_copy(deck0);
}

}  // namespace

void combo_load_all() {
  combos.combo_count = 0;
  if (!fx_chain[0]) return;
  // One search for the whole walk: fetching entry i searches the folder
  // again, which makes a folder of n files cost n searches of n names.
  picture_shares icons;
  for (const dir_entry& e : dir_entries(COMBO_FILES, 0)) {
    if (e.is_dir) continue;
    char path[COMBO_LINE + 32];
    std::snprintf(path, sizeof path, "lumenvortex\\combos\\%s", e.name.c_str());
    combo_header h{};
    h.position = -1;
    if (!read_file(path, &h)) {
      log_printf("> error loading %s combo", path);
      continue;
    }
    if (h.position == -1) h.position = first_free();
    if (h.position < 0 || h.position >= COMBO_POSITIONS || pfx.combo_table[h.position].used) continue;
    store(h.position, h, &icons);
  }
  pfx_deck_reset(0);
  std::free(pfx.combo_table[COMBO_DEFAULT].settings);
  pfx.combo_table[COMBO_DEFAULT].settings = settings_copy(fx_chain[0]);
  combos.combo_count = combo_count();
}

int32_t combo_count() {
  int32_t n = 0;
  for (int32_t i = 0; i < COMBO_POSITIONS; ++i) n += pfx.combo_table[i].used != 0;
  return n;
}

void combos_reset() { combos = combo_module{}; }

void combo_icon_release(int32_t n) {
  picture& icon = pfx.combo_table[n].icon;
  bool shown_elsewhere = false;
  for (int32_t i = 0; i < COMBO_POSITIONS && !shown_elsewhere; ++i)
    shown_elsewhere = i != n && pfx.combo_table[i].used && pfx.combo_table[i].icon.pixels == icon.pixels;
  if (icon.pixels && !shown_elsewhere) free_loaded(&icon);
  icon = picture{};
}
