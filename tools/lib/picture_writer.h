// Writers of the shell's resource formats, shared by the content tools and the tests: bitmaps
// (DIBs without a file header, and BMP files), RIFF palettes, cursor files and RIFF WAVE sounds.
// Each writes exactly what the game's readers take (src/platform/dib_picture.h, wave_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PaletteColour {
  uint8_t red, green, blue;
};

// A GIMP palette file: "GIMP Palette", optional "Name:"/"Columns:" lines and comments, then
// "<red> <green> <blue> [name]" lines; at most 256. False, with the reason, for anything else.
bool ReadGimpPalette(const std::string& path, std::vector<PaletteColour>* out, std::string* error);

// An 8-bit DIB: width x height palette indices, rows from the top, with `colours` as its table
// (at most 256). Rows are stored bottom-up, padded to 4 bytes.
std::vector<uint8_t> EncodeDib8(const std::vector<uint8_t>& indices, int32_t width, int32_t height,
                                const std::vector<PaletteColour>& colours);
// A 24-bit DIB of 0x00RRGGBB pixels, rows from the top.
std::vector<uint8_t> EncodeDib24(const std::vector<uint32_t>& rgb, int32_t width, int32_t height);
// A BMP file: the 14-byte file header in front of a DIB.
std::vector<uint8_t> EncodeBmpFile(const std::vector<uint8_t>& dib);
// A 256-entry RIFF palette (version 0x300); missing entries are black.
std::vector<uint8_t> EncodeRiffPalette(const std::vector<PaletteColour>& colours);
// A cursor file of one 32-bit picture: RGBA pixels (red in the lowest byte), rows from the top.
std::vector<uint8_t> EncodeCursorFile(const std::vector<uint32_t>& rgba, int32_t width,
                                      int32_t height, int32_t hotX, int32_t hotY);
// A PCM WAVE of signed 16-bit mono samples.
std::vector<uint8_t> EncodeWave16(const std::vector<int16_t>& samples, uint32_t rate);
// A PCM WAVE of 8-bit unsigned samples, `channels` interleaved.
std::vector<uint8_t> EncodeWave8(const std::vector<uint8_t>& samples, uint32_t rate,
                                 uint16_t channels);
