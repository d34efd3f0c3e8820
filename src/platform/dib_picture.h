// Readers of the picture formats of the shell: device-independent bitmaps (the BITMAP
// resources, and after a 14-byte file header, BMP files), RIFF palettes and cursor files. Every
// value from the data is checked before it sizes or indexes anything; a damaged file gives
// false and a message saying what is wrong, never a read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ShellPalette;

constexpr int32_t kMaxPictureSide = 4096;

// A decoded picture, rows from the top.
struct DibPicture {
  int32_t width = 0, height = 0;
  uint16_t bitCount = 0;          // 1, 4, 8, 24 or 32
  std::vector<uint32_t> colours;  // the colour table (0x00RRGGBB), for 1, 4 and 8 bits
  std::vector<uint8_t> indices;   // one table index per pixel, for 1, 4 and 8 bits
  std::vector<uint32_t> rgb;      // every pixel as 0x00RRGGBB
  std::vector<uint8_t> alpha;     // 32 bits only: the fourth byte of each pixel
};

// A DIB: a BITMAPINFOHEADER (40 bytes, or a larger later version), the colour table (the
// colours-used count, or 2, 16, 256 entries for 1, 4, 8 bits when 0; a table given with 24 or
// 32 bits is skipped), then the rows, bottom-up (top-down for a negative height), each padded to
// 4 bytes. Uncompressed only.
bool DecodeDib(const uint8_t* data, size_t size, DibPicture* out, std::string* error);
// A BMP file: "BM", the 14-byte file header, then a DIB whose rows start at the header's pixel
// offset (right after the colour table when that offset is 0).
bool DecodeBmpFile(const uint8_t* data, size_t size, DibPicture* out, std::string* error);

// A RIFF palette: "RIFF", size, "PAL ", a "data" chunk holding version (0x300), entry count and
// the {red, green, blue, flags} entries from byte 24 on. Up to 256 entries are taken; the rest of
// a 256-entry palette stays black.
bool DecodeRiffPalette(const uint8_t* data, size_t size, ShellPalette* out, std::string* error);

// A cursor file with one picture: the 6-byte header (0, type 2, count >= 1), the first 16-byte
// entry (width, height, colours, reserved, hot spot x, y, size, offset), then at the offset a
// DIB of twice the height (the colour rows above the 1-bit mask rows). 32-bit pictures give
// their own alpha; others are opaque except where the mask is set.
struct CursorPicture {
  int32_t width = 0, height = 0;
  int32_t hotX = 0, hotY = 0;
  std::vector<uint32_t> rgba;  // red in the lowest byte
};
constexpr int32_t kMaxCursorSide = 128;
bool DecodeCursorFile(const uint8_t* data, size_t size, CursorPicture* out, std::string* error);
