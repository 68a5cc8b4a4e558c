// assetgen OUT_DIR [RUN_DIR]: writes the generated data files, the pack's
// into OUT_DIR and those beside the program into RUN_DIR.
#include <cstdio>
#include <string>

#include "tools/assetgen/assetgen.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: assetgen OUT_DIR [RUN_DIR]\n");
    return 2;
  }
  std::string error;
  if (!assetgen_write(argv[1], argc == 3 ? argv[2] : "", &error)) {
    std::fprintf(stderr, "assetgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
