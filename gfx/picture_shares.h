#pragma once
// Lines of a list that name one file share the picture the first of them
// decoded: the file is read, counted in gfx_image_bytes and held against the
// picture ceiling once, however many lines name it. Each line keeps a copy
// of the record beside its own name, key and line data; the pixels are
// released once, by their first holder. Files are told apart as the pack
// finds them (lower-cased), so "A.TGA" and "a.tga" are one file.
//
// A shared picture is every line's to read and each line's own to write:
// a line about to write its pixels takes a copy of its own first
// (picture_copy_pixels), so a write reaches no other line.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "gfx/picture.h"

// A file the ceiling refused to a read: the refused block, the room under
// the ceiling the read needs (what it held when refused, plus the block)
// and the file it was.
struct ceiling_refusal {
  std::string name;  // as the pack finds it
  int64_t size, need;
  file_facts file;
};
// The files the picture ceiling refused: a later read naming one is
// refused again without the file being read, logged and flagged as the
// ceiling does, while its cause holds: while the room is less than its need
// and the file is the one refused. A file that loads, or fails any other
// way, is forgotten: it is read again, with its own messages.
struct ceiling_refusals {
  std::vector<ceiling_refusal> files;
};

// True when the ceiling refused the file name names before and its cause
// holds; the refusal is told again. disk as for picture_file_facts.
bool ceiling_refused_before(const ceiling_refusals* r, const char* name, const char* disk = nullptr);
// Runs load, the read of the file name names, unless the ceiling refused it
// before and its cause holds (false, told again); a load that fails while
// the ceiling refuses on this thread is kept in r. What load returned
// otherwise.
bool ceiling_load(ceiling_refusals* r, const char* name, const std::function<bool()>& load,
                  const char* disk = nullptr);
// Keeps in r the refusal of a read of name that failed, when the ceiling
// refused on this thread since `since` (picture_ceiling_refusals before
// the read: what the read held from then on is part of its need), and
// forgets name otherwise. For a read done in steps, as ceiling_load does.
void ceiling_note(ceiling_refusals* r, const char* name, const picture_refusals& since,
                  const char* disk = nullptr);

// The pictures a list's load has decoded so far, by file.
struct picture_shares {
  std::vector<std::string> names;
  std::vector<picture> pics;
  ceiling_refusals refused;
};

enum class picture_take { shared, read, failed };

// The picture of name for the next line, into *pic: the record a line
// before decoded (shared), or load(pic) run now, true when it filled *pic
// (read: keep the finished record for the lines after with
// picture_shares_add). A file the ceiling refused for a line before fails
// without a read, its refusal logged again as the ceiling logs it; a load
// the ceiling refuses now is remembered so. Other faults are not: a later
// line reads the file again, with their messages.
picture_take picture_shares_take(picture_shares* s, const char* name, picture* pic,
                                 const std::function<bool(picture*)>& load);

// The record a line before decoded from the file name names, or null.
const picture* picture_shares_find(const picture_shares* s, const char* name);
// Keeps a line's freshly decoded record of name for the lines after it.
void picture_shares_add(picture_shares* s, const char* name, const picture& pic);
// Forgets the record holding pic's pixels: a line that kept it and then
// released it, so that no later line takes the released pixels.
void picture_shares_drop(picture_shares* s, const picture& pic);

// A copy of src's pixels into *copy (src's type and size, no palettes), held
// against the picture ceiling and counted in gfx_image_bytes like any loaded
// picture. False when the ceiling or the heap refuses it, logged
// "ALLOC_MEM ERROR" by the allocator; *copy is then left as it was.
bool picture_copy_pixels(const picture& src, picture* copy);

// Releases every record's picture (free_loaded: pixels and palettes), each
// once however many of the records hold it, and clears the records.
void picture_release_shared(const std::vector<picture*>& records);
