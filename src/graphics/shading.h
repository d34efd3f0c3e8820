// Polygon shading and fog: the colours of a model's polygons for one frame, from each polygon's
// base colour (colour 1), its normal, the one scene light, a light level, a tint and, in the
// software render mode, a fog that grows with distance and low heights. A flat colour goes into
// the polygon's colour 2; the hardware modes can take one colour per vertex instead.
//
// Rules of use: the world scene sets the light and the fog once per frame; the renderer calls
// PrepareModelLighting before it shades a model's polygons, which fixes the light and fog used
// by every shading call until the next model.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct ModelPolygon;

// The one set of lighting values of the scene, and what PrepareModelLighting made of it for the
// current model.
struct SceneLighting {
  ShortVector3 lightDirection;  // world direction towards the light, 16384 = 1.0
  int16_t lightLevel;           // 0-255: scales every lit colour; darkens effects
  // Above 0: shift towards a warm grey by that amount; below 0: towards the night colour by its
  // absolute value. `tint` is the value in use, `sceneTint` what each model starts from.
  int16_t tint;
  int16_t sceneTint;
  uint32_t fogColour;           // RGBA, red in the lowest byte
  int32_t fogRange;
  int32_t fogDivisor;           // (fogRange >> 20) x (fogRange >> 16), at least 1
  int32_t hazeHeight;           // above 0: hazy above it; below 0: hazy below its magnitude
  ShortVector3 modelLightDirection;  // the light direction in the current model's frame
  int16_t modelLightLevel;
  int16_t modelTint;
  int16_t fogAmount;            // 0-255 for the current model
};

// Until the world scene sets them: light from straight above at full level, no tint, black fog
// with the largest range (so no distance fog) and no haze layer.
extern SceneLighting gSceneLighting;

// The colour that a negative tint blends towards (red 0x34, green 0x58, blue 0xFF).
constexpr uint32_t kNightColour = 0xFFFF5834u;
// Heights at and above this carry no distance fog; below it the fog fades out with height.
constexpr int32_t kFogCeiling = 9600000;
// Thickness of the band over which the haze layer fades in.
constexpr int32_t kHazeBand = 60000;
// Effects at this distance or farther are black before the fog.
constexpr int32_t kEffectFadeDistance = 25344000;
// Highest fog amount.
constexpr int32_t kMaxFogAmount = 255;

void SetSceneLight(const ShortVector3& direction, int32_t lightLevel, int32_t tint);
void SetSceneFog(uint32_t fogColour, int32_t hazeLayerHeight, int32_t fogRange);

// The fog amount and light of a model about to be drawn at `distance` (world units; the hardware
// paths pass 0): distance fog faded by the model's height, plus the haze layer, at most 255. A
// self-lit model (flag 0x0400) is lit from straight above at level 200 without tint; any other
// gets the scene light, turned into its frame when it has an orientation record.
void PrepareModelLighting(const Model* model, int32_t distance);

// The least light a lit face keeps, turned however far from the light: a sixteenth of full
// light, so that it stays a dim colour of its own and never goes black (16 on the scale of 256
// that the light level uses).
constexpr int32_t kLeastLightIntensity = 1024;

// The light intensity of a normal for the current model: 16,384 facing the light, 8,192 edge on,
// never below kLeastLightIntensity. Negated light for a polygon seen from behind.
int32_t LightIntensity(int32_t nx, int32_t ny, int32_t nz, bool seenFromBehind);
// The base colour a polygon is shaded from: colour 1, or, when the output draws textures, opaque
// white with colour 1's alpha for a textured polygon (flag 0x10 and a texture), whose texture
// carries the colour. The 8-bit software form draws no texture: there a textured polygon keeps
// its own colour, or it would come out white.
uint32_t PolygonBaseColour(const ModelPolygon* polygon, bool texturesDrawn);
// Writes the polygon's flat colour into its colour 2 (`texturesDrawn` as above).
void ShadePolygonFlat(ModelPolygon* polygon, bool texturesDrawn);
// One colour per vertex reference of the polygon, in reference order, from the vertex normals
// (indexed like the vertices), with a highlight near full light; no fog.
void ShadePolygonVertices(uint32_t* outColours, const ShortVector3* normals,
                          const ModelPolygon* polygon);

// The colour darkened as the scene light level falls.
uint32_t ShadeByLightLevel(uint32_t colour);
// The palette slot of an effect's colour at a distance: fading to black at 25,344,000, then
// fogged by the current fog amount. `paletteHint` is the slot used for it last time.
int32_t ShadeEffectByDistance(int32_t distance, int32_t paletteHint, uint32_t colour);
