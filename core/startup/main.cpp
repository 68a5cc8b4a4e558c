// Process entry.
#include <xmmintrin.h>

#include "core/startup/startup.h"

int main(int argc, char** argv) {
  // Denormal results flush to zero and denormal inputs read as zero; every
  // thread started later inherits the mode.
  _mm_setcsr(_mm_getcsr() | 0x8040);
  return lv_main(argc, argv);
}
