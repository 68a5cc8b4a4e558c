// assetgen OUT_DIR: writes the generated data files.
#include <cstdio>
#include <string>

#include "tools/assetgen/assetgen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: assetgen OUT_DIR\n");
    return 2;
  }
  std::string error;
  if (!assetgen_write(argv[1], &error)) {
    std::fprintf(stderr, "assetgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
