// What a flight sounds like: flights flown in-process with the mixer's output recorded (as
// veska-fly --audio records it), measured second by second and beside what the simulation did
// at each step: the engine from its start on, its pitch with the throttle, the warnings that end
// with their cause, the radio heard through the warnings, the loss of the aircraft, and no
// image of the 11,127 Hz samples above their band.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fixtures/sound_measures.h"
#include "flight/frame_loops.h"
#include "host/headless.h"
#include "host/host.h"
#include "pilot_flight.h"
#include "platform/sound_bank.h"
#include "platform/sound_driver.h"
#include "sim/aircraft_state.h"
#include "sim/unit_table.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint16_t kKeyThrottleUp = 0x4E;  // keypad +, held
constexpr uint16_t kKeyShift = 0x2A;
constexpr uint16_t kKeyMissionStatus = 0x18;  // Shift+O: the radio's mission status request
constexpr int32_t kSoundMissileLaunch = 20, kSoundRadarLock = 21, kSoundKilled = 26;
constexpr int32_t kSoundStall = 139;

// What one step left: its time in the recording and what the voices and the aircraft held.
struct StepRecord {
  uint64_t ms = 0;
  bool engine = false;      // voice 0 plays the engine or afterburner loop
  bool killedOnVoice0 = false;
  bool playing[kSoundCount] = {};
  bool trackedByWeapon = false, trackedByRadar = false, stallWarning = false, down = false;
};

struct Recording {
  std::vector<StepRecord> steps;  // index: step - 1
  std::vector<int16_t> samples;   // from the first step on
  uint64_t startMs = 0;
  uint32_t radioAskedAt = 0;      // the step the pilot asked for the mission status (0 never)
  bool warningHeard = false;
};

Recording* gRec = nullptr;
uint32_t gStopAt = 0;
bool gAskAfterLockWarning = false;

void Observe(uint32_t step) {
  Recording& r = *gRec;
  if (r.steps.empty()) {
    host::headless::StartAudioCapture(kRate);
    r.startMs = host::Milliseconds();
    host::headless::QueueKey(true, 0, kKeyThrottleUp, 0, host::Milliseconds() + 1000);
  }
  StepRecord s;
  s.ms = host::Milliseconds() - r.startMs;
  for (int32_t id = 0; id < kSoundCount; ++id) s.playing[id] = IsSoundPlaying(id);
  s.engine = s.playing[0] || s.playing[1];
  s.killedOnVoice0 = s.playing[kSoundKilled] && gSoundTable[kSoundKilled].voice == 0;
  if (const AircraftState* a = gPlayerAircraft) {
    s.stallWarning = (a->aircraftFlags & kAircraftStallWarning) != 0;
    s.down = (a->stateFlags & kAircraftKilled) != 0;
    if (a->unit) {
      s.trackedByWeapon = (a->unit->flags & kUnitTrackedByWeapon) != 0;
      s.trackedByRadar = (a->unit->flags & kUnitTrackedByRadar) != 0;
    }
  }
  r.steps.push_back(s);
  // Once a warning has sounded and ended, the pilot asks for the mission status at the first
  // moment two effect voices are free (one for the confirmation beep, one for the answer): with
  // a warning that never ends that moment never comes.
  const bool warning = s.playing[kSoundRadarLock] || s.playing[kSoundMissileLaunch];
  if (warning) r.warningHeard = true;
  int32_t free = 0;
  for (int32_t voice = 1; voice <= 3; ++voice) free += !IsVoiceBusy(voice);
  if (gAskAfterLockWarning && r.radioAskedAt == 0 && r.warningHeard && !warning && free >= 2) {
    const uint64_t now = host::Milliseconds();
    host::headless::QueueKey(true, 0, kKeyShift, 0, now + 1);
    host::headless::QueueKey(true, 0, kKeyMissionStatus, 0, now + 2);
    host::headless::QueueKey(false, 0, kKeyMissionStatus, 0, now + 60);
    host::headless::QueueKey(false, 0, kKeyShift, 0, now + 62);
    r.radioAskedAt = step;
  }
  // The recording ends with the flight: at the step limit, or where the flight ended itself.
  if (step >= gStopAt && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
  if (gFlightExitCode != kFlightExitNone && r.samples.empty()) {
    r.samples = host::headless::StopAudioCapture();
  }
}

Recording Fly(int32_t type, int32_t mission, uint32_t steps, bool askAfterLockWarning) {
  Recording r;
  gRec = &r;
  gStopAt = steps;
  gAskAfterLockWarning = askAfterLockWarning;
  program_test::FlyInProcess(type, mission, Observe);
  gRec = nullptr;
  return r;
}

// The samples of [fromMs, toMs) of the recording.
std::vector<double> Window(const Recording& r, uint64_t fromMs, uint64_t toMs) {
  std::vector<double> out;
  const size_t a = size_t(fromMs * kRate / 1000), b = size_t(toMs * kRate / 1000);
  for (size_t i = a; i < b && i < r.samples.size(); ++i) out.push_back(r.samples[i]);
  return out;
}

double Rms(const std::vector<double>& x) { return fixtures::Rms(x); }
double ZeroCrossingsPerSecond(const std::vector<double>& x) {
  return fixtures::ZeroCrossingsPerSecond(x, kRate);
}

TEST(FlightSound, TheEngineIsHeardFromItsStartAndRisesWithTheThrottle) {
  // Training mission 1 with the throttle held up from one second in.
  const Recording r = Fly(0, 1, 600, false);
  ASSERT_GE(r.steps.size(), 400u) << "the flight ended early";
  uint32_t started = 0;
  for (uint32_t i = 0; i < r.steps.size() && started == 0; ++i) {
    if (r.steps[i].engine) started = i + 1;
  }
  ASSERT_GT(started, 0u) << "voice 0 never played the engine";
  for (uint32_t i = started - 1; i < r.steps.size(); ++i) {
    ASSERT_TRUE(r.steps[i].engine || r.steps[i].down) << "the engine voice fell silent at step "
                                                      << i + 1;
  }
  const uint64_t startMs = r.steps[started - 1].ms;
  const uint64_t endMs = r.steps.back().ms;
  // The driver writes each half of voice 0's ring as its cursor leaves it, so what the voice
  // starts reaches the ear within two halves at the voice's rate: at the engine's lowest pitch
  // (a tenth of the nominal rate, as the engines begin to turn) a little over three seconds.
  const uint64_t lagMs =
      uint64_t(2 * kSoundVoiceHalfBytes) * 1000 / Voice0RateFor(20 * 32768 / 200) + 1;
  for (uint64_t s = startMs + lagMs; s + 1000 <= endMs; s += 1000) {
    EXPECT_GT(Rms(Window(r, s, s + 1000)), 300) << "a silent second at " << s << " ms";
  }
  // The engines spool up over the first seconds: the pitch near the end is well above the
  // pitch just after the start.
  const double early = ZeroCrossingsPerSecond(Window(r, startMs + 500, startMs + 2500));
  const double late = ZeroCrossingsPerSecond(Window(r, endMs - 3000, endMs - 1000));
  EXPECT_GT(late, 1.5 * early) << early << " then " << late;
}

TEST(FlightSound, WarningsEndWithTheirCauseAndTheRadioIsHeardThroughThem) {
  // Campaign mission 9 (the strike on the Grisby garrison) with the throttle held up: the
  // enemy's radars and missiles find the S/V-41 until it is shot down; once the first warning
  // sounds the pilot asks the radio for the mission status.
  const Recording r = Fly(2, 9, 2400, true);
  ASSERT_FALSE(r.steps.empty());
  // The cockpit looks for a threat every 32 steps and a warning's burst lasts a second (20
  // steps); the stall horn is stopped by the check every 16 steps and ends its short loop.
  struct Warning {
    int32_t sound;
    bool StepRecord::*cause;
    uint32_t lag;
  };
  const Warning warnings[] = {{kSoundMissileLaunch, &StepRecord::trackedByWeapon, 32 + 20},
                              {kSoundRadarLock, &StepRecord::trackedByRadar, 32 + 20},
                              {kSoundStall, &StepRecord::stallWarning, 20}};
  bool anyWarning = false;
  for (const Warning& w : warnings) {
    int64_t lastCause = -1000000;
    for (uint32_t i = 0; i < r.steps.size(); ++i) {
      if (r.steps[i].*w.cause) lastCause = i;
      if (!r.steps[i].playing[w.sound]) continue;
      anyWarning = true;
      ASSERT_LE(int64_t(i) - lastCause, int64_t(w.lag))
          << "sound " << w.sound << " still plays at step " << i + 1;
    }
  }
  ASSERT_TRUE(anyWarning) << "no warning in the whole fight";
  ASSERT_GT(r.radioAskedAt, 0u);
  // The answer comes on a free effect voice within a few seconds, and it is loud in the mix.
  uint32_t heard = 0;
  uint32_t heardSteps = 0;
  for (uint32_t i = r.radioAskedAt; i < r.steps.size() && i < r.radioAskedAt + 120; ++i) {
    for (int32_t id = 140; id <= 143; ++id) {
      if (r.steps[i].playing[id]) {
        if (heard == 0) heard = i + 1;
        ++heardSteps;
      }
    }
  }
  ASSERT_GT(heard, 0u) << "the mission status call was never played";
  EXPECT_GE(heardSteps, 10u) << "the call was cut short";
  // While it plays: no image of the 11,127 Hz samples above their band (at most a trace of
  // the filter's skirt, far below what repeated samples leave there).
  const uint64_t from = r.steps[heard - 1].ms, to = r.steps[heard - 1 + heardSteps - 1].ms;
  const std::vector<double> call = Window(r, from, to);
  EXPECT_GT(Rms(call), 300);
  EXPECT_LT(fixtures::EnergyShareAbove(call, kRate, 6000), 1e-3);
  // The loss: the big explosion on voice 0, and the warnings silenced with the other effects.
  for (uint32_t i = 0; i < r.steps.size(); ++i) {
    if (!r.steps[i].down) continue;
    EXPECT_TRUE(r.steps[i].killedOnVoice0) << "step " << i + 1;
    EXPECT_FALSE(r.steps[i].playing[kSoundMissileLaunch] || r.steps[i].playing[kSoundRadarLock]);
    break;
  }
}

}  // namespace
