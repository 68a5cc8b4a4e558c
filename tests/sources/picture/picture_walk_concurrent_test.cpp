// Picblur's start-up helper walks the lists as the load walks them: where
// the table fills, or the list reads run out, the helper stops where the
// load stops, and a helper whose names the load does not ask for holds no
// more than its budget of decoded pictures.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sources/picture/early.h"
#include "sources/picture/picblur.h"
#include "sources/production/tavrel.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

using PictureWalk = SourceTest;

std::string repeat_line(int n, const std::string& line) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

// Each shape loaded alone and with the helper: the same entries, and the
// helper decodes each file the load holds whole once and leaves none
// untaken. The pictures are 4 x 3 (the shapes are the issue, not the bytes).
TEST_F(PictureWalk, TheHelperStopsWhereTheLoadStops) {
  struct shape {
    const char* what;
    std::vector<std::pair<std::string, std::string>> lists;  // folder under "pictures\", text
    int32_t whole;  // entries with their pixels
  };
  std::string l8;
  for (int k = 1; k <= 247; ++k) l8 += "bank," + std::to_string(k) + ",e" + std::to_string(k) + "\n";
  std::vector<std::pair<std::string, std::string>> deep = {{"", "bank,1,l1\nbank,2,big\n"}};
  for (int d = 1; d < 8; ++d) deep.push_back({"l" + std::to_string(d), "bank,1,l" + std::to_string(d + 1) + "\n"});
  deep.push_back({"l8", l8});  // the lists it names are missing: each still counts as a read
  deep.push_back({"big", repeat_line(1000, "x p.tga\n")});
  const shape shapes[] = {
      {"pictures first (the control)", {{"", repeat_line(1024, "x p.tga\n") + "bank,1,nl,noload\n"}, {"nl", "x q.tga\n"}},
       1024},
      {"a noload bank fills the table first",
       {{"", "bank,1,nl,noload\n" + repeat_line(1024, "x p.tga\n")}, {"nl", repeat_line(1024, "x q.tga\n")}},
       0},
      {"browsed folders fill the table first", {{"", repeat_line(1000, "b <browse> none\n") + repeat_line(1000, "x p.tga\n")}},
       24},
      {"the list reads end in a chain nine deep", deep, 0},
  };
  for (const shape& sh : shapes) {
    SCOPED_TRACE(sh.what);
    auto load_with = [&](bool helper) {
      tavrel_reset();
      finish();
      start(W, H);
      items.clear();
      for (const auto& [folder, text] : sh.lists) {
        const std::string at = folder.empty() ? "pictures\\" : "pictures\\" + folder + "\\";
        pack_text(at + "list.txt", text);
        pack_tga(at + "p.tga", 4, 3, true, [](int32_t x, int32_t y) { return place(x, y, 1); });
        pack_tga(at + "q.tga", 3, 2, true, [](int32_t x, int32_t y) { return place(x, y, 2); });
      }
      open_pack();
      ini_add_line("source_picblur");
      if (helper) sources_early_start();
      // Every picture the helper can make comes from it: its count is the
      // figure looked at.
      early_load_waits.store(helper);
      sources_init();
      early_load_waits.store(0);
      std::vector<std::string> r;
      for (int32_t i = 0; i < picblur.count; ++i) {
        const picblur_entry& e = picblur.entries[i];
        r.push_back(std::string(e.path) + " " + std::to_string(e.bank) + " " + std::to_string(e.deferred) +
                    (e.pic.pixels ? " pixels" : ""));
      }
      return r;
    };
    const std::vector<std::string> alone = load_with(false);
    EXPECT_EQ(load_with(true), alone);
    // Entries shown whole, and the files behind them: an entry naming a
    // file again shares its picture, which the helper decodes once.
    int32_t whole = 0, files = 0;
    for (int32_t i = 0; i < picblur.count; ++i) {
      const picblur_entry* shown = picblur_pixels_of(i);
      const bool is_whole = shown->pic.pixels && !shown->deferred;
      whole += is_whole;
      files += is_whole && picblur.entries[i].shares < 0;
    }
    EXPECT_EQ(whole, sh.whole);
    EXPECT_EQ(files, sh.whole ? 1 : 0);
    EXPECT_EQ(picblur.early.decoded, files);
    EXPECT_EQ(picblur.early.untaken, 0);
  }
}

// Waits up to ten seconds for the helper to wait for the load or to end.
bool helper_settled(early_pictures* e) {
  for (int n = 0; n < 10000; ++n) {
    {
      std::lock_guard<std::mutex> l(e->lock);
      if ((e->waiting && e->held >= e->budget) || !e->running) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A helper naming pictures the load does not ask for decodes while what it
// holds untaken is under its budget, then waits: the load's asking for
// another name is answered at once, each picture taken lets it decode one
// more, and the end releases it waiting. With the load taking all it names,
// a budget of one picture still hands every picture over.
TEST_F(PictureWalk, TheHelperHoldsNoMoreThanItsBudgetAhead) {
  pack_text("w\\list.txt", repeat_line(6, "p.tga\n"));
  pack_tga("w\\p.tga", 8, 8, true, [](int32_t x, int32_t y) { return place(x, y, 3); });
  open_pack();
  constexpr int64_t PIC = 8 * 8 * 4;
  const list_rules rules{PICTURE_LIST_MAX, [](const char*, const list_node&, list_node*) { return list_line_kind::entry; }};
  const early_entry_name name = [](const char* line, const list_node&) { return std::string("w\\") + line; };
  const int64_t bytes = gfx_image_bytes.load();
  {
    early_pictures e;
    e.budget = 2 * PIC;
    early_pictures_start(&e, {"w\\list.txt", "w", 0, 0}, rules, name);
    ASSERT_TRUE(helper_settled(&e));
    EXPECT_EQ(e.waiting, 1);
    EXPECT_EQ(e.decoded, 2);
    picture pic{};
    EXPECT_FALSE(early_pictures_take(&e, "w\\other.tga", &pic));
    ASSERT_TRUE(early_pictures_take(&e, "w\\p.tga", &pic));
    EXPECT_EQ(pic.width, 8);
    free_loaded(&pic);
    ASSERT_TRUE(helper_settled(&e));
    EXPECT_EQ(e.decoded, 3);
    EXPECT_EQ(e.held_most, 2 * PIC);
    early_pictures_end(&e);
    EXPECT_EQ(e.untaken, 2);
  }
  EXPECT_EQ(gfx_image_bytes.load(), bytes);
  // The load below waits for the helper to name each picture, so that each
  // one comes from it.
  early_load_waits.store(1);
  {
    early_pictures e;
    e.budget = 1;
    early_pictures_start(&e, {"w\\list.txt", "w", 0, 0}, rules, name);
    for (int k = 0; k < 6; ++k) {
      picture pic{};
      ASSERT_TRUE(early_pictures_take(&e, "w\\p.tga", &pic)) << k;
      free_loaded(&pic);
    }
    early_pictures_end(&e);
    EXPECT_EQ(e.decoded, 6);
    EXPECT_EQ(e.held_most, PIC);
    EXPECT_EQ(e.untaken, 0);
  }
  // For a list whose lines share a file's picture, the helper decodes it
  // once: the load takes it at its first line and shares it after.
  {
    early_pictures e;
    early_pictures_start(&e, {"w\\list.txt", "w", 0, 0}, rules, name, true);
    picture pic{};
    ASSERT_TRUE(early_pictures_take(&e, "w\\p.tga", &pic));
    free_loaded(&pic);
    early_pictures_end(&e);
    EXPECT_EQ(e.decoded, 1);
    EXPECT_EQ(e.untaken, 0);
  }
  early_load_waits.store(0);
  // A helper held back makes nothing: the load is answered at once for
  // every name, and the helper passes by each one the load made itself.
  early_hold.store(1);
  {
    early_pictures e;
    early_pictures_start(&e, {"w\\list.txt", "w", 0, 0}, rules, name);
    for (int k = 0; k < 6; ++k) {
      picture pic{};
      EXPECT_FALSE(early_pictures_take(&e, "w\\p.tga", &pic)) << k;
    }
    early_hold.store(0);
    early_pictures_end(&e);
    EXPECT_EQ(e.decoded, 0);
    EXPECT_EQ(e.claims, 6);
    EXPECT_EQ(e.untaken, 0);
  }
  EXPECT_EQ(gfx_image_bytes.load(), bytes);
}

}  // namespace
