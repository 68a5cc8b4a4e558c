#pragma once
// Connects the picture readers and resamplers of the graphics library to the
// engine core's picture loaders (load_picture, load_picture_header).
// gfxlib_init does it first; a start-up that loads pictures earlier calls it
// itself.
void pic_readers_connect();
