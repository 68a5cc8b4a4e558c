#pragma once
// Test clips written through FFmpeg's AVI muxer and encoders, for the tests
// and benchmarks of the clip player (no FFmpeg header leaves the platform
// layer). Frame n shows its number in binary as a row of 16 x 16 blocks
// along the top of a mid-grey picture: block b (from the left) is white when
// bit b of n is set, black otherwise.
#include <cstdint>

enum avi_fixture_codec {
  AVI_FIXTURE_MJPEG,
  AVI_FIXTURE_MPEG4,       // MPEG-4 part 2, key frame every gop frames, B-frames
  AVI_FIXTURE_AUDIO_ONLY,  // one PCM audio stream, no video
};

// Writes frames frames of width x height (multiples of 16) to path; 1 on
// success.
int avi_fixture_write(const char* path, avi_fixture_codec codec, int width, int height, int frames, int gop);

// Reads the frame number back from a decoded bitmap's bottom-up 32-bit
// pixels (bits as blocks, see above); -1 when a block is neither black nor
// white.
int avi_fixture_number(const uint8_t* pixels, int width, int height);

// The bare decoding loop of the benchmarks: decodes every frame of path's
// first video stream and converts it to 32-bit pixels; frames done, or -1.
int avi_fixture_decode_all(const char* path);
