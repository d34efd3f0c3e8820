/*
 * Builds bitmaps, palettes, cursors and sounds as byte vectors in memory, and reads GIMP palettes
 * from disk. The encoders append field by field through the small Put helpers, which fix the byte
 * order whatever the machine. InfoHeader and RowBytes are shared by the bitmap and cursor
 * encoders, and Wave by the two sound encoders. EncodeBmpFile wraps a finished DIB and reads its
 * header back, so it depends on the layout InfoHeader writes. The encoders report no errors: pixel
 * vectors must hold at least width x height entries.
 */
#include "picture_writer.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/bytes.h"

namespace {

// Low byte first: 0x1234 is stored as 34 12.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

// Writes the 40-byte bitmap header. A positive height tells readers that the bottom row comes
// first, so the callers store their rows from the last to the first.
void InfoHeader(std::vector<uint8_t>& out, int32_t width, int32_t height, uint16_t bits,
                uint32_t colours, uint32_t imageBytes) {
  Put32(out, 40);
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(height));
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, 0);  // uncompressed
  Put32(out, imageBytes);
  Put32(out, 3780);  // 96 dots per inch
  Put32(out, 3780);
  Put32(out, colours);
  Put32(out, 0);
}

// Rounds a row up to whole 32-bit units. Five pixels of 24 bits are 120 bits: (120 + 31) / 32 = 4
// units, or 16 bytes for 15 bytes of colour.
size_t RowBytes(int32_t width, int bits) { return ((size_t(width) * size_t(bits) + 31) / 32) * 4; }

}  // namespace

std::vector<uint8_t> EncodeDib8(const std::vector<uint8_t>& indices, int32_t width, int32_t height,
                                const std::vector<PaletteColour>& colours) {
  std::vector<uint8_t> out;
  const size_t row = RowBytes(width, 8);
  InfoHeader(out, width, height, 8, uint32_t(colours.size()), uint32_t(row * size_t(height)));
  // Table entries are blue, green, red and a zero byte, the reverse of PaletteColour's order.
  for (const PaletteColour& c : colours) {
    out.push_back(c.blue);
    out.push_back(c.green);
    out.push_back(c.red);
    out.push_back(0);
  }
  for (int32_t y = height - 1; y >= 0; --y) {
    const size_t at = out.size();
    // Growing by a whole zeroed row leaves the padding bytes at zero once the pixels are copied
    // in.
    out.resize(at + row, 0);
    std::memcpy(out.data() + at, indices.data() + size_t(y) * size_t(width), size_t(width));
  }
  return out;
}

std::vector<uint8_t> EncodeDib24(const std::vector<uint32_t>& rgb, int32_t width, int32_t height) {
  std::vector<uint8_t> out;
  const size_t row = RowBytes(width, 24);
  InfoHeader(out, width, height, 24, 0, uint32_t(row * size_t(height)));
  for (int32_t y = height - 1; y >= 0; --y) {
    const size_t at = out.size();
    out.resize(at + row, 0);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = rgb[size_t(y) * size_t(width) + size_t(x)];
      // The low byte of 0x00RRGGBB is blue, which a DIB stores first.
      out[at + 3 * size_t(x)] = uint8_t(p);
      out[at + 3 * size_t(x) + 1] = uint8_t(p >> 8);
      out[at + 3 * size_t(x) + 2] = uint8_t(p >> 16);
    }
  }
  return out;
}

std::vector<uint8_t> EncodeBmpFile(const std::vector<uint8_t>& dib) {
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, uint32_t(14 + dib.size()));
  Put32(out, 0);
  // The rows start after the headers and the colour table.
  uint32_t colours = dib.size() >= 40 ? LoadLE32(dib.data() + 32) : 0;
  // Offsets 14 and 32 are where InfoHeader puts the bits per pixel and the colour count.
  const uint16_t bits = dib.size() >= 40 ? LoadLE16(dib.data() + 14) : 0;
  // In a header of 8 bits or fewer, a count of 0 stands for the full table, 256 colours at 8 bits.
  // A 24-bit picture has no table, so its rows start at 14 + 40 = 54; with 256 colours they start
  // at 1078.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  Put32(out, 14 + 40 + 4 * colours);
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

std::vector<uint8_t> EncodeRiffPalette(const std::vector<PaletteColour>& colours) {
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  // Counts what follows this field: the "PAL " tag, the data chunk's 8-byte head, version and
  // entry count, and 256 entries of 4 bytes. That is 1040, in a file of 1048 bytes.
  Put32(out, 4 + 8 + 4 + 256 * 4);
  PutTag(out, "PAL ");
  PutTag(out, "data");
  Put32(out, 4 + 256 * 4);
  Put16(out, 0x300);
  Put16(out, 256);
  // Always writes 256 entries, as the sizes above promise; colours beyond that are dropped. Red
  // comes first here, unlike in a DIB's table.
  for (size_t i = 0; i < 256; ++i) {
    const PaletteColour c = i < colours.size() ? colours[i] : PaletteColour{0, 0, 0};
    out.push_back(c.red);
    out.push_back(c.green);
    out.push_back(c.blue);
    out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> EncodeCursorFile(const std::vector<uint32_t>& rgba, int32_t width,
                                      int32_t height, int32_t hotX, int32_t hotY) {
  std::vector<uint8_t> picture;
  const size_t maskRow = RowBytes(width, 1);
  // The height is doubled because a cursor's header counts the colour rows and the mask rows
  // together.
  InfoHeader(picture, width, height * 2, 32, 0,
             uint32_t(size_t(width) * 4 * size_t(height) + maskRow * size_t(height)));
  for (int32_t y = height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = rgba[size_t(y) * size_t(width) + size_t(x)];
      picture.push_back(uint8_t(p >> 16));  // blue
      picture.push_back(uint8_t(p >> 8));   // green
      picture.push_back(uint8_t(p));        // red
      picture.push_back(uint8_t(p >> 24));  // alpha
    }
  }
  // The mask: set where the picture is clear.
  for (int32_t y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskRow, 0);
    for (int32_t x = 0; x < width; ++x) {
      // Only a fully transparent pixel sets its mask bit; a partly transparent one relies on its
      // alpha. The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if ((rgba[size_t(y) * size_t(width) + size_t(x)] >> 24) == 0) {
        row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
      }
    }
    picture.insert(picture.end(), row.begin(), row.end());
  }
  std::vector<uint8_t> out;
  Put16(out, 0);
  // Type 2 marks a cursor, and the next field says that the file holds one picture.
  Put16(out, 2);
  Put16(out, 1);
  // The size fields are single bytes, and 0 stands for 256.
  out.push_back(uint8_t(width >= 256 ? 0 : width));
  out.push_back(uint8_t(height >= 256 ? 0 : height));
  out.push_back(0);
  out.push_back(0);
  Put16(out, uint16_t(hotX));
  Put16(out, uint16_t(hotY));
  Put32(out, uint32_t(picture.size()));
  // Where the picture starts: after the 6-byte file header and one 16-byte directory entry.
  Put32(out, 22);
  out.insert(out.end(), picture.begin(), picture.end());
  return out;
}

namespace {

// Writes the RIFF WAVE layout around samples that are already little-endian bytes.
std::vector<uint8_t> Wave(const uint8_t* data, size_t bytes, uint32_t rate, uint16_t channels,
                          uint16_t bits) {
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  // Chunks are padded to an even length. The pad byte counts here but not in the data chunk's own
  // size: 3 bytes of sound give 4 + 8 + 16 + 8 + 3 + 1 = 40 here and 3 there.
  Put32(out, uint32_t(4 + 8 + 16 + 8 + bytes + (bytes & 1)));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, channels);
  Put32(out, rate);
  // Bytes per second, then bytes per sample across all channels: 8-bit stereo at 22050 gives 44100
  // and 2.
  Put32(out, rate * channels * (bits / 8));
  Put16(out, uint16_t(channels * (bits / 8)));
  Put16(out, bits);
  PutTag(out, "data");
  Put32(out, uint32_t(bytes));
  out.insert(out.end(), data, data + bytes);
  if (bytes & 1) out.push_back(0);
  return out;
}

}  // namespace

std::vector<uint8_t> EncodeWave16(const std::vector<int16_t>& samples, uint32_t rate) {
  std::vector<uint8_t> bytes;
  for (int16_t s : samples) Put16(bytes, uint16_t(s));
  return Wave(bytes.data(), bytes.size(), rate, 1, 16);
}

std::vector<uint8_t> EncodeWave8(const std::vector<uint8_t>& samples, uint32_t rate,
                                 uint16_t channels) {
  return Wave(samples.data(), samples.size(), rate, channels, 8);
}

// Appends to `out`, so entries already there count towards the 256. `error` must not be null. On
// failure the colours read so far stay in `out`.
bool ReadGimpPalette(const std::string& path, std::vector<PaletteColour>* out, std::string* error) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line) || line.rfind("GIMP Palette", 0) != 0) {
    *error = path + " is not a GIMP palette";
    return false;
  }
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("Name:", 0) == 0 ||
        line.rfind("Columns:", 0) == 0) {
      continue;
    }
    std::istringstream fields(line);
    int r, g, b;
    // Read as int and not as uint8_t, which the stream would take as a single character. Text
    // after the third number is the colour's name and is ignored.
    if (!(fields >> r >> g >> b) || r < 0 || g < 0 || b < 0 || r > 255 || g > 255 || b > 255) {
      *error = path + ": bad colour line \"" + line + "\"";
      return false;
    }
    // Tested before adding, so 256 colours pass and the next colour line fails.
    if (out->size() == 256) {
      *error = path + " has more than 256 colours";
      return false;
    }
    out->push_back(PaletteColour{uint8_t(r), uint8_t(g), uint8_t(b)});
  }
  if (out->empty()) {
    *error = path + " has no colours";
    return false;
  }
  return true;
}
