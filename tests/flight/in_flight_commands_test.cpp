// The in-flight command table over the headless host: what each command does live, in a network
// flight and when a replay plays it back, which command bytes are cleared (and so never reach the
// input log), the time-of-day keys, and the replay viewer's own keys before and after take-over.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "flight/cockpit_display.h"
#include "flight/cockpit_model.h"
#include "sim/flight_record.h"
#include "flight/in_flight_commands.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/clock.h"
#include "platform/flight_input.h"
#include "fixtures/temp_folder.h"
#include "graphics/object_database.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/unit_table.h"

namespace {

constexpr int32_t kLive = 0;
constexpr int32_t kReplay = 1;

constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kLeftCtrl = 0x1D;

struct KeyStroke {
  uint8_t scan;
  int column;  // kKeyColumnPlain, kKeyColumnShift or kKeyColumnCtrl
};

// A key (and the modifier to hold) that gives `command` in a fresh key table; scan 0 for none.
KeyStroke KeyFor(uint8_t command) {
  for (int column : {kKeyColumnPlain, kKeyColumnShift, kKeyColumnCtrl}) {
    for (int scan = 1; scan < 256; ++scan) {
      if (scan == kLeftShift || scan == kLeftCtrl) continue;
      const uint8_t code = gKeyCodeTable[scan];
      if (code < kKeyCodeCount && gKeyCommandRows[code][column] == command &&
          gKeyCommandRows[code][kKeyColumnHeld] == 0) {
        return {uint8_t(scan), column};
      }
    }
  }
  return {0, 0};
}

class InFlightCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    host::headless::SetIdleStep(0);
    ASSERT_TRUE(InitFlightInput(nullptr));
    std::memset(&record_, 0, sizeof record_);
    std::memset(&settings_, 0, sizeof settings_);
    settings_.replayState = kReplayPlaying;
    gFlightRecord = &record_;
    gFlightSettings = &settings_;
    gFlightExitCode = kFlightExitNone;
    gFastMode = 0;
    gViewToggles = 0;
    LoadCockpitModel();
    aircraft_ = Model{};
    gCockpitViewObject = &aircraft_;
    // The cockpit keeps a view state only while there is a player's aircraft.
    player_ = std::make_unique<AircraftState>();
    gPlayerAircraft = player_.get();
    ForceView(kViewCockpit);
    ResetTimeOfDay(12, 0, 0);
  }
  void TearDown() override {
    ReleaseCockpitModel();
    gCockpitViewObject = nullptr;
    gPlayerAircraft = nullptr;
    gFlightRecord = nullptr;
    gFlightSettings = nullptr;
    gFlightExitCode = kFlightExitNone;
    gFastMode = 0;
    ShutdownFlightInput();
    host::Shutdown();
  }
  // Dispatches one command; answers the command byte left in the frame.
  uint8_t Dispatch(uint8_t command, int32_t replay = kLive) {
    ControlFrame frame{3, command, 10, -20};
    DispatchFlightCommand(int16_t(replay), &frame);
    EXPECT_EQ(frame.repeat, 3);
    EXPECT_EQ(frame.stickX, 10);
    EXPECT_EQ(frame.stickY, -20);
    return frame.command;
  }
  // Queues press and release of the key giving `command`; answers the number of key events.
  int Stroke(uint8_t command) {
    const KeyStroke key = KeyFor(command);
    EXPECT_NE(key.scan, 0) << int(command);
    const uint8_t modifier = key.column == kKeyColumnShift ? kLeftShift
                             : key.column == kKeyColumnCtrl ? kLeftCtrl : 0;
    if (modifier != 0) host::headless::QueueKey(true, 0, modifier);
    host::headless::QueueKey(true, 0, key.scan);
    host::headless::QueueKey(false, 0, key.scan);
    if (modifier != 0) host::headless::QueueKey(false, 0, modifier);
    return modifier != 0 ? 4 : 2;
  }
  // One viewer key: reads until the key's command has been seen, then the rest of the stroke.
  int32_t Viewer(uint8_t command, bool following) {
    const int events = Stroke(command);
    int32_t result = 0;
    for (int i = 0; i < events; ++i) {
      const int32_t r = HandleReplayViewerKeys(following);
      if (r != 0) result = r;
    }
    return result;
  }

  FlightRecord record_;
  FlightSettings settings_;
  Model aircraft_{};
  std::unique_ptr<AircraftState> player_;
};

struct CommandCase {
  const char* name;
  uint8_t command;
  int32_t replay;
  int32_t missionType;  // 1: network
  bool cleared;         // the byte is 0 afterwards
  int32_t exitCode;
  int32_t fastMode;
};

const CommandCase kCommandCases[] = {
    {"fast live", 143, kLive, 0, true, 0, 1},
    {"fast network does nothing", 143, kLive, 1, true, 0, 0},
    {"fast replayed does nothing", 143, kReplay, 0, false, 0, 0},
    {"restart single mission type 2", 146, kLive, 2, false, 0, 0},
    {"restart type 2 replayed", 146, kReplay, 2, false, 0, 0},
    {"restart type 0", 146, kLive, 0, true, kFlightExitRestart, 0},
    {"restart network", 146, kLive, 1, true, kFlightExitRestart, 0},
    {"restart type 4", 146, kLive, 4, false, 0, 0},
    {"restart type 0 replayed", 146, kReplay, 0, false, kFlightExitRestart, 0},
    {"abort", 148, kLive, 0, true, kFlightExitAbort, 0},
    {"abort replayed", 148, kReplay, 0, false, kFlightExitAbort, 0},
    {"end", 151, kLive, 2, true, kFlightExitEnd, 0},
    {"end replayed", 151, kReplay, 2, false, kFlightExitEnd, 0},
    {"pause network", 145, kLive, 1, true, 0, 0},
    {"pause replayed", 145, kReplay, 0, false, 0, 0},
    {"joystick programming network", 153, kLive, 1, true, 0, 0},
    {"joystick programming without joystick", 153, kLive, 0, true, 0, 0},
    {"joystick programming replayed", 153, kReplay, 0, false, 0, 0},
    {"nothing 137", 137, kLive, 0, false, 0, 0},
    {"nothing 144", 144, kLive, 0, false, 0, 0},
    {"nothing 147", 147, kLive, 0, false, 0, 0},
    {"nothing 152", 152, kLive, 0, false, 0, 0},
    {"a flight control is not ours", 102, kLive, 0, false, 0, 0},
    {"the end command is not ours", 155, kLive, 0, false, 0, 0},
};

TEST_F(InFlightCommands, CommandTableLiveNetworkAndReplayRules) {
  for (const CommandCase& c : kCommandCases) {
    SCOPED_TRACE(c.name);
    record_.missionType = c.missionType;
    gFlightExitCode = kFlightExitNone;
    gFastMode = 0;
    const uint8_t left = Dispatch(c.command, c.replay);
    EXPECT_EQ(left, c.cleared ? 0 : c.command);
    EXPECT_EQ(gFlightExitCode, c.exitCode);
    EXPECT_EQ(gFastMode, c.fastMode);
  }
}

TEST_F(InFlightCommands, FastModeTogglesBackAndStaysOutOfTheLog) {
  EXPECT_EQ(Dispatch(143), 0);
  EXPECT_EQ(gFastMode, 1);
  EXPECT_EQ(Dispatch(143), 0);
  EXPECT_EQ(gFastMode, 0);
}

TEST_F(InFlightCommands, PauseWaitsForThePauseKeyAgain) {
  // The second press of the pause key, already waiting in the input buffer, ends the pause.
  Stroke(145);
  EXPECT_EQ(Dispatch(145), 0);
  // The pause took the press; what is left is its release, which gives no command.
  ControlFrame frame{};
  EXPECT_FALSE(ReadControlFrame(&frame));
  EXPECT_EQ(frame.command, 0);
}

TEST_F(InFlightCommands, PauseEndsWhenTheFlightIsEnded) {
  // No second press ever comes, but the window was closed: the pause must not hang the flight.
  gFlightExitCode = kFlightExitAbort;
  EXPECT_EQ(Dispatch(145), 0);
}

TEST_F(InFlightCommands, ViewCommandsStayInTheLogAndActLiveAndReplayed) {
  for (int32_t replay : {kLive, kReplay}) {
    SCOPED_TRACE(replay);
    ForceView(kViewCockpit);
    EXPECT_EQ(Dispatch(105, replay), 105);
    EXPECT_EQ(gViewState.currentView, kViewChase);
    EXPECT_EQ(Dispatch(103, replay), 103);
    EXPECT_EQ(gViewState.currentView, kViewCockpit);
    EXPECT_EQ(Dispatch(104, replay), 104);
    EXPECT_EQ(gViewState.currentView, kViewPanel);
    EXPECT_EQ(Dispatch(113, replay), 113);
    EXPECT_EQ(gViewState.currentView, kViewCockpit | (1 << 8));
    EXPECT_EQ(Dispatch(122, replay), 122);
    EXPECT_EQ(gViewState.currentView, kViewCockpit | (8 << 8));
  }
}

TEST_F(InFlightCommands, LookToggleTwiceReturnsTheViewToTheFront) {
  EXPECT_EQ(Dispatch(127), 127);  // bit 4: one side
  EXPECT_EQ(gViewToggles, 4);
  EXPECT_EQ(gViewState.heading, 16384);
  EXPECT_EQ(gCockpitViewState, 2);  // the look octant of the heading
  EXPECT_EQ(Dispatch(127), 127);
  EXPECT_EQ(gViewToggles, 0);
  EXPECT_EQ(gViewState.heading, 0);
  EXPECT_EQ(gCockpitViewState, 0);
}

TEST_F(InFlightCommands, DirectionTogglesByCommand) {
  const int32_t expected[9] = {2, 1, 4, 8, 16, 5, 9, 6, 10};
  for (int32_t i = 0; i < 9; ++i) {
    gViewToggles = 0;
    Dispatch(uint8_t(125 + i));
    EXPECT_EQ(gViewToggles, expected[i]) << 125 + i;
  }
}

TEST_F(InFlightCommands, ZoomKeysToggleTheirBits) {
  Dispatch(134);
  EXPECT_EQ(gViewToggles, kZoomInKey);
  EXPECT_EQ(gViewState.zoomKeys, kZoomInKey);
  Dispatch(135);
  EXPECT_EQ(gViewState.zoomKeys, kZoomInKey | kZoomOutKey);
  Dispatch(134);
  EXPECT_EQ(gViewState.zoomKeys, kZoomOutKey);
}

struct TimeCase {
  const char* name;
  uint8_t command;
  int16_t hours, minutes;
  uint16_t wantHours, wantMinutes, wantSeconds;
};

TEST_F(InFlightCommands, TimeOfDayCommands) {
  const TimeCase cases[] = {
      {"next six hours", 139, 13, 20, 18, 0, 0},
      {"on the hour", 139, 6, 0, 12, 0, 0},
      {"past 18 goes round to midnight", 139, 19, 5, 0, 0, 0},
      {"five minutes back", 149, 12, 0, 11, 55, 0},
      {"five minutes back over midnight", 149, 0, 2, 23, 57, 0},
      {"five minutes on", 150, 23, 58, 0, 3, 0},
  };
  for (int32_t replay : {kLive, kReplay}) {
    for (const TimeCase& c : cases) {
      SCOPED_TRACE(c.name);
      ResetTimeOfDay(c.hours, c.minutes, 0);
      EXPECT_EQ(Dispatch(c.command, replay), c.command);  // recorded: a replay repeats it
      EXPECT_EQ(gClockHours, c.wantHours);
      EXPECT_EQ(gClockMinutes, c.wantMinutes);
      EXPECT_EQ(gClockSeconds, c.wantSeconds);
    }
  }
}

TEST_F(InFlightCommands, ScreenshotIsTakenLiveAndReplayedButNotInNetworkFlights) {
  fixtures::TempFolder folder;
  EXPECT_EQ(Dispatch(154, kReplay), 0);
  EXPECT_TRUE(host::PathExists("VESKA00.BMP"));
  EXPECT_EQ(Dispatch(154, kLive), 0);
  EXPECT_TRUE(host::PathExists("VESKA01.BMP"));
  record_.missionType = 1;
  EXPECT_EQ(Dispatch(154, kLive), 0);
  EXPECT_FALSE(host::PathExists("VESKA02.BMP"));
}

TEST_F(InFlightCommands, ViewerKeysWhileFollowingAndAfterTakeOver) {
  ForceView(kViewCockpit);
  // While following, the viewer's view and time keys are swallowed.
  EXPECT_EQ(Viewer(105, true), 1);
  EXPECT_EQ(gViewState.currentView, kViewCockpit);
  EXPECT_EQ(Viewer(139, true), 1);
  EXPECT_EQ(gClockHours, 12);
  // The time steps act also while following, by 15 minutes.
  EXPECT_EQ(Viewer(150, true), 1);
  EXPECT_EQ(gClockMinutes, 15);
  EXPECT_EQ(Viewer(149, true), 1);
  EXPECT_EQ(gClockMinutes, 0);
  // Restart needs the take-over.
  record_.missionType = 2;
  EXPECT_EQ(Viewer(146, true), 1);
  EXPECT_EQ(gFlightExitCode, kFlightExitNone);
  // Take-over.
  EXPECT_EQ(Viewer(152, true), -1);
  EXPECT_EQ(Viewer(105, false), 1);
  EXPECT_EQ(gViewState.currentView, kViewChase);
  EXPECT_EQ(Viewer(139, false), 1);
  EXPECT_EQ(gClockHours, 18);
  EXPECT_EQ(Viewer(146, false), 1);
  EXPECT_EQ(gFlightExitCode, kFlightExitRestart);  // for every mission type
  // Keys the viewer does not handle.
  EXPECT_EQ(Viewer(137, false), 0);
  EXPECT_EQ(HandleReplayViewerKeys(false), 0);  // no key at all
}

TEST_F(InFlightCommands, ViewerSpeedPauseAndEnds) {
  EXPECT_EQ(Viewer(143, true), 1);
  EXPECT_EQ(settings_.replayState, kReplayFast);
  EXPECT_EQ(Viewer(143, true), 1);
  EXPECT_EQ(settings_.replayState, kReplayPlaying);
  EXPECT_EQ(Viewer(145, true), 1);
  EXPECT_EQ(settings_.replayState, kReplayPauseRequested);
  EXPECT_EQ(Viewer(145, true), 1);
  EXPECT_EQ(settings_.replayState, kReplayPlaying);
  EXPECT_EQ(Viewer(148, true), 1);
  EXPECT_EQ(gFlightExitCode, kFlightExitAbort);
  EXPECT_EQ(Viewer(151, true), 1);
  EXPECT_EQ(gFlightExitCode, kFlightExitEnd);
}

}  // namespace
