/*
 * Loads an OBJ file into an indexed triangle mesh in two passes over the same stream.
 * objmesh_parse_a counts records and sizes the arrays; objmesh_parse_b fills them, resolves faces
 * and merges equal corners into shared vertices. The counts of the first pass are the write limits
 * of the second, so the passes must run in that order on the same file. objmesh_load then builds
 * runs and bounds, and normals and tangents where needed.
 */
#include "scenekit/objmesh.h"

#include <cstring>

#include "core/base/crt.h"
#include "plat/fs.h"
#include "scenekit/objface.h"

// Optional callback: while it is null, loading reports nothing.
void (*objmesh_progress)(double) = nullptr;

namespace {

constexpr int32_t COUNT_PROGRESS = 1500;
constexpr int32_t READ_PROGRESS = 2000;

struct token_counter {
  int32_t every;
  int32_t count = 0;
  void next() {
    // Counts the tokens the parse loops fetch themselves, not the corners or numbers read inside a
    // record.
    if (++count % every == 0 && objmesh_progress) objmesh_progress(0.02);
  }
};

const objmesh_material DEFAULT_MATERIAL = {
    {0.2f, 0.2f, 0.2f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 1.0f, "default", "", ""};

// The reading pass's running state.
struct reader {
  explicit reader(objmesh& mesh) : m(mesh) {}
  objmesh& m;
  // Records stored so far. Faces are resolved against these, so a face can name only records that
  // stand before it in the file.
  int32_t positions = 0, texcoords = 0, normals = 0, triangles = 0;
  uint32_t material = 0;
  std::vector<obj_corner> corners;
  std::vector<int32_t> p, t, n;  // resolved indices of the face's corners

  // Resolves a face's indices; false when the face is refused.
  bool resolve_face(obj_corner_form form) {
    if (corners.size() < 3) return false;
    const size_t k = corners.size();
    // Zero fill keeps t and n valid to index in face() for forms that carry no such numbers.
    p.assign(k, 0);
    t.assign(k, 0);
    n.assign(k, 0);
    const bool vn = form == FORM_VN;
    const bool uses_uv = form == FORM_VT || form == FORM_VTN;
    // The array was sized by the first pass, so it is non-empty if the file has normals anywhere.
    // Without them the normal number of a "v//n" corner is ignored instead of refusing the face.
    const bool uses_normal = form == FORM_VTN || (vn && !m.normals.empty());
    for (size_t c = 0; c < k; ++c) {
      const obj_corner& cr = corners[c];
      if (cr.converted != FORM_NUMBERS[form]) return false;
      // Only the "v//n" form floors at zero: a negative number reaching too far back becomes
      // record 0 there, while the other forms refuse the face. With no position read yet it is
      // refused in either case.
      p[c] = obj_resolve(cr.v[0], positions, vn);
      if (p[c] < 0) return false;
      if (uses_uv && (t[c] = obj_resolve(cr.v[1], texcoords, false)) < 0) return false;
      if (uses_normal && (n[c] = obj_resolve(cr.v[vn ? 1 : 2], normals, vn)) < 0) return false;
    }
    // indices and triangle_materials hold triangle_count triangles, so a face that would pass that
    // limit is refused whole. The sum is made in 64 bits so it cannot wrap.
    return int64_t(triangles) + obj_fan_triangles(corners) <= m.triangle_count;
  }

  void face(FILE* f) {
    const obj_corner_form form = obj_read_face(f, corners);
    if (!resolve_face(form)) {
      m.skipped_faces += 1;
      return;
    }
    // Five corners give the triangles (0, 1, 2), (0, 2, 3) and (0, 3, 4).
    for (size_t c = 2; c < corners.size(); ++c) {
      const int32_t tri = triangles++;
      const int32_t pp[3] = {p[0], p[c - 1], p[c]};
      const int32_t tt[3] = {t[0], t[c - 1], t[c]};
      const int32_t nn[3] = {n[0], n[c - 1], n[c]};
      switch (form) {
        case FORM_V: objmesh_add_triangle_v(m, tri, material, pp); break;
        case FORM_VT: objmesh_add_triangle_vt(m, tri, material, pp, tt); break;
        case FORM_VTN: objmesh_add_triangle_vtn(m, tri, material, pp, tt, nn); break;
        case FORM_VN: objmesh_add_triangle_vn(m, tri, material, pp, nn); break;
      }
    }
    // A three-corner face repeats its third corner as the last.
    if (form == FORM_VN)
      m.quads.push_back({uint32_t(p[0]), uint32_t(p[1]), uint32_t(p[2]), uint32_t(p[corners.size() - 1])});
  }

  // Reads `count` numbers into the next record of an array counted for
  // `limit` records; a record beyond the count is read and dropped.
  float* record(FILE* f, std::vector<float>& values, int32_t& read, int32_t limit, int count) {
    // Numbers that fail to convert stay 0.
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (count == 3)
      std::fscanf(f, "%f %f %f", &v[0], &v[1], &v[2]);
    else
      std::fscanf(f, "%f %f", &v[0], &v[1]);
    // Tested after the read, so a dropped record's numbers are still consumed and the stream stays
    // in step.
    if (read >= limit) {
      m.dropped_records += 1;
      return nullptr;
    }
    // Points into the array itself; it stays valid because the second pass does not resize these
    // arrays.
    float* slot = &values[size_t(read) * size_t(count)];
    std::memcpy(slot, v, sizeof(float) * size_t(count));
    read += 1;
    return slot;
  }
};

void add_triangle(objmesh& m, int32_t t, uint32_t material, const int32_t p[3], const int32_t* uv, const int32_t* n) {
  m.triangle_materials[size_t(t)] = material;
  for (int k = 0; k < 3; ++k) {
    // Value-initialised so that fields the form does not supply are equal in every corner;
    // objmesh_add_vertex compares whole records.
    objmesh_vertex r{};
    std::memcpy(r.pos, &m.positions[size_t(p[k]) * 3], sizeof r.pos);
    if (uv) std::memcpy(r.uv, &m.texcoords[size_t(uv[k]) * 2], sizeof r.uv);
    if (n) std::memcpy(r.normal, &m.normals[size_t(n[k]) * 3], sizeof r.normal);
    m.indices[size_t(t) * 3 + size_t(k)] = objmesh_add_vertex(m, p[k], r);
  }
}

}  // namespace

void objmesh_ctor(objmesh& m) { m = objmesh{}; }

// Leaves groups, quads, spare_list, corner_points, the skip counters and the load switches as they
// are; objmesh_load resets the lists and counters itself.
void objmesh_clear(objmesh& m) {
  m.has_positions = m.has_texcoords = m.has_normals = m.has_tangents = 0;
  m.position_count = m.texcoord_count = m.normal_count = m.triangle_count = m.material_count = m.run_count = 0;
  for (int i = 0; i < 3; ++i) m.bounds_centre[i] = m.bounds_size[i] = 0.0f;
  m.bounds_largest = 0.0f;
  m.folder.clear();
  m.runs.clear();
  m.materials.clear();
  m.vertices.clear();
  m.indices.clear();
  m.triangle_materials.clear();
  m.positions.clear();
  m.texcoords.clear();
  m.normals.clear();
  m.material_ids.clear();
  m.corner_map.clear();
}

uint32_t objmesh_add_vertex(objmesh& m, int32_t p, const objmesh_vertex& r) {
  std::vector<uint32_t>& made = m.corner_map[p];
  for (uint32_t j : made)
    if (std::memcmp(&m.vertices[j], &r, sizeof r) == 0) return j;
  const uint32_t j = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back(r);
  made.push_back(j);
  return j;
}

void objmesh_add_triangle_v(objmesh& m, int32_t t, uint32_t material, const int32_t p[3]) {
  add_triangle(m, t, material, p, nullptr, nullptr);
}

void objmesh_add_triangle_vt(objmesh& m, int32_t t, uint32_t material, const int32_t p[3], const int32_t uv[3]) {
  add_triangle(m, t, material, p, uv, nullptr);
}

void objmesh_add_triangle_vn(objmesh& m, int32_t t, uint32_t material, const int32_t p[3], const int32_t n[3]) {
  int32_t pp[3], nn[3];
  for (int k = 0; k < 3; ++k) {
    // A direct caller may pass negative indices: they fall back to record 0, so at least one
    // position must exist.
    pp[k] = p[k] < 0 ? 0 : p[k];
    nn[k] = n[k] < 0 ? 0 : n[k];
  }
  add_triangle(m, t, material, pp, nullptr, m.normals.empty() ? nullptr : nn);
}

void objmesh_add_triangle_vtn(objmesh& m, int32_t t, uint32_t material, const int32_t p[3], const int32_t uv[3],
                              const int32_t n[3]) {
  add_triangle(m, t, material, p, uv, n);
}

void objmesh_parse_a(objmesh& m, FILE* f) {
  m.has_texcoords = m.has_normals = 0;
  // material_count is not zeroed here but runs on from the caller's value; in a load objmesh_clear
  // has just set it to 0.
  m.position_count = m.texcoord_count = m.normal_count = m.triangle_count = 0;
  char token[OBJ_TOKEN];
  std::vector<obj_corner> corners;
  token_counter progress{COUNT_PROGRESS};
  while (obj_read_token(f, token)) {
    progress.next();
    switch (token[0]) {
      case 'f':
        obj_read_face(f, corners);
        // Faces are counted before their indices are checked, so triangle_count is an upper limit:
        // a face refused later is still included.
        m.triangle_count += obj_fan_triangles(corners);
        break;
      case 'm':
        obj_read_line(f, token);
        m.material_count += 1;
        m.materials.resize(size_t(m.material_count), objmesh_material{});
        break;
      case 'v': {
        const char kind = token[1];
        if (kind == '\0' || kind == 'n' || kind == 't') {
          obj_read_line(f, token);
          (kind == '\0' ? m.position_count : kind == 'n' ? m.normal_count : m.texcoord_count) += 1;
        }
        break;
      }
      default: obj_read_line(f, token); break;
    }
  }
  m.has_positions = m.position_count > 0;
  m.has_texcoords = m.texcoord_count > 0;
  m.has_normals = m.normal_count > 0;
  m.positions.resize(size_t(m.position_count) * 3, 0.0f);
  m.texcoords.resize(size_t(m.texcoord_count) * 2, 0.0f);
  m.normals.resize(size_t(m.normal_count) * 3, 0.0f);
  m.indices.resize(size_t(m.triangle_count) * 3, 0u);
  m.triangle_materials.resize(size_t(m.triangle_count), 0u);
  // Gives material index 0, which the second pass falls back to, an entry to refer to.
  // material_count itself stays 0.
  if (m.material_count == 0) {
    m.materials.push_back(DEFAULT_MATERIAL);
    m.material_ids["default"] = 0;
  }
}

void objmesh_parse_b(objmesh& m, FILE* f) {
  m.groups.clear();
  m.quads.clear();
  m.spare_list.clear();
  // A fixed seed makes the scatter below draw the same sequence on every load.
  crt_srand(123456);
  reader r(m);
  char token[OBJ_TOKEN];
  token_counter progress{READ_PROGRESS};
  while (obj_read_token(f, token)) {
    progress.next();
    switch (token[0]) {
      case 'f': r.face(f); break;
      case 'u': {
        char name[OBJ_TOKEN] = "";
        if (obj_read_line(f, token)) std::sscanf(token, "%255s", name);
        // find, unlike operator[], adds no entry for an unknown name; such a name selects material
        // 0.
        const auto found = m.material_ids.find(name);
        r.material = found == m.material_ids.end() ? 0u : uint32_t(found->second);
        break;
      }
      case 'o':
        // Each entry is the first triangle of an object, and the total pushed after the loop
        // closes the last one. Objects of 12 and 20 triangles give 0, 12, 32.
        m.groups.push_back(uint32_t(r.triangles));
        obj_read_token(f, token);  // the object's name
        break;
      case 'v':
        if (token[1] == '\0') {
          float* p = r.record(f, m.positions, r.positions, m.position_count, 3);
          // Mirrors the position through the origin on an even draw.
          if (p && m.scatter && crt_rand() % 2 == 0)
            for (int k = 0; k < 3; ++k) p[k] = -p[k];
        } else if (token[1] == 'n') {
          r.record(f, m.normals, r.normals, m.normal_count, 3);
        } else if (token[1] == 't') {
          r.record(f, m.texcoords, r.texcoords, m.texcoord_count, 2);
        }
        break;
      default: obj_read_line(f, token); break;
    }
  }
  m.groups.push_back(uint32_t(r.triangles));
}

bool objmesh_load(objmesh& m, const std::string& path, bool recompute_normals) {
  std::printf("Obj Load: %s\n", path.c_str());
  FILE* f;
  if (!m.use_test_file) {
    // Scatter can therefore act only on the test mesh. There, path serves just for the message and
    // the folder.
    m.scatter = 0;
    f = fs_fopen(path.c_str(), "r");
  } else {
    f = fs_fopen(OBJMESH_TEST_MESH, "r");
  }
  // Returns before anything is cleared, so a failed open keeps the mesh of an earlier load.
  if (!f) return false;
  // A load starts from nothing: an earlier load's data would otherwise mix
  // with this one's.
  objmesh_clear(m);
  m.groups.clear();
  m.quads.clear();
  m.spare_list.clear();
  m.corner_points.clear();
  m.skipped_faces = m.dropped_records = 0;
  m.loaded = 1;
  // A slash is looked for only when the path has no backslash: "a/b.obj" gives "a/". With neither,
  // folder stays empty as objmesh_clear left it.
  size_t cut = path.rfind('\\');
  if (cut == std::string::npos) cut = path.rfind('/');
  if (cut != std::string::npos) m.folder = path.substr(0, cut + 1);
  objmesh_parse_a(m, f);
  // Also clears the end-of-file state the first pass ran into, without which the second would read
  // nothing.
  std::rewind(f);
  objmesh_parse_b(m, f);
  std::fclose(f);
  objmesh_build_runs(m);
  objmesh_get_bounds(m, m.bounds_centre, m.bounds_size[0], m.bounds_size[1], m.bounds_size[2], m.bounds_largest);
  // Normals from the file are kept unless the caller asks for new ones.
  if (recompute_normals || !m.has_normals) objmesh_build_normals(m);
  for (int32_t i = 0; i < m.material_count; ++i)
    if (!m.materials[size_t(i)].normal_map.empty()) {
      // One material with a normal map is enough; the tangents are built once for the mesh.
      objmesh_build_tangents(m);
      break;
    }
  return true;
}
