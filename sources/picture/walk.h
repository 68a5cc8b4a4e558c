#pragma once
// The walk of a source's tree of list files: a list's lines in order, each
// list a line names read where the line stands, a list that is being read
// already skipped (compared by its pack name, whatever the case), at most
// LIST_WALK_READS list files read in one walk (the first counted, lists
// that cannot be read too) and nothing further read once that many entries
// are made. There is no depth rule of its own: a chain of lists is as deep
// as the reads let it be.
//
// The source's load and its start-up helper both walk with it, each handing
// what it does at each step, so that the helper meets the lines the load
// meets, in the same order, and stops where the load stops.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One list file: its pack name and what its lines are read under.
struct list_node {
  std::string name;
  std::string prefix;  // the folder the lines' names lie in
  int32_t bank = 0;
  uint8_t noload = 0;
};

enum class list_line_kind { none, list, entry };

// The source's reading of its lists, the same for every walk of them.
struct list_rules {
  int32_t entries_max = 0;
  // What a line of list `at` is; a line naming a list fills *nested.
  std::function<list_line_kind(const char* line, const list_node& at, list_node* nested)> kind;
};

// What one walk does.
struct list_steps {
  // Hands the list's lines to `each` until it returns false; false when the
  // list cannot be read.
  std::function<bool(const list_node& list, const std::function<bool(const char* line)>& each)> read;
  // An entry line: true when it made an entry.
  std::function<bool(const char* line, const list_node& at)> entry;
  // A list not read: named while it is being read, or past the reads
  // (capped: the first such list only). May be empty.
  std::function<void(const list_node& list, bool capped)> skipped;
};

constexpr int32_t LIST_WALK_READS = 256;

// A walk's progress; a load that walks again from a further list (with
// entries set to the entries it holds) goes on counting in it.
struct list_walk_state {
  std::vector<std::string> reading;  // the lists being read, the first first, lower-cased
  int32_t lists_read = 0;
  int32_t entries = 0;
  uint8_t capped = 0;  // LIST_WALK_READS reached: no further line is read
};

void list_walk(list_walk_state* w, const list_node& list, const list_rules& rules, const list_steps& steps);
