#pragma once
// The show's music: a track at 125 beats per minute synthesised from our own
// oscillators, envelopes and noise drums, and its MP3 encoding (LAME).
// Deterministic: a fixed seed, no clock, no tags with dates.
#include <cstdint>
#include <string>
#include <vector>

constexpr int MUSIC_RATE = 44100;
constexpr int MUSIC_BPM = 125;
constexpr int MUSIC_BAR_MS = 4 * 60000 / MUSIC_BPM;  // 1,920 ms
constexpr int MUSIC_BARS = 94;                        // 180.48 s, the show's length
constexpr int64_t MUSIC_SAMPLES = int64_t(MUSIC_BARS) * MUSIC_BAR_MS * MUSIC_RATE / 1000;

// Mono 16-bit samples of the whole track.
std::vector<int16_t> musicgen_pcm();

// MP3 (MPEG-1 layer III, 44.1 kHz mono, constant bit rate, no ID3 tags) of
// the samples. Empty when the encoder fails.
std::vector<uint8_t> musicgen_mp3(const std::vector<int16_t>& pcm);

// Writes the MP3 of the track to path; false with a reason in *error.
bool musicgen_write(const std::string& path, std::string* error);
