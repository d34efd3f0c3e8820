// Render mode 2: the 3D world drawn with OpenGL 1.1 (immediate mode, no depth buffer: painter's
// order throughout), the 8-bit 2D buffer shown over it as twelve 256 x 256 RGBA textures in
// three rows of four, textures from TGA files. The context is the host's (host.h): the window's
// own drawable, in which the logical screen is scaled to fit; every coordinate below is in
// display pixels and the GL viewport does the scaling.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/hardware_output.h"
#include "graphics/polygon_commands.h"
#include "graphics/texture_table.h"
#include "graphics/viewport.h"
#include "host/host.h"

namespace {

constexpr int32_t kTile = 256;
constexpr int32_t kTileColumns = 4, kTileRows = 3;
constexpr uint32_t kTransparentIndex = 240;
constexpr float kDepthScale = -0.0001f;
constexpr double kFarPlane = 6335.99984;
// Where the library the mode needs is looked for.
constexpr const char* kOpenGlLibrary = "libGL.so.1";

struct GlState {
  bool open = false;
  bool clampToEdge = false;  // OpenGL 1.2 or later
  bool fogWanted = false;    // a fog range was set: overlay uploads switch it off and on again
  int32_t width = 0, height = 0;
  std::vector<uint32_t> copy;       // the 2D buffer translated through the lookup
  GLuint tiles[kTileRows * kTileColumns] = {};
  uint32_t lookup[256] = {};        // palette index to RGBA bytes R, G, B, A
  GLfloat projection2D[16] = {};
  int64_t bound = -1;               // the scene texture bound now; -1 none
  float boundWidth = 1, boundHeight = 1;
  std::vector<uint32_t> lastFrame;  // the last frame shown, 0x00RRGGBB, rows from the top
  bool haveFrame = false;
};

GlState gGl;
int32_t gCentreOffset = 0;

const std::vector<uint8_t>& TransparentBlock() {
  static const std::vector<uint8_t> block(size_t(kTile) * kTile * 4, 0);
  return block;
}

// The display's rectangle in the drawable: the logical screen's area scaled, the display centred
// on the screen.
struct DisplayArea {
  double x = 0, y = 0, scaleX = 1, scaleY = 1;
};

DisplayArea CurrentDisplayArea() {
  const host::GlScreenArea a = host::GetGlScreenArea();
  int lw = 0, lh = 0;
  host::GetLogicalSize(&lw, &lh);
  DisplayArea d;
  if (lw < 1 || lh < 1 || a.width < 1 || a.height < 1) return d;
  d.scaleX = double(a.width) / lw;
  d.scaleY = double(a.height) / lh;
  d.x = a.x + double(lw - gGl.width) / 2 * d.scaleX;
  d.y = a.y + double(lh - gGl.height) / 2 * d.scaleY;
  return d;
}

void ApplyViewport() {
  const DisplayArea d = CurrentDisplayArea();
  glViewport(GLint(std::lround(d.x)), GLint(std::lround(d.y)),
             GLsizei(std::lround(gGl.width * d.scaleX)),
             GLsizei(std::lround(gGl.height * d.scaleY)));
}

// Display pixels (rows from the top) read from the back buffer: each pixel is the drawable pixel
// at the centre of its scaled square. RGBA bytes per pixel into `rgba`.
void ReadDisplayPixels(int32_t left, int32_t top, int32_t w, int32_t h, uint32_t* rgba) {
  if (w < 1 || h < 1) return;
  const DisplayArea d = CurrentDisplayArea();
  // The drawable rectangle under the display rectangle (rows from the bottom).
  const int32_t bottomRow = gGl.height - (top + h);
  const int32_t x0 = int32_t(std::floor(d.x + left * d.scaleX));
  const int32_t y0 = int32_t(std::floor(d.y + bottomRow * d.scaleY));
  const int32_t x1 = int32_t(std::ceil(d.x + (left + w) * d.scaleX));
  const int32_t y1 = int32_t(std::ceil(d.y + (bottomRow + h) * d.scaleY));
  const int32_t rw = std::max(1, x1 - x0), rh = std::max(1, y1 - y0);
  std::vector<uint32_t> region(size_t(rw) * size_t(rh));
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(x0, y0, rw, rh, GL_RGBA, GL_UNSIGNED_BYTE, region.data());
  for (int32_t row = 0; row < h; ++row) {
    const int32_t fromBottom = gGl.height - 1 - (top + row);
    const double cy = d.y + (fromBottom + 0.5) * d.scaleY;
    const int32_t ry = std::clamp(int32_t(cy) - y0, 0, rh - 1);
    for (int32_t col = 0; col < w; ++col) {
      const double cx = d.x + (left + col + 0.5) * d.scaleX;
      const int32_t rx = std::clamp(int32_t(cx) - x0, 0, rw - 1);
      rgba[size_t(row) * size_t(w) + size_t(col)] = region[size_t(ry) * size_t(rw) + size_t(rx)];
    }
  }
}

void SetTexture(GLuint name, bool clamp, bool mipmapped) {
  glBindTexture(GL_TEXTURE_2D, name);
  const GLint wrap = !clamp ? GL_REPEAT : gGl.clampToEdge ? 0x812F /* CLAMP_TO_EDGE */ : GL_CLAMP;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void ClearAndShow() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  host::SwapGlBuffers();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Texture coordinates: u, v of 0..256 across the picture, v = 0 its top; a picture that is not
// square keeps its texels square.
void TexelOf(float u, float v, float* s, float* t) {
  const float w = gGl.boundWidth, h = gGl.boundHeight;
  if (w > h) {
    *s = u / 256.0f;
    *t = 1.0f - v * w / (256.0f * h);
  } else {
    *s = u * h / (256.0f * w);
    *t = 1.0f - v / 256.0f;
  }
}

// Binds the scene texture of a command (texture number `texture`, 0: none).
void BindFor(uint32_t texture) {
  const uint32_t handle = texture != 0 ? gTextureTable[texture].handle : 0;
  // An entry whose file did not load draws in its plain colour.
  const bool textured = texture != 0 && handle != 0 && handle != kNoTextureHandle;
  const int64_t wanted = textured ? int64_t(handle) : 0;
  if (wanted == gGl.bound) {
    if (!textured) glDisable(GL_TEXTURE_2D);
    return;
  }
  if (textured) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, GLuint(handle));
    GLint w = 1, h = 1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    gGl.boundWidth = float(std::max(w, 1));
    gGl.boundHeight = float(std::max(h, 1));
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  gGl.bound = wanted;
}

// Draws the commands from `p` up to a 0 header or `end`.
void DrawCommands(const uint32_t* p, const uint32_t* end) {
  const DeviceColours shown = DeviceColoursNow();
  ForEachHardwareCommand(p, end, [&shown](uint32_t header, const uint32_t* vertex) {
    const uint32_t n = CommandVertexCount(header), flags = CommandFlags(header);
    const uint32_t texture = CommandTexture(header);
    BindFor(texture);
    const bool textured = gGl.bound > 0;
    GLenum primitive = GL_POLYGON;
    if (flags & kCommandLineStrip) {
      primitive = GL_LINE_STRIP;
    } else if (flags & kCommandLineLoop) {
      primitive = GL_LINE_LOOP;
    } else if (n == 3) {
      primitive = GL_TRIANGLES;
    } else if (n == 4) {
      primitive = GL_QUADS;
    }
    glBegin(primitive);
    for (uint32_t i = 0; i < n; ++i, vertex += HardwareVertexWords(header)) {
      const HardwareVertex v = ReadHardwareVertex(vertex, texture != 0);
      const uint32_t c = shown.Of(v.colour);
      glColor4ub(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), GLubyte(c >> 24));
      if (textured) {
        float s, t;
        TexelOf(v.u, v.v, &s, &t);
        glTexCoord2f(s, t);
      }
      glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
  });
}

void OutputHardwareListGL(Viewport*, const uint32_t* list) {
  if (gGl.open && list != nullptr) DrawCommands(list, list + kPolygonCommandWords);
}

void DrawScreenQuadGL(Viewport*, const int32_t rect[4], uint32_t colour, int32_t texture) {
  if (!gGl.open || rect == nullptr) return;
  uint32_t command[1 + 4 * 6 + 1];
  const uint32_t words = BuildScreenQuad(command, rect, colour, texture, 0.0f);
  // Centre-relative pixels: the saved 2D projection in place of the perspective.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixf(gGl.projection2D);
  glMatrixMode(GL_MODELVIEW);
  DrawCommands(command, command + words);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// ---------------------------------------------------------------------------------------------
// The device table

void ReadScreenRectGL(uint32_t* rgba, const ScreenRect& rect) {
  if (!gGl.open || rgba == nullptr || rect.right < rect.left || rect.bottom < rect.top) return;
  ReadDisplayPixels(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1,
                    rgba);
}

intptr_t BeginOverlayUploadGL(int32_t, int32_t) {
  gGl.bound = -1;
  if (gGl.open) glDisable(GL_FOG);
  return 0;
}

void EndOverlayUploadGL(intptr_t) {
  if (gGl.open && gGl.fogWanted) glEnable(GL_FOG);
}

// Centre-relative pixels with y up, the centre where the main view has it. Leaves the
// projection as it is.
void SaveProjection2D() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  const double w2 = double(gGl.width) / 2, h2 = double(gGl.height) / 2, c = gCentreOffset;
  glOrtho(-w2, w2, -(c + h2), h2 - c, -1.0, 1.0);
  glGetFloatv(GL_PROJECTION_MATRIX, gGl.projection2D);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

bool VersionAtLeast12() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
  return major > 1 || (major == 1 && minor >= 2);
}

int32_t StartOpenGL(uint32_t& width, uint32_t& height, uint32_t resolutionSwitch) {
  if (resolutionSwitch) {
    if (width == 640) height = 480;
    else if (width == 800) height = 600;
    else if (width == 1024) height = 768;
    else {
      gGraphicsError = 1;
      return 0;
    }
    if (!SetDisplayMode(width, height, 32)) {
      gGraphicsError = 1;
      return 0;
    }
  } else {
    int dw = 0, dh = 0;
    host::GetDesktopSize(&dw, &dh);
    // The desktop keeps its size (the display is centred on it): a display larger than it
    // could not be shown whole.
    if (int(width) > dw || int(height) > dh || !SetDisplayDepth(32)) {
      gGraphicsError = 1;
      return 0;
    }
  }
  gFramePitch = gDisplayWidth = width;
  gDisplayHeight = height;
  gOverlayDirect = 0;
  gGl = GlState{};
  gGl.width = int32_t(width);
  gGl.height = int32_t(height);
  gGl.copy.assign(size_t(width) * height, 0u);
  if (!host::OpenGlContext()) {
    gGl = GlState{};
    RestoreDisplayMode();
    gGraphicsError = 2;
    return 0;
  }
  gGl.open = true;
  gGl.clampToEdge = VersionAtLeast12();
  gGl.lastFrame.assign(size_t(width) * height, 0u);
  ApplyViewport();
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  SaveProjection2D();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(1.0f, 1.0f, kDepthScale);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glClearColor(0, 0, 0, 1);
  ClearAndShow();
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glShadeModel(GL_SMOOTH);
  glGenTextures(kTileRows * kTileColumns, gGl.tiles);
  for (GLuint tile : gGl.tiles) {
    SetTexture(tile, true, false);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, kTile, kTile, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 TransparentBlock().data());
  }
  gGl.bound = -1;
  return 1;
}

void CloseOpenGL() {
  if (gGl.open) {
    ClearAndShow();
    glDeleteTextures(kTileRows * kTileColumns, gGl.tiles);
    host::CloseGlContext();
  }
  // The scene textures went with the context.
  ForgetTextureHandles();
  gGl = GlState{};
  RestoreDisplayMode();
}

void SetProjection3DGL(int32_t projectionScale) {
  if (!gGl.open) return;
  // The picture of the projection scale (its x and y limits those of the 2D projection at the
  // depth of the scale), clipped nearer, at the hardware near depth: the frustum's limits at
  // that depth are the same fraction of the screen's.
  const double k = double(HardwareNearDepth(projectionScale)) / double(projectionScale);
  const double w2 = double(gGl.width) / 2 * k, h2 = double(gGl.height) / 2 * k;
  const double c = gCentreOffset * k;
  const double nearPlane = double(projectionScale) * 0.0001 * k;
  if (nearPlane <= 0) return;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-w2, w2, -(c + h2), h2 - c, nearPlane, kFarPlane);
  glMatrixMode(GL_MODELVIEW);
}

void SetFogRangeGL(int32_t visibility) {
  if (!gGl.open) return;
  gGl.fogWanted = true;
  glEnable(GL_FOG);
  glHint(GL_FOG_HINT, GL_NICEST);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, float(double(visibility) * 0.00001));
  glFogf(GL_FOG_END, float(double(visibility) * 0.0001));
}

void UploadOverlayRectGL(intptr_t, const uint8_t* buffer, const OverlayRect& rect) {
  if (!gGl.open || buffer == nullptr) return;
  const int32_t left = std::clamp<int32_t>(rect.left, 0, gGl.width);
  const int32_t right = std::clamp<int32_t>(rect.right, 0, gGl.width);
  const int32_t top = std::clamp<int32_t>(rect.top, 0, gGl.height);
  const int32_t bottom = std::clamp<int32_t>(rect.bottom, 0, gGl.height);
  if (left >= right || top >= bottom) return;
  for (int32_t y = top; y < bottom; ++y) {
    const uint8_t* in = buffer + size_t(y) * size_t(gGl.width);
    uint32_t* out = gGl.copy.data() + size_t(y) * size_t(gGl.width);
    for (int32_t x = left; x < right; ++x) out[x] = gGl.lookup[in[x]];
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, gGl.width);
  for (int32_t r = 0; r < kTileRows; ++r) {
    for (int32_t c = 0; c < kTileColumns; ++c) {
      // The part of the rectangle inside this tile's square.
      const int32_t tl = std::max(left, c * kTile), tr = std::min(right, (c + 1) * kTile);
      const int32_t tt = std::max(top, r * kTile), tb = std::min(bottom, (r + 1) * kTile);
      if (tl >= tr || tt >= tb) continue;
      glBindTexture(GL_TEXTURE_2D, gGl.tiles[r * kTileColumns + c]);
      glTexSubImage2D(GL_TEXTURE_2D, 0, tl - c * kTile, tt - r * kTile, tr - tl, tb - tt, GL_RGBA,
                      GL_UNSIGNED_BYTE, gGl.copy.data() + size_t(tt) * gGl.width + size_t(tl));
    }
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void UploadWholeOverlayGL(intptr_t handle, const uint8_t* buffer) {
  UploadOverlayRectGL(handle, buffer,
                      OverlayRect{0, 0, 0, int16_t(gGl.width), int16_t(gGl.height)});
}

void ClearOverlayTexturesGL() {
  if (!gGl.open || gOverlayDirect) return;
  for (GLuint tile : gGl.tiles) {
    glBindTexture(GL_TEXTURE_2D, tile);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kTile, kTile, GL_RGBA, GL_UNSIGNED_BYTE,
                    TransparentBlock().data());
  }
  gGl.bound = -1;
}

void SetDevicePaletteGL(int32_t first, int32_t count, const uint16_t* colours) {
  if (colours != nullptr && first >= 0) {
    for (int32_t i = 0; i < count && first + i < 256; ++i) {
      const uint32_t r = colours[3 * i] >> 8, g = colours[3 * i + 1] >> 8,
                     b = colours[3 * i + 2] >> 8;
      gGl.lookup[first + i] = r | g << 8 | b << 16 | 0xFF000000u;
    }
  }
  // The clear colour of the main view stays see-through whatever it was set to.
  gGl.lookup[kTransparentIndex] = 0;
}

void DrawOverlayTiles() {
  glColor4ub(255, 255, 255, 255);
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, gGl.width, 0, gGl.height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  const Viewport* main = gCameraSlots[0].viewport;
  const int32_t rows = main != nullptr && main->clearLines == 0 ? 1 : kTileRows;
  for (int32_t r = 0; r < rows; ++r) {
    const float top = float(gGl.height - kTile * r), bottom = top - kTile;
    for (int32_t c = 0; c < kTileColumns; ++c) {
      const float left = float(kTile * c), right = left + kTile;
      glBindTexture(GL_TEXTURE_2D, gGl.tiles[r * kTileColumns + c]);
      glBegin(GL_QUADS);
      glTexCoord2f(0, 0);
      glVertex3f(left, top, 0);
      glTexCoord2f(1, 0);
      glVertex3f(right, top, 0);
      glTexCoord2f(1, 1);
      glVertex3f(right, bottom, 0);
      glTexCoord2f(0, 1);
      glVertex3f(left, bottom, 0);
      glEnd();
    }
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  gGl.bound = -1;
}

// A copy of the finished frame, for screenshots (the back buffer is undefined after the swap).
void KeepFrame() {
  std::vector<uint32_t>& f = gGl.lastFrame;
  ReadDisplayPixels(0, 0, gGl.width, gGl.height, f.data());
  for (uint32_t& p : f) p = (p & 0xFF) << 16 | (p & 0xFF00) | ((p >> 16) & 0xFF);
  gGl.haveFrame = true;
}

void PresentFrameGL(uint32_t colour) {
  if (!gGl.open) return;
  DrawOverlayTiles();
  // The lens flare reads the finished picture round the sun.
  UpdateSunGlare();
  KeepFrame();
  host::SwapGlBuffers();
  const uint32_t c = DeviceColoursNow().Of(colour);
  const GLfloat fog[4] = {float(c & 255) / 255.0f, float((c >> 8) & 255) / 255.0f,
                          float((c >> 16) & 255) / 255.0f, 1.0f};
  glFogfv(GL_FOG_COLOR, fog);
  // The next frame starts on a black picture (the sky normally covers it) in a viewport that
  // follows the window.
  ApplyViewport();
  glClear(GL_COLOR_BUFFER_BIT);
}

void WriteScreenshotPixelsGL(std::FILE* file) {
  if (!gGl.haveFrame || file == nullptr) return;
  std::vector<uint8_t> row(size_t(gGl.width) * 3);
  for (int32_t y = gGl.height - 1; y >= 0; --y) {
    const uint32_t* in = gGl.lastFrame.data() + size_t(y) * size_t(gGl.width);
    for (int32_t x = 0; x < gGl.width; ++x) {
      row[3 * size_t(x)] = uint8_t(in[x]);
      row[3 * size_t(x) + 1] = uint8_t(in[x] >> 8);
      row[3 * size_t(x) + 2] = uint8_t(in[x] >> 16);
    }
    std::fwrite(row.data(), 1, row.size(), file);
  }
}

uint32_t LoadTextureGL(const char* name, int32_t index) {
  if (!gGl.open || name == nullptr || index < 0 || index >= kTextureEntries) {
    gGraphicsError = 6;
    return 0;
  }
  TgaImage image;
  if (!ReadTgaFile(TextureFilePath(name, false), &image)) {
    gGraphicsError = 6;
    return 0;
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  const bool terrain = std::strncmp(name, "TTEX", 4) == 0;
  SetTexture(texture, gTextureTable[index].clamp != 0, terrain);
  const GLenum format = image.channels == 4 ? GL_RGBA : GL_RGB;
  if (terrain) {
    gluBuild2DMipmaps(GL_TEXTURE_2D, image.channels, image.width, image.height, format,
                      GL_UNSIGNED_BYTE, image.pixels.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, image.channels, image.width, image.height, 0, format,
                 GL_UNSIGNED_BYTE, image.pixels.data());
  }
  // Drawn once, so that it is resident before the flight starts.
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixf(gGl.projection2D);
  glBegin(GL_QUADS);
  glColor4ub(255, 255, 255, 255);
  glTexCoord2f(0, 0);
  glVertex3f(-50, -50, 0);
  glTexCoord2f(1, 0);
  glVertex3f(50, -50, 0);
  glTexCoord2f(1, 1);
  glVertex3f(50, 50, 0);
  glTexCoord2f(0, 1);
  glVertex3f(-50, 50, 0);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glFlush();
  glDisable(GL_TEXTURE_2D);
  gGl.bound = -1;
  return texture;
}

constexpr Device3DOps kOpenGl = {
    ReadScreenRectGL,     BeginOverlayUploadGL,   EndOverlayUploadGL,   StartOpenGL,
    PresentFrameGL,       ClearOverlayTexturesGL, UploadWholeOverlayGL, UploadOverlayRectGL,
    SetDevicePaletteGL,   CloseOpenGL,            LoadTextureGL,        WriteScreenshotPixelsGL,
    SetProjection3DGL,    SetFogRangeGL,
};

}  // namespace

const Device3DOps& OpenGlDeviceOps() { return kOpenGl; }

bool IsOpenGlAvailable() { return host::CanLoadLibrary(kOpenGlLibrary); }

void SetHardwareCentreOffset(int32_t pixels) {
  gCentreOffset = pixels;
  if (gGl.open) SaveProjection2D();
}

bool CaptureFrameGL(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
  if (!gGl.haveFrame || pixels == nullptr) return false;
  *pixels = gGl.lastFrame;
  if (width != nullptr) *width = gGl.width;
  if (height != nullptr) *height = gGl.height;
  return true;
}

// ---------------------------------------------------------------------------------------------
// The switches of the hardware output (Glide in mode 1)

void OutputHardwareList(Viewport* viewport, const uint32_t* list) {
  if (gRenderMode == 1) {
    OutputHardwareListGlide(viewport, list);
  } else {
    OutputHardwareListGL(viewport, list);
  }
}

void DrawScreenQuad(Viewport* viewport, const int32_t rect[4], uint32_t colour, int32_t texture) {
  if (gRenderMode == 1) {
    DrawScreenQuadGlide(viewport, rect, colour, texture);
  } else {
    DrawScreenQuadGL(viewport, rect, colour, texture);
  }
}

DeviceColours DeviceColoursNow() {
  DeviceColours d{GetGammaTable(), 0, 0, false};
  d.fading = GetVisionFade(&d.fade, &d.level);
  return d;
}

uint32_t DeviceColours::Of(uint32_t colour) const {
  const uint32_t c = uint32_t(gamma[colour & 255]) | uint32_t(gamma[(colour >> 8) & 255]) << 8 |
                     uint32_t(gamma[(colour >> 16) & 255]) << 16 | (colour & 0xFF000000u);
  return fading ? BlendColours(c, fade, int32_t(level)) : c;
}

bool GetVisionFade(uint32_t* colour, uint32_t* level) {
  if (&gVisionFadeLevel == nullptr || &gVisionFadeColour == nullptr) return false;
  const int32_t l = std::clamp<int32_t>(gVisionFadeLevel, 0, 255);
  if (l == 0) return false;
  *colour = gVisionFadeColour;
  *level = uint32_t(l);
  return true;
}
