#pragma once
// The crypto tests: the source frame at a chosen size, a data pack of the
// source's own pictures (a key picture of placeholder bytes from a fixed
// seed, never key material) and the module clean before and after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/crt.h"
#include "core/config/ini.h"
#include "plat/timer.h"
#include "sources/production/crypto.h"
#include "sources/production/sources.h"
#include "sources/production/tavrel.h"
#include "tests/gfx/support/pictures.h"
#include "tests/sources/picture/source_fixture.h"

namespace crypto_test {

// The key picture: 16 x 16 grey bytes, each 0 or 1 drawn with a fixed seed.
inline std::vector<uint8_t> key_bytes() {
  std::vector<uint8_t> b(256);
  crt_srand(4242);
  for (uint8_t& v : b) v = uint8_t(crt_rand() % 2);
  return b;
}

class CryptoTest : public src_test::SourceTest {
 protected:
  void SetUp() override { start_at(W, H); }
  void TearDown() override { stop(); }

  void start_at(int32_t w, int32_t h) {
    start(w, h);
    crypto_reset();
    timer_fake_on(1000);
  }
  void stop() {
    timer_fake_off();
    crypto_reset();
    tavrel_reset();  // the start-up loads it in every run
    finish();
  }

  // Packs the five pictures of message 0 (the key picture as key_bytes)
  // and loads the source.
  void ready() {
    const std::vector<uint8_t> key = key_bytes();
    for (const char* name : {"crypto\\dot.png", "crypto\\minus.png", "crypto\\signs.png", "crypto\\ltcc.png"})
      items.push_back({name, fixture::png(4, 4, 4, fixture::bytes(64, 255)), PACK_FORM_PACKED});
    pack_tga("crypto\\ltcpriv.tga", 16, 16, false, [&key](int32_t x, int32_t y) { return key[size_t(y) * 16 + x]; });
    open_pack();
    load({"crypto"});
  }
  // Loads and places the source in deck 0.
  void ready_deck() {
    ready();
    attach(0, "crypto");
  }
  crypto_state& st() { return *state<crypto_state>(0); }
  crypto_state& templ() { return crypto.crypto_template; }
  int32_t lines_logged(const std::string& prefix) const {
    int32_t n = 0;
    for (const std::string& m : log_messages()) n += m.rfind(prefix, 0) == 0;
    return n;
  }
};

}  // namespace crypto_test
