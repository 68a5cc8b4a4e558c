#pragma once
// The motion of a figure from a BVH text file: a tree of joints (the ROOT,
// every JOINT and every End Site) with their offsets and channels, and for
// every joint with children its rest pose and one composed local matrix per
// frame. The file is read as whitespace-separated tokens by a keyword-driven
// state machine, not a grammar: braces are not matched and keywords count
// wherever they stand. JOINTs named in the body-part table get their mesh
// from "Other/obj/", the first joint of each name only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scenekit/rigid.h"

// Channel codes as stored: Xrotation is 4 and Yrotation 5.
enum bvh_channel : int32_t {
  BVH_XPOSITION = 0,
  BVH_YPOSITION = 1,
  BVH_ZPOSITION = 2,
  BVH_ZROTATION = 3,
  BVH_XROTATION = 4,
  BVH_YROTATION = 5,
};

struct joint {
  std::string name;  // empty for an End Site
  float offset[3] = {};
  // [0] the rest pose (identity translated by offset); [k] frame k's local
  // matrix, for joints with children only.
  std::vector<matrix4> matrices;
  std::unique_ptr<rigid> mesh;  // the body part, or none
  joint* parent = nullptr;
  std::vector<int32_t> channels;
  std::vector<joint*> children;
  int32_t depth = 1;  // the root is at 1
};

// Files nested deeper than this are refused: the matrix build and the draw
// recurse once a level.
inline constexpr int32_t SKELETON_MAX_DEPTH = 256;

class skeleton {
 public:
  // skeleton_create: loads the file; fileNotFound passes out.
  explicit skeleton(const std::string& file);

  uint8_t verbose = 1;
  joint* root = nullptr;
  float frametime = 0.0f;
  joint* current = nullptr;
  std::vector<joint*> joints;  // nodes with children, depth first from the root
  int32_t state = 0;
  int32_t offset_index = 0;
  int32_t channel_index = 0;
  int32_t joint_index = 0;
  int32_t value_count = 0;
  int32_t channel_count = 0;
  matrix4 frame_translation;
  matrix4 frame_rot_y;
  matrix4 frame_rot_x;
  matrix4 frame_rot_z;
  int32_t framesNum = 0;
  std::vector<std::unique_ptr<joint>> nodes;  // every joint made, for their release
  // Bit k: row k of the body-part table has its mesh read. A later joint of
  // the same name gets none: read for each, a few bytes of JOINT lines
  // would read a part's mesh file as many times.
  uint32_t parts_read = 0;
};

// Refuses with fileNotFound a file that cannot be opened (after its
// not-found line) and one whose structure leaves no complete skeleton: no
// root with children, a joint with children but no channels, a node made
// after the motion started, or nesting deeper than the cap. An incomplete
// last frame is dropped.
void skeleton_load(skeleton& s, const std::string& file);
void skeleton_parse_token(skeleton& s, const std::string& token);
void skeleton_build_matrices(skeleton& s, joint& node);
// The longest leading number of text, in the C locale; 0 without one.
float bvh_float(const std::string& text);
