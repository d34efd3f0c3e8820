/*
 * Lights, tints and fogs polygon colours, with all lighting values passing through the global
 * gSceneLighting. The setters store the scene's values; PrepareModelLighting derives from them the
 * values for one model, so it must run after the setters and again for each model before its
 * polygons are shaded. Polygons are lit first, then tinted; the software fog comes last. Effects
 * take a shorter path: a fade by distance, the fog, then a palette slot.
 */
#include "graphics/shading.h"

#include <algorithm>

#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"

// The divisor follows the formula of SetSceneFog, so fog can be computed before that function has
// run without dividing by zero.
SceneLighting gSceneLighting = {
    {0, 16384, 0}, 255, 0, 0, 0xFF000000u, INT32_MAX, (INT32_MAX >> 20) * (INT32_MAX >> 16), 0,
    {0, 16384, 0}, 255, 0,  0,
};

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

int32_t Channel(uint32_t c, int shift) { return int32_t((c >> shift) & 0xFF); }

// Clamping keeps a channel that passes 255 from spilling into the next one. `alpha` is a whole
// colour, of which the top byte is kept.
uint32_t PackChannels(int64_t r, int64_t g, int64_t b, uint32_t alpha) {
  auto clamp = [](int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, 255)); };
  return clamp(r) | (clamp(g) << 8) | (clamp(b) << 16) | (alpha & 0xFF000000u);
}

// Each of red, green and blue times intensity times light level, >> 22; the alpha stays.
uint32_t LightColour(uint32_t base, int32_t intensity, int32_t level) {
  // Full intensity 16,384 times a level of 256 is 1 << 22, which the shift removes; at level 255 a
  // channel of 255 becomes 254.
  const int64_t k = int64_t(intensity) * level;
  return PackChannels((Channel(base, 0) * k) >> 22, (Channel(base, 8) * k) >> 22,
                      (Channel(base, 16) * k) >> 22, base);
}

uint32_t ApplyTint(uint32_t colour, int32_t tint) {
  if (tint > 0) return TintTowardAmber(colour, tint);
  if (tint < 0) return BlendColours(colour, kNightColour, -tint);
  return colour;
}

int16_t ClampToInt16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

void SetSceneLight(const ShortVector3& direction, int32_t lightLevel, int32_t tint) {
  gSceneLighting.lightDirection = direction;
  gSceneLighting.lightLevel = ClampToInt16(lightLevel);
  gSceneLighting.tint = ClampToInt16(tint);
  gSceneLighting.sceneTint = ClampToInt16(tint);
}

void SetSceneFog(uint32_t fogColour, int32_t hazeLayerHeight, int32_t fogRange) {
  gSceneLighting.fogColour = fogColour;
  gSceneLighting.hazeHeight = hazeLayerHeight;
  gSceneLighting.fogRange = fogRange;
  // A range of 25,344,000 gives 24 x 386 = 9,264. A range from 0 to just under 1 << 20 gives 0,
  // which the clamp raises to 1 because PrepareModelLighting divides by it.
  const int64_t divisor = int64_t(fogRange >> 20) * (fogRange >> 16);
  gSceneLighting.fogDivisor = int32_t(std::clamp<int64_t>(divisor, 1, INT32_MAX));
}

void PrepareModelLighting(const Model* model, int32_t distance) {
  SceneLighting& s = gSceneLighting;
  const int64_t y = model != nullptr ? model->position.y : 0;

  // Distance fog, faded out with height. The products are taken in 64 bits: at the far end of
  // the visible range they pass 32 bits.
  int64_t f = int64_t(distance >> 16) * (distance >> 20) * 256 / s.fogDivisor;
  // Fog grows roughly with the square of the distance: with divisor 9,264, a distance of
  // 12,672,000 gives 193 x 12 x 256 / 9,264 = 64. At height 4,800,000, half the ceiling, 32 of it
  // remains.
  if (y < kFogCeiling) {
    f -= f * y / kFogCeiling;
  } else {
    f = 0;
  }

  int64_t haze = 0;
  const int64_t h = s.hazeHeight;
  if (h > 0) {
    if (y < h - kHazeBand) {
      haze = 0;
    } else if (y < h) {
      // With the layer at 300,000, a model at 270,000 is halfway through the band: 256 x 30,000 /
      // 60,000 = 128.
      haze = 256 * (y - h + kHazeBand) / kHazeBand;
    } else {
      haze = 256;
    }
  } else if (h < 0) {
    const int64_t top = -h;
    if (y < top - kHazeBand) {
      haze = 256;
    } else if (y < top) {
      haze = 256 * (top - y) / kHazeBand;
    } else {
      haze = 0;
    }
  }
  s.fogAmount = int16_t(std::clamp<int64_t>(f + haze, 0, kMaxFogAmount));

  s.tint = s.sceneTint;
  // The fog amount is already set, so a self-lit model still gets fog.
  if (model != nullptr && (model->flags & kModelSelfLit)) {
    s.modelTint = 0;
    s.modelLightLevel = 200;
    s.modelLightDirection = ShortVector3{0, 16384, 0};
    return;
  }
  s.modelLightLevel = s.lightLevel;
  s.modelTint = s.tint;
  s.modelLightDirection = s.lightDirection;
  // Turning a copy of the light once per model lets the normals be used as stored and keeps the
  // scene direction for the next model.
  if (model != nullptr && model->orientation != nullptr) {
    RotateShortVectorByAngles(&s.modelLightDirection, model->orientation->angles);
  }
}

int32_t LightIntensity(int32_t nx, int32_t ny, int32_t nz, bool seenFromBehind) {
  const ShortVector3& d = gSceneLighting.modelLightDirection;
  // For an aligned light and normal, both of length 16,384, the product is 1 << 28; shifted by 15
  // and raised by 8,192 it gives 16,384.
  int64_t dot = int64_t(d.x) * nx + int64_t(d.y) * ny + int64_t(d.z) * nz;
  if (seenFromBehind) dot = -dot;
  // Light along the surface is half light; a face turned from it keeps the least light.
  return std::max<int32_t>(int32_t(dot >> 15) + 8192, kLeastLightIntensity);
}

uint32_t PolygonBaseColour(const ModelPolygon* polygon, bool texturesDrawn) {
  if (texturesDrawn && (polygon->flags & kPolygonTextured) && polygon->texture != 0) {
    return 0x00FFFFFFu | (polygon->colour1 & 0xFF000000u);
  }
  return polygon->colour1;
}

void ShadePolygonFlat(ModelPolygon* polygon, bool texturesDrawn) {
  const SceneLighting& s = gSceneLighting;
  uint32_t colour = PolygonBaseColour(polygon, texturesDrawn);
  if (polygon->flags & kPolygonLit) {
    const int32_t intensity =
        LightIntensity(polygon->normal[0], polygon->normal[1], polygon->normal[2],
                       (polygon->flags & kPolygonSeenFromBehind) != 0);
    colour = ApplyTint(LightColour(colour, intensity, s.modelLightLevel), s.modelTint);
  }
  // Fog follows the lighting, so unlit polygons get it too and the light level does not darken it.
  if (gRenderMode == 0) colour = BlendColours(colour, s.fogColour, s.fogAmount);
  polygon->colour2 = colour;
}

void ShadePolygonVertices(uint32_t* outColours, const ShortVector3* normals,
                          const ModelPolygon* polygon) {
  const SceneLighting& s = gSceneLighting;
  const uint32_t base = PolygonBaseColour(polygon, true);
  const bool lit = (polygon->flags & kPolygonLit) != 0;
  const bool behind = (polygon->flags & kPolygonSeenFromBehind) != 0;
  for (uint16_t i = 0; i < polygon->vertexCount; ++i) {
    if (!lit) {
      outColours[i] = base;
      continue;
    }
    int32_t nx = polygon->normal[0], ny = polygon->normal[1], nz = polygon->normal[2];
    if (normals != nullptr) {
      // References are byte offsets of vertices, hence the division. Without vertex normals every
      // vertex uses the polygon's own.
      const ShortVector3& n = normals[polygon->references[i] / kVertexBytes];
      nx = n.x;
      ny = n.y;
      nz = n.z;
    }
    const int32_t intensity = LightIntensity(nx, ny, nz, behind);
    uint32_t colour = LightColour(base, intensity, s.modelLightLevel);
    // Near full light the surface shines: opaque ones towards white, the others also grow less
    // transparent towards an alpha of 180.
    if ((colour >> 24) == 255 && intensity - 16128 >= 8) {
      colour = BlendColours(colour, kOpaqueWhite, (intensity - 16128) >> 3);
    } else {
      const int32_t t = (intensity - 15360) >> 2;
      if (t > 0) {
        const int32_t m = std::min(t, 255);
        colour = BlendColours(colour, kOpaqueWhite, m);
        const int32_t alpha = int32_t(colour >> 24);
        const int32_t moved = alpha + (((180 - alpha) * m) >> 8);
        colour = (colour & 0x00FFFFFFu) | (uint32_t(moved & 0xFF) << 24);
      }
    }
    // The tint comes after the highlight, so the shine is tinted as well.
    outColours[i] = ApplyTint(colour, s.modelTint);
  }
}

uint32_t ShadeByLightLevel(uint32_t colour) {
  return BlendColours(kOpaqueBlack, colour, gSceneLighting.lightLevel);
}

int32_t ShadeEffectByDistance(int32_t distance, int32_t paletteHint, uint32_t colour) {
  uint32_t faded = kOpaqueBlack;
  if (distance < kEffectFadeDistance) {
    // distance x 255 passes 32 bits beyond about 8.4 million units.
    const int64_t d = std::max<int32_t>(distance, 0);
    // Halfway, at 12,672,000, the factor is 255 - 127 = 128.
    const int32_t factor = int32_t(255 - d * 255 / kEffectFadeDistance);
    faded = ScaleColourBy(colour, factor);
  }
  // The fog amount is the one left by the last PrepareModelLighting call. Fogging after the fade
  // lets a distant, black effect still take on the fog colour.
  const uint32_t fogged = BlendColours(faded, gSceneLighting.fogColour, gSceneLighting.fogAmount);
  return AllocateColourSlot(paletteHint, fogged);
}
