/*
 * Turns bitmap, palette and cursor data held in memory into plain arrays of pixels and colours.
 * DecodeDib and DecodeBmpFile share DecodeDibAt and differ only in where the info header and the
 * rows begin. DecodeCursorFile runs the colour half of its picture through DecodeDib, then reads
 * the mask rows itself from the offsets that follow. Each decoder checks sizes before it reads the
 * data they cover, and a failed check returns through Fail, which sets the message if the caller
 * wants one.
 */
#include "platform/dib_picture.h"

#include <cstring>

#include "platform/bytes.h"
#include "platform/draw_port.h"

namespace {

constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kFileHeaderSize = 14;

bool Fail(std::string* error, const char* what) {
  if (error != nullptr) *error = what;
  return false;
}

// The fourth byte is not read, so this also serves 24-bit pixels, which have only three.
uint32_t FromQuad(const uint8_t* p) {  // {blue, green, red, reserved}
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// `pixelOffset` is where the rows start in `data` (0: right after the colour table).
bool DecodeDibAt(const uint8_t* data, size_t size, size_t infoAt, size_t pixelOffset,
                 DibPicture* out, std::string* error) {
  if (out == nullptr) return Fail(error, "no picture to decode into");
  *out = DibPicture{};
  // The first comparison guards the subtraction, which is unsigned and would wrap to a huge size
  // if infoAt lay past the end.
  if (data == nullptr || size < infoAt || size - infoAt < kInfoHeaderSize) {
    return Fail(error, "shorter than a bitmap header");
  }
  const uint8_t* info = data + infoAt;
  const uint32_t headerSize = LoadLE32(info);
  const int32_t width = int32_t(LoadLE32(info + 4));
  const int32_t rawHeight = int32_t(LoadLE32(info + 8));
  const uint16_t planes = LoadLE16(info + 12);
  const uint16_t bits = LoadLE16(info + 14);
  const uint32_t compression = LoadLE32(info + 16);
  const uint32_t coloursUsed = LoadLE32(info + 32);
  if (headerSize < kInfoHeaderSize || headerSize > 1024 || headerSize > size - infoAt) {
    return Fail(error, "bad bitmap header size");
  }
  if (planes != 1) return Fail(error, "bitmap with more than one plane");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    return Fail(error, "unsupported bits per pixel");
  }
  if (compression != 0) return Fail(error, "compressed bitmaps are not supported");
  // The lowest 32-bit value has no positive counterpart, so negating it below would overflow.
  if (rawHeight == INT32_MIN) return Fail(error, "bad bitmap height");
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;
  // The lower bounds also keep rowBytes from being zero where it divides, and the upper ones keep
  // the pixel count within 4096 * 4096.
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) {
    return Fail(error, "bitmap size out of range");
  }
  size_t tableCount = coloursUsed;
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    // A count of 0 means a full table, such as 256 entries for 8 bits. A smaller count is
    // accepted, so pixel indices may exceed the table.
    if (coloursUsed == 0) tableCount = most;
    if (coloursUsed > most) return Fail(error, "more colours than the bit depth holds");
  } else if (coloursUsed > 256) {
    return Fail(error, "too many colours in the table");
  }
  const size_t tableAt = infoAt + headerSize;
  // Dividing the remaining bytes by the entry size avoids a product that could overflow with a
  // large count from the data.
  if (size < tableAt || (size - tableAt) / 4 < tableCount) {
    return Fail(error, "colour table past the end of the data");
  }
  // Rounds the row's bits up to whole 32-bit words. A 24-bit row 5 pixels wide has 120 bits,
  // giving 4 words or 16 bytes, the last one padding.
  const size_t rowBytes = ((size_t(width) * bits + 31) / 32) * 4;
  const size_t rowsAt = pixelOffset != 0 ? pixelOffset : tableAt + tableCount * 4;
  if (rowsAt < tableAt + tableCount * 4 && pixelOffset != 0) {
    return Fail(error, "pixel rows overlap the header");
  }
  if (size < rowsAt || (size - rowsAt) / rowBytes < size_t(height)) {
    return Fail(error, "pixel rows past the end of the data");
  }
  // The picture is filled only after all checks have passed; until then it stays empty from the
  // reset above.
  out->width = width;
  out->height = height;
  out->bitCount = bits;
  if (bits <= 8) {
    out->colours.resize(tableCount);
    for (size_t i = 0; i < tableCount; ++i) out->colours[i] = FromQuad(data + tableAt + 4 * i);
    out->indices.assign(size_t(width) * size_t(height), 0);
  }
  if (bits == 32) out->alpha.assign(size_t(width) * size_t(height), 0);
  out->rgb.assign(size_t(width) * size_t(height), 0);
  for (int32_t y = 0; y < height; ++y) {
    // Output rows run from the top, so a bottom-up picture 3 rows high takes its row 0 from stored
    // row 2.
    const int32_t stored = topDown ? y : height - 1 - y;
    const uint8_t* row = data + rowsAt + size_t(stored) * rowBytes;
    const size_t at = size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; ++x) {
      if (bits <= 8) {
        const size_t bit = size_t(x) * bits;
        const uint8_t byte = row[bit / 8];
        // The leftmost pixel sits in the highest bits of a byte. With 4 bits, x = 2 starts at bit
        // 8 and shifts byte 1 right by 4, while x = 3 starts at bit 12 and shifts it by 0; the
        // mask then keeps 4 bits.
        const uint8_t index = uint8_t((byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
        out->indices[at + x] = index;
        // An index past a short table shows as black, as the classic drawing does.
        out->rgb[at + x] = index < out->colours.size() ? out->colours[index] : 0;
      } else {
        const uint8_t* p = row + size_t(x) * (bits / 8);
        out->rgb[at + x] = FromQuad(p);
        if (bits == 32) out->alpha[at + x] = p[3];
      }
    }
  }
  return true;
}

}  // namespace

bool DecodeDib(const uint8_t* data, size_t size, DibPicture* out, std::string* error) {
  return DecodeDibAt(data, size, 0, 0, out, error);
}

bool DecodeBmpFile(const uint8_t* data, size_t size, DibPicture* out, std::string* error) {
  // Reset here too, because the checks below can return before DecodeDibAt does it.
  if (out != nullptr) *out = DibPicture{};
  if (data == nullptr || size < kFileHeaderSize + kInfoHeaderSize) {
    return Fail(error, "shorter than a BMP header");
  }
  if (data[0] != 'B' || data[1] != 'M') return Fail(error, "not a BMP file");
  const uint32_t offset = LoadLE32(data + 10);
  // The offset counts from the start of the file, as does `data`, so it is passed on unchanged.
  // Zero is let through because DecodeDibAt then places the rows after the colour table.
  if (offset != 0 && (offset < kFileHeaderSize + kInfoHeaderSize || offset > size)) {
    return Fail(error, "bad pixel offset");
  }
  return DecodeDibAt(data, size, kFileHeaderSize, offset, out, error);
}

bool DecodeRiffPalette(const uint8_t* data, size_t size, ShellPalette* out, std::string* error) {
  if (out == nullptr) return Fail(error, "no palette to decode into");
  if (data == nullptr || size < 24) return Fail(error, "shorter than a palette header");
  if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "PAL ", 4) != 0 ||
      std::memcmp(data + 12, "data", 4) != 0) {
    return Fail(error, "not a RIFF palette");
  }
  const uint32_t chunk = LoadLE32(data + 16);
  const uint16_t count = LoadLE16(data + 22);
  if (count == 0) return Fail(error, "palette without entries");
  const size_t entries = count > 256 ? 256 : count;
  // The chunk must have room for its version, its count and every entry it declares, but only the
  // entries taken need to be present. With 300 declared, the chunk size must be at least 1204,
  // while 256 entries are read.
  if (chunk < 4 + 4 * size_t(count) || (size - 24) / 4 < entries) {
    return Fail(error, "palette entries past the end of the data");
  }
  // Built aside and copied at the end, so a palette that fails a check leaves the caller's one as
  // it was.
  ShellPalette palette;
  palette.version = 0x300;
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t* e = data + 24 + 4 * i;
    palette.entries[i] = RgbColour{e[0], e[1], e[2]};
    palette.flags[i] = 0;  // flags are cleared: the entries are plain colours
  }
  *out = palette;
  return true;
}

bool DecodeCursorFile(const uint8_t* data, size_t size, CursorPicture* out, std::string* error) {
  if (out == nullptr) return Fail(error, "no cursor to decode into");
  *out = CursorPicture{};
  if (data == nullptr || size < 6 + 16) return Fail(error, "shorter than a cursor header");
  if (LoadLE16(data) != 0 || LoadLE16(data + 2) != 2 || LoadLE16(data + 4) == 0) {
    return Fail(error, "not a cursor file");
  }
  const uint8_t* entry = data + 6;
  const int32_t hotX = LoadLE16(entry + 4), hotY = LoadLE16(entry + 6);
  const uint32_t bytes = LoadLE32(entry + 8);
  const uint32_t offset = LoadLE32(entry + 12);
  // 22 is the 6-byte header plus one 16-byte entry. Testing the offset first keeps size - offset
  // from wrapping.
  if (offset < 22 || offset > size || bytes > size - offset) {
    return Fail(error, "cursor picture past the end of the data");
  }
  // The picture's header gives twice the height: the colour rows, then the mask rows.
  const uint8_t* dib = data + offset;
  if (bytes < kInfoHeaderSize) return Fail(error, "cursor picture too short");
  // A copy, because the height in it is changed below and the caller's data is const.
  std::vector<uint8_t> header(dib, dib + bytes);
  const int32_t fullHeight = int32_t(LoadLE32(header.data() + 8));
  // Negative heights are refused as well, so both the colour and the mask rows are bottom-up from
  // here on.
  if (fullHeight < 2 || fullHeight % 2 != 0) return Fail(error, "bad cursor height");
  // With the height halved, a 32 by 64 picture decodes as its 32 by 32 colour part, and DecodeDib
  // does not require the mask rows to be there.
  StoreLE32(header.data() + 8, uint32_t(fullHeight / 2));
  DibPicture colour;
  if (!DecodeDib(header.data(), header.size(), &colour, error)) return false;
  if (colour.width > kMaxCursorSide || colour.height > kMaxCursorSide) {
    return Fail(error, "cursor larger than 128 pixels");
  }
  // Both values come from unsigned 16-bit fields and cannot be negative, so the upper bounds are
  // enough.
  if (hotX >= colour.width || hotY >= colour.height) return Fail(error, "hot spot outside");
  // The mask rows follow the colour rows: 1 bit per pixel, bottom-up, rows padded to 4 bytes.
  const uint32_t headerSize = LoadLE32(header.data());
  const size_t table = colour.bitCount <= 8 ? colour.colours.size() * 4 : 0;
  const size_t colourRow = ((size_t(colour.width) * colour.bitCount + 31) / 32) * 4;
  // For 32 by 32 pixels at 4 bits with a 40-byte header and 16 colours: 40 + 64 + 16 * 32 = 616.
  const size_t maskAt = headerSize + table + colourRow * size_t(colour.height);
  const size_t maskRow = ((size_t(colour.width) + 31) / 32) * 4;
  // A mask that is missing or cut short is not an error; pixels without their own alpha then stay
  // opaque.
  const bool hasMask = maskAt <= header.size() &&
                       (header.size() - maskAt) / maskRow >= size_t(colour.height);
  out->width = colour.width;
  out->height = colour.height;
  out->hotX = hotX;
  out->hotY = hotY;
  out->rgba.resize(colour.rgb.size());
  for (int32_t y = 0; y < colour.height; ++y) {
    for (int32_t x = 0; x < colour.width; ++x) {
      const size_t at = size_t(y) * size_t(colour.width) + size_t(x);
      const uint32_t rgb = colour.rgb[at];
      uint32_t alpha = 255;
      if (colour.bitCount == 32) {
        alpha = colour.alpha[at];
      } else if (hasMask) {
        const uint8_t* row = header.data() + maskAt + size_t(colour.height - 1 - y) * maskRow;
        // The highest bit belongs to the leftmost of 8 pixels. A set bit makes the pixel
        // transparent but leaves its colour in place.
        if ((row[x / 8] >> (7 - x % 8)) & 1) alpha = 0;
      }
      // Swaps red and blue to put red in the lowest byte: 0x112233 with alpha 255 becomes
      // 0xFF332211.
      out->rgba[at] = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16 | alpha << 24;
    }
  }
  return true;
}
