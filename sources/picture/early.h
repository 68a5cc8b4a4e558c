#pragma once
// Pictures of the data pack decoded on a helper beside the start-up's slow
// steps, before the sources' load asks for them. The helper reads a source's
// list files straight from the pack, learns from the source which pictures
// their lines name, and decodes those that are packed TGA files as the
// picture loader decodes them. It only reads the pack and computes: it logs
// nothing, counts no image bytes and draws no random numbers. The load takes
// a picture by the name it would load it under; whatever the helper cannot
// vouch for (a name it did not foresee, a picture not in the pack or of
// another kind, a decode that failed) the load loads itself, with its
// messages, as before.
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gfx/picture.h"

// The pack's list files are read and its TGA pictures decoded as
// pack_list_lines and pack_tga_decode (gfx/files/packed.h) do it.

// A list file to read (its pack name) and what its lines are read against
// (the source's own: a folder prefix, say).
struct early_list {
  std::string name;
  std::string context;
};

// What one list line, read against its list's context, names in the order
// the load asks for it: pictures (added to names, as the load names them)
// and further list files to read then (added to lists; one that is being
// read already, its name compared as the pack finds it, is skipped as the
// load skips it). A picture whose header only the load reads is best not
// named: the load does not take it from the helper.
using early_list_line = std::function<void(const char* line, const std::string& context,
                                           std::vector<std::string>* names, std::vector<early_list>* lists)>;

// The list files one walk of the helper reads at most, the first counted.
constexpr int32_t EARLY_LIST_READS = 256;

struct early_pictures {
  std::thread worker;
  std::vector<std::string> names;  // the helper's, until joined
  std::vector<picture> pics;       // beside names; null pixels where not decoded
  std::vector<uint8_t> taken;
  // What the last helper did, kept past its end for the tests: list files
  // read, pictures decoded, and of those the ones no load took.
  int32_t lists_read = 0, decoded = 0, untaken = 0;
  ~early_pictures();
};

// Starts the helper on the list file unless one runs.
void early_pictures_start(early_pictures* e, early_list list, early_list_line line);

// load_picture(name, pic, -1, -1) for a picture the helper decoded: joins
// it, hands over the first picture of that name not yet taken and counts its
// pixel bytes as the loader counts them. False, with *pic untouched, when the
// helper has none.
bool early_pictures_take(early_pictures* e, const char* name, picture* pic);

// Joins the helper and releases every picture nobody took.
void early_pictures_end(early_pictures* e);
