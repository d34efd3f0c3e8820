// Fuzzes the texture file reader of the OpenGL mode: every picture it accepts holds exactly its
// pixels, every one of which is read here.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes seed pictures there and exits.
#include <cstdlib>
#include <string>
#include <vector>

#include "file_output.h"
#include "graphics/texture_table.h"
#include "texture_painter.h"

namespace {

int WriteSeeds(const std::string& folder) {
  PaintedPicture opaque, clear;
  opaque.width = opaque.height = 4;
  opaque.rgba.assign(4 * 4 * 4, 200.0f);
  clear.width = 8, clear.height = 2;
  clear.rgba.assign(8 * 2 * 4, 0.0f);
  for (size_t i = 0; i < clear.rgba.size(); ++i) clear.rgba[i] = float(i % 256);
  std::vector<uint8_t> top = EncodeTga(opaque);
  top[17] |= 0x20;  // rows from the top
  return WriteBinaryFile(folder + "/opaque", EncodeTga(opaque)) &&
                 WriteBinaryFile(folder + "/alpha", EncodeTga(clear)) &&
                 WriteBinaryFile(folder + "/top", top)
             ? 0
             : 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TgaImage image;
  if (!ParseTga(data, size, &image)) return 0;
  const size_t expected = size_t(image.width) * size_t(image.height) * size_t(image.channels);
  if (image.pixels.size() != expected || expected > size) std::abort();
  uint32_t sum = 0;
  for (uint8_t b : image.pixels) sum += b;
  volatile uint32_t read = sum;
  (void)read;
  return 0;
}
