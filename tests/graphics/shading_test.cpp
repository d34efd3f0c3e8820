// Light, tint, fog and haze: tables of inputs and the colours and amounts they must give.
#include <gtest/gtest.h>

#include "fixtures/archive_fixture.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/shading.h"

namespace {

constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

class Shading : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gSceneLighting;
    savedMode_ = gRenderMode;
    gRenderMode = 1;
    ASSERT_TRUE(trig_.ok());
    SetSceneLight(ShortVector3{0, 16384, 0}, 255, 0);
    SetSceneFog(Rgba(255, 255, 255), 0, INT32_MAX);
  }
  void TearDown() override {
    gSceneLighting = saved_;
    gRenderMode = savedMode_;
  }
  // A model at height y with the given flags, lit for drawing at `distance`.
  void Prepare(int32_t y, int32_t distance = 0, uint16_t flags = 0) {
    model_ = Model{};
    model_.flags = flags;
    model_.position = Vector3{0, y, 0};
    PrepareModelLighting(&model_, distance);
  }
  static ModelPolygon Polygon(uint32_t colour, uint8_t flags, int16_t ny, int16_t nx = 0) {
    ModelPolygon p{};
    p.flags = flags;
    p.colour1 = colour;
    p.normal[0] = nx;
    p.normal[1] = ny;
    return p;
  }

  fixtures::LoadedTrigTables trig_;
  SceneLighting saved_;
  uint32_t savedMode_;
  Model model_;
};

TEST_F(Shading, IntensityIsHalfLightAlongTheSurfaceAndNeverBelowTheLeastLight) {
  Prepare(0);
  struct Case {
    int16_t nx, ny;
    bool behind;
    int32_t intensity;
  } cases[] = {
      {0, 16384, false, 16384},   // facing the light
      {16384, 0, false, 8192},    // edge on
      {0, 8192, false, 12288},
      {0, -16384, false, kLeastLightIntensity},  // facing away: the least light
      {0, -16384, true, 16384},   // seen from behind: the back face is the lit one
      {0, 16384, true, kLeastLightIntensity},
      {0, -15000, false, kLeastLightIntensity},  // nearly away: still the least light
      {0, -8192, false, 4096},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LightIntensity(c.nx, c.ny, 0, c.behind), c.intensity) << c.nx << "," << c.ny;
  }
}

TEST_F(Shading, FlatColourByLightTintTextureAndFog) {
  const uint32_t base = Rgba(200, 100, 40);
  struct Case {
    const char* what;
    uint32_t colour;
    uint8_t flags;
    uint8_t texture;
    int16_t ny, nx;
    int32_t level, tint;
    uint32_t mode;
    int32_t hazeHeight;  // 100,000 puts the model (at 200,000) in full haze
    uint32_t expected;
  } cases[] = {
      {"edge-on at level 128", base, kPolygonLit, 0, 0, 16384, 128, 0, 1, 0, Rgba(50, 25, 10)},
      {"full light", base, kPolygonLit, 0, 16384, 0, 255, 0, 1, 0, Rgba(199, 99, 39)},
      // A sixteenth of the light: dim, not black.
      {"turned away", base, kPolygonLit, 0, -16384, 0, 255, 0, 1, 0, Rgba(12, 6, 2)},
      {"alpha kept", Rgba(200, 100, 40, 90), kPolygonLit, 0, 0, 16384, 128, 0, 1, 0,
       Rgba(50, 25, 10, 90)},
      {"warm tint", base, kPolygonLit, 0, 0, 16384, 128, 128, 1, 0, Rgba(38, 19, 5)},
      {"night tint", base, kPolygonLit, 0, 0, 16384, 128, -128, 1, 0, Rgba(51, 56, 132)},
      {"unlit keeps its colour and takes no tint", base, 0, 0, 0, 16384, 128, -128, 1, 0, base},
      {"textured: white with colour 1's alpha", Rgba(1, 2, 3, 77), kPolygonTextured, 5, 0, 0, 128,
       0, 1, 0, Rgba(255, 255, 255, 77)},
      {"textured flag without a texture", base, kPolygonTextured, 0, 0, 0, 128, 0, 1, 0, base},
      // The 8-bit form draws no texture: white there would paint every textured model pale.
      {"textured in the software mode keeps colour 1", Rgba(1, 2, 3, 77), kPolygonTextured, 5, 0,
       0, 128, 0, 0, 0, Rgba(1, 2, 3, 77)},
      {"software mode fogs", base, kPolygonLit, 0, 0, 16384, 128, 0, 0, 100000,
       Rgba(254, 254, 254)},
      {"the 3D modes do not", base, kPolygonLit, 0, 0, 16384, 128, 0, 2, 100000,
       Rgba(50, 25, 10)},
  };
  for (const Case& c : cases) {
    gRenderMode = c.mode;
    SetSceneLight(ShortVector3{0, 16384, 0}, c.level, c.tint);
    SetSceneFog(Rgba(255, 255, 255), c.hazeHeight, INT32_MAX);
    Prepare(200000);
    ModelPolygon p = Polygon(c.colour, c.flags, c.ny, c.nx);
    p.texture = c.texture;
    ShadePolygonFlat(&p, c.mode != 0);
    EXPECT_EQ(p.colour2, c.expected) << c.what;
  }
}

TEST_F(Shading, FogGrowsWithDistanceFadesWithHeightAndAddsTheHaze) {
  // Range 2^26: fog divisor 64 x 1,024, so f = (d >> 16) x (d >> 20) / 256.
  struct Case {
    int32_t haze, y, distance, amount;
  } cases[] = {
      {0, 0, 1 << 25, 64},
      {0, 4800000, 1 << 25, 32},
      {0, 9600000, 1 << 25, 0},           // at the fog ceiling and above: none
      {0, 12000000, 1 << 26, 0},
      {0, 0, 1 << 26, 255},               // 256 is capped
      {0, 0, INT32_MAX, 255},             // products past 32 bits
      {0, 9000000, 2024 << 16, 63},       // f x y past 32 bits: 996 - 933
      {100000, 39999, 0, 0},
      {100000, 40000, 0, 0},
      {100000, 70000, 0, 128},
      {100000, 100000, 0, 255},
      {100000, 70000, 1 << 25, 64 + 128},  // distance fog and haze add
      {-100000, 30000, 0, 255},            // a negative height: hazy below
      {-100000, 70000, 0, 128},
      {-100000, 100000, 0, 0},
  };
  for (const Case& c : cases) {
    SetSceneFog(Rgba(255, 255, 255), c.haze, 1 << 26);
    Prepare(c.y, c.distance);
    EXPECT_EQ(gSceneLighting.fogAmount, c.amount)
        << "haze " << c.haze << " height " << c.y << " distance " << c.distance;
  }
  SetSceneFog(0, 0, 0);
  EXPECT_EQ(gSceneLighting.fogDivisor, 1);
}

TEST_F(Shading, ModelLightComesFromTheSceneUnlessSelfLitAndTurnsWithTheModel) {
  SetSceneLight(ShortVector3{16384, 0, 0}, 90, 40);
  Prepare(0);
  EXPECT_EQ(gSceneLighting.modelLightLevel, 90);
  EXPECT_EQ(gSceneLighting.modelTint, 40);
  EXPECT_EQ(LightIntensity(16384, 0, 0, false), 16384);

  Prepare(0, 0, kModelSelfLit);
  EXPECT_EQ(gSceneLighting.modelLightLevel, 200);
  EXPECT_EQ(gSceneLighting.modelTint, 0);
  EXPECT_EQ(LightIntensity(0, 16384, 0, false), 16384);

  // A model turned a quarter about the vertical sees the light along its own z axis.
  ModelOrientation turned{};
  turned.angles = Angles3{0, 0, 16384};
  Model m{};
  m.orientation = &turned;
  PrepareModelLighting(&m, 0);
  EXPECT_EQ(LightIntensity(16384, 0, 0, false), 8192);
  EXPECT_EQ(LightIntensity(0, 0, 16384, false), 16384);
}

TEST_F(Shading, VertexColoursFollowTheVertexNormalsWithAHighlight) {
  const ShortVector3 normals[4] = {{0, 16384, 0}, {16384, 0, 0}, {0, -16384, 0}, {0, 0, 0}};
  ModelPolygon p = Polygon(Rgba(200, 100, 40), kPolygonLit, 0);
  uint16_t refs[3] = {0, 12, 24};
  p.references = refs;
  p.vertexCount = 3;
  Prepare(0);
  uint32_t colours[3];
  ShadePolygonVertices(colours, normals, &p);
  EXPECT_EQ(colours[0], Rgba(206, 118, 66));  // full light: towards white by 32
  EXPECT_EQ(colours[1], Rgba(99, 49, 19));    // edge on: no highlight
  EXPECT_EQ(colours[2], Rgba(12, 6, 2));     // turned away: the least light

  // A translucent surface in full light turns nearly white and less transparent.
  p.colour1 = Rgba(200, 100, 40, 128);
  ShadePolygonVertices(colours, normals, &p);
  EXPECT_EQ(colours[0], Rgba(254, 254, 254, 179));

  // Unlit: every vertex the base colour; no fog in any mode.
  gRenderMode = 0;
  SetSceneFog(Rgba(255, 255, 255), 100000, INT32_MAX);
  Prepare(200000);
  p.flags = 0;
  ShadePolygonVertices(colours, normals, &p);
  for (uint32_t c : colours) EXPECT_EQ(c, Rgba(200, 100, 40, 128));
}

TEST_F(Shading, EffectColoursFadeWithDistanceThenFog) {
  ASSERT_EQ(InitFlightPalette(), 1);
  const uint32_t colour = Rgba(200, 100, 40);
  struct Case {
    int32_t distance;
    int32_t haze;  // 100,000 gives fog amount 255 at the model height used
    uint32_t expected;
  } cases[] = {
      {0, 0, Rgba(199, 99, 39)},
      {12672000, 0, Rgba(100, 50, 20)},  // half way; distance x 255 passes 32 bits
      {25344000, 0, Rgba(0, 0, 0)},
      {40000000, 0, Rgba(0, 0, 0)},
      {25344000, 100000, Rgba(254, 254, 254)},  // fogged black
  };
  for (const Case& c : cases) {
    SetSceneFog(Rgba(255, 255, 255), c.haze, INT32_MAX);
    Prepare(200000);
    const int32_t slot = ShadeEffectByDistance(c.distance, 0, colour);
    ASSERT_GE(slot, kFirstFreeSlot);
    ASSERT_LE(slot, kLastFreeSlot);
    // Black shares any slot never coloured: the alpha of a slot is not part of its key.
    EXPECT_EQ(gColourSlots[slot].colour & 0xFFFFFF, c.expected & 0xFFFFFF) << c.distance;
  }
  FreeFlightPalette();
}

TEST_F(Shading, LightLevelDarkensToOpaqueBlack) {
  SetSceneLight(ShortVector3{0, 16384, 0}, 128, 0);
  EXPECT_EQ(ShadeByLightLevel(Rgba(200, 100, 40, 30)), Rgba(100, 50, 20));
  SetSceneLight(ShortVector3{0, 16384, 0}, 0, 0);
  EXPECT_EQ(ShadeByLightLevel(Rgba(200, 100, 40)), Rgba(0, 0, 0));
}

}  // namespace
