#pragma once
// Writer of uncompressed AVI files: one video stream of 24-bit bottom-up DIB
// frames taken from 32-bit frame buffers, with the index and the size and
// count fields completed at close. One file at a time (module state).
//
// Rows are padded to 4 bytes as DIB rows must be; for widths divisible by 4
// nothing is added.
#include <array>
#include <cstdint>

constexpr int32_t AVI_HEADER_BYTES = 2048;

// The stored header: a complete file of three 320 x 200 frames at 25 fps.
extern const std::array<uint8_t, AVI_HEADER_BYTES> avi_header_template;

// Creates the file and writes the header for width x height frames at fps.
// 0 when a file is already open, fps <= 0, the size is not 1 .. 65535 a side
// (or a frame would not fit 2 GB), or the file cannot be created or written.
int avi_write_open(const char* path, int32_t width, int32_t height, int32_t fps);
// Appends one frame: rows of the writer's width at pixels + r x pitch bytes,
// 0x00RRGGBB. 1 when the whole frame reached the file; a frame that did not is
// not counted and the next write starts where it began.
int avi_write_frame(const uint32_t* pixels, int32_t pitch);
// Writes the index and completes the header; 1 when every write succeeded.
int avi_close();

// Frames counted so far (tests).
int32_t avi_frames_written();
// Tests: closes any open file without completing it.
void avi_reset();
