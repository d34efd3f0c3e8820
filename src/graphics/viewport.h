// Viewports and the software span rasteriser. Every 2D and software 3D drawing of a flight goes
// through a Viewport: a rectangle of the 8-bit frame buffer with centre-relative coordinates
// (y grows upwards). Drawing never touches pixels: polygons, lines and glyphs become edge
// records filed by their start line, and FlushViewport walks the lines top to bottom, works out
// each line's runs of constant colour, compares them with the runs the previous flush wrote
// there and writes only the pixels whose colour changed. So the frame buffer must keep its
// pixels between flushes (the software mode's surface has no back buffer), and painter's order
// decides visibility: of the polygons covering a pixel, the one scanned last wins.
//
// Rules of use: scans accumulate until the flush (no allocation per frame; records come from
// the pool, span words from the banks). A caller that drew over a Viewport by other means calls
// SetViewportBackground, SetViewportClearLines or ClearViewport so that the next flush repaints.
#pragma once

#include <cstdint>

struct EdgeRecord {
  uint32_t x;          // 20 fraction bits: where a flush starts the record (the sentinels' words)
  int32_t slope;       // x change per line, low 8 bits 0
  uint32_t startX;     // pixel x << 20 on the start line
  EdgeRecord* next;    // next record starting on the same line
  EdgeRecord* leader;  // first record of the polygon; a leader points to itself
  uint16_t colour;     // leader only
  int16_t endCode;     // clear lines - end line, or -1: to the bottom of the managed lines
  uint32_t polygon;    // leader only: the polygon's number since the flush, from 1 in scan order
  EdgeRecord* shared;  // next record of another polygon with exactly this edge
};

// The polygons open at a point of a line (inside between their odd and even edges), as bits by
// their number, in three levels (a bit of a level tells that a word of the
// level below is not 0) so that the topmost open polygon (the last scanned: the highest index)
// is found in a few steps.
struct OpenPolygons {
  uint64_t* words[3];
  int32_t counts[3];
  uint8_t* colours;    // each polygon's colour by its number, kept here for the flush to look up
};

// An edge crossing the line being written, with what the flush needs of its record kept beside
// it, so that keeping the edges in order and colouring the runs read no record: its x (20
// fraction bits, the low byte the colour of the run it ends), slope, end, and an index: its
// polygon's number (0 for the sentinels, whose edges open nothing), or, for an edge other
// polygons share, its own record's in the pool, whose chain names them all. Sixteen bytes, as the edges are
// moved about on every line.
struct ActiveEdge {
  uint32_t x;
  int32_t slope;
  uint32_t index;
  int16_t endCode;
  uint8_t flags;  // kActiveShared, kActiveSentinel
};
constexpr uint8_t kActiveShared = 1, kActiveSentinel = 2;

struct EdgePool {
  int32_t capacity;
  int32_t activeCapacity;
  ActiveEdge* active;       // [0] is the low sentinel
  EdgeRecord* records;      // [0] low sentinel, [1..capacity] records, [capacity + 1] high
  EdgeRecord* lowSentinel;
  EdgeRecord* highSentinel;
  OpenPolygons openPolygons;
  ActiveEdge* arriving;     // a line's new edges, sorted before they join the active ones
  uint32_t background;
  EdgeRecord* first;
  EdgeRecord* nextFree;
  EdgeRecord* limit;        // a command is started only below this
  EdgeRecord* end;          // one past the last record
  uint32_t polygons;        // polygons begun since the flush
  EdgeRecord* lastLeader;   // the record the last one began with
};

struct LineEntry {
  EdgeRecord* edges;
  uint32_t endFlag;
  const uint32_t* previous;  // span words the last flush wrote here; null: background
  uint32_t unknown;          // the pixels of the line are not known: the next flush writes all
};

// A rectangle of the frame buffer in screen pixels, right and bottom exclusive; empty when
// right <= left.
struct ViewportArea {
  int16_t left, top, right, bottom;
};

struct Viewport {
  int16_t pitch;
  uint16_t originX, originY;
  int16_t width, height;
  int16_t clipLeft, clipTop, clipWidth, clipHeight;
  int16_t centreX, centreY;
  int16_t clearLines;
  uint32_t firstPixelOffset;
  int16_t slopeShift;       // 8
  int16_t precisionShift;   // 12
  uint32_t bankIndex;
  uint32_t bankSize;        // nominal span words of one bank: 80 x height
  uint32_t bankSpare;       // words beyond the nominal size
  uint32_t* banks[2];
  uint32_t bankRoom[2];     // words each bank holds: a flush that needs more grows its bank
  EdgePool* pool;
  LineEntry* lines;         // height + 1 entries
  ViewportArea changed;     // the pixels the last flush wrote lie inside it
};

constexpr int32_t kEdgePoolReserve = 513;
constexpr uint32_t kSpanTerminator = 0x7FFFFF00u;

// The pixels written by all flushes so far (for tests and measurements).
extern uint64_t gViewportPixelsWritten;

// Null when the flight palette is missing, width < 32, height < 2, width > 2047 or memory is
// short; nothing is left allocated then.
Viewport* CreateViewport(int32_t capacity, int32_t pitch, int32_t originX, int32_t originY,
                         int32_t width, int32_t height);
void DestroyViewport(Viewport* viewport);
bool AllocSpanBanks(Viewport* viewport);
void FreeSpanBanks(Viewport* viewport);
void SetViewportClip(Viewport* viewport, int32_t left, int32_t top, int32_t right, int32_t bottom);
void SetViewportOrigin(Viewport* viewport, int32_t x, int32_t y);
void SetViewportCentre(Viewport* viewport, int32_t dx, int32_t dy);
void SetViewportClearLines(Viewport* viewport, int32_t lines);
// A negative colour only returns the current background.
int32_t SetViewportBackground(Viewport* viewport, int32_t colour);
void ViewportToScreen(const Viewport* viewport, int32_t& x, int32_t& y);
void ScreenToViewport(const Viewport* viewport, int32_t& x, int32_t& y);

// A software polygon command list: per command a header ((flags << 16) | count; flag 4 line
// strip, 8 line loop), a colour word, count x (i32 x, i32 y); a 0 header ends it. `words` bounds
// the list (a list running past it ends there).
void ScanPolygonList(Viewport* viewport, const uint32_t* list, uint32_t words = UINT32_MAX);
void ScanPolygonListClipped(Viewport* viewport, const uint32_t* list, uint32_t words = UINT32_MAX);
void ScanLine(Viewport* viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
void ClearViewport(Viewport* viewport, int32_t colour);
// Writes what was scanned since the last flush, and sets `changed` to the area it wrote: in the
// 3D modes that area of the 2D buffer is what must go up to the screen for this viewport.
void FlushViewport(Viewport* viewport);

// Low-level filing used by the 2D drawing: true while the pool has room for `records` more.
bool ViewportPoolHasRoom(const Viewport* viewport, int32_t records);
// Takes the next record as the leader of a new polygon of `colour`.
EdgeRecord* BeginViewportPolygon(Viewport* viewport, uint32_t colour);
// Files one edge of the polygon of `leader` in rectangle pixels: x (20 fraction bits) on line
// `startLine`, ending before `endLine`. Lines outside the managed lines are cut off.
void FileViewportEdge(Viewport* viewport, EdgeRecord* leader, int32_t x, int32_t slope,
                      int32_t startLine, int32_t endLine);
