// The world scene over the generated theatre and standard databases of the game folder: loading,
// the light by the time of day, the sky objects under an overcast, the cloud puffs laid out the
// same for a cell whenever the camera comes back, and the ground clutter's turn.
#include "graphics/world_scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "fixtures/archive_fixture.h"
#include "fixtures/game_folder.h"
#include "fixtures/raster_fixture.h"
#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/model_renderer.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/overlay2d.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/shading.h"
#include "graphics/surface8.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "host/host.h"
#include "sim/unit_table.h"
#include "editor/place_table.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "platform/vector_math.h"

namespace {

using fixtures::GameFolder;

uint32_t Red(uint32_t c) { return c & 255; }
uint32_t Blue(uint32_t c) { return (c >> 16) & 255; }

class WorldSceneTest : public ::testing::Test {
 protected:
  void Load(uint32_t mode) {
    ASSERT_TRUE(trig_.ok());
    ASSERT_EQ(chdir(GameFolder().c_str()), 0) << GameFolder();
    ASSERT_TRUE(OpenArchive("VeskaDemo.Dat"));
    ASSERT_EQ(LoadTerrainMap(0), 1);
    ASSERT_EQ(InitFlightPalette(), 1);
    gRenderMode = mode;
    ASSERT_EQ(LoadWorldScene(640, 256, 12), 1);
  }
  void TearDown() override {
    UnloadWorldScene();
    UnloadAllObjectData();
    FreeFlightPalette();
    CloseArchive();
    gRenderMode = 0;
    gWorldScene = WorldSceneState{};
  }
  static View3D* View() { return gCameraSlots[0].view; }

  fixtures::LoadedTrigTables trig_;
};

TEST_F(WorldSceneTest, LoadsTheStandardModelsAndLocksItsSlots) {
  Load(0);
  const WorldSceneState& w = gWorldScene;
  EXPECT_NE(w.sky, nullptr);
  EXPECT_NE(w.earth, nullptr);
  EXPECT_NE(w.sunDay, nullptr);
  EXPECT_NE(w.sunNight, nullptr);
  for (Model* s : w.stars) EXPECT_NE(s, nullptr);
  for (Model* c : w.clouds) EXPECT_NE(c, nullptr);
  for (Model* h : w.clutter) ASSERT_NE(h, nullptr);
  for (const ModelPolygon* p : w.earthParts) ASSERT_NE(p, nullptr);
  // Every scene model stays out of the scene grid.
  for (Model* m : {w.sky, w.earth, w.sun, w.stars[0], w.clouds[0], w.clutter[0]}) {
    EXPECT_TRUE(m->flags & kModelInactive) << m->name;
  }
  std::set<int32_t> slots = {w.skySlots[0], w.skySlots[1], w.skySlots[2], w.fogSlot, w.cloudSlot};
  EXPECT_EQ(slots.size(), 5u);
  for (int32_t s : slots) {
    EXPECT_GE(s, kFirstFreeSlot);
    EXPECT_LE(s, kLastFreeSlot);
    EXPECT_EQ(gColourSlots[s].key, kFixedSlotKey) << s;
  }
  EXPECT_EQ(gFogColourSlot, w.fogSlot);
  EXPECT_EQ(w.splitHeight, w.cloudOrigin[0].y);
  const VertexSet* sky = w.sky->vertexSet;
  for (int32_t i = 0; i < sky->count; ++i) ASSERT_GE(sky->vertices[i].y, 0);
  EXPECT_EQ(w.discHalfSize, 500);
  EXPECT_EQ(w.glareHalfSize, 250);
  EXPECT_EQ(w.flares[0].right - w.flares[0].left, 2 * (640 * 60 / 1024 / 2));
  EXPECT_EQ(IsCameraSlotValid(0), 1);
  EXPECT_EQ(IsCameraSlotValid(1), 1);
  EXPECT_TRUE(SceneGridExists());
}

TEST_F(WorldSceneTest, LightByTimeOfDay) {
  Load(0);
  struct Case {
    int16_t hours, minutes;
    int32_t level, nightAlpha;
    uint32_t light;  // 0: a warm colour (more red than blue) is expected
  } cases[] = {
      {12, 0, 255, 0, kWhite}, {0, 0, 48, 255, 0xFF3F3F3Fu},
      {7, 0, 255, 0, kWhite},  {19, 0, 48, 255, 0xFF3F3F3Fu},
      {6, 0, -1, 0, 0},        {18, 0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    ResetTimeOfDay(c.hours, c.minutes, 0);
    UpdateSunAndLight(true);
    const WorldSceneState& w = gWorldScene;
    SCOPED_TRACE(c.hours);
    if (c.level >= 0) {
      EXPECT_EQ(w.lightLevel, c.level);
    } else {
      EXPECT_GT(w.lightLevel, 240);  // sunrise and sunset: the sun on the horizon
    }
    EXPECT_EQ(w.nightAlpha, c.nightAlpha);
    EXPECT_EQ(int32_t(w.sunNight->colour1 >> 24), c.nightAlpha);
    if (c.light != 0) {
      EXPECT_EQ(w.lightColour, c.light);
    } else {
      EXPECT_GT(Red(w.lightColour), Blue(w.lightColour));
      EXPECT_NE(w.skyBase, kDaylight);  // the sky takes the sunset colour
    }
  }
  // Noon: the sun straight up and the day part opaque; midnight: straight down.
  ResetTimeOfDay(12, 0, 0);
  UpdateSunAndLight(true);
  EXPECT_EQ(gWorldScene.sunDirection[1], 16384);
  EXPECT_EQ(int32_t(gWorldScene.sunDay->colour1 >> 24), 255);
  ResetTimeOfDay(0, 0, 0);
  UpdateSunAndLight(true);
  EXPECT_EQ(gWorldScene.sunDirection[1], -16384);
  EXPECT_EQ(int32_t(gWorldScene.sunDay->colour1 >> 24), 0);
}

// Every part of the software sky dome, the cap included, darkens from noon through the
// twilight to midnight, and the same on the evening side: the colour each is drawn in, read from
// the palette slot the renderer gave it.
TEST_F(WorldSceneTest, EverySkyBandFollowsTheTimeOfDay) {
  Load(0);
  SetVisibility(16, 14);
  SetSceneDetailMode(1, 2);
  Model* sky = gWorldScene.sky;
  // On the ground, looking north and well up, so that the cap is in view.
  SetViewPosition(View(), Vector3{100 << 21, 30000, 100 << 21});
  SetViewAngles(View(), Angles3{0, 8192, 0});
  sky->position = Vector3{100 << 21, 0, 100 << 21};  // where the scene draws it
  const auto brightness = [&](int16_t hours, int16_t minutes, int32_t group) {
    ResetTimeOfDay(hours, minutes, 0);
    UpdateSunAndLight(true);
    UpdateSkyColours();
    sky->flags &= uint16_t(~kModelInactive);
    EXPECT_EQ(DrawModelSoftware(0, View(), sky), 1);
    sky->flags |= kModelInactive;
    const ModelPolygon* p = FindPolygonGroup(sky, group);
    EXPECT_NE(p, nullptr);
    const uint32_t c = gColourSlots[p->paletteColour].colour;
    return int32_t(Red(c) + ((c >> 8) & 255) + Blue(c));
  };
  struct Case {
    int16_t hours, minutes;
    const char* name;
  } twilight[] = {{5, 45, "dawn"}, {18, 15, "dusk"}};
  for (int32_t group = 0; group <= 3; ++group) {
    SCOPED_TRACE(group);
    const int32_t noon = brightness(12, 0, group);
    const int32_t midnight = brightness(0, 0, group);
    EXPECT_LT(midnight * 3, noon) << "the sky stays bright at midnight";
    for (const Case& c : twilight) {
      const int32_t between = brightness(c.hours, c.minutes, group);
      EXPECT_LT(between, noon) << c.name;
      EXPECT_GT(between, midnight) << c.name;
    }
  }
}

// The software earth beyond the terrain: its bands (groups 4-18, the farthest first) fade into
// the fog the more, the farther they lie, and the band reaching the horizon takes the fog colour
// itself, close to the sky's lowest band, so that the earth meets the sky without a dark rim.
TEST_F(WorldSceneTest, EarthBandsFogMoreWithDistanceAndMeetTheHaze) {
  Load(0);
  SetVisibility(16, 14);
  SetSceneDetailMode(1, 2);
  const auto apart = [](uint32_t a, uint32_t b) {
    int32_t sum = 0;
    for (int32_t shift = 0; shift < 24; shift += 8) {
      sum += std::abs(int32_t((a >> shift) & 255) - int32_t((b >> shift) & 255));
    }
    return sum;
  };
  struct Case {
    int16_t hours;
    int32_t height;
  } cases[] = {{12, 30000}, {12, 300000}, {12, 3000000}, {0, 300000}, {6, 300000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hours) + "h at " + std::to_string(c.height));
    SetViewPosition(View(), Vector3{100 << 21, c.height, 100 << 21});
    ResetTimeOfDay(c.hours, 0, 0);
    UpdateSunAndLight(true);
    UpdateSkyColours();
    const uint32_t fog = gSceneLighting.fogColour;
    int32_t farther = 0;  // distance from the fog of the band beyond
    for (int32_t n = 0; n < kEarthParts; ++n) {
      const ModelPolygon* p = FindPolygonGroup(gWorldScene.earth, 4 + n);
      ASSERT_NE(p, nullptr);
      const int32_t d = apart(p->colour2, fog);
      // A whole blend leaves each channel within one step of the fog colour.
      if (n == 0) {
        EXPECT_LE(d, 3) << "the horizon band is not the haze";
      }
      EXPECT_GE(d, farther) << "band " << n << " is fogged more than the band beyond it";
      farther = d;
    }
    if (c.height < 1000000) {
      EXPECT_GT(farther, 8) << "the nearest band is fogged away";
    }
    const uint32_t horizonSky = gColourSlots[gWorldScene.skySlots[0]].colour;
    EXPECT_LT(apart(fog, horizonSky), 3 * 40) << "the haze is far from the sky's lowest band";
  }
}

TEST_F(WorldSceneTest, SunModelDiscStandsWhereTheSunDirectionPoints) {
  Load(0);
  const WorldSceneState& w = gWorldScene;
  for (int16_t hours : {0, 6, 9, 12, 15, 18, 21}) {
    ResetTimeOfDay(hours, 0, 0);
    UpdateSunAndLight(true);
    ASSERT_NE(w.sun->orientation, nullptr);
    Matrix3 m;
    BuildRotationMatrix(&m, w.sun->orientation->angles);
    // The centre of the day disc in the world frame, against the sun direction.
    const ModelPolygon* day = w.sunDay;
    int64_t c[3] = {0, 0, 0};
    for (int32_t k = 0; k < day->vertexCount; ++k) {
      const ModelVertex& v = w.sun->vertexSet->vertices[day->references[k] / kVertexBytes];
      const int64_t body[3] = {v.x, v.y, v.z};
      for (int32_t i = 0; i < 3; ++i) {
        c[i] += (m.m[i][0] * body[0] + m.m[i][1] * body[1] + m.m[i][2] * body[2]) >> 14;
      }
    }
    const double length =
        std::sqrt(double(c[0]) * c[0] + double(c[1]) * c[1] + double(c[2]) * c[2]);
    const double dot = (c[0] * double(w.sunDirection[0]) + c[1] * double(w.sunDirection[1]) +
                        c[2] * double(w.sunDirection[2])) /
                       (length * 16384.0);
    EXPECT_GT(dot, 0.99) << hours;
  }
}

TEST_F(WorldSceneTest, OvercastNeverShowsStarsOrCloudTilesInSoftwareMode) {
  Load(0);
  ResetTimeOfDay(0, 0, 0);
  UpdateSunAndLight(true);
  for (int32_t flags : {1, 1 | 16, 1 | 16 | 32}) {
    SetVisibility(flags, 14);
    for (int32_t height : {1000, 1200000, 30000000, 2000000000}) {
      SetViewPosition(View(), Vector3{100 << 21, height, 100 << 21});
      UpdateSkyColours();
      EXPECT_EQ(gWorldScene.skyObjects, 0) << flags << " " << height;
    }
  }
  // Without the overcast the clouds-and-stars option shows them above the (zero) cloud base.
  SetVisibility(16, 14);
  UpdateSkyColours();
  EXPECT_EQ(gWorldScene.skyObjects, 1);
  SetVisibility(0, 14);
  UpdateSkyColours();
  EXPECT_EQ(gWorldScene.skyObjects, 0);
}

TEST_F(WorldSceneTest, CloudPuffsAreTheSameEachTimeTheCameraReturnsToACell) {
  Load(2);
  ResetTimeOfDay(12, 0, 0);
  UpdateSunAndLight(true);
  SetVisibility(16, 14);
  for (Model* p : gWorldScene.puffs) ASSERT_NE(p, nullptr);
  const auto layout = [] {
    std::vector<int32_t> values;
    for (const Model* p : gWorldScene.puffs) {
      values.insert(values.end(), {p->position.x, p->position.y, p->position.z, p->radius});
    }
    return values;
  };
  SetViewPosition(View(), Vector3{100 << 21, 600000, 100 << 21});
  UpdateCloudPuffs(true);
  const std::vector<int32_t> first = layout();
  for (const Model* p : gWorldScene.puffs) {
    EXPECT_GE(p->position.y, 504000 - 4 * 12000);
    EXPECT_GE(p->radius, int32_t(0.7 * 30 * 12000));
    EXPECT_LE(p->radius, int32_t(0.7 * 70 * 12000));
  }
  // Another cell lays the puffs out anew; back in the first cell they are as they were.
  SetViewPosition(View(), Vector3{(100 << 21) + 3 * 0x2000000, 600000, 100 << 21});
  UpdateCloudPuffs(true);
  EXPECT_NE(layout(), first);
  // Laying the puffs out leaves the generator the rest of the flight shares where it was.
  LibrarySeedRandom(77);
  const int32_t next = LibraryRandom();
  LibrarySeedRandom(77);
  SetViewPosition(View(), Vector3{(100 << 21) + 12345, 600000, (100 << 21) + 5000});
  UpdateCloudPuffs(true);
  EXPECT_EQ(layout(), first);
  EXPECT_EQ(LibraryRandom(), next);
}

TEST_F(WorldSceneTest, StaticClutterHolderDrawnAtItsTurnKeepsItsPlace) {
  Load(0);
  SetNightLights(1);
  SetViewPosition(View(), Vector3{100 << 21, 300000, 100 << 21});
  Model* holder = gWorldScene.clutter[5];
  gWorldScene.clutterTurn = 4;
  holder->flags |= kModelDrawnThisFrame;
  holder->position = {1, 2, 3};
  UpdateGroundClutter();
  EXPECT_EQ(gWorldScene.clutterTurn, 5);
  EXPECT_FALSE(holder->flags & kModelDrawnThisFrame);
  EXPECT_EQ(holder->position.x, 1);
  EXPECT_EQ(holder->position.z, 3);
  // At its next turn it is placed afresh (or made inactive where no shape fits the ground).
  gWorldScene.clutterTurn = 4;
  UpdateGroundClutter();
  EXPECT_TRUE(holder->position.x != 1 || (holder->flags & kModelInactive));
  // Night lights off: every holder is inactive and out of the grid.
  SetNightLights(0);
  for (const Model* h : gWorldScene.clutter) {
    EXPECT_TRUE(h->flags & kModelInactive);
    EXPECT_FALSE(h->flags & kModelInSceneGrid);
  }
}

// Clutter sent over every airbase of the theatre from every side lands only on open ground: never
// on an object (runway, taxiway, base, road, bridge), the hard ground of an airbase or water.
TEST_F(WorldSceneTest, ClutterNeverStandsOnHardGroundOrWater) {
  Load(0);
  ASSERT_EQ(LoadObjectDatabase("TDB000"), 1);
  SetNightLights(1);
  View3D* view = View();
  int placed = 0, refused = 0;
  for (const TheatrePlace& place : kTheatrePlaces) {
    if (place.type != PlaceType::Airbase) continue;
    SCOPED_TRACE(place.name);
    const int64_t bx = int64_t(place.xFeet) * 120, bz = int64_t(place.zFeet) * 120;
    for (int32_t side = 0; side < 8; ++side) {
      const uint16_t heading = uint16_t(side * 8192);
      view->heading = heading;
      view->pitch = 0;
      for (int32_t along = -4; along <= 4; ++along) {
        // The clutter target lies 2,400,000 ahead: stand back that far (more or less) from the base.
        const int64_t back = 2400000 + along * 150000;
        SetViewPosition(view, Vector3{int32_t(bx - back * FixedSin(heading) / 16384), 300000,
                                      int32_t(bz - back * FixedCos(heading) / 16384)});
        for (int32_t turn = 0; turn < 64; ++turn) {
          gStepRandom1 = (turn % 16 - 8) * 1200;  // about two degrees either way
          gStepRandom2 = 0;
          UpdateGroundClutter();
          const Model* h = gWorldScene.clutter[gWorldScene.clutterTurn];
          if (h == nullptr) continue;
          if (h->flags & kModelInactive) {
            ++refused;
            continue;
          }
          ++placed;
          ResetHeightQuery();
          const uint16_t kind =
              GetGroundHeightWithObjects(Vector3{h->position.x, 6336000, h->position.z}, nullptr);
          EXPECT_EQ(gHeightQueryModel, nullptr) << "on an object at " << h->position.x << ", " << h->position.z;
          EXPECT_NE(kind, 0) << "on hard ground at " << h->position.x << ", " << h->position.z;
          EXPECT_NE(kind, kSurfaceWater) << "on water at " << h->position.x << ", " << h->position.z;
        }
      }
    }
  }
  EXPECT_GT(placed, 100);   // open ground round the bases has its trees and houses
  EXPECT_GT(refused, 100);  // and the bases themselves turned many away
  gStepRandom1 = gStepRandom2 = 0;
}

TEST_F(WorldSceneTest, BillboardGeometry) {
  Load(0);
  Model* b = CreateBillboard(1000, 400, 125);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->modelClass, 7);
  EXPECT_EQ(b->radius, 700);
  EXPECT_EQ(gWorldScene.sky->next, b);
  const ModelVertex* v = b->vertexSet->vertices;
  EXPECT_EQ(v[0].x, 500);
  EXPECT_EQ(v[0].y, 200);
  EXPECT_EQ(v[2].x, -500);
  EXPECT_EQ(v[2].y, -200);
  EXPECT_EQ(b->root->texture, 125);
  EXPECT_EQ(b->root->vertexCount, 4);
  SetBillboardSize(b, 300, 900);
  EXPECT_EQ(b->radius, 630);
}

TEST(WeaponVideoBackground, GreenByLightLevelAndTheMarkRemoved) {
  View3D view{};
  struct Case {
    int32_t mode, level, centre;  // centre -1: left as it was (no fill)
  } cases[] = {{0, 255, 252}, {0, 192, 252}, {0, 191, 251}, {0, 100, 250}, {0, 48, 250},
               {1, 255, -1}};
  for (const Case& c : cases) {
    fixtures::RasterFrame frame(64, 48);
    Viewport* viewport = frame.NewViewport(64, 48);
    ASSERT_NE(viewport, nullptr);
    SetViewportClearLines(viewport, 48);
    gCameraSlots[1].view = &view;
    gCameraSlots[1].viewport = viewport;
    gWorldScene.lightLevel = c.level;
    ClearViewBackground(1, c.mode);
    FlushViewport(viewport);
    EXPECT_EQ(frame.at(32, 24), c.centre < 0 ? 0 : c.centre) << c.level;
    EXPECT_EQ(frame.at(0, 47), c.centre < 0 ? 0 : c.centre) << c.level;
    EXPECT_EQ(view.flags, 0);
  }
  gCameraSlots[1] = CameraSlot{};
  gWorldScene = WorldSceneState{};
}

// Whole frames of the software mode: a low pass over the coast at noon and at night, 320 x 200
// in the corner of the display, against the golden images in golden/. The software path is
// integer throughout, so the frames are compared exactly, colour for colour. With
// VESKA_UPDATE_GOLDEN=1 the test writes the frames it rendered as the new golden images
// instead; a frame that differs is written beside the test program as <name>.actual.txt.
//
// Image files are text: "frame <width> <height>", "colours <n>", n lines of RRGGBB, then one
// line per row of runs "<count>x<colour number>" separated by spaces.
constexpr int32_t kFrameWidth = 320;
constexpr int32_t kFrameHeight = 200;

struct Frame {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB per pixel, rows from the top
  uint32_t at(int32_t x, int32_t y) const { return rgb[size_t(y) * width + x]; }
};

std::string EncodeFrame(const Frame& f) {
  std::vector<uint32_t> colours;
  std::map<uint32_t, int32_t> number;
  for (uint32_t c : f.rgb) {
    if (number.emplace(c, int32_t(colours.size())).second) colours.push_back(c);
  }
  std::ostringstream out;
  out << "frame " << f.width << " " << f.height << "\ncolours " << colours.size() << "\n";
  char hex[8];
  for (uint32_t c : colours) {
    std::snprintf(hex, sizeof hex, "%06X", c);
    out << hex << "\n";
  }
  for (int32_t y = 0; y < f.height; ++y) {
    for (int32_t x = 0; x < f.width;) {
      int32_t run = 1;
      while (x + run < f.width && f.at(x + run, y) == f.at(x, y)) ++run;
      out << (x > 0 ? " " : "") << run << "x" << number[f.at(x, y)];
      x += run;
    }
    out << "\n";
  }
  return out.str();
}

// The frame of an image file, or an empty frame when the file is missing or malformed.
Frame DecodeFrame(const std::string& text) {
  Frame f;
  std::istringstream in(text);
  std::string word;
  size_t count = 0;
  if (!(in >> word >> f.width >> f.height) || word != "frame" || f.width <= 0 || f.height <= 0 ||
      f.width > 4096 || f.height > 4096 || !(in >> word >> count) || word != "colours" ||
      count > size_t(f.width) * f.height) {
    return Frame{};
  }
  std::vector<uint32_t> colours(count);
  for (uint32_t& c : colours) {
    if (!(in >> word) || word.size() != 6) return Frame{};
    c = uint32_t(std::strtoul(word.c_str(), nullptr, 16));
  }
  for (int32_t y = 0; y < f.height; ++y) {
    int32_t x = 0;
    while (x < f.width) {
      int32_t run = 0;
      char times = 0;
      size_t colour = 0;
      if (!(in >> run >> times >> colour) || times != 'x' || run <= 0 || run > f.width - x ||
          colour >= count) {
        return Frame{};
      }
      f.rgb.insert(f.rgb.end(), size_t(run), colours[colour]);
      x += run;
    }
  }
  return f;
}

std::string GoldenPath(const std::string& name) {
  const std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/')) + "/golden/" + name + ".txt";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

int32_t Brightness(uint32_t rgb) {
  return int32_t(((rgb >> 16) & 255) + ((rgb >> 8) & 255) + (rgb & 255)) / 3;
}

// The frame against its golden image; with VESKA_UPDATE_GOLDEN=1 the frame becomes the image.
void ExpectMatchesGolden(const Frame& frame, const std::string& name) {
  const std::string path = GoldenPath(name);
  const char* update = std::getenv("VESKA_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    WriteText(path, EncodeFrame(frame));
    std::printf("wrote %s\n", path.c_str());
    return;
  }
  const Frame golden = DecodeFrame(ReadText(path));
  ASSERT_EQ(golden.width, frame.width) << path << " is missing or unreadable";
  ASSERT_EQ(golden.height, frame.height) << path;
  int32_t differing = 0, firstX = -1, firstY = -1;
  for (int32_t y = 0; y < frame.height; ++y) {
    for (int32_t x = 0; x < frame.width; ++x) {
      if (frame.at(x, y) == golden.at(x, y)) continue;
      if (differing++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  if (differing > 0) {
    WriteText(name + ".actual.txt", EncodeFrame(frame));
    ADD_FAILURE() << name << ": " << differing << " pixels differ from " << path
                  << ", the first at (" << firstX << ", " << firstY << "); the frame rendered"
                  << " is in " << name << ".actual.txt (VESKA_UPDATE_GOLDEN=1 accepts it)";
  }
}

class WorldSceneFrameTest : public WorldSceneTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::Init(host::Backend::Headless));
  }
  void TearDown() override {
    if (viewport_ != nullptr) DestroyViewport(viewport_);
    WorldSceneTest::TearDown();
    CloseDirectDraw();
    host::Shutdown();
  }
  // The software display and the world scene for a 320 x 200 view in the display's corner, with
  // clouds and stars, all the sky bands, and no ground clutter.
  void Open() {
    uint32_t w = 640, h = 480;
    ASSERT_EQ(OpenDirectDrawDisplay(w, h, 1), 1);
    ASSERT_TRUE(trig_.ok());
    ASSERT_EQ(chdir(GameFolder().c_str()), 0) << GameFolder();
    ASSERT_TRUE(OpenArchive("VeskaDemo.Dat"));
    ASSERT_EQ(LoadTerrainMap(0), 1);
    ASSERT_EQ(InitFlightPalette(), 1);
    gRenderMode = 0;
    ASSERT_EQ(LoadWorldScene(kFrameWidth, 256, 12), 1);
    SetVisibility(16, 14);
    SetSceneDetailMode(1, 2);
    SetNightLights(0);
    viewport_ = CreateViewport(20000, int32_t(gFramePitch), 0, 0, kFrameWidth, kFrameHeight);
    ASSERT_NE(viewport_, nullptr);
    SetViewportClearLines(viewport_, kFrameHeight);
    ASSERT_EQ(AttachViewportToCamera(0, viewport_), 1);
  }
  // A cell of sea two cells from land, and the direction (+1 or -1 along x) of the land.
  static void FindCoast(int32_t* ix, int32_t* iz, int32_t* towardsLand) {
    for (int32_t r = 0; r < 128; ++r) {
      for (int32_t x = 128 - r; x <= 128 + r; ++x) {
        for (int32_t z : {128 - r, 128 + r}) {
          for (int32_t d : {1, -1}) {
            if (TerrainCellAt(x, z).cornerRoot < 15 &&
                TerrainCellAt(x + 2 * d, z).cornerRoot > 40) {
              *ix = x;
              *iz = z;
              *towardsLand = d;
              return;
            }
          }
        }
      }
    }
    *ix = *iz = -1;
  }
  // 1,700 feet over the water a cell off the coast, looking a little down at the beach and the
  // hill behind it, or out to sea.
  void LookAtTheCoast(bool outToSea) {
    int32_t ix = -1, iz = -1, towardsLand = 1;
    FindCoast(&ix, &iz, &towardsLand);
    ASSERT_GE(ix, 0) << "no coast in the theatre";
    SetViewPosition(View(), Vector3{(ix - towardsLand) << 21, 200000, (iz << 21) + 0x100000});
    const uint16_t landwards = uint16_t(towardsLand > 0 ? 13000 : 65536 - 13000);
    SetViewAngles(View(), Angles3{0, uint16_t(65536 - 900),
                                  uint16_t(outToSea ? landwards + 32768 : landwards)});
  }
  // Renders frames at the hour, as the flight does (update, scan, one flush each), until the
  // palette has no commit pending, so that the committed colours are those of the last frame's
  // pixels; a flush with nothing scanned would show the background only. The frame's colours
  // are taken through the committed palette.
  void Render(int16_t hours, Frame* out) {
    ResetTimeOfDay(hours, 0, 0);
    UpdateWorldScene();
    ResetWorldScene();
    for (int32_t frame = 0; frame < 8 && (frame == 0 || GetCommitCountdown() >= 0); ++frame) {
      if (frame > 0) UpdateWorldScene();
      RenderSceneSoftware(0);
      FlushViewport(viewport_);
    }
    ASSERT_LT(GetCommitCountdown(), 0) << "the palette never settles";
    const uint8_t* p = LockFrameSurface();
    ASSERT_NE(p, nullptr);
    background_ = SetViewportBackground(viewport_, -1);
    out->width = kFrameWidth;
    out->height = kFrameHeight;
    out->rgb.clear();
    indices_.clear();
    for (int32_t y = 0; y < kFrameHeight; ++y) {
      for (int32_t x = 0; x < kFrameWidth; ++x) {
        const uint8_t i = p[size_t(y) * gFramePitch + x];
        const uint16_t* c = GetCommittedColour(i);
        out->rgb.push_back(uint32_t(c[0] >> 8) << 16 | uint32_t(c[1] >> 8) << 8 | (c[2] >> 8));
        indices_.push_back(i);
      }
    }
    UnlockFrameSurface();
  }
  // Mean brightness of the rows [top, bottom), and the share of them at the background index.
  double MeanBrightness(const Frame& f, int32_t top, int32_t bottom) const {
    double sum = 0;
    for (int32_t y = top; y < bottom; ++y) {
      for (int32_t x = 0; x < f.width; ++x) sum += Brightness(f.at(x, y));
    }
    return sum / (double(bottom - top) * f.width);
  }
  double BackgroundShare(int32_t top, int32_t bottom) const {
    int32_t n = 0;
    for (int32_t y = top; y < bottom; ++y) {
      for (int32_t x = 0; x < kFrameWidth; ++x) n += indices_[size_t(y) * kFrameWidth + x] == background_;
    }
    return double(n) / (double(bottom - top) * kFrameWidth);
  }
  Viewport* viewport_ = nullptr;
  std::vector<uint8_t> indices_;
  int32_t background_ = -1;
};

TEST_F(WorldSceneFrameTest, LowPassOverTheCoastAtNoonAndAtNight) {
  Open();
  LookAtTheCoast(false);
  Frame noon;
  Render(12, &noon);
  constexpr int32_t kQuarter = kFrameHeight / 4;
  EXPECT_LT(BackgroundShare(3 * kQuarter, kFrameHeight), 0.5) << "the ground is not drawn";
  EXPECT_GT(MeanBrightness(noon, 0, kQuarter), 60.0) << "the noon sky is dark";
  ExpectMatchesGolden(noon, "coast_noon");
  // Turned out to sea: no tile is drawn for the cells under water, the earth model shows there.
  LookAtTheCoast(true);
  Frame sea;
  Render(12, &sea);
  EXPECT_LT(BackgroundShare(3 * kQuarter, kFrameHeight), 0.05) << "the sea is not drawn";
  LookAtTheCoast(false);
  Frame night;
  Render(0, &night);
  EXPECT_LT(MeanBrightness(night, 0, kQuarter), MeanBrightness(noon, 0, kQuarter) * 0.6);
  EXPECT_LT(MeanBrightness(night, 3 * kQuarter, kFrameHeight),
            MeanBrightness(noon, 3 * kQuarter, kFrameHeight) * 0.8);
  ExpectMatchesGolden(night, "coast_night");
}

// The sky and the earth cover the whole view at every detail level: a band hidden by the
// detail setting leaves the band beyond it showing, and nothing stays unpainted (colour 0,
// black, which nothing in a noon frame is).
TEST_F(WorldSceneFrameTest, NoHoleInTheSkyOrTheEarthAtAnyDetail) {
  Open();
  for (bool outToSea : {false, true}) {
    for (int32_t detail = 0; detail <= 2; ++detail) {
      SCOPED_TRACE(std::to_string(detail) + (outToSea ? " out to sea" : " at the coast"));
      SetSceneDetailMode(1, detail);
      LookAtTheCoast(outToSea);
      Frame f;
      Render(12, &f);
      int32_t unpainted = 0;
      for (uint8_t i : indices_) unpainted += i == 0;
      EXPECT_EQ(unpainted, 0);
    }
  }
}

}  // namespace
