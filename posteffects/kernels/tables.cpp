#include "posteffects/kernels/tables.h"

uint8_t pfx_bilinear_weights[256][4];

void bilinear_weights_init() {
  // Single precision with exact intermediates: the same values as
  // floor(255 * (16 - fx) * (16 - fy) / 256) and its three siblings.
  for (int fy = 0; fy < 16; ++fy) {
    for (int fx = 0; fx < 16; ++fx) {
      float ufx = 1.0f - static_cast<float>(fx) / 16.0f;
      float ufy = 1.0f - static_cast<float>(fy) / 16.0f;
      uint8_t* w = pfx_bilinear_weights[fy * 16 + fx];
      w[0] = static_cast<uint8_t>(255.0f * ufy * ufx);
      w[1] = static_cast<uint8_t>(15.9375f * ufy * static_cast<float>(fx));
      w[2] = static_cast<uint8_t>(ufx * 15.9375f * static_cast<float>(fy));
      w[3] = static_cast<uint8_t>(static_cast<float>(fx) * (static_cast<float>(fy) * 0.99609375f));
    }
  }
}
