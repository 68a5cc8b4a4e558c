// The picture browser tool: the folder list, opening entries, the view and
// handing a picture to the picture cache.
#include "gui/tools/browser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/decks/input_state.h"
#include "gfx/files/stb.h"
#include "gfx/imgcache.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/pixel.h"
#include "gui/core/cells.h"
#include "gui/core/colours.h"
#include "gui/core/markup.h"
#include "gui/core/state.h"
#include "gui/widgets/panel_frame.h"
#include "posteffects/posteffects.h"

browser_entry* browser_list = nullptr;
int32_t browser_count = 0;
int32_t browser_top = 0;
// Set by changes to the cursor, tags or list; browser_update turns it into a redraw of the list
// widget and clears it.
uint8_t browser_dirty = 0;

namespace {

// The panel works on templ: its path is what the list is built from, and its picture is what "add"
// hands over.
struct browser_module {
  browser_state templ;
  source_panel panel;
};
browser_module browser;

constexpr const char* ROOT_ENTRY = "[/]";

// Returns a malloc copy including the terminator, or null when memory runs out; browser_list_drop
// frees it.
char* name_copy(const char* s) {
  const size_t n = std::strlen(s) + 1;
  char* p = static_cast<char*>(std::malloc(n));
  if (p) std::memcpy(p, s, n);
  return p;
}

// Does no bounds check: browser_list_build must have allocated room for the entry beforehand.
void add_entry(const char* name, uint8_t flags) {
  browser_entry& e = browser_list[browser_count++];
  e.name = name_copy(name);
  e.length = int32_t(std::strlen(name));
  e.flags = flags;
}

// Appends tail to path (a BROWSER_PATH buffer) only when the whole fits.
bool path_append(char* path, const char* tail) {
  const size_t have = std::strlen(path), add = std::strlen(tail);
  // Equality is refused too, because the terminator needs a byte: 2040 + 7 characters fit in 2048,
  // 2040 + 8 do not. On refusal path is unchanged.
  if (have + add >= size_t(BROWSER_PATH)) return false;
  std::memcpy(path + have, tail, add + 1);
  return true;
}

// The new picture is decoded and converted completely before the old one is released, so a failed
// open leaves the view and pic_name as they were.
void open_picture(browser_state* st, const char* name) {
  char full[BROWSER_PATH];
  std::strcpy(full, st->path);
  if (!path_append(full, name)) {
    log_printf("browser: no pic file %s", name);
    return;
  }
  int w = 0, h = 0, channels = 0;
  uint8_t* rgba = image_load_file(full, &w, &h, &channels, 4, 0);
  picture pic{};
  if (!rgba || !gfx_picture_alloc32(&pic, w, h)) {
    std::free(rgba);
    log_printf("browser: no pic file %s", full);
    return;
  }
  // R, G, B, A bytes become 0x00RRGGBB with alpha in the top byte.
  uint32_t* px = reinterpret_cast<uint32_t*>(pic.pixels);
  // The count is multiplied as size_t so large dimensions do not overflow int. Bytes 10 20 30 FF
  // (hex) become 0xFF102030.
  for (size_t i = 0, n = size_t(w) * h; i < n; ++i) {
    const uint8_t* s = rgba + i * 4;
    px[i] = uint32_t(s[3]) << 24 | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
  }
  std::free(rgba);
  // Four channels were requested for the pixels, but channels is tested for what the file itself
  // had; without real alpha the picture is drawn opaque.
  pic.alpha_mode = channels == 4 ? 2 : 0;
  std::strcpy(st->pic_name, full);
  if (st->pic_loaded) free_loaded(&st->pic_data);
  st->pic_data = pic;
  st->pic_loaded = 1;
}

void browser_input(const source_call* rec, browser_state* st) {
  const input_state* in = rec->input;
  if (!in) return;
  switch (source_key(rec)) {
    case 'Q': browser_cursor_move(-1); break;
    case 'A': browser_cursor_move(1); break;
    case 'O': browser_cursor_move(-BROWSER_ROWS); break;
    case 'P': browser_cursor_move(BROWSER_ROWS); break;
    case 'R': browser_list_drop(); break;
    case ' ':
      // Folders cannot be tagged. The cursor steps on in either case, so repeated spaces tag a run
      // of files.
      if (const int32_t c = browser_cursor(); c >= 0 && !(browser_list[c].flags & BROWSE_DIR)) {
        browser_list[c].flags ^= BROWSE_TAGGED;
        browser_dirty = 1;
      }
      browser_cursor_move(1);
      break;
    default: break;
  }
  // Opening a folder drops the list; until the next update pass rebuilds it there is no cursor,
  // and cursor moves do nothing.
  if (in->enter) browser_open(st);
  // Only the raw pointer position is kept; browser_render turns it into a picture offset through
  // pan.
  if (in->type == 3 && in->left) st->view_x = in->x, st->view_y = in->y;
}

// A picture larger than the frame pans from its first to its last pixels as
// the pointer crosses the frame.
int32_t pan(int32_t pointer, int32_t pic_size, int32_t frame_size) {
  // The second test also keeps the divisor below from being zero.
  if (pic_size < frame_size || frame_size < 2) return 0;
  // With a picture of 1920 and a frame of 1280, pointer 0 gives 0, 640 gives 320 and 1279 gives
  // 640. The product is 64-bit, and the clamp covers pointers outside the frame.
  const int64_t o = int64_t(pointer) * (pic_size - frame_size) / (frame_size - 1);
  return int32_t(std::clamp<int64_t>(o, 0, pic_size - frame_size));
}

void browser_render(source_call* rec, const browser_state* st) {
  uint32_t* f = *rec->frame;
  // Clearing comes first because a picture smaller than the frame leaves part of it uncovered.
  gfx_clear_frame(f);
  if (!st->pic_loaded) return;
  const picture* pic = &st->pic_data;
  const int32_t ox = pan(st->view_x, pic->width, gfx_frame_width);
  const int32_t oy = pan(st->view_y, pic->height, gfx_frame_height);
  if (pic->alpha_mode & 2) {
    // The fill gives the alpha blend a background, so transparent parts show AMBER.
    gfx_fill_frame(f, AMBER);
    gfx_blit_alpha(f, 0, 0, -1, -1, pic, ox, oy, 1, 0, 255);
  } else {
    gfx_blit(f, 0, 0, -1, -1, pic, ox, oy);
  }
}

// Moves the template's picture into the cache. The heap record copies the struct but shares its
// pixels, so exactly one side may own them afterwards.
void browser_add() {
  browser_state& t = browser.templ;
  if (!t.pic_loaded) return;
  picture* rec = nullptr;
  if (!ALLOC_MEM(&rec, int32_t(sizeof(picture)), 0)) return;
  *rec = t.pic_data;
  // A full cache keeps nothing: the picture stays the tool's and nobody
  // hears of it.
  if (!imgcache_add(rec, t.pic_name, "browser")) {
    // Frees the record alone; the pixels still belong to the template.
    std::free(rec);
    return;
  }
  sources_notify(0, rec);
  pfx_overlay_list_refresh();
  // Forgets the picture without free_loaded, since the cache now holds those pixels and freeing
  // them here would leave it a dangling pointer.
  t.pic_loaded = 0;
  t.pic_data = picture{};
}

// ---- panel -----------------------------------------------------------------------

void browser_list_draw(int32_t cx, int32_t cy, wt_custom_def*);
void browser_list_click(int32_t x, int32_t y, wt_custom_def*);
void browser_update(uint32_t);

wt_hook_def update_hook{HOOK_UPDATE, browser_update};
wt_custom_def list_def{0, nullptr, browser_list_draw, browser_list_click, 0};
// The order of the items is the item number browser_menu switches on, so both must change
// together.
wt_text_menu_of<6> browse_menu{{6, browser_menu},
                               {{0, 0, "#0a#~17~", ""},
                                {4, 0, "#0a#~16~", ""},
                                {8, 0, "#0a#~17~~17~", ""},
                                {12, 0, "#0a#~16~~16~", ""},
                                {16, 0, "#0a#R", ""},
                                {20, 0, "#0a#add", ""}}};
const gui_placement browser_rows[] = {
    {wt_hook, 0, 0, &update_hook},
    {wt_custom, 0, 0, &list_def},
    {wt_text_menu, 1, 0, &browse_menu},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

// Every update pass: the list is built when it was dropped, and redrawn
// when it changed.
void browser_update(uint32_t) {
  // A failed build leaves the list null, so the next pass tries again.
  if (!browser_list) {
    browser_list_build(&browser.templ);
    list_def.cell_redraw = gui_redraw_frames;
  } else if (browser_dirty) {
    list_def.cell_redraw = gui_redraw_frames;
    browser_dirty = 0;
  }
}

void browser_list_draw(int32_t cx, int32_t cy, wt_custom_def*) {
  gui_fill_char(cx + 1, cy + 2, 45, 20, 32, 0);
  gui_printf(1, 2, "#04#%.45s", browser.templ.path);
  for (int32_t k = 0; k < BROWSER_VISIBLE && browser_top + k < browser_count; ++k) {
    const browser_entry& e = browser_list[browser_top + k];
    // Builds a markup code from two flags: "#10#" for the cursor, "#01#" for a tagged entry,
    // "#11#" for both and "#00#" for neither.
    const char prefix[5] = {'#', e.flags & BROWSE_CURSOR ? '1' : '0', e.flags & BROWSE_TAGGED ? '1' : '0', '#', 0};
    char name[32];
    browser_short_name(e.name, name);
    // Entries fill the left column first: k = 20 is in column 1, row 1, so it is drawn at dx 24,
    // dy 4.
    const int32_t dx = (k / BROWSER_ROWS) * 23 + 1, dy = k % BROWSER_ROWS + 3;
    if (e.flags & BROWSE_DIR) {
      // A short name can have 22 characters; folders keep 21 because ~16~ is drawn in front. For
      // shorter names the write lands harmlessly inside the buffer.
      name[21] = 0;
      for (char* c = name; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
      gui_printf(dx, dy, "#0a#~16~%s%s", prefix, name);
    } else if (e.flags & BROWSE_DRIVE) {
      gui_printf(dx, dy, "#0a#~143~%s%s", prefix, name);
    } else {
      gui_printf(dx, dy, "%s%s", prefix, name);
    }
  }
}

void browser_list_click(int32_t x, int32_t y, wt_custom_def*) {
  if (!gui_hit(8, 24, 360, 176) || !(gui_in.left_click || gui_in.middle || gui_in.right_click)) return;
  const int32_t column = ((x - 8) / 8) / 22, row = (y - 24) / 8;
  const int32_t target = browser_top + column * BROWSER_ROWS + row;
  // The click becomes a relative move, so a target past the end is clamped to the last entry by
  // browser_cursor_move.
  if (const int32_t c = browser_cursor(); c >= 0) browser_cursor_move(target - c);
  if (gui_in.middle) browser_open(&browser.templ);
  // The list is tested again, and the cursor looked up anew, because the middle-button open above
  // may just have dropped it.
  if (gui_in.right_click && browser_list) {
    if (const int32_t c = browser_cursor(); c >= 0 && !(browser_list[c].flags & BROWSE_DIR))
      browser_list[c].flags ^= BROWSE_TAGGED;
    browser_dirty = 1;
  }
}

}  // namespace

browser_state* browser_template() { return &browser.templ; }

// The null pointer is the signal for browser_update to rebuild, and the zero count makes
// browser_cursor answer -1 meanwhile. Calling it on a dropped list is harmless.
void browser_list_drop() {
  for (int32_t i = 0; i < browser_count; ++i) std::free(browser_list[i].name);
  std::free(browser_list);
  browser_list = nullptr;
  browser_count = 0;
}

void browser_list_build(const browser_state* st) {
  browser_list_drop();
  const std::string pattern = std::string(st->path) + "*.*";
  const std::vector<dir_entry> found = dir_entries(pattern.c_str(), 1);
  // One extra entry holds ROOT_ENTRY; each found name adds at most one more, so add_entry stays
  // within the block.
  browser_list = static_cast<browser_entry*>(std::calloc(found.size() + 1, sizeof(browser_entry)));
  if (!browser_list) return;
  add_entry(ROOT_ENTRY, BROWSE_DRIVE);
  const int32_t drives = browser_count;
  for (const dir_entry& e : found) {
    if (e.name == ".") continue;
    // ".." gets BROWSE_PARENT instead of BROWSE_DIR, which lets browser_open shorten the path
    // rather than append to it.
    add_entry(e.name.c_str(), e.name == ".." ? BROWSE_PARENT : e.is_dir ? BROWSE_DIR : 0);
  }
  browser_top = 0;
  // On the first entry after the drives, or the first drive when the folder
  // gave nothing to list.
  browser_list[drives < browser_count ? drives : 0].flags |= BROWSE_CURSOR;
  browser_dirty = 1;
}

// Scans for the flag, as no index is stored; whoever moves the cursor must clear the old flag
// before setting the new one.
int32_t browser_cursor() {
  for (int32_t i = 0; i < browser_count; ++i)
    if (browser_list[i].flags & BROWSE_CURSOR) return i;
  return -1;
}

void browser_cursor_move(int32_t delta) {
  const int32_t old = browser_cursor();
  if (old < 0) return;
  browser_list[old].flags &= uint8_t(~BROWSE_CURSOR);
  const int32_t now = std::clamp(old + delta, 0, browser_count - 1);
  browser_list[now].flags |= BROWSE_CURSOR;
  // Scrolls as little as needed: above the window the cursor becomes the top entry, below it the
  // last visible one. With top 0, moving from 37 to 56 gives top 56 - 37 = 19.
  const int32_t t = std::min(browser_top, now);
  browser_top = now >= t + BROWSER_VISIBLE ? std::max(now - (BROWSER_VISIBLE - 1), 0) : t;
  browser_dirty = 1;
}

void browser_open(browser_state* st) {
  browser_dirty = 1;
  const int32_t c = browser_cursor();
  if (c < 0) return;
  // This reference points into the list, so e must not be used after browser_list_drop.
  const browser_entry& e = browser_list[c];
  if (e.flags & BROWSE_PARENT) {
    // Starts before the trailing '/': "/a/b/" is cut to "/a/". For "/" the loop does not run and
    // the path stays at the root.
    for (int32_t i = int32_t(std::strlen(st->path)) - 2; i >= 0; --i)
      if (st->path[i] == '/') {
        st->path[i + 1] = 0;
        break;
      }
    browser_list_drop();
  } else if (e.flags & BROWSE_DRIVE) {
    std::strcpy(st->path, "/");
    browser_list_drop();
  } else if (e.flags & BROWSE_DIR) {
    // Joined in a scratch buffer, so a name that fits without its final '/' cannot leave st->path
    // half changed.
    char joined[BROWSER_PATH];
    std::strcpy(joined, st->path);
    if (!path_append(joined, e.name) || !path_append(joined, "/")) {
      log_printf("browser: path too long %s", e.name);
      return;
    }
    std::strcpy(st->path, joined);
    browser_list_drop();
  } else {
    open_picture(st, e.name);
  }
  browser_dirty = 1;
}

void browser_menu(int32_t item) {
  switch (item) {
    case 0: browser_cursor_move(-1); break;
    case 1: browser_cursor_move(1); break;
    case 2: browser_cursor_move(-BROWSER_ROWS); break;
    case 3: browser_cursor_move(BROWSER_ROWS); break;
    case 4: browser_list_drop(); break;
    case 5: browser_add(); break;
    default: break;
  }
}

// Needs room for 23 bytes in out: 10 + 2 + 10 and the terminator. Lengths are counted in bytes.
// "abcdefghijklmnopqrstuvwxyz.png" becomes "abcdefghij..uvwxyz.png".
void browser_short_name(const char* name, char* out) {
  const size_t n = std::strlen(name);
  if (n < 22) {
    std::memcpy(out, name, n + 1);
    return;
  }
  std::memcpy(out, name, 10);
  std::memcpy(out + 10, "..", 2);
  std::memcpy(out + 12, name + n - 10, 11);
}

void src_browser(uint8_t msg, source_call* rec) {
  browser_state* st = static_cast<browser_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      browser.templ = browser_state{};
      // Establishes the closing '/' that the folder search, path joining and parent step rely on.
      std::strcpy(browser.templ.path, "/");
      break;
    case MSG_INPUT:
      if (st) browser_input(rec, st);
      break;
    case MSG_RENDER:
      if (st) browser_render(rec, st);
      break;
    case MSG_BUILD_GUI: panel_pair_build(rec, &browser.panel, "BROWSER", browser_rows); break;
    default: break;
  }
  source_report(rec, &browser.templ, sizeof(browser_state));
}

void browser_reset() {
  browser_list_drop();
  browser_top = 0;
  browser_dirty = 0;
  panel_release(&browser.panel);
  // The picture must be released before the state is overwritten, or its pixels would leak. The
  // path is then empty until MSG_LOAD sets it again.
  if (browser.templ.pic_loaded) free_loaded(&browser.templ.pic_data);
  browser.templ = browser_state{};
}
