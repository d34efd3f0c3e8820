// The flight's start and end: RunFlight is the one way the shell flies, replays or joins a
// flight. It prepares the flight record for the run mode, starts every service of a flight in a
// fixed order (StartFlight), runs the frame-loop driver of the run mode, tears everything down
// in reverse (EndFlight) and answers the flight's exit code, or minus the start's error code.
//
// Single-threaded: the thread of the message loop. SuspendFlight and ResumeFlight are called by
// the window procedure from inside the flight's message pumping.
#pragma once

#include <cstdint>

#include "sim/flight_record.h"

struct Viewport;

// Start error codes (RunFlight answers them negated).
enum FlightStartError : int32_t {
  kStartErrorInput = 1,
  kStartErrorArchive = 2,
  kStartErrorTrig = 3,
  kStartErrorDisplay = 4,
  kStartErrorTerrain = 5,
  kStartErrorWorldScene = 6,
  kStartErrorEffectPools = 7,
  kStartErrorCockpitModel = 8,
  kStartErrorStores = 9,
  kStartErrorInstruments = 10,
  kStartErrorUnits = 11,
  kStartErrorSoundBank = 12,
  kStartErrorSoundRange30 = 13,
  kStartErrorArchiveVersion = 15,
  kStartErrorRecordVersion = 16,
};

constexpr uint32_t kFlightArchiveVersion = 768;
constexpr int32_t kViewportPolygons = 6000;
constexpr int32_t kFlightClearColour = 246;

// The four viewports of a flight (null outside one) and the focus state.
extern Viewport* gMainViewport;
extern Viewport* gRadarViewport;
extern Viewport* gSituationViewport;
extern Viewport* gWeaponsViewport;
extern int32_t gFlightSuspended;

// A FlightExitCode after a flight, 0 when nothing was flown, or -error when the start failed.
// Called by the launchers with the window's shell flag cleared around the call. While
// gRunFlightCall is set (tests of the launchers) it answers for the whole flight instead.
int32_t RunFlight(FlightSettings* settings, FlightRecord* record);
extern int32_t (*gRunFlightCall)(FlightSettings* settings, FlightRecord* record);

// 0 or an error code 1..16; on a failure everything started has been torn down already.
int32_t StartFlight(FlightSettings* settings, FlightRecord* record);
// Safe after any partial start; empties the flight's globals. The archive's close result.
int32_t EndFlight();
// EndFlight, then StartFlight with the same settings, record and joystick-button table.
// 1 when the flight was set up again, 0 when not (then nothing is left set up).
int32_t RestartFlight();
int32_t SetupFlightDisplay();
void CloseFlightDisplay();
// Every line of the main viewport filled with one colour (nothing while it does not exist).
void ClearAllMainViewportLines(int32_t colour);
// Focus loss and return during a flight (nothing happens outside one).
void SuspendFlight();
void ResumeFlight();
