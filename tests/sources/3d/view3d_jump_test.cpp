// The model viewer's timed values across a jump of the record clock back
// before their start: the master morph, the drift, the twist, the pulse and
// a model sequence hold their start values there and run again past it.
#include <array>
#include <cmath>

#include "tests/sources/3d/view3d_fixture.h"
#include "tests/sources/clock_jump.h"

namespace {

using namespace view3d_test;
using mesh_fixture::owned_object;

class View3dJump : public View3dTest {};

TEST_F(View3dJump, TimedValuesHoldTheirStartBeforeIt) {
  pack_mesh("g.3d", grid());
  pack_mesh("a.3d", grid(1, 0));
  pack_mesh("b.3d", grid(1, 2));
  pack_mesh("c.3d", grid(1, 4));
  pack_list("g.3d\na.3d,is,500\nb.3d,if,500\nc.3d,if\n");
  ready({1, 2});
  constexpr int32_t start = 40000;  // a start inside a loop that jumps 30 s back
  // The x at which deck d places its first model (the plain grid, model 0).
  auto placed_x = [this](int d) {
    return [this, d](int32_t now) {
      clock_at(now);
      render(d);
      return double(first_of(0, d)->matrix[12]);
    };
  };

  // Deck 1: a 2 s master morph from x = -10000 to +10000.
  apply(1, "pos_x,-100000");
  apply(1, "master_morph_store");
  apply(1, "pos_x,100000");
  apply(1, "master_morph_time,2000");
  clock_at(start);
  apply(1, "master_morph");
  // Deck 2: a drift of a unit every 10 ms from x = 0.
  apply(2, "pos_x,0");
  apply(2, "pos_x_add,10");

  // Twist and pulse of a column of five vertices, y = 0..4.
  std::vector<std::array<float, 3>> column;
  for (int i = 0; i < 5; ++i) column.push_back({1.0f, float(i), 1.0f});
  owned_object x(column, {{0, 1, 2}}), w(column, {{0, 1, 2}});
  view3d_distort d{};
  d.morph_start = start;
  d.obj_morph_level = 100;  // the top turns by A = 0.2 pi more than the bottom at most
  const double A = 0.2 * M_PI;
  auto twist_top = [&](int32_t now) {
    d.obj_morph_speed = 4000;
    view3d_twist(&d, &x, &w, now);
    return M_PI / 4 - std::atan2(double(w.vertices[4].z), double(w.vertices[4].x));
  };
  auto pulse_scale = [&](int32_t now) {
    d.obj_morph_speed = 2000;
    view3d_pulse(&d, &x, &w, now);
    return double(w.vertices[4].y) / 4.0;
  };
  // The looping sequence a -> b -> c (model 1), whose clock its first frame
  // starts: vertex 0 from height -1 through +1 to +3.
  auto sequence_y = [this](int32_t now) {
    st().obj[0].model = 1;
    return double(view3d_deform(&st(), 0, 1, now)->vertices[0].y);
  };

  const clock_jump::timed rows[] = {
      {"master morph", start, 2000, -10000, 10000, placed_x(1), 1e-2},
      {"drift", start, 2000, 0, 200, placed_x(2), 1e-2},
      {"twist", start, 4000, -1.5 * A, 0.5 * A, twist_top, 1e-5},
      {"pulse", start, 2000, 0.5, 1.5, pulse_scale, 1e-5},
      {"model sequence", start, 1000, -1, 3, sequence_y, 1e-4},
  };
  for (const auto& r : rows) clock_jump::expect_held_before_start(r);
}

}  // namespace
