// Writer of shape files (the cockpit's vector shapes), big-endian: i16 count, then per shape
// 4 bytes of RGBA colour (R, G, B, A; 0 when the shape has a palette colour only), u8 flags (1 hidden, 2 open polyline, 4 closed outline, none: filled), u8 palette
// colour, u16 id, i16 point count, points as (i16 x, i16 y), centre-relative with y up, laid out
// for a 1024-pixel-wide display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ShapeSource {
  uint8_t flags = 0;
  uint8_t colour = 0;
  uint16_t id = 0;
  std::vector<std::pair<int16_t, int16_t>> points;
  uint32_t rgba = 0;  // red in the lowest byte
};

std::vector<uint8_t> WriteShapeFile(const std::vector<ShapeSource>& shapes);

// Reads shapes from text: one shape per line, "shape <id> <colour> <fill|line|loop|hidden>
// x,y x,y ...". '#' starts a comment. False with a message naming the line when malformed.
bool ParseShapeText(const std::string& text, std::vector<ShapeSource>* shapes, std::string* error);
