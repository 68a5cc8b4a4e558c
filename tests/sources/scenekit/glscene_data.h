#pragma once
// The GL scene source's data folder as the tests write it: the shaders and
// meshes kept under tests/sources/scenekit/data (one fragment stage for
// slots 1-9), and the body-part mesh and
// two motions made by a deterministic generator.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "sources/scenekit/glscene.h"

namespace glscene_test {

// A BVH joint: its parent (-1 the root), its offset and whether an end
// site follows it.
struct bvh_joint {
  const char* name;
  int parent;
  float x, y, z;
  bool end;
};
inline const bvh_joint bvh_joints[] = {
    {"hip", -1, 0, 0, 0, false},        {"abdomen", 0, 0, 2, 0, false},    {"chest", 1, 0, 5, 0, false},
    {"neck", 2, 0, 6, 0, false},        {"head", 3, 0, 2, 0, true},        {"lCollar", 2, 1, 5, 0, false},
    {"lShldr", 5, 3, 0, 0, false},      {"lForeArm", 6, 5, 0, 0, false},   {"lHand", 7, 4, 0, 0, true},
    {"rCollar", 2, -1, 5, 0, false},    {"rShldr", 9, -3, 0, 0, false},    {"rForeArm", 10, -5, 0, 0, false},
    {"rHand", 11, -4, 0, 0, true},      {"lThigh", 0, 2, -1, 0, false},    {"lShin", 13, 0, -8, 0, false},
    {"lFoot", 14, 0, -8, 0, true},      {"rThigh", 0, -2, -1, 0, false},   {"rShin", 16, 0, -8, 0, false},
    {"rFoot", 17, 0, -8, 0, true},
};
inline constexpr int BVH_JOINTS = int(sizeof bvh_joints / sizeof bvh_joints[0]);

inline void bvh_hierarchy(std::string& out, int j, int depth) {
  const bvh_joint& b = bvh_joints[j];
  const std::string pad(size_t(depth) * 2, ' ');
  out += pad + (j == 0 ? "ROOT " : "JOINT ") + b.name + "\n" + pad + "{\n";
  out += pad + "  OFFSET " + std::to_string(b.x) + " " + std::to_string(b.y) + " " + std::to_string(b.z) + "\n";
  out += pad + (j == 0 ? "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                       : "  CHANNELS 3 Zrotation Xrotation Yrotation\n");
  for (int c = 0; c < BVH_JOINTS; ++c)
    if (bvh_joints[c].parent == j) bvh_hierarchy(out, c, depth + 1);
  if (b.end) out += pad + "  End Site\n" + pad + "  {\n" + pad + "    OFFSET 0 2 0\n" + pad + "  }\n";
  out += pad + "}\n";
}

// frames frames of every joint swinging at its own rate; seed tells two
// motions apart.
inline std::string bvh_motion(int frames, int seed) {
  std::string out = "HIERARCHY\n";
  bvh_hierarchy(out, 0, 0);
  out += "MOTION\nFrames: " + std::to_string(frames) + "\nFrame Time: 0.0333333\n";
  for (int f = 0; f < frames; ++f) {
    out.append("0 ").append(std::to_string(std::sin(f * 0.1) * 2.0)).append(" 0");
    for (int j = 0; j < BVH_JOINTS; ++j)
      for (int c = 0; c < 3; ++c) out.append(" ").append(std::to_string(30.0 * std::sin(f * 0.2 + j * 0.7 + c + seed)));
    out.append("\n");
  }
  return out;
}

// 19 groups, one small tetrahedron each.
inline std::string body_parts_obj() {
  std::string out = "v -0.3 0 -0.3\nv 0.3 0 -0.3\nv 0 0 0.3\nv 0 1.5 0\n";
  for (int g = 0; g < 19; ++g) out += "o part" + std::to_string(g) + "\nf 1 3 2\nf 1 2 4\nf 2 3 4\nf 3 1 4\n";
  return out;
}

inline void scene_data_file(const std::string& name, const std::string& text) {
  std::filesystem::create_directories(GLSCENE_DIR);
  std::ofstream(std::string(GLSCENE_DIR) + name, std::ios::binary) << text;
}

// Everything the scene reads, into the working folder.
inline void scene_data_write() {
  std::filesystem::create_directories(GLSCENE_DIR);
  auto copy = [](const std::filesystem::path& from, const std::string& name) {
    std::filesystem::copy_file(from, std::string(GLSCENE_DIR) + name, std::filesystem::copy_options::overwrite_existing);
  };
  for (const auto& e : std::filesystem::directory_iterator(LV_GLSCENE_DATA)) copy(e.path(), e.path().filename());
  // Slots 1-9 share one fragment stage.
  const std::string fragment = std::string(LV_GLSCENE_DATA) + "/f_glscene.cpp";
  for (const char* f : glscene_fragment_files) copy(fragment, f);
  copy(fragment, "f_register2.cpp");
  scene_data_file(glscene_mesh_files[0], body_parts_obj());
  scene_data_file(glscene_body_files[0], bvh_motion(40, 0));
  scene_data_file(glscene_body_files[1], bvh_motion(25, 3));
}

}  // namespace glscene_test
