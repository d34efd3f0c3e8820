// Moving and turning objects: the simulation changes a Model's position and orientation in place
// and, for a few objects, a private copy of its vertices rebuilt rotated or draped on the ground.
// After any move the caller re-files the model in the scene grid (RefileModelInScene).
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;

// Shared by a model and every model of its sub-model (level-of-detail) chain; the top-level model
// owns it.
struct ModelOrientation {
  uint16_t dirty;   // 1: the renderer rebuilds the matrix from the angles before the next draw
  Angles3 angles;   // roll, pitch, heading
  Matrix3 matrix;   // model-to-world rotation of the angles
};

void SetModelPosition(Model* model, const Vector3& position);
void MoveModel(Model* model, const Vector3& delta);
// Puts the model at the point with y on the ground (objects included, `excluded` ignored);
// returns the surface type found.
uint16_t SetModelPositionOnGround(Model* model, const Model* excluded, const Vector3& point);
// Moves the model's position to `position` and its vertices the opposite way, so the geometry
// stays where it was.
void TranslateModelVertices(Model* model, const Vector3& position);

// Makes sure the model and all its levels share one record; stores the angles when given.
// 0 when the record cannot be allocated.
int32_t SetModelOrientation(Model* model, const Angles3* angles);
int32_t AddToModelOrientation(Model* model, const Angles3& delta);
// Frees the model's record; levels that shared it no longer point at it. Always 1.
int32_t FreeModelOrientation(Model* model);
// Frees every distinct orientation record of the model and its levels once (unloading).
void FreeAllModelOrientations(Model* model);
void AnglesFromVector(Angles3* out, const Vector3& v);

// Private vertices rebuilt from the file vertices: turned about the vertical (heights kept), or
// turned by all three angles and flattened to height 0. 0 when the radius is outside 0 .. 65,535
// or no private copy can be made.
int32_t RotateModelVerticesYaw(Model* model, uint16_t heading);
int32_t RotateModelVertices(Model* model, const Angles3& angles);
// Plane normals of the tree from its vertices.
void RecomputePolygonNormals(Model* model);
// Puts a model of class 0 or above on the terrain (and drapes a ground-hugging one).
void SettleModelOnGround(Model* model);
// Render modes 1 and 2: texel coordinates by projection for textured polygons whose texture
// entry maps by projection.
void AssignModelTextureCoords(Model* model);

// Projection parameters of a texture table entry that maps by projection (no u or v table).
struct TextureProjection {
  int32_t a, b;      // origin
  float uScale;      // 0 means 30,720
  float vScale;      // 0 means 30,600
  int32_t axisMode;  // 0..5
};
// False when the entry has tables of its own or no projection parameters.
bool GetTextureProjection(int32_t entry, TextureProjection* out);
// Gives the entry u and v tables of `count` floats each; false when memory is short.
bool AllocateTextureCoordTables(int32_t entry, int32_t count);
