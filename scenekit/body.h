#pragma once
// A figure that plays a BVH motion on its skeleton and draws it as coloured
// bone lines (mode 0) or with the groups of one OBJ body-part mesh placed on
// the bones in two layouts (modes 1 and 2). Drawing runs on the GL
// context's thread, under the caller's modelview matrix.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "scenekit/objmesh.h"
#include "scenekit/skeleton.h"

class body : public movable {
 public:
  // fileNotFound from the motion file or a body-part mesh passes out.
  explicit body(std::string bvh_file);
  void animate() override;  // body_advance_frame

  // The joint walk's matrices; one identity between draws. A deque keeps
  // its storage from one draw to the next.
  std::deque<matrix4> matrix_stack;
  float frame = 1.0f;  // its integer part selects the motion frame, its fraction blends to the next
  const objmesh* parts = nullptr;  // the latest draw's mesh, not owned
  int32_t head_shift = 0;
  int32_t draw_mode = 1;  // 0 bones, 1 layout A, 2 layout B, else nothing
  std::unique_ptr<skeleton> skel;
};

// One motion frame forward; N, the root's matrix count, wraps to 1.0.
void body_advance_frame(body& b);

// The frame selection of a position over f motion frames: primary and
// secondary matrix numbers (1 to f) and the blend weight. Positions are
// taken with a floor modulo, so negative ones wrap too; a non-finite
// position counts as 1.0. With f = 0 both numbers are 0, the rest pose.
struct body_frames {
  int32_t a, b;
  float t;
};
body_frames body_select_frames(float frame, int32_t f);

// Stores parts and draws the whole body. A null parts walks the joints and
// switches the lighting as usual and draws no part.
void body_draw(body& b, const objmesh* parts, double d1, double d2, double arm_spread);
void body_draw_joint(body& b, const joint& j, double d1, double d2, double arm_spread);
