// Glyph cells: one read pass summing the cell's channels, one write pass
// expanding the glyph rows bit by bit.
#include "posteffects/kernels/font.h"

#include "gfx/picture.h"

namespace {

// Ink of pixel i in row j of the glyph starting at g.
template <int W>
inline bool ink(const uint8_t* g, int j, int i) {
  // Glyph rows are W / 8 bytes with the leftmost pixel in the top bit. For W = 16, j = 2, i = 9
  // this reads byte 5, bit 6.
  return (g[j * (W / 8) + i / 8] >> (7 - (i & 7))) & 1;
}

// SHIFT must be the base-2 logarithm of W * H, as it stands in for the division by the cell's
// pixel count; W must be a multiple of 8.
template <int W, int H, int SHIFT, bool MIX>
void font_cells(uint32_t* frame, const uint8_t* bits, const uint8_t* map) {
  if (!frame || !bits || !map) return;
  // Only whole cells are counted, so leftover columns at the right and rows at the bottom keep
  // their pixels.
  const int64_t fw = gfx_frame_width, cols = gfx_frame_width / W, rows = gfx_frame_height / H;
  constexpr int64_t glyph_bytes = (W / 8) * H;
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t c = 0; c < cols; ++c) {
      uint32_t* cell = frame + r * H * fw + c * W;
      // The sums are complete before any pixel of the cell is overwritten, which lets the frame
      // serve as both source and target. The largest, 256 * 255, fits easily.
      uint32_t sb = 0, sg = 0, sr = 0;
      for (int j = 0; j < H; ++j) {
        const uint32_t* row = cell + j * fw;
        for (int i = 0; i < W; ++i) sb += row[i] & 255, sg += row[i] >> 8 & 255, sr += row[i] >> 16 & 255;
      }
      const uint32_t ab = sb >> SHIFT, ag = sg >> SHIFT, ar = sr >> SHIFT;
      if (!MIX) {
        // The mean is at most 255, so map needs 256 entries, and bits must reach the highest glyph
        // number in it. Glyph 5 of a 16 x 16 font starts at byte 160.
        const uint8_t* g = bits + map[(ar + ag + ab) / 3] * glyph_bytes;
        const uint32_t colour = ar << 16 | ag << 8 | ab;
        for (int j = 0; j < H; ++j) {
          uint32_t* row = cell + j * fw;
          for (int i = 0; i < W; ++i) row[i] = ink<W>(g, j, i) ? colour : 0;
        }
      } else {
        // Each channel picks its own glyph by its own mean, so the three shapes can differ and
        // their colours combine where the ink overlaps.
        const uint8_t* gb = bits + map[ab] * glyph_bytes;
        const uint8_t* gg = bits + map[ag] * glyph_bytes;
        const uint8_t* gr = bits + map[ar] * glyph_bytes;
        for (int j = 0; j < H; ++j) {
          uint32_t* row = cell + j * fw;
          for (int i = 0; i < W; ++i)
            row[i] = (row[i] & 0xFF000000u) | (ink<W>(gr, j, i) ? ar << 16 : 0) | (ink<W>(gg, j, i) ? ag << 8 : 0) |
                     (ink<W>(gb, j, i) ? ab : 0);
        }
      }
    }
}

}  // namespace

void font_luma_8x8(uint32_t* f, const uint8_t* b, const uint8_t* m) { font_cells<8, 8, 6, false>(f, b, m); }
void font_luma_8x16(uint32_t* f, const uint8_t* b, const uint8_t* m) { font_cells<8, 16, 7, false>(f, b, m); }
void font_luma_16x16(uint32_t* f, const uint8_t* b, const uint8_t* m) { font_cells<16, 16, 8, false>(f, b, m); }
void font_mix_8x8(uint32_t* f, const uint8_t* b, const uint8_t* m) { font_cells<8, 8, 6, true>(f, b, m); }
void font_mix_8x16(uint32_t* f, const uint8_t* b, const uint8_t* m) { font_cells<8, 16, 7, true>(f, b, m); }
void font_mix_16x16(uint32_t* f, const uint8_t* b, const uint8_t* m) { font_cells<16, 16, 8, true>(f, b, m); }
