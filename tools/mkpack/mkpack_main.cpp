// mkpack: writes a data pack from a list file.
//   mkpack --out FILE --list LIST [--program EXE]
// With --program the output is a copy of EXE with the pack appended (and
// the copy keeps EXE's execute permission).
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/mkpack/pack_writer.h"

int main(int argc, char** argv) {
  std::string out, list, program;
  for (int i = 1; i < argc; i++) {
    const bool has_value = i + 1 < argc;
    if (!std::strcmp(argv[i], "--out") && has_value) out = argv[++i];
    else if (!std::strcmp(argv[i], "--list") && has_value) list = argv[++i];
    else if (!std::strcmp(argv[i], "--program") && has_value) program = argv[++i];
    else {
      std::fprintf(stderr, "mkpack: unknown argument '%s'\n", argv[i]);
      out.clear();
      break;
    }
  }
  if (out.empty() || list.empty()) {
    std::fprintf(stderr, "usage: mkpack --out FILE --list LIST [--program EXE]\n");
    return 2;
  }
  std::vector<pack_list_line> lines;
  std::string error;
  if (!pack_read_list(list, &lines, &error) || !pack_write_file(lines, out, program, &error)) {
    std::fprintf(stderr, "mkpack: %s\n", error.c_str());
    return 1;
  }
  struct stat st;
  if (!program.empty() && ::stat(program.c_str(), &st) == 0) ::chmod(out.c_str(), st.st_mode & 0777);
  return 0;
}
