#pragma once
// The capture device of the capture source: chosen by the configuration,
// connected, set up to stream 25 frames a second into ten buffers, its format
// read and written back, then streaming to capture_frame_callback on the
// backend's thread until capture_close.
#include <cstdint>

// 1 when the device streams, 0 on failure (logged). Width, height, bit count
// and format code are written once the format has been read, also when a
// later step fails.
int capture_open(int32_t* width, int32_t* height, int32_t* bits, int32_t* format);
// Stops streaming and disconnects when a device is open; no frame reaches
// capture_frame_callback after it returns.
void capture_close();
// The device index the configuration asks for: "capture_device", else
// "capture", clamped to 0..15; 0 without either.
int capture_device_index();
