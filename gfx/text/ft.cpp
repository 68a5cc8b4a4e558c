// TrueType text over FreeType 2.
#include "gfx/text/ft.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/base/alloc.h"
#include "core/base/datapack.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "gfx/raster/raster_ops.h"
#include "plat/fs.h"

namespace {

// The five grey levels of the rendered pictures.
constexpr uint8_t ft_grey_levels[5] = {0, 64, 128, 192, 255};

struct ft_font_entry {
  char path[FT_KEY_MAX + 1];  // "dat\" + file name
  FT_Face face;
  uint8_t* bytes;  // a pack entry's bytes, alive as long as the face
};

struct ft_module {
  std::mutex lock;  // FreeType and the cache serve one call at a time
  FT_Library engine = nullptr;
  uint8_t initialised = 0;
  ft_font_entry fonts[FT_MAX_FONTS] = {};
  int32_t count = 0;
  uint8_t fail_next_init = 0;  // the tests' fault hook
};

ft_module ft;

uint8_t grey_level(uint8_t coverage) { return ft_grey_levels[(coverage + 32) >> 6]; }

// Float to integer truncating toward zero, kept inside +-2^30 so that no
// out-of-range float is converted and the sums below cannot overflow.
int64_t trunc_bounded(float v) { return gfx_trunc_clamp(v, -(1 << 30), 1 << 30); }

// Reads a pack entry's bytes and opens a face on them.
FT_Face open_pack_face(const char* name, uint8_t** bytes) {
  const int32_t size = pack_entry_size(name);
  const int64_t start = pack_file_size() - pack_entry_offset(name);
  if (size <= 0 || start < 0) return nullptr;
  const int fd = fs_open(pack_path(), FS_READ);
  if (fd < 0) return nullptr;
  uint8_t* buf = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  const bool read = buf && fs_seek(fd, start, SEEK_SET) == start && fs_read(fd, buf, size) == size;
  fs_close(fd);
  FT_Face face = nullptr;
  if (!read || FT_New_Memory_Face(ft.engine, buf, size, 0, &face) != 0) {
    std::free(buf);
    return nullptr;
  }
  *bytes = buf;
  return face;
}

FT_Face* find_font_locked(const char* name) {
  if (!ft.initialised) return nullptr;
  char key[FT_KEY_MAX + 1];
  const int n = std::snprintf(key, sizeof key, "dat\\%s", name);
  if (n < 0 || n > FT_KEY_MAX) return nullptr;  // a cut key could name another font
  for (int32_t i = 0; i < ft.count; ++i)
    if (std::strcmp(ft.fonts[i].path, key) == 0) return &ft.fonts[i].face;
  if (ft.count == FT_MAX_FONTS) return nullptr;
  FT_Face face = nullptr;
  uint8_t* bytes = nullptr;
  if (pack_entry_offset(name) != 0) {
    face = open_pack_face(name, &bytes);
  } else if (FT_New_Face(ft.engine, fs_path(key).c_str(), 0, &face) != 0) {
    face = nullptr;
  }
  if (!face) return nullptr;
  ft_font_entry& e = ft.fonts[ft.count++];
  std::memcpy(e.path, key, static_cast<size_t>(n) + 1);
  e.face = face;
  e.bytes = bytes;
  return &e.face;
}

// Decodes the character at *p: 10 is a line feed, 13 is skipped, anything
// else a glyph. A two-byte character cut by the end of the text gets a zero
// high byte.
int32_t next_code(const uint8_t* text, uint8_t two_byte, int64_t len, int64_t* p) {
  int32_t code = text[*p];
  if (two_byte) code |= *p + 1 < len ? text[*p + 1] << 8 : 0;
  *p += two_byte ? 2 : 1;
  return code;
}

// Loads a glyph unhinted into the face's slot and gives its scaled advance
// in whole pixels; false when it does not load.
bool load_glyph(FT_Face face, int32_t code, float advance_scale, int64_t* advance) {
  const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) != 0) return false;
  const float scaled = static_cast<float>(face->glyph->metrics.horiAdvance) * advance_scale;
  *advance = (trunc_bounded(scaled) + 63) / 64;
  return true;
}

}  // namespace

void ft_init() {
  std::lock_guard<std::mutex> hold(ft.lock);
  if (ft.initialised) return;
  const bool refused = ft.fail_next_init != 0;
  ft.fail_next_init = 0;
  if (refused || FT_Init_FreeType(&ft.engine) != 0) {
    ft.engine = nullptr;
    log_line("!! error freetype init !!");
    return;
  }
  ft.initialised = 1;
}

FT_Face* ft_find_font(const char* font) {
  std::lock_guard<std::mutex> hold(ft.lock);
  return find_font_locked(font);
}

float ft_scale_read(const char* text, float fallback) {
  return float(atof_clamp(text, -FT_SCALE_MAX, FT_SCALE_MAX, fallback));
}

int32_t ft_font_count() {
  std::lock_guard<std::mutex> hold(ft.lock);
  return ft.count;
}

int32_t ft_render_text(const uint8_t* text, uint8_t two_byte, int32_t len, const char* font,
                       uint8_t size, float advance_scale, float line_scale, picture* pic,
                       int32_t margin_x, int32_t margin_y, uint8_t reuse) {
  std::lock_guard<std::mutex> hold(ft.lock);
  if (!ft.initialised) {
    log_line("!! freetype uninitialised !!");
    return 1;
  }
  FT_Face* found = find_font_locked(font);
  if (!found) {
    log_line("!! freetype: can't load %s font !!", font);
    return 1;
  }
  FT_Face face = *found;
  const int64_t length =
      len == -1 ? static_cast<int64_t>(std::strlen(reinterpret_cast<const char*>(text)))
                : (len < 0 ? 0 : len);
  if (face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);
  FT_Set_Char_Size(face, size * 64, size * 64, 96, 96);
  const int64_t line = trunc_bounded(static_cast<float>(size) * line_scale);

  // Measuring pass.
  int64_t w = 0, wmax = 0, lines_h = 1;
  for (int64_t p = 0; p < length;) {
    const int32_t code = next_code(text, two_byte, length, &p);
    if (code == 10) {
      if (w > wmax) wmax = w;
      w = 0;
      lines_h += line;
    } else if (code != 13) {
      int64_t advance = 0;
      if (load_glyph(face, code, advance_scale, &advance)) w += advance;
    }
  }
  if (w > wmax) wmax = w;

  const int64_t cols = (wmax + 2 * static_cast<int64_t>(margin_x)) / 4 * 4 + 4;
  const int64_t rows =
      lines_h + 2 * static_cast<int64_t>(size) + 2 * static_cast<int64_t>(margin_y);
  const int64_t need = cols * rows;
  const int64_t have = pic->type == PIC_32BIT ? 4LL * pic->width * pic->height
                                              : static_cast<int64_t>(pic->width) * pic->height;
  if (!(reuse && pic->pixels && need >= 0 && have >= need)) {
    // Sizes past the bound fail like an allocation.
    if (cols <= 0 || rows <= 0 || need > FT_MAX_PICTURE_BYTES ||
        !picture_pixels_alloc(&pic->pixels, static_cast<int32_t>(need), 1)) {
      pic->pixels = nullptr;
      log_line("!! freetype: no memory for allocing image (%d x %d)", static_cast<int32_t>(cols),
               static_cast<int32_t>(rows));
      return 1;
    }
  }
  pic->type = PIC_8BIT;
  pic->width = static_cast<int32_t>(cols);
  pic->height = static_cast<int32_t>(rows);

  // Rendering pass: pixels above row margin_y and outside the picture are
  // not drawn; a glyph overwrites where it has ink and leaves the rest.
  int64_t pen_x = margin_x, baseline = size + 2 * static_cast<int64_t>(margin_y);
  const int64_t top = margin_y < 0 ? 0 : margin_y;
  for (int64_t p = 0; p < length;) {
    const int32_t code = next_code(text, two_byte, length, &p);
    if (code == 10) {
      pen_x = margin_x;
      baseline += line;
      continue;
    }
    if (code == 13) continue;
    int64_t advance = 0;
    if (!load_glyph(face, code, advance_scale, &advance)) continue;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
      pen_x += advance;  // loaded but not drawable: it still took its room
      continue;
    }
    const FT_Bitmap& b = face->glyph->bitmap;
    const int64_t x0 = pen_x + face->glyph->bitmap_left, y0 = baseline - face->glyph->bitmap_top;
    for (int64_t r = 0; r < b.rows; ++r) {
      const int64_t y = y0 + r;
      if (y < top || y >= rows) continue;
      const uint8_t* src = b.buffer + r * b.pitch;
      uint8_t* dst = pic->pixels + y * cols;
      for (int64_t c = 0; c < b.width; ++c) {
        const int64_t x = x0 + c;
        if (x < 0 || x >= cols || src[c] == 0) continue;
        const uint8_t v = grey_level(src[c]);
        if (v) dst[x] = v;
      }
    }
    pen_x += advance;
  }
  return 0;
}

void ft_done() {
  std::lock_guard<std::mutex> hold(ft.lock);
  for (int32_t i = 0; i < ft.count; ++i) {
    FT_Done_Face(ft.fonts[i].face);
    std::free(ft.fonts[i].bytes);
    ft.fonts[i] = {};
  }
  ft.count = 0;
  if (ft.engine) FT_Done_FreeType(ft.engine);
  ft.engine = nullptr;
  ft.initialised = 0;
}

void ft_fail_next_init() {
  std::lock_guard<std::mutex> hold(ft.lock);
  ft.fail_next_init = 1;
}
