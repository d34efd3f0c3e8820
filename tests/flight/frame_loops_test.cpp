// The run-length recorder of the input log, and live flights of the first training mission run
// through the drivers: recording, the end of the log, restart, replay and focus loss.
#include "flight/frame_loops.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/headless_window.h"
#include "flight/cockpit_display.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "platform/flight_input.h"
#include "sim/flight_context.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"
#include "graphics/camera_rigs.h"
#include "flight/in_flight_commands.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The recorder alone, over a small log.

struct Log {
  std::vector<ControlFrame> entries;
  LogRecorder r{};
  explicit Log(size_t n) : entries(n, ControlFrame{}) {
    BeginLogRecorder(&r, &entries[0], &entries[n - 1]);
  }
  // One step's frame becomes `next` and is recorded.
  void Push(uint8_t command, int8_t x, int8_t y) {
    *r.next = ControlFrame{0, command, x, y};
    RecordNextFrame(&r);
  }
  size_t CurIndex() const { return size_t(r.cur - entries.data()); }
};

TEST(LogRecorder, StillStickFillsEntriesOf256Steps) {
  Log log(16);
  // The first entry is the empty frame of the first step; 600 more equal frames follow.
  for (int i = 0; i < 600; ++i) log.Push(0, 0, 0);
  // 601 steps: 256 + 256 + 89.
  EXPECT_EQ(log.entries[0].repeat, 255);
  EXPECT_EQ(log.entries[1].repeat, 255);
  EXPECT_EQ(log.entries[2].repeat, 88);
  EXPECT_EQ(log.CurIndex(), 2u);
}

TEST(LogRecorder, ChangesStartNewEntries) {
  struct Case {
    const char* what;
    ControlFrame frame;
  };
  const Case cases[] = {
      {"command", {0, 7, 0, 0}},
      {"stick x", {0, 0, 5, 0}},
      {"stick y", {0, 0, 0, -5}},
  };
  for (const Case& c : cases) {
    Log log(8);
    log.Push(0, 0, 0);
    log.Push(c.frame.command, c.frame.stickX, c.frame.stickY);
    EXPECT_EQ(log.CurIndex(), 1u) << c.what;
    EXPECT_EQ(log.entries[0].repeat, 1) << c.what;
    EXPECT_EQ(log.entries[1].repeat, 0) << c.what;
    EXPECT_EQ(log.entries[1].command, c.frame.command) << c.what;
    EXPECT_EQ(log.entries[1].stickX, c.frame.stickX) << c.what;
    EXPECT_EQ(log.entries[1].stickY, c.frame.stickY) << c.what;
  }
}

TEST(LogRecorder, FullLogKeepsOverwritingTheLastUsableEntry) {
  Log log(4);  // entries 0..3, 3 the last usable one
  for (int8_t x = 1; x <= 5; ++x) log.Push(0, x, 0);
  EXPECT_EQ(log.r.cur, &log.entries[3]);
  EXPECT_EQ(log.r.next, &log.entries[3]);
  EXPECT_GE(log.r.passesSinceFull, 0);
  EXPECT_EQ(log.entries[1].stickX, 1);
  EXPECT_EQ(log.entries[2].stickX, 2);
  EXPECT_EQ(log.entries[3].stickX, 5);
  // The end of the flight still lands in the log.
  log.Push(kEndOfLogCommand, 0, 0);
  EXPECT_EQ(log.entries[3].command, kEndOfLogCommand);
  EXPECT_EQ(log.r.cur->command, kEndOfLogCommand);
}

TEST(LogRecorder, FullRecordLogEndsAtEntry26996) {
  auto record = std::make_unique<FlightRecord>();
  std::memset(record.get(), 0, sizeof(FlightRecord));
  LogRecorder r;
  BeginLogRecorder(&r, &record->log[0], &record->log[kLastUsableLogEntry]);
  for (int i = 0; i < kFlightLogEntries + 10; ++i) {
    *r.next = ControlFrame{0, 0, int8_t(i % 2 == 0 ? 1 : -1), 0};
    RecordNextFrame(&r);
  }
  EXPECT_EQ(r.cur - record->log, kLastUsableLogEntry);
  // Nothing past the last usable entry was touched.
  for (int i = kLastUsableLogEntry + 1; i < kFlightLogEntries; ++i) {
    ASSERT_EQ(record->log[i].stickX, 0) << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Whole flights in the game folder, on the headless back end.

using fixtures::GameFolder;

std::vector<uint64_t> gHashes;
std::vector<uint32_t> gSteps;
uint32_t gStopAt = 0;
void (*gAtStep)(uint32_t) = nullptr;

void Observe(uint32_t step) {
  gSteps.push_back(step);
  gHashes.push_back(HashSimulationState());
  if (gAtStep != nullptr) gAtStep(step);
  if (gStopAt != 0 && step >= gStopAt && gFlightExitCode == kFlightExitNone) {
    gFlightExitCode = kFlightExitEnd;
  }
}

class FlightTest : public fixtures::HeadlessFlightTest {
 protected:
  void SetUp() override {
    fixtures::HeadlessFlightTest::SetUp();
    gHashes.clear();
    gSteps.clear();
    gStopAt = 0;
    gAtStep = nullptr;
    gFlightStepObserver = Observe;
  }
  void TearDown() override {
    gAtStep = nullptr;
    fixtures::HeadlessFlightTest::TearDown();
  }
  // Training mission 1, live (runRequest 0) or replayed (2, 3 repeating).
  void Prepare(int32_t runRequest, bool slow) {
    if (runRequest == 0) {
      SetFlightOptions(record_.get(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5);
      InitFlightRecord(record_.get(), "", "", MakeKindCode("SV41"), 0, 0, 0, 1);
    }
    settings_ = FlightSettings{};
    InitFlightSettings(&settings_, nullptr, 0, 0, 1, 1, 1, 1, 1, 0, slow ? 0 : 1, 0, runRequest,
                       1, 1, 1, 0, 0, 0, buttons_);
  }
};

// The last written entry of a log (the one carrying 155), or -1.
int EndEntry(const FlightRecord& record) {
  for (int i = 0; i < kFlightLogEntries; ++i) {
    if (record.log[i].command == kEndOfLogCommand) return i;
  }
  return -1;
}

TEST_F(FlightTest, LiveFlightEndsItsLogWithTheEndCommandAndReplaysHashByHash) {
  for (bool slowLive : {false, true}) {
    for (bool slowReplay : {false, true}) {
      SCOPED_TRACE(std::string(slowLive ? "6" : "3") + "-tick live, " +
                   (slowReplay ? "6" : "3") + "-tick replay");
      std::memset(record_.get(), 0, sizeof(FlightRecord));
      gHashes.clear();
      gSteps.clear();
      gStopAt = 120;
      Prepare(0, slowLive);
      ASSERT_EQ(RunFlight(&settings_, record_.get()), kFlightExitEnd);
      EXPECT_EQ(gFlightRecord, nullptr);
      EXPECT_EQ(gMainViewport, nullptr);
      const int end = EndEntry(*record_);
      ASSERT_GE(end, 0);
      uint32_t logged = 0;
      for (int i = 0; i < end; ++i) logged += record_->log[i].repeat + 1u;
      EXPECT_EQ(logged, gSteps.size());
      const std::vector<uint64_t> live = gHashes;

      gHashes.clear();
      gSteps.clear();
      gStopAt = 0;
      Prepare(2, slowReplay);
      EXPECT_EQ(RunFlight(&settings_, record_.get()), kFlightExitRestart);
      ASSERT_EQ(gHashes.size(), live.size());
      for (size_t i = 0; i < live.size(); ++i) {
        ASSERT_EQ(gHashes[i], live[i]) << "the replay parts from the flight at step " << i + 1;
      }
    }
  }
}

TEST_F(FlightTest, ReplayStartsFromTheLiveStartWhateverTheRecordedResults) {
  gStopAt = 60;
  Prepare(0, false);
  ASSERT_EQ(RunFlight(&settings_, record_.get()), kFlightExitEnd);
  const std::vector<uint64_t> live = gHashes;
  // Results of a decided flight left in the record must not shorten or change the replay.
  record_->outcome = 3;
  record_->pilotState = 2;
  record_->resultCounters[0] = 7;
  gHashes.clear();
  gStopAt = 0;
  Prepare(2, false);
  EXPECT_EQ(RunFlight(&settings_, record_.get()), kFlightExitRestart);
  EXPECT_EQ(gHashes, live);
  EXPECT_EQ(record_->outcome, 1);
  EXPECT_EQ(record_->resultCounters[0], 0);
}

TEST_F(FlightTest, ReplayWhoseFirstEntryEndsRunsNoStep) {
  Prepare(0, false);
  InitFlightRecord(record_.get(), "", "", MakeKindCode("SV41"), 0, 0, 0, 1);
  record_->log[0].command = kEndOfLogCommand;
  Prepare(2, false);
  EXPECT_EQ(RunFlight(&settings_, record_.get()), kFlightExitRestart);
  EXPECT_TRUE(gSteps.empty());
}

// Restart (exit code 1) inside a live training flight: the driver sets the flight up again with
// the same record, settings and programmed joystick buttons, and the new pass records a fresh log.
FlightRecord* gSeenRecord = nullptr;
FlightSettings* gSeenSettings = nullptr;
uint16_t* gSeenButtons = nullptr;
int gPasses = 0;
void RestartOnce(uint32_t step) {
  if (step == 1) {
    ++gPasses;
    gSeenRecord = gFlightRecord;
    gSeenSettings = gFlightSettings;
    gSeenButtons = gJoystickButtonMap;
  }
  if (gPasses == 1 && step == 30) gFlightExitCode = kFlightExitRestart;
}

TEST_F(FlightTest, RestartKeepsRecordSettingsAndJoystickButtons) {
  gPasses = 0;
  gAtStep = RestartOnce;
  Prepare(0, false);
  gStopAt = 0;
  // The second pass ends at its step 40.
  gAtStep = [](uint32_t step) {
    RestartOnce(step);
    if (gPasses == 2 && step == 40) gFlightExitCode = kFlightExitEnd;
  };
  ASSERT_EQ(RunFlight(&settings_, record_.get()), kFlightExitEnd);
  EXPECT_EQ(gPasses, 2);
  EXPECT_EQ(gSeenRecord, record_.get());
  EXPECT_EQ(gSeenSettings, &settings_);
  EXPECT_EQ(gSeenButtons, buttons_);
  // The log holds the second pass alone: 40 steps before its end entry.
  const int end = EndEntry(*record_);
  ASSERT_GE(end, 0);
  uint32_t logged = 0;
  for (int i = 0; i < end; ++i) logged += record_->log[i].repeat + 1u;
  EXPECT_EQ(logged, 40u);
}

// Focus loss during a flight: the second loss does nothing, the return restores the cockpit
// view the pilot had.
int gSuspendedAfterTwo = -1;
int gResumed = -1;
int32_t gViewAfterResume = 0;
void LoseFocusTwice(uint32_t step) {
  if (step != 10) return;
  gCockpitViewState = 3;
  gCockpitPanelRaised = 1;
  SuspendFlight();
  gCockpitViewState = 0;
  gCockpitPanelRaised = 0;
  SuspendFlight();
  gSuspendedAfterTwo = gFlightSuspended;
  ResumeFlight();
  gResumed = gFlightSuspended == 0 ? 1 : 0;
  gViewAfterResume = gCockpitViewState * 10 + gCockpitPanelRaised;
}

TEST_F(FlightTest, FocusLossSuspendsOnceAndResumeRestoresTheView) {
  gAtStep = LoseFocusTwice;
  gStopAt = 20;
  Prepare(0, false);
  ASSERT_EQ(RunFlight(&settings_, record_.get()), kFlightExitEnd);
  EXPECT_EQ(gSuspendedAfterTwo, 1);
  EXPECT_EQ(gResumed, 1);
  EXPECT_EQ(gViewAfterResume, 31);
  EXPECT_EQ(gFlightSuspended, 0);
}

// Fast mode draws only the steps whose counter is a multiple of 8 (the scene's frame counter
// moves once per drawn frame).
bool gFastWanted = false;
uint32_t gFramesAtStep1 = 0, gFramesAtStep81 = 0;
void CountFrames(uint32_t step) {
  if (step == 1) {
    gFastMode = gFastWanted ? 1 : 0;
    gFramesAtStep1 = gCameraFrameCounter;
  }
  if (step == 81) gFramesAtStep81 = gCameraFrameCounter;
}

TEST_F(FlightTest, FastModeDrawsEveryEighthStep) {
  struct Case {
    bool fast;
    uint32_t frames;  // drawn after steps 1..80
  };
  for (const Case c : {Case{false, 80}, Case{true, 10}}) {
    gFastWanted = c.fast;
    gAtStep = CountFrames;
    gStopAt = 90;
    std::memset(record_.get(), 0, sizeof(FlightRecord));
    Prepare(0, false);
    ASSERT_EQ(RunFlight(&settings_, record_.get()), kFlightExitEnd);
    EXPECT_EQ(gFramesAtStep81 - gFramesAtStep1, c.frames) << (c.fast ? "fast" : "normal");
  }
}

// A live loop over a log that fills up flies on, overwriting its last usable entry, and still
// ends with the end command there.
TEST_F(FlightTest, FullLogFliesOnAndEndsOnItsLastEntry) {
  for (bool slow : {false, true}) {
    gSteps.clear();
    gStopAt = 400;
    std::memset(record_.get(), 0, sizeof(FlightRecord));
    Prepare(0, slow);
    ASSERT_EQ(StartFlight(&settings_, record_.get()), 0);
    ResetStickState();
    gFlightExitCode = kFlightExitNone;
    ControlFrame* log = record_->log;
    if (slow) {
      LiveLoopSlow(&log[0], &log[1]);
    } else {
      LiveLoopFast(&log[0], &log[1]);
    }
    EndFlight();
    EXPECT_GE(gSteps.size(), 400u) << slow;
    EXPECT_LE(gSteps.size(), 401u) << slow;
    EXPECT_EQ(log[0].repeat, 255) << slow;
    EXPECT_EQ(log[1].command, kEndOfLogCommand) << slow;
    EXPECT_EQ(log[2].command, 0) << slow;
  }
}

// A close of the window from outside ends a live flight as the abort key does; the log still
// ends with the end command, so the flight stays replayable.
TEST_F(FlightTest, WindowCloseAbortsTheFlight) {
  host::headless::QueueClose(2000);
  Prepare(0, false);
  EXPECT_EQ(RunFlight(&settings_, record_.get()), kFlightExitAbort);
  EXPECT_TRUE(IsCloseRequested());
  EXPECT_GE(EndEntry(*record_), 1);
  EXPECT_GT(gSteps.size(), 10u);
  EXPECT_LT(gSteps.size(), 100u);
  QuitFromOutside();
  gQuitRequested = 0;
}

// The network driver restarts after the pilot's aircraft is down and ends with any other exit;
// its passes keep no log and leave the outcome open.
int gNetworkPasses = 0;
void NetworkPasses(uint32_t step) {
  if (step == 1) ++gNetworkPasses;
  if (step == 10) gFlightExitCode = gNetworkPasses == 1 ? kFlightExitDown : kFlightExitEnd;
}

TEST_F(FlightTest, NetworkDriverRestartsWhenDownAndEndsOtherwise) {
  gNetworkPasses = 0;
  gAtStep = NetworkPasses;
  Prepare(0, false);
  ASSERT_EQ(StartFlight(&settings_, record_.get()), 0);
  settings_.runMode = 2;
  EXPECT_EQ(FlyNetwork(), kFlightExitEnd);
  EXPECT_EQ(gNetworkPasses, 2);
  EXPECT_EQ(record_->outcome, 0);
  EXPECT_EQ(EndEntry(*record_), -1);
  EndFlight();
}

}  // namespace
