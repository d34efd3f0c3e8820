// Polygon command lists: the one format in which 3D models, effects, shapes and 2D drawing hand
// polygons to the software span rasteriser and to the 3D back ends. A list is a sequence of
// commands ended by a 0 word; all words are 32 bits in the machine's byte order.
//
// Software form, per command:
//   header   (polygon flags << 16) | vertex count n   (bits 0-15 n, bits 16-23 the flags byte)
//   colour   palette index 0-255
//   n x      i32 x, i32 y in pixels relative to the view centre, y up
// Hardware form, per command:
//   header   (texture << 24) | (polygon flags << 16) | n
//   n x      u32 RGBA colour (red in the lowest byte), f32 x, y, z, and f32 u, v when the texture
//            is not 0. For Glide x, y are screen coordinates relative to the centre and z the
//            camera depth; for OpenGL x, y, z are camera-space coordinates.
// Flag 4 asks for a line strip and flag 8 for a closed line loop instead of a filled polygon.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "graphics/terrain_map.h"

// The depth at which the 3D devices clip what comes near the eye: an eighth of the view's
// projection scale. The cockpit's frame and panel stand a few feet from the pilot's eye, nearer
// than the scale itself (4 to 19 feet by the field of view), and are drawn in every mode.
constexpr int32_t kNearClipDivisor = 8;
constexpr float HardwareNearDepth(int32_t projectionScale) {
  return float(projectionScale) / float(kNearClipDivisor);
}
// The Glide form is projected before the card sees it, and the card takes screen coordinates
// as floats: a model is clipped that near only while the corners of its polygons stay within
// about a million pixels of the centre there. The largest (the sky, the terrain's cells) keep
// the plane of the projection scale itself.
constexpr float GlideNearDepth(int32_t projectionScale, int32_t radius) {
  const float scale = float(projectionScale);
  const float kept = float(radius) * scale / float(1 << 20);
  const float nearest = HardwareNearDepth(projectionScale);
  return kept < nearest ? nearest : kept > scale ? scale : kept;
}

constexpr uint32_t kCommandLineStrip = 0x04;
constexpr uint32_t kCommandLineLoop = 0x08;
// Words in gPolygonCommandBuffer.
constexpr int32_t kPolygonCommandWords = kPolygonCommandBufferBytes / 4;

constexpr uint32_t SoftwareCommandHeader(uint32_t flags, uint32_t count) {
  return ((flags & 0xFF) << 16) | (count & 0xFFFF);
}
constexpr uint32_t HardwareCommandHeader(uint32_t texture, uint32_t flags, uint32_t count) {
  return ((((texture & 0xFF) << 8) | (flags & 0xFF)) << 16) | (count & 0xFFFF);
}
constexpr uint32_t CommandVertexCount(uint32_t header) { return header & 0xFFFF; }
constexpr uint32_t CommandFlags(uint32_t header) { return (header >> 16) & 0xFF; }
constexpr uint32_t CommandTexture(uint32_t header) { return header >> 24; }

// Words of one command, header included.
constexpr uint32_t SoftwareCommandWords(uint32_t header) {
  return 2 + 2 * CommandVertexCount(header);
}
constexpr uint32_t HardwareVertexWords(uint32_t header) { return CommandTexture(header) ? 6 : 4; }
constexpr uint32_t HardwareCommandWords(uint32_t header) {
  return 1 + CommandVertexCount(header) * HardwareVertexWords(header);
}

// Floats travel as their bit patterns.
inline uint32_t FloatWord(float value) { return std::bit_cast<uint32_t>(value); }
inline float WordFloat(uint32_t word) { return std::bit_cast<float>(word); }

// One vertex of a hardware command, decoded.
struct HardwareVertex {
  uint32_t colour;
  float x, y, z;
  float u, v;  // 0 for an untextured command
};
inline HardwareVertex ReadHardwareVertex(const uint32_t* words, bool textured) {
  HardwareVertex v{words[0], WordFloat(words[1]), WordFloat(words[2]), WordFloat(words[3]), 0, 0};
  if (textured) {
    v.u = WordFloat(words[4]);
    v.v = WordFloat(words[5]);
  }
  return v;
}

// Calls visit(header, vertexWords) for each hardware command from `p` up to a 0 header or `end`
// (vertexWords points at its first vertex); a command that does not fit before `end` ends the
// walk.
template <typename Visit>
void ForEachHardwareCommand(const uint32_t* p, const uint32_t* end, Visit visit) {
  while (p < end && *p != 0) {
    const uint32_t header = *p++;
    const size_t words = size_t(CommandVertexCount(header)) * HardwareVertexWords(header);
    if (size_t(end - p) < words) break;
    visit(header, p);
    p += words;
  }
}

// The four-vertex command of a screen-aligned quad {left, top, right, bottom} at depth `depth`:
// corners (left, top), (right, top), (right, bottom), (left, bottom), with texels (0, 0),
// (255, 0), (255, 255), (0, 255) when `texture` (a texture table entry, 1-255) is given; the list
// is ended by a 0. `out` has room for 26 words; returns the words written with the ending 0.
inline uint32_t BuildScreenQuad(uint32_t* out, const int32_t rect[4], uint32_t colour,
                                int32_t texture, float depth) {
  const bool textured = texture > 0 && texture < 256;
  uint32_t* w = out;
  *w++ = HardwareCommandHeader(textured ? uint32_t(texture) : 0, 0, 4);
  const int32_t corners[4][2] = {
      {rect[0], rect[1]}, {rect[2], rect[1]}, {rect[2], rect[3]}, {rect[0], rect[3]}};
  constexpr float kTexels[4][2] = {{0, 0}, {255, 0}, {255, 255}, {0, 255}};
  for (int i = 0; i < 4; ++i) {
    *w++ = colour;
    *w++ = FloatWord(float(corners[i][0]));
    *w++ = FloatWord(float(corners[i][1]));
    *w++ = FloatWord(depth);
    if (textured) {
      *w++ = FloatWord(kTexels[i][0]);
      *w++ = FloatWord(kTexels[i][1]);
    }
  }
  *w++ = 0;
  return uint32_t(w - out);
}
