// The editor's 8-bit off-screen buffers: drawn into through their own port, copied to the window
// through their colour table, and copied between each other with magnification or reduction.
#include <algorithm>
#include <cstring>

#include "platform/draw_port.h"

namespace {

// Keeps each buffer as rows of colour indices and lets the ordinary drawing code work on it by
// swapping the global target and port. InitOffscreenBuffer builds the storage, colour table,
// target and port; BeginOffscreenDrawing puts the last two in force and EndOffscreenDrawing
// restores what was there before, so the calls must come in pairs, nested ones ending in reverse
// order. CopyOffscreenToScreen turns indices into window colours, while CopyOffscreenScaled moves
// bare indices and suits buffers with the same colours. Pixel coordinates start at (0, 0) whatever
// the bounds are.
int32_t Width(const DrawRect& r) { return r.right - r.left; }
int32_t Height(const DrawRect& r) { return r.bottom - r.top; }

int32_t BufferWidth(const OffscreenBuffer* b) { return Width(b->bounds); }
int32_t BufferHeight(const OffscreenBuffer* b) { return Height(b->bounds); }

// A rectangle wholly outside comes back with a zero or negative size: columns 120 to 140 of a
// buffer 100 wide give 120 to 100. Callers must test for a size below 1.
DrawRect ClipToBuffer(const DrawRect& r, const OffscreenBuffer* b) {
  return DrawRect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, BufferWidth(b)),
                  std::min(r.bottom, BufferHeight(b))};
}

// Checks no range, so callers clip first. The reference is writable even through a const buffer.
uint8_t& PixelAt(const OffscreenBuffer* b, int32_t x, int32_t y) {
  return b->pixels[size_t(y) * size_t(b->rowBytes) + size_t(x)];
}

}  // namespace

bool InitOffscreenBuffer(OffscreenBuffer* buffer, int32_t left, int32_t top, int32_t right,
                         int32_t bottom, uint32_t paletteId) {
  if (buffer == nullptr) return false;
  // Frees earlier contents and ends any drawing into them, so the buffer must be a constructed
  // object. After a failure below it is left empty.
  DisposeOffscreenBuffer(buffer);
  const int32_t w = right - left, h = bottom - top;
  if (w < 1 || h < 1 || w > 4096 || h > 4096) return false;
  ShellPalette palette;
  bool present = false;
  if (!ReadPaletteResource(paletteId, &palette, &present)) return false;
  buffer->bounds = DrawRect{left, top, right, bottom};
  buffer->originX = 0;
  buffer->originY = 0;
  // Rounds each row up to a multiple of 4 bytes: a width of 13 gives (104 + 31) / 32 * 4 = 16, and
  // 16 stays 16.
  buffer->rowBytes = (w * 8 + 31) / 32 * 4;
  buffer->storage.assign(size_t(buffer->rowBytes) * size_t(h), 0);
  buffer->pixels = buffer->storage.data();
  buffer->colourCount = kOffscreenColours;
  for (int32_t i = 0; i < kOffscreenColours; ++i) buffer->colours[i] = palette.entries[i];
  buffer->nearest.clear();
  // The target points into the buffer's own storage and members, so a buffer that has been copied
  // or moved elsewhere must be set up again.
  buffer->target = DrawTarget{};
  buffer->target.pixels8 = buffer->pixels;
  buffer->target.width = w;
  buffer->target.height = h;
  buffer->target.pitch = buffer->rowBytes;
  buffer->target.colours = buffer->colours;
  buffer->target.colourCount = buffer->colourCount;
  buffer->target.nearest = &buffer->nearest;
  InitDrawPort(&buffer->port, 0, 0, w, h);
  buffer->port.originX = 0;
  buffer->port.originY = 0;
  return true;
}

void DisposeOffscreenBuffer(OffscreenBuffer* buffer) {
  if (buffer == nullptr) return;
  // Must come before the pixels go, or the global target would still point at this buffer.
  if (gOverrideDc == &buffer->target) EndOffscreenDrawing(buffer);
  buffer->storage.clear();
  buffer->storage.shrink_to_fit();
  // Null pixels mark an empty buffer; drawing and both copies refuse one.
  buffer->pixels = nullptr;
  buffer->rowBytes = 0;
  buffer->bounds = DrawRect{0, 0, 0, 0};
  buffer->target = DrawTarget{};
  buffer->nearest.clear();
  buffer->colourCount = 0;
}

void SetOffscreenOrigin(OffscreenBuffer* buffer, int32_t x, int32_t y) {
  if (buffer == nullptr) return;
  buffer->originX = x;
  buffer->originY = y;
  // The port gets the negated origin: after (100, 50), adding it to port point (100, 50), as
  // MoveMovie does, gives pixel (0, 0).
  buffer->port.originX = -x;
  buffer->port.originY = -y;
}

void BeginOffscreenDrawing(OffscreenBuffer* buffer) {
  // A second Begin on the current buffer is ignored; it would save the buffer's own target as the
  // one to restore, and the earlier one would be lost.
  if (buffer == nullptr || buffer->pixels == nullptr || gOverrideDc == &buffer->target) return;
  buffer->savedOverride = gOverrideDc;
  buffer->savedPort = gCurrentPort;
  gOverrideDc = &buffer->target;
  gCurrentPort = &buffer->port;
}

void EndOffscreenDrawing(OffscreenBuffer* buffer) {
  // Does nothing unless this buffer is the current target, so an outer buffer can't be ended while
  // an inner one is in use.
  if (buffer == nullptr || gOverrideDc != &buffer->target) return;
  gOverrideDc = buffer->savedOverride;
  gCurrentPort = buffer->savedPort;
  buffer->savedOverride = nullptr;
  buffer->savedPort = nullptr;
}

void CopyOffscreenToScreen(const OffscreenBuffer* buffer, bool doCopy, const DrawRect* destRect,
                           const PortPoint* srcPoint) {
  if (!doCopy || buffer == nullptr || buffer->pixels == nullptr) return;
  int32_t destX, destY, width, height, srcX, srcY;
  if (destRect != nullptr) {
    destX = destRect->left;
    destY = destRect->top;
    width = Width(*destRect);
    height = Height(*destRect);
    // Without a source point the copy takes the same coordinates in the buffer as in the window.
    srcX = srcPoint != nullptr ? srcPoint->x : destRect->left;
    srcY = srcPoint != nullptr ? srcPoint->y : destRect->top;
  } else {
    destX = 0;
    destY = 0;
    DrawContext probe(true);
    width = probe.Target().width;
    height = probe.Target().height;
    srcX = buffer->bounds.left;
    srcY = buffer->bounds.top;
  }
  // Each colour is converted once here, not once per pixel. Indices from colourCount upwards map
  // to 0.
  uint32_t table[256] = {};
  for (int32_t i = 0; i < buffer->colourCount; ++i) table[i] = SurfaceColour(buffer->colours[i]);
  DrawContext window(true);
  const DrawTarget& t = window.Target();
  if (t.pixels32 == nullptr) return;
  for (int32_t j = 0; j < height; ++j) {
    const int32_t sy = srcY + j, dy = destY + j;
    // Skipping leaves the offsets alone, so what remains of a clipped copy still lands in its
    // proper place.
    if (sy < 0 || sy >= BufferHeight(buffer) || dy < 0 || dy >= t.height) continue;
    for (int32_t i = 0; i < width; ++i) {
      const int32_t sx = srcX + i, dx = destX + i;
      if (sx < 0 || sx >= BufferWidth(buffer) || dx < 0 || dx >= t.width) continue;
      t.pixels32[size_t(dy) * size_t(t.pitch) + size_t(dx)] = table[PixelAt(buffer, sx, sy)];
    }
  }
  window.NoteChanged();
}

ScaleMode ChooseScaleMode(int32_t srcWidth, int32_t srcHeight, int32_t destWidth,
                          int32_t destHeight) {
  if (srcWidth < 1 || srcHeight < 1 || destWidth < 1 || destHeight < 1) return ScaleMode::Nearest;
  const int32_t qx = destWidth / srcWidth, rx = destWidth % srcWidth;
  const int32_t qy = destHeight / srcHeight, ry = destHeight % srcHeight;
  if (qx == 1 && qy == 1 && rx == 0 && ry == 0) return ScaleMode::OneToOne;
  // A remainder of 1 is allowed: 10 to 21 counts as double, fills 20 columns and leaves the last
  // one as it was. The larger factors must fit exactly.
  if (qx == 2 && qy == 2 && rx < 2 && ry < 2) return ScaleMode::Double;
  if (qx == 4 && qy == 4 && rx == 0 && ry == 0) return ScaleMode::Quadruple;
  if (qx == 8 && qy == 8 && rx == 0 && ry == 0) return ScaleMode::Octuple;
  // The 2 x 2 reduction reads two source pixels per destination pixel each way: only an exact
  // half fits both rectangles (any other reduction is read pixel by pixel).
  if (qx == 0 && qy == 0 && destWidth == srcWidth / 2 && destHeight == srcHeight / 2) {
    // An odd source qualifies too: 11 halves to 5, whose last block reads columns 8 and 9, and
    // column 10 is dropped.
    return ScaleMode::Half;
  }
  return ScaleMode::Nearest;
}

void CopyOffscreenScaled(const OffscreenBuffer* source, OffscreenBuffer* dest,
                         const DrawRect& destRect, const DrawRect& srcRect) {
  if (source == nullptr || dest == nullptr || source->pixels == nullptr ||
      dest->pixels == nullptr) {
    return;
  }
  // The mode follows from the clipped sizes, so a caller who needs an exact factor must pass
  // rectangles that lie inside both buffers.
  const DrawRect s = ClipToBuffer(srcRect, source);
  const DrawRect d = ClipToBuffer(destRect, dest);
  const int32_t sw = Width(s), sh = Height(s), dw = Width(d), dh = Height(d);
  if (sw < 1 || sh < 1 || dw < 1 || dh < 1) return;
  const ScaleMode mode = ChooseScaleMode(sw, sh, dw, dh);
  auto src = [&](int32_t x, int32_t y) { return PixelAt(source, s.left + x, s.top + y); };
  auto put = [&](int32_t x, int32_t y, uint8_t v) { PixelAt(dest, d.left + x, d.top + y) = v; };
  switch (mode) {
    case ScaleMode::OneToOne:
      for (int32_t y = 0; y < sh; ++y) {
        // memmove allows the two stretches of a row to overlap, as they may when source and
        // destination are one buffer.
        std::memmove(&PixelAt(dest, d.left, d.top + y), &PixelAt(source, s.left, s.top + y),
                     size_t(sw));
      }
      break;
    case ScaleMode::Double:
    case ScaleMode::Quadruple:
    case ScaleMode::Octuple: {
      const int32_t k = mode == ScaleMode::Double ? 2 : mode == ScaleMode::Quadruple ? 4 : 8;
      for (int32_t y = 0; y < sh; ++y) {
        for (int32_t x = 0; x < sw; ++x) {
          const uint8_t v = src(x, y);
          for (int32_t j = 0; j < k; ++j) {
            // At a factor of 4, source pixel (3, 1) fills columns 12 to 15 of rows 4 to 7.
            for (int32_t i = 0; i < k; ++i) put(x * k + i, y * k + j, v);
          }
        }
      }
      break;
    }
    case ScaleMode::Half: {
      // A block holding the key colour (the buffer's very first pixel) stays key-coloured, so
      // thin marks drawn in it survive the reduction.
      const uint8_t key = source->pixels[0];
      for (int32_t y = 0; y < dh; ++y) {
        for (int32_t x = 0; x < dw; ++x) {
          const uint8_t a = src(2 * x, 2 * y), b = src(2 * x + 1, 2 * y);
          const uint8_t c = src(2 * x, 2 * y + 1), e = src(2 * x + 1, 2 * y + 1);
          // Without the key colour the block takes its top right pixel; the values are colour
          // indices, so an average would name an unrelated colour.
          put(x, y, (a == key || b == key || c == key || e == key) ? key : b);
        }
      }
      break;
    }
    case ScaleMode::Nearest:
      for (int32_t y = 0; y < dh; ++y) {
        // Rounds down, so the index stays below the source size: 10 pixels reduced to 4 are read
        // at 0, 2, 5 and 7. The product is formed in 64 bits so that it can't overflow.
        const int32_t sy = int32_t(int64_t(y) * sh / dh);
        for (int32_t x = 0; x < dw; ++x) put(x, y, src(int32_t(int64_t(x) * sw / dw), sy));
      }
      break;
  }
}
