/*
 * Draws terrain one cell at a time by reshaping a single shared model. SetUpTerrainObjects has to
 * succeed first; it pairs the model's loaded polygons with those of a private copy.
 * DrawTerrainCell then has PrepareTerrainTile write the position and corner heights and record the
 * cell in gTile, and starts the renderer, which calls TerrainTileCallback to fill in colours,
 * normals and textures and to pick the whole tree or the copy clipped at the water. As the cell
 * travels through gTile, only one can be in progress at a time.
 */
#include "graphics/terrain_draw.h"

#include <cmath>
#include <cstring>

#include "graphics/graphics_core.h"
#include "graphics/hardware_output.h"
#include "graphics/model_renderer.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/scene_grid.h"
#include "graphics/scene_calls.h"
#include "graphics/shading.h"
#include "graphics/terrain_map.h"
#include "graphics/texture_table.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"

namespace {

// Texture entry (1-4) of each triangle 0-3 for the four tile rotations.
constexpr uint8_t kRotationTextures[4][4] = {
    {1, 2, 3, 4}, {4, 3, 1, 2}, {2, 1, 4, 3}, {3, 4, 2, 1}};
// Tile vertices: 4 the low-x low-z corner, 0 high x low z, 1 high x high z, 3 low x high z,
// 2 the centre.
constexpr int32_t kTileVertices = 5;

// Holds what SetUpTerrainObjects replaced in the two models, so that ReleaseTerrainObjects can put
// it back, and the cell that is handed to the callback.
struct TerrainTile {
  Model* tile = nullptr;
  Model* water = nullptr;
  int32_t loadedRadius = 0;
  ModelDrawCallback* loadedCallback = nullptr;
  ModelPolygon* loadedRoot = nullptr;   // the loaded tree (drawn whole)
  ModelPolygon* privateRoot = nullptr;  // the copy the water clipping writes
  ModelVertex* privateVertices = nullptr;
  ModelPolygon* loadedTriangle[4] = {};
  ModelPolygon* privateTriangle[4] = {};
  uint32_t waterColour = 0;
  uint8_t waterTexture = 0;
  // The cell being drawn.
  const TerrainCell* cell = nullptr;
  VisibleCell* entry = nullptr;
  int32_t underWater = 0;
  bool hardware = false;
  bool clipped = false;
};

TerrainTile gTile;
ModelDrawCallback gTileCallback;

// Walks both trees in step, so the copy must have the same shape as the loaded tree. The first
// polygon met with a group number of 0-3 stands for that triangle; later ones of the same group
// and higher groups are passed over.
void MapGroups(ModelPolygon* loaded, ModelPolygon* copy) {
  if (loaded == nullptr || copy == nullptr) return;
  if (loaded->group < 4 && gTile.loadedTriangle[loaded->group] == nullptr) {
    gTile.loadedTriangle[loaded->group] = loaded;
    gTile.privateTriangle[loaded->group] = copy;
  }
  MapGroups(loaded->front, copy->front);
  MapGroups(loaded->back, copy->back);
  MapGroups(loaded->coplanar, copy->coplanar);
}

void UsePrivateTree() {
  Model* t = gTile.tile;
  t->root = gTile.privateRoot;
  t->vertexSet->vertices = gTile.privateVertices;
}

// The draw callback of the terrain tile: the renderer calls it before drawing the geometry.
void TerrainTileCallback(Model* model, View3D*) {
  // Cell and entry are set only between PrepareTerrainTile and the end of DrawTerrainCell, so a
  // draw of the tile at another time changes nothing.
  if (gTile.cell == nullptr || gTile.entry == nullptr || model != gTile.tile) return;
  // With all five height points under water nothing of the tile would show, so it is switched off
  // before its geometry is drawn.
  if (gTile.underWater >= kTileVertices) {
    model->flags |= kModelInactive;
    return;
  }
  const TerrainCell& cell = *gTile.cell;
  const bool textured = cell.texture != 0;
  // Example: texture byte 69 gives tile number 5, so entry 229, and rotation 2, so the triangles
  // use entries 2, 1, 4, 3. Byte 32 still counts as textured: tile number 0, rotation 1.
  const int32_t tileTexture = kFirstTileTexture + (cell.texture & 31);
  const int32_t rotation = (cell.texture >> 5) & 3;
  uint32_t colour = gTerrainColours != nullptr && cell.colour < gTerrainColourCount
                        ? gTerrainColours[cell.colour]
                        : 0xFF808080u;
  // On the 3D cards the tile texture gives the colour; a cell without one keeps its own colour.
  if (gTile.hardware && textured) colour = 0xFFFFFFFFu;
  if (gTile.hardware && textured) {
    // One image goes into all four entries, so the entry number a triangle gets selects the
    // rotation and not another picture.
    const uint32_t handle = GetTextureEntryHandle(tileTexture);
    for (int32_t e = 1; e <= 4; ++e)
      SetTextureEntryHandle(e + (gTile.underWater > 0 ? 4 : 0), handle);
  }
  for (int32_t t = 0; t < 4; ++t) {
    ModelPolygon* p = gTile.loadedTriangle[t];
    if (p == nullptr) continue;
    p->colour1 = colour;
    std::memcpy(p->normal, cell.planes[t], sizeof p->normal);
    p->paletteColour = gTile.entry->slots[t];
    if (gTile.hardware && textured) {
      p->texture = kRotationTextures[rotation][t];
      p->flags |= kPolygonTextured;
    } else {
      // The tile is reused, so the texture and flag left by an earlier cell must be cleared here.
      p->texture = 0;
      p->flags &= uint8_t(~kPolygonTextured);
    }
  }
  VertexSet* v = model->vertexSet;
  if (gTile.underWater > 0) {
    // The private tree goes in before the clipping, which writes to it; the loaded tree and the
    // file vertices stay whole for the next cell.
    UsePrivateTree();
    ClipModelAtPlane(nullptr, model);
    gTile.clipped = true;
  } else {
    // An earlier cell may have left the private tree in place, so the whole tree, its vertices and
    // their count are all set again.
    model->root = gTile.loadedRoot;
    v->vertices = v->fileVertices;
    v->count = uint16_t(kTileVertices);
    gTile.clipped = false;
  }
}

int32_t RootSquared64(uint8_t root) { return int32_t(root) * root * 64; }

}  // namespace

// A failure before gTile.tile is set leaves nothing for ReleaseTerrainObjects to undo, so the call
// can simply be repeated.
bool SetUpTerrainObjects() {
  ReleaseTerrainObjects();
  Model* tile = FindModel("TERR");
  Model* water = gRenderMode != 0 ? FindModel("TERRw") : nullptr;
  if (tile == nullptr || (gRenderMode != 0 && water == nullptr)) return false;
  if (tile->vertexSet == nullptr || tile->vertexSet->fileVertices == nullptr ||
      tile->vertexSet->fileCount < kTileVertices || tile->root == nullptr) {
    return false;
  }
  // Both values are saved before they are overwritten below.
  gTile.loadedRadius = tile->radius;
  gTile.loadedCallback = tile->drawCallback;
  if (!MakePrivatePolygonTree(tile)) return false;
  gTile.tile = tile;
  // MakePrivatePolygonTree has by now moved the loaded tree to savedRoot and put the copy in root.
  gTile.loadedRoot = tile->savedRoot;
  gTile.privateRoot = tile->root;
  gTile.privateVertices = tile->vertexSet->vertices;
  MapGroups(gTile.loadedRoot, gTile.privateRoot);
  tile->radius = kTerrainCellSize;
  gTileCallback.function = TerrainTileCallback;
  tile->drawCallback = &gTileCallback;
  // Both tiles stay inactive except while DrawTerrainCell draws them.
  tile->flags |= kModelInactive;
  if (water != nullptr) {
    gTile.water = water;
    water->flags |= kModelInactive;
    water->position.y = 0;
    if (water->root != nullptr) {
      gTile.waterColour = water->root->colour1;
      gTile.waterTexture = water->root->texture;
      water->root->colour1 = 0xFFFFFFFFu;
      water->root->texture = kWaterTileTexture;
    }
  }
  return true;
}

// Writes into both models, so it must run while they are still in memory. Clearing gTile at the
// end makes a second call do nothing.
void ReleaseTerrainObjects() {
  if (gTile.tile != nullptr) {
    Model* t = gTile.tile;
    UsePrivateTree();
    ReleasePrivatePolygonTree(t);
    t->radius = gTile.loadedRadius;
    t->drawCallback = gTile.loadedCallback;
    t->flags |= kModelInactive;
  }
  if (gTile.water != nullptr && gTile.water->root != nullptr) {
    gTile.water->root->colour1 = gTile.waterColour;
    gTile.water->root->texture = gTile.waterTexture;
  }
  gTile = TerrainTile{};
}

Model* GetTerrainTile() { return gTile.tile; }
Model* GetWaterTile() { return gTile.water; }

// Shifting first keeps the result coarse, in steps of 4096 before the root: offsets 6291456, 0,
// 8388608 become 1536, 0, 2048, whose length 2560 gives 10485760. Negative offsets round down, so
// -1 counts as -4096. Long diagonals can pass the 32-bit range and are held at INT32_MAX.
int32_t TerrainTileDistance(int32_t dx, int32_t dy, int32_t dz) {
  const double x = double(dx >> 12), y = double(dy >> 12), z = double(dz >> 12);
  const double d = std::sqrt(x * x + y * y + z * z) * 4096.0;
  return d >= 2147483647.0 ? INT32_MAX : int32_t(d);
}

// Returns 0 both for a dry cell and when nothing could be prepared. The entry is kept by pointer
// and must live until the draw is over.
int32_t PrepareTerrainTile(int32_t ix, int32_t iz, VisibleCell* entry, bool hardware) {
  if (gTile.tile == nullptr || gTerrainMap == nullptr || entry == nullptr) return 0;
  const TerrainCell& cell = TerrainCellAt(ix, iz);
  const uint8_t roots[kTileVertices] = {
      TerrainCellAt(ix + 1, iz).cornerRoot,      // 0
      TerrainCellAt(ix + 1, iz + 1).cornerRoot,  // 1
      cell.centreRoot,                           // 2
      TerrainCellAt(ix, iz + 1).cornerRoot,      // 3
      cell.cornerRoot,                           // 4
  };
  int32_t underWater = 0;
  // Root 19 gives height -896 and root 20 gives 1600, so the test on the root matches the sign of
  // the height.
  for (uint8_t r : roots) underWater += r < kWaterRoot ? 1 : 0;
  Model* t = gTile.tile;
  // The origin is the cell's centre. Cell lookups wrap at 256 but the position does not, so the
  // map repeats across the world.
  t->position = {int32_t(uint32_t(ix) << kTerrainCellShift) | kTerrainHalfCell,
                 TerrainRootHeight(cell.centreRoot),
                 int32_t(uint32_t(iz) << kTerrainCellShift) | kTerrainHalfCell};
  ModelVertex* v = t->vertexSet->fileVertices;
  for (int32_t k = 0; k < kTileVertices; ++k) {
    // Adding 24000 (375 x 64) cancels the offset in TerrainRootHeight, leaving the height relative
    // to the centre. With centre root 25 and corner root 30, position.y is 16000 and the corner
    // gets 57600 - 40000 = 17600.
    v[k].y = k == 2 ? 0 : RootSquared64(roots[k]) - (t->position.y + 24000);
  }
  gTile.cell = &cell;
  gTile.entry = entry;
  gTile.underWater = underWater;
  gTile.hardware = hardware;
  gTile.clipped = false;
  return underWater;
}

void DrawTerrainCell(VisibleCell* entry, bool hardware, bool belowPass, Viewport* viewport,
                     View3D* view) {
  if (gTile.tile == nullptr || gTerrainMap == nullptr || entry == nullptr || view == nullptr) {
    return;
  }
  const int32_t ix = GetSceneOriginX() + entry->dx;
  const int32_t iz = GetSceneOriginZ() + entry->dz;
  const int32_t underWater = PrepareTerrainTile(ix, iz, entry, hardware);
  Model* t = gTile.tile;
  const Vector3 cam = view->position;
  // Unsigned subtraction lets the offsets wrap without signed overflow.
  const int32_t distance = TerrainTileDistance(int32_t(uint32_t(t->position.x) - uint32_t(cam.x)),
                                               int32_t(uint32_t(t->position.y) - uint32_t(cam.y)),
                                               int32_t(uint32_t(t->position.z) - uint32_t(cam.z)));
  if (hardware && belowPass && underWater > 0 && gTile.water != nullptr) {
    Model* w = gTile.water;
    // The water lies at height 0, the level the roots are measured against, and is drawn before
    // the land.
    w->position = {t->position.x, 0, t->position.z};
    w->flags &= uint16_t(~kModelInactive);
    if (w->root != nullptr) w->root->texture = uint8_t(kFirstTileTexture);
    if (DrawModelHardware(distance, view, w) == 1)
      OutputHardwareList(viewport, gPolygonCommandBuffer);
    // A textured cell draws the water a second time with its own tile texture over the first.
    if (gTile.cell->texture != 0 && w->root != nullptr) {
      w->root->texture = uint8_t(kFirstTileTexture + (gTile.cell->texture & 31));
      if (DrawModelHardware(distance, view, w) == 1) {
        OutputHardwareList(viewport, gPolygonCommandBuffer);
      }
    }
    w->flags |= kModelInactive;
  }
  // The renderer runs the callback inside this draw, so the cell must already be prepared.
  t->flags &= uint16_t(~kModelInactive);
  const int32_t drawn =
      hardware ? DrawModelHardware(distance, view, t) : DrawModelSoftware(distance, view, t);
  if (drawn == 1) {
    if (hardware) {
      OutputHardwareList(viewport, gPolygonCommandBuffer);
    } else if (viewport != nullptr) {
      ScanPolygonList(viewport, gPolygonCommandBuffer,
                      uint32_t(kPolygonCommandBufferBytes / sizeof(uint32_t)));
    }
  }
  t->flags |= kModelInactive;
  // The slots the triangles received are offered again next frame.
  for (int32_t k = 0; k < 4; ++k) {
    // A clipped cell was drawn from the private polygons, so its slots are read from those.
    const ModelPolygon* p = gTile.clipped ? gTile.privateTriangle[k] : gTile.loadedTriangle[k];
    if (p != nullptr) entry->slots[k] = p->paletteColour;
  }
  // Leaves the tile on its private tree between cells and detaches the finished cell from the
  // callback.
  UsePrivateTree();
  gTile.cell = nullptr;
  gTile.entry = nullptr;
}
