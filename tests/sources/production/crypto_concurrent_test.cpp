// The crypto source on render threads: four decks draw the same puzzle at
// once while the engine thread walks, advances the graph and applies level
// lines between frames.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/sources/production/crypto_fixture.h"

namespace {

using crypto_test::CryptoTest;

TEST_F(CryptoTest, FourDecksDrawThePuzzleWhileTheWalkKeysRun) {
  ready();
  for (int d = 0; d < 4; ++d) attach(d, "crypto");
  render(0);
  const std::vector<uint32_t> alone(out[0].begin(), out[0].begin() + W * H);
  render_at_once(at_once_frames(16, 4), [&](int f) {
    key(f % 4, f % 3 == 2 ? 'S' : ' ');
    apply(f % 4, "green," + std::to_string(f));
  });
  for (int d = 0; d < 4; ++d)
    EXPECT_TRUE(std::equal(alone.begin(), alone.end(), out[d].begin())) << d;
  EXPECT_TRUE(logged("pos: 1"));
}

}  // namespace
