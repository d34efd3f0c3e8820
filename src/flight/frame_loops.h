// The frame loops: the three drivers of a running flight (live and recorded, replayed from its
// input log, shared over the network), each with a loop of one step per frame every 3 ticks and
// one of two steps per frame every 6 ticks. The simulation always runs 20 steps a second and
// reads input every second step; the live loops write every step's control frame into the
// run-length coded log of the flight record and the replay loops feed the log back, step by
// step, so that a replay repeats the flight exactly. Drawing, views, fast mode and sound never
// reach the simulation's state.
#pragma once

#include <cstdint>

#include "platform/control_frame.h"

constexpr int32_t kLastUsableLogEntry = 26996;
constexpr uint8_t kEndOfLogCommand = 155;
constexpr uint8_t kFirstFlightCommand = 103;
constexpr uint8_t kMaxRepeatCount = 255;
constexpr int32_t kFullLogFlashPasses = 100;
constexpr int32_t kFullLogFlashColour = 9;

// Drivers, called by RunFlight after StartFlight; each answers the FlightExitCode that ended the
// flight (3 when a restart failed).
int32_t FlyLive();
int32_t PlayReplay(int32_t repeat);
int32_t FlyNetwork();
// A replay skipped at its start: exit code 0.
int32_t SkipReplay();

// The loops, over log entries [first, last]; the live loops record, the replay loops play back.
void LiveLoopFast(ControlFrame* first, ControlFrame* last);
void LiveLoopSlow(ControlFrame* first, ControlFrame* last);
void ReplayLoopFast(ControlFrame* first, ControlFrame* last);
void ReplayLoopSlow(ControlFrame* first, ControlFrame* last);
void NetworkLoopFast();
void NetworkLoopSlow();

// While set, the replay loops run their steps without drawing, presenting or waiting for their
// ticks (the replay check of the flight tool): the frames fed, the logged commands acted on and
// the step the flight ends at are those of a drawn replay, and so are the states, since nothing
// drawn reaches the simulation.
extern bool gReplayWithoutDrawing;

// Called after every simulation step of a flight with the step counter, when set (the scripted
// flight tool prints state hashes through it). It may set gFlightExitCode to end the flight.
extern void (*gFlightStepObserver)(uint32_t step);

// The run-length recorder of the live loops: `cur` is the entry of the step that just ran,
// `next` the frame of the step to come. RecordNextFrame folds next into cur when it repeats it
// (up to 256 steps an entry), else moves on to next; once the log is full both stay on the last
// usable entry, which every later frame overwrites. passesSinceFull is -1 until the log is full.
struct LogRecorder {
  ControlFrame* cur;
  ControlFrame* next;
  ControlFrame* last;
  int32_t passesSinceFull;
};
void BeginLogRecorder(LogRecorder* recorder, ControlFrame* first, ControlFrame* last);
void RecordNextFrame(LogRecorder* recorder);
