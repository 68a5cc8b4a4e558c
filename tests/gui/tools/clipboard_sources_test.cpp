// Pastes between decks that hold sources with per-deck holds: picblur's
// shared pictures and render's history users stay counted by the decks
// that hold them, and nothing is read after its release.
#include "tests/gui/tools/clipboard_fixture.h"

namespace {

using namespace src_test;

class ClipboardSources : public ClipboardSourceTest {
 protected:
  // Every target deck takes copied deck `from`.
  static void paste_all_from(uint8_t from) {
    for (int d = 0; d < 4; ++d) {
      clipboard_template.paste_src[d] = 1;
      clipboard_template.src_from[d] = from;
    }
    clipboard_menu(1);
    clipboard_frame();
    clipboard_paste_pending = 0;
  }
};

TEST_F(ClipboardSources, HoldsFollowTheDecksThatHoldTheSource) {
  attach(0, "render");
  attach(1, "picblur");
  render(1);
  ASSERT_NE(picblur.entries[0].pic.pixels, nullptr);
  ASSERT_EQ(picblur_users(), 1);
  ASSERT_EQ(history_users, 1);
  clipboard_menu(0);

  // Deck 1's picblur into every deck, itself included.
  paste_all_from(1);
  EXPECT_EQ(picblur_users(), 4);
  EXPECT_EQ(history_users, 0);
  for (int d = 0; d < 4; ++d) render(d);
  EXPECT_EQ(picblur_users(), 4);

  // Deck 0's render into every deck: the picture goes with its last hold.
  paste_all_from(0);
  EXPECT_EQ(picblur_users(), 0);
  EXPECT_EQ(picblur.entries[0].pic.pixels, nullptr);
  EXPECT_EQ(history_users, 4);
  for (int d = 0; d < 4; ++d) render(d);
  for (int d = 0; d < 4; ++d) slot_clear(d);
  EXPECT_EQ(history_users, 0);
}

}  // namespace
