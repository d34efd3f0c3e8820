// The 2D drawing layer of the shell and the editor. A current drawing port gives an origin that
// every primitive adds to its coordinates; colours are three-byte RGB values; pictures are
// bitmap resources (or BMP files) drawn at a point.
//
// Where drawing goes:
// - normally straight into the window (the host's 32-bit shell surface);
// - while the window is repainted, into the screen-sized back buffer, which is then copied to
//   the window around the movie's rectangle (RepaintFromBackBuffer);
// - between Begin/EndOffscreenDrawing, into an 8-bit off-screen buffer of the editor's map,
//   where every RGB colour becomes the nearest entry of the buffer's colour table.
//
// Pixel rules (ours; they follow the classic desktop's conventions where those are known):
// - Rectangles are {left, top, right, bottom} with right and bottom outside: PaintRect of
//   (0, 0, 640, 480) fills exactly 640 x 480 pixels.
// - Outlines (FrameRectangle, FrameOval, FrameArc) lie inside their rectangle, penWidth pixels
//   thick. An oval is the ellipse inscribed in the rectangle.
// - A line of width 1 leaves out its end point (so joined lines do not double a pixel); a wider
//   line is drawn with a round pen and includes both ends.
// - Nothing is drawn outside the target (window, back buffer or buffer); the port's bounds do not
//   clip, they only say what FillPortWithColour fills.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Colours

struct RgbColour {
  uint8_t red, green, blue;
};

// The platform colour word: red + green x 256 + blue x 65,536.
constexpr uint32_t PlatformColour(RgbColour c) {
  return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16;
}
// The surfaces' pixel word 0x00RRGGBB.
constexpr uint32_t SurfaceColour(RgbColour c) {
  return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | uint32_t(c.blue);
}

extern const RgbColour gColourWhite;      // 255, 255, 255
extern const RgbColour gColourLightGrey;  // 191, 191, 191
extern const RgbColour gColourGrey;       // 127, 127, 127
extern const RgbColour gColourDarkGrey;   // 63, 63, 63
extern const RgbColour gColourBlack;      // 0, 0, 0
extern const RgbColour gColourRed;        // 255, 0, 0
extern const RgbColour gColourGreen;      // 0, 255, 0
extern const RgbColour gColourBlue;       // 0, 0, 255
extern const RgbColour gColourYellow;     // 255, 255, 0
extern const RgbColour gColourCyan;       // 0, 255, 255
extern const RgbColour gColourMagenta;    // 255, 0, 255

// ---------------------------------------------------------------------------------------------
// Ports and rectangles

struct DrawRect {
  int32_t left, top, right, bottom;
};

struct DrawPort {
  int32_t originX = 0, originY = 0;
  uint32_t window = 0;  // the window it draws into: 1 for the one main window
  DrawRect bounds{0, 0, 0, 0};  // screen coordinates
};

extern DrawPort* gCurrentPort;  // may be null
extern DrawPort gScreenPort;    // the whole screen, origin (0, 0)
extern DrawPort gCentredPort;   // the 640 x 480 area centred on the screen

void SetRectCoords(DrawRect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
void OffsetRectBy(DrawRect* rect, int32_t dx, int32_t dy);
// window = the main window, origin = (left, top), bounds = the rectangle.
void InitDrawPort(DrawPort* port, int32_t left, int32_t top, int32_t right, int32_t bottom);
void SetDrawPort(DrawPort* port);
DrawPort* GetDrawPort();
struct PortPoint {
  int32_t x, y;
};
PortPoint GetPortOrigin(const DrawPort* port);
// A screen point minus the current port's origin (unchanged without a port).
PortPoint GlobalToPortLocal(int32_t x, int32_t y);
// Sets gScreenPort to the whole screen and gCentredPort to the 640 x 480 area centred on it
// (what the start of the shell and a change of the screen size do).
void UpdateShellPorts();
// Fills the current port's bounds.
void FillPortWithColour(RgbColour colour);
// Does nothing; drawing sequences call it when they end.
void FlushPort();

// ---------------------------------------------------------------------------------------------
// Where drawing goes

// A pixel target: 32-bit (0x00RRGGBB) or 8-bit with a colour table.
struct DrawTarget {
  uint32_t* pixels32 = nullptr;
  uint8_t* pixels8 = nullptr;
  int32_t width = 0, height = 0, pitch = 0;  // pitch in pixels
  const RgbColour* colours = nullptr;        // the 8-bit target's table
  int32_t colourCount = 0;
  // Colours already matched to the table (8-bit targets), keyed by 0x00RRGGBB.
  std::unordered_map<uint32_t, uint8_t>* nearest = nullptr;
};

// Set: every primitive and picture draws here instead of into the window.
extern DrawTarget* gOverrideDc;

// The index of the table entry nearest to `colour` (smallest squared distance in RGB; the
// lowest index among equals). 0 for an empty table.
uint8_t NearestColourIndex(const RgbColour* table, int32_t count, uint32_t rgb);

// The target of one draw: the override, or the window locked for the draw and unlocked (and
// marked changed when something was drawn) at the end. `windowOnly` takes the window whatever
// the override: child windows (edit fields, menus, the movie) paint there.
class DrawContext {
 public:
  explicit DrawContext(bool windowOnly = false);
  ~DrawContext();
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;

  bool Valid() const { return target_.pixels32 != nullptr || target_.pixels8 != nullptr; }
  const DrawTarget& Target() const { return target_; }
  bool IsWindow() const { return window_; }
  // Writes one pixel, clipped to the target. `rgb` is 0x00RRGGBB.
  void Put(int32_t x, int32_t y, uint32_t rgb);
  // A run of one colour on row y from x0 to x1 (x1 outside), clipped.
  void Span(int32_t y, int32_t x0, int32_t x1, uint32_t rgb);
  // The value an 8-bit target stores for `rgb` (its nearest table entry).
  uint8_t IndexFor(uint32_t rgb);
  // Reads a pixel as 0x00RRGGBB (0 outside).
  uint32_t Get(int32_t x, int32_t y) const;
  void NoteChanged() { changed_ = true; }

 private:
  DrawTarget target_;
  bool window_ = false;
  bool changed_ = false;
};

// ---------------------------------------------------------------------------------------------
// Primitives (rectangles and points in port coordinates; nothing without a current port)

void PaintRect(const DrawRect& rect, RgbColour colour);
void FrameRectangle(const DrawRect& rect, int32_t penWidth, RgbColour colour);
void PaintOval(const DrawRect& rect, RgbColour colour);
void FrameOval(const DrawRect& rect, int32_t penWidth, RgbColour colour);
// Clockwise from startDegrees to endDegrees, angles clockwise from 12 o'clock; equal angles
// give the whole ellipse.
void FrameArc(const DrawRect& rect, int32_t startDegrees, int32_t endDegrees, int32_t penWidth,
              RgbColour colour);
// Pen styles: 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot, 5 none, others solid.
void StrokeLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penStyle,
                int32_t penWidth, RgbColour colour);

// The same shapes in screen coordinates on a given context (the widgets draw their own windows
// with them).
void FillScreenRect(DrawContext& dc, const DrawRect& rect, RgbColour colour);
void FrameScreenRect(DrawContext& dc, const DrawRect& rect, int32_t penWidth, RgbColour colour);
void StrokeScreenLine(DrawContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t penStyle, int32_t penWidth, RgbColour colour);

// ---------------------------------------------------------------------------------------------
// Back buffer and repaint

void CreateBackBuffer();
void DeleteBackBuffer();
bool HasBackBuffer();
// Redraws every screen into the back buffer, then copies `rect` (screen coordinates; the whole
// screen for null) to the window, leaving out the rectangle of a shown movie; the edit fields
// then paint themselves over it. Without a back buffer the screens draw straight into the window.
void RepaintFromBackBuffer(const DrawRect* rect);

// ---------------------------------------------------------------------------------------------
// Pictures (x, y in port coordinates; without a port the origin is (0, 0)). A failed draw plays
// the error beep.

// The fallback for a picture id that is not a resource.
constexpr uint32_t kFallbackPicture = 1032;

void DrawPicture(uint32_t id, int32_t x, int32_t y);
void DrawPictureCentred(uint32_t id);
void DrawPicturePart(uint32_t id, int32_t x, int32_t y, int32_t srcLeft, int32_t srcTop,
                     int32_t srcRight, int32_t srcBottom);
struct PictureSize {
  int32_t width, height;
};
// Of 1032 for a missing id; 0 x 0 when neither exists.
PictureSize GetPictureSize(uint32_t id);
void PreloadPicture(uint32_t id);
// A Windows BMP file at a Mac-style path; nothing is drawn (0 x 0 measured) when unreadable.
void DrawBmpFile(const char* path, int32_t x, int32_t y);
PictureSize GetBmpFileSize(const char* path);
// Forgets every picture held in memory (they are loaded again when drawn).
void FlushPictureCache();

// ---------------------------------------------------------------------------------------------
// Palettes

struct ShellPalette {
  uint16_t version = 0x300;
  RgbColour entries[256]{};
  uint8_t flags[256]{};
};

// Makes the current palette from palette resource id. A missing resource changes nothing; one
// that can't be read deletes both shell palettes.
void LoadPaletteResource(uint32_t id);
// Reads palette resource id without making it current; `present` says whether the resource
// exists (a damaged one is present but not read).
bool ReadPaletteResource(uint32_t id, ShellPalette* palette, bool* present);
void RealizeCurrentPalette();
void DetachPalette();
void RestorePalette();
void DeleteShellPalettes();
// The current palette and the one set aside (null when none).
const ShellPalette* CurrentShellPalette();
const ShellPalette* DetachedShellPalette();
// How often a palette was realised (the 32-bit window shows no difference; tests count).
uint32_t PaletteRealizeCount();

// ---------------------------------------------------------------------------------------------
// Off-screen buffers (the editor's map)

struct OffscreenBuffer {
  DrawRect bounds{0, 0, 0, 0};
  int32_t originX = 0, originY = 0;
  uint8_t* pixels = nullptr;  // top-down rows
  int32_t rowBytes = 0;       // (width x 8 + 31) / 32 x 4
  std::vector<uint8_t> storage;
  RgbColour colours[236]{};
  int32_t colourCount = 0;
  std::unordered_map<uint32_t, uint8_t> nearest;
  DrawTarget target;
  DrawTarget* savedOverride = nullptr;
  DrawPort* savedPort = nullptr;
  DrawPort port;
};

constexpr int32_t kOffscreenColours = 236;

// False (and the buffer empty) for an empty rectangle, one larger than 4096 x 4096, or a palette
// resource that can't be read.
bool InitOffscreenBuffer(OffscreenBuffer* buffer, int32_t left, int32_t top, int32_t right,
                         int32_t bottom, uint32_t paletteId);
void DisposeOffscreenBuffer(OffscreenBuffer* buffer);
// The buffer's port origin becomes (-x, -y).
void SetOffscreenOrigin(OffscreenBuffer* buffer, int32_t x, int32_t y);
void BeginOffscreenDrawing(OffscreenBuffer* buffer);
void EndOffscreenDrawing(OffscreenBuffer* buffer);
// If doCopy: copies to the window (screen coordinates) the buffer's pixels from srcPoint (or
// destRect's top-left) into destRect, or, without destRect, the whole screen from the buffer's
// bounds' top-left.
void CopyOffscreenToScreen(const OffscreenBuffer* buffer, bool doCopy, const DrawRect* destRect,
                           const PortPoint* srcPoint);
// How CopyOffscreenScaled copies, by the ratio of the rectangles' sizes.
enum class ScaleMode : uint8_t { OneToOne, Double, Quadruple, Octuple, Half, Nearest };
ScaleMode ChooseScaleMode(int32_t srcWidth, int32_t srcHeight, int32_t destWidth,
                          int32_t destHeight);
// Copies srcRect of `source` into destRect of `dest` (buffer pixel coordinates), magnifying or
// reducing; both rectangles are clipped to their buffers first.
void CopyOffscreenScaled(const OffscreenBuffer* source, OffscreenBuffer* dest,
                         const DrawRect& destRect, const DrawRect& srcRect);
