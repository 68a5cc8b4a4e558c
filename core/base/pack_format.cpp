/*
 * XORs a buffer with the repeating key in one pass; a length of zero or less changes nothing.
 */
#include "core/base/pack_format.h"

void pack_descramble(uint8_t* buffer, int32_t length) {
  for (int32_t i = 0, k = 0; i < length; i++) {
    buffer[i] ^= static_cast<uint8_t>(pack_key[k]);
    if (++k == PACK_KEY_LEN) k = 0;
  }
}
