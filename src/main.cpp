// The program: runs in the game folder (its current folder), opens its one window and keeps it
// answering until it is closed.
#include <cstdio>

#include "host/host.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr uint32_t kDarkScreen = 0x00101418;

void FillScreen(uint32_t colour) {
  host::Surface32 surface = host::LockSurface32();
  for (int y = 0; y < surface.height; ++y) {
    uint32_t* row = surface.pixels + y * surface.pitch;
    for (int x = 0; x < surface.width; ++x) row[x] = colour;
  }
  host::UnlockSurface32(true);
}

}  // namespace

int main() {
  if (!host::Init(host::Backend::Sdl)) {
    std::fprintf(stderr, "veska: no display to open the window on\n");
    return 1;
  }
  if (!host::OpenWindow("S/V-41 Veska", kScreenWidth, kScreenHeight, true)) {
    std::fprintf(stderr, "veska: the window could not be opened\n");
    host::Shutdown();
    return 1;
  }
  FillScreen(kDarkScreen);

  bool running = true;
  while (running) {
    host::Event event;
    // The timeout keeps the loop turning (and presenting) even when no event comes.
    if (!host::WaitEvent(&event, 100)) continue;
    if (event.type == host::EventType::CloseRequested) running = false;
  }

  host::Shutdown();
  return 0;
}
