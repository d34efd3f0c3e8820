// Geometry the model renderer provides to the model utilities.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct ModelPolygon;

// 1 when the point lies on the side of the polygon's plane that its normal points to (or on the
// plane), 0 otherwise.
int32_t IsPointOnPolygonFrontSide(const Vector3& point, const Model* model,
                                  const ModelPolygon* polygon);
