// Changing loaded models in place: finding them by name, hiding, showing, recolouring and
// retexturing groups of polygons, private vertices and polygon trees, clones, grafts, scaling and
// clipping at the water level. Private data is freed again when the database is unloaded
// (ReleaseModel).
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct ModelPolygon;

// Lookups walk all databases in list order, each depth first (a model, its sub-models, the next).
Model* FindModel(const char* name);
// Writes `number` right-aligned into the name's first run of digits (digits that do not fit are
// dropped: "ILS00" and 123 give "ILS23"), then FindModel.
Model* FindModelNumbered(const char* name, int32_t number);
// The n-th (from 0) model of that name, or null.
Model* FindNthModel(const char* name, int32_t n);
// The n-th (from 0) model whose name begins with `prefix` (at most 8 characters), or null.
Model* FindNthModelWithPrefix(const char* prefix, int32_t n);

// Polygon groups: the walk visits from a node its back subtree, the node, its coplanar list, then
// its front subtree.
// Calls visit(polygon, context) for every polygon of the model's own tree in that order.
void VisitModelPolygons(Model* model, void (*visit)(ModelPolygon* polygon, void* context),
                        void* context);
ModelPolygon* FindPolygonGroup(Model* model, int32_t group);
ModelPolygon* FindNthPolygonOfGroup(Model* model, int32_t n, int32_t group);
void HidePolygon(ModelPolygon* polygon);   // a positive size becomes negative
void ShowPolygon(ModelPolygon* polygon);   // a negative size becomes positive
// In the model and every model of its sub-model chain (sub-models, their siblings, recursively).
void HidePolygonGroup(Model* model, int32_t group);
void ShowPolygonGroup(Model* model, int32_t group);
void SetGroupTexture(Model* model, int32_t group, uint8_t texture);
// The palette byte of the group's polygons; of every polygon when group is negative.
void SetGroupColour(Model* model, uint8_t paletteColour, int32_t group);
// Colour 1 and 2 of the group's polygons in the model and each level of its level-of-detail chain
// (first sub-model, its first sub-model ...). Red in the lowest byte.
void SetGroupColourWords(Model* model, uint32_t colour, int32_t group);
// The polygons of one group of one model, found once by the walk above so that a change made
// every step (an engine's exhaust colour) touches only them, and only when the colour changes
// (the cache's owner is the only writer of the group's colours). Zeroed: not found yet. Found
// again when the model or its tree changes; a model with a level-of-detail chain, or a group
// larger than the cache, is walked every time instead.
constexpr int32_t kGroupPolygonCacheSize = 64;
struct GroupPolygonCache {
  const Model* model;
  const ModelPolygon* root;
  int32_t count;  // -1: walk
  bool written;
  uint32_t colour;  // the colour last written
  ModelPolygon* polygons[kGroupPolygonCacheSize];
};
// SetGroupColourWords through the cache.
void SetGroupColourWordsCached(Model* model, uint32_t colour, int32_t group,
                               GroupPolygonCache* cache);
// The vertex indices (below 2,048) used by the group's polygons, ascending, at most max.
int32_t ListGroupVertices(uint16_t* indices, int32_t max, Model* model, int32_t group);

// Private data.
int32_t GiveModelPrivateVertices(Model* model);
int32_t GiveModelPrivateVerticesWithRoom(Model* model, int32_t extra);
void ReleasePrivateVertices(Model* model);
// A count that moves on whenever a polygon tree is freed or grafted onto: what is kept about the
// shape of a tree (by its root) holds while the count stays.
uint64_t ModelTreeGeneration();
void NoteModelTreesChanged();

int32_t MakePrivatePolygonTree(Model* model);
void ReleasePrivatePolygonTree(Model* model);
void ReleaseModelBlock(Model* model);
// Room (in vertices) of the model's current vertex array; the file count for file vertices.
int32_t ModelVertexRoom(const Model* model);

// Copies and grafts.
Model* CloneModel(Model* model);
Model* InsertEmptyModel(Model* model);
// Grafts a copy of the source's geometry, shifted by the offset, into the target's tree below its
// polygon of the group, on the side the offset lies on (further down that side when it is taken).
// 0 when either has no vertex array, the target has no such polygon, or the target lacks room.
int32_t MergeModelInto(Model* target, Model* source, const Vector3& offset, int32_t group);
// Appends the source's vertices to the target's and makes the source's tree refer to them. The
// target needs room (GiveModelPrivateVerticesWithRoom): 0 and nothing changed without it.
int32_t AppendModelGeometry(Model* target, Model* source);
int32_t ScaleModel(Model* model, double factor);
int32_t ScaleModelAxes(Model* model, double fx, double fy, double fz);
// Clips the model at the world water level (height 0) into its private tree (its working vertex
// count becomes the number of clipped vertices, at most 2,046). When `clippedNormals` is given
// (room for 2,046 entries) it holds on entry the normals of the file vertices by index and is
// rewritten with one normal per clipped vertex, copied from the vertex of its edge that lies above
// the water.
constexpr int32_t kMaxClippedVertices = 2046;
void ClipModelAtPlane(ShortVector3* clippedNormals, Model* model);

// Releases what a model holds beyond its loaded records (sub-models first, then a private tree,
// an owned block, private vertices and normals) and frees the record of an owned copy. Part of
// unloading a database.
void ReleaseModel(Model* model);

// The texel coordinate tables (u, v; 0..255 across a texture) of a texture table entry, which the
// water clipping reads for entries 1-4 and rewrites for entries 5-8. Null when the entry has none.
struct TextureCoordTables {
  float* u;
  float* v;
  int32_t count;  // entries in each table
};
TextureCoordTables GetTextureCoordTables(int32_t entry);
