// The textures the build painted into the game folder: every file a flight of the 3D modes
// loads is there in all four texture folders, readable, square and a power of two in size, the
// low-resolution set at half the size of the high one; the water tiles are even water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "graphics/texture_table.h"
#include "host/host.h"

namespace {

std::set<std::string> NeededNames() {
  std::set<std::string> names;
  for (int32_t e = kFirstNamedTexture; e <= kLastNamedTexture; ++e) {
    if (gTextureTable[e].name != nullptr) names.insert(gTextureTable[e].name);
  }
  for (int s = 0; s < 8; ++s) names.insert("SQUAD" + std::to_string(s));
  // Every theatre that flies has its full set of tiles.
  for (int theatre : {0, 1, 2, 4}) {
    for (int tile = 0; tile <= 15; ++tile) {
      char name[16];
      std::snprintf(name, sizeof name, "TTEX%d%02d", theatre, tile);
      names.insert(name);
    }
  }
  return names;
}

TEST(GameTextures, EveryTextureOfAFlightIsInEveryFolder) {
  ASSERT_TRUE(host::Init(host::Backend::Headless));
  const std::string game = fixtures::GameFolder();
  for (const std::string& name : NeededNames()) {
    SCOPED_TRACE(name);
    TgaImage high, low;
    ASSERT_TRUE(ReadTgaFile(game + "/Textures HRO/" + name + ".TGA", &high));
    ASSERT_TRUE(ReadTgaFile(game + "/Textures LRO/" + name + ".TGA", &low));
    EXPECT_EQ(high.width, high.height);
    EXPECT_EQ(low.width * 2, high.width);
    EXPECT_EQ(low.channels, high.channels);
    for (const char* folder : {"/Textures HRG/", "/Textures LRG/"}) {
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(host::ReadWholeFile(game + folder + name + ".3df", &bytes));
      ASSERT_GT(bytes.size(), 9u);
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 9), "3df v1.0\n");
    }
  }
  host::Shutdown();
}

TEST(GameTextures, CutOutsAndGlowsHaveAlphaAndTheGroundHasNone) {
  ASSERT_TRUE(host::Init(host::Backend::Headless));
  const std::string game = fixtures::GameFolder() + "/Textures HRO/";
  for (const char* name : {"CLOUD", "CLOUD_V1", "LIGHT", "LENS", "PALM", "SMOKE", "TTEX010"}) {
    TgaImage t;
    ASSERT_TRUE(ReadTgaFile(game + name + ".TGA", &t)) << name;
    EXPECT_EQ(t.channels, 4) << name;
  }
  for (const char* name : {"TTEX000", "TTEX001", "TTEX005", "RUNWAY", "SV41_TR"}) {
    TgaImage t;
    ASSERT_TRUE(ReadTgaFile(game + name + ".TGA", &t)) << name;
    EXPECT_EQ(t.channels, 3) << name;
  }
  host::Shutdown();
}

// The open sea (tile 0, four times across each terrain cell) and the river's water (tile 13)
// repeat over miles of the theatre: a light patch in them shows as a blotch repeated over the
// whole sea, and so does a single bright texel (some 17 feet of sea, a soft spot near the eye).
// Averaged over squares a sixteenth of the picture across (about 270 feet of sea), the water's
// brightness stays within 24 (of the 765 of red, green and blue) of its mean, and no texel
// stands more than 16 from the mean of the eight round it.
TEST(GameTextures, TheWaterTilesHaveNoBlotches) {
  ASSERT_TRUE(host::Init(host::Backend::Headless));
  const std::string game = fixtures::GameFolder() + "/Textures HRO/";
  for (int theatre : {0, 1, 2, 4}) {
    for (int tile : {0, 13}) {
      char name[16];
      std::snprintf(name, sizeof name, "TTEX%d%02d", theatre, tile);
      SCOPED_TRACE(name);
      TgaImage t;
      ASSERT_TRUE(ReadTgaFile(game + name + ".TGA", &t));
      const int w = t.width, h = t.height, c = t.channels;
      std::vector<double> b(size_t(w) * size_t(h));
      double mean = 0;
      for (size_t i = 0; i < b.size(); ++i) {
        b[i] = double(t.pixels[i * size_t(c)]) + t.pixels[i * size_t(c) + 1] + t.pixels[i * size_t(c) + 2];
        mean += b[i];
      }
      mean /= double(b.size());
      // A box average with wrapping edges (the tile repeats), across and then down.
      const int r = w / 32;
      auto box = [&](const std::vector<double>& in, bool across) {
        std::vector<double> out(in.size());
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int k = -r; k <= r; ++k) {
              const int xx = across ? (x + k + w) % w : x, yy = across ? y : (y + k + h) % h;
              sum += in[size_t(yy) * size_t(w) + size_t(xx)];
            }
            out[size_t(y) * size_t(w) + size_t(x)] = sum / (2 * r + 1);
          }
        return out;
      };
      const std::vector<double> averaged = box(box(b, true), false);
      double worst = 0;
      for (double v : averaged) worst = std::max(worst, std::fabs(v - mean));
      EXPECT_LE(worst, 24.0) << "a blotch";
      double sharpest = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          double round = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
              if (dx != 0 || dy != 0) round += b[size_t((y + dy + h) % h) * size_t(w) + size_t((x + dx + w) % w)];
          sharpest = std::max(sharpest, std::fabs(b[size_t(y) * size_t(w) + size_t(x)] - round / 8));
        }
      EXPECT_LE(sharpest, 16.0) << "a spot or an edge";
    }
  }
  host::Shutdown();
}

}  // namespace
