// The texture table: the 256 texture numbers a polygon of a 3D database may carry, each with the
// file it loads in the 3D render modes, whether its texel coordinates clamp or repeat, and the
// texel coordinates of the first, second, third... vertex of any polygon drawn with it. The
// names and tables are the program's own fixed data; LoadTextureSets fills in the device
// handles at flight start. In render mode 0 nothing is loaded and polygons keep their colours.
//
// Ranges: 0 none; 1-8 the terrain triangle mappings (their handles are set per cell by the
// terrain drawing); 9-14 the squadron texture; 15-223 named textures; 224-255 the terrain tiles
// of the theatre. Entries that share a file share one device texture; within such a file each
// entry maps its own cell of the picture (see TextureCellOf).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TextureEntry {
  uint32_t handle;     // device texture; 0 not loaded; entry 0 holds kNoTextureHandle
  uint32_t clamp;      // non-zero: texel coordinates clamp at the edges instead of repeating
  const char* name;    // file name without folder and extension; null: nothing to load
  float* u;            // texel coordinates by vertex position (0..255 span the texture)
  float* v;
  int32_t count;       // entries in each of u and v
  uint32_t ownsTables; // the tables were allocated for this entry (freed by ShutdownGraphics)
};

constexpr int32_t kTextureEntries = 256;
constexpr uint32_t kNoTextureHandle = 0xFFFFFFFEu;
constexpr int32_t kFirstSquadronTexture = 9, kLastSquadronTexture = 14;
constexpr int32_t kFirstNamedTexture = 15, kLastNamedTexture = 223;
constexpr int32_t kFirstTerrainTexture = 224;
constexpr int32_t kWakeTexture = 63;
// The pictures of the effects' particles in the hardware modes: a flame and a puff of smoke.
constexpr int32_t kFireTexture = 21, kSmokeTexture = 22;

extern TextureEntry gTextureTable[kTextureEntries];

// Which folders the texture files come from: the low-resolution ones below detail 2. Set by
// flight start from the flight settings before LoadTextureSets.
void SetTextureDetailLevel(int32_t detailLevel);
// "Textures LRO/NAME.TGA" (OpenGL) or "Textures HRG/NAME.3df" (Glide) for the detail level set.
std::string TextureFilePath(const char* name, bool glide);

// Loads every texture of the flight into the device (render modes 1 and 2; mode 0 returns 1 at
// once): the squadron texture, the named textures (an entry whose name an earlier entry has
// takes that entry's handle), the theatre's terrain tiles (a missing tile is no failure and
// takes tile 1's handle). 0 with gGraphicsError set when a squadron or named texture is
// missing or unreadable (6) or the card's texture memory is full (7); gDisplayDeviceName then
// names that texture. Called by flight start after InitGraphics.
int32_t LoadTextureSets(int32_t theatre, int32_t squadron);
// Every handle back to "not loaded" (entry 0 keeps kNoTextureHandle). Called when a 3D device
// closes: its textures went with it.
void ForgetTextureHandles();

// The device handle of an entry (0 for entries outside the table).
uint32_t GetTextureEntryHandle(int32_t entry);
void SetTextureEntryHandle(int32_t entry, uint32_t handle);

// The region of the picture an entry maps: the smallest and largest u and v of its tables
// (0..255 units). False for entries without tables.
struct TextureCell {
  float u0, v0, u1, v1;
};
bool TextureCellOf(int32_t entry, TextureCell* cell);

// An uncompressed true-colour TGA picture: `channels` 3 (RGB) or 4 (RGBA) bytes per pixel,
// rows from the bottom of the picture up (OpenGL's order).
struct TgaImage {
  int32_t width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
};
// Accepts header bytes 0-7 of 0, 0, 2, 0, 0, 0, 0, 0 (no image id, no colour map, uncompressed
// true colour), 24 or 32 bits per pixel, width and height powers of two from 1 to 2048, and a
// file that holds every pixel. Rows stored from the top (descriptor bit 5) are turned round.
bool ParseTga(const uint8_t* bytes, size_t size, TgaImage* image);
bool ReadTgaFile(const std::string& path, TgaImage* image);
