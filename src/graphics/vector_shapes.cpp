/*
 * Turns a big-endian shape member into arrays of scaled, shifted points, and draws single shapes
 * from them as polygon commands. Loading checks the whole member before it allocates anything, so
 * the drawing calls can rely on each point count being within kMaxShapePoints. Both drawing calls
 * place the points in their own static array and hand them to one emitter, which writes the
 * command buffer and starts the scan. The buffer and those arrays are shared between calls, so
 * drawing must stay on one thread.
 */
#include "graphics/vector_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/terrain_map.h"
#include "graphics/viewport.h"
#include "platform/archive.h"
#include "platform/bytes.h"
#include "platform/fixed_math.h"

namespace {

// Used while no terrain is loaded (its work areas hold the shared command buffer).
uint32_t gShapeCommandFallback[kPolygonCommandBufferBytes / 4];

uint32_t* CommandBuffer() { return gPolygonCommandBuffer ? gPolygonCommandBuffer : gShapeCommandFallback; }

// Command layout: flags and point count in one word, the colour, n pairs of x and y, then a
// closing 0. That makes 3 + 2n words, so a triangle takes 9.
void Emit(Viewport* vp, const Shape* shape, const int32_t* pts, int32_t n, bool clipped = false) {
  uint32_t* out = CommandBuffer();
  uint32_t flags = 0;
  // The polyline bit wins when a shape carries both bits.
  if (shape->flags & kShapePolyline) flags = 4;
  else if (shape->flags & kShapeOutline) flags = 8;
  out[0] = (flags << 16) | uint32_t(n);
  out[1] = shape->colour;
  int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
  for (int32_t i = 0; i < n; ++i) {
    out[2 + 2 * i] = uint32_t(pts[2 * i]);
    out[3 + 2 * i] = uint32_t(pts[2 * i + 1]);
    minX = std::min(minX, pts[2 * i]);
    maxX = std::max(maxX, pts[2 * i]);
    minY = std::min(minY, pts[2 * i + 1]);
    maxY = std::max(maxY, pts[2 * i + 1]);
  }
  out[2 + 2 * n] = 0;
  // Shapes under 5 units in both directions are dropped: a 4 by 4 box is skipped, a 5 by 0 line is
  // scanned. The 64-bit difference keeps widely spread points from overflowing.
  if (n > 0 && (int64_t(maxX) - minX >= 5 || int64_t(maxY) - minY >= 5)) {
    if (clipped) ScanPolygonListClipped(vp, out, uint32_t(3 + 2 * n));
    else ScanPolygonList(vp, out, uint32_t(3 + 2 * n));
  }
}

}  // namespace

ShapeFile* ParseShapeFile(const uint8_t* bytes, uint32_t size, int32_t numerator,
                          int32_t denominator, int32_t dx, int32_t dy) {
  if (!bytes || size < 2 || denominator == 0) return nullptr;
  const int16_t count = int16_t(LoadBE16(bytes));
  if (count < 0) return nullptr;
  // First pass: check every shape against the member's size.
  uint32_t pos = 2;
  int64_t totalPoints = 0;
  for (int32_t i = 0; i < count; ++i) {
    // pos never passes size, because each step was checked first, so the unsigned subtraction
    // cannot wrap.
    if (size - pos < uint32_t(kShapeHeadBytes)) return nullptr;
    const int16_t n = int16_t(LoadBE16(bytes + pos + 8));
    if (n < 0 || n > kMaxShapePoints || uint64_t(size - pos - kShapeHeadBytes) < 4u * uint64_t(n))
      return nullptr;
    totalPoints += n;
    pos += kShapeHeadBytes + 4 * uint32_t(n);
  }
  auto* file = static_cast<ShapeFile*>(std::calloc(1, sizeof(ShapeFile)));
  if (!file) return nullptr;
  file->count = count;
  // At least one element is requested, so a member with no shapes still gets non-null arrays and
  // null can only mean failure.
  file->shapes = static_cast<Shape*>(std::calloc(std::max<size_t>(1, size_t(count)), sizeof(Shape)));
  file->points = static_cast<int32_t*>(std::calloc(size_t(std::max<int64_t>(1, 2 * totalPoints)), 4));
  if (!file->shapes || !file->points) {
    FreeShapeFile(file);
    return nullptr;
  }
  auto scale = [&](int16_t v) {
    // The product is taken in 64 bits and the division drops the fraction towards zero: -5 at 1/2
    // gives -2. The clamp leaves headroom for dx and dy.
    const int64_t s = int64_t(v) * numerator / denominator;
    return int32_t(std::clamp<int64_t>(s, INT32_MIN / 2, INT32_MAX / 2));
  };
  pos = 2;
  int32_t* points = file->points;
  for (int32_t i = 0; i < count; ++i) {
    Shape& s = file->shapes[i];
    s.rgba = uint32_t(bytes[pos]) | uint32_t(bytes[pos + 1]) << 8 | uint32_t(bytes[pos + 2]) << 16 |
             uint32_t(bytes[pos + 3]) << 24;
    s.flags = bytes[pos + 4];
    s.colour = bytes[pos + 5];
    s.id = LoadBE16(bytes + pos + 6);
    s.count = int16_t(LoadBE16(bytes + pos + 8));
    s.points = points;
    for (int32_t k = 0; k < s.count; ++k) {
      const uint8_t* p = bytes + pos + kShapeHeadBytes + 4 * k;
      points[2 * k] = scale(int16_t(LoadBE16(p))) - dx;
      points[2 * k + 1] = scale(int16_t(LoadBE16(p + 2))) + dy;
    }
    points += 2 * s.count;
    // Links point into the same array, so they last only until FreeShapeFile.
    s.next = i + 1 < count ? &file->shapes[i + 1] : nullptr;
    pos += kShapeHeadBytes + 4 * uint32_t(s.count);
  }
  return file;
}

ShapeFile* LoadShapeFile(const char* name, int32_t numerator, int32_t denominator, int32_t dx,
                         int32_t dy) {
  const uint32_t size = GetArchiveMemberSize(name);
  auto* bytes = static_cast<uint8_t*>(LoadArchiveMember(name));
  if (!bytes) return NoteMemberRefused(name, false), nullptr;
  ShapeFile* file = ParseShapeFile(bytes, size, numerator, denominator, dx, dy);
  // The parsed file holds its own copies, so the raw block can go whether or not parsing
  // succeeded.
  FreeBlock(bytes);
  if (!file) NoteMemberRefused(name, true);
  return file;
}

void FreeShapeFile(ShapeFile* shapes) {
  if (!shapes) return;
  std::free(shapes->shapes);
  std::free(shapes->points);
  std::free(shapes);
}

// With duplicate ids the first in file order is returned.
const Shape* FindShape(const ShapeFile* shapes, uint16_t id) {
  if (!shapes) return nullptr;
  for (int32_t i = 0; i < shapes->count; ++i)
    if (shapes->shapes[i].id == id) return &shapes->shapes[i];
  return nullptr;
}

const Shape* GetNextShape(const Shape* shape) { return shape ? shape->next : nullptr; }

void DrawShapePolygon(Viewport* vp, const Shape* shape, int32_t x, int32_t y) {
  if (!vp || !shape || (shape->flags & kShapeHidden)) return;
  static int32_t pts[2 * kMaxShapePoints];
  for (int32_t i = 0; i < shape->count; ++i) {
    pts[2 * i] = int32_t(int64_t(shape->points[2 * i]) + x);
    pts[2 * i + 1] = int32_t(int64_t(shape->points[2 * i + 1]) + y);
  }
  Emit(vp, shape, pts, shape->count);
}

void DrawShapePolygonScaled(Viewport* vp, const Shape* shape, int32_t x, int32_t y, double scale,
                            bool clipped) {
  if (!vp || !shape || (shape->flags & kShapeHidden) || shape->count < 3) return;
  static int32_t pts[2 * kMaxShapePoints];
  auto at = [&](int32_t p, int32_t offset) {
    // The offset is scaled along with the point: 10 with offset 5 at 1.5 gives 22.5, cut to 22.
    // Clamping comes before the cast, since converting an out-of-range double is undefined.
    const double v = std::trunc((double(p) + offset) * scale);
    return int32_t(std::clamp(v, -1.0e9, 1.0e9));
  };
  for (int32_t i = 0; i < shape->count; ++i) {
    pts[2 * i] = at(shape->points[2 * i], x);
    pts[2 * i + 1] = at(shape->points[2 * i + 1], y);
  }
  Emit(vp, shape, pts, shape->count, clipped);
}
