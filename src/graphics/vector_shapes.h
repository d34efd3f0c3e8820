// Vector shapes: flat polygons and polylines in a palette colour, kept in shape files in the
// data archive (the cockpit glass, display frames and symbols) and drawn into a Viewport.
#pragma once

#include <cstdint>

struct Viewport;

constexpr uint8_t kShapeHidden = 1;
constexpr uint8_t kShapePolyline = 2;
constexpr uint8_t kShapeOutline = 4;
// Stored shape: 10 bytes of head, then 4 per point. The longest shape fits the polygon command
// buffer (a header, a colour, 2 words per point and the end word).
constexpr int32_t kShapeHeadBytes = 10;
constexpr int32_t kMaxShapePoints = 12000;

struct Shape {
  uint8_t flags;
  uint8_t colour;
  uint16_t id;
  int16_t count;
  int32_t* points;   // count x (x, y), centre-relative with y up
  Shape* next;       // in file order; null after the last
  uint32_t rgba;     // the colour a palette slot is found for (red lowest); 0: the palette colour
};

struct ShapeFile {
  int16_t count;
  Shape* shapes;     // count shapes
  int32_t* points;
};

// Parses a stored shape file, scaling every coordinate by numerator / denominator (truncated)
// and moving it by (-dx, +dy). Null when malformed or the denominator is 0.
ShapeFile* ParseShapeFile(const uint8_t* bytes, uint32_t size, int32_t numerator,
                          int32_t denominator, int32_t dx, int32_t dy);
ShapeFile* LoadShapeFile(const char* name, int32_t numerator, int32_t denominator, int32_t dx,
                         int32_t dy);
void FreeShapeFile(ShapeFile* shapes);
const Shape* FindShape(const ShapeFile* shapes, uint16_t id);
const Shape* GetNextShape(const Shape* shape);
void DrawShapePolygon(Viewport* vp, const Shape* shape, int32_t x, int32_t y);
// Scaled; with `clipped` the polygon is cut to the viewport's clip rectangle (SetViewportClip).
void DrawShapePolygonScaled(Viewport* vp, const Shape* shape, int32_t x, int32_t y, double scale,
                            bool clipped = false);
