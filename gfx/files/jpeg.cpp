#include "gfx/files/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  uint8_t* row;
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

void jpeg_job_release(jpeg_job* job) {
  if (job->created) jpeg_destroy_decompress(&job->cinfo);
  if (job->file) std::fclose(job->file);
  std::free(job->row);
  std::free(job->pixels);
  std::free(job);
}

}  // namespace

int jpeg_load_file(const char* path, int32_t offset, picture* pic) {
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
  jpeg_stdio_src(&job->cinfo, job->file);
  jpeg_read_header(&job->cinfo, TRUE);
  job->cinfo.do_fancy_upsampling = FALSE;
  job->cinfo.quantize_colors = FALSE;
  jpeg_start_decompress(&job->cinfo);

  const J_COLOR_SPACE space = job->cinfo.out_color_space;
  const int64_t w = job->cinfo.output_width, h = job->cinfo.output_height;
  const int comps = job->cinfo.output_components;
  const bool rgb = space == JCS_RGB && comps == 3;
  const bool grey = space == JCS_GRAYSCALE && comps == 1;
  if ((!rgb && !grey) || w > TGA_MAX_SIDE || h > TGA_MAX_SIDE) {
    jpeg_job_release(job);  // CMYK and the like
    return 0;
  }
  const int64_t length = offset ? offset : fs_file_length(path);
  const int64_t per_byte = job->cinfo.arith_code ? JPEG_ARITH_PIXELS_PER_BYTE : JPEG_HUFFMAN_PIXELS_PER_BYTE;
  if (w * h > length * per_byte) {
    log_printf("JPEG Error: %s names %lld x %lld pixels, more than its %lld bytes hold", path,
               static_cast<long long>(w), static_cast<long long>(h), static_cast<long long>(length));
    jpeg_job_release(job);
    return 0;
  }
  job->pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w * h * (rgb ? 4 : 1))));
  job->row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w * comps)));
  if (!job->pixels || !job->row) {
    jpeg_job_release(job);
    return 0;
  }
  while (job->cinfo.output_scanline < job->cinfo.output_height) {
    int64_t y = job->cinfo.output_scanline;
    JSAMPROW rows[1] = {job->row};
    if (jpeg_read_scanlines(&job->cinfo, rows, 1) != 1) {
      jpeg_job_release(job);
      return 0;
    }
    if (grey) {
      std::memcpy(job->pixels + y * w, job->row, static_cast<size_t>(w));
      continue;
    }
    uint8_t* dst = job->pixels + y * w * 4;
    for (int64_t x = 0; x < w; ++x, dst += 4) {
      dst[0] = job->row[x * 3 + 2];
      dst[1] = job->row[x * 3 + 1];
      dst[2] = job->row[x * 3];
      dst[3] = 255;
    }
  }
  jpeg_finish_decompress(&job->cinfo);
  pic->pixels = job->pixels;
  pic->width = static_cast<int32_t>(w);
  pic->height = static_cast<int32_t>(h);
  pic->type = rgb ? PIC_32BIT : PIC_8BIT;
  pic->alpha_mode = 0;
  job->pixels = nullptr;
  jpeg_job_release(job);
  return 1;
}
