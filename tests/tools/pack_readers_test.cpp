// The loaders that read their files in place from the pack: each reads its
// own entry to its end and nothing of the entry stored after it, although
// that entry holds lines the same loader would take; an entry stored packed
// reads as the same file stored plain.
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/config/ini.h"
#include "core/decks/source.h"
#include "posteffects/combos/combos.h"
#include "sources/3d/m42/m42.h"
#include "sources/3d/sources.h"
#include "sources/media/aviplay/clip.h"
#include "sources/media/aviplay/list.h"
#include "sources/picture/slider.h"
#include "sources/picture/sources.h"
#include "sources/production/sources.h"
#include "sources/production/vuxel.h"
#include "tests/core/base/pack_fixture.h"
#include "tests/posteffects/pfx_fixture.h"

namespace {

using namespace pack_test;

// Each loader's run describes what it took in, one line a thing.
std::string combos_run() {
  pfx_fixture::reset_all();
  pfx_fixture::chains();
  combo_load_all();
  std::string got;
  for (int32_t i = 0; i < COMBO_POSITIONS; ++i) {
    const combo_entry& c = pfx.combo_table[i];
    if (c.used)
      got += std::to_string(i) + " " + c.name + " " + std::to_string(c.settings->gamma_level) + "\n";
  }
  got += "count " + std::to_string(combos.combo_count) + "\n";
  pfx_fixture::reset_all();
  return got;
}

std::string slider_run() {
  slider_reset();
  slider_load();
  std::string got;
  for (const slider_bank& b : slider.banks)
    if (b.valid) got += std::string(1, char(b.key)) + " " + b.name + " " + std::to_string(b.count) + "\n";
  for (int32_t i = 0; i < slider.pic_count; ++i) got += slider.pics[i].path + "\n";
  slider_reset();
  return got;
}

std::string clips_run() {
  avi_clip_reset();
  aviplay_list_reset();
  aviplay_load();
  std::string got;
  for (int32_t i = 0; i < avi_clip_count; ++i)
    got += std::to_string(avi_clip_table[i].bank) + " " + avi_clip_table[i].key + " " + avi_clip_table[i].path + "\n";
  avi_clip_reset();
  aviplay_list_reset();
  return got;
}

std::string vuxel_run() {
  source_call rec;
  vuxel_seed_grid(&rec);
  if (!vuxel.grid) return "no grid";
  izo_load();
  std::string got;
  for (int32_t i = 0; i < VUXEL_CELLS; ++i)
    if (vuxel.grid[i].obj) got += std::to_string(i) + " " + std::to_string(vuxel.grid[i].obj) + "\n";
  vuxel_reset();
  return got;
}

std::string m42_run() {
  m42_load();
  std::string got;
  const m42_event zero{};
  for (int32_t i = 0; i < M42_EVENTS; ++i)
    if (std::memcmp(&m42.events[i], &zero, sizeof zero)) got += std::to_string(m42.events[i].channel) + "\n";
  m42_reset();
  return got;
}

std::string events(std::initializer_list<int32_t> channels) {
  std::string bytes;
  for (int32_t c : channels) {
    const m42_event e{100, c, 1, 1, 1, 1};
    bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
  }
  return bytes;
}

struct reader_row {
  const char* reader;
  // In the pack's order; the last entry is another file's, with lines or
  // records the reader would take.
  std::vector<std::pair<std::string, std::string>> entries;
  std::vector<std::string> data_files;  // listings, pictures and clips the loader looks for
  std::string (*run)();
  std::string want;
};

class pack_readers : public scratch {};

TEST_F(pack_readers, EachLoaderReadsItsOwnEntryOnly) {
  const std::string combo = "lumenvortex\\combos\\";
  const reader_row rows[] = {
      {"combos",
       {{combo + "a.cmb", "$combo_name,glow\r\n$combo_pos,1\r\ninit\r\ngamma_level,201\r\n"},
        {combo + "b.cmb", "$combo_name,edges\r\n$combo_pos,2\r\ninit\r\ngamma_level,202\r\n"},
        {combo + "c.cmb", "$combo_name,drift\r\n$combo_pos,3\r\ninit\r\ngamma_level,203\r\n"},
        {combo + "late.cmb", "$combo_name,late\r\n$combo_pos,9\r\ninit\r\ngamma_level,99\r\n"}},
       {"lumenvortex/combos/a.cmb", "lumenvortex/combos/b.cmb", "lumenvortex/combos/c.cmb"},
       combos_run,
       "1 GLOW 201\n2 EDGES 202\n3 DRIFT 203\ncount 3\n"},
      {"the slider's root list",
       {{"slider\\one\\list.txt", "p1.tga\n"},
        {"slider\\list.txt", "a one 1000 500\n"},
        {"slider\\two\\list.txt", "b two 1000 500\np2.tga\n"}},
       {"slider/one/p1.tga", "slider/two/p2.tga"},
       slider_run,
       "A one 1\nslider\\one\\p1.tga\n"},
      {"a slider bank's list",
       {{"slider\\list.txt", "a one 1000 500\n"},
        {"slider\\one\\list.txt", "p1.tga\n"},
        {"slider\\two\\list.txt", "p2.tga\n"}},
       {"slider/one/p1.tga", "slider/one/p2.tga"},
       slider_run,
       "A one 1\nslider\\one\\p1.tga\n"},
      {"the clip list",
       {{"aviplay\\list.txt", "1 q a.avi\n"}, {"aviplay\\hd.txt", "2 w b.avi\n"}},
       {"aviplay/a.avi", "aviplay/b.avi"},
       clips_run,
       "1 Q dat\\aviplay\\a.avi\n"},
      {"the voxel grid file",
       {{"izoload.dat", "o,1\r\ni,1,0,0,1,1,1,0,0\r\n"}, {"aviplay\\list.txt", "o,2\r\ni,2,0,0,1,1,1,0,0\r\n"}},
       {},
       vuxel_run,
       "1 1\n"},
      {"m42's events", {{M42_EVENT_FILE, events({5, 6})}, {"izoload.dat", events({7, 8, 9})}}, {}, m42_run,
       "5\n6\n"},
  };
  for (const reader_row& r : rows)
    for (const pack_form form : {PACK_FORM_PLAIN, PACK_FORM_PACKED}) {
      SCOPED_TRACE(std::string(r.reader) + (form == PACK_FORM_PACKED ? ", stored packed" : ", stored plain"));
      std::filesystem::remove_all("dat");
      for (const std::string& f : r.data_files) write_file("dat/" + f, "x");
      std::vector<pack_item> items;
      for (const auto& [name, text] : r.entries) items.push_back({name, bytes_of(text), form});
      write_file("lumenvortex.dat", build(items));
      ASSERT_EQ(datapack_open(""), 0);
      EXPECT_EQ(r.run(), r.want);
    }
}

// The configuration may name any clip list; the pack tool's "auto" form
// stores one it does not know packed.
TEST_F(pack_readers, AutoFormClipListLoadsItsClips) {
  write_file("dat/aviplay/a.avi", "x");
  write_file("dat/aviplay/b.avi", "x");
  const std::string list_file = "aviplay\\clips.lst";
  write_file("lumenvortex.dat",
             build({{list_file, bytes_of("1 q a.avi\r\n2 w b.avi\r\n"), pack_form_for(list_file)}}));
  ASSERT_EQ(datapack_open(""), 0);
  ini_reset();
  ini_add_line("aviplay_list=clips.lst");
  EXPECT_EQ(clips_run(), "1 Q dat\\aviplay\\a.avi\n2 W dat\\aviplay\\b.avi\n");
  ini_reset();
}

// A packed list whose stream is damaged is refused by name; no clip comes
// of its bytes.
TEST_F(pack_readers, DamagedPackedClipListLoadsNothing) {
  write_file("dat/aviplay/a.avi", "x");
  std::vector<uint8_t> pack = build({{"aviplay\\list.txt", bytes_of(std::string(40, '\n') + "1 q a.avi\r\n"), PACK_FORM_PACKED}});
  const size_t entry = pack.size() - (pack_get_u32(pack.data() + pack.size() - 69) ^ PACK_DISTANCE_MASK) + PACK_BANNER_LEN;
  pack[entry + PACK_LENGTH_LEN + 4] ^= 0x55;  // inside the deflate data
  write_file("lumenvortex.dat", pack);
  ASSERT_EQ(datapack_open(""), 0);
  EXPECT_EQ(clips_run(), "");
  EXPECT_EQ(count_logged("FILEREAD ERROR: aviplay\\list.txt"), 1);
}

}  // namespace
