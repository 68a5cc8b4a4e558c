/*
 * Computes what a mesh needs beyond its file records: bounds, material runs, normals, tangent
 * frames, fitting to a size, reversed winding and group centres. The functions work on the
 * object's shared vertex and index arrays, mostly in place, so order matters: tangents are built
 * against the normals already in the vertices, and a bare transform leaves the stored bounds as
 * they were. Normals and tangents both start by clearing, add up each triangle's share at its
 * vertices, and normalise at the end.
 */
#include <algorithm>
#include <cmath>

#include "scenekit/objmesh.h"

namespace {

void sub3(const float* a, const float* b, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

void cross3(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// To unit length; a zero vector stays zero.
void normalise3(float* v) {
  const float len = std::sqrt(dot3(v, v));
  if (len > 0.0f)
    for (int i = 0; i < 3; ++i) v[i] /= len;
}

// Calls f(a, b, c) with the vertices of every triangle. Triangles are only
// there when vertices are: every index the reading pass wrote names one, and
// the ones it did not write are 0.
template <typename F>
void each_triangle(objmesh& m, F f) {
  if (m.vertices.empty()) return;
  // The index list must hold three entries per counted triangle; triangle 2 reads indices 6, 7 and
  // 8.
  for (int32_t t = 0; t < m.triangle_count; ++t) {
    const uint32_t* i = &m.indices[size_t(t) * 3];
    f(m.vertices[i[0]], m.vertices[i[1]], m.vertices[i[2]]);
  }
}

}  // namespace

void objmesh_get_bounds(const objmesh& m, float centre[3], float& size_x, float& size_y, float& size_z,
                        float& largest) {
  if (m.vertices.empty()) {
    centre[0] = centre[1] = centre[2] = size_x = size_y = size_z = largest = 0.0f;
    return;
  }
  // The limits start inverted so that the first finite vertex replaces both. Vertices count even
  // when no triangle uses them.
  float lo[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  float hi[3] = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  for (const objmesh_vertex& v : m.vertices)
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], v.pos[i]);
      hi[i] = std::max(hi[i], v.pos[i]);
    }
  for (int i = 0; i < 3; ++i) centre[i] = (hi[i] + lo[i]) * 0.5f;
  size_x = hi[0] - lo[0];
  size_y = hi[1] - lo[1];
  size_z = hi[2] - lo[2];
  largest = std::max(size_z, std::max(size_y, size_x));
}

bool objmesh_run_before(const objmesh& m, const objmesh_run& a, const objmesh_run& b) {
  // The comparison is strict because std::sort needs equal opacities to compare false both ways.
  // The material indices are not checked here and must lie inside materials.
  return m.materials[a.material].opacity > m.materials[b.material].opacity;
}

void objmesh_build_runs(objmesh& m) {
  const std::vector<uint32_t>& mat = m.triangle_materials;
  m.runs.clear();
  for (size_t t = 0; t < mat.size(); ++t) {
    // Materials 0, 0, 1, 0 give runs at indices 0, 6 and 9 with 2, 1 and 1 triangles. The t == 0
    // test also ensures that back() has a run to count into.
    if (t == 0 || mat[t] != mat[t - 1]) m.runs.push_back({uint32_t(t * 3), 0, mat[t]});
    m.runs.back().triangles += 1;
  }
  m.run_count = int32_t(m.runs.size());
  // std::sort is not stable, so runs of equal opacity may come out in any order.
  std::sort(m.runs.begin(), m.runs.end(),
            [&m](const objmesh_run& a, const objmesh_run& b) { return objmesh_run_before(m, a, b); });
}

void objmesh_build_normals(objmesh& m) {
  for (objmesh_vertex& v : m.vertices) v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
  each_triangle(m, [&m](objmesh_vertex& a, objmesh_vertex& b, objmesh_vertex& c) {
    for (const objmesh_vertex* v : {&a, &b, &c}) m.corner_points.push_back({1, v->pos[0], v->pos[1], v->pos[2]});
    float e1[3], e2[3], n[3];
    sub3(b.pos, a.pos, e1);
    sub3(c.pos, a.pos, e2);
    cross3(e1, e2, n);  // not normalised: larger triangles weigh more
    // A counted triangle that was never read has three 0 indices, so its edges are zero and it
    // adds nothing.
    for (objmesh_vertex* v : {&a, &b, &c})
      for (int i = 0; i < 3; ++i) v->normal[i] += n[i];
  });
  for (objmesh_vertex& v : m.vertices) normalise3(v.normal);
  m.has_normals = 1;
}

// Unit normals must already be in the vertices when this runs.
void objmesh_build_tangents(objmesh& m) {
  for (objmesh_vertex& v : m.vertices) {
    v.tangent[0] = v.tangent[1] = v.tangent[2] = v.handedness = 0.0f;
    v.bitangent[0] = v.bitangent[1] = v.bitangent[2] = 0.0f;
  }
  each_triangle(m, [](objmesh_vertex& a, objmesh_vertex& b, objmesh_vertex& c) {
    float e1[3], e2[3], t[3], s[3];
    sub3(b.pos, a.pos, e1);
    sub3(c.pos, a.pos, e2);
    const float du1 = b.uv[0] - a.uv[0], dv1 = b.uv[1] - a.uv[1];
    const float du2 = c.uv[0] - a.uv[0], dv2 = c.uv[1] - a.uv[1];
    const float det = du1 * dv2 - dv1 * du2;
    // With det near zero the texture coordinates span no usable area and 1 / det would blow up, so
    // the x and y axes stand in. Texture edges (1, 0) and (0, 1) give det 1, hence t = e1 and s =
    // e2.
    if (std::fabs(det) < 1e-6f) {
      t[0] = 1, t[1] = 0, t[2] = 0;
      s[0] = 0, s[1] = 1, s[2] = 0;
    } else {
      const float r = 1.0f / det;
      for (int i = 0; i < 3; ++i) {
        t[i] = (dv2 * e1[i] - dv1 * e2[i]) * r;
        s[i] = (du1 * e2[i] - du2 * e1[i]) * r;
      }
    }
    for (objmesh_vertex* v : {&a, &b, &c})
      for (int i = 0; i < 3; ++i) {
        v->tangent[i] += t[i];
        v->bitangent[i] += s[i];
      }
  });
  for (objmesh_vertex& v : m.vertices) {
    const float along = dot3(v.normal, v.tangent);
    // Takes out the part of the tangent along the normal, which is exact only for a unit normal.
    for (int i = 0; i < 3; ++i) v.tangent[i] -= v.normal[i] * along;
    normalise3(v.tangent);
    float c[3];
    cross3(v.normal, v.tangent, c);
    // The summed bitangent matters only for its side: 1 when it points against normal x tangent,
    // otherwise -1. The next loop overwrites it, so the sign has to be taken first.
    v.handedness = dot3(c, v.bitangent) < 0.0f ? 1.0f : -1.0f;
    for (int i = 0; i < 3; ++i) v.bitangent[i] = c[i];
  }
  m.has_tangents = 1;
}

// The offset goes in before the scale: position 3 with offset -1 and scale 0.5 becomes 1.
void objmesh_transform(objmesh& m, float scale, const float offset[3]) {
  for (objmesh_vertex& v : m.vertices)
    for (int i = 0; i < 3; ++i) v.pos[i] = (v.pos[i] + offset[i]) * scale;
}

void objmesh_fit(objmesh& m, float size, bool centre) {
  float c[3], sx, sy, sz, largest;
  objmesh_get_bounds(m, c, sx, sy, sz, largest);
  // A mesh with no extent cannot be scaled to one.
  if (largest != 0.0f) {
    // If the largest extent is x from -1 to 3, size 2 gives scale 0.5, and centring makes x run
    // from -1 to 1. Without centring the mesh scales about the origin.
    const float offset[3] = {centre ? -c[0] : 0.0f, centre ? -c[1] : 0.0f, centre ? -c[2] : 0.0f};
    objmesh_transform(m, size / largest, offset);
  }
  objmesh_get_bounds(m, m.bounds_centre, m.bounds_size[0], m.bounds_size[1], m.bounds_size[2], m.bounds_largest);
}

// Swapping two corners reverses the winding of each triangle. The bitangents can stay, because
// negating both normal and tangent leaves their cross product unchanged.
void objmesh_flip(objmesh& m) {
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) std::swap(m.indices[t + 1], m.indices[t + 2]);
  for (objmesh_vertex& v : m.vertices)
    for (int i = 0; i < 3; ++i) {
      v.normal[i] = -v.normal[i];
      v.tangent[i] = -v.tangent[i];
    }
}

tvec objmesh_group_centre(const objmesh& m, int32_t group) {
  const tvec none{1, 0, 0, 0};
  // A group needs the entry after its own as its end: groups {0, 4, 10} describe two groups, so
  // group 2 is refused.
  if (!m.loaded || m.vertices.empty() || group < 0 || size_t(group) + 2 > m.groups.size()) return none;
  const uint32_t first = m.groups[size_t(group)];
  const uint32_t count = m.groups[size_t(group) + 1] - first;
  // Empty groups leave here, before count serves as a divisor.
  if (m.groups[size_t(group) + 1] <= first) return none;
  const float third = 0.33333f;
  tvec sum = none;
  for (uint32_t t = first; t < first + count; ++t) {
    tvec p[3];
    for (int k = 0; k < 3; ++k) {
      const float* q = m.vertices[m.indices[size_t(t) * 3 + size_t(k)]].pos;
      p[k] = {1, q[0], q[1], q[2]};
    }
    tvec centroid;
    tvec_add(p[0], p[1], centroid);
    tvec_add(centroid, p[2], centroid);
    tvec_scale(centroid, third, centroid);
    tvec_add(sum, centroid, sum);
  }
  const float inv = 1.0f / static_cast<float>(count);
  return tvec_scale(sum, inv, sum);
}
