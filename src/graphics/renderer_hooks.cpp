// The side test of the model renderer, which the model utilities need before the renderer
// itself is built; it moves to the renderer with the rest of its geometry.
#include "graphics/renderer_hooks.h"

#include "graphics/object_database.h"

int32_t IsPointOnPolygonFrontSide(const Vector3& point, const Model* model,
                                  const ModelPolygon* polygon) {
  if (model == nullptr || polygon == nullptr || polygon->vertexCount == 0 ||
      model->vertexSet == nullptr || model->vertexSet->vertices == nullptr) {
    return 1;
  }
  const ModelVertex& v = model->vertexSet->vertices[polygon->references[0] / kVertexBytes];
  int64_t d[3] = {int64_t(model->position.x) + v.x - point.x,
                  int64_t(model->position.y) + v.y - point.y,
                  int64_t(model->position.z) + v.z - point.z};
  while (d[0] < INT16_MIN || d[0] > INT16_MAX || d[1] < INT16_MIN || d[1] > INT16_MAX ||
         d[2] < INT16_MIN || d[2] > INT16_MAX) {
    for (int64_t& c : d) c >>= 1;
  }
  const int64_t dot = polygon->normal[0] * d[0] + polygon->normal[1] * d[1] +
                      polygon->normal[2] * d[2];
  return dot < 1 ? 1 : 0;
}
