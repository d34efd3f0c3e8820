// Questions the simulation asks of the world: how high the ground (terrain or an object's surface)
// is under a point, whether a point is inside an object or under the ground, whether a straight
// segment passes under the terrain, and which large objects are near a point.
//
// Object answers come from collision lists: one global list for moving objects and one list per
// terrain cell for fixed ones, linked through Model::collisionNext and ordered by class (larger
// first), then radius (smaller first). Every query leaves its details in the shared query state
// below, which the caller reads right after the call.
//
// The global list's models are also filed by place, so that a query looks only at the moving
// models near its point (in list order, with the list walk's answers): a model of the global list
// is moved through the placement calls (SetModelPosition, MoveModel, SetModelPositionOnGround,
// TranslateModelVertices), and whatever else changes its x, z or radius calls NoteModelMoved.
// Builds with VESKA_CHECK_COLLISION_GRID (the sanitizer builds) stop with the model's name when
// a query finds one that was not.
//
// The height and contact queries are exact integer arithmetic; the two segment queries work in
// double precision (no contraction), so every machine gives the same answers.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct ModelPolygon;

constexpr int32_t kNoHeight = INT32_MIN;
constexpr uint16_t kSurfaceWater = 2;
constexpr uint16_t kNoPolygonGroup = 65535;

extern Model* gGlobalCollisionList;
// The query state.
extern int32_t gHeightQueryResult;          // best height; kNoHeight after a reset
extern uint16_t gHeightQuerySurface;        // surface type of the best height
extern Model* gHeightQueryModel;            // model whose surface was found; null for the terrain
extern const int16_t* gHeightQueryPlane;    // normal (a, b, c) of the surface found
extern ModelPolygon* gHeightQueryPolygon;   // polygon found
extern int32_t gHeightQueryRawHeight;       // last terrain height before clamping at the water
extern const Model* gHeightQueryExcluded;   // model excluded from the query

void ResetHeightQuery();

// Searches the global list, the list of the point's cell, then the terrain, stopping at the first
// stage that finds the point inside something; the height is left in gHeightQueryResult.
uint16_t GetGroundHeightWithObjects(const Vector3& point, const Model* excluded);
// Terrain only, clamped at 0 (the water level).
int32_t GetTerrainHeightUnderPoint(const Vector3& point);
// The cell centre and the two outer corners of the triangle under the point, each with its raw
// terrain height as y; returns the height under corner b clamped at 0.
int32_t GetTerrainTriangleCorners(const Vector3& point, Vector3* centre, Vector3* cornerA,
                                  Vector3* cornerB);
// 1 when the point is inside a model of the global list or of its cell's list, or below the
// terrain; the query state describes what was hit.
int32_t DoesPointHitObjectsOrTerrain(const Vector3& point, const Model* excluded);
// Writes models of class 7 and above (global list, then the point's cell) whose position lies
// within radius + margin of the point on every axis, and a null after them. `models` holds
// `max` entries: at most max - 1 models are written, so the null always fits.
void CollectModelsNearPoint(Model** models, int32_t max, const Vector3& point, int32_t margin);
// 1 when the segment passes below the terrain surface (its ends are not tested).
int32_t IsSegmentBlockedByTerrain(const Vector3& a, const Vector3& b);
// 1 when the line through a and b meets a terrain triangle within the cells of the segment's
// bounding rectangle; the meeting point goes to *hit.
int32_t DoesSegmentHitTerrain(Vector3* hit, const Vector3& a, const Vector3& b);

// Signed distance of the point from the polygon's plane.
int32_t GetPointPlaneDistance(const Vector3& point, const Model* model, const ModelPolygon* polygon);
// 1 when the point, relative to the model and turned by its heading only, lies inside the
// polygon's outline in the x-z plane.
int32_t IsPointInsideModelPolygon(const Vector3& point, const Model* model,
                                  const ModelPolygon* polygon);
// Group id of the first polygon whose x-z outline contains the point; kNoPolygonGroup when none.
uint16_t FindModelPolygonAtPoint(const Vector3& point, const Model* model);
// The same for FindModel(name); 0 when there is no such model.
uint16_t FindModelPolygonAtPointByName(const Vector3& point, const char* name);

// Files the model in the global list (global 1) or the list of the cell under it (global 0).
// 0 when the cell lists are not allocated or the model is filed already.
int32_t AddModelToCollisionGrid(int32_t global, Model* model);
// Searches the global list, the cell under the model, then every cell list. 1 when found.
int32_t RemoveModelFromCollisionGrid(Model* model);
// Files a model of the global list again after its x, z or radius changed (nothing for others).
void NoteModelMoved(Model* model);
// Clears the global list and the query's model and polygon (the end of a flight).
void ClearCollisionState();
