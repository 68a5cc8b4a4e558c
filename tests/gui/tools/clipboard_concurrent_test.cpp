// Copies and pastes between frames while the four decks render at once on
// their own threads, with picblur and render sources moving between decks.
#include "tests/gui/tools/clipboard_fixture.h"

namespace {

using namespace src_test;

class ClipboardConcurrent : public ClipboardSourceTest {};

TEST_F(ClipboardConcurrent, PastesBetweenFramesKeepTheHoldsCounted) {
  attach(0, "render");
  attach(1, "picblur");
  attach(2, "picblur");
  render(1);
  clipboard_menu(0);
  // Every fourth frame one deck takes another copied deck's source; a new
  // copy is taken every eighth frame.
  render_at_once(at_once_frames(48, 16), [](int f) {
    clipboard_template = clipboard_state{0, {0, 1, 2, 3}, {0, 1, 2, 3}, 0, {}, {}};
    if (f % 8 == 7) clipboard_menu(0);
    if (f % 4 != 3) return;
    const int to = (f / 4) % 4;
    clipboard_template.paste_src[to] = 1;
    clipboard_template.src_from[to] = uint8_t((to + 1 + f / 16) % 4);
    clipboard_menu(1);
    clipboard_frame();
    clipboard_paste_pending = 0;
  });
  int32_t picblur_decks = 0, render_decks = 0;
  for (int d = 0; d < 4; ++d) {
    picblur_decks += deck_slots[d].source == row_of("picblur");
    render_decks += deck_slots[d].source == row_of("render");
  }
  EXPECT_EQ(history_users, render_decks);
  EXPECT_EQ(picblur.entries[0].users.load(), picblur_decks);
  for (int d = 0; d < 4; ++d) slot_clear(d);
  EXPECT_EQ(history_users, 0);
  EXPECT_EQ(picblur.entries[0].users.load(), 0);
}

}  // namespace
