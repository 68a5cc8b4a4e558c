/*
 * Reads a BVH motion file into a tree of joints, each holding its matrices: the rest pose first,
 * then the motion frames. skeleton_load cuts the file at white space and passes each token to
 * skeleton_parse_token, where keywords set s.state and other tokens are read according to it. The
 * hierarchy must precede the frame time, because that token makes start_motion list the joints.
 * Later numbers are dealt to that list channel by channel, and an unusable result ends in
 * fileNotFound.
 */
#include "scenekit/skeleton.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/base/crt.h"
#include "plat/fs.h"

namespace {

// The index is the code stored in joint::channels, so the order must match the BVH_ constants that
// motion_value switches on.
const char* const CHANNEL_NAMES[] = {"Xposition", "Yposition", "Zposition", "Zrotation", "Xrotation", "Yrotation"};

struct body_part {
  const char* joint;
  const char* file;  // null: no mesh
};
// Searched from the top until the null joint. A row's position is also its bit in parts_read.
const body_part BODY_PARTS[] = {
    {"LeftKnee", "Other/obj/leftforeleg.obj"},
    {"RightKnee", "Other/obj/rightforeleg.obj"},
    {"LeftHip", "Other/obj/leftthigh.obj"},
    {"RightHip", "Other/obj/rightthigh.obj"},
    {"LeftAnkle", "Other/obj/leftfoot.obj"},
    {"RightAnkle", "Other/obj/rightfoot.obj"},
    {"Chest", nullptr},
    {"Chest2", "Other/obj/torso.obj"},
    {"LeftShoulder", "Other/obj/leftshoulder.obj"},
    {"RightShoulder", "Other/obj/rightshoulder.obj"},
    {"LeftElbow", "Other/obj/leftforearm.obj"},
    {"RightElbow", "Other/obj/rightforearm.obj"},
    {"LeftWrist", "Other/obj/lefthand.obj"},
    {"RightWrist", "Other/obj/righthand.obj"},
    {"Neck", "Other/obj/neck.obj"},
    {"Head", "Other/obj/head.obj"},
    {nullptr, nullptr},
};
static_assert(std::size(BODY_PARTS) <= 32, "skeleton::parts_read holds a bit a row");

struct keyword {
  const char* text;
  void (*act)(skeleton&);
};

void reset_accumulators(skeleton& s) {
  matrix4_identity(s.frame_translation);
  matrix4_identity(s.frame_rot_x);
  matrix4_identity(s.frame_rot_y);
  matrix4_identity(s.frame_rot_z);
}

joint* make_joint(skeleton& s, joint* parent) {
  // nodes owns every joint through a unique_ptr, so the raw parent, child and current pointers
  // stay valid when the vector grows.
  s.nodes.push_back(std::make_unique<joint>());
  joint* j = s.nodes.back().get();
  if (parent) {
    j->depth = parent->depth + 1;
    // The limit also bounds skeleton_build_matrices and complete, which recurse once for each
    // level.
    if (j->depth > SKELETON_MAX_DEPTH) throw fileNotFound();
    j->parent = parent;
    parent->children.push_back(j);
  }
  return j;
}

// A JOINT or End Site below the current joint; ignored without one.
void child(skeleton& s, int32_t next_state) {
  if (s.current) s.current = make_joint(s, s.current);
  s.state = next_state;
}

// Keywords match whole tokens and win over the state, so a joint cannot bear one as its name.
// States that read a token: 1 offset, 2 channels, 3 joint name, 4 root name, 8 frame count, 10
// frame time, 11 motion values. "Frame Time: 0.04" passes through 9 and 10, and the number is then
// read in state 10.
const keyword SKELETON_KEYWORDS[] = {
    {"OFFSET",
     [](skeleton& s) {
       s.offset_index = 0;
       s.state = 1;
     }},
    {"ROOT",
     [](skeleton& s) {
       s.root = s.current = make_joint(s, nullptr);
       s.state = 4;
     }},
    {"{", [](skeleton&) {}},
    {"}",
     [](skeleton& s) {
       // The root's own brace leaves current on the root, so surplus braces cannot climb past it
       // to null.
       if (s.current && s.current != s.root) {
         s.current = s.current->parent;
         s.state = 0;
       }
     }},
    {"JOINT", [](skeleton& s) { child(s, 3); }},
    {"CHANNELS", [](skeleton& s) { s.state = 2; }},
    {"End", [](skeleton& s) { s.state = 5; }},
    {"Site", [](skeleton& s) { child(s, 0); }},
    {"MOTION", [](skeleton& s) { s.state = 7; }},
    {"Frames:", [](skeleton& s) { s.state = 8; }},
    {"Frame", [](skeleton& s) { s.state = 9; }},
    {"Time:", [](skeleton& s) { s.state = 10; }},
    {nullptr, nullptr},
};

// The first token is the count and the rest are names, until the joint has that many channels. "3
// Zrotation Xrotation Yrotation" stores 3, 4, 5 and returns to state 0. An unknown name stores
// nothing, so the state goes on waiting.
void channel_token(skeleton& s, const std::string& token) {
  if (!s.current) {
    s.state = 0;
    return;
  }
  if (s.channel_count == 0) {
    s.channel_count = crt_atoi(token.c_str());
  } else {
    for (int32_t c = 0; c < 6; ++c)
      if (token == CHANNEL_NAMES[c]) s.current->channels.push_back(c);
  }
  if (int64_t(s.current->channels.size()) == s.channel_count) {
    s.state = 0;
    s.channel_count = 0;
  }
}

void joint_name(skeleton& s, const std::string& token) {
  s.state = 0;
  if (!s.current) return;
  s.current->name = token;
  for (const body_part* p = BODY_PARTS; p->joint; ++p)
    if (token == p->joint) {
      const uint32_t bit = uint32_t{1} << (p - BODY_PARTS);
      // Only the first joint of a given name loads the mesh. A mesh file that is not found throws
      // from here and ends the whole load.
      if (p->file && !(s.parts_read & bit)) {
        s.parts_read |= bit;
        s.current->mesh = std::make_unique<rigid>(p->file);
        s.current->mesh->model.m[10] = 1.0f;
      }
      break;
    }
}

// Starts the motion: the rest poses and the joint list, built afresh should
// a second frame time come.
void start_motion(skeleton& s) {
  for (auto& n : s.nodes) n->matrices.clear();
  s.joints.clear();
  s.joint_index = s.channel_index = 0;
  reset_accumulators(s);
  if (!s.root) return;
  skeleton_build_matrices(s, *s.root);
  // motion_value indexes a listed joint's channels without a test, so a joint with children but no
  // channels has to be refused here.
  for (const joint* j : s.joints)
    if (j->channels.empty()) throw fileNotFound();
}

void motion_value(skeleton& s, const std::string& token) {
  if (s.joints.empty()) return;
  s.value_count += 1;
  joint& j = *s.joints[size_t(s.joint_index)];
  const float v = bvh_float(token);
  // Degrees become radians with the sign reversed: 90 gives about -1.5708.
  const float a = static_cast<float>(double(v) * 3.141593 / -180.0);
  switch (j.channels[size_t(s.channel_index)]) {
    case BVH_XPOSITION: matrix4_translate(s.frame_translation, v, 0, 0); break;
    case BVH_YPOSITION: matrix4_translate(s.frame_translation, 0, v, 0); break;
    case BVH_ZPOSITION: matrix4_translate(s.frame_translation, 0, 0, v); break;
    case BVH_ZROTATION: matrix4_rotate_z(s.frame_rot_z, a); break;
    case BVH_XROTATION: matrix4_rotate_x(s.frame_rot_x, a); break;
    case BVH_YROTATION: matrix4_rotate_y(s.frame_rot_y, a); break;
  }
  // The joint's last channel completes its matrix. With joints of 6, 3 and 3 channels, a frame
  // takes 12 numbers before joint_index returns to 0.
  if (size_t(++s.channel_index) == j.channels.size()) {
    // The product is Z, X, Y whatever order the file lists the channels in; that order only
    // decides which number goes to which axis.
    const matrix4 r = matrix4_mul(matrix4_mul(s.frame_rot_z, s.frame_rot_x), s.frame_rot_y);
    // Without position channels the translation is still the identity, so the frame matrix is a
    // pure rotation; the joint's offset is found only in its rest pose.
    s.frame_translation = matrix4_mul(s.frame_translation, r);
    j.matrices.push_back(s.frame_translation);
    reset_accumulators(s);
    s.channel_index = 0;
    if (size_t(++s.joint_index) == s.joints.size()) s.joint_index = 0;
  }
}

// Every node of the root's tree has its rest pose, and every node with
// children as many matrices as the root.
bool complete(const joint& n, size_t frames) {
  if (n.matrices.empty()) return false;
  if (!n.children.empty() && n.matrices.size() != frames) return false;
  for (const joint* c : n.children)
    if (!complete(*c, frames)) return false;
  return true;
}

// strchr also finds the string's own terminator, so a zero byte must be ruled out separately.
bool is_space(char c) { return std::strchr(" \t\n\r\v\f", c) && c != '\0'; }

}  // namespace

// Reads the longest number at the start of the text and ignores what follows: "-1.5e2x" gives
// -150, "abc" gives 0.
float bvh_float(const std::string& text) {
  size_t i = 0, n = text.size();
  while (i < n && is_space(text[i])) ++i;
  const size_t start = i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t digits_from = i;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
  // Digits on both sides of the point are counted together, so ".5" and "5." are numbers while "."
  // alone is not.
  size_t mantissa = i - digits_from;
  if (i < n && text[i] == '.') {
    const size_t frac = ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
    mantissa += i - frac;
  }
  if (mantissa == 0) return 0.0f;
  size_t end = i;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    size_t e = i + 1;
    if (e < n && (text[e] == '+' || text[e] == '-')) ++e;
    const size_t exp_digits = e;
    while (e < n && text[e] >= '0' && text[e] <= '9') ++e;
    // An exponent counts only if it has digits: "2e" is read as 2.
    if (e > exp_digits) end = e;
  }
  // from_chars is locale-free but takes no '+'.
  const char* first = text.data() + start + (text[start] == '+' ? 1 : 0);
  // from_chars leaves v untouched when the number does not fit a double, so "1e999" gives 0.
  double v = 0.0;
  std::from_chars(first, text.data() + end, v);
  return static_cast<float>(v);
}

skeleton::skeleton(const std::string& file) { skeleton_load(*this, file); }

void skeleton_load(skeleton& s, const std::string& file) {
  s.value_count = s.joint_index = s.channel_index = s.channel_count = 0;
  reset_accumulators(s);
  FILE* f = fs_fopen(file.c_str(), "rb");
  if (!f) {
    std::printf("File \"%s\" not found.\n", file.c_str());
    throw fileNotFound();
  }
  if (s.verbose) std::printf("File \"%s\" found.\n", file.c_str());
  std::vector<std::string> tokens;
  std::string token;
  // c is an int so that EOF stays distinct from a byte of value 255.
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (is_space(char(c))) {
      if (!token.empty()) tokens.push_back(std::move(token));
      // A moved-from string has no guaranteed content, so it is cleared before reuse.
      token.clear();
    } else {
      token += char(c);
    }
  }
  if (!token.empty()) tokens.push_back(std::move(token));
  // Closed before parsing, because the parser can throw and would otherwise leave the file open.
  std::fclose(f);
  s.state = 0;
  for (const std::string& t : tokens) skeleton_parse_token(s, t);
  // An incomplete last frame is dropped: the joints before the break
  // already hold its matrix.
  if (!s.joints.empty() && s.root == s.joints[0]) {
    // If the file stops within joint 2, joints 0 and 1 lose their newest matrix. Joint 2's values
    // were still in the accumulators, so it has none to drop.
    for (int32_t k = 0; k < s.joint_index; ++k) s.joints[size_t(k)]->matrices.pop_back();
    s.joint_index = s.channel_index = 0;
  }
  if (s.joints.empty() || s.root != s.joints[0] || !complete(*s.root, s.root->matrices.size())) throw fileNotFound();
  // Counts stored matrices and replaces the number given in the file. The rest pose is included,
  // so 100 full frames give 101. complete has ensured at least 1, which the division below needs.
  s.framesNum = int32_t(s.root->matrices.size());
  if (s.verbose) {
    std::printf("framesNum = %d\nframetime = %g\n", s.framesNum, double(s.frametime));
    std::printf("%d bodyparts\n", s.value_count / (3 * s.framesNum) - 1);
  }
}

void skeleton_parse_token(skeleton& s, const std::string& token) {
  if (token == "HIERARCHY") {
    std::printf("%d\n", s.state);
    std::fflush(stdout);
  } else {
    for (const keyword* k = SKELETON_KEYWORDS; k->text; ++k)
      if (token == k->text) {
        k->act(s);
        return;
      }
  }
  switch (s.state) {
    case 1:
      if (s.current) s.current->offset[s.offset_index] = bvh_float(token);
      // The three numbers are counted even without a current joint, so the state still ends after
      // them.
      if (++s.offset_index == 3) {
        s.offset_index = 0;
        s.state = 0;
      }
      break;
    case 2: channel_token(s, token); break;
    case 3: joint_name(s, token); break;
    case 4:
      if (s.root) s.root->name = token;
      s.state = 0;
      break;
    case 8:
      s.framesNum = crt_atoi(token.c_str());
      s.state = 0;
      break;
    case 10:
      s.frametime = bvh_float(token);
      s.state = 11;
      s.current = s.root;
      start_motion(s);
      break;
    case 11: motion_value(s, token); break;
    default: break;  // 0, 5, 7 and 9 ignore the token
  }
}

void skeleton_build_matrices(skeleton& s, joint& node) {
  matrix4 m;
  matrix4_identity(m);
  matrix4_translate(m, node.offset[0], node.offset[1], node.offset[2]);
  // Holds the node's own offset from its parent, not the sum down from the root. Being pushed
  // first, it is element 0 of the list.
  node.matrices.push_back(m);
  // A childless node has its rest pose but no place in joints, so no motion values go to it. That
  // suits an End Site, which has no channels.
  if (node.children.empty()) return;
  // Pushed before the children, so the root is joints[0] and parents come first. motion_value
  // deals out the numbers in this order, and changing it would give them to the wrong joints.
  s.joints.push_back(&node);
  for (joint* c : node.children) skeleton_build_matrices(s, *c);
}
