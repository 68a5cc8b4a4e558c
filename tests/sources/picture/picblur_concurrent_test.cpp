// Four decks on the picblur source render at once on four threads, two of
// them sharing one deferred picture that they load on their render workers,
// while selections, browsing and leaves reach them between frames.
#include <filesystem>
#include <fstream>

#include "gfx/files/gif_anim.h"
#include "sources/picture/early.h"
#include "sources/picture/picblur.h"
#include "tests/gfx/support/pictures.h"
#include "tests/sources/picture/source_fixture.h"
#include "tools/assetgen/assetgen.h"

namespace {

using namespace src_test;

class PicblurAtOnce : public SourceTest {
 protected:
  void SetUp() override {
    start(1280, 720);
    gifanim_reset();
  }
  void TearDown() override {
    gifanim_reset();
    finish();
  }
};

TEST_F(PicblurAtOnce, FourDecksSharingDeferredPictures) {
  auto px = [](int32_t x, int32_t y) { return place(x, y, x ^ y); };
  pack_tga("pictures\\main.tga", 1500, 900, true, px);
  pack_tga("pictures\\n\\shared.tga", 320, 240, true, px);
  pack_tga("pictures\\n\\other.tga", 640, 200, false, px);
  pack_text("pictures\\n\\list.txt", "s shared.tga\no other.tga\n");
  ASSERT_NE(gifanim_begin(64, 48, 0), nullptr);
  std::vector<uint32_t> frame(64 * 48, 0x00804020u);
  for (int f = 0; f < 3; ++f) ASSERT_NE(gifanim_add_frame(frame.data(), 5), nullptr);
  std::filesystem::create_directories("dat/pictures");
  ASSERT_EQ(gifanim_write("dat/pictures/anim.gif"), 1);
  gifanim_free();
  pack_text("pictures\\list.txt", "m main.tga\ng anim.gif\nbank,1,n,noload\n");
  open_pack();
  load({"picblur"});
  ASSERT_EQ(picblur.count, 4);
  for (int d = 0; d < 4; ++d) attach(d, "picblur");
  apply(0, "scale,100");
  apply(1, "pic,shared.tga");
  apply(2, "pic,shared.tga");
  apply(3, "pic,anim.gif");
  apply(1, "fire");

  constexpr int FRAMES = at_once_frames(600, 40);
  render_at_once(FRAMES, [&](int f) {
    rec_clock += 16;
    for (int d = 0; d < 4; ++d) step(d, 16);
    if (f % 25 == 10) apply(2, f % 50 == 10 ? "pic,other.tga" : "pic,shared.tga");
    if (f % 60 == 30) {
      slot_clear(1);
      attach(1, "picblur");
      apply(1, "pic,shared.tga");
    }
    if (f % 40 == 20) apply(0, "scale," + std::to_string(f % 256));
  });
  EXPECT_GE(picblur.entries[2].users.load(), 1);
  EXPECT_NE(picblur.entries[2].pic.pixels, nullptr);
}

// The generated data of the build (the "pelja" list with its noload bank),
// with a loaded bank, a browse folder and a GIF added as the shipped data
// holds them, through the start-up's loading. Four decks, two on the noload
// bank's picture, run the same loop as above for a few dozen frames.
TEST_F(PicblurAtOnce, FourDecksOnAShippedLikePack) {
  for (const assetgen_file* f = assetgen_files; f->pack_name; ++f) {
    std::vector<uint8_t> bytes = f->make();
    if (!std::strcmp(f->pack_name, "pictures\\pelja\\list.txt")) {
      const std::string more = "bank,2,trees\nf <browse> f\ng anim.gif\n";
      bytes.insert(bytes.end(), more.begin(), more.end());
    }
    items.push_back({f->pack_name, bytes, PACK_FORM_PACKED});
  }
  pack_text("pictures\\pelja\\trees\\list.txt", "t tree.tga\n");
  pack_tga("pictures\\pelja\\trees\\tree.tga", 700, 500, true, [](int32_t x, int32_t y) { return place(x, y, 9); });
  dat_file("pictures/pelja/f/a.jpg", fixture::jpeg(320, 240, JCS_RGB, 3, {0x11, 0x22, 0x33}));
  dat_gif("pictures/pelja/f/b.gif.jpg", 96, 64, 3);
  dat_file("pictures/pelja/f/c.jpg", fixture::jpeg(1400, 800, JCS_RGB, 3, {0x80, 0x80, 0x80}));
  dat_gif("pictures/pelja/anim.gif", 200, 120, 4);
  open_pack();
  ini_add_line("picblur_dir=pelja");
  load({"picblur"});
  EXPECT_FALSE(logged("source > picblur < skipping due to error"));
  EXPECT_EQ(source_rows[row_of("picblur")].state, SOURCE_LOADED);
  // The generated list's entries that resolve here, then the added bank's
  // picture, browse folder and GIF.
  ASSERT_EQ(picblur.count, 6);
  for (int d = 0; d < 4; ++d) attach(d, "picblur");
  apply(0, "pic,glow.tga");
  apply(1, "pic,dusk.tga");
  apply(2, "pic,dusk.tga");
  apply(3, "pic,anim.gif");
  apply(1, "fire");

  constexpr int FRAMES = at_once_frames(48, 20);
  render_at_once(FRAMES, [&](int f) {
    rec_clock += 16;
    for (int d = 0; d < 4; ++d) step(d, 16);
    if (f % 12 == 5) apply(2, f % 24 == 5 ? "pic,tree.tga" : "pic,dusk.tga");
    if (f % 16 == 8) {
      slot_clear(1);
      attach(1, "picblur");
      apply(1, "pic,dusk.tga");
    }
    if (f == 10)  // the browse folder
      for (int i = 0; i < picblur.count; ++i)
        if (picblur.entries[i].is_folder) picblur_select(state<picblur_state>(0), i);
    if (f > 10 && f % 6 == 0) picblur_browse(state<picblur_state>(0), 1);
    if (f % 10 == 3) apply(3, "scale," + std::to_string(f * 5 % 256));
  });
  int dusk = -1;
  for (int i = 0; i < picblur.count; ++i)
    if (!std::strcmp(picblur.entries[i].name, "dusk.tga")) dusk = i;
  ASSERT_GE(dusk, 0);
  EXPECT_EQ(picblur.entries[state<picblur_state>(0)->pic].is_folder, 1);
  EXPECT_EQ(picblur.entries[dusk].deferred, 1);
  EXPECT_GE(picblur.entries[dusk].users.load(), 1);
}

// The start-up's helper beside the load: it decodes only the pictures the
// load takes whole, each file once however many lines name it, none of a
// "noload" bank's (each bank line's own flag counts, a nested bank's too, a
// list named by a "noload" bank and a plain one gives both kinds, the
// "noload" lines then showing the picture the plain ones loaded whole), and
// reads the lists the load reads, up to the same bound. The load's entries
// are those of the load alone.
TEST_F(PicblurAtOnce, TheHelperDecodesWhatTheLoadTakesWhole) {
  auto fan = [](const std::string& line) {
    std::string s;
    for (int k = 0; k < 10; ++k) s += line;
    return s;
  };
  struct shape {
    const char* what;
    std::vector<std::pair<std::string, std::string>> lists;  // folder, text
    int32_t lists_read, whole, deferred, shared;  // entries of each kind
  };
  const shape shapes[] = {
      {"noload banks, nested and not",
       {{"", "a p.tga\nbank,1,n,noload\nbank,5,n\n"},
        {"n", "p p.tga\nq q.tga\nbank,2,nn,noload\nbank,3,plain\n"},
        {"nn", "r r.tga\nbank,4,plain\n"},
        {"plain", "s s.tga\n"}},
       1 + 2 * 4,
       4,  // pictures\p, plain\s, n\p and n\q, for the "noload" lines of n too
       1,  // nn\r
       6},
      {"lists naming the next ten times, six deep",
       {{"", fan("bank,7,l1\n")},
        {"l1", fan("bank,7,l2\n")},
        {"l2", fan("bank,7,l3\n")},
        {"l3", fan("bank,7,l4\n")},
        {"l4", fan("bank,7,l5\n")},
        {"l5", fan("bank,7,l6\n")},
        {"l6", "p p.tga\n"}},
       PICBLUR_LIST_READS,
       1,
       0,
       225},
  };
  for (const shape& sh : shapes) {
    SCOPED_TRACE(sh.what);
    auto load_with = [&](bool helper) {
      finish();
      start(W, H);
      items.clear();
      int tag = 0;
      for (const auto& [folder, text] : sh.lists) {
        const std::string at = folder.empty() ? "pictures\\" : "pictures\\" + folder + "\\";
        pack_text(at + "list.txt", text);
        for (const char* p : {"p", "q", "r", "s"}) {
          ++tag;
          pack_tga(at + p + ".tga", 3 + tag, 2 + tag % 5, true,
                   [tag](int32_t x, int32_t y) { return place(x, y, tag); });
        }
      }
      open_pack();
      ini_add_line("source_picblur");
      if (helper) sources_early_start();
      early_load_waits.store(helper);  // the helper's count is the figure looked at
      sources_init();
      early_load_waits.store(0);
      std::vector<std::string> r = log_messages();
      for (int32_t i = 0; i < picblur.count; ++i) {
        const picblur_entry& e = picblur.entries[i];
        r.push_back(std::string(e.path) + " " + std::to_string(e.bank) + " " + std::to_string(e.pic.width) + "x" +
                    std::to_string(e.pic.height) + " " + std::to_string(e.deferred) + (e.pic.pixels ? " pixels" : "") +
                    " " + std::to_string(e.shares));
      }
      return r;
    };
    const std::vector<std::string> alone = load_with(false);
    EXPECT_EQ(picblur.walk.lists_read, sh.lists_read);
    EXPECT_EQ(load_with(true), alone);
    int32_t whole = 0, deferred = 0, shared = 0;
    for (int32_t i = 0; i < picblur.count; ++i) {
      const picblur_entry& e = picblur.entries[i];
      (e.shares >= 0 ? shared : e.deferred ? deferred : whole) += 1;
    }
    EXPECT_EQ(whole, sh.whole);
    EXPECT_EQ(deferred, sh.deferred);
    EXPECT_EQ(shared, sh.shared);
    EXPECT_EQ(picblur.walk.lists_read, sh.lists_read);
    EXPECT_LE(picblur.early.lists_read, sh.lists_read);  // the load's end stops it
    EXPECT_EQ(picblur.early.decoded, whole);
    EXPECT_EQ(picblur.early.untaken, 0);
  }
}

}  // namespace
