// The Glide 2.x driver interface as the Glide back end uses it: the records it passes, the
// constants of the calls it makes and the signature of every entry point it looks up in the
// driver library (loaded at run time by name, never linked). The driver is outside the system;
// what is written here is what the back end hands it and expects back. The test stand-in
// library implements the same entry points from this header.
#pragma once

#include <cstdint>

namespace glide {

using FxBool = int32_t;
using FxU8 = uint8_t;
using FxU16 = uint16_t;
using FxU32 = uint32_t;
using GrColor = uint32_t;  // 0xAARRGGBB
using GrMipMapId = int32_t;

constexpr GrMipMapId kNullMipMap = -1;
constexpr int32_t kFogTableSize = 64;

// Screen resolutions of grSstWinOpen.
constexpr int32_t kResolution640x480 = 7;
constexpr int32_t kResolution800x600 = 8;
constexpr int32_t kResolution1024x768 = 12;

// Buffers, frame-buffer locks and write formats.
constexpr int32_t kFrontBuffer = 0, kBackBuffer = 1;
constexpr int32_t kLockReadOnly = 0, kLockWriteOnly = 1;
constexpr int32_t kWriteMode565 = 0;
constexpr int32_t kOriginUpperLeft = 0;

// Texture formats of 3DF files (the two the game's files use).
constexpr int32_t kTextureRgb565 = 10;
constexpr int32_t kTextureArgb4444 = 12;

// The board query: the frame-buffer memory of each board in MB.
struct BoardConfig {
  int32_t type;
  int32_t fbRam;
  int32_t fbiRev;
  int32_t nTexelfx;
  int32_t sliDetect;
  int32_t tmuRev[3];
  int32_t tmuRam[3];
};
struct HardwareConfig {
  int32_t boardCount;
  BoardConfig boards[4];
};

// A locked frame buffer.
struct LfbInfo {
  int32_t size;  // sizeof(LfbInfo), set by the caller
  void* pointer;
  FxU32 strideInBytes;
  int32_t writeMode;
  int32_t origin;
};

// A vertex: screen position, colour 0..255, 1/w and the texel coordinates over w of two units.
struct Vertex {
  float x, y, z;
  float r, g, b;
  float ooz;
  float a;
  float oow;
  float sow0, tow0, oow0;
  float sow1, tow1, oow1;
};
static_assert(sizeof(Vertex) == 15 * sizeof(float));

// A 3DF texture file's description.
struct TextureFileHeader {
  FxU32 width, height;
  int32_t smallLod, largeLod;
  int32_t aspectRatio;
  int32_t format;
};
struct TextureFileInfo {
  TextureFileHeader header;
  uint8_t table[1024];  // palette or NCC table of the formats that have one
  void* data;           // the texels of every level, allocated by the caller before gu3dfLoad
  FxU32 memRequired;    // bytes the data needs
};

// Every entry point the back end looks up; the library must have them all.
#define VESKA_GLIDE_ENTRY_POINTS(X)                                                            \
  X(grAADrawLine, void, (const Vertex*, const Vertex*))                                        \
  X(grAlphaBlendFunction, void, (int32_t, int32_t, int32_t, int32_t))                          \
  X(grBufferClear, void, (GrColor, FxU8, FxU16))                                               \
  X(grBufferNumPending, int32_t, ())                                                           \
  X(grBufferSwap, void, (int32_t))                                                             \
  X(grChromakeyMode, void, (int32_t))                                                          \
  X(grChromakeyValue, void, (GrColor))                                                         \
  X(grColorMask, void, (FxBool, FxBool))                                                       \
  X(grDepthBufferFunction, void, (int32_t))                                                    \
  X(grDepthBufferMode, void, (int32_t))                                                        \
  X(grDepthMask, void, (FxBool))                                                               \
  X(grDitherMode, void, (int32_t))                                                             \
  X(grFogColorValue, void, (GrColor))                                                          \
  X(grFogMode, void, (int32_t))                                                                \
  X(grFogTable, void, (const FxU8*))                                                           \
  X(grGlideInit, void, ())                                                                     \
  X(grGlideShutdown, void, ())                                                                 \
  X(grLfbConstantDepth, void, (FxU16))                                                         \
  X(grLfbLock, FxBool, (int32_t, int32_t, int32_t, int32_t, FxBool, LfbInfo*))                 \
  X(grLfbReadRegion, FxBool, (int32_t, FxU32, FxU32, FxU32, FxU32, FxU32, void*))              \
  X(grLfbUnlock, FxBool, (int32_t, int32_t))                                                   \
  X(grRenderBuffer, void, (int32_t))                                                           \
  X(grSstQueryHardware, FxBool, (HardwareConfig*))                                             \
  X(grSstSelect, void, (int32_t))                                                              \
  X(grSstWinClose, void, ())                                                                   \
  X(grSstWinOpen, FxBool, (FxU32, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t))       \
  X(grTexClampMode, void, (int32_t, int32_t, int32_t))                                         \
  X(grTexCombineFunction, void, (int32_t, int32_t))                                            \
  X(grTexSource, void, (int32_t, FxU32, FxU32, void*))                                         \
  X(gu3dfGetInfo, FxBool, (const char*, TextureFileInfo*))                                     \
  X(gu3dfLoad, FxBool, (const char*, TextureFileInfo*))                                        \
  X(guAADrawTriangleWithClip, void, (const Vertex*, const Vertex*, const Vertex*))             \
  X(guAlphaSource, void, (int32_t))                                                            \
  X(guColorCombineFunction, void, (int32_t))                                                   \
  X(guDrawPolygonVertexListWithClip, void, (int32_t, const Vertex*))                           \
  X(guFogGenerateLinear, void, (FxU8*, float, float))                                          \
  X(guTexAllocateMemory, GrMipMapId,                                                           \
    (int32_t, FxU8, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,    \
     int32_t, int32_t, int32_t, float, FxBool))                                                \
  X(guTexDownloadMipMap, void, (GrMipMapId, const void*, const void*))                         \
  X(guTexSource, void, (GrMipMapId))

// One pointer per entry point, as looked up in the library.
struct EntryPoints {
#define VESKA_GLIDE_POINTER(name, result, args) result(*name) args = nullptr;
  VESKA_GLIDE_ENTRY_POINTS(VESKA_GLIDE_POINTER)
#undef VESKA_GLIDE_POINTER
};

}  // namespace glide
