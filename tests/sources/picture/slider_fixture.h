#pragma once
// The slider tests' packs: a main list and bank folders of small tagged
// pictures, and the slider's slot state of a deck.
#include <string>
#include <vector>

#include "sources/picture/slider.h"
#include "tests/sources/picture/source_fixture.h"

namespace src_test {

class SliderTest : public SourceTest {
 protected:
  // A 32-bit picture in the pack whose pixels are place(x, y, tag).
  void slide(const std::string& path, int32_t w, int32_t h, int tag) {
    pack_tga(path, w, h, true, [tag](int32_t x, int32_t y) { return place(x, y, tag); });
  }
  // A list file: a plain file under "dat/" (the lists are read in place, as
  // the pack keeps only pictures for the slider).
  static void list_file(const std::string& folder, const std::string& text) {
    dat_file("slider/" + (folder.empty() ? "" : folder + "/") + "list.txt", {text.begin(), text.end()});
  }
  // A bank folder with its list and frame-sized pictures "p<k>.tga" tagged
  // first_tag + k.
  void bank(const std::string& folder, int pictures, int first_tag = 1) {
    std::string list;
    for (int k = 0; k < pictures; ++k) {
      const std::string name = "p" + std::to_string(k) + ".tga";
      slide("slider\\" + folder + "\\" + name, gfx_frame_width, gfx_frame_height, first_tag + k);
      list += name + "\n";
    }
    list_file(folder, list);
  }
  // The main list, the pack opened and the slider loaded.
  void ready(const std::string& main_list) {
    list_file("", main_list);
    open_pack();
    load({"slider"});
  }
  static slider_state* st(int d) { return state<slider_state>(d); }
  // Table index of bank b's k-th picture.
  static int32_t pic_index(int32_t b, int32_t k) {
    for (int32_t i = 0; i < slider.pic_count; ++i)
      if (slider.pics[i].bank == b && k-- == 0) return i;
    return -1;
  }
  // Deck d's output equals place() of tag over the frame.
  bool shows(int d, int tag) const {
    for (int32_t y = 0; y < gfx_frame_height; ++y)
      for (int32_t x = 0; x < gfx_frame_width; ++x)
        if ((at(d, x, y) & RGB) != place(x, y, tag)) return false;
    return true;
  }
  // Deck d's output as a vector of W x H pixels.
  std::vector<uint32_t> frame_of(int d) const {
    return {out_ptr[d], out_ptr[d] + size_t(gfx_frame_width) * gfx_frame_height};
  }
  // A frame of pixels place(x, y, tag).
  static std::vector<uint32_t> tagged(int tag) {
    std::vector<uint32_t> f(size_t(gfx_frame_width) * (gfx_frame_height + 1));
    for (int32_t y = 0; y < gfx_frame_height; ++y)
      for (int32_t x = 0; x < gfx_frame_width; ++x) f[size_t(y) * gfx_frame_width + x] = place(x, y, tag);
    return f;
  }
};

}  // namespace src_test
