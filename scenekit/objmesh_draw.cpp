/*
 * Draws one group of a loaded mesh, or all of them, from the interleaved vertex array in client
 * memory. The group argument first becomes a clamped range. For each group in it the attributes
 * the mesh has are enabled, its slice of the index list is drawn, and the same attributes are
 * disabled again, so none stays on for other drawing code.
 */
#include <GL/glew.h>

#include "scenekit/glinit.h"
#include "scenekit/objmesh.h"

void objmesh_draw(const objmesh& m, int32_t group) {
  // Without vertices the 0 indices of counted triangles name nothing.
  if (!m.loaded || m.vertices.empty() || m.groups.empty()) return;
  const int64_t n = int64_t(m.groups.size()) - 1;
  int64_t begin = group >= 0 ? group : 0;
  int64_t end = group >= 0 ? int64_t(group) + 1 : n;
  // With 3 groups, group 5 clamps to the empty range 3 to 3 and draws nothing.
  begin = begin > n ? n : begin;
  end = end > n ? n : end;
  if (begin >= end) return;
  const objmesh_vertex* v = m.vertices.data();
  for (int64_t i = begin; i < end; ++i) {
    const uint32_t first = m.groups[size_t(i)];
    const uint32_t count = m.groups[size_t(i) + 1] - first;
    if (m.has_positions) {
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(3, GL_FLOAT, sizeof *v, v->pos);
    }
    if (m.has_texcoords) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, sizeof *v, v->uv);
    }
    if (m.has_normals) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, sizeof *v, v->normal);
    }
    // Groups count triangles, so one starting at triangle 4 begins at index 12.
    const uint32_t* at = m.indices.data() + size_t(first) * 3;
    // Without EXT_draw_instanced one plain draw gives the same single instance.
    if (scenekit_gl.draw_instanced)
      glDrawElementsInstancedEXT(GL_TRIANGLES, GLsizei(count * 3), GL_UNSIGNED_INT, at, 1);
    else
      glDrawElements(GL_TRIANGLES, GLsizei(count * 3), GL_UNSIGNED_INT, at);
    if (m.has_normals) glDisableClientState(GL_NORMAL_ARRAY);
    if (m.has_positions) glDisableClientState(GL_VERTEX_ARRAY);
    if (m.has_texcoords) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
}
