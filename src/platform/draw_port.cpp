/*
 * Turns rectangles, ellipses, arcs and lines into pixels and manages the ports and the back
 * buffer. A port-relative primitive adds the origin of gCurrentPort, opens a DrawContext and
 * passes screen coordinates to shared helpers that end in Put or Span, where clipping happens. The
 * context picks its target when constructed: gOverrideDc if set, otherwise the locked window.
 * RepaintFromBackBuffer uses that override to collect a repaint in memory before copying it to the
 * window. Port and override are plain globals, so code that changes them for a while must put them
 * back.
 */
#include "platform/draw_port.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/host.h"
#include "platform/app_frame.h"
#include "platform/edit_field.h"
#include "platform/movies.h"
#include "platform/screen_manager.h"

const RgbColour gColourWhite{255, 255, 255};
const RgbColour gColourLightGrey{191, 191, 191};
const RgbColour gColourGrey{127, 127, 127};
const RgbColour gColourDarkGrey{63, 63, 63};
const RgbColour gColourBlack{0, 0, 0};
const RgbColour gColourRed{255, 0, 0};
const RgbColour gColourGreen{0, 255, 0};
const RgbColour gColourBlue{0, 0, 255};
const RgbColour gColourYellow{255, 255, 0};
const RgbColour gColourCyan{0, 255, 255};
const RgbColour gColourMagenta{255, 0, 255};

// Not owned. While it is null the port-relative primitives draw nothing.
DrawPort* gCurrentPort = nullptr;
DrawPort gScreenPort;
DrawPort gCentredPort;
// Not owned. A context copies this target when constructed, so a change affects contexts opened
// later, not one already open.
DrawTarget* gOverrideDc = nullptr;

namespace {

constexpr uint32_t kMainWindow = 1;

// The target's pixels32 points into the vector, so the vector must keep its size while the target
// is in use. Holding the struct by pointer keeps the target's address fixed for gOverrideDc.
struct BackBuffer {
  std::vector<uint32_t> pixels;
  DrawTarget target;
};
std::unique_ptr<BackBuffer> gBackBuffer;

RgbColour FromSurface(uint32_t rgb) {
  // Each cast keeps the low eight bits: 0x00FF8000 gives red 255, green 128, blue 0.
  return RgbColour{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
}

// The port origin primitives add, or none without a port.
bool PortOffset(int32_t* dx, int32_t* dy) {
  if (gCurrentPort == nullptr) return false;
  *dx = gCurrentPort->originX;
  *dy = gCurrentPort->originY;
  return true;
}

DrawRect Offset(const DrawRect& r, int32_t dx, int32_t dy) {
  return DrawRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// ---------------------------------------------------------------------------------------------
// Ellipses: a pixel belongs to the ellipse inscribed in [left, right) x [top, bottom) when its
// centre lies inside it.

struct Ellipse {
  double cx, cy, rx, ry;
};

Ellipse EllipseOf(const DrawRect& r) {
  // Dividing by 2.0 keeps half pixels: columns 0 to 5 give a centre of 2.5, which is the middle of
  // pixel 2, so odd sizes stay symmetrical.
  return Ellipse{(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, (r.right - r.left) / 2.0,
                 (r.bottom - r.top) / 2.0};
}

bool InsideEllipse(const Ellipse& e, double rx, double ry, int32_t x, int32_t y) {
  // DrawEllipseRing depends on this: once the pen is as thick as a radius, the inner ellipse holds
  // no pixel and the ring becomes a filled oval.
  if (rx <= 0 || ry <= 0) return false;
  const double u = (x + 0.5 - e.cx) / rx;
  const double v = (y + 0.5 - e.cy) / ry;
  return u * u + v * v <= 1.0;
}

// The angle of a pixel's centre seen from the ellipse's centre, in degrees clockwise from
// 12 o'clock, in [0, 360).
double ClockAngle(const Ellipse& e, int32_t x, int32_t y) {
  const double dx = x + 0.5 - e.cx;
  const double dy = y + 0.5 - e.cy;
  // Passing dx first and -dy second measures from 12 o'clock with y growing downward: a pixel
  // straight to the right has dx > 0 and dy = 0, which gives 90.
  double a = std::atan2(dx, -dy) * (180.0 / 3.14159265358979323846);
  if (a < 0) a += 360.0;
  return a;
}

double Wrap360(double a) {
  // fmod keeps the sign of its input, so -180 stays -180 and needs the 360 added below to become
  // 180.
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}

// Outline pixels of the ellipse (penWidth thick, inside it) whose angle passes `keep`.
template <typename Keep>
void DrawEllipseRing(DrawContext& dc, const DrawRect& r, int32_t penWidth, uint32_t rgb,
                     Keep keep) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  const Ellipse e = EllipseOf(r);
  const int32_t pen = std::max(penWidth, 1);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    for (int32_t x = r.left; x < r.right; ++x) {
      if (!InsideEllipse(e, e.rx, e.ry, x, y)) continue;
      if (InsideEllipse(e, e.rx - pen, e.ry - pen, x, y)) continue;
      if (keep(e, x, y)) dc.Put(x, y, rgb);
    }
  }
}

// A round stamp of diameter `width` centred on the pixel (x, y).
void Stamp(DrawContext& dc, int32_t x, int32_t y, int32_t width, uint32_t rgb) {
  if (width <= 1) {
    dc.Put(x, y, rgb);
    return;
  }
  // With width 5 the squared radius is 6.25, so offset (2, 1), at 5, is drawn and (2, 2), at 8, is
  // not: a 5 x 5 block without its corners.
  const double r = width / 2.0;
  const int32_t reach = width / 2 + 1;
  for (int32_t dy = -reach; dy <= reach; ++dy) {
    for (int32_t dx = -reach; dx <= reach; ++dx) {
      if (dx * dx + dy * dy <= r * r) dc.Put(x + dx, y + dy, rgb);
    }
  }
}

// On/off lengths of the pen styles (solid: none).
struct DashPattern {
  int32_t lengths[6];
  int32_t count;
};

// False means a solid line and leaves the output untouched.
bool PatternOf(int32_t style, DashPattern* out) {
  switch (style) {
    case 1:
      *out = DashPattern{{18, 6}, 2};
      return true;
    case 2:
      *out = DashPattern{{3, 3}, 2};
      return true;
    case 3:
      *out = DashPattern{{9, 6, 3, 6}, 4};
      return true;
    case 4:
      *out = DashPattern{{9, 3, 3, 3, 3, 3}, 6};
      return true;
    default:
      return false;
  }
}

// Even entries are drawn and odd ones are gaps. With lengths 18 and 6, step 20 passes the 18,
// lands 2 into the second entry and is off; step 24 starts over.
bool DashOn(const DashPattern& p, int32_t step) {
  int32_t period = 0;
  for (int32_t i = 0; i < p.count; ++i) period += p.lengths[i];
  // The period must not be zero, so call this only with a pattern for which PatternOf returned
  // true.
  int32_t at = step % period;
  for (int32_t i = 0; i < p.count; ++i) {
    if (at < p.lengths[i]) return (i % 2) == 0;
    at -= p.lengths[i];
  }
  return true;
}

// The source's rows are width pixels apart. Source and window share screen coordinates, so a
// copied pixel keeps its position.
void CopyToWindow(const std::vector<uint32_t>& source, int32_t width, int32_t height,
                  const DrawRect& area, const DrawRect* exclude) {
  DrawContext window(true);
  const DrawTarget& t = window.Target();
  // The context's destructor still unlocks the window on this path, with nothing marked as
  // changed.
  if (t.pixels32 == nullptr) return;
  const int32_t x0 = std::max({area.left, 0}), y0 = std::max({area.top, 0});
  // Source and window can differ in size, so the limits respect both; going past either would
  // leave its memory.
  const int32_t x1 = std::min({area.right, width, t.width});
  const int32_t y1 = std::min({area.bottom, height, t.height});
  for (int32_t y = y0; y < y1; ++y) {
    const uint32_t* src = source.data() + size_t(y) * size_t(width);
    uint32_t* dst = t.pixels32 + size_t(y) * size_t(t.pitch);
    // Rows crossed by the excluded rectangle are copied pixel by pixel to step over it; other rows
    // go in one block.
    if (exclude != nullptr && y >= exclude->top && y < exclude->bottom) {
      for (int32_t x = x0; x < x1; ++x) {
        if (x >= exclude->left && x < exclude->right) continue;
        dst[x] = src[x];
      }
    } else if (x1 > x0) {
      std::memcpy(dst + x0, src + x0, sizeof(uint32_t) * size_t(x1 - x0));
    }
  }
  window.NoteChanged();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Ports and rectangles

void SetRectCoords(DrawRect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (rect != nullptr) *rect = DrawRect{left, top, right, bottom};
}

void OffsetRectBy(DrawRect* rect, int32_t dx, int32_t dy) {
  if (rect != nullptr) *rect = Offset(*rect, dx, dy);
}

void InitDrawPort(DrawPort* port, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (port == nullptr) return;
  port->window = kMainWindow;
  port->originX = left;
  port->originY = top;
  port->bounds = DrawRect{left, top, right, bottom};
}

void SetDrawPort(DrawPort* port) { gCurrentPort = port; }
DrawPort* GetDrawPort() { return gCurrentPort; }

// Null counts as an origin of (0, 0), so callers can pass gCurrentPort untested.
PortPoint GetPortOrigin(const DrawPort* port) {
  return port != nullptr ? PortPoint{port->originX, port->originY} : PortPoint{0, 0};
}

PortPoint GlobalToPortLocal(int32_t x, int32_t y) {
  if (gCurrentPort == nullptr) return PortPoint{x, y};
  // With an origin of (80, 60), the screen point (100, 100) becomes (20, 40).
  return PortPoint{x - gCurrentPort->originX, y - gCurrentPort->originY};
}

void UpdateShellPorts() {
  int32_t w = 0, h = 0;
  GetScreenSize(&w, &h);
  InitDrawPort(&gScreenPort, 0, 0, w, h);
  // An 800 x 600 screen gives (80, 60), so the area ends at (720, 540). A screen smaller than 640
  // x 480 gives a negative origin, and the target's clipping cuts off the rest.
  const int32_t left = (w - 640) / 2, top = (h - 480) / 2;
  InitDrawPort(&gCentredPort, left, top, left + 640, top + 480);
}

void FillPortWithColour(RgbColour colour) {
  if (gCurrentPort == nullptr) return;
  DrawContext dc;
  // The bounds are already screen coordinates, so no origin is added.
  FillScreenRect(dc, gCurrentPort->bounds, colour);
}

void FlushPort() {}

// ---------------------------------------------------------------------------------------------
// Targets

uint8_t NearestColourIndex(const RgbColour* table, int32_t count, uint32_t rgb) {
  if (table == nullptr || count <= 0) return 0;
  const RgbColour c = FromSurface(rgb);
  int32_t best = 0;
  int32_t bestDistance = INT32_MAX;
  // Stops at 256 entries because the index has to fit in a byte.
  for (int32_t i = 0; i < count && i < 256; ++i) {
    const int32_t dr = int32_t(table[i].red) - c.red;
    const int32_t dg = int32_t(table[i].green) - c.green;
    const int32_t db = int32_t(table[i].blue) - c.blue;
    const int32_t d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index on a tie.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return uint8_t(best);
}

DrawContext::DrawContext(bool windowOnly) {
  // The override needs no lock, so window_ stays false and the destructor leaves the host alone.
  // The copied target still points at the same pixels and the same colour cache.
  if (!windowOnly && gOverrideDc != nullptr) {
    target_ = *gOverrideDc;
    return;
  }
  const host::Surface32 s = host::LockSurface32();
  window_ = true;
  target_.pixels32 = s.pixels;
  target_.width = s.width;
  target_.height = s.height;
  target_.pitch = s.pitch;
}

DrawContext::~DrawContext() {
  if (window_) host::UnlockSurface32(changed_);
}

uint8_t DrawContext::IndexFor(uint32_t rgb) {
  // Masked first so that colours differing only in the unused top byte share one cache entry.
  rgb &= 0x00FFFFFFu;
  if (target_.nearest != nullptr) {
    auto it = target_.nearest->find(rgb);
    if (it != target_.nearest->end()) return it->second;
  }
  const uint8_t index = NearestColourIndex(target_.colours, target_.colourCount, rgb);
  // A remembered index is returned without consulting the table again, so the map must be cleared
  // whenever the table's colours change.
  if (target_.nearest != nullptr) (*target_.nearest)[rgb] = index;
  return index;
}

void DrawContext::Put(int32_t x, int32_t y, uint32_t rgb) {
  // Clipping uses the width while the address uses the pitch, since a row in memory may be longer
  // than its visible part.
  if (x < 0 || y < 0 || x >= target_.width || y >= target_.height) return;
  const size_t at = size_t(y) * size_t(target_.pitch) + size_t(x);
  if (target_.pixels32 != nullptr) {
    target_.pixels32[at] = rgb & 0x00FFFFFFu;
  } else if (target_.pixels8 != nullptr) {
    target_.pixels8[at] = IndexFor(rgb);
  } else {
    return;
  }
  changed_ = true;
}

void DrawContext::Span(int32_t y, int32_t x0, int32_t x1, uint32_t rgb) {
  if (y < 0 || y >= target_.height) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, target_.width);
  if (x1 <= x0) return;
  const size_t row = size_t(y) * size_t(target_.pitch);
  if (target_.pixels32 != nullptr) {
    std::fill(target_.pixels32 + row + x0, target_.pixels32 + row + x1, rgb & 0x00FFFFFFu);
  } else if (target_.pixels8 != nullptr) {
    // The index is looked up once for the whole run, not per pixel.
    std::fill(target_.pixels8 + row + x0, target_.pixels8 + row + x1, IndexFor(rgb));
  } else {
    return;
  }
  changed_ = true;
}

uint32_t DrawContext::Get(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= target_.width || y >= target_.height) return 0;
  const size_t at = size_t(y) * size_t(target_.pitch) + size_t(x);
  if (target_.pixels32 != nullptr) return target_.pixels32[at];
  if (target_.pixels8 != nullptr && target_.colours != nullptr) {
    const uint8_t i = target_.pixels8[at];
    // An index beyond the table has no colour and reads as 0.
    if (i < target_.colourCount) return SurfaceColour(target_.colours[i]);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Primitives

void FillScreenRect(DrawContext& dc, const DrawRect& r, RgbColour colour) {
  const uint32_t rgb = SurfaceColour(colour);
  // Empty or reversed rectangles draw nothing: either the loop does not run or Span rejects the
  // row.
  for (int32_t y = r.top; y < r.bottom; ++y) dc.Span(y, r.left, r.right, rgb);
}

void FrameScreenRect(DrawContext& dc, const DrawRect& r, int32_t penWidth, RgbColour colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  const int32_t pen = std::max(penWidth, 1);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  // Two pen widths that fill the width or height leave no hollow, so the rectangle is filled. Past
  // this test the opposite bars cannot overlap.
  if (2 * pen >= w || 2 * pen >= h) {
    FillScreenRect(dc, r, colour);
    return;
  }
  FillScreenRect(dc, DrawRect{r.left, r.top, r.right, r.top + pen}, colour);
  FillScreenRect(dc, DrawRect{r.left, r.bottom - pen, r.right, r.bottom}, colour);
  // The side bars run between the top and bottom ones, so no pixel is filled twice: for a 10 x 10
  // rectangle and pen 2 they cover rows 2 to 7.
  FillScreenRect(dc, DrawRect{r.left, r.top + pen, r.left + pen, r.bottom - pen}, colour);
  FillScreenRect(dc, DrawRect{r.right - pen, r.top + pen, r.right, r.bottom - pen}, colour);
}

void StrokeScreenLine(DrawContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t penStyle, int32_t penWidth, RgbColour colour) {
  if (penStyle == 5) return;  // the null pen
  const uint32_t rgb = SurfaceColour(colour);
  const int32_t width = std::max(penWidth, 1);
  DashPattern pattern{};
  // Styled pens are one pixel wide on the classic desktop; wider ones draw solid.
  const bool dashed = width == 1 && PatternOf(penStyle, &pattern);
  // Bresenham's method: dy is kept negative and err tracks the distance from the ideal line, so
  // one loop serves all directions. From (0, 0) to (4, 2) it visits (0, 0), (1, 1), (2, 1), (3, 2)
  // and then the end point.
  const int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int32_t err = dx + dy;
  int32_t x = x1, y = y1;
  for (int32_t step = 0;; ++step) {
    const bool last = x == x2 && y == y2;
    // Leaves before the end point is drawn, so a line of width 1 whose ends coincide draws
    // nothing.
    if (last && width == 1) break;
    if (!dashed || DashOn(pattern, step)) Stamp(dc, x, y, width, rgb);
    if (last) break;
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void PaintRect(const DrawRect& rect, RgbColour colour) {
  int32_t dx, dy;
  if (!PortOffset(&dx, &dy)) return;
  DrawContext dc;
  FillScreenRect(dc, Offset(rect, dx, dy), colour);
}

void FrameRectangle(const DrawRect& rect, int32_t penWidth, RgbColour colour) {
  int32_t dx, dy;
  if (!PortOffset(&dx, &dy)) return;
  DrawContext dc;
  FrameScreenRect(dc, Offset(rect, dx, dy), penWidth, colour);
}

void PaintOval(const DrawRect& rect, RgbColour colour) {
  int32_t dx, dy;
  if (!PortOffset(&dx, &dy)) return;
  const DrawRect r = Offset(rect, dx, dy);
  if (r.right <= r.left || r.bottom <= r.top) return;
  DrawContext dc;
  const Ellipse e = EllipseOf(r);
  const uint32_t rgb = SurfaceColour(colour);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    for (int32_t x = r.left; x < r.right; ++x) {
      if (InsideEllipse(e, e.rx, e.ry, x, y)) dc.Put(x, y, rgb);
    }
  }
}

void FrameOval(const DrawRect& rect, int32_t penWidth, RgbColour colour) {
  int32_t dx, dy;
  if (!PortOffset(&dx, &dy)) return;
  DrawContext dc;
  DrawEllipseRing(dc, Offset(rect, dx, dy), penWidth, SurfaceColour(colour),
                  [](const Ellipse&, int32_t, int32_t) { return true; });
}

void FrameArc(const DrawRect& rect, int32_t startDegrees, int32_t endDegrees, int32_t penWidth,
              RgbColour colour) {
  int32_t dx, dy;
  if (!PortOffset(&dx, &dy)) return;
  const DrawRect r = Offset(rect, dx, dy);
  // The end points as the classic call receives them: on the circle of half the width about
  // the centre, each product truncated toward zero; the arc runs clockwise between the rays
  // through them.
  const int32_t radius = (r.right - r.left) / 2;
  const int32_t cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
  const double kRad = 3.14159265358979323846 / 180.0;
  auto endPoint = [&](int32_t degrees, int32_t* px, int32_t* py) {
    *px = cx + int32_t(radius * std::sin(degrees * kRad));
    *py = cy - int32_t(radius * std::cos(degrees * kRad));
  };
  int32_t sx, sy, ex, ey;
  endPoint(startDegrees, &sx, &sy);
  endPoint(endDegrees, &ex, &ey);
  const Ellipse e = EllipseOf(r);
  auto rayAngle = [&](int32_t px, int32_t py) {
    // Measured from the exact centre, not the rounded cx and cy, so that the result is comparable
    // with ClockAngle.
    double a = std::atan2(px - e.cx, -(py - e.cy)) * (180.0 / 3.14159265358979323846);
    return Wrap360(a);
  };
  const double a0 = rayAngle(sx, sy);
  const double a1 = rayAngle(ex, ey);
  // Wrapping lets an arc cross 12 o'clock: from 270 to 90 the difference is -180, which becomes a
  // sweep of 180. The test below measures pixels from a0 in the same way.
  const double sweep = Wrap360(a1 - a0);
  // Compares the truncated points, so 0 and 360 degrees match. Close angles on a small radius can
  // match too: with radius 10, 1 and 5 degrees both give (cx, cy - 9).
  const bool whole = sx == ex && sy == ey;
  DrawContext dc;
  DrawEllipseRing(dc, r, penWidth, SurfaceColour(colour),
                  [&](const Ellipse& el, int32_t x, int32_t y) {
                    return whole || Wrap360(ClockAngle(el, x, y) - a0) <= sweep;
                  });
}

void StrokeLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penStyle,
                int32_t penWidth, RgbColour colour) {
  int32_t dx, dy;
  if (!PortOffset(&dx, &dy)) return;
  DrawContext dc;
  StrokeScreenLine(dc, x1 + dx, y1 + dy, x2 + dx, y2 + dy, penStyle, penWidth, colour);
}

// ---------------------------------------------------------------------------------------------
// Back buffer and repaint

void CreateBackBuffer() {
  int32_t w = 0, h = 0;
  GetScreenSize(&w, &h);
  auto buffer = std::make_unique<BackBuffer>();
  // Negative sizes count as zero, and an empty buffer gets a null pixel pointer, on which drawing
  // does nothing.
  buffer->pixels.assign(size_t(std::max(w, 0)) * size_t(std::max(h, 0)), 0u);
  buffer->target.pixels32 = buffer->pixels.empty() ? nullptr : buffer->pixels.data();
  buffer->target.width = w;
  buffer->target.height = h;
  buffer->target.pitch = w;
  // Frees any earlier buffer, so pointers to its target are invalid from here on.
  gBackBuffer = std::move(buffer);
}

void DeleteBackBuffer() {
  // Otherwise the next context would copy a target that no longer exists.
  if (gBackBuffer != nullptr && gOverrideDc == &gBackBuffer->target) gOverrideDc = nullptr;
  gBackBuffer.reset();
}

bool HasBackBuffer() { return gBackBuffer != nullptr; }

void RepaintFromBackBuffer(const DrawRect* rect) {
  if (gBackBuffer == nullptr) {
    // Fields and movie follow the screens, whose drawing would otherwise cover them.
    RepaintAllScreens();
    PaintVisibleEditFields();
    RedrawMovieFrame();
    return;
  }
  // The screen's size may have changed since the buffer was made: it follows the screen.
  int32_t w = 0, h = 0;
  GetScreenSize(&w, &h);
  if (w != gBackBuffer->target.width || h != gBackBuffer->target.height) CreateBackBuffer();
  DrawTarget* saved = gOverrideDc;
  DrawPort* savedPort = gCurrentPort;
  gOverrideDc = &gBackBuffer->target;
  RepaintAllScreens();
  gOverrideDc = saved;
  // The screens may select other ports while drawing; the caller gets its own back.
  gCurrentPort = savedPort;
  const DrawRect whole{0, 0, w, h};
  DrawRect movie{};
  const bool excluded = GetMovieExcludeRegion(&movie);
  CopyToWindow(gBackBuffer->pixels, w, h, rect != nullptr ? *rect : whole,
               excluded ? &movie : nullptr);
  // Fields paint into the window whatever the override, so they must come after the copy, which
  // would overwrite them.
  PaintVisibleEditFields();
}
