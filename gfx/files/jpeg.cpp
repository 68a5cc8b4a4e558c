#include "gfx/files/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "core/base/log.h"
#include "gfx/files/tga.h"
#include "plat/fs.h"

namespace {

// The decoder's source: the picture's own bytes of the file and no more, so
// a pack entry ends where the entry does, whatever the pack holds after it.
struct jpeg_bytes_source {
  jpeg_source_mgr pub;
  int64_t left;  // bytes of the picture not yet handed to libjpeg
  bool started;
  JOCTET buffer[4096];
};

// Everything a read holds, on the heap: after a jump back from the error exit
// the locals of the reading frame are not to be trusted, this record is.
struct jpeg_job {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  std::jmp_buf jump;
  FILE* file;
  uint8_t* pixels;
  bool created;
  jpeg_bytes_source src;
  const char* path;
};

jpeg_job* job_of(j_common_ptr cinfo) {
  return reinterpret_cast<jpeg_job*>(cinfo);  // cinfo is the job's first member
}

void source_start(j_decompress_ptr) {}
void source_end(j_decompress_ptr) {}

// As libjpeg's own file source: a file that ends early is warned about and
// ended with an end-of-image marker, so the rest of the picture is filled.
boolean source_fill(j_decompress_ptr cinfo) {
  jpeg_job* job = job_of(reinterpret_cast<j_common_ptr>(cinfo));
  jpeg_bytes_source& src = job->src;
  const size_t want = static_cast<size_t>(std::min<int64_t>(src.left, sizeof src.buffer));
  size_t got = want ? std::fread(src.buffer, 1, want, job->file) : 0;
  src.left -= static_cast<int64_t>(got);
  if (got == 0) {
    if (!src.started) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src.buffer[0] = 0xFF;
    src.buffer[1] = JPEG_EOI;
    got = 2;
  }
  src.started = true;
  src.pub.next_input_byte = src.buffer;
  src.pub.bytes_in_buffer = got;
  return TRUE;
}

void source_skip(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr& pub = *cinfo->src;
  if (count <= 0) return;
  while (static_cast<size_t>(count) > pub.bytes_in_buffer) {
    count -= static_cast<long>(pub.bytes_in_buffer);
    source_fill(cinfo);
  }
  pub.next_input_byte += count;
  pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void source_attach(jpeg_job* job, int64_t length) {
  jpeg_bytes_source& src = job->src;
  src.pub.init_source = source_start;
  src.pub.fill_input_buffer = source_fill;
  src.pub.skip_input_data = source_skip;
  src.pub.resync_to_restart = jpeg_resync_to_restart;
  src.pub.term_source = source_end;
  src.left = length;
  job->cinfo.src = &src.pub;
}

void output_message(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  log_printf("JPEG Error: %s", text);
}

// A decode that outgrows the memory its header was given says so: the size
// checks passed it, the memory check refused it.
[[noreturn]] void jpeg_error_exit(j_common_ptr cinfo) {
  jpeg_job* job = job_of(cinfo);
  const int code = cinfo->err->msg_code;
  if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    log_printf("JPEG Error: %s names %lld x %lld pixels, more than %lld bytes of decoder memory hold (%s)",
               job->path, static_cast<long long>(job->cinfo.image_width),
               static_cast<long long>(job->cinfo.image_height),
               static_cast<long long>(cinfo->mem->max_memory_to_use), text);
  } else {
    (*cinfo->err->output_message)(cinfo);
  }
  std::longjmp(job->jump, 1);
}

// The picture is allocated whole from the header, before a pixel is read,
// and libjpeg fills whatever a short file lacks; so the size is held to what
// the file's bytes can carry. Huffman-coded data spends at least one bit on
// each 8 x 8 block of the full-resolution component: 512 pixels a byte.
// Arithmetic coding packs more; it keeps to the bound of the stb reader.
constexpr int64_t JPEG_HUFFMAN_PIXELS_PER_BYTE = 512;
constexpr int64_t JPEG_ARITH_PIXELS_PER_BYTE = 8 * 1032;

// libjpeg's own memory beside the coefficients: its tables, pools and the
// few block rows of samples it works on (at most 4 x 8 lines a row, three
// rows held for the context around a row and the upsampling's own). Until
// the header has passed the size checks this is all it gets; libjpeg here
// has no backing store, so a decode that wants more fails instead of
// growing.
constexpr int64_t JPEG_WORKING_BYTES = 16L << 20;
constexpr int64_t JPEG_WORKING_LINES = 4 * 8 * 4;

// What a decode of the header's picture may take. A progressive or
// multi-scan file holds every coefficient of the picture from the start of
// the decode: each component's blocks, padded to whole sampling units, of
// 64 two-byte coefficients each. The sampling is the header's (libjpeg has
// worked it out by the end of jpeg_read_header).
int64_t jpeg_decode_memory(const jpeg_decompress_struct& cinfo) {
  int64_t bytes = JPEG_WORKING_BYTES;
  const int64_t max_h = std::max(cinfo.max_h_samp_factor, 1), max_v = std::max(cinfo.max_v_samp_factor, 1);
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    const int64_t hs = std::max(comp.h_samp_factor, 1), vs = std::max(comp.v_samp_factor, 1);
    const int64_t bw = (int64_t{cinfo.image_width} * hs + max_h * DCTSIZE - 1) / (max_h * DCTSIZE);
    const int64_t bh = (int64_t{cinfo.image_height} * vs + max_v * DCTSIZE - 1) / (max_v * DCTSIZE);
    const int64_t blocks = (bw + hs - 1) / hs * hs * ((bh + vs - 1) / vs * vs);
    bytes += blocks * int64_t{sizeof(JBLOCK)} + JPEG_WORKING_LINES * bw * DCTSIZE;
  }
  return bytes;
}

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

int jpeg_load_file(const char* path, int32_t offset, int32_t size, picture* pic) {
  return jpeg_load_reduced(path, offset, size, pic, 0, 0, nullptr, nullptr);
}

int jpeg_load_reduced(const char* path, int32_t offset, int32_t size, picture* pic, int32_t min_w, int32_t min_h,
                      int32_t* full_w, int32_t* full_h) {
  // A part of a file holds the picture whole or not at all.
  if (offset && (size < 1 || size > offset)) return 0;
  const int64_t length = offset ? size : fs_file_length(path);
  if (length < 0) return 0;
  auto* job = static_cast<jpeg_job*>(std::calloc(1, sizeof(jpeg_job)));
  if (!job) return 0;
  job->path = path;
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
  job->cinfo.mem->max_memory_to_use = JPEG_WORKING_BYTES;
  source_attach(job, length);
  jpeg_read_header(&job->cinfo, TRUE);
  if (!jpeg_size_fits(job->cinfo, path, length)) {
    jpeg_job_release(job);
    return 0;
  }
  // Colour or grey; CMYK and the like are refused before their decode is
  // set up, so what it would hold is never allocated.
  const bool rgb = job->cinfo.out_color_space == JCS_RGB && job->cinfo.num_components == 3;
  const bool grey = job->cinfo.out_color_space == JCS_GRAYSCALE && job->cinfo.num_components == 1;
  if (!rgb && !grey) {
    jpeg_job_release(job);
    return 0;
  }
  // Past the checks the picture's size is tied to its bytes, so its decode
  // gets what that size needs, as a baseline file of that size would.
  job->cinfo.mem->max_memory_to_use = static_cast<long>(jpeg_decode_memory(job->cinfo));
  job->cinfo.do_fancy_upsampling = FALSE;
  job->cinfo.quantize_colors = FALSE;
  // The file's own size decides what is refused, whatever the scale.
  const int64_t image_w = job->cinfo.image_width, image_h = job->cinfo.image_height;
  job->cinfo.scale_num = 1;
  job->cinfo.scale_denom = reduced_denominator(image_w, image_h, min_w, min_h);
  // Colour comes out as the picture's B, G, R, 255 bytes straight from
  // libjpeg-turbo's converter: the same values as its RGB output reordered.
  if (rgb) job->cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&job->cinfo);

  const int64_t w = job->cinfo.output_width, h = job->cinfo.output_height;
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
