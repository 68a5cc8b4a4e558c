// The alfapic, picblur and noise pictures made by helpers beside the
// start-up, handed to the sources' loads.
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "sources/picture/early.h"
#include "sources/picture/picblur.h"
#include "sources/production/tavrel.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

using PicturesEarly = SourceTest;

// Lets a started helper run as far ahead as it goes (to its list's end, or
// until it waits for the load), then has the load wait for every picture
// the helper can make instead of making it itself.
void run_ahead(early_pictures* e) {
  for (;;) {
    std::unique_lock<std::mutex> l(e->lock);
    if (!e->running || e->waiting) break;
    e->moved.wait_for(l, std::chrono::milliseconds(10));
  }
  early_load_waits.store(1);
}

// The helpers' pictures are the ones the loads make themselves, with the
// same messages and byte counts: pictures the helpers cannot vouch for
// (missing, broken, an empty line's, named where the load looks elsewhere)
// are loaded as before; a helper never taken is joined and released by the
// reset.
TEST_F(PicturesEarly, DecodedPicturesAreTheLoadsOwn) {
  auto fill_pack = [&] {
    items.clear();
    pack_text("alfapic\\list.txt", "disc.tga\nmissing.tga\ngrey.tga\nbroken.tga\n\ndisc.tga\n");
    pack_tga("alfapic\\disc.tga", W / 2, H / 3, true, [](int32_t x, int32_t y) { return place(x, y, 1); });
    pack_tga("alfapic\\grey.tga", 9, 7, false, [](int32_t x, int32_t y) { return place(x, y, 2); });
    items.push_back({"alfapic\\broken.tga", {0, 0, 2, 0, 0}, PACK_FORM_PACKED});
    pack_text("pictures\\list.txt", "# c\na glow.tga\nbank,1,dusk\nb gone.tga\nc Glow.TGA\n");
    pack_tga("pictures\\glow.tga", W + 3, H - 5, true, [](int32_t x, int32_t y) { return place(x, y, 3); });
    pack_text("pictures\\dusk\\list.txt", "d dusk.tga\ne grey.tga\n");
    pack_tga("pictures\\dusk\\dusk.tga", W * 2, H, true, [](int32_t x, int32_t y) { return place(x, y, 4); });
    pack_tga("pictures\\dusk\\grey.tga", 5, 6, false, [](int32_t x, int32_t y) { return place(x, y, 5); });
    // What a helper started with another folder decodes, and no load takes.
    pack_text("pictures\\elsewhere\\list.txt", "a glow.tga\n");
    pack_tga("pictures\\elsewhere\\glow.tga", 4, 4, true, [](int32_t x, int32_t y) { return place(x, y, 6); });
    open_pack();
    ini_add_line("source_alfapic");
    ini_add_line("source_picblur");
  };
  // The cache and picblur's entries. (A "noload" bank's pictures are read
  // by the load alone: picblur's own tests compare those.)
  auto state_now = [&] {
    loaded_state r = loaded_now(log_messages());
    for (int32_t i = 0; i < picblur.count; ++i) {
      const picblur_entry& e = picblur.entries[i];
      r.records.push_back(std::string(e.path) + " " + std::to_string(e.pic.width) + "x" +
                          std::to_string(e.pic.height) + " " + std::to_string(e.pic.type) + " " +
                          std::to_string(e.deferred) + (e.pic.pixels ? " pixels" : ""));
    }
    return r;
  };
  enum class helper { none, taken, other_folder };
  auto load_with = [&](helper h) {
    // The start-up loads the logo screen's module too, which the fixture's
    // resets leave: a load after another test's would free, and uncount,
    // what that test's load left in it.
    tavrel_reset();
    finish();
    start(W, H);
    fill_pack();
    if (h == helper::other_folder) ini_add_line("picblur_dir=elsewhere");
    if (h != helper::none) sources_early_start();
    if (h == helper::other_folder) ini_remove("picblur_dir");
    // Every picture the loads take must come from the helpers: their own
    // reads fail from here on, as they fail for the pictures that are not
    // there or broken.
    if (h == helper::taken) asset_set_picture_readers(nullptr);
    early_load_waits.store(h == helper::taken);
    sources_init();
    early_load_waits.store(0);
    return state_now();
  };
  const loaded_state serial = load_with(helper::none);
  EXPECT_EQ(serial.pictures.size(), 5u);  // alfapic: disc (on two lines), grey; picblur: glow (on two), dusk, grey
  EXPECT_EQ(serial.records.size(), 4u);
  EXPECT_TRUE(logged("error loading alfapic picture alfapic\\missing.tga"));
  EXPECT_TRUE(logged("error loading alfapic picture alfapic\\broken.tga"));
  EXPECT_TRUE(logged("Datapack picture not found: pictures\\gone.tga"));
  EXPECT_EQ(load_with(helper::taken), serial);
  EXPECT_EQ(load_with(helper::other_folder), serial);

  // Started, never taken: the resets join the helpers and free their
  // pictures (the leak check sees any left).
  finish();
  start(W, H);
  fill_pack();
  const int64_t before = gfx_image_bytes.load();
  sources_early_start();
  alfapic_reset();
  picblur_reset();
  EXPECT_EQ(gfx_image_bytes.load(), before);
  // And ended without a load.
  sources_early_start();
  sources_early_end();
  EXPECT_EQ(gfx_image_bytes.load(), before);
  EXPECT_TRUE(log_messages().empty());
}

// Bank lists that name themselves, or each other, many times: the helper
// reads each list as often as the load does (the load skips a list being
// read) and decodes each picture as often as the load takes it, so the
// load's entries, messages and byte counts are its own and nothing decoded
// is left over.
TEST_F(PicturesEarly, BankListsThatNameEachOtherAreReadAsTheLoadReadsThem) {
  auto times = [](int n, const std::string& line) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
  };
  struct list_shape {
    const char* what;
    const char* dir;  // "picblur_dir", or null
    std::vector<std::pair<std::string, std::string>> lists;  // folder (under the dir), text
    int32_t lists_read, entries;
  };
  const std::string itself = "p p.tga\n" + times(7, "bank,1,a\n");
  const std::string long_folder(120, 'f');  // its pictures' names are cut where the entries keep them
  const list_shape shapes[] = {
      {"a list naming itself seven times", nullptr, {{"", "bank,1,a\n"}, {"a", itself}}, 2, 1},
      {"the same under a folder in capitals", "Deep", {{"", "bank,1,a\n"}, {"a", itself}}, 2, 1},
      {"two lists naming themselves and each other",
       nullptr,
       {{"", "bank,1,a\n"}, {"a", "p p.tga\nbank,2,a\nbank,3,b\n"}, {"b", "p p.tga\nbank,2,a\nbank,3,b\n"}},
       3,
       2},
      {"three lists each naming the next ten times",
       nullptr,
       {{"", "bank,1,a\n"},
        {"a", "p p.tga\n" + times(10, "bank,2,b\n")},
        {"b", "p p.tga\n" + times(10, "bank,3,c\n")},
        {"c", "p p.tga\n" + times(10, "bank,1,a\n")}},
       1 + 1 + 10 + 100,
       1 + 10 + 100},
      // Pictures the load does not take from the helper.
      {"a folder named like a GIF", nullptr, {{"", "bank,1,x.gif\n"}, {"x.gif", "p p.tga\n"}}, 2, 0},
      {"a folder with a long name", nullptr, {{"", "bank,1," + long_folder + "\n"}, {long_folder, "p p.tga\n"}}, 2, 0},
  };
  for (const list_shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    auto load_with = [&](bool helper) {
      tavrel_reset();
      finish();
      start(W, H);
      items.clear();
      const std::string root = shape.dir ? "pictures\\deep\\" : "pictures\\";
      for (const auto& [folder, text] : shape.lists) {
        const std::string at = folder.empty() ? root : root + folder + "\\";
        pack_text(at + "list.txt", text);
        pack_tga(at + "p.tga", 4, 3, true, [](int32_t x, int32_t y) { return place(x, y, 7); });
      }
      open_pack();
      ini_add_line("source_picblur");
      if (shape.dir) ini_add_line((std::string("picblur_dir=") + shape.dir).c_str());
      if (helper) sources_early_start();
      early_load_waits.store(helper);  // the helper's count is the figure looked at
      sources_init();
      early_load_waits.store(0);
      loaded_state r = loaded_now(log_messages());
      for (int32_t i = 0; i < picblur.count; ++i)
        r.records.push_back(std::string(picblur.entries[i].path) + " " + std::to_string(picblur.entries[i].bank));
      return r;
    };
    const loaded_state serial = load_with(false);
    EXPECT_EQ(picblur.walk.lists_read, shape.lists_read);
    EXPECT_EQ(serial.records.size(), size_t(shape.entries));
    EXPECT_EQ(load_with(true), serial);
    EXPECT_EQ(picblur.walk.lists_read, shape.lists_read);
    EXPECT_LE(picblur.early.lists_read, shape.lists_read);  // the load's end stops it
    // Once for each file: the entries naming it again share its picture.
    int32_t files = 0;
    for (int32_t i = 0; i < picblur.count; ++i) files += picblur.entries[i].shares < 0;
    EXPECT_EQ(picblur.early.decoded, files);
    EXPECT_EQ(picblur.early.untaken, 0);
  }
}

// Helpers that never get to run, as on processors other work keeps busy:
// each load makes every picture itself, in its own time, with the entries,
// messages and byte counts it makes alone, and the helpers pass by what the
// loads made.
TEST_F(PicturesEarly, HeldHelpersLeaveTheLoadsTheirOwnWork) {
  auto fill_pack = [&] {
    items.clear();
    pack_text("alfapic\\list.txt", "disc.tga\nmissing.tga\ndisc.tga\ngrey.tga\n");
    pack_tga("alfapic\\disc.tga", W / 2, H / 3, true, [](int32_t x, int32_t y) { return place(x, y, 1); });
    pack_tga("alfapic\\grey.tga", 9, 7, false, [](int32_t x, int32_t y) { return place(x, y, 2); });
    pack_text("pictures\\list.txt", "a glow.tga\nbank,1,dusk\nb gone.tga\nc glow.tga\n");
    pack_tga("pictures\\glow.tga", W + 3, H - 5, true, [](int32_t x, int32_t y) { return place(x, y, 3); });
    pack_text("pictures\\dusk\\list.txt", "d dusk.tga\n");
    pack_tga("pictures\\dusk\\dusk.tga", W * 2, H, true, [](int32_t x, int32_t y) { return place(x, y, 4); });
    pack_text("noise\\list.txt", "big.tga\nnarrow.tga\nbig.tga\nmissing.tga\n");
    pack_tga("noise\\big.tga", W + 6, H + 2, true, [](int32_t x, int32_t y) { return place(x, y, 5); });
    pack_tga("noise\\narrow.tga", W / 2 + 3, H / 2 + 5, true, [](int32_t x, int32_t y) { return place(x, y, 6); });
    open_pack();
    for (const char* key : {"source_alfapic", "source_picblur", "source_noise"}) ini_add_line(key);
    bilinear_weights_init();  // as the graphics library has before the sources load
  };
  auto load_with = [&](bool held) {
    tavrel_reset();
    finish();
    start(W, H);
    fill_pack();
    early_hold.store(held);
    if (held) sources_early_start();
    // With the loads waiting for the held helpers this would never end: the
    // helpers are ended from here then, which lets the loads go on.
    auto load = std::async(std::launch::async, [] { sources_init(); });
    const bool in_time = load.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!in_time) sources_early_end();
    load.get();
    early_hold.store(0);
    EXPECT_TRUE(in_time);
    loaded_state r = loaded_now(log_messages());
    for (int32_t i = 0; i < picblur.count; ++i) r.records.push_back(picblur.entries[i].path);
    return r;
  };
  const loaded_state alone = load_with(false);
  EXPECT_GE(alone.pictures.size(), 6u);  // alfapic: disc, grey; picblur: glow, dusk; noise: big, narrow
  const loaded_state held = load_with(true);
  EXPECT_EQ(held, alone);
  EXPECT_EQ(picblur.early.decoded, 0);
  // glow and dusk, which a held helper cannot make, are the load's claims;
  // the missing gone.tga is one too unless the helper, passing by the two
  // claimed ones, named it first (a helper kept from running until then).
  EXPECT_GE(picblur.early.claims, 2);
  sources_early_end();
  EXPECT_EQ(picblur.early.untaken, 0);
}


// Ten pictures on picblur's list under a ceiling that holds five, and one
// line whose picture the helper does not make: a file the pack does not
// hold, missing or lying on the disk, or a GIF. The helper runs as far
// ahead as its budget lets it before the load starts, holding pictures of
// lines the load has not reached, yet the load keeps the same five and
// logs the same refusals as alone, every time.
TEST_F(PicturesEarly, PicturesDecodedAheadTakeNoRoomFromTheLoad) {
  constexpr int32_t SIDE = 16, PICTURES = 10, KEPT = 5;
  constexpr int64_t BYTES = int64_t(SIDE) * SIDE * 4;
  struct odd_line {
    const char* what;
    const char* line;
    int32_t at;  // the line's place among the pictures'
    std::function<void(PicturesEarly*)> file;
  };
  const auto on_disk = [](PicturesEarly*) {
    dat_file("pictures/disk.tga", tga(SIDE, SIDE, true, [](int32_t x, int32_t y) { return place(x, y, 99); }));
  };
  const auto gif = [](PicturesEarly*) { dat_gif("pictures/g.gif", SIDE, SIDE, 1); };
  const odd_line odd[] = {
      {"a missing file first", "m missing.tga", 0, nullptr},
      {"a missing file sixth", "m missing.tga", 5, nullptr},
      {"a missing file last", "m missing.tga", PICTURES, nullptr},
      {"a file on the disk third", "d disk.tga", 2, on_disk},
      {"a GIF second", "g g.gif", 1, gif},
  };
  struct run_case {
    const char* what;
    int64_t budget;  // the helper's, against the ceiling's five pictures
  };
  const run_case runs[] = {{"the program's budget", EARLY_BUDGET_BYTES}, {"four pictures ahead", 4 * BYTES - 1}};
  int64_t held = 0;  // by the last load, past the start
  for (const odd_line& o : odd) {
    SCOPED_TRACE(o.what);
    // What the load holds past the start with the first five pictures
    // alone, a ceiling at -1.
    auto load_with = [&](const run_case* helper, int64_t kept = -1) {
      tavrel_reset();
      finish();
      faders_free();
      start(W, H);
      items.clear();
      std::filesystem::remove_all("dat");
      std::string list;
      const int32_t pictures = kept < 0 ? KEPT : PICTURES;
      for (int32_t k = 0; k <= pictures; ++k) {
        if (k == o.at && kept >= 0) list += std::string(o.line) + "\n";
        if (k == pictures) break;
        const std::string file = "p" + std::to_string(k) + ".tga";
        list += char('a' + k) + std::string(" ") + file + "\n";
        pack_tga("pictures\\" + file, SIDE, SIDE, true, [k](int32_t x, int32_t y) { return place(x, y, k); });
      }
      pack_text("pictures\\list.txt", list);
      if (o.file) o.file(this);
      open_pack();
      ini_add_line("source_picblur");
      const int64_t start_held = picture_pixels_held();
      // Five pictures and some, not six.
      if (kept >= 0) picture_pixels_set_ceiling(start_held + kept + BYTES / 2);
      if (helper) {
        picblur.early.budget = helper->budget;
        sources_early_start();
        run_ahead(&picblur.early);
      }
      sources_init();
      early_load_waits.store(0);
      picblur.early.budget = EARLY_BUDGET_BYTES;
      held = picture_pixels_held() - start_held;
      loaded_state r = loaded_now(log_messages());
      for (int32_t i = 0; i < picblur.count; ++i) r.records.push_back(picblur.entries[i].path);
      return r;
    };
    load_with(nullptr);
    const int64_t kept = held;
    const loaded_state alone = load_with(nullptr, kept);
    ASSERT_LT(alone.records.size(), size_t(PICTURES));  // the ceiling refused some
    for (const run_case& run : runs)
      for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(std::string(run.what) + ", start " + std::to_string(again));
        EXPECT_EQ(load_with(&run, kept), alone);
      }
  }
  std::filesystem::remove_all("dat");
}

// Noise fits a small picture to the frame, holding the picture read beside
// its fit for a moment. Where the ceiling leaves room for the fit but not
// for both, the load alone is refused the line; the helper, which made the
// fit while there was room, hands it over only where the load would have
// had room for both, and else lets the load make it, refused as alone.
TEST_F(PicturesEarly, AFitIsHandedOverOnlyWhereTheLoadHadRoomForItsSource) {
  constexpr int32_t SIDE = 8;
  constexpr int64_t SOURCE = int64_t(SIDE) * SIDE * 4;
  auto load_with = [&](bool helper, int32_t lines, int64_t room) {
    tavrel_reset();
    finish();
    faders_free();
    start(W, H);
    items.clear();
    std::string list;
    for (int32_t k = 0; k < lines; ++k) {
      const std::string file = std::string(1, char('a' + k)) + ".tga";
      list += file + "\n";
      pack_tga("noise\\" + file, SIDE, SIDE, true, [k](int32_t x, int32_t y) { return place(x, y, k); });
    }
    pack_text("noise\\list.txt", list);
    open_pack();
    ini_add_line("source_noise");
    bilinear_weights_init();
    const int64_t start_held = picture_pixels_held();
    if (room >= 0) picture_pixels_set_ceiling(start_held + room);
    if (helper) {
      noise_early_start();
      // Every line's fit made and held, its source let go, before the load
      // starts (a W x W fit of each square picture).
      const int64_t made = start_held + lines * int64_t(W) * W * 4;
      for (int k = 0; k < 5000 && picture_pixels_held() != made; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_EQ(picture_pixels_held(), made);
    }
    sources_init();
    return std::pair{loaded_now(log_messages()), picture_pixels_held() - start_held};
  };
  // What the load holds past the start with two lines, and the fit of one.
  const int64_t two = load_with(false, 2, -1).second;
  const int64_t fit = int64_t(W) * W * 4;
  // The third line's fit fits; its source beside it does not.
  const int64_t room = two + fit + SOURCE / 2;
  const loaded_state alone = load_with(false, 3, room).first;
  ASSERT_EQ(alone.pictures.size(), 2u);
  for (int again = 0; again < 2; ++again) EXPECT_EQ(load_with(true, 3, room).first, alone) << "start " << again;
}

// Two lists under one ceiling: what picblur's helper holds ahead takes no
// room from the load of alfapic's list, which comes first. Each load keeps
// what it keeps alone.
TEST_F(PicturesEarly, OneListsHelperTakesNoRoomFromAnothersLoad) {
  // Pictures larger than picblur's work pictures, so that the ceiling
  // refuses pictures.
  constexpr int32_t SIDE = 64, EACH = 4;
  constexpr int64_t BYTES = int64_t(SIDE) * SIDE * 4;
  int64_t held = 0;
  auto load_with = [&](bool helper, int64_t room) {
    tavrel_reset();
    finish();
    faders_free();
    start(W, H);
    items.clear();
    std::string alfapic_list, picblur_list;
    for (int32_t k = 0; k < EACH; ++k) {
      const std::string file = "p" + std::to_string(k) + ".tga";
      alfapic_list += file + "\n";
      picblur_list += char('a' + k) + std::string(" ") + file + "\n";
      pack_tga("alfapic\\" + file, SIDE, SIDE, true, [k](int32_t x, int32_t y) { return place(x, y, k); });
      pack_tga("pictures\\" + file, SIDE, SIDE, true, [k](int32_t x, int32_t y) { return place(x, y, 10 + k); });
    }
    pack_text("alfapic\\list.txt", alfapic_list);
    pack_text("pictures\\list.txt", picblur_list);
    open_pack();
    ini_add_line("source_alfapic");
    ini_add_line("source_picblur");
    const int64_t start_held = picture_pixels_held();
    if (room >= 0) picture_pixels_set_ceiling(start_held + room);
    if (helper) {
      // Picblur's helper alone, which the load before picblur's, alfapic's,
      // meets at its end: its lines are all behind.
      picblur_early_start();
      run_ahead(&picblur.early);
    }
    sources_init();
    early_load_waits.store(0);
    held = picture_pixels_held() - start_held;
    loaded_state r = loaded_now(log_messages());
    for (int32_t i = 0; i < picblur.count; ++i) r.records.push_back(picblur.entries[i].path);
    return r;
  };
  load_with(false, -1);
  // Three of the eight pictures past the ceiling, and some.
  const int64_t room = held - 3 * BYTES + BYTES / 2;
  const loaded_state alone = load_with(false, room);
  ASSERT_LT(alone.pictures.size(), size_t(2 * EACH));  // the ceiling refused some
  for (int again = 0; again < 2; ++again) EXPECT_EQ(load_with(true, room), alone) << "start " << again;
}

}  // namespace
