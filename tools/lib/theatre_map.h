// The situation display's moving map of the theatre, drawn from the generated terrain as vector
// shapes: the sea (the first shape, a box behind everything) with the land painted over it in
// height bands, lowlands first (every row of terrain cells becomes runs of cells at or above a
// band, one filled rectangle per run, so the hills lie over the lowlands and the peaks over the
// hills), and the airbases' hard ground on top. Points are the world position >> 13 with x moved
// by 20,000,000 (the map's own origin); every shape carries its colour as RGBA, which the display
// gives a palette slot of its own.
#pragma once

#include <vector>

#include "shape_writer.h"
#include "terrain_generator.h"

std::vector<ShapeSource> DrawTheatreMap(const GeneratedTerrain& terrain);
