/*
 * Draws one model by passing both draw entries through a shared preparation step, then shading the
 * collected polygons and writing them as words into the command buffer. Preparation culls the
 * model, picks its level of detail, lists its visible polygons and fills the view's shift, offset
 * and matrix, which the transform helpers read. Software output is projected to integers and names
 * a colour slot; hardware output is made of floats in camera space, or projected ones for Glide.
 * The point and line entries append to the same list and rely on view fields left by an earlier
 * preparation. The work buffers, caches and combined matrix are shared by the whole module, so one
 * model must be finished before the next begins.
 */
#include "graphics/model_renderer.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/polygon_commands.h"
#include "graphics/shading.h"
#include "graphics/terrain_map.h"
#include "graphics/view3d.h"

namespace {

// One entry is held back for the null pointer that ends the collected list.
constexpr int32_t kMaxCollectedPolygons = kCollectedPolygonEntries - 1;
constexpr int32_t kLightTexture = 20;
// Points nearer than this are not drawn by the integer paths; the hardware points need more.
constexpr int32_t kNearPointDepth = 11;
// Compared with unshifted float depth in world units, whereas the integer limit above is compared
// with depth already reduced by the view's shift.
constexpr float kNearHardwarePointDepth = 120.0f;
// Per-vertex colours of the hardware path for one model.
constexpr int32_t kVertexColourCapacity = 16384;
// Palette indices of the monochrome views by the top two bits of a colour's green.
constexpr uint8_t kWeaponVideoShades[4] = {12, 250, 251, 252};
constexpr uint8_t kGreenDisplayShades[4] = {250, 251, 252, 253};

// The view's matrixInUse keeps pointing here after an oriented model is drawn, so points appended
// later use this matrix until the next preparation.
Matrix3 sCombinedMatrix;
TextureTablesLookup sTextureLookup = nullptr;
// Refilled from the start for each shaded model with normals; gVertexColourPointers then holds
// pointers into it, which go stale with the next such model.
uint32_t sVertexColours[kVertexColourCapacity];
struct FloatVertex {
  float x, y, z;
};
// Indexed like the model's vertex set. An entry is valid only while the projection cache marks the
// same index as projected by the hardware path.
FloatVertex sFloatVertices[kWorkBufferVertices];

TextureCoordTables TablesOf(int32_t entry) {
  return sTextureLookup != nullptr ? sTextureLookup(entry) : GetTextureCoordTables(entry);
}

// Clamping instead of wrapping keeps the sign of a huge coordinate, so a far-off point stays on
// its own side of the screen.
int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The list being written: never past the buffer, one word always left for the ending 0.
struct CommandWriter {
  uint32_t* position;
  uint32_t* end;

  // A null position, or one outside the buffer, restarts the list at the beginning. This matters
  // after a draw callback, which may have moved the view's position.
  static CommandWriter At(void* position) {
    uint32_t* start = gPolygonCommandBuffer;
    uint32_t* last = gPolygonCommandBuffer + kPolygonCommandWords - 1;
    auto* p = static_cast<uint32_t*>(position);
    if (p == nullptr || p < start || p > last) p = start;
    return CommandWriter{p, last};
  }
  // Put does no checking, so a caller must ask for the whole polygon's words first. Because end is
  // the last word of the buffer, the ending 0 still fits when this room is used up.
  bool Room(int64_t words) const { return end - position >= words; }
  void Put(uint32_t word) { *position++ = word; }
  void PutFloat(float value) { *position++ = FloatWord(value); }
  // The position stays on the 0, so a later append overwrites it and continues the same list.
  void Terminate() { *position = 0; }
};

// Until a preparation has set matrixInUse, the plain view matrix serves.
const Matrix3& MatrixInUse(const View3D& view) {
  return view.matrixInUse != nullptr ? *view.matrixInUse : view.matrix;
}

// Camera coordinates of a point given relative to the model position, in the shifted integer
// space of the software path: v = (point + model offset) >> shift, camera = (rows . v) >> 14.
Vector3 CameraPoint(const View3D& view, int64_t px, int64_t py, int64_t pz) {
  // The matrix is fixed point with 16384 as one. With point 100, offset 40000 and shift 1 the sum
  // becomes 20050, and a row of (16384, 0, 0) returns 20050. The shift scales x, y and depth
  // alike, so the projected ratio stays the same apart from rounding.
  const int64_t x = (px + view.modelOffset.x) >> view.shift;
  const int64_t y = (py + view.modelOffset.y) >> view.shift;
  const int64_t z = (pz + view.modelOffset.z) >> view.shift;
  const Matrix3& m = MatrixInUse(view);
  auto row = [&](int r) {
    return Saturate((m.m[r][0] * x + m.m[r][1] * y + m.m[r][2] * z) >> 14);
  };
  return Vector3{row(0), row(1), row(2)};
}

// Works in unshifted world units, so its depths cannot be compared with those of CameraPoint when
// the view's shift is above 0.
FloatVertex CameraPointFloat(const View3D& view, int64_t px, int64_t py, int64_t pz) {
  const float x = float(px + view.modelOffset.x);
  const float y = float(py + view.modelOffset.y);
  const float z = float(pz + view.modelOffset.z);
  const Matrix3& m = MatrixInUse(view);
  constexpr float k = 1.0f / 16384.0f;
  auto row = [&](int r) {
    return float(m.m[r][0]) * k * x + float(m.m[r][1]) * k * y + float(m.m[r][2]) * k * z;
  };
  return FloatVertex{row(0), row(1), row(2)};
}

// The depth must not be 0; callers test it first. For example c = 300 at depth 1000 with scale 640
// gives 192.
int32_t Project(int32_t c, int32_t depth, int32_t scale) {
  return Saturate(int64_t(scale) * c / depth);
}

// References are byte offsets into the vertex array, not indices: 3 * kVertexBytes means vertex 3.
const ModelVertex& VertexOf(const ModelVertex* vertices, uint16_t reference) {
  return vertices[reference / kVertexBytes];
}

// ---------------------------------------------------------------------------------------------
// Collecting polygons

struct Collector {
  View3D* view;
  const ModelVertex* vertices;
  int32_t vertexCount;
  // Smallest polygon size still drawn; it comes from view->sizeThreshold and grows with distance.
  int32_t threshold;
  ModelPolygon** out;
  int32_t count = 0;

  // Rejects nodes that carry only a plane, polygons with a negative size and those too small for
  // this distance. The emitters index their caches without further checks, so a polygon must pass
  // here before it is appended.
  bool Drawable(const ModelPolygon* p) const {
    if (p->vertexCount == 0 || p->size < 0 || p->size < threshold) return false;
    // A reference outside the working vertex array is never followed.
    for (uint16_t i = 0; i < p->vertexCount; ++i) {
      if (p->references[i] % kVertexBytes != 0 || int32_t(p->references[i] / kVertexBytes) >= vertexCount) {
        return false;
      }
    }
    return true;
  }
  // Once the list is full, further polygons are dropped while the walk goes on, so the ones lost
  // are those it would have reached last.
  void Append(ModelPolygon* p) {
    if (count < kMaxCollectedPolygons) out[count++] = p;
  }

  // The walk of the small models keeps its order whatever the camera's side. A double-sided
  // face among them (a tree's card) is still lit from the side the camera sees, as the sorted
  // walk lights it: without the mark its back would take the light of its front, and a card
  // whose front is turned from a low sun would be black from both sides.
  void MarkSide(ModelPolygon* p) const {
    // The mark is stored in the polygon and outlives the frame, so it has to be cleared as well as
    // set.
    if (!(p->flags & kPolygonDoubleSided)) return;
    if (PlaneSide(p) >= 0 && (p->colour1 >> 24) == 255) {
      p->flags |= kPolygonSeenFromBehind;
    } else {
      p->flags &= uint8_t(~kPolygonSeenFromBehind);
    }
  }

  // A single-sided face turned from the camera is left out. The walk's order cannot put the near
  // faces of a closed body (a house, a wreck, a rock) after its far ones from every side, and
  // with no depth test anywhere the far walls would be drawn over the near ones; without its
  // back faces a convex body is right from every side whatever the order.
  void TakeIfFacing(ModelPolygon* p) {
    // An edge-on polygon, with a plane side of exactly 0, is kept here, while the sorted walk
    // treats 0 as seen from behind.
    if (!(p->flags & kPolygonDoubleSided) && PlaneSide(p) > 0) return;
    MarkSide(p);
    Append(p);
  }

  // Recurses into the back child and loops along the front chain, giving back, node, front
  // whatever the camera's position. Coplanar polygons are tried only when their node passes
  // Drawable, unlike in the sorted walk, which tests them one by one.
  void FixedWalk(ModelPolygon* node) {
    while (node != nullptr) {
      FixedWalk(node->back);
      if (Drawable(node)) {
        TakeIfFacing(node);
        for (ModelPolygon* c = node->coplanar; c != nullptr; c = c->coplanar) {
          if (Drawable(c)) TakeIfFacing(c);
        }
      }
      node = node->front;
    }
  }

  // The side of the node's plane the camera is on. A node without vertices of its own takes its
  // plane point from its first coplanar polygon that has one, else from the model origin.
  int64_t PlaneSide(const ModelPolygon* node) const {
    // The result is the normal dotted with the vector from the camera to the plane, so negative
    // means the camera is on the side the normal points to. A plane point at (0, 0, 100) with
    // normal (0, 0, -1) gives -100, which is facing.
    const ModelPolygon* withPoint = node;
    while (withPoint != nullptr && withPoint->vertexCount == 0) withPoint = withPoint->coplanar;
    int64_t vx = 0, vy = 0, vz = 0;
    // The walks may ask for the side before Drawable has checked the references, so the bound is
    // tested here too. An out-of-range reference leaves the model origin as the plane point.
    if (withPoint != nullptr && int32_t(withPoint->references[0] / kVertexBytes) < vertexCount) {
      const ModelVertex& v = VertexOf(vertices, withPoint->references[0]);
      vx = v.x;
      vy = v.y;
      vz = v.z;
    }
    const int64_t x = (vx + view->modelOffset.x) >> view->shift;
    const int64_t y = (vy + view->modelOffset.y) >> view->shift;
    const int64_t z = (vz + view->modelOffset.z) >> view->shift;
    return node->normal[0] * x + node->normal[1] * y + node->normal[2] * z;
  }

  // Draws the subtree on the far side of the node's plane, then the node, then goes on into the
  // near side, which yields back-to-front order without a depth test. Recursion handles the far
  // side and the loop the near side.
  void PlaneSortedWalk(ModelPolygon* node) {
    while (node != nullptr) {
      // With the camera in front of the plane the order is back, node, front; otherwise it is
      // front, node, back. Swapping either pair would put far polygons over near ones.
      if (PlaneSide(node) < 0) {
        // Facing the camera.
        PlaneSortedWalk(node->back);
        for (ModelPolygon* p = node; p != nullptr; p = p->coplanar) {
          // Removes a mark left by an earlier frame in which the camera was on the other side.
          p->flags &= uint8_t(~kPolygonSeenFromBehind);
          if (Drawable(p)) Append(p);
        }
        node = node->front;
      } else {
        // Seen from behind: only double-sided polygons, lit from their back when opaque.
        PlaneSortedWalk(node->front);
        for (ModelPolygon* p = node; p != nullptr; p = p->coplanar) {
          if ((p->flags & kPolygonDoubleSided) && Drawable(p)) {
            Append(p);
            if ((p->colour1 >> 24) == 255) p->flags |= kPolygonSeenFromBehind;
          }
        }
        node = node->back;
      }
    }
  }
};

// ---------------------------------------------------------------------------------------------
// Emission

// Software vertex of the projection cache: transformed and projected once per model.
const VertexProjection& ProjectedVertex(const View3D& view, const ModelVertex* vertices,
                                        uint16_t reference) {
  // The projected flag makes vertices shared between polygons cost one transform. It relies on
  // Prepare having cleared the flags for this vertex set.
  VertexProjection& e = gVertexProjectionCache[reference / kVertexBytes];
  if (!e.projected) {
    const ModelVertex& v = VertexOf(vertices, reference);
    const Vector3 c = CameraPoint(view, v.x, v.y, v.z);
    // Depth 0 would divide by zero, so such a vertex keeps its unprojected camera coordinates.
    if (c.z != 0) {
      e.x = Project(c.x, c.z, view.projectionScale);
      e.y = Project(c.y, c.z, view.projectionScale);
    } else {
      e.x = c.x;
      e.y = c.y;
    }
    e.inFront = c.z > 0;
    e.projected = 1;
  }
  return e;
}

// The returned slot is written back to the polygon, so the next call for it passes that slot in
// again. The colour used is colour2, hence shading and the monochrome changes must come first.
int32_t PaletteIndexOf(ModelPolygon* p) {
  const int32_t slot = AllocateColourSlot(p->paletteColour, p->colour2);
  p->paletteColour = uint8_t(slot);
  return slot;
}

void EmitSoftwarePlain(View3D* view, const ModelVertex* vertices, ModelPolygon** polygons,
                       int32_t count, CommandWriter* w) {
  for (int32_t k = 0; k < count; ++k) {
    ModelPolygon* p = polygons[k];
    const uint16_t n = p->vertexCount;
    // A header, a slot and two words per vertex: a quad needs 10. Running out ends the whole list
    // instead of trying later, smaller polygons.
    if (!w->Room(2 + 2 * int64_t(n))) break;
    const int32_t slot = PaletteIndexOf(p);
    w->Put(SoftwareCommandHeader(p->flags, n));
    w->Put(uint32_t(slot));
    // The vertices go out from last to first, as in the clipped and hardware emitters; changing
    // one of them alone would make its winding differ from the others.
    for (int32_t i = n - 1; i >= 0; --i) {
      const VertexProjection& e = ProjectedVertex(*view, vertices, p->references[i]);
      w->Put(uint32_t(e.x));
      w->Put(uint32_t(e.y));
    }
  }
}

// The point where the edge from p to c reaches depth 1, projected there (depth 1: camera x and
// y times the scale).
void DepthOneCrossing(const Vector3& p, const Vector3& c, int32_t scale, int32_t* x, int32_t* y) {
  // The two depths must differ, which holds when one end is in front and the other is not. With p
  // = (x 10, z 5) and c = (x 2, z -3), dz is 8 and pz1 is 4, so x is 10 - 8 * 4 / 8 = 6, then
  // times the scale.
  const int64_t dz = int64_t(p.z) - c.z;
  const int64_t pz1 = int64_t(p.z) - 1;
  *x = Saturate((p.x - (int64_t(p.x) - c.x) * pz1 / dz) * scale);
  *y = Saturate((p.y - (int64_t(p.y) - c.y) * pz1 / dz) * scale);
}

void EmitSoftwareClipped(View3D* view, const ModelVertex* vertices, ModelPolygon** polygons,
                         int32_t count, CommandWriter* w) {
  // Every used vertex once into camera space; those in front are projected as well.
  for (int32_t k = 0; k < count; ++k) {
    const ModelPolygon* p = polygons[k];
    for (uint16_t i = 0; i < p->vertexCount; ++i) {
      const int32_t index = p->references[i] / kVertexBytes;
      VertexProjection& e = gVertexProjectionCache[index];
      if (e.projected) continue;
      const ModelVertex& v = vertices[index];
      const Vector3 c = CameraPoint(*view, v.x, v.y, v.z);
      gCameraVertices[index] = c;
      e.projected = 1;
      e.inFront = c.z > 0;
      // For a vertex behind the camera x and y keep whatever an earlier model left there, so they
      // may be read only after inFront has been tested.
      if (e.inFront) {
        e.x = Project(c.x, c.z, view->projectionScale);
        e.y = Project(c.y, c.z, view->projectionScale);
      }
    }
  }
  const int32_t scale = view->projectionScale;
  for (int32_t k = 0; k < count; ++k) {
    ModelPolygon* p = polygons[k];
    const uint16_t n = p->vertexCount;
    // Each edge writes at most two vertices.
    if (!w->Room(2 + 4 * int64_t(n))) break;
    // The header needs the final vertex count, which clipping can change, so its place is
    // remembered and filled in after the edges.
    uint32_t* start = w->position;
    const int32_t slot = PaletteIndexOf(p);
    w->Put(0);
    w->Put(uint32_t(slot));
    uint32_t written = 0;
    // Starting from vertex 0 while the loop starts at the last one makes the closing edge the
    // first to be tested; the final edge then runs from vertex 1 back to 0.
    int32_t previous = p->references[0] / kVertexBytes;
    for (int32_t i = n - 1; i >= 0; --i) {
      const int32_t current = p->references[i] / kVertexBytes;
      const VertexProjection& pe = gVertexProjectionCache[previous];
      const VertexProjection& ce = gVertexProjectionCache[current];
      // An edge with one end in front adds its crossing point. A triangle 0, 1, 2 with vertex 1
      // behind writes 2, crossing, crossing, 0: four vertices from three.
      if (pe.inFront != ce.inFront) {
        int32_t x, y;
        DepthOneCrossing(gCameraVertices[previous], gCameraVertices[current], scale, &x, &y);
        w->Put(uint32_t(x));
        w->Put(uint32_t(y));
        ++written;
      }
      if (ce.inFront) {
        w->Put(uint32_t(ce.x));
        w->Put(uint32_t(ce.y));
        ++written;
      }
      previous = current;
    }
    if (written == 0) {
      w->position = start;  // wholly behind the camera
    } else {
      *start = SoftwareCommandHeader(p->flags, written);
    }
  }
}

// In both the OpenGL and the Glide form z stays the camera depth, even where x and y are already
// projected.
struct HardwareVertexOut {
  uint32_t colour;
  float x, y, z, u, v;
};

// Writes 4 or 6 words, and the flag must agree with the header: textured is true exactly when the
// header carries a texture other than 0, since that decides the vertex length.
void PutHardwareVertex(CommandWriter* w, const HardwareVertexOut& v, bool textured) {
  w->Put(v.colour);
  w->PutFloat(v.x);
  w->PutFloat(v.y);
  w->PutFloat(v.z);
  if (textured) {
    w->PutFloat(v.u);
    w->PutFloat(v.v);
  }
}

// A missing table, or one shorter than the polygon, gives coordinate 0 instead of a read past its
// end.
float TableEntry(const float* table, int32_t count, int32_t i) {
  return table != nullptr && i < count ? table[i] : 0.0f;
}

// The smoothColours array runs parallel to the polygon list; a null entry in it means the flat
// colour2 is used for that polygon. The near depth matters only to the Glide form.
void EmitHardware(View3D* view, const ModelVertex* vertices, ModelPolygon** polygons,
                  int32_t count, const uint32_t* const* smoothColours, bool glide,
                  float nearDepth, CommandWriter* w) {
  for (int32_t k = 0; k < count; ++k) {
    const ModelPolygon* p = polygons[k];
    for (uint16_t i = 0; i < p->vertexCount; ++i) {
      const int32_t index = p->references[i] / kVertexBytes;
      VertexProjection& e = gVertexProjectionCache[index];
      // Here the projected flag only means that the camera-space vertex is stored; projection
      // happens later, per polygon, because clipping needs the unprojected values.
      if (e.projected) continue;
      const ModelVertex& v = vertices[index];
      sFloatVertices[index] = CameraPointFloat(*view, v.x, v.y, v.z);
      e.projected = 1;
    }
  }
  const float scale = float(view->projectionScale);
  for (int32_t k = 0; k < count; ++k) {
    const ModelPolygon* p = polygons[k];
    const int32_t n = p->vertexCount;
    const TextureCoordTables tables = p->texture != 0 ? TablesOf(p->texture)
                                                      : TextureCoordTables{nullptr, nullptr, 0};
    // A texture without coordinate tables is dropped, so the polygon goes out in plain colour with
    // 4-word vertices.
    const uint32_t texture = tables.u != nullptr ? p->texture : 0;
    const bool textured = texture != 0;
    const int64_t vertexWords = textured ? 6 : 4;
    // Clipping can write two vertices per edge, so Glide reserves double: a textured quad needs 1
    // + 2 * 4 * 6 = 49 words there and 25 for OpenGL.
    if (!w->Room(1 + (glide ? 2 : 1) * n * vertexWords)) break;
    const uint32_t* colours = smoothColours != nullptr ? smoothColours[k] : nullptr;
    auto vertexAt = [&](int32_t i) {
      const FloatVertex& c = sFloatVertices[p->references[i] / kVertexBytes];
      // Colours and texture coordinates are indexed by the corner's place in the polygon, unlike
      // positions, which are shared through the vertex reference.
      return HardwareVertexOut{colours != nullptr ? colours[i] : p->colour2, c.x, c.y, c.z,
                               TableEntry(tables.u, tables.count, i),
                               TableEntry(tables.v, tables.count, i)};
    };
    if (!glide) {
      w->Put(HardwareCommandHeader(texture, p->flags, uint32_t(n)));
      for (int32_t i = n - 1; i >= 0; --i) PutHardwareVertex(w, vertexAt(i), textured);
      continue;
    }
    // Glide: projected, and clipped against the plane of the near depth.
    uint32_t* start = w->position;
    w->Put(0);
    uint32_t written = 0;
    HardwareVertexOut previous = vertexAt(0);
    for (int32_t i = n - 1; i >= 0; --i) {
      const HardwareVertexOut current = vertexAt(i);
      const bool previousInFront = previous.z > nearDepth;
      const bool currentInFront = current.z > nearDepth;
      if (previousInFront != currentInFront) {
        // The fraction runs from current towards previous. With a near depth of 100, current at 50
        // and previous at 150, t is 0.5 and the new vertex lies midway. The depths cannot be
        // equal, as they are on different sides of the plane.
        const float t = (nearDepth - current.z) / (previous.z - current.z);
        HardwareVertexOut x = current;
        // Colour is not blended along the edge; the new vertex takes that of the end in front.
        x.colour = currentInFront ? current.colour : previous.colour;
        x.x = (current.x + t * (previous.x - current.x)) * scale / nearDepth;
        x.y = (current.y + t * (previous.y - current.y)) * scale / nearDepth;
        x.u = current.u + t * (previous.u - current.u);
        x.v = current.v + t * (previous.v - current.v);
        x.z = nearDepth;
        PutHardwareVertex(w, x, textured);
        ++written;
      }
      if (currentInFront) {
        // Projection works on a copy because the unprojected current becomes previous, and the
        // next edge must be cut in camera space.
        HardwareVertexOut projected = current;
        projected.x = current.x * scale / current.z;
        projected.y = current.y * scale / current.z;
        PutHardwareVertex(w, projected, textured);
        ++written;
      }
      previous = current;
    }
    if (written == 0) {
      w->position = start;
    } else {
      *start = HardwareCommandHeader(texture, p->flags, written);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing a model

bool WorkBuffersReady() {
  return gPolygonCommandBuffer != nullptr && gCollectedPolygons != nullptr &&
         gVertexColourPointers != nullptr && gVertexProjectionCache != nullptr &&
         gCameraVertices != nullptr;
}

// Steps shared by both entries up to the collected list. 0: skipped or culled (result 0);
// 1: stop with result `*result`; 2: continue with the chosen level and its collected polygons.
struct Prepared {
  Model* chosen = nullptr;
  int32_t polygonCount = 0;
  // Depth of the model's centre in world units, compared with the radius to choose between the
  // plain and the clipped software path.
  int64_t depth = 0;
  CommandWriter writer{nullptr, nullptr};
};

int32_t Prepare(int32_t distance, View3D* view, Model* model, Prepared* out, int32_t* result) {
  *result = 0;
  if (view == nullptr || model == nullptr || !WorkBuffersReady()) return 0;
  if (model->flags & (kModelHidden | kModelInactive)) return 0;

  int64_t offset[3] = {int64_t(model->position.x) - view->position.x,
                       int64_t(model->position.y) - view->position.y,
                       int64_t(model->position.z) - view->position.z};
  // Limits the offset so that it fits the 32-bit modelOffset even when model and camera are at
  // opposite ends of the coordinate range.
  for (int64_t& c : offset) c = std::clamp<int64_t>(c, INT32_MIN / 2, INT32_MAX / 2);
  const int64_t largest = std::max({std::llabs(offset[0]), std::llabs(offset[1]),
                                    std::llabs(offset[2])});
  // Picks the shift that brings the model's extent into 16 bits. With a largest offset of 40000
  // and radius 5000 the reach is 65000, which is halved once to 32500, so the shift is 1.
  int64_t reach = largest + largest / 2 + model->radius;
  int32_t shift = 0;
  while (reach > 32767) {
    reach >>= 1;
    ++shift;
  }

  // Depth and lateral distance of the model centre in world units (the shifted product scaled
  // back; beyond a shift of 14 that is a left shift).
  const Matrix3& m = view->matrix;
  auto rowDot = [&](int r) {
    // At shift 1 an offset of 40000 becomes 20000; times 16384 and shifted right by 13 it is 40000
    // again.
    const int64_t dot = m.m[r][0] * (offset[0] >> shift) + m.m[r][1] * (offset[1] >> shift) +
                        m.m[r][2] * (offset[2] >> shift);
    return shift <= 14 ? dot >> (14 - shift) : dot * (int64_t(1) << (shift - 14));
  };
  const int64_t depth = rowDot(2);
  const int64_t lateral = std::max(std::llabs(rowDot(0)), std::llabs(rowDot(1)));
  const int64_t radius = model->radius;
  // The whole bounding sphere lies behind the camera.
  if (depth + radius < 1) return 0;
  // A rough 45 degree cone widened by one and a half radii: at depth 1000 with radius 200 a model
  // is kept up to a lateral distance of 1300.
  if (lateral > radius / 2 + depth + radius) return 0;

  // The view is first written here, so a culled model leaves the previous model's fields in place.
  // The threshold rises in steps of 65536 units: distance 196608 with a detail factor of 20 gives
  // 60, and below 65536 it is 0.
  view->sizeThreshold = Saturate(int64_t(distance >> 16) * view->detailFactor);
  view->commandListPosition = gPolygonCommandBuffer;
  view->polygonListPosition = gCollectedPolygons;
  view->matrixInUse = &view->matrix;
  view->drawDistance = distance;
  view->shift = shift;
  view->modelOffset = Vector3{int32_t(offset[0]), int32_t(offset[1]), int32_t(offset[2])};

  // The callback runs before the orientation is applied, so what it appends is placed with the
  // plain view matrix and the unrotated offset.
  if (model->drawCallback != nullptr && model->drawCallback->function != nullptr) {
    model->drawCallback->function(model, view);
    CommandWriter w = CommandWriter::At(view->commandListPosition);
    w.Terminate();
    view->commandListPosition = w.position;
    // The flag was clear on entry, so the callback has set it during this call. The model itself
    // is then not drawn, and the result tells whether the list holds anything.
    if (model->flags & kModelInactive) {
      *result = w.position != gPolygonCommandBuffer ? 1 : 0;
      return 1;
    }
  }

  if (model->orientation != nullptr) {
    ModelOrientation* o = model->orientation;
    // Vertices are added to the offset before the combined matrix is applied, so the offset has to
    // be turned along with the matrix; changing one without the other would misplace the model.
    RotateVectorByAngles(&view->modelOffset, o->angles, shift);
    if (o->dirty) {
      BuildRotationMatrix(&o->matrix, o->angles);
      o->dirty = 0;
    }
    MultiplyMatrix3(view->matrix, o->matrix, &sCombinedMatrix);
    view->matrixInUse = &sCombinedMatrix;
  }

  Model* chosen = model;
  // Steps down to simpler levels while the current one is meant for greater distances. With levels
  // at 5000, 2000 and 0, distance 3000 stops at the second. The last level is used even if its
  // limit is not met.
  while (chosen->lodDistance > distance && chosen->firstSubModel != nullptr) {
    chosen = chosen->firstSubModel;
  }
  chosen->flags |= kModelDrawnThisFrame;
  const VertexSet* set = chosen->vertexSet;
  // The per-vertex caches hold kWorkBufferVertices entries, so a larger set is refused. Commands
  // already appended by a callback still get their ending 0.
  if (set == nullptr || set->vertices == nullptr || set->count > kWorkBufferVertices) {
    CommandWriter::At(view->commandListPosition).Terminate();
    return 0;
  }
  view->vertexBase = set->vertices;

  Collector collector{view, set->vertices, set->count, view->sizeThreshold, gCollectedPolygons};
  // The class of the chosen level decides, not that of the model passed in.
  if (chosen->modelClass >= kLargeModelClass) {
    collector.PlaneSortedWalk(chosen->root);
  } else {
    collector.FixedWalk(chosen->root);
  }
  gCollectedPolygons[collector.count] = nullptr;
  view->polygonListPosition = gCollectedPolygons + collector.count;
  // The cache is indexed by vertex number alone, so without this reset the model would be drawn
  // with the positions of the one before it.
  for (int32_t i = 0; i < set->count; ++i) gVertexProjectionCache[i].projected = 0;

  out->chosen = chosen;
  out->polygonCount = collector.count;
  out->depth = depth;
  out->writer = CommandWriter::At(view->commandListPosition);
  *result = 1;
  return 2;
}

void Finish(View3D* view, CommandWriter* w) {
  w->Terminate();
  view->commandListPosition = w->position;
}

}  // namespace

int32_t DrawModelSoftware(int32_t distance, View3D* view, Model* model) {
  Prepared prep;
  int32_t result;
  if (Prepare(distance, view, model, &prep, &result) != 2) return result;
  ModelPolygon** polygons = gCollectedPolygons;
  const int32_t count = prep.polygonCount;

  // An unshaded model skips this and is emitted with the colour2 its polygons already hold.
  if (!(model->flags & kModelUnshaded)) {
    PrepareModelLighting(model, distance);
    for (int32_t k = 0; k < count; ++k) ShadePolygonFlat(polygons[k], false);
  }
  // An 8-bit view drawn while a 3D device is active: its monochrome styles work on colours.
  if (gRenderMode == 1 || gRenderMode == 2) {
    for (int32_t k = 0; k < count; ++k) {
      ModelPolygon* p = polygons[k];
      // Flag 2 keeps alpha and green: 0xFF406080 becomes 0xFF006000. Flag 4 takes green from the
      // unshaded colour1 instead and wins when both are set.
      if (view->flags & 2) p->colour2 &= 0xFF00FF00u;
      if (view->flags & 4) p->colour2 = (p->colour2 & 0xFF000000u) | (p->colour1 & 0x0000FF00u);
    }
  }

  CommandWriter& w = prep.writer;
  // Remembered after any callback output, so the recolouring below touches only this model's own
  // commands.
  uint32_t* first = w.position;
  const ModelVertex* vertices = prep.chosen->vertexSet->vertices;
  if (count > 0) {
    // When the near side of the bounding sphere reaches behind the camera, as with depth 500 and
    // radius 600, vertices may need cutting. Otherwise the cheaper path without edge tests is
    // enough.
    if (prep.depth - model->radius < 0) {
      EmitSoftwareClipped(view, vertices, polygons, count, &w);
    } else {
      EmitSoftwarePlain(view, vertices, polygons, count, &w);
    }
  }
  Finish(view, &w);

  // Render mode 0 monochrome views: fixed green shades by the brightness of each slot's green.
  if (gRenderMode == 0 && (view->flags & (2 | 4))) {
    const uint8_t* shades = (view->flags & 4) ? kWeaponVideoShades : kGreenDisplayShades;
    for (uint32_t* c = first; c < w.position && *c != 0; c += SoftwareCommandWords(*c)) {
      const uint32_t slot = c[1] & 255;
      const uint32_t colour = gColourSlots != nullptr ? gColourSlots[slot].colour : 0;
      // The slot number is replaced by a fixed palette index. A green of 0x60 has top bits 01 and
      // selects entry 1, which is 250 for flag 4 and 251 for flag 2.
      c[1] = shades[(colour >> 14) & 3];
    }
  }
  return 1;
}

int32_t DrawModelHardware(int32_t distance, View3D* view, Model* model) {
  Prepared prep;
  int32_t result;
  if (Prepare(distance, view, model, &prep, &result) != 2) return result;
  ModelPolygon** polygons = gCollectedPolygons;
  const int32_t count = prep.polygonCount;
  const VertexSet* set = prep.chosen->vertexSet;

  const uint32_t* const* smooth = nullptr;
  if (model->flags & kModelUnshaded) {
    // Both emission forms read colour2, so the unlit colour is copied there.
    for (int32_t k = 0; k < count; ++k) polygons[k]->colour2 = polygons[k]->colour1;
  } else if (set->normals != nullptr) {
    PrepareModelLighting(model, 0);
    int32_t used = 0;
    for (int32_t k = 0; k < count; ++k) {
      ModelPolygon* p = polygons[k];
      // With 16380 colours used, a polygon of 5 vertices no longer fits and is shaded flat, yet a
      // later triangle still can be smooth.
      if (used + p->vertexCount <= kVertexColourCapacity) {
        ShadePolygonVertices(sVertexColours + used, set->normals, p);
        gVertexColourPointers[k] = sVertexColours + used;
        used += p->vertexCount;
      } else {
        // Out of room for per-vertex colours: this polygon is drawn flat.
        ShadePolygonFlat(p, true);
        gVertexColourPointers[k] = nullptr;
      }
    }
    smooth = gVertexColourPointers;
  } else {
    PrepareModelLighting(model, 0);
    for (int32_t k = 0; k < count; ++k) ShadePolygonFlat(polygons[k], true);
  }

  // A polygon given one of the cockpit's fixed palette slots (the canopy frame takes them by the
  // aircraft's attitude) shows that slot's colour, as the software mode draws it: the slot's
  // colour is what the instrument lighting makes of it, unshaded.
  if (gColourSlots != nullptr) {
    for (int32_t k = 0; k < count; ++k) {
      ModelPolygon* p = polygons[k];
      // This must follow the shading, which would otherwise overwrite the colour set here.
      if (p->paletteColour < 1 || p->paletteColour >= kFirstFreeSlot) continue;
      p->colour2 = (gColourSlots[p->paletteColour].colour & 0x00FFFFFFu) | (p->colour1 & 0xFF000000u);
      // Clearing the pointer makes EmitHardware fall back to the flat colour2 just set.
      if (smooth != nullptr) gVertexColourPointers[k] = nullptr;
    }
  }

  CommandWriter& w = prep.writer;
  if (count > 0) {
    // Any mode other than 2 gets the projected and clipped form.
    EmitHardware(view, set->vertices, polygons, count, smooth, gRenderMode != 2,
                 GlideNearDepth(view->projectionScale, model->radius), &w);
  }
  Finish(view, &w);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Effects

void ProjectPointsSoftware(View3D* view, const Vector3* points, int32_t size, int32_t count,
                           uint32_t paletteColour) {
  if (gRenderMode != 0 || view == nullptr || points == nullptr || !WorkBuffersReady()) return;
  CommandWriter w = CommandWriter::At(view->commandListPosition);
  const int32_t scale = view->projectionScale;
  for (int32_t k = 0; k < count; ++k) {
    const Vector3 c = CameraPoint(*view, points[k].x, points[k].y, points[k].z);
    if (c.z < kNearPointDepth) continue;
    // Reserves for the largest shape, an octagon of 18 words, before the size is known.
    if (!w.Room(2 + 16)) break;
    // The size is shifted like the depth, so their ratio holds. Size 400 at shift 1, scale 640 and
    // depth 4000 gives 200 * 640 / 4000 = 32 pixels.
    const int32_t s = Saturate((int64_t(size >> view->shift) * scale) / c.z);
    const int32_t x = Project(c.x, c.z, scale), y = Project(c.y, c.z, scale);
    if (s >= 6) {
      // For s = 32, h is 16 and t is 5, which puts the corners at 16 across and 5 along on all
      // four sides.
      const int32_t h = s / 2, t = h / 3;
      const int32_t xy[16] = {x - h, y - t, x - h, y + t, x - t, y + h, x + t, y + h,
                              x + h, y + t, x + h, y - t, x + t, y - h, x - t, y - h};
      w.Put(SoftwareCommandHeader(0, 8));
      w.Put(paletteColour);
      for (int32_t v : xy) w.Put(uint32_t(v));
      continue;
    }
    int32_t xy[8];
    // Below 2 pixels, half the size would round to 0 and the square would collapse, so a one-pixel
    // shape is written instead.
    if (s < 2) {
      const int32_t square[8] = {x, y, x, y - 1, x + 1, y - 1, x + 1, y};
      std::copy(square, square + 8, xy);
    } else {
      const int32_t h = s / 2;
      const int32_t square[8] = {x - h, y - h, x - h, y + h, x + h, y + h, x + h, y - h};
      std::copy(square, square + 8, xy);
    }
    w.Put(SoftwareCommandHeader(0, 4));
    w.Put(paletteColour);
    for (int32_t v : xy) w.Put(uint32_t(v));
  }
  Finish(view, &w);
}

void ProjectPointsHardware(View3D* view, const Vector3* points, int32_t size, int32_t count,
                           uint32_t colour, int32_t texture) {
  if ((gRenderMode != 1 && gRenderMode != 2) || view == nullptr || points == nullptr ||
      (view->flags & (2 | 4)) || !WorkBuffersReady()) {
    return;
  }
  if (texture == 0) texture = kLightTexture;
  const TextureCoordTables tables = TablesOf(texture);
  // Without coordinate tables the quads are still drawn, in plain colour.
  if (tables.u == nullptr) texture = 0;
  const bool glide = gRenderMode == 1;
  const float scale = float(view->projectionScale);
  const float halfSize = float(size) * 0.5f;
  CommandWriter w = CommandWriter::At(view->commandListPosition);
  for (int32_t k = 0; k < count; ++k) {
    const FloatVertex c = CameraPointFloat(*view, points[k].x, points[k].y, points[k].z);
    if (c.z < kNearHardwarePointDepth) continue;
    if (!w.Room(1 + 4 * 6)) break;
    float x = c.x, y = c.y, h;
    if (glide) {
      // For Glide h is half the width in pixels, while the OpenGL branch keeps it in world units.
      // There, scale 640 and depth 6400 make one pixel 10 units, so a half size of 5 is raised to
      // 10.
      h = scale * halfSize / c.z;
      x = c.x * scale / c.z;
      y = c.y * scale / c.z;
    } else {
      // At least one pixel across at its depth.
      h = scale * halfSize / c.z <= 1.0f ? c.z / scale : halfSize;
    }
    // Such a small quad spans one unit from the point instead of being centred on it, and goes out
    // untextured whatever texture was asked for.
    if (h <= 1.0f) {
      const float xy[8] = {x, y, x, y + 1, x + 1, y + 1, x + 1, y};
      w.Put(HardwareCommandHeader(0, 0, 4));
      for (int i = 0; i < 4; ++i) {
        PutHardwareVertex(&w, HardwareVertexOut{colour, xy[2 * i], xy[2 * i + 1], c.z, 0, 0},
                          false);
      }
      continue;
    }
    // Corner i takes entry i of the texture tables, so this order fixes how the image is turned.
    const float xy[8] = {x + h, y - h, x - h, y - h, x - h, y + h, x + h, y + h};
    w.Put(HardwareCommandHeader(uint32_t(texture), 0, 4));
    for (int i = 0; i < 4; ++i) {
      PutHardwareVertex(&w,
                        HardwareVertexOut{colour, xy[2 * i], xy[2 * i + 1], c.z,
                                          TableEntry(tables.u, tables.count, i),
                                          TableEntry(tables.v, tables.count, i)},
                        texture != 0);
    }
  }
  Finish(view, &w);
}

void ProjectLineSegment(View3D* view, const Vector3& from, const Vector3& to,
                        uint32_t paletteColour) {
  if (gRenderMode != 0 || view == nullptr || !WorkBuffersReady()) return;
  const Vector3 a = CameraPoint(*view, from.x, from.y, from.z);
  const Vector3 b = CameraPoint(*view, to.x, to.y, to.z);
  const bool aNear = a.z < kNearPointDepth, bNear = b.z < kNearPointDepth;
  // With both ends too near there is nothing to project, and the list is left as it was.
  if (aNear && bNear) return;
  CommandWriter w = CommandWriter::At(view->commandListPosition);
  if (!w.Room(6)) return;
  const int32_t scale = view->projectionScale;
  int32_t ends[4];
  if (aNear) {
    ends[0] = Project(b.x, b.z, scale);
    ends[1] = Project(b.y, b.z, scale);
    // The near end is below the limit and the other at or above it, so their depths differ as the
    // crossing needs. The visible end is stored first, which may reverse the line.
    DepthOneCrossing(a, b, scale, &ends[2], &ends[3]);
  } else {
    ends[0] = Project(a.x, a.z, scale);
    ends[1] = Project(a.y, a.z, scale);
    if (bNear) {
      DepthOneCrossing(b, a, scale, &ends[2], &ends[3]);
    } else {
      ends[2] = Project(b.x, b.z, scale);
      ends[3] = Project(b.y, b.z, scale);
    }
  }
  w.Put(SoftwareCommandHeader(kCommandLineStrip, 2));
  w.Put(paletteColour);
  for (int32_t v : ends) w.Put(uint32_t(v));
  Finish(view, &w);
}

// ---------------------------------------------------------------------------------------------

int32_t IsPointOnPolygonFrontSide(const Vector3& point, const Model* model,
                                  const ModelPolygon* polygon) {
  // Missing data counts as being on the front side.
  if (model == nullptr || polygon == nullptr || polygon->vertexCount == 0 ||
      model->vertexSet == nullptr || model->vertexSet->vertices == nullptr) {
    return 1;
  }
  const ModelVertex& v = model->vertexSet->vertices[polygon->references[0] / kVertexBytes];
  // The vector runs from the point to the plane and uses the vertex as stored, without any model
  // orientation.
  int64_t d[3] = {int64_t(model->position.x) + v.x - point.x,
                  int64_t(model->position.y) + v.y - point.y,
                  int64_t(model->position.z) + v.z - point.z};
  // Halving the three components together keeps the direction nearly unchanged while bringing them
  // into 16 bits.
  while (d[0] < INT16_MIN || d[0] > INT16_MAX || d[1] < INT16_MIN || d[1] > INT16_MAX ||
         d[2] < INT16_MIN || d[2] > INT16_MAX) {
    for (int64_t& c : d) c >>= 1;
  }
  const int64_t dot = polygon->normal[0] * d[0] + polygon->normal[1] * d[1] +
                      polygon->normal[2] * d[2];
  // The vector points towards the plane, so a point on the normal's side gives a negative product:
  // normal (0, 0, 16384), plane at z 0 and point at z 100 give a component of -100 and the result
  // 1. A product of 0 also counts as front.
  return dot < 1 ? 1 : 0;
}

void SetRendererTextureTablesLookup(TextureTablesLookup lookup) { sTextureLookup = lookup; }
