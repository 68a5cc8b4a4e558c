#pragma once
// Test helper: writes a short PCM WAV file (8 kHz, mono, 16-bit) of a quiet
// tone, so music tests never need a file from elsewhere.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline bool write_test_wav(const std::string& path, double seconds) {
  const uint32_t rate = 8000;
  const uint32_t samples = static_cast<uint32_t>(seconds * rate);
  const uint32_t data_bytes = samples * 2;
  std::vector<uint8_t> out;
  auto put = [&out](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
  tag("RIFF");
  put(36 + data_bytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);         // PCM
  put(1, 2);         // mono
  put(rate, 4);
  put(rate * 2, 4);  // bytes a second
  put(2, 2);         // block
  put(16, 2);        // bits
  tag("data");
  put(data_bytes, 4);
  for (uint32_t i = 0; i < samples; ++i)
    put(static_cast<uint16_t>(static_cast<int16_t>(800.0 * std::sin(i * 0.3))), 2);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}
