// The run-length picture format of full-screen pictures and panels: rows from the top, each row a
// series of packets: a signed count n >= 1 and one colour painted n times, or n <= 0 and then
// 1 - n colours. Colour 255 leaves the screen's pixel as it is.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint8_t kRleTransparent = 255;

// Encodes width x height 8-bit pixels (rows from the top) as run-length rows.
std::vector<uint8_t> EncodeRlePicture(const std::vector<uint8_t>& pixels, int32_t width,
                                      int32_t height);
