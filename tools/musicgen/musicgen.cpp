/*
 * Renders the track in two passes over one buffer of doubles: the pads sample by sample, then
 * drums, bass and lead added on top on a grid of sixteenths. The chord and section tables, looked
 * up by bar, decide what sounds. The sum is squeezed into 16-bit samples, which LAME encodes and
 * musicgen_write puts in a file. Noise and filter states run on from one hit to the next, so
 * reordering the drums or the steps changes the output.
 */
#include "tools/musicgen/musicgen.h"

#include <lame/lame.h>

#include <cmath>
#include <fstream>

namespace {

constexpr double PI = 3.141592653589793;
// A bar is 84,672 samples, so a step is 5,292 with no remainder; a tempo or rate that does not
// divide evenly would make the grid drift from MUSIC_SAMPLES.
constexpr int64_t STEP = int64_t(MUSIC_BAR_MS) * MUSIC_RATE / 1000 / 16;  // a sixteenth

// A fixed-seed generator for the noise drums (the same on every build).
struct noise_gen {
  uint32_t s = 0x1234567u;
  double next() {
    s = s * 1664525u + 1013904223u;
    // The top 24 bits of the state scale to -1 up to just under 1.
    return double(s >> 8) / double(1u << 23) - 1.0;
  }
};

double midi_freq(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A plain saw in -1..1; the voices low-pass it.
double saw(double phase) { return 2 * (phase - std::floor(phase)) - 1; }

// The chord roots of the eight-bar cycle (A minor, F, C, G).
const int chord_roots[8] = {57, 57, 53, 53, 48, 48, 55, 55};
const int chord_minor[8] = {1, 1, 0, 0, 0, 0, 0, 0};

// Which parts play in a bar: intro pads, then drums, bass, lead.
struct section {
  int from_bar;
  bool kick, hats, snare, bass, lead;
};
const section sections[] = {
    {0, false, false, false, false, false},  {4, true, false, false, false, false},
    {8, true, true, false, true, false},     {16, true, true, true, true, false},
    {32, true, true, true, true, true},      {48, false, true, false, true, false},
    {56, true, true, true, true, true},      {80, true, true, false, true, false},
    {88, false, false, false, false, false}, {MUSIC_BARS, false, false, false, false, false},
};

const section& section_of(int bar) {
  // The last entry, at MUSIC_BARS, ends the walk, so bar must stay below MUSIC_BARS. Bar 20 stops
  // at the entry from 16.
  const section* s = sections;
  while (s[1].from_bar <= bar) ++s;
  return *s;
}

}  // namespace

std::vector<int16_t> musicgen_pcm() {
  std::vector<double> mix(size_t(MUSIC_SAMPLES), 0.0);
  noise_gen noise;
  const int64_t bar_len = STEP * 16;
  // Pads: three detuned saws a chord voice, always on, slow swell a bar.
  double lp = 0;
  for (int64_t i = 0; i < MUSIC_SAMPLES; ++i) {
    const int bar = int(i / bar_len);
    const int c = bar % 8;
    const int third = chord_minor[c] ? 3 : 4;
    const int notes[3] = {chord_roots[c], chord_roots[c] + third, chord_roots[c] + 7};
    const double t = double(i) / MUSIC_RATE;
    double v = 0;
    for (int n : notes) {
      const double f = midi_freq(n);
      v += saw(f * t) + saw(f * 1.004 * t);
    }
    const double pos = double(i % bar_len) / double(bar_len);
    const double swell = 0.75 + 0.25 * std::sin(2 * PI * pos);
    lp += (v - lp) * 0.08;  // a gentle low-pass
    double fade = 1.0;
    // Rises from a quarter to full at 2.25 s, inside the first two bars (3.84 s), so the level
    // does not jump at bar 2.
    if (bar < 2) fade = std::fmin(1.0, t / 3.0 + 0.25);
    // Falls over the last two bars but holds at 0.35, reached with 0.7 of a bar left.
    if (bar >= MUSIC_BARS - 2) fade = std::fmax(0.35, double(MUSIC_SAMPLES - i) / double(2 * bar_len));
    mix[size_t(i)] += 0.07 * lp * swell * fade;
  }
  // Drums, bass and lead, sixteenth by sixteenth.
  const int64_t steps = MUSIC_SAMPLES / STEP;
  double bass_lp = 0;
  for (int64_t s = 0; s < steps; ++s) {
    const int bar = int(s / 16), pos = int(s % 16);
    const section& sec = section_of(bar);
    const int64_t start = s * STEP;
    // Adds a voice from the step's start and cuts it at the track's end. What a voice captures by
    // reference (noise, prev, bass_lp) keeps its state between samples.
    auto add = [&](int64_t len, auto voice) {
      for (int64_t k = 0; k < len && start + k < MUSIC_SAMPLES; ++k)
        mix[size_t(start + k)] += voice(double(k) / MUSIC_RATE);
    };
    if (sec.kick && pos % 4 == 0)
      add(STEP * 3, [](double t) {
        const double f = 45 + 110 * std::exp(-t * 30);
        return 0.55 * std::sin(2 * PI * f * t) * std::exp(-t * 7);
      });
    if (sec.hats && pos % 2 == 0) {
      const double level = pos % 4 == 2 ? 0.12 : 0.05;
      double prev = 0;
      add(STEP, [&](double t) {
        const double n = noise.next();
        // The difference of successive noise values takes out the lows, leaving a hiss.
        const double hp = n - prev;
        prev = n;
        return level * hp * std::exp(-t * 60);
      });
    }
    if (sec.snare && (pos == 4 || pos == 12))
      add(STEP * 3, [&](double t) {
        return (0.18 * noise.next() + 0.12 * std::sin(2 * PI * 190 * t)) * std::exp(-t * 18);
      });
    if (sec.bass && pos % 2 == 0) {
      const int root = chord_roots[bar % 8] - 24 + (pos == 6 || pos == 14 ? 12 : 0);
      const double f = midi_freq(root);
      add(STEP * 2, [&](double t) {
        // The filter state lives outside the loop, so a new note starts from the last one's level
        // instead of from zero.
        bass_lp += (saw(f * t) - bass_lp) * 0.12;
        return 0.32 * bass_lp * std::exp(-t * 5);
      });
    }
    if (sec.lead && pos % 2 == 1) {
      static const int arp[8] = {0, 7, 12, 3, 7, 12, 15, 12};
      const int third = chord_minor[bar % 8] ? 0 : 1;
      // The pattern is written for minor chords; on major ones its thirds (3 and 15) go up a
      // semitone. In bar 34, an F chord, pos 7 gives 53 + 12 + 3 + 1 = 69, or 440 Hz.
      const int n = chord_roots[bar % 8] + 12 + arp[(s / 2) % 8] + (arp[(s / 2) % 8] == 3 || arp[(s / 2) % 8] == 15 ? third : 0);
      const double f = midi_freq(n);
      add(STEP * 2, [f](double t) { return 0.09 * (std::sin(2 * PI * f * t) + 0.3 * std::sin(4 * PI * f * t)) * std::exp(-t * 9); });
    }
  }
  // A soft limiter keeps every sample inside the 16-bit range.
  std::vector<int16_t> pcm(mix.size());
  // tanh stays within -1..1, so the peak is 29,000; a sum of 0.5 gives about 14,500.
  for (size_t i = 0; i < mix.size(); ++i) pcm[i] = int16_t(std::lround(std::tanh(mix[i] * 1.1) * 29000.0));
  return pcm;
}

std::vector<uint8_t> musicgen_mp3(const std::vector<int16_t>& pcm) {
  lame_t lame = lame_init();
  if (!lame) return {};
  lame_set_in_samplerate(lame, MUSIC_RATE);
  lame_set_out_samplerate(lame, MUSIC_RATE);
  lame_set_num_channels(lame, 1);
  lame_set_mode(lame, MONO);
  lame_set_brate(lame, 96);
  lame_set_quality(lame, 7);  // fast; the track is simple
  lame_set_write_id3tag_automatic(lame, 0);
  lame_set_bWriteVbrTag(lame, 0);
  std::vector<uint8_t> out;
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return {};
  }
  const int chunk = 8192;
  // LAME's worst case for a chunk: 1.25 times its samples plus 7,200 bytes.
  std::vector<uint8_t> buf(size_t(1.25 * chunk + 7200));
  std::vector<short> in(chunk);
  for (size_t at = 0; at < pcm.size(); at += chunk) {
    const int n = int(std::min<size_t>(chunk, pcm.size() - at));
    for (int k = 0; k < n; ++k) in[size_t(k)] = pcm[at + size_t(k)];
    const int got = lame_encode_buffer(lame, in.data(), in.data(), n, buf.data(), int(buf.size()));
    if (got < 0) {
      lame_close(lame);
      return {};
    }
    out.insert(out.end(), buf.begin(), buf.begin() + got);
  }
  // The encoder holds back the last samples until flushed; without this the track's end would be
  // missing.
  const int tail = lame_encode_flush(lame, buf.data(), int(buf.size()));
  if (tail > 0) out.insert(out.end(), buf.begin(), buf.begin() + tail);
  lame_close(lame);
  return out;
}

bool musicgen_write(const std::string& path, std::string* error) {
  const std::vector<uint8_t> mp3 = musicgen_mp3(musicgen_pcm());
  if (mp3.empty()) {
    *error = "the MP3 encoder failed";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(mp3.data()), std::streamsize(mp3.size()));
  // Flushing pushes buffered bytes out before the check; a failed open shows here too.
  if (!out.flush()) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}
