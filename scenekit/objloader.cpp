#include "scenekit/objloader.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "plat/fs.h"
#include "scenekit/objface.h"

namespace {

struct file_closer {
  void operator()(FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

file_ptr open_or_throw(const std::string& path) {
  file_ptr f(fs_fopen(path.c_str(), "r"));
  if (!f) {
    std::printf("file \"%s\" not found\n", path.c_str());
    throw fileNotFound();
  }
  return f;
}

struct colour_state {
  const char* keyword;
  uint32_t state;
};
const colour_state KEYWORDS[] = {{"newmtl", 1}, {"Ns", 2}, {"d", 3}, {"illum", 4},
                                 {"Kd", 5},     {"Ka", 6}, {"Ks", 7}, {nullptr, 0}};

vector3 face_normal(const vector3& a, const vector3& b, const vector3& c) {
  const vector3 n = vector3_cross(vector3_sub(b, a), vector3_sub(c, a));
  const float len = vector3_length(n);
  return len > 0.0f ? vector3_div(n, len) : vector3();
}

// A material library as its first read left it: the material's colours and
// the reader's state after it.
struct mtl_read {
  obj_material material;
  uint32_t parse_state, component;
};
// Libraries read for one OBJ file, by the file they are (device and inode):
// a library named again, by the same or another path, is copied from its
// first read. Read afresh each time, K lines naming one library of B bytes
// would cost K times B, whatever either size.
using mtl_reads = std::map<std::pair<dev_t, ino_t>, mtl_read>;

void read_mtl(objloader& o, const std::string& file, FILE* f, obj_material& m) {
  o.parse_state = 0;
  ++o.libraries_read;
  m.name = file;
  char token[OBJ_TOKEN];
  while (obj_read_token(f, token)) mtl_parse(o, token, m);
}

void read_mtl_once(objloader& o, const std::string& file, mtl_reads& seen) {
  file_ptr f = open_or_throw(o.folder + file);
  struct stat st {};
  const bool known = fs_fstat(fileno(f.get()), &st) == 0;
  auto m = std::make_unique<obj_material>();
  const auto it = known ? seen.find({st.st_dev, st.st_ino}) : seen.end();
  if (it != seen.end()) {
    *m = it->second.material;
    m->name = file;
    o.parse_state = it->second.parse_state;
    o.component = it->second.component;
  } else {
    read_mtl(o, file, f.get(), *m);
    if (known) seen.emplace(std::make_pair(st.st_dev, st.st_ino), mtl_read{*m, o.parse_state, o.component});
  }
  o.materials.push_back(m.release());
}

// The geometry: "v", "f" (fanned round the first corner; only the position
// numbers count), "mtllib"; every other record is skipped.
void read_obj(objloader& o, FILE* f) {
  char token[OBJ_TOKEN];
  std::vector<obj_corner> corners;
  obj_material* current = nullptr;
  mtl_reads libraries;
  while (obj_read_token(f, token)) {
    const std::string t = token;
    if (t == "v") {
      vector3 v;
      if (std::fscanf(f, "%f %f %f", &v.x, &v.y, &v.z) != 3) obj_read_line(f, token);
      o.vertices.push_back(v);
    } else if (t == "f") {
      const obj_corner_form form = obj_read_face(f, corners);
      const int32_t n = int32_t(o.vertices.size());
      bool ok = corners.size() >= 3;
      std::vector<uint32_t> v(corners.size());
      for (size_t k = 0; ok && k < corners.size(); ++k) {
        const int32_t i = obj_resolve(corners[k].v[0], n, false);
        ok = corners[k].converted == FORM_NUMBERS[form] && i >= 0;
        v[k] = uint32_t(i) + 1;
      }
      if (!ok) {
        o.skipped_faces += 1;
        continue;
      }
      if (!current) {
        o.materials.push_back(new obj_material{"default", {}});
        current = o.materials.back();
      }
      for (size_t k = 2; k < v.size(); ++k) {
        obj_face r{{v[0], v[k - 1], v[k]}, {}, 0};
        r.normal = face_normal(o.vertices[v[0] - 1], o.vertices[v[k - 1] - 1], o.vertices[v[k] - 1]);
        current->faces.push_back(r);
      }
    } else if (t == "mtllib") {
      if (obj_read_token(f, token)) {
        read_mtl_once(o, token, libraries);
        current = o.materials.back();
      }
    } else {
      obj_read_line(f, token);
    }
  }
}

// Vertex normals in one pass over the faces: each corner adds its face's
// normal to its vertex, then every sum is normalised. A vertex no face
// names keeps (0, 0, 0).
void build_normals(objloader& o) {
  o.normals.assign(o.vertices.size(), vector3());
  for (const obj_material* m : o.materials)
    for (const obj_face& r : m->faces)
      for (uint32_t v : r.v) o.normals[v - 1] = vector3_add(o.normals[v - 1], r.normal);
  for (vector3& n : o.normals) {
    const float len = vector3_length(n);
    if (len > 0.0f) n = vector3_div(n, len);
  }
}

}  // namespace

objloader::objloader(std::string file, bool verbose_) : verbose(verbose_) {
  const size_t cut = file.rfind('/');
  std::string name = file;
  if (cut != std::string::npos) {
    folder = file.substr(0, cut + 1);
    name = file.substr(cut + 1);
  }
  if (verbose) std::printf("%s%s init...", folder.c_str(), name.c_str());
  try {
    file_ptr f = open_or_throw(folder + name);
    read_obj(*this, f.get());
  } catch (...) {
    for (obj_material* m : materials) delete m;
    throw;
  }
  build_normals(*this);
  if (verbose) std::printf("finished\n");
  objloader_centre(*this);
  if (verbose) std::printf("\n");
}

objloader::~objloader() {
  for (obj_material* m : materials) delete m;
}

void objloader::compute_bounds() { objloader_centre(*this); }

void objloader_centre(objloader& o) { movable_local_box(o, o.vertices); }

void objloader_read_mtl(objloader& o, const std::string& file) {
  file_ptr f = open_or_throw(o.folder + file);
  auto m = std::make_unique<obj_material>();
  read_mtl(o, file, f.get(), *m);
  o.materials.push_back(m.release());
}

void mtl_parse(objloader& o, const std::string& token, obj_material& m) {
  if (token.empty() || token[0] == '#') return;
  for (const colour_state* k = KEYWORDS; k->keyword; ++k)
    if (token == k->keyword) {
      o.parse_state = k->state;
      if (k->state >= 5) o.component = 0;
      return;
    }
  float* colour = o.parse_state == 5 ? m.diffuse : o.parse_state == 6 ? m.ambient : o.parse_state == 7 ? m.specular : nullptr;
  if (!colour) return;
  // Guarded for a state set by hand: component only counts to 3.
  if (o.component < 3) colour[o.component] = static_cast<float>(std::strtod(token.c_str(), nullptr));
  if (++o.component >= 3) {
    colour[3] = 1.0f;
    o.parse_state = 0;
  }
}
