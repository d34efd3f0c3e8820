#include "graphics/viewport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/surface8.h"

uint64_t gViewportPixelsWritten = 0;

void FillBox(Viewport* viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);

namespace {

constexpr int32_t kMaxWidth = 2047;  // span words hold a 12-bit signed pixel x

int32_t PixelOf(uint32_t word) { return int32_t(word) >> 20; }

// The region a scan converts into: the whole rectangle (clear lines high) or the clip rectangle.
struct Region {
  int32_t left, top, width, lines;
  bool share;
};

EdgeRecord* NewRecord(Viewport* vp) {
  EdgePool* pool = vp->pool;
  if (pool->nextFree >= pool->end) return nullptr;
  return pool->nextFree++;
}

// Files one record in rectangle pixels. `endLine` may lie beyond the managed lines.
void FileRecord(Viewport* vp, EdgeRecord* leader, uint32_t x, int32_t slope, int32_t startLine,
                int32_t endLine, bool share) {
  const int32_t clear = vp->clearLines;
  if (startLine < 0 || startLine >= clear || endLine <= startLine) return;
  const int16_t endCode = endLine >= clear ? int16_t(-1) : int16_t(clear - endLine);
  LineEntry& line = vp->lines[startLine];
  EdgeRecord* match = nullptr;
  if (share) {
    for (EdgeRecord* r = line.edges; r; r = r->next) {
      if (r->startX == x && r->slope == slope && r->endCode == endCode) {
        match = r;
        break;
      }
    }
  }
  EdgeRecord* r = NewRecord(vp);
  if (!r) return;
  r->x = x;
  r->slope = slope;
  r->startX = x;
  r->leader = leader;
  r->endCode = endCode;
  r->shared = nullptr;
  if (match) {
    r->shared = match->shared;
    match->shared = r;
    r->next = nullptr;
    return;
  }
  r->next = line.edges;
  line.edges = r;
  if (endLine < clear) vp->lines[endLine].endFlag = 1;
}

int64_t Trunc(double v) { return int64_t(std::trunc(v)); }

// One polygon edge in region pixels. The edge's x on each line is its top x plus whole slopes,
// as for an edge inside the rectangle; the lines on which that x lies left of column 0 or
// right of column width become vertical segments on the border. So a cut edge keeps the pixels
// of the uncut one, and clipping a polygon gives what cropping its drawing would give.
void ScanEdge(Viewport* vp, const Region& rg, EdgeRecord* leader, int64_t xa, int64_t ya,
              int64_t xb, int64_t yb) {
  if (ya == yb) return;
  if (ya > yb) {
    std::swap(xa, xb);
    std::swap(ya, yb);
  }
  if (!(yb > 0 && ya < rg.lines)) return;
  // 12 fraction bits of slope, shifted left by 8: 20 fraction bits with a clear low byte.
  const int64_t slope = (xb - xa) * 4096 / (yb - ya) * 256;
  using Wide = __int128;
  const Wide right = Wide(rg.width) << 20;
  auto xAt = [&](int64_t y) { return (Wide(xa) << 20) + Wide(slope) * (y - ya); };
  const int64_t y0 = std::max<int64_t>(ya, 0), y1 = std::min<int64_t>(yb, rg.lines);
  // The first line of [y0, y1) for which `after` holds (monotonic over the lines), else y1.
  auto first = [&](auto after) {
    int64_t lo = y0, hi = y1;
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (after(mid)) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  };
  int64_t enter, leave;
  int64_t beforeX, afterX;  // border columns before entering and after leaving
  if (slope >= 0) {
    enter = first([&](int64_t y) { return xAt(y) >= 0; });
    leave = first([&](int64_t y) { return xAt(y) > right; });
    beforeX = 0;
    afterX = rg.width;
  } else {
    enter = first([&](int64_t y) { return xAt(y) <= right; });
    leave = first([&](int64_t y) { return xAt(y) < 0; });
    beforeX = rg.width;
    afterX = 0;
  }
  leave = std::max(leave, enter);
  // Each segment ends where the edge ends when it is the edge's last one, so that segments
  // reaching the managed lines' bottom run to it.
  auto endOf = [&](int64_t y) { return y >= y1 ? yb : y; };
  auto file = [&](uint32_t x, int32_t s, int64_t from, int64_t to) {
    if (to <= from) return;
    const int64_t end = std::min<int64_t>(to, rg.lines);
    FileRecord(vp, leader, x, s, int32_t(from + rg.top), int32_t(end + rg.top), rg.share);
  };
  const uint32_t left = uint32_t(int32_t(beforeX + rg.left) * (1 << 20));
  const uint32_t rightX = uint32_t(int32_t(afterX + rg.left) * (1 << 20));
  file(left, 0, y0, endOf(enter));
  if (leave > enter) {
    const Wide x = xAt(enter) + (Wide(rg.left) << 20);
    // Two or more lines inside the columns bound the slope by the width.
    const int32_t s = leave - enter > 1 ? int32_t(slope) : 0;
    file(uint32_t(int32_t(x)), s, enter, endOf(leave));
  }
  file(rightX, 0, leave, endOf(y1));
}

// Filled polygon of n points (centre-relative). False when the pool cannot take it, which ends
// the list being scanned.
bool ScanFilled(Viewport* vp, const Region& rg, const int32_t* points, int32_t n, uint32_t colour) {
  EdgePool* pool = vp->pool;
  // Every edge can make up to three records (left border, inside, right border).
  if (pool->nextFree >= pool->limit || pool->end - pool->nextFree < 3 * int64_t(n) + 1)
    return false;
  bool anyRight = false, anyLeft = false;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t px = int64_t(vp->centreX) + points[2 * i] - rg.left;
    anyRight |= px > 0;
    anyLeft |= px < rg.width;
  }
  if (!anyRight || !anyLeft) return true;
  EdgeRecord* leader = BeginViewportPolygon(vp, colour);
  auto px = [&](int32_t i) { return int64_t(vp->centreX) + points[2 * i] - rg.left; };
  auto py = [&](int32_t i) { return int64_t(vp->centreY) - points[2 * i + 1] - rg.top; };
  ScanEdge(vp, rg, leader, px(n - 1), py(n - 1), px(0), py(0));
  for (int32_t i = 0; i + 1 < n; ++i) ScanEdge(vp, rg, leader, px(i), py(i), px(i + 1), py(i + 1));
  return true;
}

// A line segment P-Q as a quadrilateral one pixel thick across its main direction.
bool ScanSegment(Viewport* vp, const Region& rg, int32_t px, int32_t py, int32_t qx, int32_t qy,
                 uint32_t colour) {
  int32_t ax = qx, ay = qy, bx = px, by = py;
  if (!(py < qy)) {
    ax = px, ay = py, bx = qx, by = qy;
  }
  int32_t quad[8] = {bx, by, ax, ay, 0, 0, 0, 0};
  if (std::abs(int64_t(ax) - bx) > int64_t(ay) - by) {
    quad[4] = ax, quad[5] = ay + 1, quad[6] = bx, quad[7] = by + 1;
  } else {
    quad[4] = ax + 1, quad[5] = ay, quad[6] = bx + 1, quad[7] = by;
  }
  return ScanFilled(vp, rg, quad, 4, colour);
}

void ScanList(Viewport* vp, const uint32_t* list, uint32_t words, const Region& rg, bool lines) {
  if (!vp || !list) return;
  uint32_t pos = 0;
  while (pos < words) {
    const uint32_t header = list[pos];
    if (header == 0) break;
    const int32_t n = int32_t(header & 0xFFFF);
    const uint32_t flags = (header >> 16) & 0xFF;
    if (uint64_t(pos) + 2 + 2 * uint64_t(n) > words) break;
    if (vp->pool->nextFree >= vp->pool->limit) break;
    const uint32_t colour = list[pos + 1];
    const int32_t* pts = reinterpret_cast<const int32_t*>(list + pos + 2);
    pos += 2 + 2 * uint32_t(n);
    if (lines && (flags & (4 | 8))) {
      // A strip has n - 1 segments from the first point on; a loop n, the first from the last
      // point to the first.
      bool ok = true;
      if ((flags & 4) == 0 && n >= 2)
        ok = ScanSegment(vp, rg, pts[2 * (n - 1)], pts[2 * (n - 1) + 1], pts[0], pts[1], colour);
      for (int32_t i = 0; ok && i + 1 < n; ++i)
        ok = ScanSegment(vp, rg, pts[2 * i], pts[2 * i + 1], pts[2 * i + 2], pts[2 * i + 3], colour);
      if (!ok) break;
      continue;
    }
    if (!ScanFilled(vp, rg, pts, n, colour)) break;
  }
}

// ---- The open polygons ------------------------------------------------------------------

bool AllocOpenPolygons(OpenPolygons* o, int32_t bits) {
  o->colours = static_cast<uint8_t*>(std::calloc(size_t(bits), 1));
  if (o->colours == nullptr) return false;
  for (int32_t level = 0; level < 3; ++level) {
    bits = (bits + 63) / 64;
    o->counts[level] = bits;
    o->words[level] = static_cast<uint64_t*>(std::calloc(size_t(bits), sizeof(uint64_t)));
    if (o->words[level] == nullptr) return false;
  }
  return true;
}

void FreeOpenPolygons(OpenPolygons* o) {
  for (uint64_t*& w : o->words) {
    std::free(w);
    w = nullptr;
  }
  std::free(o->colours);
  o->colours = nullptr;
}

// The highest index of an open polygon, found in the bits, or -1.
int32_t FindTopPolygon(const uint64_t* w0, const uint64_t* w1, const uint64_t* w2,
                       int32_t topWords) {
  int32_t i = topWords - 1;
  while (i >= 0 && w2[i] == 0) --i;
  if (i < 0) return -1;
  i = i * 64 + 63 - __builtin_clzll(w2[i]);
  i = i * 64 + 63 - __builtin_clzll(w1[i]);
  return i * 64 + 63 - __builtin_clzll(w0[i]);
}

// The open polygons while a flush runs: the bits' addresses and the top, local to the flush so
// that the top and its colour stay in registers. Every changed line closes what it opened, so
// the bits are clear between lines and between flushes.
struct OpenSet {
  uint64_t* w0;
  uint64_t* w1;
  uint64_t* w2;
  int32_t topWords;
  const uint8_t* colours;
  int32_t top;
  uint8_t topColour;
  uint8_t bg;  // the colour with none open

  OpenSet(const OpenPolygons& o, uint8_t background)
      : w0(o.words[0]), w1(o.words[1]), w2(o.words[2]), topWords(o.counts[2]),
        colours(o.colours), top(-1), topColour(background), bg(background) {}

  // Opens a closed polygon, closes an open one. The top changes only when a higher one opens
  // or the top one closes; its colour is looked up then.
  void Toggle(uint32_t index) {
    const uint64_t bit = uint64_t(1) << (index & 63);
    uint64_t& word = w0[index >> 6];
    const uint64_t was = word;
    const uint64_t now = was ^ bit;
    word = now;
    // The levels above say which words below are not 0: they change only when a word becomes
    // 0 or stops being 0 (the two differ by a bit, so one of them is 0 then).
    if (was == 0 || now == 0) {
      const uint32_t i1 = index >> 6, i2 = index >> 12;
      uint64_t& up1 = w1[i1 >> 6];
      const uint64_t upWas = up1;
      const uint64_t upNow = upWas ^ (uint64_t(1) << (i1 & 63));
      up1 = upNow;
      if (upWas == 0 || upNow == 0) w2[i2 >> 6] ^= uint64_t(1) << (i2 & 63);
    }
    if ((now & bit) != 0) {
      if (int32_t(index) > top) {
        top = int32_t(index);
        topColour = colours[index];
      }
    } else if (int32_t(index) == top) {
      top = FindTopPolygon(w0, w1, w2, topWords);
      topColour = top < 0 ? bg : colours[top];
    }
  }

  // Closes every open polygon (a line whose edges left some open: an edge dropped for want of
  // room).
  void CloseAll() {
    while (top >= 0) Toggle(uint32_t(top));
  }
};

// What a flush writes: the pixel count, and the columns [left, right) of the line being written
// that were touched.
struct Written {
  uint64_t pixels = 0;
  int32_t left = 0, right = 0;
};

// Pixels [from, to) of the row, cut to [0, limit). Most runs are short: up to 64 pixels they are
// written with a few overlapping stores rather than a call.
inline void FillRun(uint8_t* row, int32_t from, int32_t to, int32_t limit, uint8_t colour) {
  from = std::max(from, 0);
  to = std::min(to, limit);
  if (!row || to <= from) return;
  const size_t n = size_t(to - from);
  uint8_t* p = row + from;
  const uint64_t word = 0x0101010101010101ull * colour;
  if (n > 64) {
    std::memset(p, colour, n);
  } else if (n > 16) {
    const uint64_t wide[2] = {word, word};
    std::memcpy(p, wide, 16);
    std::memcpy(p + n - 16, wide, 16);
    if (n > 32) {
      std::memcpy(p + 16, wide, 16);
      std::memcpy(p + n - 32, wide, 16);
    }
  } else if (n >= 8) {
    std::memcpy(p, &word, 8);
    std::memcpy(p + n - 8, &word, 8);
  } else if (n >= 4) {
    const uint32_t half = uint32_t(word);
    std::memcpy(p, &half, 4);
    std::memcpy(p + n - 4, &half, 4);
  } else {
    p[0] = colour;
    p[n / 2] = colour;
    p[n - 1] = colour;
  }
}

// FillRun, counted into *written.
inline void FillPixels(uint8_t* row, int32_t from, int32_t to, int32_t limit, uint8_t colour,
                       Written* written) {
  from = std::max(from, 0);
  to = std::min(to, limit);
  if (!row || to <= from) return;
  written->pixels += uint64_t(to - from);
  if (written->right <= written->left) {
    written->left = from;
    written->right = to;
  } else {
    written->left = std::min(written->left, from);
    written->right = std::max(written->right, to);
  }
  FillRun(row, from, to, limit, colour);
}

// The bank being written doubles when a line might not fit in it: the words of the lines written
// so far this flush move with it. False (nothing changed) when memory is short.
bool GrowBank(Viewport* vp, int32_t linesWritten, uint32_t** pos, uint32_t** prevStart) {
  const uint32_t index = vp->bankIndex;
  uint32_t* old = vp->banks[index];
  const uint64_t room = uint64_t(vp->bankRoom[index]) * 2;
  if (room > (uint64_t(1) << 31)) return false;
  auto* bank = static_cast<uint32_t*>(std::malloc(size_t(room) * sizeof(uint32_t)));
  if (bank == nullptr) return false;
  std::memcpy(bank, old, size_t(*pos - old) * sizeof(uint32_t));
  for (int32_t y = 0; y < linesWritten; ++y) {
    const uint32_t*& words = vp->lines[y].previous;
    if (words != nullptr) words = bank + (words - old);
  }
  if (*prevStart != nullptr) *prevStart = bank + (*prevStart - old);
  *pos = bank + (*pos - old);
  std::free(old);
  vp->banks[index] = bank;
  vp->bankRoom[index] = uint32_t(room);
  return true;
}

// Walks the managed lines top to bottom. The active edges stay sorted by x from line to line:
// a line's new edges are sorted among themselves and merged in behind the active edges of equal
// x, ended edges drop out, and an edge that passes its neighbour after its step moves back past
// it. Whenever that changes anything, each edge's word takes the colour of the topmost polygon
// open to its left as the line is written; a line without change keeps the words it had.
void WriteSpans(Viewport* vp) {
  EdgePool* pool = vp->pool;
  const uint32_t bg = pool->background & 0xFF;
  const uint32_t terminator = kSpanTerminator | bg;
  const int32_t clear = vp->clearLines;
  uint8_t* base = gRenderMode == 0 ? LockFrameSurface() : gOverlayBuffer;
  if (clear < 1) {
    if (gRenderMode == 0) UnlockFrameSurface();
    return;
  }
  if (!base) {
    // Nothing can be written: the frame's edges are dropped and every line is repainted by the
    // next flush that has a frame buffer.
    for (int32_t y = 0; y <= vp->height; ++y) {
      vp->lines[y].edges = nullptr;
      vp->lines[y].endFlag = 0;
      vp->lines[y].previous = nullptr;
      vp->lines[y].unknown = 1;
    }
    if (gRenderMode == 0) UnlockFrameSurface();
    return;
  }
  const int32_t pitch = gRenderMode == 0 ? int32_t(gFramePitch) : int32_t(gDisplayWidth);
  const int32_t columns =
      std::min<int32_t>(vp->width, int32_t(gDisplayWidth) - int32_t(vp->originX));
  const int32_t rows = int32_t(gDisplayHeight) - int32_t(vp->originY);
  uint32_t* pos = vp->banks[vp->bankIndex];
  // A line writes at most one word per active edge and its terminator: the spare words hold it.
  const auto bankLimit = [vp]() {
    return vp->banks[vp->bankIndex] + (vp->bankRoom[vp->bankIndex] - vp->bankSpare);
  };
  uint32_t* limit = bankLimit();
  uint32_t* prevStart = nullptr;
  int32_t prevLine = -1;
  ActiveEdge* active = pool->active;
  ActiveEdge* arriving = pool->arriving;
  EdgeRecord* const low = pool->lowSentinel;
  EdgeRecord* const high = pool->highSentinel;
  const uint8_t bgColour = uint8_t(bg);
  // Every line leaves the bits clear: a flush starts with none open.
  OpenSet open(pool->openPolygons, bgColour);
  int32_t count = 2;
  active[0] = ActiveEdge{low->x, 0, 0, 0, kActiveSentinel};
  active[1] = ActiveEdge{high->x, 0, 0, 0, kActiveSentinel};
  // The number of a record's polygon, 0 when it has none to open.
  const auto leaderIndex = [low, high](const EdgeRecord* r) {
    const EdgeRecord* leader = r->leader;
    return leader == nullptr || leader == low || leader == high ? 0u : leader->polygon;
  };
  const auto toggle = [&](const ActiveEdge& a) {
    if ((a.flags & kActiveShared) == 0) {
      if (a.index != 0) open.Toggle(a.index);
      return;
    }
    for (const EdgeRecord* s = &pool->records[a.index]; s; s = s->shared) {
      if (const uint32_t leader = leaderIndex(s)) open.Toggle(leader);
    }
  };
  bool orderChanged = false;
  const uint32_t none[1] = {terminator};
  Written written;
  uint64_t lastLineWritten = 0;
  int32_t changedLeft = INT32_MAX, changedRight = INT32_MIN;
  int32_t changedTop = INT32_MAX, changedBottom = INT32_MIN;
  const auto before = [](const ActiveEdge& a, const ActiveEdge& b) {
    return int32_t(a.x) > int32_t(b.x);
  };

  for (int32_t y = 0; y < clear; ++y) {
    const int32_t r = clear - y;
    LineEntry& line = vp->lines[y];
    bool changed = orderChanged;
    orderChanged = false;
    int32_t arrived = 0;
    for (EdgeRecord* e = line.edges; e; e = e->next) {
      if (count + arrived >= pool->activeCapacity) break;
      const ActiveEdge a = e->shared != nullptr
                               ? ActiveEdge{e->startX, e->slope, uint32_t(e - pool->records),
                                            e->endCode, kActiveShared}
                               : ActiveEdge{e->startX, e->slope, leaderIndex(e), e->endCode, 0};
      int32_t j = arrived++;
      while (j > 0 && before(arriving[j - 1], a)) {
        arriving[j] = arriving[j - 1];
        --j;
      }
      arriving[j] = a;
    }
    line.edges = nullptr;
    if (arrived > 0) {
      // From the back: an active edge goes behind a new one only when its x is greater; the low
      // sentinel stays first.
      int32_t i = count - 1, k = arrived - 1, w = count + arrived - 1;
      while (k >= 0) {
        if (i >= 1 && before(active[i], arriving[k])) {
          active[w--] = active[i--];
        } else {
          active[w--] = arriving[k--];
        }
      }
      count += arrived;
      changed = true;
    }
    // Edges ending here drop out as the line is written. Recolouring a line where, as it
    // turns out, none ended (its edge was dropped for want of room) gives the colours it keeps.
    const bool ending = line.endFlag != 0;
    line.endFlag = 0;
    changed |= ending;
    // A line after one that changed most of its pixels is written whole rather than compared
    // with what the last flush wrote there: where the picture changes everywhere (a turn, a new
    // view) comparing costs more than writing. Either way the line ends up the same.
    const bool force = line.unknown != 0 || lastLineWritten * 2 > uint64_t(columns);
    const uint32_t* o = force || !line.previous ? none : line.previous;
    const uint64_t writtenBefore = written.pixels;
    written.left = written.right = 0;
    if (pos >= limit) {
      if (GrowBank(vp, y, &pos, &prevStart)) {
        limit = bankLimit();
      } else if (prevStart) {
        // No memory to grow: this line takes the last one's words, and that line is repainted
        // by the next flush.
        pos = prevStart;
        vp->lines[prevLine].previous = nullptr;
        vp->lines[prevLine].unknown = 1;
      }
    }
    prevStart = pos;
    prevLine = y;
    line.previous = pos;
    line.unknown = 0;
    uint8_t* row = y < rows ? base + vp->firstPixelOffset + size_t(y) * size_t(pitch) : nullptr;
    int32_t p = 0;
    // One pass over the edges: drop those that end (a changed line), colour each word with the
    // polygon open to its left (a changed line; an unchanged one keeps the words it had), write
    // the runs, then step each edge and move it back past the stepped ones it now lies left of.
    // A line written whole writes each run of one colour with one fill, counted once at the end.
    const auto writeEdges = [&](auto forceTag, auto changedTag) {
      constexpr bool kForce = decltype(forceTag)::value;
      constexpr bool kChanged = decltype(changedTag)::value;
      int32_t runFrom = 0;
      uint8_t runColour = bgColour;
      int32_t lastX = 0;
      int32_t k = 0;
      for (int32_t j = 0; j < count; ++j) {
        if constexpr (kChanged) {
          if (ending && active[j].endCode >= r) continue;
          if (k != j) active[k] = active[j];
        }
        ActiveEdge& a = active[k];
        if constexpr (kChanged) {
          a.x = (a.x & ~0xFFu) | open.topColour;
          toggle(a);
        }
        const uint32_t w = a.x;
        const uint8_t c = uint8_t(w);
        if constexpr (kForce) {
          const int32_t end = PixelOf(w);
          if (end > p) {
            if (c != runColour) {
              FillRun(row, runFrom, p, columns, runColour);
              runFrom = p;
              runColour = c;
            }
            p = end;
          }
        } else {
          while (int32_t(*o) < int32_t(w)) {
            if (c != uint8_t(*o)) FillPixels(row, p, PixelOf(*o), columns, c, &written);
            p = PixelOf(*o);
            ++o;
          }
          if (c != uint8_t(*o)) FillPixels(row, p, PixelOf(w), columns, c, &written);
          p = std::max(p, PixelOf(w));
        }
        *pos++ = w;
        if ((a.flags & kActiveSentinel) == 0) {
          a.x += uint32_t(a.slope);
          // lastX is the x of the edge before this one (the greatest of those after the low
          // sentinel, or a sentinel): it stays there when this one moves back.
          if (k > 1 && lastX > int32_t(a.x)) {
            for (int32_t m = k; m > 1 && before(active[m - 1], active[m]); --m) {
              std::swap(active[m - 1], active[m]);
            }
            orderChanged = true;
          } else {
            lastX = int32_t(a.x);
          }
        } else {
          lastX = int32_t(a.x);
        }
        ++k;
      }
      count = k;
      if constexpr (kForce) {
        FillRun(row, runFrom, p, columns, runColour);
        // The runs join up from column 0 to p.
        const int32_t right = std::min(p, columns);
        if (row && right > 0) {
          written.pixels += uint64_t(right);
          written.left = 0;
          written.right = right;
        }
      }
    };
    if (force) {
      if (changed) writeEdges(std::true_type{}, std::true_type{});
      else writeEdges(std::true_type{}, std::false_type{});
    } else {
      if (changed) writeEdges(std::false_type{}, std::true_type{});
      else writeEdges(std::false_type{}, std::false_type{});
    }
    if (changed && open.top >= 0) open.CloseAll();
    *pos++ = terminator;
    while ((*o >> 8) != (kSpanTerminator >> 8)) {
      if (uint8_t(bg) != uint8_t(*o)) {
        FillPixels(row, p, PixelOf(*o), columns, uint8_t(bg), &written);
      }
      p = std::max(p, PixelOf(*o));
      ++o;
    }
    lastLineWritten = written.pixels - writtenBefore;
    if (written.right > written.left) {
      changedLeft = std::min(changedLeft, written.left);
      changedRight = std::max(changedRight, written.right);
      changedTop = std::min(changedTop, y);
      changedBottom = y + 1;
    }
  }
  gViewportPixelsWritten += written.pixels;
  if (changedRight > changedLeft) {
    vp->changed = ViewportArea{int16_t(vp->originX + changedLeft), int16_t(vp->originY + changedTop),
                               int16_t(vp->originX + changedRight),
                               int16_t(vp->originY + changedBottom)};
  }
  if (gRenderMode == 0) {
    if (written.pixels != 0) NoteFrameSurfaceWritten();
    UnlockFrameSurface();
  }
}

}  // namespace

Viewport* CreateViewport(int32_t capacity, int32_t pitch, int32_t originX, int32_t originY,
                         int32_t width, int32_t height) {
  if (!gColourSlots || width < 32 || height < 2 || width > kMaxWidth || height > 4096 ||
      capacity < kEdgePoolReserve + 1 || capacity > 1 << 20 || originX < 0 || originY < 0 ||
      originX > 0xFFFF || originY > 0xFFFF)
    return nullptr;
  auto* vp = static_cast<Viewport*>(std::calloc(1, sizeof(Viewport) + sizeof(LineEntry) * (height + 1)));
  if (!vp) return nullptr;
  vp->lines = reinterpret_cast<LineEntry*>(vp + 1);
  vp->pitch = int16_t(pitch);
  vp->originX = uint16_t(originX);
  vp->originY = uint16_t(originY);
  vp->width = int16_t(width);
  vp->height = int16_t(height);
  vp->clipWidth = int16_t(width);
  vp->clipHeight = int16_t(height);
  vp->centreX = int16_t(width / 2);
  vp->centreY = int16_t(height / 2);
  vp->firstPixelOffset = uint32_t(pitch) * uint32_t(originY) + uint32_t(originX);
  vp->slopeShift = 8;
  vp->precisionShift = 12;
  vp->bankSize = 80u * uint32_t(height);
  // One line writes at most one word per active edge and the terminator beyond the nominal size.
  vp->bankSpare = uint32_t(std::max(800, capacity + 3));
  auto* pool = static_cast<EdgePool*>(std::calloc(1, sizeof(EdgePool)));
  if (pool) {
    pool->capacity = capacity;
    pool->activeCapacity = capacity + 2;
    pool->active = static_cast<ActiveEdge*>(std::calloc(size_t(capacity) + 2, sizeof(ActiveEdge)));
    pool->arriving =
        static_cast<ActiveEdge*>(std::calloc(size_t(capacity) + 2, sizeof(ActiveEdge)));
    pool->records = static_cast<EdgeRecord*>(std::calloc(size_t(capacity) + 2, sizeof(EdgeRecord)));
  }
  vp->pool = pool;
  if (!pool || !pool->active || !pool->arriving || !pool->records ||
      !AllocOpenPolygons(&pool->openPolygons, capacity + 2) || !AllocSpanBanks(vp)) {
    DestroyViewport(vp);
    return nullptr;
  }
  pool->lowSentinel = &pool->records[0];
  pool->highSentinel = &pool->records[capacity + 1];
  pool->first = pool->nextFree = &pool->records[1];
  pool->end = &pool->records[capacity + 1];
  pool->limit = pool->end - kEdgePoolReserve;
  pool->lowSentinel->leader = pool->lowSentinel;
  pool->highSentinel->leader = pool->highSentinel;
  vp->clearLines = 0;
  SetViewportClearLines(vp, height);
  return vp;
}

void DestroyViewport(Viewport* viewport) {
  if (!viewport) return;
  FreeSpanBanks(viewport);
  if (viewport->pool) {
    std::free(viewport->pool->active);
    std::free(viewport->pool->arriving);
    std::free(viewport->pool->records);
    FreeOpenPolygons(&viewport->pool->openPolygons);
    std::free(viewport->pool);
  }
  std::free(viewport);
}

bool AllocSpanBanks(Viewport* viewport) {
  for (int i = 0; i < 2; ++i) {
    const uint32_t room = viewport->bankSize + viewport->bankSpare;
    viewport->banks[i] = static_cast<uint32_t*>(std::calloc(room, 4));
    viewport->bankRoom[i] = room;
    if (!viewport->banks[i]) {
      FreeSpanBanks(viewport);
      return false;
    }
  }
  return true;
}

void FreeSpanBanks(Viewport* viewport) {
  for (int i = 0; i < 2; ++i) {
    std::free(viewport->banks[i]);
    viewport->banks[i] = nullptr;
    viewport->bankRoom[i] = 0;
  }
}

void SetViewportClip(Viewport* viewport, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  viewport->clipLeft = int16_t(viewport->centreX + left);
  viewport->clipTop = int16_t(viewport->centreY - top);
  viewport->clipWidth = int16_t(right - left);
  viewport->clipHeight = int16_t(top - bottom);
}

void SetViewportOrigin(Viewport* viewport, int32_t x, int32_t y) {
  viewport->originX = uint16_t(std::max(x, 0));
  viewport->originY = uint16_t(std::max(y, 0));
  viewport->firstPixelOffset =
      uint32_t(viewport->pitch) * viewport->originY + viewport->originX;
}

void SetViewportCentre(Viewport* viewport, int32_t dx, int32_t dy) {
  viewport->centreX = int16_t(viewport->width / 2 - dx);
  viewport->centreY = int16_t(viewport->height / 2 - dy);
}

void SetViewportClearLines(Viewport* viewport, int32_t lines) {
  lines = std::clamp<int32_t>(lines, 0, viewport->height);
  // Lines that join the managed lines are rewritten completely by the next flush: what the
  // frame buffer holds there is not known.
  for (int32_t y = std::max<int32_t>(viewport->clearLines, 0); y < lines; ++y) {
    LineEntry& l = viewport->lines[y];
    l.edges = nullptr;
    l.endFlag = 0;
    l.previous = nullptr;
    l.unknown = 1;
  }
  viewport->clearLines = int16_t(lines);
}

int32_t SetViewportBackground(Viewport* viewport, int32_t colour) {
  if (colour < 0) return int32_t(viewport->pool->background);
  viewport->pool->background = uint32_t(colour);
  for (int32_t y = 0; y <= viewport->height; ++y) {
    viewport->lines[y].previous = nullptr;
    viewport->lines[y].unknown = 0;
  }
  return colour;
}

void ViewportToScreen(const Viewport* viewport, int32_t& x, int32_t& y) {
  x += viewport->centreX;
  y = viewport->centreY - y;
}

void ScreenToViewport(const Viewport* viewport, int32_t& x, int32_t& y) {
  x -= viewport->centreX;
  y = viewport->centreY - y;
}

void ScanPolygonList(Viewport* viewport, const uint32_t* list, uint32_t words) {
  if (!viewport) return;
  ScanList(viewport, list, words, Region{0, 0, viewport->width, viewport->clearLines, true}, true);
}

void ScanPolygonListClipped(Viewport* viewport, const uint32_t* list, uint32_t words) {
  if (!viewport) return;
  // The clip rectangle is kept inside the rectangle and the managed lines.
  const int32_t left = std::clamp<int32_t>(viewport->clipLeft, 0, viewport->width);
  const int32_t top = std::clamp<int32_t>(viewport->clipTop, 0, viewport->clearLines);
  const int32_t right = std::clamp<int32_t>(viewport->clipLeft + viewport->clipWidth, left, viewport->width);
  const int32_t bottom =
      std::clamp<int32_t>(viewport->clipTop + viewport->clipHeight, top, viewport->clearLines);
  ScanList(viewport, list, words, Region{left, top, right - left, bottom - top, false}, false);
}

void ScanLine(Viewport* viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  if (!viewport || viewport->pool->nextFree >= viewport->pool->limit) return;
  int64_t ax = int64_t(viewport->centreX) + x1, ay = int64_t(viewport->centreY) - y1;
  int64_t bx = int64_t(viewport->centreX) + x2, by = int64_t(viewport->centreY) - y2;
  // The line must lie inside the rectangle and the managed lines; others are not filed.
  const int64_t w = viewport->width, clear = viewport->clearLines;
  if (std::min(ax, bx) < 0 || std::max(ax, bx) > w || std::min(ay, by) < 0 ||
      std::max(ay, by) >= clear)
    return;
  EdgeRecord* leader = BeginViewportPolygon(viewport, uint32_t(colour));
  if (ay == by) {
    FileRecord(viewport, leader, uint32_t(ax << 20), 0, int32_t(ay), int32_t(ay + 1), false);
    FileRecord(viewport, leader, uint32_t(bx << 20), 0, int32_t(ay), int32_t(ay + 1), false);
    return;
  }
  if (ay > by) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const int32_t slope = int32_t(Trunc(4096.0 * double(bx - ax) / double(by - ay))) * 256;
  const uint32_t x = uint32_t(ax << 20);
  const uint32_t second =
      std::abs(bx - ax) <= by - ay ? x + (1u << 20) : x + uint32_t(slope);
  FileRecord(viewport, leader, x, slope, int32_t(ay), int32_t(by), false);
  FileRecord(viewport, leader, second, slope, int32_t(ay), int32_t(by), false);
}

void ClearViewport(Viewport* viewport, int32_t colour) {
  if (!viewport) return;
  FillBox(viewport, -5000, -5000, 5000, 5000, colour);
  FlushViewport(viewport);
}

void FlushViewport(Viewport* viewport) {
  if (!viewport) return;
  EdgePool* pool = viewport->pool;
  // The sentinels' words carry the background in their colour byte: lines above the first
  // edge of the frame (all lines of a frame with nothing scanned) are never recoloured, and
  // their runs must come out in the background rather than colour 0.
  const uint32_t background = pool->background & 0xFFu;
  pool->highSentinel->x = (uint32_t(viewport->width) << 20) | background;
  pool->lowSentinel->x = background;
  pool->lowSentinel->colour = uint16_t(pool->background);
  pool->highSentinel->colour = uint16_t(pool->background);
  CommitPalette();
  viewport->changed = ViewportArea{};
  WriteSpans(viewport);
  pool->nextFree = pool->first;
  pool->polygons = 0;
  pool->lastLeader = nullptr;
  viewport->bankIndex ^= 1;
}

bool ViewportPoolHasRoom(const Viewport* viewport, int32_t records) {
  const EdgePool* pool = viewport->pool;
  return pool->nextFree < pool->limit && pool->end - pool->nextFree >= records;
}

EdgeRecord* BeginViewportPolygon(Viewport* viewport, uint32_t colour) {
  EdgePool* pool = viewport->pool;
  EdgeRecord* leader = pool->nextFree;
  if (leader >= pool->end) return nullptr;
  // A polygon that filed no record leaves its leader, and its number, to the next one: so no
  // more polygons are numbered than there are records, and the bits of the open polygons lie
  // close together.
  if (leader != pool->lastLeader) {
    pool->lastLeader = leader;
    ++pool->polygons;
  }
  leader->leader = leader;
  leader->colour = uint16_t(colour);
  leader->polygon = pool->polygons;
  pool->openPolygons.colours[pool->polygons] = uint8_t(colour);
  return leader;
}

void FileViewportEdge(Viewport* viewport, EdgeRecord* leader, int32_t x, int32_t slope,
                      int32_t startLine, int32_t endLine) {
  if (!leader || endLine <= startLine) return;
  if (startLine < 0) {
    if (endLine <= 0) return;
    x += int32_t(uint32_t(slope) * uint32_t(-startLine));
    startLine = 0;
  }
  FileRecord(viewport, leader, uint32_t(x), slope, startLine, endLine, false);
}
