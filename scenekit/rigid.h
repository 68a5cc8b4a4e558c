#pragma once
// The kit's drawable mesh: a movable built from a mesh file through its own
// objloader, drawing its triangles in GL immediate mode one material at a
// time under its model transform. Draws need the current GL context.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scenekit/light.h"
#include "scenekit/objloader.h"

class rigid : public movable {
 public:
  // rigid_create: fileNotFound from the loader passes out.
  explicit rigid(std::string file);
  ~rigid() override;  // deletes the loader and with it the materials
  void draw() override;            // rigid_draw
  void compute_bounds() override;  // rigid_compute_bounds

  std::unique_ptr<objloader> loader;
  std::vector<vector3> vertices;  // element i - 1 is vertex number i
  std::vector<vector3> normals;
  std::vector<obj_material*> materials;  // the loader's
  vector3 centre;                        // centre of the axis cross
  uint8_t visible = 1;
  uint8_t transparent = 0;  // each material sets the colour (1, 1, 1, alpha)
};

// The world box (caller's coordinates) when show_bounds; model; the
// triangles with lighting on when visible; then with show_bounds the local
// box and an axis cross at centre.
void rigid_draw(rigid& r);
// Each face in its own matrix push with model and the fixed scale, after
// every light was set for the face's first corner (model with its diagonal
// scaled the same way).
void rigid_draw_lit(rigid& r, std::vector<light*> lights);
inline constexpr float RIGID_LIT_SCALE[3] = {6.5f, 7.5f, 6.5f};
// The triangles only, in the current GL state.
void rigid_draw_mesh(const rigid& r);
void rigid_compute_bounds(rigid& r);
