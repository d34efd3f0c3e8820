// The texture table: which files a flight loads in the 3D modes and in what order, how shared
// files share one device texture, how missing files fail the start or (terrain tiles) do not,
// where the files are looked for, which TGA files are accepted, and how the pictures shared by
// several texture numbers are cut into cells. A recording device stands in for the card here;
// the real devices are tested in opengl_window_test.cpp and glide_device_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures/temp_folder.h"
#include "graphics/graphics_core.h"
#include "graphics/model_utils.h"
#include "graphics/placement.h"
#include "graphics/texture_table.h"
#include "host/host.h"

namespace {

// A device that loads nothing: it records each name and answers a new handle, or error 6 for the
// names it is told are missing.
struct Recorder {
  std::vector<std::string> loads;
  std::set<std::string> missing;
  uint32_t next = 100;
};
Recorder* gRecorder = nullptr;

uint32_t RecordLoad(const char* name, int32_t) {
  gRecorder->loads.push_back(name);
  if (gRecorder->missing.count(name) != 0) {
    gGraphicsError = 6;
    return 0;
  }
  return gRecorder->next++;
}

Device3DOps RecordingDevice() {
  Device3DOps ops{};
  ops.loadTexture = RecordLoad;
  return ops;
}

class TextureSets : public ::testing::Test {
 protected:
  void SetUp() override {
    gRecorder = &recorder_;
    device_ = RecordingDevice();
    SetDevice3DOverride(&device_);
    gRenderMode = 2;
    gGraphicsError = 0;
    std::strcpy(gDisplayDeviceName, "3D Card");
  }
  void TearDown() override {
    ForgetTextureHandles();
    SetDevice3DOverride(nullptr);
    gRenderMode = 0;
    gGraphicsError = 0;
    gRecorder = nullptr;
  }
  int Loads(const std::string& name) const {
    int n = 0;
    for (const std::string& l : recorder_.loads) n += l == name;
    return n;
  }
  Recorder recorder_;
  Device3DOps device_{};
};

TEST_F(TextureSets, EachFileLoadsOnceAndSharesItsHandle) {
  ASSERT_EQ(LoadTextureSets(2, 3), 1);
  EXPECT_EQ(gGraphicsError, 0u);
  // The squadron's picture for each of its six numbers, first of all.
  ASSERT_GE(recorder_.loads.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(recorder_.loads[size_t(i)], "SQUAD3");
  // Every named file once; numbers that name it again take the first one's handle.
  for (const char* name : {"ENGINE", "DECK", "TARMAC", "SV41_TR", "NUMBER", "LENS", "CLOUD_V5"}) {
    EXPECT_EQ(Loads(name), 1) << name;
  }
  EXPECT_EQ(GetTextureEntryHandle(16), GetTextureEntryHandle(15));    // ENGINE
  EXPECT_EQ(GetTextureEntryHandle(200), GetTextureEntryHandle(155));  // SV41_TR
  EXPECT_EQ(GetTextureEntryHandle(96), GetTextureEntryHandle(92));    // VC_B again later
  EXPECT_NE(GetTextureEntryHandle(17), GetTextureEntryHandle(18));
  // The theatre's 32 tiles, by theatre and tile number.
  EXPECT_EQ(Loads("TTEX200"), 1);
  EXPECT_EQ(Loads("TTEX231"), 1);
  EXPECT_EQ(recorder_.loads.back(), "TTEX231");
  // Numbers without a name load nothing and keep no handle; none stands for "no texture".
  EXPECT_EQ(GetTextureEntryHandle(26), 0u);
  EXPECT_EQ(GetTextureEntryHandle(0), kNoTextureHandle);
  EXPECT_STREQ(gDisplayDeviceName, "3D Card");
}

TEST_F(TextureSets, MissingFilesFailTheStartExceptTerrainTiles) {
  struct Case {
    const char* missing;
    int32_t result;
    const char* reported;  // the device name afterwards
  };
  const Case cases[] = {
      {"SQUAD0", 0, "SQUAD0"},
      {"RUNWAY", 0, "RUNWAY"},
      {"SV41_LT", 0, "SV41_LT"},
      {"TTEX007", 1, "3D Card"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    recorder_ = Recorder{};
    recorder_.missing.insert(c.missing);
    gGraphicsError = 0;
    EXPECT_EQ(LoadTextureSets(0, 0), c.result);
    EXPECT_EQ(gGraphicsError, c.result == 0 ? 6u : 0u);
    EXPECT_STREQ(gDisplayDeviceName, c.reported);
    // A failed load stops at once.
    if (c.result == 0) {
      EXPECT_EQ(recorder_.loads.back(), c.missing);
    }
    ForgetTextureHandles();
  }
}

TEST_F(TextureSets, AMissingTileShowsTileOne) {
  recorder_.missing = {"TTEX005", "TTEX030"};
  ASSERT_EQ(LoadTextureSets(0, 0), 1);
  EXPECT_NE(GetTextureEntryHandle(225), 0u);
  EXPECT_EQ(GetTextureEntryHandle(229), GetTextureEntryHandle(225));
  EXPECT_EQ(GetTextureEntryHandle(254), GetTextureEntryHandle(225));
  EXPECT_NE(GetTextureEntryHandle(230), GetTextureEntryHandle(225));
}

TEST_F(TextureSets, TheSoftwareModeLoadsNothing) {
  gRenderMode = 0;
  EXPECT_EQ(LoadTextureSets(0, 0), 1);
  EXPECT_TRUE(recorder_.loads.empty());
}

TEST(TextureFiles, FolderByDetailAndNamesWithoutRegardToCase) {
  SetTextureDetailLevel(1);
  EXPECT_EQ(TextureFilePath("ENGINE", false), "Textures LRO/ENGINE.TGA");
  EXPECT_EQ(TextureFilePath("ENGINE", true), "Textures LRG/ENGINE.3df");
  SetTextureDetailLevel(2);
  EXPECT_EQ(TextureFilePath("TTEX001", false), "Textures HRO/TTEX001.TGA");
  EXPECT_EQ(TextureFilePath("TTEX001", true), "Textures HRG/TTEX001.3df");

  // A modder's file saved in lower case is found all the same.
  ASSERT_TRUE(host::Init(host::Backend::Headless));
  bool found = false, missing = true;
  TgaImage image;
  {
    fixtures::TempFolder folder;  // the current folder while it lives
    const char tga[18 + 3] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 30, 20, 10};
    ASSERT_TRUE(folder.WriteFile("textures hro/engine.tga", std::string(tga, sizeof tga)));
    found = ReadTgaFile(TextureFilePath("ENGINE", false), &image);
    TgaImage none;
    missing = !ReadTgaFile(TextureFilePath("SMOKE", false), &none);
  }
  host::Shutdown();
  EXPECT_TRUE(found);
  EXPECT_TRUE(missing);
  EXPECT_EQ(image.pixels, (std::vector<uint8_t>{10, 20, 30}));
}

// An 18-byte header and the pixels of a w x h picture of `depth` bits, each pixel's bytes
// B, G, R (A) counting up from `first`.
std::vector<uint8_t> Tga(int w, int h, int depth, uint8_t descriptor = 0) {
  std::vector<uint8_t> t = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8),
                            uint8_t(h), uint8_t(h >> 8), uint8_t(depth), descriptor};
  for (int i = 0; i < w * h * depth / 8; ++i) t.push_back(uint8_t(i));
  return t;
}

TEST(TextureFiles, OnlyUncompressedTrueColourPowerOfTwoPicturesAreAccepted) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool accepted;
  };
  std::vector<Case> cases = {
      {"24 bits, 4 x 2", Tga(4, 2, 24), true},
      {"32 bits, 1 x 8", Tga(1, 8, 32), true},
      {"rows from the top", Tga(2, 2, 24, 0x20), true},
      {"16 bits", Tga(4, 4, 16), false},
      {"3 pixels wide", Tga(3, 4, 24), false},
      {"no pixels", Tga(0, 4, 24), false},
      {"4096 wide", Tga(4096, 1, 24), false},
  };
  std::vector<uint8_t> headerOnly = Tga(2, 2, 24);
  headerOnly.resize(18);
  cases.push_back({"header only", headerOnly, false});
  std::vector<uint8_t> shortPixels = Tga(4, 4, 32);
  shortPixels.pop_back();
  cases.push_back({"one byte short", shortPixels, false});
  for (int at : {0, 1, 2, 3, 7}) {
    std::vector<uint8_t> b = Tga(2, 2, 24);
    b[size_t(at)] = at == 2 ? 10 : 1;  // an image id, a colour map, run-length coding...
    cases.push_back({"header byte", b, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TgaImage image;
    EXPECT_EQ(ParseTga(c.bytes.data(), c.bytes.size(), &image), c.accepted);
  }
  // The pixels come out red, green, blue (and alpha), rows from the bottom of the picture.
  TgaImage image;
  const std::vector<uint8_t> bottomUp = Tga(1, 2, 32);
  ASSERT_TRUE(ParseTga(bottomUp.data(), bottomUp.size(), &image));
  EXPECT_EQ(image.channels, 4);
  EXPECT_EQ(image.pixels, (std::vector<uint8_t>{2, 1, 0, 3, 6, 5, 4, 7}));
  const std::vector<uint8_t> topDown = Tga(1, 2, 32, 0x28);
  ASSERT_TRUE(ParseTga(topDown.data(), topDown.size(), &image));
  EXPECT_EQ(image.pixels, (std::vector<uint8_t>{6, 5, 4, 7, 2, 1, 0, 3}));
}

TEST(TextureCells, NumbersSharingAPictureMapCellsThatDoNotOverlap) {
  std::map<std::string, std::vector<TextureCell>> byName;
  for (int32_t e = kFirstNamedTexture; e <= kLastNamedTexture; ++e) {
    // The wake's v coordinates scroll with the frames.
    if (gTextureTable[e].name == nullptr || e == kWakeTexture) continue;
    TextureCell cell;
    ASSERT_TRUE(TextureCellOf(e, &cell)) << "entry " << e << " has no coordinates";
    EXPECT_GE(cell.u0, 0.0f);
    EXPECT_GE(cell.v0, 0.0f);
    EXPECT_LE(cell.u1, 255.0f);
    EXPECT_LE(cell.v1, 255.0f);
    EXPECT_LT(cell.u0, cell.u1);
    EXPECT_LT(cell.v0, cell.v1);
    if (e == 15 || e == 16) continue;  // both ends of the engine's nozzle use the whole circle
    byName[gTextureTable[e].name].push_back(cell);
  }
  for (const auto& [name, cells] : byName) {
    for (size_t i = 0; i < cells.size(); ++i) {
      for (size_t j = i + 1; j < cells.size(); ++j) {
        const bool apart = cells[i].u1 <= cells[j].u0 || cells[j].u1 <= cells[i].u0 ||
                           cells[i].v1 <= cells[j].v0 || cells[j].v1 <= cells[i].v0;
        EXPECT_TRUE(apart) << name << " cells " << i << " and " << j;
      }
    }
  }
  // The open water repeats across its cell; the tiles and the terrain mappings clamp.
  EXPECT_EQ(gTextureTable[224].clamp, 0u);
  TextureCell water;
  ASSERT_TRUE(TextureCellOf(224, &water));
  EXPECT_GT(water.u1, 256.0f);
  EXPECT_NE(gTextureTable[225].clamp, 0u);
  EXPECT_NE(gTextureTable[1].clamp, 0u);
  // The wake's v coordinates are the ones the overlay flush scrolls.
  EXPECT_EQ(GetTextureCoordTables(kWakeTexture).v, gWakeScroll);
}

TEST(TextureCells, OwnedTablesAreFreedWithTheGraphics) {
  ASSERT_TRUE(AllocateTextureCoordTables(119, 6));
  const TextureCoordTables t = GetTextureCoordTables(119);
  ASSERT_NE(t.u, nullptr);
  EXPECT_EQ(t.count, 6);
  EXPECT_EQ(gTextureTable[119].ownsTables, 1u);
  ReleaseOwnedTextureCoordTables();
  EXPECT_EQ(GetTextureCoordTables(119).u, nullptr);
  EXPECT_EQ(gTextureTable[119].ownsTables, 0u);
}

}  // namespace
