/*
 * Gathers the picture readers and resamplers into one constant table and hands the core its
 * address.
 */
#include "gfx/files/readers.h"

#include "core/base/asset.h"
#include "gfx/files/jpeg.h"
#include "gfx/files/packed.h"
#include "gfx/files/stb.h"
#include "gfx/files/tga.h"
#include "gfx/raster/resample.h"

namespace {

// Entries bind by position, so their order must match picture_readers.
constexpr picture_readers kReaders = {
      tga_read,      tga_read_header,           pic_load_packed_tga,    pic_load_packed_stb,
      pic_load_stb,  pic_info_stb,              jpeg_load_file,         gfx_resample_bilinear_rgb,
      gfx_resample_bilinear8,  jpeg_load_reduced,
};

}  // namespace

// The table has static storage, so the pointer never dangles.
void pic_readers_connect() { asset_set_picture_readers(&kReaders); }
