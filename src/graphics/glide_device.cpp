// Render mode 1: the 3D world drawn by the Glide 2.x driver of a 3D card. The driver library is
// loaded by name when the mode starts (never linked) and every entry point is looked up; without
// the library, or with one that lacks an entry point, the mode is not offered. The 8-bit 2D
// buffer reaches the screen by writes into the card's linear frame buffer, through its pixel
// pipeline with a chroma key (palette index 240 is pure blue in the 3D modes and is not drawn)
// or, on cards that cannot do that, directly with index 240 skipped.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/glide_api.h"
#include "graphics/graphics_core.h"
#include "graphics/hardware_output.h"
#include "graphics/polygon_commands.h"
#include "graphics/texture_table.h"
#include "graphics/viewport.h"
#include "host/host.h"

namespace {

using glide::Vertex;

constexpr const char* kGlideLibrary = "libglide2x.so";
constexpr uint32_t kTransparentIndex = 240;
// How often a present asks the card whether its swaps are done before it swaps anyway.
constexpr int32_t kPendingChecks = 1000000;
constexpr int32_t kMaxReadPixels = 1000;

using Entries = glide::EntryPoints;

struct GlideState {
  void* library = nullptr;
  Entries f;
  bool windowOpen = false;
  uint16_t lookup[256] = {};
  uint8_t fogTable[glide::kFogTableSize] = {};
  std::vector<Vertex> vertices;
  int64_t bound = -1;
  int32_t lockType = 0;  // of the upload under way
  int32_t width = 0, height = 0;
};

GlideState gGlide;

const char* LibraryName() {
  const char* path = std::getenv("VESKA_GLIDE_LIBRARY");
  return path != nullptr && *path != '\0' ? path : kGlideLibrary;
}

void FreeLibrary() {
  host::CloseLibrary(gGlide.library);
  gGlide.library = nullptr;
  gGlide.f = Entries{};
}

// Loads the library and looks up every entry point; false (nothing kept) as soon as one lacks.
bool LoadGlideLibrary() {
  FreeLibrary();
  gGlide.library = host::OpenLibrary(LibraryName());
  if (gGlide.library == nullptr) return false;
  bool all = true;
  using namespace glide;
#define VESKA_GLIDE_LOOKUP(name, result, args)                                      \
  gGlide.f.name =                                                                   \
      reinterpret_cast<result(*) args>(host::FindLibrarySymbol(gGlide.library, #name)); \
  all = all && gGlide.f.name != nullptr;
  VESKA_GLIDE_ENTRY_POINTS(VESKA_GLIDE_LOOKUP)
#undef VESKA_GLIDE_LOOKUP
  if (!all) FreeLibrary();
  return all;
}

bool Ready() { return gGlide.library != nullptr && gGlide.windowOpen; }

int32_t StartGlide(uint32_t& width, uint32_t& height, uint32_t resolutionSwitch) {
  if (!LoadGlideLibrary()) {
    gGraphicsError = 2;
    return 0;
  }
  if (!resolutionSwitch) {
    if (!SetDisplayDepth(32)) {
      gGraphicsError = 1;
      return 0;
    }
  } else {
    const bool offered = width == 640 || width == 800 || width == 1024;
    if (!offered || !SetDisplayMode(width, width == 640 ? 480 : width == 800 ? 600 : 768, 32)) {
      gGraphicsError = 1;
      return 0;
    }
  }
  const Entries& f = gGlide.f;
  f.grGlideInit();
  int32_t resolution = glide::kResolution1024x768;
  if (width == 640) {
    resolution = glide::kResolution640x480;
    height = 480;
  } else if (width == 800) {
    resolution = glide::kResolution800x600;
    height = 600;
  } else {
    width = 1024;
    height = 768;
  }
  glide::HardwareConfig hardware{};
  if (!f.grSstQueryHardware(&hardware) || hardware.boardCount < 1) {
    gGraphicsError = 2;
    return 0;
  }
  gFramePitch = 1024;
  gDisplayWidth = width;
  gDisplayHeight = height;
  gGlide.width = int32_t(width);
  gGlide.height = int32_t(height);
  gOverlayDirect = hardware.boards[0].fbRam == 2 && width > 640 ? 1 : 0;
  f.grSstSelect(0);
  if (!f.grSstWinOpen(0, resolution, 0, 0, glide::kOriginUpperLeft, 2, gOverlayDirect ? 0 : 1)) {
    gGraphicsError = 5;
    return 0;
  }
  gGlide.windowOpen = true;
  if (!gOverlayDirect) {
    glide::LfbInfo info{};
    info.size = int32_t(sizeof info);
    if (f.grLfbLock(glide::kLockWriteOnly, glide::kBackBuffer, glide::kWriteMode565,
                    glide::kOriginUpperLeft, 1, &info)) {
      f.grLfbUnlock(glide::kLockWriteOnly, glide::kBackBuffer);
    } else {
      gOverlayDirect = 1;
    }
  }
  f.grTexCombineFunction(0, 1);
  f.grAlphaBlendFunction(1, 5, 0, 0);
  f.grChromakeyValue(0xFF);
  if (!gOverlayDirect) {
    f.grDepthBufferMode(1);
    f.grDepthBufferFunction(6);
    f.grDepthMask(1);
  }
  for (int32_t buffer : {glide::kFrontBuffer, glide::kBackBuffer}) {
    f.grRenderBuffer(buffer);
    if (!gOverlayDirect) f.grBufferClear(0, 0, 0);
  }
  f.grDitherMode(2);
  gGlide.bound = -1;
  return 1;
}

void CloseGlide() {
  if (gGlide.library != nullptr) {
    if (gGlide.windowOpen) gGlide.f.grSstWinClose();
    gGlide.f.grGlideShutdown();
  }
  FreeLibrary();
  gGlide = GlideState{};
  ForgetTextureHandles();
  RestoreDisplayMode();
}

intptr_t BeginOverlayUploadGlide(int32_t layer, int32_t) {
  if (!Ready()) return 0;
  const Entries& f = gGlide.f;
  f.grLfbConstantDepth(layer == 0 ? 0 : 0xFFFF);
  f.grChromakeyMode(1);
  f.guColorCombineFunction(4);
  f.grFogMode(0);
  gGlide.lockType = layer == 0 ? glide::kLockWriteOnly : glide::kLockReadOnly;
  glide::LfbInfo info{};
  info.size = int32_t(sizeof info);
  if (!f.grLfbLock(gGlide.lockType, glide::kBackBuffer, glide::kWriteMode565,
                   glide::kOriginUpperLeft, gOverlayDirect ? 0 : 1, &info) ||
      info.pointer == nullptr) {
    return 0;
  }
  gGlide.bound = -1;
  gFramePitch = info.strideInBytes / 2;
  return reinterpret_cast<intptr_t>(info.pointer);
}

void EndOverlayUploadGlide(intptr_t handle) {
  if (!Ready()) return;
  const Entries& f = gGlide.f;
  if (handle != 0) f.grLfbUnlock(gGlide.lockType, glide::kBackBuffer);
  f.grFogMode(2);
  f.grChromakeyMode(0);
}

// The rectangle of the 2D buffer through the 16-bit lookup into the frame buffer; `skipClear`
// leaves the pixels of index 240 as they are.
void WriteOverlay(intptr_t handle, const uint8_t* buffer, const OverlayRect& rect,
                  bool skipClear) {
  if (!Ready() || handle == 0 || buffer == nullptr) return;
  auto* frame = reinterpret_cast<uint16_t*>(handle);
  const int32_t left = std::clamp<int32_t>(rect.left, 0, gGlide.width);
  const int32_t right = std::clamp<int32_t>(rect.right, 0, gGlide.width);
  const int32_t top = std::clamp<int32_t>(rect.top, 0, gGlide.height);
  const int32_t bottom = std::clamp<int32_t>(rect.bottom, 0, gGlide.height);
  for (int32_t y = top; y < bottom; ++y) {
    const uint8_t* in = buffer + size_t(y) * size_t(gGlide.width);
    uint16_t* out = frame + size_t(y) * gFramePitch;
    for (int32_t x = left; x < right; ++x) {
      if (skipClear && in[x] == kTransparentIndex) continue;
      out[x] = gGlide.lookup[in[x]];
    }
  }
}

void UploadOverlayRectGlide(intptr_t handle, const uint8_t* buffer, const OverlayRect& rect) {
  WriteOverlay(handle, buffer, rect, false);
}

void UploadWholeOverlayGlide(intptr_t handle, const uint8_t* buffer) {
  WriteOverlay(handle, buffer,
               OverlayRect{0, 0, 0, int16_t(gGlide.width), int16_t(gGlide.height)}, true);
}

void ClearOverlayTexturesGlide() {
  if (!Ready() || gOverlayDirect) return;
  gGlide.f.grColorMask(0, 0);
  gGlide.f.grBufferClear(0, 0, 0);
  gGlide.f.grColorMask(1, 0);
}

void SetDevicePaletteGlide(int32_t first, int32_t count, const uint16_t* colours) {
  if (colours == nullptr || first < 0) return;
  for (int32_t i = 0; i < count && first + i < 256; ++i) {
    const uint32_t r = colours[3 * i] >> 11, g = colours[3 * i + 1] >> 10,
                   b = colours[3 * i + 2] >> 11;
    gGlide.lookup[first + i] = uint16_t(r << 11 | g << 5 | b);
  }
}

void PresentFrameGlide(uint32_t colour) {
  if (!Ready()) return;
  const Entries& f = gGlide.f;
  // The fog is shown through the palette's curve as the colours are (the vision fade stays
  // with the polygons).
  const uint32_t c = DeviceColours{GetGammaTable(), 0, 0, false}.Of(colour);
  f.grFogColorValue((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
  UpdateSunGlare();
  // A card that never reports its swaps done is not waited for without end.
  for (int32_t i = 0; i < kPendingChecks && f.grBufferNumPending() > 0; ++i) {
  }
  f.grBufferSwap(1);
}

void SetFogRangeGlide(int32_t visibility) {
  if (!Ready()) return;
  gGlide.f.guFogGenerateLinear(gGlide.fogTable, 0.0f, float(visibility * 0.0000073174933));
  gGlide.f.grFogTable(gGlide.fogTable);
  gGlide.f.grFogMode(2);
}

uint32_t LoadTextureGlide(const char* name, int32_t index) {
  if (!Ready() || name == nullptr || index < 0 || index >= kTextureEntries) {
    gGraphicsError = 6;
    return 0;
  }
  const Entries& f = gGlide.f;
  const std::string path = TextureFilePath(name, true);
  const std::string onDisk = host::ResolvePath(path);
  glide::TextureFileInfo info{};
  if (!f.gu3dfGetInfo(onDisk.c_str(), &info) || info.memRequired == 0) {
    gGraphicsError = 6;
    return 0;
  }
  std::vector<uint8_t> data(info.memRequired);
  info.data = data.data();
  if (!f.gu3dfLoad(onDisk.c_str(), &info)) {
    gGraphicsError = 6;
    return 0;
  }
  const glide::GrMipMapId id = f.guTexAllocateMemory(
      0, 3, int32_t(info.header.width), int32_t(info.header.height), info.header.format, 1,
      info.header.smallLod, info.header.largeLod, info.header.aspectRatio, 0, 0, 1, 1, 0.0f, 0);
  if (id == glide::kNullMipMap) {
    gGraphicsError = 7;
    return 0;
  }
  f.guTexDownloadMipMap(id, data.data(), info.table);
  // The card's first texture has the id 0, which the table keeps for "not loaded".
  return uint32_t(id) + 1;
}

void ReadScreenRectGlide(uint32_t* rgba, const ScreenRect& rect) {
  if (!Ready() || rgba == nullptr || rect.right < rect.left || rect.bottom < rect.top) return;
  const int32_t w = rect.right - rect.left + 1, h = rect.bottom - rect.top + 1;
  if (int64_t(w) * h > kMaxReadPixels) return;
  uint16_t local[kMaxReadPixels];
  if (!gGlide.f.grLfbReadRegion(glide::kBackBuffer, uint32_t(rect.left), uint32_t(rect.top),
                                uint32_t(w), uint32_t(h), uint32_t(w * 2), local)) {
    return;
  }
  for (int32_t i = 0; i < w * h; ++i) {
    const uint32_t p = local[i];
    rgba[i] = ((p >> 11) << 3) | ((p >> 5 & 63) << 2) << 8 | ((p & 31) << 3) << 16;
  }
}

void WriteScreenshotPixelsGlide(std::FILE* file) {
  if (!Ready() || file == nullptr) return;
  const int32_t w = gGlide.width, h = gGlide.height;
  std::vector<uint16_t> frame(size_t(w) * size_t(h));
  if (!gGlide.f.grLfbReadRegion(glide::kFrontBuffer, 0, 0, uint32_t(w), uint32_t(h),
                                uint32_t(w * 2), frame.data())) {
    return;
  }
  std::vector<uint8_t> row(size_t(w) * 3);
  for (int32_t y = h - 1; y >= 0; --y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = frame[size_t(y) * size_t(w) + size_t(x)];
      row[3 * size_t(x)] = uint8_t((p & 31) << 3);
      row[3 * size_t(x) + 1] = uint8_t((p >> 5 & 63) << 2);
      row[3 * size_t(x) + 2] = uint8_t((p >> 11) << 3);
    }
    std::fwrite(row.data(), 1, row.size(), file);
  }
}

void SetProjection3DGlide(int32_t) {}

constexpr Device3DOps kGlide = {
    ReadScreenRectGlide,     BeginOverlayUploadGlide,   EndOverlayUploadGlide,
    StartGlide,              PresentFrameGlide,         ClearOverlayTexturesGlide,
    UploadWholeOverlayGlide, UploadOverlayRectGlide,    SetDevicePaletteGlide,
    CloseGlide,              LoadTextureGlide,          WriteScreenshotPixelsGlide,
    SetProjection3DGlide,    SetFogRangeGlide,
};

// Positions carry four fraction bits, as the card takes them.
float Snap(float v) {
  volatile float shifted = v + 786432.0f;
  return shifted - 786432.0f;
}

// Binds the scene texture of a command (texture number `texture`, 0: none); false when the
// command is drawn in its plain colour.
bool BindForGlide(uint32_t texture) {
  const Entries& f = gGlide.f;
  const uint32_t handle = gTextureTable[texture].handle;
  // An entry whose file did not load draws in its plain colour.
  const bool textured = texture != 0 && handle != 0 && handle != kNoTextureHandle;
  const int64_t wanted = textured ? int64_t(handle) : int64_t(kNoTextureHandle);
  if (wanted == gGlide.bound) return textured;
  if (textured) {
    f.guTexSource(glide::GrMipMapId(handle - 1));
    // From an overlay upload or an untextured polygon, the texture must take part again.
    if (gGlide.bound == -1 || gGlide.bound == int64_t(kNoTextureHandle)) {
      f.guAlphaSource(3);
      f.guColorCombineFunction(6);
    }
    if (gTextureTable[texture].clamp != 0) f.grTexClampMode(0, 1, 1);
  } else {
    f.guAlphaSource(1);
    f.guColorCombineFunction(2);
  }
  gGlide.bound = wanted;
  return textured;
}

Vertex MovedDown(Vertex v) {
  v.y += 1.0f;
  return v;
}

}  // namespace

const Device3DOps& GlideDeviceOps() { return kGlide; }

bool IsGlideAvailable() {
  // Loaded and released again, unless a flight has it open now.
  if (gGlide.library != nullptr) return true;
  const bool available = LoadGlideLibrary();
  FreeLibrary();
  return available;
}

namespace {

// Draws the commands from `p` up to a 0 header or `end`.
void DrawCommandsGlide(Viewport* viewport, const uint32_t* p, const uint32_t* end) {
  const Entries& f = gGlide.f;
  const float cx = viewport != nullptr ? float(viewport->originX + viewport->centreX)
                                       : float(gGlide.width / 2);
  const float cy = viewport != nullptr ? float(viewport->originY + viewport->centreY)
                                       : float(gGlide.height / 2);
  const DeviceColours shown = DeviceColoursNow();
  ForEachHardwareCommand(p, end, [&](uint32_t header, const uint32_t* vertex) {
    const uint32_t n = CommandVertexCount(header), flags = CommandFlags(header);
    const uint32_t texture = CommandTexture(header);
    if (n == 0) return;
    std::vector<Vertex>& v = gGlide.vertices;
    v.assign(n, Vertex{});
    for (uint32_t i = 0; i < n; ++i, vertex += HardwareVertexWords(header)) {
      const HardwareVertex in = ReadHardwareVertex(vertex, texture != 0);
      const uint32_t c = shown.Of(in.colour);
      Vertex& out = v[i];
      out.x = Snap(cx + in.x);
      out.y = Snap(cy - in.y);
      out.r = float(c & 255);
      out.g = float((c >> 8) & 255);
      out.b = float((c >> 16) & 255);
      out.a = float(c >> 24);
      out.oow = in.z > 0 ? 137000.0f / in.z : in.z;
      if (texture != 0) {
        out.sow0 = out.oow * in.u;
        out.tow0 = out.oow * in.v;
        out.oow0 = out.oow;
      }
    }
    BindForGlide(texture);
    if (flags & (kCommandLineStrip | kCommandLineLoop)) {
      // Lines as thin triangles.
      if ((flags & kCommandLineLoop) && n > 1) {
        const Vertex low = MovedDown(v[0]);
        f.guAADrawTriangleWithClip(&v[0], &v[n - 1], &low);
      }
      for (uint32_t i = 1; i < n; ++i) {
        const Vertex low = MovedDown(v[i]);
        f.guAADrawTriangleWithClip(&v[i], &v[i - 1], &low);
      }
    } else {
      f.guDrawPolygonVertexListWithClip(int32_t(n), v.data());
    }
  });
}

}  // namespace

void OutputHardwareListGlide(Viewport* viewport, const uint32_t* list) {
  if (Ready() && list != nullptr) DrawCommandsGlide(viewport, list, list + kPolygonCommandWords);
}

void DrawScreenQuadGlide(Viewport* viewport, const int32_t rect[4], uint32_t colour,
                         int32_t texture) {
  if (!Ready() || rect == nullptr) return;
  uint32_t command[1 + 4 * 6 + 1];
  const uint32_t words = BuildScreenQuad(command, rect, colour, texture, 10000.0f);
  DrawCommandsGlide(viewport, command, command + words);
}
