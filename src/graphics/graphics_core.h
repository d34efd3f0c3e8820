// The graphics layer core: opens and closes the flight display, owns the 8-bit buffer that all
// 2D drawing of a flight goes into, and hides the three render modes behind one set of
// operations:
//   mode 0  software: an 8-bit palettised surface that the span rasteriser writes directly
//           (surface8.h);
//   mode 1  the Glide device;       mode 2  OpenGL.
// In modes 1 and 2 the device draws the 3D scene and everything 2D goes into gOverlayBuffer, an
// 8-bit buffer of the display's size whose changed rectangles are uploaded at the end of each
// frame (AddOverlayRect, FlushOverlay); palette index 240 is transparent there.
#pragma once

#include <cstdint>
#include <cstdio>

// Display state.
extern uint32_t gRenderMode;          // 0, 1 or 2; back to 0 when a 3D device closes
extern uint32_t gDisplayWidth, gDisplayHeight;
extern uint32_t gFramePitch;          // bytes per row of the buffer 2D drawing goes into
extern char gDisplayDeviceName[17];   // "DirectX" or "3D Card"
extern uint32_t gGraphicsError;       // 0, 1 mode refused, 2 no device, 5 window, 6/7 textures
extern uint32_t gGraphicsErrorMode;   // the render mode the last InitGraphics started
extern uint8_t* gOverlayBuffer;       // modes 1 and 2 only
extern uint32_t gOverlayDirect;       // mode 1: the whole buffer goes up whenever it changed
extern float gWakeScroll[5];          // v coordinates of the scrolling wake texture

constexpr int32_t kMaxOverlayRects = 32;

// One changed rectangle of the 2D buffer (right and bottom exclusive). Kind 2: head-up display
// and weapon video (layer 0); 1: situation and weapons displays; 0: panels, lamps, messages,
// whole-screen updates (layer 1, and uploaded once more after the present).
struct OverlayRect {
  uint32_t kind;
  int16_t left, top, right, bottom;
};
static_assert(sizeof(OverlayRect) == 12);

// The 2D-buffer font: three glyph sizes for the codes 0-127, 128-175 and 176-255; a glyph is
// width x height bytes, rows from the bottom up, non-zero bytes are ink.
struct BufferFont {
  uint32_t width[3], height[3];
  const uint8_t* glyph[256];  // into `data`; null when the code has no glyph
  uint8_t* data;              // the member as loaded
};

// A rectangle of the presented frame, in display pixels (right and bottom inclusive).
struct ScreenRect {
  int32_t left, top, right, bottom;
};

// The operations a 3D device provides (modes 1 and 2); see the switch functions below.
struct Device3DOps {
  void (*readScreenRect)(uint32_t* rgba, const ScreenRect& rect);
  intptr_t (*beginOverlayUpload)(int32_t layer, int32_t zero);
  void (*endOverlayUpload)(intptr_t handle);
  int32_t (*startDevice3D)(uint32_t& width, uint32_t& height, uint32_t resolutionSwitch);
  void (*presentFrame3D)(uint32_t rgba);
  void (*clearOverlayTextures)();
  void (*uploadWholeOverlay)(intptr_t handle, const uint8_t* buffer);
  void (*uploadOverlayRect)(intptr_t handle, const uint8_t* buffer, const OverlayRect& rect);
  void (*setDevicePalette)(int32_t first, int32_t count, const uint16_t* colours);
  void (*closeDevice3D)();
  uint32_t (*loadTexture)(const char* name, int32_t textureIndex);
  void (*writeScreenshotPixels)(std::FILE* file);
  void (*setProjection3D)(int32_t projectionScale);
  void (*setFogRange)(int32_t visibility);
};
// The device tables of the OpenGL and Glide back ends.
const Device3DOps& OpenGlDeviceOps();
const Device3DOps& GlideDeviceOps();
// A device table used in place of both back ends while set (null: the back ends again).
void SetDevice3DOverride(const Device3DOps* ops);
// Frees the coordinate tables that texture entries own (the texture table).
void ReleaseOwnedTextureCoordTables();

// Opens the display: width and height may change to what was opened. 0 on failure, with
// gGraphicsError saying why; a width other than 640, 800 or 1024 fails after the device start.
int32_t InitGraphics(uint32_t& width, uint32_t& height, uint32_t mode, uint32_t resolutionSwitch);
uint8_t* GetOverlayBuffer();
// Focus loss and return during a flight (mode 0 closes and reopens the surface).
void SuspendGraphics();
int32_t ResumeGraphics();
void ShutdownGraphics();

// Queues a changed rectangle (null: the whole display); modes 1 and 2 only. The queue holds 32
// a frame; one more, and the frame uploads the whole display in both layers instead.
void AddOverlayRect(const OverlayRect* rect, uint32_t kind);
// The end of a rendered frame in modes 1 and 2: uploads the queued rectangles and presents.
void FlushOverlay();
void ClearOverlay();
// The queue, for the device back ends and tests.
int32_t GetOverlayRectCount();
const OverlayRect* GetOverlayRects();

// colours: (red, green, blue) u16 triples of which the high bytes count.
void SetPaletteEntries(int32_t first, int32_t count, const uint16_t* colours);

// The buffer fonts ("FONT9", "FONT12" in the data archive).
// Parses a font member (copied); null when malformed.
BufferFont* ParseBufferFont(const uint8_t* member, uint32_t size);
BufferFont* LoadBufferFont(const char* name);
void FreeBufferFont(BufferFont* font);
BufferFont* GetBufferFont();
// Width or height of the range starting at 0, 128 or 176; 0 for any other value.
uint32_t GetFontCharWidth(int32_t rangeStart);
uint32_t GetFontCharHeight(int32_t rangeStart);

// 2D buffer drawing (the locked surface in mode 0, the 2D buffer otherwise). Pixels outside the
// display are never written.
void DrawBufferText(const char* text, int32_t x, int32_t y, uint8_t colour, int32_t count);
// A full-screen run-length picture: per row, a signed count n >= 1 and one colour painted n
// times, or n <= 0 and 1 - n colours; colour 255 keeps the pixel. skip < 0 passes over -skip
// rows of data first. `length` (when not 0) bounds the bytes read; with 0 the data must cover
// the screen.
void DrawRleSprite(const uint8_t* data, int32_t skip, int32_t length);
void BlitRows(const uint8_t* pixels, int32_t x, int32_t y, int32_t width, int32_t rows);
void FillBufferRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour);
// `saveArea` holds one byte per pixel of the line: max(|dx|, |dy|) + 1 bytes.
void DrawLineSaveUnder(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour,
                       uint8_t* saveArea);
void RestoreLineUnder(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* saveArea);
uint8_t ReadFramePixel(int32_t x, int32_t y);

// Writes the frame as "VESKA%02d.BMP" in the current folder, taking the first number whose file
// does not exist yet. The picture goes to the name + ".new" first and is renamed into place when
// whole. False when nothing was written; why is said on stderr, naming the file.
bool SaveScreenshot();
constexpr const char* kScreenshotTemporarySuffix = ".new";
// Start-up: removes the temporaries ("VESKA%02d.BMP.new") a screenshot cut short left in the
// current folder (whatever they are, but folders).
void RemoveUnfinishedScreenshots();
uint32_t GetScreenshotCounter();

// Display modes: the host's logical screen at a depth of 8 or 32 bits. The desktop is the
// display the window is on (host::GetDesktopSize) at 32 bits; the shell shows its own 640x480
// mode on it.
// SetDisplayMode offers 640x480, 800x600, 1024x768 and the desktop's own size, none larger than
// the desktop. SetDisplayDepth gives the screen the desktop's own size at that depth (the
// desktop keeps its size; a screen the shell had set to another size gets the desktop's back).
// Each change that succeeds remembers the mode shown just before it; RestoreDisplayMode goes back
// to that mode once (without a change since the last restore it does nothing).
int32_t SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel);
int32_t SetDisplayDepth(uint32_t bitsPerPixel);
void RestoreDisplayMode();
void GetCurrentDisplayMode(uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel);
void GetDesktopDisplayMode(uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel);

// The mode switch: the Glide table in mode 1, the OpenGL table otherwise.
void ReadScreenRect(uint32_t* rgba, const ScreenRect& rect);
intptr_t BeginOverlayUpload(int32_t layer, int32_t zero);
void EndOverlayUpload(intptr_t handle);
int32_t StartDevice3D(uint32_t& width, uint32_t& height, uint32_t resolutionSwitch);
void PresentFrame3D(uint32_t rgba);
void ClearOverlayTextures();
void UploadWholeOverlay(intptr_t handle, const uint8_t* buffer);
void UploadOverlayRect(intptr_t handle, const uint8_t* buffer, const OverlayRect& rect);
void SetDevicePalette(int32_t first, int32_t count, const uint16_t* colours);
void CloseDevice3D();
uint32_t LoadTexture(const char* name, int32_t textureIndex);
void WriteScreenshotPixels(std::FILE* file);
void SetProjection3D(int32_t projectionScale);
void SetFogRange(int32_t visibility);
