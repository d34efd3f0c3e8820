// What the flight benchmarks share: the game folder, training mission 1's record as the launcher
// makes it, the launcher's settings at a screen size, and the window the flights draw into.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "sim/unit_table.h"

namespace flight_bench {

constexpr int32_t kScreen640 = 0;
constexpr int32_t kScreen1024 = 2;

// Into VESKA_GAME_DIR (else the current folder), which must hold VeskaDemo.Dat.
inline bool EnterGameFolder() {
  static const bool entered = [] {
    const char* folder = std::getenv("VESKA_GAME_DIR");
    if (folder != nullptr && *folder != '\0' && chdir(folder) != 0) return false;
    return access("VeskaDemo.Dat", R_OK) == 0;
  }();
  return entered;
}

inline std::unique_ptr<FlightRecord> TrainingOneRecord() {
  auto record = std::make_unique<FlightRecord>();
  std::memset(record.get(), 0, sizeof(FlightRecord));
  SetFlightOptions(record.get(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5);
  InitFlightRecord(record.get(), "", "", MakeKindCode("SV41"), 0, 0, 0, 1);
  return record;
}

// The launcher's settings at this screen size: software drawing, medium detail, keyboard and
// mouse, the 3-tick loop (one step a frame). runRequest 0 flies, 2 replays.
inline FlightSettings MakeSettings(int32_t screenSize, int32_t runRequest) {
  FlightSettings settings{};
  InitFlightSettings(&settings, nullptr, screenSize, 0, 1, 1, 1, 1, 1, 0, 1, 0, runRequest, 1, 1,
                     1, 0, 0, 0, nullptr);
  return settings;
}

// The back end started and its window opened at the screen size, the flight's suspend and resume
// hooked to it.
inline bool OpenFlightWindow(host::Backend backend, int32_t screenSize, const char* title) {
  const int width = screenSize == kScreen1024 ? 1024 : 640;
  const int height = screenSize == kScreen1024 ? 768 : 480;
  if (!host::Init(backend)) return false;
  if (!host::OpenWindow(title, width, height, false)) {
    host::Shutdown();
    return false;
  }
  gAppFrameCalls.suspendFlight = SuspendFlight;
  gAppFrameCalls.resumeFlight = ResumeFlight;
  return true;
}

}  // namespace flight_bench
