// The model viewer's entry: the model list with its morph sequences, the
// texture list, attaching and leaving a slot, and the keys and encoders.
#include "sources/3d/view3d.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/datapack.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/decks/input_state.h"
#include "core/startup/clock.h"
#include "gfx/3d/load3ds.h"
#include "gfx/frames.h"
#include "gfx/imgcache.h"
#include "mixer/mixer.h"
#include "sources/3d/colours.h"
#include "sources/3d/sources.h"

view3d_module view3d;

namespace {

constexpr uint8_t kDefaultColour = 255;

// ---- the model list ---------------------------------------------------------

// n zeroed records (a block of its own for none) from the C heap.
template <class T>
T* zeroed(int32_t n) {
  return static_cast<T*>(std::calloc(n > 0 ? size_t(n) : 1, sizeof(T)));
}

// An object as a fresh load of its file builds it: its own vertex, face
// and list blocks (the lists empty), the faces pointing into its own
// vertices. The blocks come from the C heap, unflagged and uncounted (the
// loader counts them ahead): the helper that builds them takes none of the
// heap failures a test injects for the engine thread. False, with nothing
// left allocated, when a block cannot be had or the object carries face
// references (no reader builds them).
bool object_copy(const mesh_object& from, mesh_object* to) {
  const int32_t f = from.face_count, all = from.vertex_count;
  for (int32_t i = 0; i < all; ++i)
    if (from.vertices[i].face_refs) return false;
  *to = from;
  to->vertices = zeroed<mesh_vertex>(all);
  to->faces = zeroed<mesh_face>(f);
  to->visible_vertices = zeroed<mesh_vertex*>(from.visible_vertex_room);
  to->visible_normals = zeroed<mesh_vertex*>(from.face_list_room);
  to->paint_faces = zeroed<mesh_face*>(from.face_list_room);
  if (!to->vertices || !to->faces || !to->visible_vertices || !to->visible_normals || !to->paint_faces) {
    r3d_object_release(to);
    return false;
  }
  std::memcpy(to->vertices, from.vertices, size_t(all) * sizeof(mesh_vertex));
  std::memcpy(to->faces, from.faces, size_t(f) * sizeof(mesh_face));
  mesh_vertex* const base = to->vertices;
  for (int32_t j = 0; j < f; ++j) {
    mesh_face& face = to->faces[j];
    for (mesh_vertex** v : {&face.a, &face.b, &face.c, &face.normal}) *v = base + (*v - from.vertices);
  }
  return true;
}

// A copy of a loaded list, or false with `to` untouched.
bool list_copy(const mesh_list& from, mesh_list* to) {
  mesh_object* objects = nullptr;
  if (from.object_count) {
    objects = static_cast<mesh_object*>(std::calloc(size_t(from.object_count), sizeof(mesh_object)));
    if (!objects) return false;
  }
  for (int32_t k = 0; k < from.object_count; ++k) {
    if (object_copy(from.objects[k], &objects[k])) continue;
    for (int32_t i = 0; i < k; ++i) r3d_object_release(&objects[i]);
    std::free(objects);
    return false;
  }
  to->object_count = from.object_count;
  to->objects = objects;
  std::snprintf(to->name, sizeof to->name, "%s", from.name);
  return true;
}

// The copies of the loaded models past each one's first, built on a helper
// while the start-up goes on: their first touch of fresh memory is most of a
// ".3d" model's start-up cost, the reading of a 3DS file's chunks most of a
// 3DS model's. Joined when a deck takes the source (no copy past the first
// is read before), a new load or the reset.
struct copy_builder {
  std::thread worker;
  std::vector<int32_t> models;  // models whose first copy loaded
  std::vector<int64_t> counted;  // what each one's load counted (gfx_image_bytes)
  ~copy_builder() {
    if (worker.joinable()) worker.join();
  }
};
copy_builder copies;

// The copy tables of every slot, the first copy's first.
template <class Fn>
void each_copy(int32_t m, Fn fn) {
  for (int32_t s = 0; s < VIEW3D_SLOTS; ++s)
    for (mesh_list (*table)[VIEW3D_SLOTS] : {view3d.model_copy_first, view3d.model_copy_second,
                                             view3d.model_copy_work})
      fn(&table[m][s]);
}

void copies_build(const std::vector<int32_t>& models) {
  for (const int32_t m : models) {
    const mesh_list& first = view3d.model_copy_first[m][0];
    each_copy(m, [&first](mesh_list* list) {
      if (list != &first) list_copy(first, list);
    });
  }
}

// The reader of a model file by its extension, or null.
int32_t (*model_reader(const char* path))(const char*, mesh_list*) {
  if (path_has_ext(path, "3d")) return load_mesh3d;
  if (path_has_ext(path, "3ds")) return load_3ds;
  return nullptr;
}

// Ends the helper; a copy it could not build is loaded from the file here.
void copies_join() {
  if (!copies.worker.joinable()) return;
  copies.worker.join();
  for (size_t k = 0; k < copies.models.size(); ++k) {
    const mesh_list& first = view3d.model_copy_first[copies.models[k]][0];
    each_copy(copies.models[k], [&first, k](mesh_list* list) {
      if (list == &first || list->objects || !first.objects) return;
      gfx_image_bytes.fetch_sub(copies.counted[k], std::memory_order_relaxed);
      model_reader(first.name)(first.name, list);
    });
  }
  copies.models.clear();
  copies.counted.clear();
}

// Every slot's three copies of a model. The file is read once, for the first
// copy; the helper builds the others from it, as a load would build them.
// A file that does not load cleanly is read for every copy, each failure
// logged as before: a ".3d" file that fails, a 3DS file whose reader keeps
// no objects (it logged why) or that is read from the data folder (its
// reader logs that at every read).
void load_copies(const char* path) {
  const int32_t m = view3d.model_count;
  const auto reader = model_reader(path);
  if (!reader) return;
  mesh_list* first = &view3d.model_copy_first[m][0];
  const mesh_object* before_objects = first->objects;
  const int64_t before = gfx_image_bytes.load(std::memory_order_relaxed);
  const int32_t read = reader(path, first);
  const bool clean = reader == load_mesh3d
                         ? read != 0
                         : first->objects && first->objects != before_objects && pack_entry_offset(path) != 0;
  if (clean) {
    // Counted now, as the loads of the other copies would have counted
    // them: the memory figures stay those of loading every copy.
    const int64_t counted = gfx_image_bytes.load(std::memory_order_relaxed) - before;
    gfx_image_bytes.fetch_add(counted * (3 * VIEW3D_SLOTS - 1), std::memory_order_relaxed);
    copies.models.push_back(m);
    copies.counted.push_back(counted);
    return;
  }
  each_copy(m, [path, first, reader](mesh_list* list) {
    if (list != first) reader(path, list);
  });
}

int32_t entry_duration(const char* field) {
  const int32_t d = crt_atoi(field);
  return d == 0 ? 1000 : d;
}

// The sequence keyword of a model's line: its sequence index, or -1.
int32_t join_sequence(const char* keyword, const char* duration, const char* once) {
  const int32_t m = view3d.model_count;
  if (!std::strcmp(keyword, "is")) {
    if (view3d.sequence_count + 1 >= VIEW3D_SEQUENCES) return -1;
    view3d_sequence& r = view3d.sequences[++view3d.sequence_count];
    r.start.store(-1);
    std::fill(std::begin(r.durations), std::end(r.durations), 0);
    std::fill(std::begin(r.models), std::end(r.models), 0);
    r.models[0] = m;
    r.durations[0] = entry_duration(duration);
    r.count = 1;
    r.loop = std::strcmp(once, "once") ? 1 : 0;
    return view3d.sequence_count;
  }
  if (!std::strcmp(keyword, "if")) {
    // An "if" before the first "is" has no sequence to join.
    if (view3d.sequence_count < 0) return -1;
    view3d_sequence& r = view3d.sequences[view3d.sequence_count];
    if (r.count >= VIEW3D_SEQUENCE_ENTRIES) return -1;
    r.models[r.count] = m;
    r.durations[r.count] = entry_duration(duration);
    ++r.count;
    return view3d.sequence_count;
  }
  return -1;
}

int list_line(const char* line, void*) {
  if (line[0] == ';') return 1;
  char name[LIST_LINE_MAX], keyword[LIST_LINE_MAX], duration[LIST_LINE_MAX], once[LIST_LINE_MAX];
  field_first(line, name);
  field_second(line, keyword);
  field_third(line, duration);
  field_fourth(line, once);
  char path[LIST_LINE_MAX + 8];
  std::snprintf(path, sizeof path, "3dview\\%s", name);
  load_copies(path);
  view3d.model_sequence_index[view3d.model_count] = join_sequence(keyword, duration, once);
  ++view3d.model_count;
  return view3d.model_count < VIEW3D_MODELS;
}

void view3d_load() {
  copies_join();
  view3d.sequence_count = -1;
  list_file_read("3dview\\list.txt", list_line, nullptr);
  if (!copies.models.empty()) copies.worker = std::thread([models = copies.models] { copies_build(models); });
  for (int32_t s = 0; s < VIEW3D_SLOTS; ++s) {
    if (!view3d.slot_draw_list[s])
      ALLOC_MEM(&view3d.slot_draw_list[s], VIEW3D_DOTS * int32_t(sizeof(view3d_dot_entry)), 1);
    if (!view3d.dot_hash[s]) ALLOC_MEM(&view3d.dot_hash[s], VIEW3D_DOT_HASH * int32_t(sizeof(int32_t)), 1);
    view3d.draw_count[s] = 0;
  }
  view3d.textures = picture_list{};
  view3d.band_rows = VIEW3D_BAND_ROWS;
}

// Message 13: the 32-bit pictures among the first 256 cache entries.
void view3d_collect_textures() {
  const int32_t n = std::min(imgcache_count(), VIEW3D_TEXTURES);
  for (int32_t i = 0; i < n; ++i) {
    picture* pic = imgcache_picture(i);
    if (pic && pic->type == PIC_32BIT) picture_list_add(&view3d.textures, pic);
  }
}

// ---- attach and leave -----------------------------------------------------

void view3d_attach(const source_call* rec) {
  view3d_defaults(&view3d.templ);
  uint32_t** buf = slot_frame(FRAME_ROLE_WORK, rec->slot);
  if (buf && *buf) std::memset(*buf, 0, size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4);
}

void view3d_leave(const source_call* rec) {
  if (rec->slot < MIXER_DECKS) std::memset(mixer.deck_input_request[rec->slot], 0, MIXER_DECKS);
}

// ---- keys -------------------------------------------------------------------

// One step of a model or texture index: below 0 to last, past last (or,
// stepping up, from a deck frame) to 0.
int32_t index_step(int32_t v, int32_t delta, int32_t count) {
  const int64_t n = int64_t(v) + delta;
  if (delta < 0) return n < 0 ? count - 1 : int32_t(n);
  return n < 0 || n > count - 1 ? 0 : int32_t(n);
}

enum key_op : uint8_t {
  K_MODEL,      // step the model by arg
  K_TEXTURE,    // step the texture by arg
  K_TOGGLE,     // u8 field ^= 1
  K_SHOW,       // start the show effect of model arg for 1000 ms
  K_SET,        // i32 field = arg
  K_XOR,        // u8 field ^= arg
  K_RESET,      // style, type, component, direction back to their defaults
  K_FFT,        // toggle the spectrum distortion
  K_MORPH,      // toggle the morph, storing its start
};

// Without Ctrl: the field is in the state block.
struct plain_key {
  char key;
  key_op op;
  uint8_t model;  // 0 first, 1 second
  int8_t delta;   // K_MODEL, K_TEXTURE
  size_t offset;  // K_TOGGLE: in view3d_model, or kMergeOn
};

#define PK_MODEL(f) offsetof(view3d_model, f)
constexpr size_t kMergeOn = SIZE_MAX;

const plain_key plain_keys[] = {
    {'A', K_MODEL, 1, -1, 0},
    {'D', K_TEXTURE, 1, -1, 0},
    {'E', K_TEXTURE, 0, -1, 0},
    {'F', K_TEXTURE, 1, 1, 0},
    {'G', K_TOGGLE, 1, 0, PK_MODEL(model_tmap)},
    {'H', K_TOGGLE, 1, 0, PK_MODEL(model_flat)},
    {'J', K_TOGGLE, 1, 0, PK_MODEL(model_on)},
    {'L', K_SHOW, 1, 0, 0},
    {'M', K_TOGGLE, 0, 0, kMergeOn},
    {'P', K_SHOW, 0, 0, 0},
    {'Q', K_MODEL, 0, -1, 0},
    {'R', K_TEXTURE, 0, 1, 0},
    {'S', K_MODEL, 1, 1, 0},
    {'T', K_TOGGLE, 0, 0, PK_MODEL(model_tmap)},
    {'U', K_TOGGLE, 0, 0, PK_MODEL(model_on)},
    {'W', K_MODEL, 0, 1, 0},
    {'Y', K_TOGGLE, 0, 0, PK_MODEL(model_flat)},
    {0, K_SET, 0, 0, 0},
};
#undef PK_MODEL

// With Ctrl: the field is in the distortion block of the first model, or of
// the second with left Alt held too.
struct ctrl_key {
  char key;
  key_op op;
  size_t offset;  // in view3d_distort
  int32_t arg;
};

#define CK(f) offsetof(view3d_distort, f)
const ctrl_key ctrl_keys[] = {
    {'A', K_SET, CK(distort_style), 4},     {'B', K_XOR, CK(distort_component), 4},
    {'C', K_SET, CK(distort_style), 2},     {'D', K_FFT, 0, 0},
    {'E', K_SET, CK(distort_type), 2},      {'I', K_RESET, 0, 0},
    {'J', K_XOR, CK(distort_dir), 4},       {'K', K_XOR, CK(distort_dir), 2},
    {'L', K_XOR, CK(distort_dir), 1},       {'M', K_XOR, CK(distort_component), 1},
    {'N', K_XOR, CK(distort_component), 2}, {'Q', K_SET, CK(distort_type), 0},
    {'R', K_SET, CK(distort_type), 3},      {'T', K_MORPH, 0, 0},
    {'V', K_SET, CK(distort_style), 3},     {'W', K_SET, CK(distort_type), 1},
    {'X', K_SET, CK(distort_style), 1},     {'Z', K_SET, CK(distort_style), 0},
    {'0', K_SET, CK(distort_level), 0},     {'1', K_SET, CK(distort_level), 1},
    {'2', K_SET, CK(distort_level), 2},     {'3', K_SET, CK(distort_level), 4},
    {'4', K_SET, CK(distort_level), 8},     {'5', K_SET, CK(distort_level), 16},
    {'6', K_SET, CK(distort_level), 32},    {'7', K_SET, CK(distort_level), 64},
    {'8', K_SET, CK(distort_level), 128},   {'9', K_SET, CK(distort_level), 255},
    {0, K_SET, 0, 0},
};
#undef CK

void plain_key_apply(const plain_key& k, view3d_state* st) {
  view3d_model& m = st->obj[k.model];
  switch (k.op) {
    case K_MODEL:
      // With no model there is nothing to step to.
      if (view3d.model_count > 0) m.model = index_step(m.model, k.delta, view3d.model_count);
      break;
    case K_TEXTURE:
      m.model_txt = index_step(m.model_txt, k.delta, view3d.textures.count);
      break;
    case K_TOGGLE: {
      uint8_t* f = k.offset == kMergeOn ? &st->merge_on : reinterpret_cast<uint8_t*>(&m) + k.offset;
      *f = !*f;
      break;
    }
    case K_SHOW:
      st->show_effect[k.model] = 1;
      st->show_effect_time[k.model] = 1000;
      st->show_effect_start[k.model] = rec_clock;
      break;
    default:
      break;
  }
}

void ctrl_key_apply(const ctrl_key& k, view3d_distort* d, bool first) {
  uint8_t* f = reinterpret_cast<uint8_t*>(d) + k.offset;
  switch (k.op) {
    case K_SET:
      std::memcpy(f, &k.arg, sizeof k.arg);
      break;
    case K_XOR:
      *f ^= uint8_t(k.arg);
      break;
    case K_RESET:
      d->distort_style = 0;
      d->distort_type = 0;
      d->distort_component = 7;
      d->distort_dir = 0;
      break;
    case K_FFT:
      d->fft_distort = !d->fft_distort;
      if (first) log_printf("fft distort: %d", d->fft_distort);
      break;
    case K_MORPH:
      d->obj_morph = !d->obj_morph;
      if (d->obj_morph) d->morph_start = rec_clock;
      break;
    default:
      break;
  }
}

void view3d_key(const input_state* in, view3d_state* st) {
  const char key = char(std::toupper(static_cast<unsigned char>(in->key)));
  if (!in->ctrl) {
    for (const plain_key* k = plain_keys; k->key; ++k)
      if (k->key == key) plain_key_apply(*k, st);
    return;
  }
  const int which = in->lalt ? 1 : 0;
  for (const ctrl_key* k = ctrl_keys; k->key; ++k)
    if (k->key == key) ctrl_key_apply(*k, &st->distort[which], which == 0);
}

// Encoders 0..2 of the deck's bank.
void view3d_encoders(const source_call* rec, view3d_state* st) {
  const input_state* in = rec->input;
  if (in->lalt && in->shift) return;
  view3d_model& m = st->obj[0];
  int32_t* spin[3] = {&m.rot_xadd, &m.rot_yadd, &m.rot_zadd};
  int32_t* pos[3] = {&m.pos_x, &m.pos_y, &m.pos_z};
  int32_t* spectrum[3] = {&st->spectrum_gain, &st->spectrum_bins, &st->spectrum_threshold};
  const int32_t lo[3] = {1, 1, 0}, hi[3] = {256, 1024, 256};
  for (int k = 0; k < 3; ++k) {
    int32_t delta;
    if (!source_encoder(rec, k, &delta)) continue;
    if (in->lalt)
      *spectrum[k] = clamp_int(*spectrum[k] + delta, lo[k], hi[k]);
    else if (in->shift)
      *pos[k] = clamp_int(*pos[k] + delta * (in->lctrl ? 100 : 10), -10000, 10000);
    else
      *spin[k] = clamp_int(*spin[k] + delta * (in->lctrl ? 1000 : 100), -40000, 40000);
  }
}

void view3d_input(const source_call* rec, view3d_state* st) {
  const input_state* in = rec->input;
  if (!in || !st) return;
  if (in->type == 2) view3d_key(in, st);
  if (in->type == 4) view3d_encoders(rec, st);
}

void mesh_list_release(mesh_list* list) {
  for (int32_t k = 0; k < list->object_count; ++k) r3d_object_release(&list->objects[k]);
  std::free(list->objects);
  *list = mesh_list{};
}

}  // namespace

mesh_object* view3d_object(mesh_list (*table)[VIEW3D_SLOTS], int32_t model, int32_t slot) {
  if (model < 0 || model >= view3d.model_count || slot < 0 || slot >= VIEW3D_SLOTS) return nullptr;
  mesh_list& l = table[model][slot];
  return l.object_count > 0 && l.objects ? &l.objects[0] : nullptr;
}

void view3d_defaults(view3d_state* st) {
  std::memset(st, 0, sizeof *st);
  for (int k = 0; k < 2; ++k) {
    view3d_model& m = st->obj[k];
    m.model_line = 1;
    m.model_on = k == 0;
    m.model_flat_level = 255;
    m.model_alfa = 255;
    m.model_dots_alfa = 16;
    m.scale = 2048;
    m.hor_e = 1000;
    m.pos_xs = m.pos_ys = m.pos_zs = 1;
    m.rot_xs = m.rot_ys = m.rot_zs = 1;
    view3d_distort& d = st->distort[k];
    d.distort_level = 128;
    d.distort_component = 7;
    d.obj_morph_level = 1000;
    d.obj_morph_speed = 2000;
    st->master_obj_on[k] = 1;
  }
  st->merge_line = 1;
  st->merge_alfa = 255;
  st->merge_dots_alfa = 16;
  st->clear_bg = 1;
  st->levels = 255;
  std::memset(st->colour, kDefaultColour, sizeof st->colour);
  st->master_morph_start = -1;
  st->master_on = 1;
  st->spectrum_bins = 64;
  st->spectrum_gain = 64;
  st->spectrum_threshold = 64;
}

void src_qd_3d(uint8_t msg, source_call* rec) {
  view3d_state* st = static_cast<view3d_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      view3d_load();
      break;
    case MSG_ATTACH:
      copies_join();
      view3d_attach(rec);
      break;
    case MSG_INPUT:
      view3d_input(rec, st);
      break;
    case MSG_RENDER:
      if (st) view3d_render(rec);
      break;
    case MSG_WRITE_STATE:
      if (st) view3d_write_lines(rec, st);
      break;
    case MSG_APPLY_LINE:
      if (st && rec->line) view3d_apply_line(rec, st);
      break;
    case MSG_LEAVE:
      view3d_leave(rec);
      break;
    case MSG_ALL_LOADED:
      view3d_collect_textures();
      break;
    case MSG_BUILD_GUI:
      view3d_build_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &view3d.templ, sizeof(view3d_state));
}

void view3d_reset() {
  copies_join();
  panel_release(&view3d.panel);
  for (int32_t m = 0; m < VIEW3D_MODELS; ++m)
    for (int32_t s = 0; s < VIEW3D_SLOTS; ++s) {
      mesh_list_release(&view3d.model_copy_first[m][s]);
      mesh_list_release(&view3d.model_copy_second[m][s]);
      mesh_list_release(&view3d.model_copy_work[m][s]);
    }
  view3d.model_count = 0;
  std::fill(std::begin(view3d.model_sequence_index), std::end(view3d.model_sequence_index), -1);
  for (view3d_sequence& r : view3d.sequences) {
    r.start.store(-1);
    r.count = r.loop = 0;
  }
  view3d.sequence_count = -1;
  view3d.textures = picture_list{};
  view3d.band_rows = VIEW3D_BAND_ROWS;
  for (int32_t s = 0; s < VIEW3D_SLOTS; ++s) {
    for (void* p : {static_cast<void*>(view3d.slot_draw_list[s]), static_cast<void*>(view3d.dot_hash[s]),
                    static_cast<void*>(view3d.merge_head[s]), static_cast<void*>(view3d.merge_next[s]),
                    static_cast<void*>(view3d.band_faces[s])})
      std::free(p);
    view3d.slot_draw_list[s] = nullptr;
    view3d.dot_hash[s] = view3d.merge_head[s] = view3d.merge_next[s] = view3d.band_faces[s] = nullptr;
    view3d.merge_head_room[s] = view3d.merge_next_room[s] = view3d.band_faces_room[s] = 0;
    view3d.draw_count[s] = 0;
    view3d.drawer[s] = view3d_drawer{};
  }
  std::memset(view3d.deck_texture, 0, sizeof view3d.deck_texture);
  std::memset(view3d.master_morph_saved, 0, sizeof view3d.master_morph_saved);
  for (view3d_dot_params& p : view3d_dots) p = VIEW3D_DOT_START;
  std::memset(&view3d.templ, 0, sizeof view3d.templ);
  colour_bands_reset();
}

namespace {
// The dot values hold their defaults from process start.
struct view3d_start {
  view3d_start() { view3d_reset(); }
} view3d_started;
}  // namespace
