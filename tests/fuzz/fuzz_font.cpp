// Fuzzes the two font readers: a viewport outline font (loaded from an archive as the flight
// loads it, then drawn with every character code into a small Viewport) and a 2D-buffer font
// (parsed, then drawn into a small 2D buffer). The first input byte picks the reader.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes seed fonts there and exits.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "file_output.h"
#include "font_writer.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/overlay2d.h"
#include "graphics/viewport.h"
#include "host/host.h"
#include "platform/archive.h"

namespace {

std::string gFolder, gPath;
std::vector<uint8_t> gFrame(64 * 32);

void Remove() {
  std::remove(gPath.c_str());
  rmdir(gFolder.c_str());
}

GlyphBitmap Block(int w, int h, int top) {
  GlyphBitmap g;
  g.width = w, g.height = h, g.top = top;
  for (int i = 0; i < w * h; ++i) g.ink.push_back((i * 7) % 3 != 0);
  return g;
}

int WriteSeeds(const std::string& folder) {
  OutlineFontSource outline;
  outline.advance = 5;
  outline.ascent = 6;
  outline.glyphs.resize(127);
  for (int c = 33; c < 127; c += 5) outline.glyphs[c] = Block(4, 6, 6);
  BufferFontSource buffer;
  for (int r = 0; r < 3; ++r) buffer.width[r] = 3, buffer.height[r] = 4;
  buffer.cells.resize(256);
  for (int c = 33; c < 256; c += 7) buffer.cells[c] = std::vector<uint8_t>(12, uint8_t(c & 1));
  std::vector<uint8_t> a = WriteViewportFont(outline), b = WriteBufferFont(buffer);
  a.insert(a.begin(), 0);
  b.insert(b.begin(), 1);
  return WriteBinaryFile(folder + "/outline", a) && WriteBinaryFile(folder + "/buffer", b) ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  host::Init(host::Backend::Headless);
  gFolder = MakeScratchFolder("fuzz");
  if (gFolder.empty()) std::abort();
  gPath = gFolder + "/f.dat";
  std::atexit(Remove);
  InitFlightPalette();
  gRenderMode = 1;
  gOverlayBuffer = gFrame.data();
  gDisplayWidth = 64;
  gDisplayHeight = 32;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::vector<uint8_t> member(data + 1, data + size);
  std::string text;
  for (int c = 1; c < 256; ++c) text += char(c);
  if (data[0] & 1) {
    BufferFont* font = ParseBufferFont(member.data(), uint32_t(member.size()));
    if (!font) return 0;
    for (int c = 0; c < 256; ++c)
      if (font->glyph[c]) {
        // Every byte of a kept glyph lies inside the member; an empty glyph has none to read.
        const int r = c < 128 ? 0 : c < 176 ? 1 : 2;
        const uint64_t area = uint64_t(font->width[r]) * font->height[r];
        if (area == 0) continue;
        volatile uint8_t last = font->glyph[c][area - 1];
        (void)last;
      }
    FreeBufferFont(font);
    return 0;
  }
  ArchiveWriter writer;
  std::string error;
  for (const char* name : {"FONT078", "FONT098", "FONT128"}) writer.Add(name, member, &error);
  if (!writer.WriteFile(gPath, &error) || !OpenArchive(gPath.c_str())) std::abort();
  if (LoadViewportFonts()) {
    Viewport* v = CreateViewport(6000, 64, 0, 0, 64, 32);
    if (!v) std::abort();
    for (int x = -40; x <= 40; x += 20) DrawViewportText(v, x, 0, text.c_str(), 1, 0);
    DrawViewportTextClipped(v, -30, 4, text.c_str(), 2, 1);
    DrawViewportTextInClip(v, -30, -4, text.c_str(), 3, 2);
    FlushViewport(v);
    DestroyViewport(v);
  }
  FreeViewportFonts();
  CloseArchive();
  return 0;
}
