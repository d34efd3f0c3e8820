// The flight start and end in the game folder on the headless back end: each failing step gives
// its negated code and leaves nothing started; the network and skipped-replay paths start
// nothing; a silent flight flies.
#include "flight/flight_start.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sim/flight_record.h"
#include "flight/frame_loops.h"
#include "flight/start_errors.h"
#include "fixtures/game_folder.h"
#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/keys.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"
#include "platform/key_events.h"
#include "platform/sound_bank.h"
#include "sim/flight_context.h"
#include "sim/unit_table.h"

namespace {

using fixtures::GameFolder;

// Drives the flight start and end from outside and judges them by return codes and by the globals
// left behind. A case calls Prepare to refill the record and settings, spoils an input where it
// wants a failure, then calls RunFlight, or StartFlight, RestartFlight and EndFlight by hand, and
// closes with ExpectNothingStarted. The step observer counts into gSteps and ends a flight that
// gets going, so a count of 0 shows that no step was flown. The working directory is shared by the
// whole process, so a case that leaves the game folder goes back to it.
int gSteps = 0;
void CountAndEnd(uint32_t step) {
  ++gSteps;
  // An exit code that is already set is kept, so an exit with another cause is not masked as a
  // normal end.
  if (step >= 30 && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

class FlightStartTest : public fixtures::HeadlessFlightTest {
 protected:
  void SetUp() override {
    fixtures::HeadlessFlightTest::SetUp();
    // The counter is global and would otherwise carry over the steps of an earlier test in the
    // same process.
    gSteps = 0;
    gFlightStepObserver = CountAndEnd;
  }
  // Rebuilds both inputs from scratch, so it must run before a case changes any field. runRequest
  // 0 flies live and 2 replays the record; sounds fills three settings in a row, and 0 makes the
  // flight silent. type and mission are narrowed to int8_t, so they must stay within -128 to 127.
  void Prepare(int32_t type, int32_t mission, int32_t runRequest, int32_t sounds = 1) {
    SetFlightOptions(record_.get(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5);
    InitFlightRecord(record_.get(), "", "", MakeKindCode("SV41"), 0, 0, int8_t(type),
                     int8_t(mission));
    settings_ = FlightSettings{};
    InitFlightSettings(&settings_, nullptr, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, runRequest, sounds,
                       sounds, sounds, 0, 0, 0, buttons_);
  }
  // Nothing of a flight is left behind.
  void ExpectNothingStarted(const char* what) {
    EXPECT_EQ(gFlightRecord, nullptr) << what;
    EXPECT_EQ(gFlightSettings, nullptr) << what;
    EXPECT_EQ(gJoystickButtonMap, nullptr) << what;
    EXPECT_EQ(gSimRecord, nullptr) << what;
    EXPECT_EQ(gMainViewport, nullptr) << what;
    EXPECT_EQ(gWeaponsViewport, nullptr) << what;
    EXPECT_EQ(gSoundTable, nullptr) << what;
    EXPECT_EQ(gUnitTable, nullptr) << what;
    EXPECT_EQ(gSineTable, nullptr) << what;
    EXPECT_EQ(GetArchiveVersion(), 0u) << what;
    EXPECT_FALSE(IsMouseCursorHidden()) << what;
  }
};

TEST_F(FlightStartTest, FailingStepsGiveTheirNegatedCodeAndTearDown) {
  struct Case {
    const char* what;
    int32_t type, mission;
    // Null when type or mission alone causes the failure. As a plain function pointer it takes
    // only lambdas without captures.
    void (*spoil)(FlightSettings*, FlightRecord*);
    int32_t result;
  };
  const Case cases[] = {
      {"record version 769", 0, 1, [](FlightSettings*, FlightRecord* r) { r->version = 769; },
       -kStartErrorRecordVersion},
      {"a display width the flight has no layout for", 0, 1,
       [](FlightSettings* s, FlightRecord*) { s->displayWidth = 700; }, -kStartErrorDisplay},
      {"a theatre without terrain", 9, 1, nullptr, -kStartErrorTerrain},
      {"a mission without units", 0, 99, nullptr, -kStartErrorUnits},
  };
  for (const Case& c : cases) {
    Prepare(c.type, c.mission, 2);  // a replay keeps the record as spoilt
    if (c.spoil != nullptr) c.spoil(&settings_, record_.get());
    EXPECT_EQ(RunFlight(&settings_, record_.get()), c.result) << c.what;
    EXPECT_EQ(gSteps, 0) << c.what;
    ExpectNothingStarted(c.what);
  }
}

TEST_F(FlightStartTest, NoArchiveGivesMinusTwo) {
  fixtures::TempFolder empty;
  // Stops here on failure, since a run still inside the game folder would find the archive and
  // fly.
  ASSERT_EQ(chdir(empty.path().c_str()), 0);
  Prepare(0, 1, 0);
  EXPECT_EQ(RunFlight(&settings_, record_.get()), -kStartErrorArchive);
  ExpectNothingStarted("no archive");
  ASSERT_EQ(chdir(GameFolder().c_str()), 0);
}

// A member the archive holds but a step cannot take is named with the step: each case is a copy
// of the game folder whose archive has that one member overwritten with 0xFF bytes.
TEST_F(FlightStartTest, AStepThatRefusesAMemberNamesIt) {
  namespace fs = std::filesystem;
  // Read once and never changed; each case damages its own copy, so the damage does not add up.
  std::vector<uint8_t> archive;
  {
    std::ifstream in(GameFolder() + "/" + kGameArchiveName, std::ios::binary);
    archive.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(archive.size(), size_t(kArchiveHeadBytes));
  // Reads four bytes, highest first: 00 00 01 02 gives 258. It checks no bounds, so at + 3 must
  // lie inside the archive.
  auto be32 = [&](size_t at) {
    return uint32_t(archive[at]) << 24 | uint32_t(archive[at + 1]) << 16 |
           uint32_t(archive[at + 2]) << 8 | archive[at + 3];
  };
  struct Case {
    const char* member;
    int32_t result;
    const char* said;
  };
  const Case cases[] = {
      {"FONT098", -kStartErrorDisplay,
       "the flight display (screen mode, palette, fonts or textures) could not be set up: the "
       "member FONT098 of VeskaDemo.Dat is damaged"},
      {"MISLDB", -kStartErrorEffectPools,
       "the effects (explosions, smoke and fire) could not be set up: the member MISLDB of "
       "VeskaDemo.Dat is damaged: it does not begin as an object database"},
      {"HSI80", -kStartErrorInstruments,
       "the cockpit instruments could not be set up: the member HSI80 of VeskaDemo.Dat is damaged"},
      {"TDB000", -kStartErrorUnits,
       "the mission's units cannot be set up: the member TDB000 of "
       "VeskaDemo.Dat is damaged: it does not begin as an object database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    std::vector<uint8_t> damaged = archive;
    bool found = false;
    // The entry count stands at byte 4 and the entries follow from byte 8, so entry 2 begins at 8
    // + 2 * kArchiveEntryBytes. There is no break after a match: every entry of that name gets
    // damaged.
    for (uint32_t i = 0; i < be32(4); ++i) {
      const size_t entry = 8 + size_t(i) * kArchiveEntryBytes;
      if (std::strncmp(reinterpret_cast<const char*>(&archive[entry]), c.member,
                       kArchiveNameLength) != 0) {
        continue;
      }
      const uint32_t offset = be32(entry + 16), size = be32(entry + 20);
      // Widening to size_t before adding keeps a large offset plus size from wrapping round in 32
      // bits and passing the check.
      ASSERT_LE(size_t(offset) + size, damaged.size());
      // Only the member's body is overwritten. The directory stays readable, so the archive still
      // opens and the failure comes from the step that uses the member.
      std::fill(damaged.begin() + offset, damaged.begin() + offset + size, 0xFF);
      found = true;
    }
    ASSERT_TRUE(found);
    fixtures::TempFolder folder;
    for (const fs::directory_entry& e : fs::directory_iterator(GameFolder())) {
      // The archive must not be linked: the write below would go through the link and damage the
      // real game folder.
      if (e.path().filename() == kGameArchiveName) continue;
      fs::create_symlink(e.path(), fs::path(folder.path()) / e.path().filename());
    }
    // The stream is a temporary, closed at the end of this statement, so the whole archive is on
    // disk before RunFlight reads it.
    std::ofstream(fs::path(folder.path()) / kGameArchiveName, std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
    Prepare(0, 1, 2);
    const int32_t result = RunFlight(&settings_, record_.get());
    EXPECT_EQ(result, c.result);
    // The function takes the positive code, hence the minus. The code alone does not say which
    // member failed, so the text also depends on what the failed run left behind; ask before
    // another run.
    EXPECT_EQ(DescribeStartError(-result, nullptr), c.said);
    ExpectNothingStarted(c.member);
  }
  ASSERT_EQ(chdir(GameFolder().c_str()), 0);
}

// A 3D mode that cannot start says which and why: the OpenGL mode has no window to draw in on
// the headless display, and the Glide mode no driver library where none is.
TEST_F(FlightStartTest, A3DModeThatCannotStartSaysWhy) {
  struct Case {
    int32_t renderer;
    const char* said;
  };
  const Case cases[] = {
      {2, "the flight display (screen mode, palette, fonts or textures) could not be set up: the "
          "OpenGL mode could not start: there is no window to draw OpenGL in (the display is "
          "headless)"},
      {1, "the flight display (screen mode, palette, fonts or textures) could not be set up: the "
          "Glide mode found no 3D card driver with every entry point (libglide2x.so, or the "
          "library VESKA_GLIDE_LIBRARY names)"},
  };
  // Pointing at a library that does not exist makes the Glide case fail the same way on a machine
  // that has a driver installed.
  setenv("VESKA_GLIDE_LIBRARY", "/nonexistent/libglide2x.so", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.renderer);
    Prepare(0, 1, 0);
    // Set after Prepare, which resets the settings and would wipe it.
    settings_.renderer = c.renderer;
    const int32_t result = RunFlight(&settings_, record_.get());
    EXPECT_EQ(result, -kStartErrorDisplay);
    EXPECT_EQ(DescribeStartError(-result, nullptr), c.said);
    ExpectNothingStarted("a 3D mode that cannot start");
  }
  unsetenv("VESKA_GLIDE_LIBRARY");
}

TEST_F(FlightStartTest, NetworkFlightWithoutSessionStartsNothing) {
  Prepare(1, 1, 0);
  EXPECT_EQ(RunFlight(&settings_, record_.get()), 0);
  EXPECT_EQ(gSteps, 0);
  gJoystickButtonMap = nullptr;  // the settings' table; no flight took it over
  ExpectNothingStarted("network without a session");
}

TEST_F(FlightStartTest, ReplayWithShiftAndControlHeldIsSkipped) {
  host::headless::QueueKey(true, host::kVkShift, 0x2A, host::kModShift);
  host::headless::QueueKey(true, host::kVkControl, 0x1D, host::kModShift | host::kModControl);
  host::Event e;
  // Takes the queued key events off the queue, so that the modifier state checked next includes
  // them.
  while (host::PollEvent(&e)) {
  }
  ASSERT_TRUE(IsShiftDown() && IsControlDown());
  Prepare(0, 1, 2);
  EXPECT_EQ(RunFlight(&settings_, record_.get()), 0);
  EXPECT_EQ(gSteps, 0);
  ExpectNothingStarted("skipped replay");
}

TEST_F(FlightStartTest, SilentFlightFlies) {
  Prepare(0, 1, 0, 0);
  EXPECT_EQ(RunFlight(&settings_, record_.get()), kFlightExitEnd);
  // The observer asks for the end at step 30 and no further step may follow, so the count is
  // exact.
  EXPECT_EQ(gSteps, 30);
  ExpectNothingStarted("after the flight");
}

// The sound device is opened once a run and kept; each flight gets fresh voices on it and gives
// them back at its end.
TEST_F(FlightStartTest, FlightsShareTheSoundDeviceOpenedOnce) {
  for (int flight = 0; flight < 2; ++flight) {
    Prepare(0, 1, 0);
    EXPECT_EQ(RunFlight(&settings_, record_.get()), kFlightExitEnd);
    EXPECT_EQ(host::VoiceCount(), 0) << "flight " << flight;
  }
  // Counted after both flights: 2 here would mean that the second one opened the device again.
  EXPECT_EQ(host::headless::AudioDeviceOpens(), 1);
}

// Calls the parts that RunFlight otherwise joins, without flying a step, so the test itself has to
// call EndFlight.
TEST_F(FlightStartTest, StartThenRestartKeepsTheFlight) {
  Prepare(0, 1, 0);
  ASSERT_EQ(StartFlight(&settings_, record_.get()), 0);
  EXPECT_NE(gMainViewport, nullptr);
  EXPECT_NE(gUnitTable, nullptr);
  EXPECT_EQ(gSimRecord, record_.get());
  EXPECT_EQ(gSimFlightLink.resultCounters, record_->resultCounters);
  // Success is 1 here, whereas StartFlight reports it as 0. The pointers compared below show that
  // the restart goes on with the caller's own record, settings and button table, not with copies.
  ASSERT_EQ(RestartFlight(), 1);
  EXPECT_EQ(gFlightRecord, record_.get());
  EXPECT_EQ(gFlightSettings, &settings_);
  EXPECT_EQ(gJoystickButtonMap, buttons_);
  EndFlight();
  ExpectNothingStarted("after the end");
}

}  // namespace
