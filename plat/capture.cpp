// The capture backend in use and the format table shared by the backends.
#include <linux/videodev2.h>

#include "plat/capture.h"

// Selects V4L2 as the initial backend and translates device pixel formats into the shared codes by
// searching a table that ends at code -1.
const capture_backend* capture_api = &capture_v4l2;

namespace {

struct format_row {
  uint32_t fourcc;
  int32_t code;
  int32_t bits;
};

const format_row format_rows[] = {
    {V4L2_PIX_FMT_YUYV, 1, 16},   {V4L2_PIX_FMT_UYVY, 3, 16},   {V4L2_PIX_FMT_YUV420, 2, 12},
    {V4L2_PIX_FMT_BGR24, 0, 24},  {V4L2_PIX_FMT_BGR32, 0, 32},  {V4L2_PIX_FMT_XBGR32, 0, 32},
    {V4L2_PIX_FMT_RGB555, 0, 16}, {0, -1, 0},
};

}  // namespace

void capture_classify(uint32_t fourcc, int32_t width, int32_t bytesperline, capture_format* f) {
  f->fourcc = fourcc;
  for (const format_row* r = format_rows; r->code >= 0; ++r)
    if (r->fourcc == fourcc) {
      f->code = r->code;
      f->bits = r->bits;
      return;
    }
  f->code = -1;
  // Unknown formats derive bits from the stride: 1280 bytes across 640 pixels give 16. The 64-bit
  // product avoids overflow.
  f->bits = width > 0 ? int32_t(int64_t(bytesperline) * 8 / width) : 0;
}
