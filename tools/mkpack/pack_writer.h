#pragma once
// The pack writer: builds a data pack from a list of entries, each given by
// its name inside the pack (with '\' separators), its bytes or source file
// and its form. The engine only reads packs; this is a build tool.
#include <cstdint>
#include <string>
#include <vector>

enum pack_form : uint8_t {
  PACK_FORM_PLAIN,   // bytes unchanged, read in place (JPEG, TrueType, 3DS, opened data)
  PACK_FORM_PACKED,  // masked length, then a scrambled zlib stream
};

struct pack_item {
  std::string name;  // at most 255 characters
  std::vector<uint8_t> bytes;
  pack_form form;
};

// Appends the pack of `items` to `out` (which may already hold a program's
// bytes; the pack then starts where they end). False with a reason in *error
// for more than 1,024 entries, an empty or too long name, or a pack larger
// than the format's 32-bit fields allow.
bool pack_build(const std::vector<pack_item>& items, std::vector<uint8_t>* out, std::string* error);

// The form a file is stored in when its list line says "auto": plain for
// JPEG, TrueType and 3DS files and for the files the engine reads in place
// by their usual names (the slider's lists, combos, clip lists, m42's
// events, "izoload.dat"), which spares inflating them; packed for
// everything else. Through asset_open either form reads the same.
pack_form pack_form_for(const std::string& name);

// One line of a pack list: "form|pack name|source file". Blank lines and
// lines starting with '#' are skipped; form is "plain", "packed" or "auto";
// a relative source is taken from the list file's folder.
struct pack_list_line {
  std::string name;
  std::string source;
  pack_form form;
};
bool pack_read_list(const std::string& list_path, std::vector<pack_list_line>* lines, std::string* error);

// Writes the pack of the listed files to out_path: a separate pack, or, when
// program_path is not empty, a copy of that program with the pack appended.
bool pack_write_file(const std::vector<pack_list_line>& lines, const std::string& out_path,
                     const std::string& program_path, std::string* error);
