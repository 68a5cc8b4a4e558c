#pragma once
// Whole-frame GUI output: the 64-step transition that shrinks the GUI
// picture towards the centre while fading it, and the composer that draws
// the GUI and a software pointer over an output frame. Nothing in the
// engine calls either yet.
#include <cstdint>

struct gui_composer_block {
  // Shrink-fade: saved, work and scaled pictures of the GUI size.
  uint32_t* saved;
  uint32_t* work;
  uint32_t* scaled;
  int32_t scaled_w, scaled_h;
  // Composer.
  int32_t clear_countdown;  // the first calls clear the frame
  const uint32_t* wallpaper;  // GUI-sized picture laid instead of black; null none
  int32_t x_offset;
};
extern gui_composer_block gui_comp;

void gui_shrink_fade(uint32_t* pixels, int32_t pitch_bytes, uint8_t step);
// pixels null: the GUI's own layer.
void gui_shrink_fade_layer(uint8_t step, uint32_t* pixels);
void gui_frame_compose(uint32_t* frame, int32_t x_offset, int32_t pitch_bytes);

// Releases the transition's buffers; the composer starts over.
void gui_composer_reset();
