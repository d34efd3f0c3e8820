// A campaign mission flown live in a real window on a test's own display, at one of the three
// display sizes, with the S/V-41 and every damage and realism option on: what the tests that
// watch the cockpit in a window share.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "flight_setup.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "private_display.h"
#include "sim/flight_record.h"

namespace program_test {

constexpr int kDisplayWidths[3] = {640, 800, 1024}, kDisplayHeights[3] = {480, 600, 768};

// Flies campaign mission `mission` at display size `size` (0 640 x 480, 1 800 x 600, 2 1024 x
// 768) in a window titled `title` on `display`, with the player's stores `loadout` ("" the
// mission's own); `observe` sees every step (it ends the flight by setting gFlightExitCode).
// Answers the flight's exit code, or -1 (with a test failure) when the window could not open.
inline int32_t FlyCampaignInWindow(const PrivateDisplay& display, int32_t size, int8_t mission,
                                   const char* loadout, const char* title,
                                   void (*observe)(uint32_t)) {
  if (chdir(VESKA_GAME_FOLDER) != 0) {
    ADD_FAILURE() << "no game folder " << VESKA_GAME_FOLDER;
    return -1;
  }
  auto record = std::make_unique<FlightRecord>();
  std::memset(record.get(), 0, sizeof(FlightRecord));
  SetFlightOptions(record.get(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5);
  InitFlightRecord(record.get(), "", loadout, MakeKindCode("SV41"), 0, 0, 2, mission);
  FlightSettings settings{};
  ScopedEnv privateDisplay("DISPLAY", display.name());
  if (!host::Init(host::Backend::Sdl) ||
      !host::OpenWindow(title, kDisplayWidths[size], kDisplayHeights[size], false)) {
    ADD_FAILURE() << "the window did not open";
    host::Shutdown();
    return -1;
  }
  gAppFrameCalls.suspendFlight = SuspendFlight;
  gAppFrameCalls.resumeFlight = ResumeFlight;
  InitFlightSettings(&settings, nullptr, size, 0, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, nullptr);
  gFlightStepObserver = observe;
  const int32_t result = RunFlight(&settings, record.get());
  gFlightStepObserver = nullptr;
  host::Shutdown();
  return result;
}

}  // namespace program_test
