#include "graphics/surface8.h"

#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "host/host.h"

namespace {

bool gOpen = false;
uint8_t* gLocked = nullptr;
int32_t gLockCount = 0;
bool gWritten = false;
uint32_t gCentring = 0;
int32_t gSurfaceWidth = 0, gSurfaceHeight = 0;

bool IsOfferedSize(uint32_t w, uint32_t h) {
  return (w == 640 && h == 480) || (w == 800 && h == 600) || (w == 1024 && h == 768);
}

}  // namespace

int32_t OpenDirectDrawDisplay(uint32_t& width, uint32_t& height, uint32_t resolutionSwitch) {
  // The desktop is the display the window is on, whatever mode the shell shows on it.
  uint32_t desktopW = 0, desktopH = 0, desktopBits = 0;
  GetDesktopDisplayMode(&desktopW, &desktopH, &desktopBits);
  if (resolutionSwitch) {
    if (width != 640 && width != 800 && width != 1024) return 0;
    if (!SetDisplayMode(width, height, 8)) {
      bool ok = false;
      if (width == 1024 && SetDisplayMode(800, 600, 8)) {
        width = 800;
        height = 600;
        ok = true;
      }
      if (!ok) {
        if (!SetDisplayMode(640, 480, 8)) return 0;
        width = 640;
        height = 480;
      }
    }
  } else {
    if (width > desktopW || height > desktopH) {
      width = desktopW;
      height = desktopH;
    }
    if (!IsOfferedSize(width, height)) return 0;
    if (!SetDisplayMode(desktopW, desktopH, 8)) return 0;
  }
  // From here on a failure gives the display back: nothing else would (the display is not open).
  host::Surface8 s = host::LockSurface8();
  host::UnlockSurface8(false);
  if (!s.pixels || s.width < int(width) || s.height < int(height) || !RestoreFrameSurface()) {
    RestoreDisplayMode();
    return 0;
  }
  gSurfaceWidth = s.width;
  gSurfaceHeight = s.height;
  gFramePitch = uint32_t(s.pitch);
  gDisplayWidth = width;
  gDisplayHeight = height;
  gCentring = uint32_t((s.height - int(height)) / 2) * uint32_t(s.pitch) +
              uint32_t((s.width - int(width)) / 2);
  const host::PaletteEntry black[256] = {};
  host::SetPalette8(0, 256, black);
  host::SetScreenMode(host::ScreenMode::Indexed8);
  gOpen = true;
  return 1;
}

void CloseDirectDraw() {
  if (!gOpen) return;
  if (gLockCount > 0) {
    gLockCount = 1;
    UnlockFrameSurface();
  }
  gOpen = false;
  // Giving the display back: the mode from before the flight and the 32-bit screen.
  RestoreDisplayMode();
  host::SetScreenMode(host::ScreenMode::Colour32);
}

bool IsDirectDrawOpen() { return gOpen; }

uint8_t* LockFrameSurface() {
  if (!gLocked && gOpen) {
    // The surface is never lost here, so a few attempts are enough; a surface that cannot be
    // had gives null rather than a wait without end.
    for (int attempt = 0; attempt < 3 && !gLocked; ++attempt) {
      host::Surface8 s = host::LockSurface8();
      if (s.pixels) {
        gLocked = s.pixels;
        gFramePitch = uint32_t(s.pitch);
      } else {
        host::UnlockSurface8(false);
      }
    }
  }
  ++gLockCount;
  return gLocked ? gLocked + gCentring : nullptr;
}

void UnlockFrameSurface() {
  if (gLockCount == 0) return;
  if (--gLockCount > 0) return;
  if (gLocked) {
    host::UnlockSurface8(gWritten);
    gWritten = false;
    gLocked = nullptr;
  }
}

void NoteFrameSurfaceWritten() { gWritten = true; }
int32_t GetFrameSurfaceLockCount() { return gLockCount; }
int32_t RestoreFrameSurface() { return 1; }
uint32_t GetCentringOffset() { return gCentring; }

void SetDirectDrawPalette(int32_t first, int32_t count, const uint16_t* colours) {
  if (!gOpen || first < 0 || count <= 0) return;
  if (first + count > 256) count = 256 - first;
  host::PaletteEntry entries[256];
  for (int32_t i = 0; i < count; ++i)
    entries[i] = {uint8_t(colours[3 * i] >> 8), uint8_t(colours[3 * i + 1] >> 8),
                  uint8_t(colours[3 * i + 2] >> 8)};
  // The host shows the screen again after a palette change, as the hardware palette would.
  host::SetPalette8(first, count, entries);
  host::MarkScreenChanged();
}

void WriteScreenshotPixelsDD(std::FILE* file) {
  uint8_t* pixels = LockFrameSurface();
  if (pixels && gColourSlots) {
    std::vector<uint8_t> row(size_t(gDisplayWidth) * 3);
    for (int32_t y = int32_t(gDisplayHeight) - 1; y >= 0; --y) {
      const uint8_t* src = pixels + size_t(y) * gFramePitch;
      for (uint32_t x = 0; x < gDisplayWidth; ++x) {
        const uint32_t c = gColourSlots[src[x]].colour;
        row[3 * x] = uint8_t(c >> 16);
        row[3 * x + 1] = uint8_t(c >> 8);
        row[3 * x + 2] = uint8_t(c);
      }
      std::fwrite(row.data(), 1, row.size(), file);
    }
  }
  UnlockFrameSurface();
}
