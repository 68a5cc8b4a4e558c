// A list's load racing its start-up helper as at every start, with nothing
// holding either back: the helper runs ahead by its budget, the load takes
// what it finds made, waits for what is being made and makes the rest
// itself, and the helper passes by what the load made. Whoever wins each
// race, a line's picture is made once and is its file's.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/files/packed.h"
#include "sources/picture/early.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

using PictureClaims = SourceTest;

constexpr int FILES = 5, LINES = 50;
constexpr int32_t PW = 16, PH = 12;
constexpr int64_t PIC = int64_t(PW) * PH * 4;

// Decodes of each file in the current run, by the helper and the load
// together; a file is told by the tag its pixels carry (1 .. FILES).
std::atomic<int32_t> made[FILES];

void count_made(const picture& p) {
  const int32_t tag = int32_t(reinterpret_cast<const uint32_t*>(p.pixels)[0] >> 16 & 0xFF);
  if (tag >= 1 && tag <= FILES) made[tag - 1].fetch_add(1);
}

// The load's reader of packed TGA pictures, counting what it decodes.
int counting_packed_tga(const char* path, int32_t offset, int32_t size, picture* pic) {
  const int r = pic_load_packed_tga(path, offset, size, pic);
  if (r == 0 && pic->pixels) count_made(*pic);
  return r;
}

// Whether p holds file f's pixels.
bool is_file(const picture* p, int f) {
  if (!p || !p->pixels || p->type != PIC_32BIT || p->width != PW || p->height != PH) return false;
  const uint32_t* px = reinterpret_cast<const uint32_t*>(p->pixels);
  for (int32_t y = 0; y < PH; ++y)
    for (int32_t x = 0; x < PW; ++x)
      if ((px[y * PW + x] & RGB) != place(x, y, f + 1)) return false;
  return true;
}

// Each run starts the helper on the list and loads the list's lines at once,
// as the sources' loads do: with a shared list through the picture lists'
// own load (a file named again shares its first line's picture), else
// taking or making a picture for every line. A run must leave each line its
// file's pixels, each file decoded once for each picture the load keeps,
// nothing made and left untaken, and, once the load's pictures are freed,
// the image bytes and the ceiling's held bytes where they were. The runs
// that break any of it are counted, the first one's fault reported. With a
// budget of one picture or a few the helper waits for the load at most
// lines, and the load often asks for a picture while the helper is about to
// wake; with the program's budget it never waits for these.
TEST_F(PictureClaims, EveryLineIsMadeOnceWhoeverMakesIt) {
  // The files first in turn, then mixed.
  std::vector<int> file_of;
  std::string text;
  for (int i = 0; i < LINES; ++i) {
    const int f = i < FILES ? i : (i * 3 + i / 7) % FILES;
    file_of.push_back(f);
    text += "f" + std::to_string(f) + ".tga\n";
  }
  pack_text("w\\list.txt", text);
  for (int f = 0; f < FILES; ++f)
    pack_tga("w\\f" + std::to_string(f) + ".tga", PW, PH, true,
             [f](int32_t x, int32_t y) { return place(x, y, f + 1); });
  open_pack();
  picture_readers counting{};
  counting.pic_load_packed_tga = counting_packed_tga;
  asset_set_picture_readers(&counting);

  const list_node list{"w\\list.txt", "w", 0, 0};
  const list_rules rules{PICTURE_LIST_MAX,
                         [](const char*, const list_node&, list_node*) { return list_line_kind::entry; }};
  const early_entry_name name = [](const char* line, const list_node&) { return std::string("w\\") + line; };
  const early_make make = [](const std::string& n, picture* pic, int64_t*) {
    const bool ok = pack_tga_decode(n.c_str(), pic);
    if (ok) count_made(*pic);
    return ok;
  };
  // The load's lines, read once here: reading a list counts its bytes as
  // image bytes for good.
  std::vector<std::string> lines;
  ASSERT_TRUE(list_file_lines(list.name.c_str(), [&](const char* line) {
    lines.emplace_back(line);
    return true;
  }));
  ASSERT_EQ(lines.size(), size_t(LINES));
  int32_t lines_of[FILES] = {};
  for (int f : file_of) ++lines_of[f];

  struct run_case {
    const char* what;
    bool shared;
    int64_t budget;
  };
  const run_case cases[] = {
      {"shared, one picture ahead", true, 1},
      {"shared, three pictures ahead", true, 3 * PIC},
      {"shared, the program's budget", true, EARLY_BUDGET_BYTES},
      {"not shared, one picture ahead", false, 1},
      {"not shared, three pictures ahead", false, 3 * PIC},
      {"not shared, the program's budget", false, EARLY_BUDGET_BYTES},
  };
  // The picture cache's record of each picture the shared load keeps counts
  // as image bytes for good, as the list read does.
  const int64_t cache_record = [] {
    const int64_t before = gfx_image_bytes.load();
    picture none{};
    EXPECT_EQ(imgcache_add(&none, "w\\f0.tga", "claims"), 1);
    imgcache_reset();
    return gfx_image_bytes.load() - before;
  }();
  constexpr int RUNS = 100;
  const int64_t held = picture_pixels_held();
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    int bad = 0;
    std::string first;
    for (int run = 0; run < RUNS; ++run) {
      for (auto& m : made) m.store(0);
      const int64_t bytes = gfx_image_bytes.load() + (c.shared ? FILES * cache_record : 0);
      early_pictures e;
      e.budget = c.budget;
      early_pictures_start(&e, list, rules, name, c.shared, make);
      picture_list shared_list{};
      std::vector<picture> own;  // the not-shared load's, one for each line
      for (const std::string& line : lines) {
        if (c.shared) {
          picture_list_load(&shared_list, "w", line.c_str(), "claims", "error loading %s", &e);
          continue;
        }
        const std::string n = name(line.c_str(), list);
        picture p{};
        if (!early_pictures_take(&e, n.c_str(), &p) && load_picture(n.c_str(), &p, -1, -1)) p = picture{};
        own.push_back(p);
      }
      early_pictures_end(&e);

      std::string fault;
      for (int i = 0; i < LINES && fault.empty(); ++i) {
        const picture* p = c.shared ? picture_list_at(&shared_list, i) : (size_t(i) < own.size() ? &own[i] : nullptr);
        if (!is_file(p, file_of[i])) fault = "line " + std::to_string(i) + " is not its file's";
      }
      for (int f = 0; f < FILES && fault.empty(); ++f)
        if (made[f].load() != (c.shared ? 1 : lines_of[f]))
          fault = "file " + std::to_string(f) + " decoded " + std::to_string(made[f].load()) + " times";
      if (fault.empty() && e.untaken != 0) fault = std::to_string(e.untaken) + " made and not taken";
      imgcache_reset();  // first: the cache refers to the list's pictures
      picture_list_reset(&shared_list);
      for (picture& p : own) free_loaded(&p);
      if (fault.empty() && (gfx_image_bytes.load() != bytes || picture_pixels_held() != held))
        fault = "image bytes " + std::to_string(gfx_image_bytes.load() - bytes) + ", held " +
                std::to_string(picture_pixels_held() - held) + " past the start";
      if (!fault.empty() && bad++ == 0) first = "run " + std::to_string(run) + ": " + fault;
    }
    EXPECT_EQ(bad, 0) << "of " << RUNS << " runs; first " << first;
  }
  EXPECT_TRUE(log_messages().empty());
}

}  // namespace
