#include "graphics/texture_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "graphics/graphics_core.h"
#include "graphics/model_utils.h"
#include "graphics/placement.h"
#include "host/host.h"

TextureEntry gTextureTable[kTextureEntries];

namespace {

// Room for the longest built-in table (the engine's closed twelve-point circle).
constexpr int32_t kTableRoom = 16;
float sU[kTextureEntries][kTableRoom];
float sV[kTextureEntries][kTableRoom];

int32_t gDetailLevel = 2;
char gSquadronName[24] = "";
char gTileNames[32][24] = {};

// The named entries 15-223, a name repeated over a range given once with the range.
struct NamedRange {
  int32_t first, last;
  const char* name;
};
constexpr NamedRange kNames[] = {
    {15, 16, "ENGINE"},   {17, 17, "CLOUD"},    {18, 18, "SUN"},      {19, 19, "MOON"},
    {20, 20, "LIGHT"},    {21, 21, "FIRE"},     {22, 22, "SMOKE"},    {23, 23, "CRATOR"},
    {24, 24, "SPLASH"},   {25, 25, "FOAM"},     {29, 29, "MISSILE"},  {30, 32, "NUCLEAR"},
    {34, 34, "RUNWAY"},   {35, 35, "PAINT"},    {37, 37, "WAVE"},     {40, 40, "PALM"},
    {44, 44, "CONIFER"},  {45, 45, "OAK"},      {48, 54, "DECK"},     {55, 62, "HULL"},
    {63, 63, "WAKE"},     {64, 64, "METAL"},    {65, 84, "TARMAC"},   {85, 86, "VC_D"},
    {87, 87, "VC_E"},     {88, 88, "VC_F"},     {89, 90, "VC_A"},     {91, 91, "VC_G"},
    {92, 93, "VC_B"},     {94, 94, "VC_C"},     {95, 95, "VC_F"},     {96, 96, "VC_B"},
    {97, 98, "VC_G"},     {99, 100, "VC_H"},    {101, 101, "BLDG1"},  {102, 102, "BLDG2"},
    {103, 103, "BLDG3"},  {104, 104, "BLDG4"},  {105, 105, "BLDG5"},  {106, 106, "BLDG6"},
    {107, 107, "BLDG7"},  {108, 108, "BLDG8"},  {109, 109, "BLDG9"},  {110, 110, "BLDG10"},
    {111, 111, "BLDG11"}, {112, 112, "CAMO1"},  {113, 113, "CAMO2"},  {114, 114, "ROOF1"},
    {115, 115, "ROOF2"},  {116, 116, "DOOR1"},  {117, 117, "DOOR2"},  {118, 118, "MESH"},
    {120, 120, "SAM5"},   {121, 121, "SAM4"},   {122, 122, "SAM3"},   {123, 123, "SAM2"},
    {124, 124, "SAM1"},   {125, 125, "CLOUD_V1"}, {126, 126, "CLOUD_V2"}, {127, 127, "CLOUD_V3"},
    {128, 128, "CLOUD_V4"}, {129, 129, "CLOUD_V5"}, {130, 130, "LENS"}, {140, 149, "NUMBER"},
    {150, 150, "SV41_XX"}, {151, 154, "SV41_RW"}, {155, 177, "SV41_TR"}, {178, 181, "SV41_RW"},
    {182, 183, "SV41_TR"}, {184, 189, "SV41_LS"}, {190, 190, "SV41_LT"}, {191, 191, "SV41_RW"},
    {192, 193, "SV41_LT"}, {194, 199, "SV41_LS"}, {200, 213, "SV41_TR"},
};

// Entries whose texel coordinates clamp at the edges.
constexpr NamedRange kClamped[] = {{1, 32, nullptr},   {35, 37, nullptr},   {40, 41, nullptr},
                                   {44, 45, nullptr},  {47, 47, nullptr},   {85, 100, nullptr},
                                   {120, 130, nullptr}, {140, 149, nullptr}};

// The terrain triangle mappings 1-4, each closed by its first vertex again.
constexpr float kTriangleU[4][4] = {{255, 0, 127, 255}, {0, 255, 127, 0}, {255, 255, 127, 255},
                                    {0, 0, 127, 0}};
constexpr float kTriangleV[4][4] = {{0, 0, 127, 0}, {255, 255, 127, 255}, {255, 0, 127, 255},
                                    {0, 255, 127, 0}};

void SetTable(int32_t entry, const float* u, const float* v, int32_t count) {
  std::copy(u, u + count, sU[entry]);
  std::copy(v, v + count, sV[entry]);
  gTextureTable[entry].u = sU[entry];
  gTextureTable[entry].v = sV[entry];
  gTextureTable[entry].count = count;
}

// A quad over the rectangle u0..u1 x v0..v1 in the order of the common quad (u = 255, 0, 0,
// 255; v = 0, 0, 255, 255), closed by its first vertex.
void SetQuad(int32_t entry, float u0, float v0, float u1, float v1) {
  const float u[5] = {u1, u0, u0, u1, u1};
  const float v[5] = {v0, v0, v1, v1, v0};
  SetTable(entry, u, v, 5);
}

// Cell k of a grid of `columns` x `rows` cells over the picture, one texel in from its edges so
// that filtering never reaches a neighbour. A face's corners run clockwise as its front is seen,
// so the cell's corners go top left, top right, bottom right, bottom left: on the front of a
// face whose first corner is its top left the picture reads as painted (its text unmirrored).
void SetGridCell(int32_t entry, int32_t k, int32_t columns, int32_t rows) {
  const float w = 256.0f / float(columns), h = 256.0f / float(rows);
  const int32_t c = k % columns, r = k / columns;
  const float inset = columns == 1 && rows == 1 ? 0.0f : 1.0f;
  const float u0 = float(c) * w + inset, v0 = float(r) * h + inset;
  const float u1 = std::min(255.0f, float(c + 1) * w - inset);
  const float v1 = std::min(255.0f, float(r + 1) * h - inset);
  const float u[5] = {u0, u1, u1, u0, u0};
  const float v[5] = {v0, v0, v1, v1, v0};
  SetTable(entry, u, v, 5);
}

// The entries that load one file share its picture: the k-th of N gets cell k of a grid of
// ceil(sqrt(N)) columns (a single entry maps the whole picture). The pictures are square: the
// coordinates count 256 across the picture's width in both directions.
void LayOutNamedEntries() {
  std::map<std::string, std::vector<int32_t>> byName;
  for (int32_t e = kFirstNamedTexture; e <= kLastNamedTexture; ++e) {
    if (gTextureTable[e].name != nullptr) byName[gTextureTable[e].name].push_back(e);
  }
  for (const auto& [name, entries] : byName) {
    const int32_t n = int32_t(entries.size());
    if (name == "ENGINE" || name == "WAKE") continue;
    const int32_t columns = int32_t(std::ceil(std::sqrt(double(n))));
    const int32_t rows = (n + columns - 1) / columns;
    for (int32_t k = 0; k < n; ++k) SetGridCell(entries[size_t(k)], k, columns, rows);
  }
}

// The engine's nozzle: a twelve-point circle round the picture's centre, the second entry the
// same circle the other way round (the far side of the nozzle).
void LayOutEngine() {
  float u[13], v[13];
  for (int32_t i = 0; i <= 12; ++i) {
    const double a = double(i % 12) * 2.0 * M_PI / 12.0;
    u[i] = float(127.5 + 127.5 * std::cos(a));
    v[i] = float(127.5 + 127.5 * std::sin(a));
  }
  SetTable(15, u, v, 13);
  float ru[13], rv[13];
  for (int32_t i = 0; i <= 12; ++i) ru[i] = u[12 - i], rv[i] = v[12 - i];
  SetTable(16, ru, rv, 13);
}

struct BuiltInTable {
  BuiltInTable() {
    for (int32_t e = 0; e < kTextureEntries; ++e) gTextureTable[e] = TextureEntry{};
    gTextureTable[0].handle = kNoTextureHandle;
    for (const NamedRange& r : kNames) {
      for (int32_t e = r.first; e <= r.last; ++e) gTextureTable[e].name = r.name;
    }
    for (const NamedRange& r : kClamped) {
      for (int32_t e = r.first; e <= r.last; ++e) gTextureTable[e].clamp = 1;
    }
    for (int32_t t = 0; t < 4; ++t) {
      SetTable(1 + t, kTriangleU[t], kTriangleV[t], 4);
      // 5-8 are rewritten by the water-line clipping, which may add a vertex: room for all.
      SetTable(5 + t, kTriangleU[t], kTriangleV[t], 4);
      gTextureTable[5 + t].count = kTableRoom;
    }
    // The squadron's picture: six cells, three across and two down.
    for (int32_t e = kFirstSquadronTexture; e <= kLastSquadronTexture; ++e) {
      gTextureTable[e].name = gSquadronName;
      SetGridCell(e, e - kFirstSquadronTexture, 3, 2);
    }
    LayOutNamedEntries();
    LayOutEngine();
    // The wake scrolls: its v coordinates are the five the overlay flush moves every frame.
    SetQuad(kWakeTexture, 0, 0, 255, 255);
    gTextureTable[kWakeTexture].v = gWakeScroll;
    // The open water repeats four times across a cell; the tiles cover their cell once.
    for (int32_t t = 0; t < 32; ++t) {
      const int32_t e = kFirstTerrainTexture + t;
      gTextureTable[e].name = gTileNames[t];
      gTextureTable[e].clamp = t == 0 ? 0 : 1;
      if (t == 0) {
        SetQuad(e, 0, 0, 1023, 1023);
      } else {
        SetQuad(e, 0, 0, 255, 255);
      }
    }
  }
};
const BuiltInTable gBuiltIn;

bool IsPowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

bool ValidEntry(int32_t entry) { return entry >= 0 && entry < kTextureEntries; }

// One texture through the device; false when the load failed for a reason the caller must
// stop for (gGraphicsError is set).
bool LoadEntry(int32_t entry, const char* name) {
  gTextureTable[entry].handle = LoadTexture(name, entry);
  return gGraphicsError == 0;
}

}  // namespace

void SetTextureDetailLevel(int32_t detailLevel) { gDetailLevel = detailLevel; }

std::string TextureFilePath(const char* name, bool glide) {
  const bool low = gDetailLevel < 2;
  std::string path = glide ? (low ? "Textures LRG/" : "Textures HRG/")
                           : (low ? "Textures LRO/" : "Textures HRO/");
  path += name != nullptr ? name : "";
  path += glide ? ".3df" : ".TGA";
  return path;
}

int32_t LoadTextureSets(int32_t theatre, int32_t squadron) {
  if (gRenderMode == 0) return 1;
  std::snprintf(gSquadronName, sizeof gSquadronName, "SQUAD%ld", long(squadron));
  for (int32_t e = kFirstSquadronTexture; e <= kLastSquadronTexture; ++e) {
    if (!LoadEntry(e, gSquadronName)) return 0;
  }
  for (int32_t e = kFirstNamedTexture; e <= kLastNamedTexture; ++e) {
    const char* name = gTextureTable[e].name;
    if (name == nullptr) continue;
    int32_t earlier = e - 1;
    while (earlier >= 1 && (gTextureTable[earlier].name == nullptr ||
                            std::strcmp(gTextureTable[earlier].name, name) != 0)) {
      --earlier;
    }
    if (earlier >= 1) {
      gTextureTable[e].handle = gTextureTable[earlier].handle;
      continue;
    }
    if (!LoadEntry(e, name)) return 0;
  }
  for (int32_t t = 0; t < 32; ++t) {
    std::snprintf(gTileNames[t], sizeof gTileNames[t], "TTEX%1ld%02ld", long(theatre), long(t));
    const int32_t e = kFirstTerrainTexture + t;
    if (LoadEntry(e, gTileNames[t])) continue;
    // A theatre may come with only some of its tiles.
    if (gGraphicsError != 6) return 0;
    gGraphicsError = 0;
  }
  for (int32_t e = kFirstTerrainTexture; e < kTextureEntries; ++e) {
    if (gTextureTable[e].handle == 0) gTextureTable[e].handle = gTextureTable[225].handle;
  }
  // Every texture is in: the device's name is shown again should anything later fail.
  std::strcpy(gDisplayDeviceName, "3D Card");
  return 1;
}

void ForgetTextureHandles() {
  for (int32_t e = 1; e < kTextureEntries; ++e) gTextureTable[e].handle = 0;
  gTextureTable[0].handle = kNoTextureHandle;
}

uint32_t GetTextureEntryHandle(int32_t entry) {
  return ValidEntry(entry) ? gTextureTable[entry].handle : 0;
}

void SetTextureEntryHandle(int32_t entry, uint32_t handle) {
  if (ValidEntry(entry)) gTextureTable[entry].handle = handle;
}

bool TextureCellOf(int32_t entry, TextureCell* cell) {
  if (!ValidEntry(entry) || cell == nullptr) return false;
  const TextureEntry& t = gTextureTable[entry];
  if (t.u == nullptr || t.v == nullptr || t.count < 1) return false;
  const int32_t n = std::min(t.count, entry >= 5 && entry <= 8 ? 4 : t.count);
  cell->u0 = *std::min_element(t.u, t.u + n);
  cell->u1 = *std::max_element(t.u, t.u + n);
  cell->v0 = *std::min_element(t.v, t.v + n);
  cell->v1 = *std::max_element(t.v, t.v + n);
  return true;
}

// The model utilities read and write the coordinate tables through these.
TextureCoordTables GetTextureCoordTables(int32_t entry) {
  if (!ValidEntry(entry) || entry == 0) return {nullptr, nullptr, 0};
  const TextureEntry& t = gTextureTable[entry];
  return {t.u, t.v, t.u != nullptr && t.v != nullptr ? t.count : 0};
}

// No built-in entry is mapped by projection: every entry has its own tables.
bool GetTextureProjection(int32_t, TextureProjection*) { return false; }

bool AllocateTextureCoordTables(int32_t entry, int32_t count) {
  if (!ValidEntry(entry) || entry == 0 || count < 1 || count > 4096) return false;
  TextureEntry& t = gTextureTable[entry];
  auto* u = static_cast<float*>(std::calloc(size_t(count), sizeof(float)));
  auto* v = static_cast<float*>(std::calloc(size_t(count), sizeof(float)));
  if (u == nullptr || v == nullptr) {
    std::free(u);
    std::free(v);
    return false;
  }
  if (t.ownsTables) {
    std::free(t.u);
    std::free(t.v);
  }
  t.u = u;
  t.v = v;
  t.count = count;
  t.ownsTables = 1;
  return true;
}

void ReleaseOwnedTextureCoordTables() {
  for (TextureEntry& t : gTextureTable) {
    if (!t.ownsTables) continue;
    std::free(t.u);
    std::free(t.v);
    t.u = t.v = nullptr;
    t.count = 0;
    t.ownsTables = 0;
  }
}

bool ParseTga(const uint8_t* bytes, size_t size, TgaImage* image) {
  constexpr size_t kHeader = 18;
  if (bytes == nullptr || image == nullptr || size < kHeader) return false;
  static constexpr uint8_t kExpected[8] = {0, 0, 2, 0, 0, 0, 0, 0};
  if (std::memcmp(bytes, kExpected, sizeof kExpected) != 0) return false;
  const uint32_t width = uint32_t(bytes[12]) | uint32_t(bytes[13]) << 8;
  const uint32_t height = uint32_t(bytes[14]) | uint32_t(bytes[15]) << 8;
  const uint32_t depth = bytes[16];
  if (depth != 24 && depth != 32) return false;
  if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || width > 2048 || height > 2048) {
    return false;
  }
  const int32_t channels = int32_t(depth / 8);
  const size_t rowBytes = size_t(width) * size_t(channels);
  if (size - kHeader < rowBytes * height) return false;
  const bool topFirst = (bytes[17] & 0x20) != 0;
  image->width = int32_t(width);
  image->height = int32_t(height);
  image->channels = channels;
  image->pixels.resize(rowBytes * height);
  for (uint32_t row = 0; row < height; ++row) {
    const uint8_t* in = bytes + kHeader + size_t(row) * rowBytes;
    uint8_t* out = image->pixels.data() + size_t(topFirst ? height - 1 - row : row) * rowBytes;
    for (uint32_t x = 0; x < width; ++x, in += channels, out += channels) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      if (channels == 4) out[3] = in[3];
    }
  }
  return true;
}

bool ReadTgaFile(const std::string& path, TgaImage* image) {
  std::vector<uint8_t> bytes;
  if (!host::ReadWholeFile(path, &bytes)) return false;
  return ParseTga(bytes.data(), bytes.size(), image);
}
