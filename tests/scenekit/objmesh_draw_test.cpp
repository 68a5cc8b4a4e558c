#include <gtest/gtest.h>

#include <string>

#include "scenekit/objmesh.h"
#include "tests/scenekit/kit_fixture.h"
#include "tests/scenekit/temp_cwd.h"

namespace {

// Three groups of 1, 2 and 3 triangles.
const char* const THREE_GROUPS =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
    "o a\nf 1/1/1 2/1/1 3/1/1\no b\nf 1/1/1 2/1/1 3/1/1 4/1/1\no c\nf 1 2 3\nf 1 3 4\nf 2 3 4\n";

class ObjmeshDraw : public KitGlTest {
 protected:
  void load(const char* text) {
    temp_cwd::write("m.obj", text);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(objmesh_load(m, "m.obj", false));
    testing::internal::GetCapturedStdout();
  }

  // Triangles the draw of one group number issues.
  GLuint triangles(int32_t group) {
    GLuint query = 0, count = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    objmesh_draw(m, group);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return count;
  }

  temp_cwd cwd{"objmesh_draw"};
  objmesh m;
};

}  // namespace

TEST_F(ObjmeshDraw, GroupsDrawnOneOrAll) {
  load(THREE_GROUPS);
  const struct {
    int32_t group;
    GLuint triangles;
  } rows[] = {{-1, 6}, {0, 1}, {1, 2}, {2, 3}, {3, 0}, {-7, 6}};
  for (const auto& r : rows) EXPECT_EQ(triangles(r.group), r.triangles) << r.group;
  // Without the instanced entry point a plain draw gives the same.
  scenekit_gl.draw_instanced = false;
  EXPECT_EQ(triangles(-1), 6u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ObjmeshDraw, NothingWithoutGroupsOrVertices) {
  load("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");  // no "o": no group
  EXPECT_EQ(triangles(-1), 0u);
  EXPECT_EQ(triangles(0), 0u);
  load("o a\nf 1 2 3\nv 0 0 0\nv 1 0 0\nv 1 1 0\n");  // the face is refused: no vertex
  glEnableClientState(GL_VERTEX_ARRAY);
  EXPECT_EQ(triangles(-1), 0u);
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));  // no array call was made
  glDisableClientState(GL_VERTEX_ARRAY);
  load("v 0 0 0\nv 1 0 0\nv 1 1 0\no empty\no full\nf 1 2 3\n");
  EXPECT_EQ(triangles(0), 0u);  // a draw of 0 indices
  EXPECT_EQ(triangles(1), 1u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ObjmeshDraw, ClientArraysAreLeftDisabled) {
  // A never-loaded object makes no GL call: the caller's array stays on.
  glEnableClientState(GL_VERTEX_ARRAY);
  objmesh_draw(m, -1);
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  load(THREE_GROUPS);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  EXPECT_EQ(triangles(1), 2u);
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}
