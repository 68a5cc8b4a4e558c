#pragma once
// The data pack's on-disk format, shared by the reader, the pack writer tool
// and the packed picture readers. Every scrambling constant lives here once.
//
// Layout (all numbers little-endian), S = first byte of the pack, E = end of
// the file that holds it:
//   S                      64 bytes  banner
//   S + 64                 the entries' bytes, entry 0 first, no gaps
//   after the entries       4 bytes  filler, skipped by the reader
//   E - 77 - 261 x count   261 x count  directory records
//   E - 77                 77 bytes  trailer
//
// Directory record: 256 name bytes (each XORed with pack_name_byte(pos)),
// u32 stored size XORed with pack_size_mask(index), u8 flag XORed with
// PACK_FLAG_MASK.
// Trailer: u32 check value (plain), u32 count ^ PACK_COUNT_MASK,
// u32 distance E - S ^ PACK_DISTANCE_MASK, u8 version, 64 bytes banner.
// Packed entry: u32 unpacked length ^ PACK_LENGTH_MASK, then a zlib stream
// XORed with the key text (see pack_descramble).
#include <cstdint>

// Exactly 64 characters; the array's terminator is not written to the file.
inline constexpr char pack_banner[] =
    "LumenVortex data pack :: assets of the engine, do not edit :: ..";
static_assert(sizeof(pack_banner) == 65, "the banner is 64 characters");

// The scrambling key of packed entries, used as a repeating byte string.
inline constexpr char pack_key[] = "vortex-lumen/keystream:7f3a91c5e0d2";
inline constexpr int32_t PACK_KEY_LEN = sizeof(pack_key) - 1;

inline constexpr int32_t PACK_BANNER_LEN = 64;
inline constexpr int32_t PACK_NAME_LEN = 256;
inline constexpr int32_t PACK_DIR_ENTRY_LEN = 261;
inline constexpr int32_t PACK_TRAILER_LEN = 77;
inline constexpr int32_t PACK_FILLER_LEN = 4;
inline constexpr int32_t PACK_LENGTH_LEN = 4;  // the length field of a packed entry
inline constexpr int32_t PACK_MAX_ENTRIES = 1024;

inline constexpr uint32_t PACK_COUNT_MASK = 0x5A3C9E71u;
inline constexpr uint32_t PACK_DISTANCE_MASK = 0xC3A5176Bu;
inline constexpr uint32_t PACK_LENGTH_MASK = 0x6B8B4567u;
inline constexpr uint8_t PACK_FLAG_MASK = 0xA7;
inline constexpr uint8_t PACK_VERSION = 3;  // written; 3 and higher are read

// Flag values the writer stores: the form of the entry.
inline constexpr uint8_t PACK_FLAG_PLAIN = 0;
inline constexpr uint8_t PACK_FLAG_PACKED = 1;

// Byte XORed with name byte `pos` (0..255) of every directory record.
constexpr uint8_t pack_name_byte(int32_t pos) {
  return static_cast<uint8_t>(pos * 37 + 0x5B);
}

// Mask XORed with the stored size of directory entry `index`.
constexpr uint32_t pack_size_mask(int32_t index) {
  return (static_cast<uint32_t>(index) + 1u) * 0x9E3779B9u ^ 0x2545F491u;
}

// Check value: an FNV-1a fold over each entry's size (four bytes, low first)
// and flag, in directory order, starting from PACK_FOLD_EMPTY.
inline constexpr uint32_t PACK_FOLD_EMPTY = 0x811C9DC5u;

constexpr uint32_t pack_fold(uint32_t acc, uint32_t size, uint8_t flag) {
  const uint8_t bytes[5] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                            static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24),
                            flag};
  for (uint8_t b : bytes) acc = (acc ^ b) * 0x01000193u;
  return acc;
}

// Little-endian u32 access for the pack's fields.
constexpr uint32_t pack_get_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

constexpr void pack_put_u32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The unpacked length a packed entry's length word may give: what its
// zlib stream of packed_len bytes can inflate to (deflate expands at most
// 1,032 times) and at most PACK_UNPACKED_MAX, the largest picture the
// readers take (16,384 x 16,384 x 4 bytes). A larger word is damage, refused
// before anything is allocated for it.
inline constexpr uint32_t PACK_UNPACKED_MAX = 1u << 30;
inline constexpr int64_t PACK_INFLATE_RATIO = 1032;

constexpr bool pack_length_fits(uint32_t unpacked, int64_t packed_len) {
  return unpacked <= PACK_UNPACKED_MAX && packed_len > 0 && int64_t{unpacked} <= packed_len * PACK_INFLATE_RATIO;
}

// XORs `length` bytes in place with the key, byte i with key[i mod key
// length]; scrambling is the same operation.
void pack_descramble(uint8_t* buffer, int32_t length);
