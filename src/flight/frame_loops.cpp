// The frame loops. Every pass pumps the window (only that while the window is inactive), keeps
// the sound going, publishes the step's control frame and steps the simulation, reads input on
// every second step, and then waits for its tick and draws, unless fast mode skips the frame.
// Nothing drawn, heard or viewed reaches the simulation: a replay that feeds the logged frames
// back gives the same state after every step.
#include "flight/frame_loops.h"

#include <cstdio>
#include <cstring>

#include "flight/cockpit_display.h"
#include "flight/cockpit_model.h"
#include "sim/network_calls.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/in_flight_commands.h"
#include "graphics/viewport.h"
#include "graphics/world_scene.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/flight_input.h"
#include "platform/sound_bank.h"
#include "platform/sound_driver.h"
#include "sim/flight_context.h"
#include "sim/unit_table.h"

void (*gFlightStepObserver)(uint32_t step) = nullptr;
bool gReplayWithoutDrawing = false;

namespace {

constexpr uint32_t kFastLoopTicks = 3;
constexpr uint32_t kSlowLoopTicks = 6;
constexpr int32_t kNetworkCounters = 4;

// A close of the window from outside ends the flight as the abort key does, so the program's
// orderly quit follows once the flight is over (also while the window is inactive).
void PumpWhileSuspended() {
  do {
    PumpFlightMessages();
    if (IsCloseRequested()) {
      if (gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitAbort;
      return;
    }
  } while (gFlightSuspended != 0);
}

// Publishes the frame and runs one step; an exit the simulation asked for becomes the flight's
// exit code.
void Step(const ControlFrame& frame) {
  gCurrentControlFrame = frame;
  StepSimulation();
  if (gRequestedFlightExit != 0 && gFlightExitCode == kFlightExitNone) {
    gFlightExitCode = gRequestedFlightExit;
  }
  gRequestedFlightExit = 0;
  if (gFlightStepObserver != nullptr) gFlightStepObserver(gSimStep);
}

// Reads the frame of the coming step; an in-flight command acts at once and may clear itself.
void ReadAndDispatch(ControlFrame* frame) {
  frame->repeat = 0;
  if (ReadControlFrame(frame) && frame->command >= kFirstFlightCommand) {
    DispatchFlightCommand(0, frame);
  }
}

bool TickReached(uint32_t due) { return int32_t(GetTicks() - due) >= 0; }

// Waits for the due tick, then draws. The next due tick is taken after the wait, so a late
// frame is not caught up.
void PaceAndDraw(uint32_t* due, uint32_t interval) {
  while (!TickReached(*due)) host::Delay(1);
  *due = GetTicks() + interval;
  RenderFlightView();
  DrawCockpitOverlay();
}

bool FastModeSkips() { return gFastMode != 0 && gSimStep % 8 != 0; }

// The state every pass of every driver starts from, so that a replay, a repeated replay and a
// restarted flight begin where the live flight began.
void ResetFlightResults(FlightRecord* record, int32_t counters) {
  record->outcome = 1;
  record->landingPlace = 0;
  record->pilotState = 0;
  record->aircraftLost = 0;
  for (int32_t i = 0; i < counters; ++i) record->resultCounters[i] = 0;
}

void ResetPass() {
  gFlightExitCode = kFlightExitNone;
  gRequestedFlightExit = 0;
  gFastMode = 0;
  gViewToggles = 0;
}

void StartPassView() {
  ForceView(kViewCockpit);
  ResetWorldScene();
  if (!(gReplayRunning != 0 && gReplayWithoutDrawing)) RenderFlightView();
  ResumeSounds();
  ResetStickState();
}

ControlFrame* LogFirst() { return &gFlightRecord->log[0]; }
ControlFrame* LogLast() { return &gFlightRecord->log[kLastUsableLogEntry]; }

// One frame of flash over the main view: the pilot sees that the recording is full.
void FlashFullLog() {
  if (gMainViewport == nullptr) return;
  int32_t panel = 0, view = 0;
  SaveCockpitViewState(&panel, &view);
  ClearAllMainViewportLines(kFullLogFlashColour);
  RestoreCockpitViewState(panel, view);
}

bool SameControls(const ControlFrame& a, const ControlFrame& b) {
  return a.command == b.command && a.stickX == b.stickX && a.stickY == b.stickY;
}

void ClearCommandInto(ControlFrame* next, const ControlFrame& cur) {
  const ControlFrame carried{0, 0, cur.stickX, cur.stickY};
  *next = carried;
}

}  // namespace

void BeginLogRecorder(LogRecorder* r, ControlFrame* first, ControlFrame* last) {
  r->cur = first;
  r->next = first < last ? first + 1 : first;
  r->last = last;
  r->passesSinceFull = first < last ? -1 : 0;
}

void RecordNextFrame(LogRecorder* r) {
  if (r->cur != r->next && SameControls(*r->next, *r->cur) && r->cur->repeat < kMaxRepeatCount) {
    ++r->cur->repeat;
  } else if (r->next < r->last) {
    r->cur = r->next;
    r->cur->repeat = 0;
    r->next = r->cur + 1;
  } else {
    // Full: the last usable entry takes every later frame.
    if (r->cur != r->last) *r->last = *r->next;
    r->cur = r->last;
    r->next = r->last;
    r->cur->repeat = 0;
    if (r->passesSinceFull < 0) r->passesSinceFull = 0;
  }
}

void LiveLoopFast(ControlFrame* first, ControlFrame* last) {
  LogRecorder r;
  BeginLogRecorder(&r, first, last);
  if (r.cur->command == kEndOfLogCommand) return;
  uint32_t due = GetTicks() + kFastLoopTicks;
  bool flashed = false;
  for (;;) {
    PumpWhileSuspended();
    UpdateSound();
    Step(*r.cur);
    if (gSimStep % 2 != 0) {
      ClearCommandInto(r.next, *r.cur);
    } else {
      ReadAndDispatch(r.next);
    }
    RecordNextFrame(&r);
    if (r.passesSinceFull >= 0 && !flashed && ++r.passesSinceFull >= kFullLogFlashPasses) {
      FlashFullLog();
      flashed = true;
    }
    if (!FastModeSkips()) PaceAndDraw(&due, kFastLoopTicks);
    if (r.cur->command == kEndOfLogCommand) return;
  }
}

void LiveLoopSlow(ControlFrame* first, ControlFrame* last) {
  LogRecorder r;
  BeginLogRecorder(&r, first, last);
  if (r.cur->command == kEndOfLogCommand) return;
  uint32_t due = GetTicks() + kSlowLoopTicks;
  for (;;) {
    PumpWhileSuspended();
    UpdateSound();
    Step(*r.cur);
    ClearCommandInto(r.next, *r.cur);
    RecordNextFrame(&r);
    Step(*r.cur);
    ReadAndDispatch(r.next);
    RecordNextFrame(&r);
    if (!FastModeSkips()) PaceAndDraw(&due, kSlowLoopTicks);
    if (r.cur->command == kEndOfLogCommand) return;
  }
}

namespace {

void ReplayLoop(ControlFrame* first, ControlFrame* last, uint32_t interval) {
  FlightSettings* settings = gFlightSettings;
  settings->replayState = kReplayPlaying;
  bool following = true;
  uint32_t due = GetTicks() + interval;
  for (ControlFrame* entry = first; entry <= last; ++entry) {
    if (entry->command == kEndOfLogCommand) break;
    for (int32_t n = 0; n <= entry->repeat; ++n) {
      PumpWhileSuspended();
      UpdateSound();
      if (following) {
        // The recorded view, zoom, HUD and time commands act again; the log itself stays as
        // recorded.
        ControlFrame acted = *entry;
        DispatchFlightCommand(1, &acted);
      }
      Step(*entry);
      const bool skipFast = settings->replayState == kReplayFast && gSimStep % 8 != 0;
      const bool skipOdd = interval == kSlowLoopTicks && gSimStep % 2 != 0;
      if (skipFast || skipOdd) continue;
      if (gFlightExitCode != kFlightExitNone) return;
      if (gReplayWithoutDrawing) continue;
      if (HandleReplayViewerKeys(following) < 0) following = false;
      PaceAndDraw(&due, interval);
      if (settings->replayState == kReplayPauseRequested) {
        PauseFlight();
        settings->replayState = kReplayPlaying;
      }
    }
  }
  gFlightExitCode = kFlightExitRestart;
}

void NetworkLoop(uint32_t interval) {
  if (gCurrentControlFrame.command == kEndOfLogCommand) return;
  uint32_t due = GetTicks() + interval;
  for (;;) {
    PumpWhileSuspended();
    UpdateSound();
    const ControlFrame frame = gCurrentControlFrame;
    Step(frame);
    if (interval == kSlowLoopTicks) {
      gCurrentControlFrame.command = 0;
      Step(gCurrentControlFrame);
      ReadAndDispatch(&gCurrentControlFrame);
    } else if (gSimStep % 2 != 0) {
      gCurrentControlFrame.command = 0;
    } else {
      ReadAndDispatch(&gCurrentControlFrame);
    }
    PaceAndDraw(&due, interval);
    if (gCurrentControlFrame.command == kEndOfLogCommand) return;
  }
}

}  // namespace

void ReplayLoopFast(ControlFrame* first, ControlFrame* last) {
  ReplayLoop(first, last, kFastLoopTicks);
}
void ReplayLoopSlow(ControlFrame* first, ControlFrame* last) {
  ReplayLoop(first, last, kSlowLoopTicks);
}
void NetworkLoopFast() { NetworkLoop(kFastLoopTicks); }
void NetworkLoopSlow() { NetworkLoop(kSlowLoopTicks); }

int32_t SkipReplay() {
  gFlightExitCode = kFlightExitNone;
  return 0;
}

int32_t FlyLive() {
  gReplayRunning = 0;
  for (;;) {
    ResetFlightResults(gFlightRecord, kFlightResultCount);
    ResetPass();
    StartPassView();
    if (gFlightSettings->frameStep != 0) {
      LiveLoopFast(LogFirst(), LogLast());
    } else {
      LiveLoopSlow(LogFirst(), LogLast());
    }
    FlightRecord* record = gFlightRecord;
    if (record->missionType == 0 && gFlightExitCode == kFlightExitRestart) {
      char loadout[kFlightNameBytes];
      std::memcpy(loadout, record->loadout, sizeof loadout);
      loadout[kFlightNameBytes - 1] = '\0';
      InitFlightRecord(record, nullptr, loadout, record->aircraftKind,
                       int16_t(record->unitNumber), int16_t(record->squadron), 0,
                       int8_t(record->missionNumber));
      if (!RestartFlight()) return kFlightExitAbort;
      continue;
    }
    return gFlightExitCode;
  }
}

int32_t PlayReplay(int32_t repeat) {
  gReplayRunning = 1;
  int32_t result;
  for (;;) {
    ResetFlightResults(gFlightRecord, kFlightResultCount);
    ResetPass();
    StartPassView();
    if (gFlightSettings->frameStep != 0) {
      ReplayLoopFast(LogFirst(), LogLast());
    } else {
      ReplayLoopSlow(LogFirst(), LogLast());
    }
    const int32_t code = gFlightExitCode;
    if (repeat != 0 && (code == kFlightExitRestart || code == kFlightExitDown)) {
      if (!RestartFlight()) {
        result = kFlightExitAbort;
        break;
      }
      continue;
    }
    result = code;
    break;
  }
  gReplayRunning = 0;
  return result;
}

namespace {

// The names of the players of the slots, for the debriefing: a player who has left keeps the
// name the flight knew (a slot no one held stays empty).
void KeepPlayerNames(FlightRecord* record) {
  for (int32_t slot = 0; slot < 4; ++slot) {
    const char* name = GetPlayerName(slot);
    if (name == nullptr || name[0] == '\0') continue;
    std::memset(record->names[slot], 0, kFlightNameBytes);
    std::memcpy(record->names[slot], name, strnlen(name, kFlightNameBytes - 1));
  }
}

}  // namespace

int32_t FlyNetwork() {
  gReplayRunning = 0;
  const int32_t own = GetOwnPlayerSlot();
  BroadcastTextLine(own <= 1 ? "has joined red team" : "has joined blue team");
  static const char* const kRoles[4] = {" is red leader", " is red wing", " is blue leader",
                                        " is blue wing"};
  // Kills are counted over every pass: a restart after a kill does not forget it.
  for (int32_t i = 0; i < kNetworkCounters; ++i) gFlightRecord->resultCounters[i] = 0;
  for (;;) {
    ResetFlightResults(gFlightRecord, 0);
    ClearKillReports();
    ResetPass();
    gCurrentControlFrame = ControlFrame{};
    PauseSounds();
    ResetWorldScene();
    ForceView(kViewCockpit);
    RenderFlightView();
    ResumeSounds();
    ResetStickState();
    for (int32_t slot = 0; slot < 4; ++slot) {
      if (slot == own) continue;
      const char* name = GetPlayerName(slot);
      if (name == nullptr || name[0] == '\0') continue;
      char line[kFlightNameBytes * 2];
      std::snprintf(line, sizeof line, "%.31s%s", name, kRoles[slot]);
      ScrollCockpitMessages(line);
    }
    KeepPlayerNames(gFlightRecord);
    if (gFlightSettings->frameStep != 0) {
      NetworkLoopFast();
    } else {
      NetworkLoopSlow();
    }
    gFlightRecord->outcome = 0;
    const int32_t code = gFlightExitCode;
    if (code == kFlightExitRestart) BroadcastTextLine("has reset");
    if (code == kFlightExitRestart || code == kFlightExitDown) {
      KeepPlayerNames(gFlightRecord);
      if (!RestartFlight()) return kFlightExitAbort;
      continue;
    }
    BroadcastTextLine("has left the game");
    KeepPlayerNames(gFlightRecord);
    return code;
  }
}
