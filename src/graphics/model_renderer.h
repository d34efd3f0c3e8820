// The model renderer: turns one Model seen through one View3D into a polygon command list
// (polygon_commands.h) in gPolygonCommandBuffer. The model is culled against the view, its level
// of detail chosen, its polygon tree walked into a back-to-front list of visible polygons, the
// polygons shaded (shading.h) and their vertices transformed, projected and clipped.
//
// Rules of use:
// - The buffer holds one model's list at a time: hand it to the rasteriser (ScanPolygonList) or
//   to the hardware output before drawing the next model.
// - The work buffers come with the terrain map (LoadTerrainMap); without them nothing is drawn.
// - The view's scratch fields (matrix in use, shift, model offset, list positions) describe the
//   model being drawn. A model's draw callback runs with them set and may append commands at
//   the view's command list position; the point and line entries below append there too, with
//   their coordinates relative to the model position like the model's vertices.
// - A list never runs past the buffer: a polygon that no longer fits ends the list, and a tree
//   with more than 2,047 drawable polygons is cut at that number.
#pragma once

#include <cstdint>

#include "graphics/model_utils.h"
#include "platform/vector_math.h"

struct Model;
struct ModelPolygon;
struct View3D;

// Distances are the model's distance from the camera as the scene computes it (world units).
// 1 when the model was processed (its list may be empty), 0 when it was skipped or culled.
// The software form: render mode 0, and the 8-bit views drawn in any mode.
int32_t DrawModelSoftware(int32_t distance, View3D* view, Model* model);
// The hardware form: camera space for OpenGL (mode 2), projected and clipped for Glide.
int32_t DrawModelHardware(int32_t distance, View3D* view, Model* model);

// Render mode 0: one small polygon per point (a pixel, a square or an octagon by size).
void ProjectPointsSoftware(View3D* view, const Vector3* points, int32_t size, int32_t count,
                           uint32_t paletteColour);
// Render modes 1 and 2, views without a monochrome flag: one quad per point, textured with
// `texture` (0: the "LIGHT" texture, 20) when its entry has coordinate tables.
void ProjectPointsHardware(View3D* view, const Vector3* points, int32_t size, int32_t count,
                           uint32_t colour, int32_t texture);
// Render mode 0: a two-vertex line strip, cut where it passes behind the camera.
void ProjectLineSegment(View3D* view, const Vector3& from, const Vector3& to,
                        uint32_t paletteColour);

// 1 when the point lies on the side of the polygon's plane that its normal points to (or on the
// plane), 0 otherwise. The scene grid orders large models with it.
int32_t IsPointOnPolygonFrontSide(const Vector3& point, const Model* model,
                                  const ModelPolygon* polygon);

// Texture coordinate tables are read through `lookup` while it is set (null: the texture table,
// GetTextureCoordTables). For tests of the textured hardware form.
using TextureTablesLookup = TextureCoordTables (*)(int32_t entry);
void SetRendererTextureTablesLookup(TextureTablesLookup lookup);
