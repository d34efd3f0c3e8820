/*
 * Packs 8-bit pixels one row at a time into packets, each a repeated colour or a stretch of
 * literal colours, so that no packet crosses a row's end.
 */
#include "rle_picture.h"

#include <cstddef>

std::vector<uint8_t> EncodeRlePicture(const std::vector<uint8_t>& pixels, int32_t width,
                                      int32_t height) {
  std::vector<uint8_t> out;
  if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) return out;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels.data() + size_t(y) * size_t(width);
    int32_t x = 0;
    while (x < width) {
      int32_t run = 1;
      while (x + run < width && run < 127 && row[x + run] == row[x]) ++run;
      // Two equal pixels in mid-row stay among the literals: 7 7 8 9 becomes -3 7 7 8 9, while 7 7
      // 7 becomes 3 7.
      if (run >= 3 || x + run == width) {
        out.push_back(uint8_t(int8_t(run)));
        out.push_back(row[x]);
        x += run;
        continue;
      }
      // Literal colours up to the next run of three or the packet's limit of 129.
      int32_t count = 0;
      while (x + count < width && count < 129) {
        const int32_t i = x + count;
        if (i + 2 < width && row[i] == row[i + 1] && row[i] == row[i + 2]) break;
        ++count;
      }
      if (count == 0) count = 1;
      // 129 literals give -128, the lowest count a signed byte holds.
      out.push_back(uint8_t(int8_t(1 - count)));
      out.insert(out.end(), row + x, row + x + count);
      x += count;
    }
  }
  return out;
}
