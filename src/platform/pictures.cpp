// Pictures by resource id and from BMP files, and the shell's palettes.
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "host/host.h"
#include "platform/app_frame.h"
#include "platform/dib_picture.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/mac_paths.h"

namespace {

// Decoded pictures kept in memory by id; a missing or damaged id is remembered as null, so a
// screen that asks for it on every redraw does not search the resources every time.
constexpr size_t kPictureCacheBytes = size_t(64) << 20;
// A file of exactly this size still passes, because ReadBmp refuses only what goes above it.
constexpr size_t kMaxBmpFileBytes = size_t(64) << 20;

struct CachedPicture {
  std::shared_ptr<const DibPicture> picture;
  // Value of the cache clock at the last lookup; the smallest one is evicted first.
  uint64_t lastUse = 0;
  // What this entry adds to the cache total, 0 for a remembered null.
  size_t bytes = 0;
};

// `bytes` is the sum of the entries' sizes, so it has to change together with `entries`.
// `reported` outlives both eviction and a flush, which keeps the damage message to one per id even
// when the picture is decoded again.
struct PictureCache {
  std::map<uint32_t, CachedPicture> entries;
  size_t bytes = 0;
  uint64_t clock = 0;
  std::set<uint32_t> reported;
};
PictureCache gPictures;

struct Palettes {
  std::unique_ptr<ShellPalette> current;
  std::unique_ptr<ShellPalette> detached;
  uint32_t realizeCount = 0;
};
Palettes gPalettes;

// Counts the pixel data only. A 640 x 480 picture with colours, indices and a 256-entry table
// comes to 1,228,800 + 307,200 + 1,024 = 1,537,024 bytes.
size_t BytesOf(const DibPicture& p) {
  return p.rgb.size() * sizeof(uint32_t) + p.indices.size() + p.alpha.size() +
         p.colours.size() * sizeof(uint32_t);
}

// Drops the least recently used entries until the total fits. Null entries weigh nothing, so
// losing one frees no room and costs only a new search later. A picture larger than the whole
// limit empties the cache, itself included; whoever holds its shared pointer can still use it.
void Evict() {
  while (gPictures.bytes > kPictureCacheBytes && !gPictures.entries.empty()) {
    auto oldest = gPictures.entries.begin();
    for (auto it = gPictures.entries.begin(); it != gPictures.entries.end(); ++it) {
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    }
    // The size is taken off first, since erasing the entry invalidates the iterator.
    gPictures.bytes -= oldest->second.bytes;
    gPictures.entries.erase(oldest);
  }
}

// The picture of resource `id`, or null when there is none or it is damaged (said once).
std::shared_ptr<const DibPicture> Resource(uint32_t id) {
  auto it = gPictures.entries.find(id);
  if (it != gPictures.entries.end()) {
    it->second.lastUse = ++gPictures.clock;
    return it->second.picture;
  }
  std::shared_ptr<const DibPicture> picture;
  std::vector<uint8_t> bytes;
  // An id without a resource stays null silently; only data that fails to decode is reported.
  if (host::LoadResource("BITMAP", id, &bytes)) {
    auto decoded = std::make_shared<DibPicture>();
    std::string error;
    if (DecodeDib(bytes.data(), bytes.size(), decoded.get(), &error)) {
      picture = std::move(decoded);
    } else if (gPictures.reported.insert(id).second) {
      std::fprintf(stderr, "veska: picture %u is damaged (%s) and is left out\n", unsigned(id),
                   error.c_str());
    }
  }
  CachedPicture entry;
  entry.picture = picture;
  entry.lastUse = ++gPictures.clock;
  entry.bytes = picture != nullptr ? BytesOf(*picture) : 0;
  // The lookup above missed, so no older entry is being replaced and the total counts this id
  // once.
  gPictures.bytes += entry.bytes;
  gPictures.entries[id] = entry;
  // This may throw out the entry just added; the local `picture` keeps the result alive for the
  // caller.
  Evict();
  return picture;
}

// The picture for id, or the fallback picture.
std::shared_ptr<const DibPicture> PictureOrFallback(uint32_t id) {
  auto picture = Resource(id);
  // The id test avoids a pointless second lookup when the fallback itself is missing. Null then
  // reaches the callers, which beep or report a size of 0 x 0.
  if (picture == nullptr && id != kFallbackPicture) picture = Resource(kFallbackPicture);
  return picture;
}

// Draws the source rectangle of a picture with its top-left at screen point (x, y).
void Blit(DrawContext& dc, const DibPicture& p, int32_t x, int32_t y, int32_t srcLeft,
          int32_t srcTop, int32_t srcRight, int32_t srcBottom) {
  // Cutting the rectangle to the picture lets DrawPicture ask for the largest side instead of
  // looking up the real size.
  srcLeft = std::max(srcLeft, 0);
  srcTop = std::max(srcTop, 0);
  srcRight = std::min(srcRight, p.width);
  srcBottom = std::min(srcBottom, p.height);
  if (srcRight <= srcLeft || srcBottom <= srcTop) return;
  const DrawTarget& t = dc.Target();
  // Indexed pictures drawn into an 8-bit target map their table once.
  uint8_t map[256] = {};
  const bool indexed = t.pixels8 != nullptr && !p.indices.empty();
  if (indexed) {
    // Table entries the picture does not have keep the index 0 from the initializer.
    for (size_t i = 0; i < p.colours.size() && i < 256; ++i) map[i] = dc.IndexFor(p.colours[i]);
  }
  // The columns that land on the target, the same for every row.
  const int32_t x0 = std::max(x, 0), x1 = std::min(x + (srcRight - srcLeft), t.width);
  if (x1 <= x0) return;
  // Columns hidden left of the target are skipped in the source as well: with x = -10 and srcLeft
  // = 0, x0 is 0 and copying starts at source column 10.
  const int32_t firstColumn = srcLeft + (x0 - x);
  for (int32_t sy = srcTop; sy < srcBottom; ++sy) {
    const int32_t dy = y + (sy - srcTop);
    // Rows are clipped one at a time, so those above or below the target are passed over.
    if (dy < 0 || dy >= t.height) continue;
    const size_t from = size_t(sy) * size_t(p.width) + size_t(firstColumn);
    const size_t to = size_t(dy) * size_t(t.pitch) + size_t(x0);
    const size_t count = size_t(x1 - x0);
    if (t.pixels32 != nullptr) {
      std::memcpy(t.pixels32 + to, p.rgb.data() + from, count * sizeof(uint32_t));
    } else if (indexed) {
      for (size_t i = 0; i < count; ++i) t.pixels8[to + i] = map[p.indices[from + i]];
    } else if (t.pixels8 != nullptr) {
      // Without indices each pixel needs its own colour lookup, where the table above needs one
      // per colour.
      for (size_t i = 0; i < count; ++i) t.pixels8[to + i] = dc.IndexFor(p.rgb[from + i]);
    }
  }
  dc.NoteChanged();
}

// The screen point of port point (x, y); pictures without a port use origin (0, 0).
void ToScreen(int32_t* x, int32_t* y) {
  if (gCurrentPort != nullptr) {
    *x += gCurrentPort->originX;
    *y += gCurrentPort->originY;
  }
}

// Reads the whole file into memory and decodes it. A null, missing or unopenable path fails
// silently; a file that is too large or does not decode gets a message. The picture is to be used
// only after a true result.
bool ReadBmp(const char* path, DibPicture* picture) {
  if (path == nullptr || !FileExists(path)) return false;
  char platformPath[1024];
  if (!TranslateMacPath(platformPath, sizeof platformPath, path)) return false;
  std::FILE* file = OpenGameFile(platformPath);
  if (file == nullptr) return false;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t got;
  bool tooLarge = false;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    // Tested before the chunk is appended, so the buffer never grows past the limit.
    if (bytes.size() + got > kMaxBmpFileBytes) {
      tooLarge = true;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  std::fclose(file);
  std::string error = tooLarge ? "larger than 64 MB" : "";
  // An oversized file skips the decoder, which leaves the size message in `error` for the report.
  if (!tooLarge && DecodeBmpFile(bytes.data(), bytes.size(), picture, &error)) return true;
  std::fprintf(stderr, "veska: the picture file %s is damaged (%s) and is left out\n", path,
               error.c_str());
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pictures

void DrawPicture(uint32_t id, int32_t x, int32_t y) {
  DrawPicturePart(id, x, y, 0, 0, kMaxPictureSide, kMaxPictureSide);
}

void DrawPictureCentred(uint32_t id) {
  const PictureSize size = GetPictureSize(id);
  int32_t w = 0, h = 0;
  GetScreenSize(&w, &h);
  const PortPoint origin = GetPortOrigin(gCurrentPort);
  // The port origin is subtracted because DrawPicturePart adds it again. With a screen 800 wide, a
  // picture 640 wide and an origin of 80, x is 80 - 80 = 0 and lands on screen column 80.
  DrawPicture(id, (w - size.width) / 2 - origin.x, (h - size.height) / 2 - origin.y);
}

void DrawPicturePart(uint32_t id, int32_t x, int32_t y, int32_t srcLeft, int32_t srcTop,
                     int32_t srcRight, int32_t srcBottom) {
  // Holding the shared pointer keeps the pixels valid during the drawing, whatever happens to the
  // cache entry.
  const auto picture = PictureOrFallback(id);
  if (picture == nullptr) {
    PlayBeep();
    return;
  }
  ToScreen(&x, &y);
  DrawContext dc;
  if (!dc.Valid()) return;
  Blit(dc, *picture, x, y, srcLeft, srcTop, srcRight, srcBottom);
}

PictureSize GetPictureSize(uint32_t id) {
  const auto picture = PictureOrFallback(id);
  if (picture == nullptr) return PictureSize{0, 0};
  return PictureSize{picture->width, picture->height};
}

// The cache entry is the whole effect; for a missing or damaged id the fallback is loaded too.
void PreloadPicture(uint32_t id) { PictureOrFallback(id); }

// File pictures bypass the cache: every call reads and decodes again, and a damaged file is
// reported each time.
void DrawBmpFile(const char* path, int32_t x, int32_t y) {
  DibPicture picture;
  if (!ReadBmp(path, &picture)) return;
  ToScreen(&x, &y);
  DrawContext dc;
  if (!dc.Valid()) return;
  Blit(dc, picture, x, y, 0, 0, picture.width, picture.height);
}

// Decodes the complete file just for its size, so it costs as much reading as drawing does.
PictureSize GetBmpFileSize(const char* path) {
  DibPicture picture;
  if (!ReadBmp(path, &picture)) return PictureSize{0, 0};
  return PictureSize{picture.width, picture.height};
}

// Forgets the remembered nulls too, so those ids are searched again. Pictures still held by a
// caller survive.
void FlushPictureCache() {
  gPictures.entries.clear();
  gPictures.bytes = 0;
}

// ---------------------------------------------------------------------------------------------
// Palettes

bool ReadPaletteResource(uint32_t id, ShellPalette* palette, bool* present) {
  std::vector<uint8_t> bytes;
  *present = host::LoadResource("PALETTE", id, &bytes);
  if (!*present) return false;
  std::string error;
  if (DecodeRiffPalette(bytes.data(), bytes.size(), palette, &error)) return true;
  std::fprintf(stderr, "veska: palette %u is damaged (%s)\n", unsigned(id), error.c_str());
  return false;
}

// Decodes into a new object, so the current palette stays until the new one is good. A missing
// resource changes nothing; a damaged one deletes both the current and the detached palette.
void LoadPaletteResource(uint32_t id) {
  auto palette = std::make_unique<ShellPalette>();
  bool present = false;
  if (!ReadPaletteResource(id, palette.get(), &present)) {
    if (present) DeleteShellPalettes();
    return;
  }
  gPalettes.current = std::move(palette);
  RealizeCurrentPalette();
}

// Realizing here means raising a counter, and only when there is a current palette.
void RealizeCurrentPalette() {
  if (gPalettes.current != nullptr) ++gPalettes.realizeCount;
}

// Whatever was detached before is destroyed, even when there is no current palette. A second call
// without a restore between them therefore loses the saved one.
void DetachPalette() {
  gPalettes.detached = std::move(gPalettes.current);
}

// Replaces any palette loaded since the detach, and leaves the current one alone when nothing was
// detached.
void RestorePalette() {
  if (gPalettes.detached == nullptr) return;
  gPalettes.current = std::move(gPalettes.detached);
  RealizeCurrentPalette();
}

// The realize count is not reset.
void DeleteShellPalettes() {
  gPalettes.current.reset();
  gPalettes.detached.reset();
}

// The pointer is borrowed and null when there is no palette; it dies when the palette is replaced
// or deleted.
const ShellPalette* CurrentShellPalette() { return gPalettes.current.get(); }
const ShellPalette* DetachedShellPalette() { return gPalettes.detached.get(); }
uint32_t PaletteRealizeCount() { return gPalettes.realizeCount; }
