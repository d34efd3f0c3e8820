// Fuzzes the readers of the shell's pictures, palettes, cursors and menu sounds: the first byte
// of an input chooses the reader, the rest is the data. Whatever the data, a reader decodes it
// or refuses it saying why, never reading past it; what it decodes is as large as it says.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seed inputs there and exits.
#include <cstdlib>
#include <string>
#include <vector>

#include "file_output.h"
#include "picture_writer.h"
#include "platform/dib_picture.h"
#include "platform/draw_port.h"
#include "platform/wave_file.h"

namespace {

enum : uint8_t { kDib = 0, kBmp = 1, kPalette = 2, kCursor = 3, kWave = 4, kReaders = 5 };

std::vector<uint8_t> Tagged(uint8_t reader, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out{reader};
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

int WriteSeeds(const std::string& folder) {
  std::vector<uint8_t> indices(7 * 5);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i % 3);
  const auto dib = EncodeDib8(indices, 7, 5, {{0, 0, 0}, {200, 10, 10}, {255, 255, 255}});
  std::vector<uint32_t> rgb(9 * 4, 0x123456u);
  std::vector<std::vector<uint8_t>> seeds = {
      Tagged(kDib, dib),
      Tagged(kDib, EncodeDib24(rgb, 9, 4)),
      Tagged(kBmp, EncodeBmpFile(dib)),
      Tagged(kPalette, EncodeRiffPalette({{1, 2, 3}, {4, 5, 6}})),
      Tagged(kCursor, EncodeCursorFile(std::vector<uint32_t>(16, 0x80FF00FFu), 4, 4, 1, 2)),
      Tagged(kWave, EncodeWave16(std::vector<int16_t>(300, -1200), 22050)),
      Tagged(kWave, EncodeWave8(std::vector<uint8_t>(400, 200), 11127, 2)),
  };
  return WriteSeedFiles(folder, seeds) ? 0 : 1;
}

// A decoded picture holds exactly its pixels.
void Check(const DibPicture& p) {
  if (p.width < 1 || p.height < 1 || p.width > kMaxPictureSide || p.height > kMaxPictureSide) {
    std::abort();
  }
  if (p.rgb.size() != size_t(p.width) * size_t(p.height)) std::abort();
  if (!p.indices.empty() && p.indices.size() != p.rgb.size()) std::abort();
  if (p.bitCount <= 8 && p.colours.size() > (size_t(1) << p.bitCount)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t reader = data[0] % kReaders;
  const uint8_t* body = data + 1;
  const size_t length = size - 1;
  std::string error;
  switch (reader) {
    case kDib:
    case kBmp: {
      DibPicture p;
      const bool ok = reader == kDib ? DecodeDib(body, length, &p, &error)
                                     : DecodeBmpFile(body, length, &p, &error);
      if (ok) {
        Check(p);
      } else if (error.empty()) {
        std::abort();  // a refusal always says why
      }
      break;
    }
    case kPalette: {
      ShellPalette palette;
      DecodeRiffPalette(body, length, &palette, &error);
      break;
    }
    case kCursor: {
      CursorPicture c;
      if (DecodeCursorFile(body, length, &c, &error)) {
        if (c.rgba.size() != size_t(c.width) * size_t(c.height) || c.hotX >= c.width ||
            c.hotY >= c.height || c.width > kMaxCursorSide) {
          std::abort();
        }
      }
      break;
    }
    case kWave: {
      WaveSound w;
      if (DecodeWave(body, length, &w, &error)) {
        if (w.rate < 1 || w.rate > kMaxWaveRate || w.samples.size() > kMaxWaveSamples) std::abort();
      }
      break;
    }
  }
  return 0;
}
