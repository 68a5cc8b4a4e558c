#pragma once
// Lines of a list that name one file share the picture the first of them
// decoded: the file is read, counted in gfx_image_bytes and held against the
// picture ceiling once, however many lines name it. Each line keeps a copy
// of the record beside its own name, key and line data; the pixels are
// released once, by their first holder. Files are told apart as the pack
// finds them (lower-cased), so "A.TGA" and "a.tga" are one file.
#include <string>
#include <vector>

#include "gfx/picture.h"

// The pictures a list's load has decoded so far, by file.
struct picture_shares {
  std::vector<std::string> names;
  std::vector<picture> pics;
};

// The record a line before decoded from the file name names, or null.
const picture* picture_shares_find(const picture_shares* s, const char* name);
// Keeps a line's freshly decoded record of name for the lines after it.
void picture_shares_add(picture_shares* s, const char* name, const picture& pic);
// Forgets the record holding pic's pixels: a line that kept it and then
// released it, so that no later line takes the released pixels.
void picture_shares_drop(picture_shares* s, const picture& pic);

// Releases the pixels of every record, each block once however many of the
// records hold it, and clears the records.
void picture_release_shared(const std::vector<picture*>& records);
