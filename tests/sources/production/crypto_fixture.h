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
    pack_exodus();
    const std::vector<uint8_t> key = key_bytes();
    for (const char* name : {"crypto\\dot.png", "crypto\\minus.png", "crypto\\signs.png", "crypto\\ltcc.png"})
      items.push_back({name, fixture::png(4, 4, 4, fixture::bytes(64, 255)), PACK_FORM_PACKED});
    pack_tga("crypto\\ltcpriv.tga", 16, 16, false, [&key](int32_t x, int32_t y) { return key[size_t(y) * 16 + x]; });
    open_pack();
    load({"crypto"});
  }
  // Packs the 33 exodus sprites: 4 x 4 opaque pictures of sprite_colour,
  // the terrain 8 x 8, the stage-end picture 4 x 2.
  static uint32_t sprite_colour(int32_t i) { return 0x00101010u + uint32_t(i) * 0x00070503u; }
  void pack_exodus() {
    const char* const fixed[9] = {"exodus",       "exodus_",       "exodus__",       "exodus_shot2",  "exodus2",
                                  "exodus2_",     "exodus2_shot",  "exodus2_shot2",  "exodus_terrain"};
    std::vector<std::string> names(fixed, fixed + 9);
    for (int k = 1; k <= 16; ++k) names.push_back("explozia" + std::to_string(k));
    for (int k = 1; k <= 7; ++k) names.push_back("exodus_shot_blast" + std::to_string(k));
    names.push_back("exodus_stage_end");
    for (int32_t i = 0; i < int32_t(names.size()); ++i) {
      const int32_t w = i == 8 ? 8 : 4, h = i == 8 ? 8 : i == 32 ? 2 : 4;
      fixture::bytes px;
      for (int32_t p = 0; p < w * h; ++p) {
        const uint32_t c = sprite_colour(i);
        px.insert(px.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
      }
      items.push_back({"crypto\\" + names[size_t(i)] + ".png", fixture::png(w, h, 4, px), PACK_FORM_PACKED});
    }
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
