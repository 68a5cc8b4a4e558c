#pragma once
// The picture readers with each file read counted: every reader's call that
// reads a whole file, and each GIF read (its block arrays grow from nothing,
// the same count every read). Tests set counting_readers as the readers
// (asset_set_picture_readers) and compare files_read() around a load.
#include <atomic>
#include <cstdint>

#include "core/base/asset.h"
#include "gfx/files/gif.h"
#include "gfx/files/jpeg.h"
#include "gfx/files/packed.h"
#include "gfx/files/stb.h"
#include "gfx/files/tga.h"
#include "gfx/raster/resample.h"

namespace src_test {

inline std::atomic<int64_t> picture_reads{0};
template <auto Reader>
struct counted;
template <class R, class... A, R (*Reader)(A...)>
struct counted<Reader> {
  static R read(A... a) {
    ++picture_reads;
    return Reader(a...);
  }
};
inline constexpr picture_readers counting_readers = {
    counted<tga_read>::read,       tga_read_header,         counted<pic_load_packed_tga>::read,
    counted<pic_load_packed_stb>::read, counted<pic_load_stb>::read, pic_info_stb,
    counted<jpeg_load_file>::read, gfx_resample_bilinear_rgb, gfx_resample_bilinear8,
    counted<jpeg_load_reduced>::read,
};
inline int64_t files_read() { return picture_reads.load() + gif_array_growths.load(); }

}  // namespace src_test
