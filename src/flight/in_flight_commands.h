// The in-flight commands: the key commands 103..154 of a control frame (views, zoom, head-up
// display, instruments, time of day, fast mode, pause, restart, abort, end of flight, joystick
// programming, screenshots), acted on when a live or network frame is read and again when a
// replay plays the frame back. Commands that must never be replayed clear their own command
// byte, so they never reach the input log. A replay's viewer has a key handler of its own.
#pragma once

#include <cstdint>

#include "platform/control_frame.h"

// Non-zero: the live loops skip pacing and drawing on seven of every eight steps. Reset to 0 at
// the start of every flight pass.
extern int32_t gFastMode;

// Replay states of the FlightSettings while a replay plays.
constexpr int32_t kReplayPauseRequested = 1;
constexpr int32_t kReplayPlaying = 2;
constexpr int32_t kReplayFast = 3;

// replayFlag 0: a frame just read in a live or network flight; 1: a frame played back from the
// log. Commands outside 103..154 are ignored. May set frame->command to 0.
void DispatchFlightCommand(int16_t replayFlag, ControlFrame* frame);

// Reads one frame of the viewer's input. `following` is true while the recording still controls
// the views. 1 when a key was handled (or swallowed while following), 0 for none or an unhandled
// key, -1 when the viewer takes the views over (command 152).
int32_t HandleReplayViewerKeys(bool following);

// The pause screen and the joystick-programming screen (pause_screen.cpp).
void PauseFlight();
void RunJoystickProgramming();
