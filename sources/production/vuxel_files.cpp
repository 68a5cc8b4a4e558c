// The vuxel grid files: "izosave.dat" written from the grid and the
// template's palettes, "izoload.dat" read back into them. Text lines ended
// by CR LF: 32 palette lines, then per object 1..33 a comment, the object
// line and its cells in index order.
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/asset.h"
#include "core/base/text.h"
#include "plat/fs.h"
#include "sources/picture/frame.h"
#include "sources/production/vuxel.h"

namespace {

constexpr int32_t k_line_max = 1024;  // lines of up to 1,023 characters

void append(std::string* out, const char* fmt, auto... args) {
  char line[160];
  const int n = std::snprintf(line, sizeof line, fmt, args...);
  out->append(line, size_t(n < int(sizeof line) ? n : int(sizeof line) - 1));
}

// Hands the text over in blocks, so a large grid needs no file-sized buffer.
void flush(int fd, std::string* text, size_t above) {
  if (text->size() <= above) return;
  fs_write(fd, text->data(), int64_t(text->size()));
  text->clear();
}

bool in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

void load_palette_line(const char* line) {
  const int32_t e = field_int(line, 1, ',');
  if (!in_range(e, 0, VUXEL_COLOURS - 1)) return;  // would land past the palettes
  vuxel_state& t = vuxel.templ;
  uint8_t* entries[3] = {t.palette_a[e], t.palette_b[e], t.palette_c[e]};
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < 3; ++k) entries[p][k] = uint8_t(field_int(line, 2 + 3 * p + k, ','));
  if (e != t.palette_index) return;
  for (int k = 0; k < 3; ++k)
    t.picker_a[k] = t.palette_a[e][k], t.picker_b[k] = t.palette_b[e][k], t.picker_c[k] = t.palette_c[e][k];
}

void load_cell_line(const char* line, int32_t obj) {
  int32_t f[8];
  for (int k = 0; k < 8; ++k) f[k] = field_int(line, 1 + k, ',');
  // Coordinates outside the grid would land on other cells, a colour outside
  // the palettes would be read past them at every render.
  if (!in_range(f[0], 0, 255) || !in_range(f[1], 0, 255) || !in_range(f[2], 0, 255)) return;
  if (!in_range(f[6], 0, VUXEL_COLOURS - 1)) return;
  vuxel_cell c{};
  c.size_x = float(f[3]), c.size_y = float(f[4]), c.size_z = float(f[5]);
  c.obj = obj, c.col = f[6], c.id = f[7];
  vuxel_cell_put(vuxel_index(f[0], f[1], f[2]), c);
}

}  // namespace

void izo_save() {
  if (!vuxel.grid) return;
  const int fd = file_create("izosave.dat", 0, 1);
  if (fd < 0) return;
  std::string text;
  const vuxel_state& t = vuxel.templ;
  for (int e = 0; e < VUXEL_COLOURS; ++e)
    append(&text, "c,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\r\n", e, t.palette_a[e][0], t.palette_a[e][1], t.palette_a[e][2],
           t.palette_b[e][0], t.palette_b[e][1], t.palette_b[e][2], t.palette_c[e][0], t.palette_c[e][1],
           t.palette_c[e][2]);
  // One walk over the occupied rows sorts the cells by object, each list in
  // index order.
  std::vector<int32_t> cells[VUXEL_OBJECTS + 1];
  for (int32_t row = 0; row < VUXEL_ROWS; ++row) {
    if (!vuxel.row_cells[row]) continue;
    const vuxel_cell* c = vuxel.grid + int64_t(row) * VUXEL_SIDE;
    for (int32_t x = 0; x < VUXEL_SIDE; ++x)
      if (in_range(c[x].obj, 1, VUXEL_OBJECTS)) cells[c[x].obj].push_back(row * VUXEL_SIDE + x);
  }
  for (int32_t n = 1; n <= VUXEL_OBJECTS; ++n) {
    if (cells[n].empty()) continue;
    append(&text, "; ---------------- obj %d\r\n", n);
    append(&text, "o,%d\r\n", n);
    for (int32_t i : cells[n]) {
      const vuxel_cell& c = vuxel.grid[i];
      append(&text, "i,%d,%d,%d,%d,%d,%d,%d,%d\r\n", i & 255, (i >> 8) & 255, (i >> 16) & 255, trunc_i32(c.size_x),
             trunc_i32(c.size_y), trunc_i32(c.size_z), c.col, c.id);
      flush(fd, &text, 1 << 16);
    }
  }
  flush(fd, &text, 0);
  fs_close(fd);
}

// The file is opened before the grid is cleared: a missing file leaves the
// grid as it was.
void izo_load() {
  if (!vuxel.grid) return;
  asset_file in = asset_open("izoload.dat");
  if (in.fd < 0) return;
  vuxel_grid_clear();
  int32_t obj = 0;
  char line[k_line_max];
  while (file_read_line(&in, line, k_line_max, 0)) {
    switch (line[0]) {
      case 'c':
        load_palette_line(line);
        break;
      case 'o':
        obj = field_int(line, 1, ',');
        break;
      case 'i':
        if (obj != 0) load_cell_line(line, obj);
        break;
      default:
        break;
    }
  }
  asset_close(&in);
}
