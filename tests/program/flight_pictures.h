// What the tests that take pictures of flights in a real window share: one flight in the OpenGL
// and then the software mode with the same hashes, the picture a flight last presented, its
// check against a golden picture (written to VESKA_FRAME_DUMP too, when that is set), and the
// replay of a flight veska-fly flew.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/golden_png.h"
#include "fixtures/software_window.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "flight/in_flight_commands.h"
#include "flight/replay_file.h"
#include "flight_setup.h"
#include "fly_tool.h"
#include "graphics/hardware_output.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "sim/flight_record.h"

namespace program_test {

// The display sizes of the flight settings' screen size 0, 1 and 2.
constexpr int kFlightWidths[3] = {640, 800, 1024}, kFlightHeights[3] = {480, 600, 768};

// Flies `record` in render mode `mode` on the host already open, at screen size `screenSize`
// (0: 640 x 480) with every option on: live into `record` when `live`, else its replay (from a
// copy: a replay reads its record); `observer` is called after every step. RunFlight's result.
inline int32_t FlyRecordInMode(FlightRecord* record, int32_t mode, bool live,
                               void (*observer)(uint32_t step), int32_t screenSize = 0) {
  FlightSettings settings{};
  InitFlightSettings(&settings, nullptr, screenSize, 0, 2, 1, 1, 1, 1, 0, 1, 0, live ? 0 : 2, 1, 1,
                     1, 0, 0, mode, nullptr);
  gAppFrameCalls.suspendFlight = SuspendFlight;
  gAppFrameCalls.resumeFlight = ResumeFlight;
  gFlightStepObserver = observer;
  auto replayed = std::make_unique<FlightRecord>(*record);
  const int32_t result = RunFlight(&settings, live ? record : replayed.get());
  gFlightStepObserver = nullptr;
  gFastMode = 0;
  return result;
}

// Runs `fly` (mode) on the host with a window of screen size `screenSize` (0: 640 x 480) on the
// display `display`, first in the OpenGL mode (2) and then in the software mode (0); each run
// leaves the hashes of its steps in `hashes`. The simulation is the same after every step in
// both: drawing never changes it.
inline void FlyInOpenGlThenSoftware(const std::string& display, const char* title,
                                    const std::vector<uint64_t>& hashes,
                                    const std::function<void(int32_t mode)>& fly,
                                    int32_t screenSize = 0) {
  std::vector<uint64_t> seen[2];
  for (int32_t mode : {2, 0}) {
    SCOPED_TRACE(mode);
    ScopedEnv privateDisplay("DISPLAY", display);
    ASSERT_TRUE(host::Init(host::Backend::Sdl));
    ASSERT_TRUE(host::OpenWindow(title, kFlightWidths[screenSize], kFlightHeights[screenSize], false));
    if (mode == 2) {
      ASSERT_TRUE(IsOpenGlAvailable());
    }
    fly(mode);
    host::Shutdown();
    if (testing::Test::HasFatalFailure()) return;
    seen[mode == 2 ? 0 : 1] = hashes;
  }
  ASSERT_EQ(seen[0].size(), seen[1].size());
  for (size_t i = 0; i < seen[0].size(); ++i) ASSERT_EQ(seen[0][i], seen[1][i]) << "step " << i + 1;
}

// The picture the flight last presented: the GL frame in the OpenGL mode (2), else the window.
inline fixtures::RgbPicture CaptureWindowPicture(int32_t mode) {
  fixtures::RgbPicture p;
  if (mode == 2) {
    int32_t w = 0, h = 0;
    CaptureFrameGL(&p.pixels, &w, &h);
    p.width = w;
    p.height = h;
    return p;
  }
  const fixtures::ScreenCapture c = fixtures::ScreenCapture::Take();
  p.pixels = c.pixels;
  p.width = c.width;
  p.height = c.height;
  return p;
}

// The picture against its golden picture <folder>/<name>.png (at half size, or at its own size
// when `fullSize`, for pictures of lines a pixel wide; `tolerance` per mille of its pixels may
// differ).
inline void ExpectMatchesGoldenPicture(const fixtures::RgbPicture& picture, const std::string& folder,
                                       const std::string& name, int tolerance, bool fullSize = false) {
  fixtures::ScreenCapture dump;
  dump.pixels = picture.pixels;
  dump.width = picture.width;
  dump.height = picture.height;
  dump.DumpIfAsked(name + ".ppm");
  if (fullSize) {
    fixtures::ExpectMatchesGoldenRgbPngAsItStands(picture, folder, name, tolerance);
  } else {
    fixtures::ExpectMatchesGoldenRgbPng(picture, folder, name, tolerance);
  }
}

// The replay of a flight veska-fly flew with the arguments `arguments` gives for a scratch
// folder (where it may write a script first) and "--out" a replay file in it; none, with a
// failure naming `what`, when the tool failed.
inline std::unique_ptr<FlightRecord> ReplayFlownByTool(
    const std::string& what, const std::function<std::string(const std::string& folder)>& arguments) {
  char folder[] = "/tmp/veska-flown-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    ADD_FAILURE() << "no scratch folder";
    return nullptr;
  }
  const std::string replay = std::string(folder) + "/flight.rpl";
  const ToolRun run = RunFlyTool(arguments(folder) + " --out '" + replay + "'");
  auto record = std::make_unique<FlightRecord>();
  std::memset(record.get(), 0, sizeof(FlightRecord));
  const bool read = run.status == 0 && ReadFlightRecord(record.get(), replay.c_str()) == 1;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!read) {
    ADD_FAILURE() << "veska-fly gave no replay of " << what << " (status " << run.status << ")";
    return nullptr;
  }
  return record;
}

}  // namespace program_test
