// The passes with figures: rows over a horizon band (fx 0), a chevron over
// floor stripes (fx 2) and the room with its dancer (fx 4).
#include <cmath>
#include <cstdlib>

#include "scenekit/register/pass_common.h"
#include "scenekit/spline.h"

using namespace register_detail;

void register_detail::unused_path(const scene_input& dat) {
  spline path;
  tvec p{TVEC_VALID, 0.0f, 0.0f, 0.0f};
  tvec d{TVEC_VALID, 0.1f, 0.0f, 0.0f};
  for (int k = 0; k < 100; ++k) {
    tvec_rotate_xyz(d, 0.0, 0.0, dat.mouse_v * 0.01);
    tvec_add(p, d, p);
    path.points.push_back(tvec{TVEC_VALID, p.x, p.y, p.z});
    path.attrib1.push_back(tvec{TVEC_VALID, 0.5f, 0.0f, 0.0f});
    path.count += 1;
  }
  glPushMatrix();
  glScalef(5.0f, 5.0f, 5.0f);
  glColor4f(1.0f, 0.0f, 0.0f, 0.0f);
  glPopMatrix();
}

namespace {

// The state both figure passes set after their look-at: depth test on,
// lines 2 wide, filled polygons.
void figure_state() {
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glLineWidth(2.0f);
  polygon_mode(GL_FILL);
}

}  // namespace

// The camera and the moving row share the -t shift in x, so that row keeps its place in view, from
// 6 units left of the view axis to 4 right of it, while the fixed row slides past. Each moving
// figure is drawn twice in one pose, filled and then as lines.
void register_pass_rows(register_scene& s, const scene_input& dat, float slider0, float slider1, float,
                        float ttime, float ttimebeat) {
  const float t = ttime;
  const float pointer = static_cast<float>(dat.mouse_u);
  pass_begin(s, 0.2f, 0.0f, 0.2f, 15.0);
  gluLookAt(-t, -2, 36, -t, -2, 0, 0, 1, 0);
  figure_state();
  const uniforms set{s, 1};
  set.use();
  set.inputs(ttimebeat, slider0, slider1);
  set("ttime", t);
  set("_dat_x", pointer);
  set("Active", 0.0f);
  unused_path(dat);
  // The band fills the view below eye level.
  glBegin(GL_QUADS);
  glColor3f(0.4f, 0.0f, 0.2f);
  // One unit behind the plane z = 0 on which the moving row stands.
  glVertex3f(-100.0f, -2.0f, -1.0f);
  glVertex3f(100.0f, -2.0f, -1.0f);
  glVertex3f(100.0f, -20.0f, -1.0f);
  glVertex3f(-100.0f, -20.0f, -1.0f);
  glEnd();
  set("Active", 1.0f);
  // At t = 12 this is 119 + 100 = 219. The added 100 keeps the lowest copy positive at t = 0: 100
  // - 30.3 = 69.7.
  const double base = static_cast<double>(7.0f * t) * 85.0 / 60.0 + 100.0;
  body* const figure = chosen_body(s);
  for (int i = -3; i <= 2; ++i) {
    glPushMatrix();
    glTranslatef(float(2 * i) - t, 0.0f, 0.0f);
    polygon_mode(GL_FILL);
    set("_fft", 0.0f);
    set("_dat_x", 0.0f);
    set("PosY", pointer);
    set("ttime", static_cast<float>(static_cast<double>(t) + 0.4 * i));
    set_body_frames(s, static_cast<float>(base + 10.1 * i));
    figure_transform(0.04f);
    glColor3f(0.0f, 0.0f, 1.0f);
    draw_body(s, figure);
    polygon_mode(GL_LINE);
    set("_dat_x", 1.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    draw_body(s, figure);
    polygon_mode(GL_FILL);
    glPopMatrix();
  }
  // The fixed row, nearer and higher, in one held pose: the camera pans
  // along it.
  for (int i = -10; i <= 1; ++i) {
    glPushMatrix();
    // At z = 20 this row is 16 units from the camera's plane, against 36 for the moving one. It
    // spans x from -20 to 2, and the camera at x = -t reaches the far end at t = 20.
    glTranslatef(float(2 * i), 3.0f, 20.0f);
    set("_fft", 1.0f);
    polygon_mode(GL_FILL);
    set("_dat_x", 0.0f);
    set("PosY", pointer);
    set("ttime", static_cast<float>(static_cast<double>(t) + 0.4 * i));
    // The pose value is the same for each copy, while the ttime uniform still steps by 0.4 from
    // one to the next.
    set_body_frames(s, 6.4f);
    figure_transform(0.08f);
    glColor3f(0.0f, 0.0f, 0.0f);
    draw_body(s, figure);
    glPopMatrix();
  }
  glDisable(GL_BLEND);
  shader_unuse(s.programs);
}

// The figures advance along -x at one unit a second, and each camera phase aims at x = -t to keep
// up with them. The floor is drawn with Active 0 and the figures with Active 1.
void register_pass_chevron(register_scene& s, const scene_input& dat, float slider0, float slider1, float,
                           float ttime, float ttimebeat) {
  const float t = ttime;
  const float pointer = static_cast<float>(dat.mouse_u);
  pass_begin(s, 0.0f, 0.0f, 0.0f, 15.0);
  // The phases close at 20 and 35 so that every frame has a view.
  if (t < 20.0f) {
    const double a = 0.2 * static_cast<double>(t);
    // An orbit of radius 15 around x = -t at 0.2 radians a second, so it has turned 4 radians by t
    // = 20.
    gluLookAt(15.0 * std::cos(a) - static_cast<double>(t), -1, 15.0 * std::sin(a), -t, -1, 0, 0, 1, 0);
  } else if (t < 35.0f) {
    // The eye is ahead of the leading figure and looks back at it. Its lead in x grows from 12 at
    // t = 20 towards 18 at t = 35.
    gluLookAt(static_cast<double>(-t - 12.0f) - 0.4 * static_cast<double>(t - 20.0f), 0, 0, -t, -1.7, 0, 0, 1, 0);
  } else if (t >= 35.0f) {
    gluLookAt(-t, 0, 19.8, -t, -1.7, 0, 0, 1, 0);
  }
  figure_state();
  const uniforms set{s, 3};
  set.use();
  set("ttimebeat", ttimebeat);
  set("ttime", t);
  set("_dat_x", pointer);
  set("Slider0", slider0);
  set("Slider1", slider1);
  set("Active", 0.0f);
  unused_path(dat);
  // Five stripe pairs fading away from the centre line.
  for (int i = 0; i < 5; ++i) {
    glPushMatrix();
    glTranslatef(0.0f, 0.25f, 0.0f);
    // Brightness steps through 1, 0.8, 0.6, 0.4 and 0.2.
    const float c = 1.0f - float(i) / 5.0f;
    // Stripes and gaps are both half a unit wide: i = 2 covers z from 2 to 2.5 and its mirror
    // image. The two i = 0 stripes meet at z = 0 and look like one band a unit wide.
    const float z0 = float(i), z1 = float(i) + 0.5f;
    glBegin(GL_QUADS);
    glColor3f(0.4f * c, 0.0f, 0.2f * c);
    glVertex3f(-1000.0f, 0.0f, -z0);
    glVertex3f(1000.0f, 0.0f, -z0);
    glVertex3f(1000.0f, 0.0f, -z1);
    glVertex3f(-1000.0f, 0.0f, -z1);
    glVertex3f(-1000.0f, 0.0f, z0);
    glVertex3f(1000.0f, 0.0f, z0);
    glVertex3f(1000.0f, 0.0f, z1);
    glVertex3f(-1000.0f, 0.0f, z1);
    glEnd();
    glPopMatrix();
  }
  set("Active", 1.0f);
  body* const figure = chosen_body(s);
  for (int i = -2; i <= 2; ++i) {
    // The distance from the middle shapes the chevron: x offsets 4, 2, 0, 2, 4 for z from -4 to 4,
    // with the tip leading.
    const int a = std::abs(i);
    glPushMatrix();
    glTranslatef(float(2 * a) - t, 0.0f, float(2 * i));
    polygon_mode(GL_FILL);
    set("_dat_x", 0.0f);
    set("PosY", pointer);
    set("ttime", static_cast<float>(static_cast<double>(t) - 0.05 * a));
    // This uses i where ttime uses a, so the two arms differ in pose: at t = 0 the outer figures
    // get 79.8 and 120.2.
    set_body_frames(s, static_cast<float>(static_cast<double>(6.0f * t + 100.0f) + 10.1 * i));
    figure_transform(0.04f);
    glColor3f(1.0f, 1.0f, 1.0f);
    draw_body(s, figure);
    // The shadow: the figure pressed flat at local height -5.5.
    glPushMatrix();
    glTranslatef(0.0f, -5.5f, 0.0f);
    // The squash reaches the vertices before the translation, so (x, y, z) becomes (x, -5.5, z).
    // Issued the other way round, the zero scale would cancel the drop too.
    glScalef(1.0f, 0.0f, 1.0f);
    glColor3f(0.0f, 0.0f, 0.0f);
    draw_body(s, figure);
    // The outline below needs the unflattened matrix back.
    glPopMatrix();
    polygon_mode(GL_LINE);
    set("_dat_x", 1.0f);
    glColor3f(0.5f, 1.0f, 1.0f);
    draw_body(s, figure);
    polygon_mode(GL_FILL);
    glPopMatrix();
  }
  glDisable(GL_BLEND);
  shader_unuse(s.programs);
}

// The look-at calls take -y as up, so larger y is lower on screen.
void register_pass_room(register_scene& s, const scene_input& dat, float slider0, float slider1, float,
                        float ttime, float ttimebeat) {
  const float t = ttime;
  const float u = t - 16.0f;
  pass_begin(s, 0.0f, 0.0f, 0.0f, 65.0);
  // Low and close until second 16, then higher and wider the other way;
  // at 16 itself the view stays the identity.
  if (t < 16.0f) {
    const double a = 0.1 * static_cast<double>(t);
    gluLookAt(10.0 * std::sin(a), 2, 10.0 * std::cos(a), 0, 0, 0, 0, -1, 0);
  } else if (t > 16.0f) {
    // The angle now runs backwards at half the earlier rate. The target's y climbs 1.2 a second,
    // from -2 just after second 16 to 10 at second 26.
    const double a = 0.1 - 0.05 * static_cast<double>(t);
    gluLookAt(15.0 * std::sin(a), 10, 15.0 * std::cos(a), 0, 1.2f * u - 2.0f, 0, 0, -1, 0);
  }
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  const uniforms set{s, 5};
  const objmesh& room = s.meshes[6];
  // Filled black, then white lines 5 wide.
  auto draw_room = [&](float room_time) {
    set.use();
    set.inputs(ttimebeat, slider0, slider1);
    set("ttime", room_time);
    set("_dat_x", 0.0f);
    set("PosY", static_cast<float>(dat.mouse_u));
    set("fog", 0.0f);
    set("beat2", register_pulse);
    glColor3f(0.0f, 0.0f, 0.0f);
    // The black fill comes first so that, with depth testing on, it can hide the lines behind it.
    objmesh_draw(room, -1);
    // The pass does not set this width back before it draws the dancer's outline.
    glLineWidth(5.0f);
    polygon_mode(GL_LINE);
    glColor3f(1.0f, 1.0f, 1.0f);
    objmesh_draw(room, -1);
    polygon_mode(GL_FILL);
  };
  glPushMatrix();
  draw_room(t);
  glPopMatrix();
  if (t > 16.0f) {
    glPushMatrix();
    glTranslatef(0.0f, 19.5f, 0.0f);
    draw_room(static_cast<float>(static_cast<double>(t) - 0.3));
    glPopMatrix();
  }
  // The dancer's transform stays on the modelview until the pass ends.
  set("_dat_x", 1.0f);
  glScalef(0.155f, 0.155f, 0.155f);
  // This moves in units already scaled by 0.155. At second 16 it is -55, or -8.525 in room units;
  // it then grows by 0.775 room units a second and passes 0 at second 27.
  glTranslatef(0.0f, 5.0f * (u - 11.0f), 0.0f);
  glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
  set_body_frames(s, static_cast<float>(static_cast<double>(7.0f * t) * 85.0 / 60.0));
  if (t > 16.0f) {
    body* const dancer = chosen_body(s);
    glColor3f(0.0f, 0.0f, 0.0f);
    draw_body(s, dancer);
    polygon_mode(GL_LINE);
    glColor3f(1.0f, 1.0f, 1.0f);
    draw_body(s, dancer);
    polygon_mode(GL_FILL);
  }
  shader_unuse(s.programs);
}
