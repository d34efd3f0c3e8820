/*
 * Draws a flight's 2D picture into the locked frame surface (mode 0) or into a memory buffer that
 * a 3D device lays over its scene (modes 1 and 2). InitGraphics sets the mode, opens the display
 * and loads the font; drawing functions then reach their pixels between BeginTarget and EndTarget.
 * Drawing does not queue anything by itself: in the 3D modes changed areas must be reported
 * through AddOverlayRect before FlushOverlay uploads them and presents the frame. Device calls
 * pass through a function table picked by gRenderMode. Screenshots and the logical display mode
 * are handled here too.
 */
#include "graphics/graphics_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/flight_palette.h"
#include "graphics/surface8.h"
#include "host/host.h"
#include "platform/archive.h"
#include "platform/bytes.h"
#include "platform/fixed_math.h"

// The simulation's step counter, when the simulation is part of the program; the wake scroll
// is then driven by it (a program without it scrolls nothing).
extern uint32_t gSimStep __attribute__((weak));

uint32_t gRenderMode = 0;
uint32_t gDisplayWidth = 0, gDisplayHeight = 0;
// In mode 0 the row length of the locked surface. A Glide upload overwrites it with the stride of
// the card's buffer in 16-bit pixels, so it does not always describe gOverlayBuffer.
uint32_t gFramePitch = 0;
// Sixteen characters and the terminator. LoadTexture reuses it for the name of the texture it was
// last asked for.
char gDisplayDeviceName[17] = "";
uint32_t gGraphicsError = 0;
uint32_t gGraphicsErrorMode = 0;
uint8_t* gOverlayBuffer = nullptr;
uint32_t gOverlayDirect = 0;
float gWakeScroll[5] = {};

namespace {

// The size as first requested, before a device adjusts it; ResumeGraphics opens the display with
// it again.
uint32_t gRequestWidth = 0, gRequestHeight = 0, gRequestSwitch = 0;
OverlayRect gRects[kMaxOverlayRects];
int32_t gRectCount = 0;
// Tells FlushOverlay to repeat the kind 0 rectangles after the present.
bool gKindZeroQueued = false;
bool gWholeOverlayQueued = false;  // the queue overflowed: the whole buffer goes up this frame
BufferFont* gBufferFont = nullptr;
uint32_t gScreenshotCounter = 0;
const Device3DOps* gDeviceOverride = nullptr;

struct DisplayMode {
  uint32_t width, height, bits;
};
// The depth of the screen now (its size is the host's logical size), and the mode the last
// change found, while it has not been restored yet.
uint32_t gCurrentBits = 32;
// Holds one mode only and has a meaning only while gModeSaved is true.
DisplayMode gSaved = {0, 0, 32};
bool gModeSaved = false;

// The override wins over the mode. Without one, every mode other than 1 gets the OpenGL table,
// mode 0 included.
const Device3DOps& Device() {
  if (gDeviceOverride) return *gDeviceOverride;
  return gRenderMode == 1 ? GlideDeviceOps() : OpenGlDeviceOps();
}

// Where 2D drawing goes: the locked surface in mode 0, the 2D buffer in modes 1 and 2.
struct Target {
  // Null when there is nothing to draw into; a caller that does not go through Inside has to test
  // it.
  uint8_t* base;
  uint32_t pitch;
  int32_t width, height;
  bool locked;
  // Set by the drawing code when it changes a pixel, so that EndTarget reports the surface as
  // written only then.
  bool wrote = false;
};

// Each call needs a matching EndTarget, on early returns as well, or the surface stays locked in
// mode 0. The lock is taken before gFramePitch is read, so the pitch is the one in force for this
// lock. The 2D buffer uses gDisplayWidth instead, because uploads may change gFramePitch.
Target BeginTarget() {
  if (gRenderMode == 0) {
    uint8_t* p = LockFrameSurface();
    return {p, gFramePitch, int32_t(gDisplayWidth), int32_t(gDisplayHeight), true};
  }
  return {gOverlayBuffer, gDisplayWidth, int32_t(gDisplayWidth), int32_t(gDisplayHeight), false};
}

void EndTarget(const Target& t) {
  if (!t.locked) return;
  if (t.wrote) NoteFrameSurfaceWritten();
  UnlockFrameSurface();
}

// False for a null base too, so callers that test each pixel need no check of their own.
bool Inside(const Target& t, int32_t x, int32_t y) {
  return t.base && x >= 0 && y >= 0 && x < t.width && y < t.height;
}

// Fills n bytes four at a time with byte tails.
void FillRun(uint8_t* p, int32_t n, uint8_t colour) {
  // Repeats the byte four times: 0x2A becomes 0x2A2A2A2A, which reads the same in either byte
  // order.
  const uint32_t word = colour * 0x01010101u;
  while (n > 0 && (reinterpret_cast<uintptr_t>(p) & 3)) *p++ = colour, --n;
  // With p one byte short of a multiple of four and n = 10, the loop above writes 1 byte, this one
  // two words, and the last loop the remaining byte.
  for (; n >= 4; n -= 4, p += 4) std::memcpy(p, &word, 4);
  while (n-- > 0) *p++ = colour;
}

// A width other than 640, 800 or 1024 leaves no font loaded and returns false, which makes
// InitGraphics fail.
bool LoadFontForWidth(uint32_t width) {
  FreeBufferFont(gBufferFont);
  gBufferFont = nullptr;
  if (width == 1024) gBufferFont = LoadBufferFont("FONT12");
  else if (width == 640 || width == 800) gBufferFont = LoadBufferFont("FONT9");
  return gBufferFont != nullptr;
}

}  // namespace

// Keeps the pointer, not a copy, so the table must outlive its use. Null goes back to the device
// of the mode.
void SetDevice3DOverride(const Device3DOps* ops) { gDeviceOverride = ops; }

// Width and height are in-out: the device may change them, as Glide does when it turns an
// unswitched 1280 into 1024x768. The request is stored first for that reason, and the 2D buffer is
// sized from the values that come back. Returns 1 only when the display and the font are both
// ready.
int32_t InitGraphics(uint32_t& width, uint32_t& height, uint32_t mode, uint32_t resolutionSwitch) {
  gRequestWidth = width;
  gRequestHeight = height;
  gRequestSwitch = resolutionSwitch;
  gRenderMode = mode;
  gGraphicsError = 0;
  // Kept apart from gRenderMode, which CloseDevice3D sets back to 0.
  gGraphicsErrorMode = mode;
  std::strcpy(gDisplayDeviceName, mode == 0 ? "DirectX" : "3D Card");
  if (mode == 0) {
    if (!OpenDirectDrawDisplay(width, height, resolutionSwitch)) {
      // A more exact code set while opening is kept; the general one only fills the gap.
      if (gGraphicsError == 0) gGraphicsError = 1;
      return 0;
    }
  } else {
    if (!StartDevice3D(width, height, resolutionSwitch)) {
      if (gGraphicsError == 0) gGraphicsError = 2;
      return 0;
    }
    std::free(gOverlayBuffer);
    gOverlayBuffer = static_cast<uint8_t*>(std::calloc(size_t(width) * height, 1));
    if (!gOverlayBuffer) return 0;
    gDisplayWidth = width;
    gDisplayHeight = height;
    gFramePitch = width;
    gRectCount = 0;
    gKindZeroQueued = false;
    gWholeOverlayQueued = false;
  }
  return LoadFontForWidth(width) ? 1 : 0;
}

// Sets the pitch back to the buffer's own row length, since a Glide upload leaves the card's
// stride in it.
uint8_t* GetOverlayBuffer() {
  gFramePitch = gDisplayWidth;
  return gOverlayBuffer;
}

void SuspendGraphics() {
  if (gRenderMode == 0) CloseDirectDraw();
}

// Reopens the mode 0 display after SuspendGraphics. Local copies are passed, so the stored request
// stays as it was; the 3D modes were never closed and just report success.
int32_t ResumeGraphics() {
  if (gRenderMode != 0) return 1;
  uint32_t w = gRequestWidth, h = gRequestHeight;
  return OpenDirectDrawDisplay(w, h, gRequestSwitch);
}

void ShutdownGraphics() {
  std::free(gOverlayBuffer);
  gOverlayBuffer = nullptr;
  FreeBufferFont(gBufferFont);
  gBufferFont = nullptr;
  ReleaseOwnedTextureCoordTables();
  if (gRenderMode == 0) CloseDirectDraw();
  else CloseDevice3D();
  gRectCount = 0;
  gKindZeroQueued = false;
  gWholeOverlayQueued = false;
}

// Kind 2 goes to layer 0 and the other kinds to layer 1; kind 0 is sent once more after the
// present. A null rect means the whole buffer, and the kind argument replaces the one stored in
// the rectangle.
void AddOverlayRect(const OverlayRect* rect, uint32_t kind) {
  if (gRenderMode == 0) return;
  if (gOverlayDirect) {
    // Here the count is only a mark that something changed: no rectangle is stored, and
    // FlushOverlay sends the whole buffer.
    gRectCount = 1;
    return;
  }
  // After an overflow the two full rectangles already cover whatever is added until the next
  // flush.
  if (gWholeOverlayQueued) return;
  if (gRectCount >= kMaxOverlayRects) {
    // More changes than the queue holds: the whole buffer goes up in both layers this frame, so
    // that no change is lost.
    const int16_t w = int16_t(gDisplayWidth), h = int16_t(gDisplayHeight);
    // Kind 2 reaches layer 0; the kind 0 entry below reaches layer 1 and the repeat after the
    // present.
    gRects[0] = OverlayRect{2, 0, 0, w, h};
    gRects[1] = OverlayRect{0, 0, 0, w, h};
    gRectCount = 2;
    gKindZeroQueued = true;
    gWholeOverlayQueued = true;
    return;
  }
  OverlayRect r = rect ? *rect
                       : OverlayRect{kind, 0, 0, int16_t(gDisplayWidth), int16_t(gDisplayHeight)};
  r.kind = kind;
  // Rectangles are kept inside the buffer: the uploads read the buffer at these places.
  const int32_t w = int32_t(gDisplayWidth), h = int32_t(gDisplayHeight);
  int32_t left = std::clamp<int32_t>(r.left, 0, w), right = std::clamp<int32_t>(r.right, 0, w);
  const int32_t top = std::clamp<int32_t>(r.top, 0, h), bottom = std::clamp<int32_t>(r.bottom, 0, h);
  // Widens the columns to multiples of four: 5..10 becomes 4..12. The right edge is capped again
  // at the buffer width, as rounding up could pass it.
  left &= ~3;
  right = std::min((right + 3) & ~3, w);
  r.left = int16_t(left);
  r.right = int16_t(right);
  r.top = int16_t(top);
  r.bottom = int16_t(bottom);
  gRects[gRectCount++] = r;
  if (kind == 0) gKindZeroQueued = true;
}

// Ends a frame: uploads the queued rectangles, presents and empties the queue. The present takes
// place even when nothing was queued.
void FlushOverlay() {
  if (gRenderMode == 0) return;
  // An undefined weak symbol has a null address, so the address is tested before the value is
  // read.
  const uint32_t step = &gSimStep ? gSimStep : 0;
  // Wraps at 256: step 100 gives about 125.83 and step 204 about 0.7 (256.7 less 256). The product
  // is formed in double, so high step counts keep their fraction.
  const float t = float(std::fmod(double(step) * 1.2583333, 256.0));
  gWakeScroll[0] = t + 256;
  gWakeScroll[1] = t + 256;
  gWakeScroll[2] = t;
  gWakeScroll[3] = t;
  gWakeScroll[4] = t + 256;
  // The mask keeps the index within the 256 slots; without a palette the fog colour is 0.
  const uint32_t fog = gColourSlots ? gColourSlots[gFogColourSlot & 255].colour : 0;
  if (gOverlayDirect) {
    if (gRectCount > 0) {
      const intptr_t h = BeginOverlayUpload(0, 0);
      UploadWholeOverlay(h, gOverlayBuffer);
      EndOverlayUpload(h);
    }
    PresentFrame3D(fog);
    gRectCount = 0;
    return;
  }
  // Opens the layer only if a queued rectangle belongs to it. A handle of 0 is passed on untested:
  // the Glide device ignores uploads to it, and its end call still restores the fog and chroma key
  // modes.
  auto upload = [&](int32_t layer, auto wanted) {
    bool any = false;
    for (int32_t i = 0; i < gRectCount; ++i) any |= wanted(gRects[i].kind);
    if (!any) return;
    const intptr_t h = BeginOverlayUpload(layer, 0);
    for (int32_t i = 0; i < gRectCount; ++i)
      if (wanted(gRects[i].kind)) UploadOverlayRect(h, gOverlayBuffer, gRects[i]);
    EndOverlayUpload(h);
  };
  gWholeOverlayQueued = false;
  upload(0, [](uint32_t k) { return k == 2; });
  upload(1, [](uint32_t k) { return k != 2; });
  PresentFrame3D(fog);
  // Glide uploads go into the back buffer, and the present has just swapped it. Writing kind 0
  // again puts those rectangles into the other buffer as well, so the queue may be emptied only
  // after this.
  if (gKindZeroQueued) upload(1, [](uint32_t k) { return k == 0; });
  gRectCount = 0;
  gKindZeroQueued = false;
}

void ClearOverlay() {
  if (gRenderMode == 1 || gRenderMode == 2) ClearOverlayTextures();
}

int32_t GetOverlayRectCount() { return gRectCount; }
const OverlayRect* GetOverlayRects() { return gRects; }

// `colours` starts at the triple of slot `first`, not of slot 0; the Glide device reads entry i as
// the colour of slot first + i.
void SetPaletteEntries(int32_t first, int32_t count, const uint16_t* colours) {
  if (gRenderMode == 0) SetDirectDrawPalette(first, count, colours);
  else SetDevicePalette(first, count, colours);
}

// The member holds three big-endian width and height pairs (24 bytes), 256 big-endian glyph
// offsets, then glyphs of one byte per pixel. The pairs serve characters 0-127, 128-175 and
// 176-255. The font keeps its own copy, into which the glyph pointers point, so the caller may
// free the member. Null on any malformed size or offset.
BufferFont* ParseBufferFont(const uint8_t* member, uint32_t size) {
  constexpr uint32_t kHead = 24 + 256 * 4;
  if (!member || size < kHead) return nullptr;
  auto* font = static_cast<BufferFont*>(std::calloc(1, sizeof(BufferFont)));
  if (!font) return nullptr;
  font->data = static_cast<uint8_t*>(std::malloc(size));
  if (!font->data) {
    std::free(font);
    return nullptr;
  }
  std::memcpy(font->data, member, size);
  const uint8_t* bytes = font->data;
  bool ok = true;
  for (int r = 0; r < 3; ++r) {
    font->width[r] = LoadBE32(bytes + 8 * r);
    font->height[r] = LoadBE32(bytes + 8 * r + 4);
    if (font->width[r] > 256 || font->height[r] > 256) ok = false;
  }
  for (int c = 0; c < 256 && ok; ++c) {
    const uint32_t offset = LoadBE32(bytes + 24 + 4 * c);
    // Offset 0 means no glyph: the pointer stays null from calloc, and the text drawing only
    // advances by the width.
    if (offset == 0) continue;
    const int r = c < 128 ? 0 : c < 176 ? 1 : 2;
    const uint64_t need = uint64_t(font->width[r]) * font->height[r];
    // The test against size comes before the subtraction, which would otherwise wrap. With size
    // 2000, an 8x12 glyph at 1990 needs 96 bytes but has 10, so the font is refused.
    if (offset < kHead || offset > size || need > size - offset) ok = false;
    else font->glyph[c] = bytes + offset;
  }
  if (!ok) {
    FreeBufferFont(font);
    return nullptr;
  }
  return font;
}

BufferFont* LoadBufferFont(const char* name) {
  const uint32_t size = GetArchiveMemberSize(name);
  auto* bytes = static_cast<uint8_t*>(LoadArchiveMember(name));
  // The flag separates the two reports: false when the member could not be loaded, true when its
  // contents were refused.
  if (!bytes) return NoteMemberRefused(name, false), nullptr;
  BufferFont* font = ParseBufferFont(bytes, size);
  FreeBlock(bytes);
  if (!font) NoteMemberRefused(name, true);
  return font;
}

void FreeBufferFont(BufferFont* font) {
  if (!font) return;
  std::free(font->data);
  std::free(font);
}

BufferFont* GetBufferFont() { return gBufferFont; }

// Takes the first character of a range, exactly 0, 128 or 176; any other value gives 0, even a
// character inside a range.
uint32_t GetFontCharWidth(int32_t rangeStart) {
  if (!gBufferFont) return 0;
  return rangeStart == 0 ? gBufferFont->width[0]
         : rangeStart == 128 ? gBufferFont->width[1]
         : rangeStart == 176 ? gBufferFont->width[2] : 0;
}

uint32_t GetFontCharHeight(int32_t rangeStart) {
  if (!gBufferFont) return 0;
  return rangeStart == 0 ? gBufferFont->height[0]
         : rangeStart == 128 ? gBufferFont->height[1]
         : rangeStart == 176 ? gBufferFont->height[2] : 0;
}

// y is the bottom row: glyph row 0 lands on y and later rows go upward, so a 12-row glyph at y =
// 100 covers 100 to 89. Exactly `count` characters are read, with no stop at a terminator.
void DrawBufferText(const char* text, int32_t x, int32_t y, uint8_t colour, int32_t count) {
  if (count < 1 || !gBufferFont || !text) return;
  Target t = BeginTarget();
  for (int32_t i = 0; i < count && t.base; ++i) {
    // Through uint8_t, as a signed char above 127 would become a negative index.
    const uint8_t c = uint8_t(text[i]);
    const int r = c < 128 ? 0 : c < 176 ? 1 : 2;
    const int32_t w = int32_t(gBufferFont->width[r]), h = int32_t(gBufferFont->height[r]);
    if (const uint8_t* g = gBufferFont->glyph[c]) {
      for (int32_t row = 0; row < h; ++row) {
        for (int32_t col = 0; col < w; ++col) {
          if (!g[row * w + col] || !Inside(t, x + col, y - row)) continue;
          t.base[size_t(y - row) * t.pitch + size_t(x + col)] = colour;
          t.wrote = true;
        }
      }
    }
    x += w;
  }
  EndTarget(t);
}

// Unpacks rows as wide as the target, from its top left corner. A negative skip passes over that
// many packed rows first. A length of 0 or less sets no limit, so the data must then hold every
// row that is read.
void DrawRleSprite(const uint8_t* data, int32_t skip, int32_t length) {
  if (!data) return;
  Target t = BeginTarget();
  if (!t.base) return EndTarget(t);
  const int32_t width = t.width;
  size_t pos = 0;
  const size_t limit = length > 0 ? size_t(length) : SIZE_MAX;
  // One row of packets; draws into `row` unless it is null.
  auto row = [&](uint8_t* out) -> bool {
    int32_t x = 0;
    while (x < width) {
      if (pos >= limit) return false;
      // The signed byte chooses the packet: 3 repeats the next byte three times, 0 copies one byte
      // and -2 copies three. A packet that crosses the right edge is still consumed whole, which
      // keeps pos at the start of the next row. Colour 255 leaves the pixel as it is.
      const int32_t n = int8_t(data[pos++]);
      if (n >= 1) {
        if (pos >= limit) return false;
        const uint8_t colour = data[pos++];
        for (int32_t k = 0; k < n; ++k, ++x)
          if (out && colour != 255 && x < width) out[x] = colour, t.wrote = true;
      } else {
        for (int32_t k = 0; k < 1 - n; ++k, ++x) {
          if (pos >= limit) return false;
          const uint8_t colour = data[pos++];
          if (out && colour != 255 && x < width) out[x] = colour, t.wrote = true;
        }
      }
    }
    return true;
  };
  bool more = true;
  for (int32_t k = 0; skip < 0 && k < -skip && more; ++k) more = row(nullptr);
  for (int32_t y = 0; y < t.height && more; ++y) more = row(t.base + size_t(y) * t.pitch);
  EndTarget(t);
}

void BlitRows(const uint8_t* pixels, int32_t x, int32_t y, int32_t width, int32_t rows) {
  if (!pixels || width <= 0 || rows <= 0) return;
  Target t = BeginTarget();
  if (t.base) {
    // Clips the columns and moves the source along with them: x = -5 and width = 20 give columns 0
    // to 14, read from the sixth pixel of each row.
    const int32_t x0 = std::max(x, 0), x1 = std::min(x + width, t.width);
    for (int32_t r = 0; r < rows && x0 < x1; ++r) {
      const int32_t yy = y + r;
      if (yy < 0 || yy >= t.height) continue;
      std::memcpy(t.base + size_t(yy) * t.pitch + x0, pixels + size_t(r) * width + (x0 - x),
                  size_t(x1 - x0));
      t.wrote = true;
    }
  }
  EndTarget(t);
}

// The corners may come in any order. The right column is filled but the bottom row is not:
// (10,5)-(13,7) fills 4 columns and rows 5 and 6, and equal y values fill nothing.
void FillBufferRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour) {
  const int32_t left = std::min(x1, x2), right = std::max(x1, x2);
  const int32_t top = std::min(y1, y2), bottom = std::max(y1, y2);
  if (left >= int32_t(gDisplayWidth) || top >= int32_t(gDisplayHeight)) return;
  Target t = BeginTarget();
  if (t.base) {
    const int32_t l = std::max(left, 0), r = std::min(right, t.width - 1);
    for (int32_t y = std::max(top, 0); y < std::min(bottom, t.height) && l <= r; ++y) {
      FillRun(t.base + size_t(y) * t.pitch + l, r - l + 1, colour);
      t.wrote = true;
    }
  }
  EndTarget(t);
}

namespace {

// Walks the Bresenham line from the end with the smaller x, along the longer axis, with the
// error starting at half the longer extent.
template <typename Visit>
void WalkLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Visit visit) {
  // Makes the walk independent of the order of the ends, except on a vertical line, where the x
  // values are equal and the walk starts from the first end given.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int32_t dx = x2 - x1, dy = std::abs(y2 - y1), sy = y2 >= y1 ? 1 : -1;
  int32_t x = x1, y = y1;
  if (dx >= dy) {
    // From (0,0) to (4,2) the error starts at 2 and the line visits (0,0), (1,0), (2,1), (3,1),
    // (4,2): y steps each time the error drops below 0.
    int32_t err = dx / 2;
    for (int32_t i = 0; i <= dx; ++i) {
      visit(i, x, y);
      ++x;
      err -= dy;
      if (err < 0) y += sy, err += dx;
    }
  } else {
    int32_t err = dy / 2;
    for (int32_t i = 0; i <= dy; ++i) {
      visit(i, x, y);
      y += sy;
      err -= dx;
      if (err < 0) ++x, err += dy;
    }
  }
}

}  // namespace

// saveArea needs one byte for each step, the larger of the x and y extents plus one, counting
// steps outside the target.
void DrawLineSaveUnder(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour,
                       uint8_t* saveArea) {
  if (!saveArea) return;
  Target t = BeginTarget();
  WalkLine(x1, y1, x2, y2, [&](int32_t i, int32_t x, int32_t y) {
    if (!Inside(t, x, y)) {
      // Clipped steps use up their byte too, so index i means the same point in RestoreLineUnder.
      saveArea[i] = 0;
      return;
    }
    uint8_t& p = t.base[size_t(y) * t.pitch + x];
    saveArea[i] = p;
    p = colour;
    t.wrote = true;
  });
  EndTarget(t);
}

// Needs the same ends in the same order as the drawing call. Lines that cross must be restored in
// reverse order of drawing, because a later line saved the pixels of an earlier one.
void RestoreLineUnder(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* saveArea) {
  if (!saveArea) return;
  Target t = BeginTarget();
  WalkLine(x1, y1, x2, y2, [&](int32_t i, int32_t x, int32_t y) {
    if (!Inside(t, x, y)) return;
    t.base[size_t(y) * t.pitch + x] = saveArea[i];
    t.wrote = true;
  });
  EndTarget(t);
}

// Takes and releases the lock for each pixel. A result of 0 may be colour 0, a point outside or a
// 3D mode.
uint8_t ReadFramePixel(int32_t x, int32_t y) {
  if (gRenderMode != 0) return 0;
  Target t = BeginTarget();
  const uint8_t v = Inside(t, x, y) ? t.base[size_t(y) * t.pitch + x] : 0;
  EndTarget(t);
  return v;
}

bool SaveScreenshot() {
  // Numbers whose file exists are passed over, so earlier pictures are never overwritten.
  char name[32];
  do {
    // Names run VESKA00.BMP, VESKA01.BMP and so on, with more digits past 99. The counter carries
    // over between calls, so a search does not start from 0 again.
    std::snprintf(name, sizeof name, "VESKA%02u.BMP", gScreenshotCounter++);
  } while (host::PathExists(name) && gScreenshotCounter < 10000);
  if (host::PathExists(name)) return false;
  const uint32_t w = gDisplayWidth, h = gDisplayHeight;
  // Header plus unpadded rows: 640x480 gives 921654 bytes. BMP rows must be multiples of four
  // bytes, which holds for widths divisible by four (640 gives 1920).
  const size_t size = size_t(3) * w * h + 54;
  // The picture is made in memory and written as every save is, so a program killed meanwhile
  // leaves no torn picture behind.
  char* memory = nullptr;
  size_t length = 0;
  std::FILE* f = open_memstream(&memory, &length);
  if (!f) return false;
  uint8_t head[54] = {};
  head[0] = 'B';
  head[1] = 'M';
  StoreLE32(head + 2, uint32_t(size));
  StoreLE32(head + 10, 54);
  StoreLE32(head + 14, 40);
  StoreLE32(head + 18, w);
  // A positive height declares rows stored from the bottom up, the order in which the Glide writer
  // sends them.
  StoreLE32(head + 22, h);
  StoreLE16(head + 26, 1);
  StoreLE16(head + 28, 24);
  std::fwrite(head, 1, sizeof head, f);
  if (gRenderMode == 0) WriteScreenshotPixelsDD(f);
  else WriteScreenshotPixels(f);
  // The stream has to be closed before `memory` and `length` are read, as only a flush or close
  // brings them up to date. The block then belongs to this function, which frees it.
  const bool closed = std::fclose(f) == 0;
  std::vector<uint8_t> bytes(memory, memory + length);
  std::free(memory);
  // A device that gave no picture (or part of one) writes no file that claims a whole one.
  if (!closed || bytes.size() != size) return false;
  if (host::ReplaceFile(name, kScreenshotTemporarySuffix, bytes)) return true;
  std::fprintf(stderr, "veska: the screenshot %s is not saved (%s)\n", name,
               host::LastReplaceFileFailure().c_str());
  return false;
}

void RemoveUnfinishedScreenshots() {
  std::vector<host::FolderEntry> entries;
  if (!host::ListFolder("", &entries)) return;
  const std::string ending = std::string(".bmp") + kScreenshotTemporarySuffix;
  for (const host::FolderEntry& e : entries) {
    // "VESKA", the number's digits, the ending; any letter case.
    std::string lower = e.name;
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    // The length test asks for at least one digit and keeps the subtraction below from wrapping.
    // Since the name was put in lower case, the ending must be lower case to match.
    if (e.isFolder || lower.size() <= 5 + ending.size() || lower.compare(0, 5, "veska") != 0 ||
        lower.compare(lower.size() - ending.size(), ending.size(), ending) != 0) {
      continue;
    }
    const std::string digits = lower.substr(5, lower.size() - 5 - ending.size());
    if (digits.find_first_not_of("0123456789") == std::string::npos) host::DeleteFile(e.name);
  }
}

uint32_t GetScreenshotCounter() { return gScreenshotCounter; }

namespace {

DisplayMode DesktopMode() {
  int w = 0, h = 0;
  host::GetDesktopSize(&w, &h);
  return {uint32_t(w), uint32_t(h), 32};
}

// The mode shown now: the host's logical size (the shell's screens set it too) at our depth.
DisplayMode ShownMode() {
  int w = 0, h = 0;
  host::GetLogicalSize(&w, &h);
  return {uint32_t(w), uint32_t(h), gCurrentBits};
}

bool IsOfferedMode(uint32_t w, uint32_t h, uint32_t bits, const DisplayMode& desktop) {
  const bool size = (w == 640 && h == 480) || (w == 800 && h == 600) ||
                    (w == 1024 && h == 768) || (w == desktop.width && h == desktop.height);
  return size && (bits == 8 || bits == 32);
}

// Must run before gCurrentBits changes, because ShownMode reads it. Each call replaces the mode
// saved before.
void SaveShownMode() {
  gSaved = ShownMode();
  gModeSaved = true;
}

}  // namespace

// Refusals come before anything is saved or changed, so a failed call leaves the shown mode and
// the saved one alone.
int32_t SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
  const DisplayMode desktop = DesktopMode();
  if (!IsOfferedMode(width, height, bitsPerPixel, desktop)) return 0;
  if (width > desktop.width || height > desktop.height) return 0;
  SaveShownMode();
  gCurrentBits = bitsPerPixel;
  host::SetLogicalSize(int(width), int(height));
  return 1;
}

// Also brings the logical size back to that of the desktop, not only the depth.
int32_t SetDisplayDepth(uint32_t bitsPerPixel) {
  if (bitsPerPixel != 8 && bitsPerPixel != 32) return 0;
  const DisplayMode desktop = DesktopMode();
  if (desktop.width == 0 || desktop.height == 0) return 0;
  // Remembered even when nothing changes, so that the restore after it gives back this mode
  // and not one an earlier change found.
  SaveShownMode();
  gCurrentBits = bitsPerPixel;
  const DisplayMode shown = ShownMode();
  if (shown.width != desktop.width || shown.height != desktop.height)
    host::SetLogicalSize(int(desktop.width), int(desktop.height));
  return 1;
}

void RestoreDisplayMode() {
  if (!gModeSaved) return;
  // Cleared at once, so a second restore does nothing until another change saves a mode.
  gModeSaved = false;
  gCurrentBits = gSaved.bits;
  const DisplayMode shown = ShownMode();
  if (gSaved.width > 0 && gSaved.height > 0 &&
      (shown.width != gSaved.width || shown.height != gSaved.height))
    host::SetLogicalSize(int(gSaved.width), int(gSaved.height));
}

void GetCurrentDisplayMode(uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel) {
  const DisplayMode shown = ShownMode();
  *width = shown.width;
  *height = shown.height;
  *bitsPerPixel = shown.bits;
}

void GetDesktopDisplayMode(uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel) {
  const DisplayMode desktop = DesktopMode();
  *width = desktop.width;
  *height = desktop.height;
  *bitsPerPixel = desktop.bits;
}

// This and the following wrappers look up the table at each call, so a new mode or override counts
// from the next call.
void ReadScreenRect(uint32_t* rgba, const ScreenRect& rect) { Device().readScreenRect(rgba, rect); }
intptr_t BeginOverlayUpload(int32_t layer, int32_t zero) {
  return Device().beginOverlayUpload(layer, zero);
}
void EndOverlayUpload(intptr_t handle) { Device().endOverlayUpload(handle); }
int32_t StartDevice3D(uint32_t& width, uint32_t& height, uint32_t resolutionSwitch) {
  return Device().startDevice3D(width, height, resolutionSwitch);
}
void PresentFrame3D(uint32_t rgba) { Device().presentFrame3D(rgba); }
void ClearOverlayTextures() { Device().clearOverlayTextures(); }
void UploadWholeOverlay(intptr_t handle, const uint8_t* buffer) {
  Device().uploadWholeOverlay(handle, buffer);
}
void UploadOverlayRect(intptr_t handle, const uint8_t* buffer, const OverlayRect& rect) {
  Device().uploadOverlayRect(handle, buffer, rect);
}
void SetDevicePalette(int32_t first, int32_t count, const uint16_t* colours) {
  Device().setDevicePalette(first, count, colours);
}
void CloseDevice3D() {
  // The device closes first: with gRenderMode already 0, the lookup would choose the OpenGL table
  // even after a Glide flight.
  Device().closeDevice3D();
  gRenderMode = 0;
}
uint32_t LoadTexture(const char* name, int32_t textureIndex) {
  // A load that fails names the missing texture in the load-error report.
  std::snprintf(gDisplayDeviceName, sizeof gDisplayDeviceName, "%s", name != nullptr ? name : "");
  return Device().loadTexture(name, textureIndex);
}
void WriteScreenshotPixels(std::FILE* file) { Device().writeScreenshotPixels(file); }
void SetProjection3D(int32_t projectionScale) {
  if (gRenderMode == 2) Device().setProjection3D(projectionScale);
}
void SetFogRange(int32_t visibility) { Device().setFogRange(visibility); }
