// Fuzzes the shape-file reader: any member parses or is refused, and every shape of a parsed
// file is looked up and drawn (plain and scaled) into a small Viewport without overrunning the
// command buffer or the rasteriser.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes seed shape files there and exits.
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "file_output.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/vector_shapes.h"
#include "graphics/viewport.h"
#include "shape_writer.h"

namespace {

std::vector<uint8_t> gFrame(96 * 64);

int WriteSeeds(const std::string& folder) {
  std::vector<ShapeSource> shapes = {
      {0, 22, 1, {{-500, 300}, {500, 300}, {0, -400}}},
      {4, 241, 2, {{-100, 100}, {100, 100}, {100, -100}, {-100, -100}}},
      {2, 18, 3, {{-900, 0}, {900, 0}, {0, 900}}},
      {1, 5, 4, {{0, 0}, {3, 3}}},
  };
  const std::vector<uint8_t> bytes = WriteShapeFile(shapes);
  return WriteBinaryFile(folder + "/shapes", bytes) ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  InitFlightPalette();
  gRenderMode = 1;
  gOverlayBuffer = gFrame.data();
  gDisplayWidth = 96;
  gDisplayHeight = 64;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ShapeFile* file = ParseShapeFile(data, uint32_t(size), 640, 1024, 3, -7);
  if (!file) return 0;
  Viewport* v = CreateViewport(6000, 96, 0, 0, 96, 64);
  if (!v) std::abort();
  for (const Shape* s = file->count ? &file->shapes[0] : nullptr; s; s = GetNextShape(s)) {
    if (FindShape(file, s->id) == nullptr) std::abort();
    DrawShapePolygon(v, s, 5, -5);
    DrawShapePolygonScaled(v, s, -2, 2, 0.37);
    FlushViewport(v);
  }
  DestroyViewport(v);
  FreeShapeFile(file);
  return 0;
}
