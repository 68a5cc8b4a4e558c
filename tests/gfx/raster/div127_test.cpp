#include "gfx/raster/div127.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// One vector's lanes through each helper.
void lanes_sse2(const uint16_t* in, uint16_t* out) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), gfx_div127_sse2(x));
}
__attribute__((target("avx2"))) void lanes_avx2(const uint16_t* in, uint16_t* out) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), gfx_div127_avx2(x));
}

// Every 16-bit lane value through one helper, width lanes a call.
std::vector<uint16_t> quotients(void (*lanes)(const uint16_t*, uint16_t*), uint32_t width) {
  std::vector<uint16_t> x(65536), q(65536);
  for (uint32_t i = 0; i < 65536; ++i) x[i] = uint16_t(i);
  for (uint32_t i = 0; i < 65536; i += width) lanes(&x[i], &q[i]);
  return q;
}

// The quotient is floor(x / 127) over the whole range the callers use (a
// byte times a weight up to 128: 255 x 128) and on to 33653; 33654 is the
// first lane value it misses, so the range the header states is the true
// one. Both widths give the same lanes.
TEST(Div127, IsTheFlooredQuotientUpToItsStatedBound) {
  const std::vector<uint16_t> sse2 = quotients(lanes_sse2, 8);
  for (uint32_t x = 0; x <= 33653; ++x) ASSERT_EQ(sse2[x], x / 127) << x;
  EXPECT_NE(sse2[33654], 33654 / 127);
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
  EXPECT_EQ(quotients(lanes_avx2, 16), sse2);
}

}  // namespace
