#pragma once
// The polymorphic base of the kit's scene objects (body, camera, light, mesh
// reader, rigid mesh): a model transform, a name, the debug-drawing switches
// and an axis-aligned box kept twice, in the object's own coordinates and in
// world coordinates, each with its eight corners.
#include <cstdint>
#include <string>
#include <vector>

#include "scenekit/vecmat.h"

// The kit's one exception: a mesh or material file that cannot be opened.
class fileNotFound {};

// Corner order of both corner arrays, lo and hi per axis: 0 to 3 are the
// face x = lo in loop order, 4 to 7 the face x = hi in the same order.
//   0 (lo lo lo)  1 (lo lo hi)  2 (lo hi hi)  3 (lo hi lo)
//   4 (hi lo lo)  5 (hi lo hi)  6 (hi hi hi)  7 (hi hi lo)
class movable {
 public:
  movable();
  virtual ~movable();
  virtual void draw();            // draw or apply the object in the current GL state
  virtual void animate();         // advance the animation one step
  virtual void compute_bounds();  // the local box from the object's vertices

  matrix4 model;       // identity with element 10 = -1 (z mirrored) at start
  matrix4 world;       // object to world for the world box; zero at start
  std::string name;
  uint8_t show_bounds = 0;  // draws also draw the boxes
  uint8_t highlight = 0;    // picks the box colours
  vector3 local_centre;
  vector3 local_extent;  // corner 6 minus the centre
  vector3 local_corners[8];
  vector3 prev_world_centre;  // world_centre before the last update
  vector3 world_centre;
  vector3 world_extent;
  vector3 world_corners[8];
};

// The local box over vertices: every element takes part; an empty list
// gives a zero box. Comparisons are strict, so a NaN never becomes a bound.
void movable_local_box(movable& o, const std::vector<vector3>& vertices);
// The world box from the local corners through world (its translation
// applied once).
void movable_update_world_bounds(movable& o);
// The boxes as GL lines; both leave GL_LIGHTING enabled. The world box is
// drawn inside a matrix push and pop, the local one under the caller's
// matrix.
void movable_draw_world_box(const movable& o);
void movable_draw_local_box(const movable& o);
