#include "gfx/files/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "core/base/log.h"
#include "gfx/files/tga.h"
#include "plat/fs.h"

namespace {

// Everything a read holds, on the heap: after a jump back from the error exit
// the locals of the reading frame are not to be trusted, this record is.
struct jpeg_job {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  std::jmp_buf jump;
  FILE* file;
  uint8_t* pixels;
  bool created;
};

void output_message(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  log_printf("JPEG Error: %s", text);
}

[[noreturn]] void jpeg_error_exit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  auto* job = reinterpret_cast<jpeg_job*>(cinfo);  // cinfo is the job's first member
  std::longjmp(job->jump, 1);
}

// The picture is allocated whole from the header, before a pixel is read,
// and libjpeg fills whatever a short file lacks; so the size is held to what
// the file's bytes can carry. Huffman-coded data spends at least one bit on
// each 8 x 8 block of the full-resolution component: 512 pixels a byte.
// Arithmetic coding packs more; it keeps to the bound of the stb reader.
constexpr int64_t JPEG_HUFFMAN_PIXELS_PER_BYTE = 512;
constexpr int64_t JPEG_ARITH_PIXELS_PER_BYTE = 8 * 1032;

// libjpeg's own memory: a progressive file holds the whole picture's
// coefficients (two bytes a sample) from the start of the decode. 256 MB
// holds them for a 7680 x 4320 picture with colour at full resolution; past
// it the decode fails (libjpeg here has no backing store) instead of
// growing. A backstop behind the size checks, which run first.
constexpr long JPEG_MAX_MEMORY = 256L << 20;

// Sides and pixels a file's header may name: checked on the header alone,
// before libjpeg sets up a decode of that size. False (logged) for a file to
// refuse.
bool jpeg_size_fits(const jpeg_decompress_struct& cinfo, const char* path, int64_t length) {
  const int64_t w = cinfo.image_width, h = cinfo.image_height;
  if (w > TGA_MAX_SIDE || h > TGA_MAX_SIDE) {
    log_printf("JPEG Error: %s names %lld x %lld pixels, beyond %d a side", path, static_cast<long long>(w),
               static_cast<long long>(h), TGA_MAX_SIDE);
    return false;
  }
  const int64_t per_byte = cinfo.arith_code ? JPEG_ARITH_PIXELS_PER_BYTE : JPEG_HUFFMAN_PIXELS_PER_BYTE;
  if (w * h > length * per_byte) {
    log_printf("JPEG Error: %s names %lld x %lld pixels, more than its %lld bytes hold", path,
               static_cast<long long>(w), static_cast<long long>(h), static_cast<long long>(length));
    return false;
  }
  return true;
}

void jpeg_job_release(jpeg_job* job) {
  if (job->created) jpeg_destroy_decompress(&job->cinfo);
  if (job->file) std::fclose(job->file);
  std::free(job->pixels);
  std::free(job);
}

// The largest of 8, 4 and 2 whose exact share of the picture still holds
// min_w x min_h, else 1 (no reduction asked, or none fits).
unsigned reduced_denominator(int64_t w, int64_t h, int32_t min_w, int32_t min_h) {
  if (min_w < 1 && min_h < 1) return 1;
  for (unsigned d = 8; d > 1; d /= 2)
    if (w >= int64_t{min_w} * d && h >= int64_t{min_h} * d) return d;
  return 1;
}

}  // namespace

int jpeg_load_file(const char* path, int32_t offset, picture* pic) {
  return jpeg_load_reduced(path, offset, pic, 0, 0, nullptr, nullptr);
}

int jpeg_load_reduced(const char* path, int32_t offset, picture* pic, int32_t min_w, int32_t min_h,
                      int32_t* full_w, int32_t* full_h) {
  auto* job = static_cast<jpeg_job*>(std::calloc(1, sizeof(jpeg_job)));
  if (!job) return 0;
  job->file = fs_fopen(path, "rb");
  if (!job->file || (offset && std::fseek(job->file, -static_cast<long>(offset), SEEK_END) != 0)) {
    jpeg_job_release(job);
    return 0;
  }
  job->cinfo.err = jpeg_std_error(&job->err);
  job->err.error_exit = jpeg_error_exit;
  job->err.output_message = output_message;
  if (setjmp(job->jump)) {
    jpeg_job_release(job);
    return 0;
  }
  jpeg_create_decompress(&job->cinfo);
  job->created = true;
  job->cinfo.mem->max_memory_to_use = JPEG_MAX_MEMORY;
  jpeg_stdio_src(&job->cinfo, job->file);
  jpeg_read_header(&job->cinfo, TRUE);
  if (!jpeg_size_fits(job->cinfo, path, offset ? offset : fs_file_length(path))) {
    jpeg_job_release(job);
    return 0;
  }
  job->cinfo.do_fancy_upsampling = FALSE;
  job->cinfo.quantize_colors = FALSE;
  // The file's own size decides what is refused, whatever the scale.
  const int64_t image_w = job->cinfo.image_width, image_h = job->cinfo.image_height;
  job->cinfo.scale_num = 1;
  job->cinfo.scale_denom = reduced_denominator(image_w, image_h, min_w, min_h);
  // Colour comes out as the picture's B, G, R, 255 bytes straight from
  // libjpeg-turbo's converter: the same values as its RGB output reordered.
  const bool rgb = job->cinfo.out_color_space == JCS_RGB && job->cinfo.num_components == 3;
  if (rgb) job->cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&job->cinfo);

  const int64_t w = job->cinfo.output_width, h = job->cinfo.output_height;
  const bool grey = job->cinfo.out_color_space == JCS_GRAYSCALE && job->cinfo.output_components == 1;
  if (!rgb && !grey) {
    jpeg_job_release(job);  // CMYK and the like
    return 0;
  }
  const int64_t pitch = w * (rgb ? 4 : 1);
  job->pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(pitch * h)));
  if (!job->pixels) {
    jpeg_job_release(job);
    return 0;
  }
  // Rows go straight into the picture, as many a call as libjpeg hands out.
  constexpr int ROWS_A_CALL = 16;
  while (job->cinfo.output_scanline < job->cinfo.output_height) {
    const int64_t y = job->cinfo.output_scanline;
    JSAMPROW rows[ROWS_A_CALL];
    const int64_t n = std::min<int64_t>(ROWS_A_CALL, h - y);
    for (int64_t i = 0; i < n; ++i) rows[i] = job->pixels + (y + i) * pitch;
    if (jpeg_read_scanlines(&job->cinfo, rows, static_cast<JDIMENSION>(n)) == 0) {
      jpeg_job_release(job);
      return 0;
    }
  }
  jpeg_finish_decompress(&job->cinfo);
  pic->pixels = job->pixels;
  pic->width = static_cast<int32_t>(w);
  pic->height = static_cast<int32_t>(h);
  pic->type = rgb ? PIC_32BIT : PIC_8BIT;
  pic->alpha_mode = 0;
  if (full_w) *full_w = static_cast<int32_t>(image_w);
  if (full_h) *full_h = static_cast<int32_t>(image_h);
  job->pixels = nullptr;
  jpeg_job_release(job);
  return 1;
}
