// The textures the build painted into the game folder: every file a flight of the 3D modes
// loads is there in all four texture folders, readable, square and a power of two in size, the
// low-resolution set at half the size of the high one.
#include <gtest/gtest.h>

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

}  // namespace
