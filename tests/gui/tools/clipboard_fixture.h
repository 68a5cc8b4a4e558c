#pragma once
// Shared by the clipboard tests over real sources: the picture-source
// fixture with picblur's one deferred picture and render loaded, and the
// clipboard tool loaded and attached.
#include "gui/tools/tools.h"
#include "mixer/frame.h"
#include "sources/picture/picblur.h"
#include "tests/sources/picture/source_fixture.h"

class ClipboardSourceTest : public src_test::SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    clipboard_reset();
    pack_tga("pictures\\n\\big.tga", 64, 48, true, [](int32_t x, int32_t y) { return src_test::place(x, y, 5); });
    pack_text("pictures\\n\\list.txt", "a big.tga\n");
    pack_text("pictures\\list.txt", "bank,0,n,noload\n");
    open_pack();
    load({"picblur", "render"});
    source_call rec;
    src_clipboard(MSG_LOAD, &rec);
    src_clipboard(MSG_ATTACH, &rec);
  }
  void TearDown() override {
    clipboard_reset();
    SourceTest::TearDown();
  }
  static int32_t picblur_users() { return picblur.entries[0].users.load(); }
};
