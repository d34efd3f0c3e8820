// Terrain drawing: every visible cell is drawn through one reusable four-triangle model, the
// terrain tile "TERR" of the standard database, whose draw callback loads the cell's heights,
// colour, planes and tile texture into it just before the renderer draws it, and clips it at
// the water level when part of the cell lies below. In the 3D render modes the water tile
// "TERRw" is drawn under cells that reach the water.
#pragma once

#include <cstdint>

struct Model;
struct View3D;
struct Viewport;
struct VisibleCell;

constexpr int32_t kWaterRoot = 20;          // height roots below this lie under the water level
constexpr int32_t kFirstTileTexture = 224;  // terrain tile textures 224 + (byte AND 31)
constexpr int32_t kWaterTileTexture = 223;

// Finds and prepares the tiles (radius, private polygon tree, callback); false when "TERR" (or,
// in render modes 1 and 2, "TERRw") is not loaded.
bool SetUpTerrainObjects();
// Gives the tile back its loaded tree and vertices and forgets both tiles.
void ReleaseTerrainObjects();

// Draws the cell of a visible-cell entry (offsets from the scene's origin cell). `belowPass`:
// the hardware pass below the cloud layer, which also draws the water tile.
void DrawTerrainCell(VisibleCell* cell, bool hardware, bool belowPass, Viewport* viewport,
                     View3D* view);

// The preparation of one cell on its own (world cell ix, iz): the tile's position and heights;
// returns how many of the five height points lie under the water. Then the tile's callback,
// called by the renderer, gives the triangles their colour, planes, hints and textures.
int32_t PrepareTerrainTile(int32_t ix, int32_t iz, VisibleCell* cell, bool hardware);
Model* GetTerrainTile();
Model* GetWaterTile();
// The distance the renderer is given for the tile: computed on coordinates shifted right 12.
int32_t TerrainTileDistance(int32_t dx, int32_t dy, int32_t dz);
