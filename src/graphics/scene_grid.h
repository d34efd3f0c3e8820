// The scene grid: which models are drawn, and in which order, without a depth buffer.
//
// A window of 41 x 41 terrain cells centred on the camera's cell. Every model near enough to be
// seen is filed, through a node of a 600-node pool, into one of the two lists of the cell it
// stands in: the back list when the terrain triangle under it faces away from the camera, else
// the front list. Lists are kept in drawing order (smaller class first, then farther first, and
// large objects that overlap ordered by their root planes). The visible cells, a disc around
// the camera, are drawn from the farthest to the nearest; in each cell the large models behind
// its terrain come first, then the terrain tile, then the models in front of it.
//
// Rules of use: InitSceneGrid at flight start (after the terrain map and the standard database),
// FreeSceneGrid at its end. Every frame: SetSceneCamera, UpdateSceneGrid, then the drawing
// passes. After moving a model, RefileModelInScene; a camera jump calls RebuildSceneGrid.
// A model is in the grid (kModelInSceneGrid) from its filing until it leaves its visibility
// distance or the +-10 cell window; its database must not be unloaded while it is filed.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct View3D;
struct Viewport;

constexpr int32_t kSceneGridSide = 41;  // cells, offsets -20 .. 20
constexpr int32_t kSceneGridHalf = 20;
constexpr int32_t kSceneFilingReach = 10;  // models are filed only within +-10 cells
constexpr int32_t kSceneNodeCount = 600;
constexpr int32_t kVisibleCellEntries = kSceneGridSide * kSceneGridSide;  // 1,681
constexpr int32_t kVisibleCellEnd = -32768;
constexpr int32_t kAttachedModelRows = 32;
constexpr int32_t kNewModelsPerFrame = 20;
// A camera that moves more than this in |dx| + |dz| between two frames rebuilds the grid.
constexpr int32_t kSceneJumpDistance = 1267200;

struct SceneNode {
  int8_t cellDx, cellDz;  // offset from the origin cell when filed
  uint8_t list;           // 0 back list, 1 front list
  uint8_t rootSide;       // flag 0x0020: 1 when the camera is on the front of the root polygon
  int32_t visibility;     // visibility distance
  int32_t distance;       // current distance from the camera
  Model* model;
  SceneNode* next;
  SceneNode* previous;
};

struct VisibleCell {
  int32_t dx, dz;
  int32_t distance;  // 16 x the cell distance; kVisibleCellEnd after the last entry
  uint8_t slots[4];  // palette slots the cell's terrain triangles had last time
};

struct AttachedModelEntry {
  Model* model;  // null: the row is free
  Model* parent;
  int32_t x, y, z;  // offset in the parent's frame
};

// 1, or 0 when memory is short or the terrain tile "TERR" (and in render modes 1 and 2 the water
// tile "TERRw") is not loaded. `radius`: the disc of visible cells, in cells (at most 20).
int32_t InitSceneGrid(int32_t visibilityFactor, int32_t radius);
void FreeSceneGrid();
bool SceneGridExists();

void SetSceneCamera(const Vector3& position);
Vector3 GetSceneCameraPosition();

void RebuildSceneGrid();
void UpdateSceneGrid();
// The re-filing pass on its own: every node of the visible cells filed again (cell order).
void RefileSceneGrid();
// The incremental scan: at most n further models not yet filed get a node.
void FileNewModels(int32_t n);

// After a model moved or was made visible: clears its inactive flag (with or without a grid) and
// files it when it is not filed yet.
void RefileModelInScene(Model* model);
void RemoveModelFromScene(Model* model);
void AttachModel(Model* model, Model* parent, int32_t x, int32_t y, int32_t z);
void DetachModel(Model* model);
// Moves every attached model to its parent (part of the update).
void UpdateAttachedModels();

// Drawing passes, over the visible cells from the farthest to the nearest.
void DrawSceneSoftwareAll(Viewport* viewport, View3D* view);
void DrawSceneSoftwareBelow(int32_t split, Viewport* viewport, View3D* view);
void DrawSceneSoftwareAbove(int32_t split, Viewport* viewport, View3D* view);
void DrawSceneHardwareBelow(int32_t split, Viewport* viewport, View3D* view);
void DrawSceneHardwareAbove(int32_t split, Viewport* viewport, View3D* view);

// The visibility distance the grid gives a model.
int32_t SceneVisibilityDistance(const Model* model);

// The height at which a camera at `point` stands clear of the models filed in the grid: the
// point's own height, or, when it lies inside the box of a model's corners (in the model's
// frame), that box's top plus a margin, and so on above any box that then holds it. Models
// hidden from view and those drawn by a callback (billboards, effects) do not count. For the
// cameras placed by a distance from their subject, which must not end up inside a building, a
// ship's hull or a vehicle beside it.
int32_t SceneHeightClearOfModels(const Vector3& point);

// Inspection (tests, tools).
const SceneNode* FindSceneNode(const Model* model);
// First node of a cell's list (offsets -20 .. 20 from the origin cell); null when empty.
const SceneNode* SceneCellList(int32_t dx, int32_t dz, int32_t list);
int32_t FreeSceneNodeCount();
const VisibleCell* GetVisibleCells();
const AttachedModelEntry* GetAttachedModels();
// The facing byte of a triangle of a window cell as last computed.
uint8_t SceneCellFacing(int32_t dx, int32_t dz, int32_t triangle);
int32_t GetSceneOriginX();
int32_t GetSceneOriginZ();
