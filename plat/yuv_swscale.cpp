// The capture formats through libswscale, one cached context.
extern "C" {
#include <libswscale/swscale.h>
}

#include "plat/yuv_swscale.h"

namespace {

// Shared by all conversions and kept between calls, so calls must not overlap one another or
// swscale_release().
SwsContext* context = nullptr;

AVPixelFormat source_format(int32_t code, int32_t bits) {
  if (code == 1) return AV_PIX_FMT_YUYV422;
  if (code == 3) return AV_PIX_FMT_UYVY422;
  if (code == 2) return AV_PIX_FMT_YUV420P;
  if (code == 0 && bits == 24) return AV_PIX_FMT_BGR24;
  if (code == 0 && bits == 16) return AV_PIX_FMT_RGB555LE;
  return AV_PIX_FMT_NONE;
}

}  // namespace

int swscale_to_bgr32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t code, int32_t bits) {
  const AVPixelFormat from = source_format(code, bits);
  if (from == AV_PIX_FMT_NONE) return -1;
  // Reuses the context while sizes and formats match, otherwise frees it and makes a new one; the
  // result must therefore replace the old pointer.
  context = sws_getCachedContext(context, width, height, from, width, height, AV_PIX_FMT_BGR0, SWS_POINT, nullptr,
                                 nullptr, nullptr);
  if (!context) return -1;
  const uint8_t* planes[4] = {src, nullptr, nullptr, nullptr};
  int strides[4] = {0, 0, 0, 0};
  if (code == 2) {
    // The planes lie back to back: at 320x240 the second starts at byte 76800 and the third at
    // 96000.
    planes[1] = src + int64_t(width) * height;
    planes[2] = planes[1] + int64_t(width / 2) * (height / 2);
    strides[0] = width, strides[1] = strides[2] = width / 2;
  } else {
    // Rows are taken as packed, without padding: width 320 gives 960 bytes at 24 bits and 640 at
    // 16 bits or for packed YUV.
    strides[0] = width * (code == 0 ? bits / 8 : 2);
  }
  uint8_t* out[4] = {dst, nullptr, nullptr, nullptr};
  const int out_strides[4] = {width * 4, 0, 0, 0};
  // sws_scale returns the number of rows written, so a short result counts as failure.
  return sws_scale(context, planes, strides, 0, height, out, out_strides) == height ? 0 : -1;
}

void swscale_release() {
  sws_freeContext(context);
  context = nullptr;
}
