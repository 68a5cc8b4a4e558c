// The shared frame of the picture sources: the protocol through the registry
// and the deck slots, selectors, picture values, list order and state lines.
#include "core/config/config.h"
#include "sources/picture/picblur.h"
#include "tests/sources/picture/source_fixture.h"
#include "tools/assetgen/assetgen.h"

namespace {

using namespace src_test;

class Frame : public SourceTest {};

// A 32-bit picture of the test's own, registered in the cache under an owner.
struct cached {
  std::vector<uint32_t> px;
  picture pic{};
  cached(const char* name, const char* owner, int32_t w, int32_t h, uint8_t type = PIC_32BIT, int tag = 0)
      : px(size_t(w) * h) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = place(x, y, tag);
    pic.type = type;
    pic.width = w;
    pic.height = h;
    pic.pixels = reinterpret_cast<uint8_t*>(px.data());
    EXPECT_EQ(imgcache_add(&pic, name, owner), 1);
  }
};

TEST_F(Frame, RowsLoadAndEveryMessageReportsTheTemplate) {
  load({"black", "noise", "alfapic"});
  for (const char* name : {"black", "noise", "alfapic"}) {
    const source_row& row = source_rows[row_of(name)];
    EXPECT_EQ(row.state, SOURCE_LOADED) << name;
    ASSERT_NE(row.default_state, nullptr) << name;
    ASSERT_GT(row.state_size, 0u) << name;
  }
  EXPECT_EQ(source_rows[row_of("black")].state_size, 12u);
  for (int d = 0; d < 3; ++d) attach(d, d == 0 ? "black" : d == 1 ? "noise" : "alfapic");
  for (int d = 0; d < 3; ++d) {
    const source_row& row = source_rows[deck_slots[d].source];
    for (uint8_t msg = 1; msg <= 16; ++msg) {
      if (msg == MSG_ALL_LOADED) continue;
      source_call rec;
      rec.frame = &out_ptr[d];
      rec.write_line = collect_line;
      rec.line = "unknown_name,1";
      rec.notify_code = 1;
      slot_call(d, msg, &rec);
      EXPECT_EQ(rec.default_state, row.default_state) << row.name << " message " << int(msg);
      EXPECT_EQ(rec.state_size, row.state_size) << row.name << " message " << int(msg);
    }
  }
}

TEST_F(Frame, SelectorsResolveDeckFramesAndListEntriesOnly) {
  std::vector<uint32_t> px(size_t(W) * H, 7);
  picture own{PIC_32BIT, W, H, reinterpret_cast<uint8_t*>(px.data()), nullptr, nullptr, 0};
  picture_list empty{}, one{};
  picture_list_add(&one, &own);
  struct row {
    uint8_t slot;
    int32_t selector;
    const picture_list* list;
    const void* pixels;  // null: the resolve fails
  } rows[] = {
      {0, -1, &empty, nullptr},           // the deck's own frame
      {0, -2, &empty, prev[1].data()},    // deck up's frame before
      {1, -1, &empty, prev[0].data()},
      {2, -4, &one, prev[3].data()},
      {3, -4, &one, nullptr},
      {1, -5, &one, nullptr},             // below -4
      {1, 0, &empty, nullptr},            // no list
      {1, 0, &one, px.data()},
      {1, 1, &one, nullptr},              // past the list
      {1, 5000, &one, nullptr},
  };
  for (const row& r : rows) {
    picture out{};
    out.width = -99;
    const int ok = picture_resolve(r.slot, r.selector, r.list, &out);
    EXPECT_EQ(ok, r.pixels != nullptr) << int(r.slot) << " " << r.selector;
    if (r.pixels) {
      EXPECT_EQ(out.pixels, r.pixels);
      EXPECT_EQ(out.width, W);
      EXPECT_EQ(out.type, PIC_32BIT);
    } else {
      EXPECT_EQ(out.width, -99);  // untouched
    }
  }
}

TEST_F(Frame, SelectorStepsWrapInsideTheirRanges) {
  EXPECT_EQ(selector_step(-4, -1, 3), 2);
  EXPECT_EQ(selector_step(2, 1, 3), -4);
  EXPECT_EQ(selector_step(-4, -1, 0), -1);
  EXPECT_EQ(selector_step(-1, 1, 0), -4);
  EXPECT_EQ(selector_step(0, 1, 3), 1);
  EXPECT_EQ(list_step(0, -1, 4), 3);
  EXPECT_EQ(list_step(3, 1, 4), 0);
  EXPECT_EQ(list_step(5, 1, 0), 0);
}

TEST_F(Frame, PictureValuesClampNumbersAndFindCacheNamesInTheList) {
  cached a("pics\\a.tga", "other", W, H), b("Logo.tga", "other", W, H);
  picture_list list{};
  int32_t sel = 1;
  struct row {
    const char* value;
    int32_t count;  // entries of the list used
    int32_t expect;
  } rows[] = {
      {"3", 0, -1}, {"-5", 0, -4}, {"-5", 2, -4}, {"7", 2, 1}, {"-2", 2, -2}, {"", 2, 0},
      {"pics\\a.tga", 2, 0}, {"logo.tga", 2, -2},  // cache names are compared as written
  };
  for (const row& r : rows) {
    list = picture_list{};
    if (r.count > 0) picture_list_add(&list, &a.pic);
    if (r.count > 1) picture_list_add(&list, &b.pic);
    sel = -2;
    picture_value_apply(&sel, r.value, &list, "Test: image %s not found");
    EXPECT_EQ(sel, r.expect) << r.value;
  }
  EXPECT_TRUE(logged("Test: image logo.tga not found"));
  // A cache picture that is not in the list is not found either.
  list = picture_list{};
  sel = -3;
  picture_value_apply(&sel, "pics\\a.tga", &list, "Test: image %s not found");
  EXPECT_EQ(sel, -3);
  EXPECT_TRUE(logged("Test: image pics\\a.tga not found"));
}

TEST_F(Frame, PictureValuesAreWrittenByCacheNameOrNumber) {
  cached a("pics\\a.tga", "other", W, H);
  picture stray{};
  picture_list list{};
  picture_list_add(&list, &a.pic);
  picture_list_add(&list, &stray);
  source_call rec;
  rec.write_line = collect_line;
  written.clear();
  for (int32_t sel : {0, 1, 2, 5000, -3}) picture_value_write(&rec, "pic", sel, &list);
  EXPECT_EQ(written, (std::vector<std::string>{"pic,pics\\a.tga", "pic,unknown", "pic,unknown", "pic,unknown",
                                               "pic,-3"}));
}

// Reads the noise source's list through its picture value: the count from a
// clamped number, each entry's cache name from the written line.
std::vector<std::string> noise_list_names(int slot) {
  std::vector<std::string> names;
  SourceTest::apply(slot, "pic,100000");
  const std::string last = SourceTest::write(slot)[0];
  for (int i = 0;; ++i) {
    SourceTest::apply(slot, "pic," + std::to_string(i));
    const std::string line = SourceTest::write(slot)[0];
    names.push_back(line.substr(4));
    if (line == last) break;
  }
  return names;
}

TEST_F(Frame, ListHoldsOwnPicturesThenOtherOwnersThirtyTwoBitPictures) {
  cached early("early.tga", "other", W, H), narrow("narrow.tga", "other", W - 1, H),
      grey("grey.tga", "other", W, H, PIC_8BIT);
  pack_text("noise\\list.txt", "n2.tga\nn1.tga\n");
  pack_text("alfapic\\list.txt", "a1.tga\n");
  for (const char* n : {"noise\\n1.tga", "noise\\n2.tga", "alfapic\\a1.tga"})
    pack_tga(n, W, H, true, [](int32_t x, int32_t y) { return place(x, y); });
  open_pack();
  load({"noise", "alfapic"});
  attach(1, "noise");
  // Own pictures in list order, then others' wide 32-bit ones in cache order
  // (the generated test pictures, then alfapic's), never its own twice.
  EXPECT_EQ(noise_list_names(1),
            (std::vector<std::string>{"noise\\n2.tga", "noise\\n1.tga", "early.tga", "alfapic\\a1.tga"}));
  // A picture announced later is appended.
  cached late("late.tga", "other", W, H);
  sources_notify(0, &late.pic);
  EXPECT_EQ(noise_list_names(1).back(), "late.tga");
}

TEST_F(Frame, FullListsTakeNoMorePictures) {
  std::vector<picture> pics(PICTURE_LIST_MAX);
  picture_list list{};
  for (picture& p : pics) EXPECT_EQ(picture_list_add(&list, &p), 1);
  EXPECT_EQ(picture_list_add(&list, &pics[0]), 0);
  cached other("x.tga", "other", W, H);
  picture_list_collect(&list, "mine", nullptr);
  source_call rec;
  rec.notify_data = &other.pic;
  picture_list_notify(&list, &rec, nullptr);
  EXPECT_EQ(list.count, PICTURE_LIST_MAX);
}

TEST_F(Frame, LongStateLinesAreCutSafely) {
  load({"black", "noise", "alfapic"});
  attach(0, "black");
  attach(1, "noise");
  attach(2, "alfapic");
  const std::string long_text(300, 'q'), huge(5000, 'z');
  for (int d = 0; d < 3; ++d)
    for (const std::string& line : {long_text + "," + long_text, "pic," + long_text, "pic1," + huge + "," + huge,
                                    huge, "seq," + long_text + "," + long_text, "red," + huge}) {
      apply(d, line);
    }
  // The names were never found; the values were read only where they belong.
  EXPECT_EQ(state<int32_t>(0)[0], 0);
  EXPECT_TRUE(logged(("Noise: image " + long_text).substr(0, LOG_PRINTF_MAX)));
}

}  // namespace

namespace {

using namespace src_test;

TEST_F(Frame, TheBuiltInConfigurationLoadsTheGeneratedRuntimeData) {
  for (const assetgen_file* a = assetgen_files; a->pack_name; ++a)
    if (!a->disk) items.push_back({a->pack_name, a->make(), PACK_FORM_PACKED});
  open_pack();
  config_builtin(config_file_name);
  sources_init();
  EXPECT_EQ(source_rows[row_of("noise")].state, SOURCE_LOADED);
  EXPECT_EQ(source_rows[row_of("alfapic")].state, SOURCE_LOADED);
  EXPECT_EQ(source_rows[row_of("picblur")].state, SOURCE_LOADED);
  EXPECT_EQ(picblur.count, 3);  // the GIF lies on disk, beyond this test's pack
  EXPECT_EQ(picblur.entries[1].deferred, 1);
  EXPECT_EQ(source_rows[row_of("black")].state, SOURCE_OFF);  // only with "source_black"
  for (const char* name : {"noise\\grain.tga", "noise\\bands.tga", "alfapic\\disc.tga", "alfapic\\ring.tga"}) {
    const picture* pic = imgcache_find(name);
    ASSERT_NE(pic, nullptr) << name;
    EXPECT_EQ(pic->type, PIC_32BIT) << name;
  }
  for (const std::string& m : log_messages())  // rows that cannot load here skip; nothing else fails
    if (m.find("skipping") == std::string::npos) {
      EXPECT_EQ(m.find("error"), std::string::npos) << m;
    }
}

}  // namespace
