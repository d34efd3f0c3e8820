// The in-flight command table and the replay viewer's keys.
#include "flight/in_flight_commands.h"

#include "flight/cockpit_display.h"
#include "flight/cockpit_model.h"
#include "sim/flight_record.h"
#include "flight/hud.h"
#include "graphics/graphics_core.h"
#include "graphics/world_scene.h"
#include "platform/clock.h"
#include "platform/flight_input.h"
#include "platform/sound_bank.h"

// Acts on the key commands carried in control frames. A frame read in flight or played back goes
// to DispatchFlightCommand, which offers the command to the view table first and then handles time
// of day, fast mode, pause and exits, where live, replay and network flights differ. Someone
// watching a replay has a separate path, HandleReplayViewerKeys, which reads its own frame, steers
// the replay state and uses the view table only once the recording has let go of the views. An
// exit is only requested here, by setting gFlightExitCode.
int32_t gFastMode = 0;

namespace {

constexpr int32_t kNetworkMissionType = 1;

bool IsNetworkFlight() {
  return gFlightRecord != nullptr && gFlightRecord->missionType == kNetworkMissionType;
}

// With no flight record the type counts as 0, which the restart command accepts.
int32_t MissionType() { return gFlightRecord != nullptr ? gFlightRecord->missionType : 0; }

// The direction bits of commands 125..133.
constexpr int32_t kDirectionToggles[9] = {2, 1, 4, 8, 16, 5, 9, 6, 10};

// The view, zoom, HUD, instrument and time commands: the same live, in a replay and for the
// replay viewer after take-over (except where the viewer's time step differs). True when the
// command is one of them.
bool DispatchViewCommand(uint8_t command) {
  switch (command) {
    case 103: CockpitView(0); return true;
    case 104: PanelView(); return true;
    case 105: ChaseView(); return true;
    case 106: PadlockView(0); return true;
    case 107: TargetView(1, 0); return true;
    case 108: NextViewableView(); return true;
    case 109: FollowedObjectView(); return true;
    case 110: FollowedObjectFixedView(); return true;
    case 111: ZoomView(1); return true;
    case 112: ZoomView(0); return true;
    case 113: CockpitView(1); return true;
    case 114: CockpitView(2); return true;
    case 115: TargetView(1, 1); return true;
    case 116: PadlockView(1); return true;
    case 117: TargetView(1, 2); return true;
    case 118: TargetView(1, 3); return true;
    case 119: TargetView(1, 4); return true;
    case 120: TargetView(1, 5); return true;
    case 121: CockpitView(7); return true;
    case 122: CockpitView(8); return true;
    case 123: TargetView(0, 0); return true;
    case 124: PadlockView(2); return true;
    case 134:
      // The bit flips each time the command arrives, so one command starts the zoom and the next
      // stops it. Handling a command twice would cancel it.
      gViewToggles ^= kZoomInKey;
      SetZoomKeys(gViewToggles);
      return true;
    case 135:
      gViewToggles ^= kZoomOutKey;
      SetZoomKeys(gViewToggles);
      return true;
    case 136: ControlHud(1); return true;
    case 138: ToggleInstrumentsHidden(-1); return true;
    case 140: ControlHud(2); return true;
    case 141: ControlHud(4); return true;
    case 142: ControlHud(3); return true;
    default:
      if (command >= 125 && command <= 133) {
        // Commands 130..133 flip two bits at once: 130 has index 5 and flips the value 5, bits 1
        // and 4 together. The range test above keeps the index inside the nine entries.
        gViewToggles ^= kDirectionToggles[command - 125];
        ApplyViewToggles(gViewToggles);
        return true;
      }
      return false;
  }
}

// The minutes are a signed step, not a clock reading. The scene is reset after the clock has
// moved, so that the reset runs with the new time.
void StepTimeOfDay(int16_t minutes) {
  SetTimeOfDay(0, minutes, 0);
  ResetWorldScene();
}

}  // namespace

void DispatchFlightCommand(int16_t replayFlag, ControlFrame* frame) {
  if (frame == nullptr) return;
  const uint8_t command = frame->command;
  if (command < 103 || command > 154) return;
  // View commands leave here with the frame's command byte untouched, so a live frame still
  // carries them when it is logged.
  if (DispatchViewCommand(command)) return;
  const bool replay = replayFlag != 0;
  const bool network = IsNetworkFlight();
  switch (command) {
    // At 13:20 the division gives 2, and (2 + 1) * 6 makes 18:00.
    case 139:
      // The next multiple of 6 hours, on the hour (18:xx goes round to midnight).
      ResetTimeOfDay(int16_t((gClockHours / 6 + 1) * 6 % 24), 0, 0);
      ResetWorldScene();
      break;
    case 149: StepTimeOfDay(-5); break;
    case 150: StepTimeOfDay(5); break;
    // A played-back frame has no effect here. In a live network flight the byte is still cleared
    // although the mode stays as it is; pause and joystick programming follow the same pattern.
    case 143:
      if (replay) break;
      if (!network) gFastMode = !gFastMode;
      frame->command = 0;
      break;
    case 145:
      if (replay) break;
      frame->command = 0;
      if (!network) PauseFlight();
      break;
    case 153:
      if (replay) break;
      frame->command = 0;
      if (!network) RunJoystickProgramming();
      break;
    case 146: {
      const int32_t type = MissionType();
      // Only mission types 0 and 1 can restart. For another type the command does nothing and
      // keeps its byte.
      if (type == 0 || type == kNetworkMissionType) {
        gFlightExitCode = kFlightExitRestart;
        if (!replay) frame->command = 0;
      }
      break;
    }
    case 148:
      gFlightExitCode = kFlightExitAbort;
      if (!replay) frame->command = 0;
      break;
    case 151:
      gFlightExitCode = kFlightExitEnd;
      if (!replay) frame->command = 0;
      break;
    case 154:
      if (!network) SaveScreenshot();
      // Cleared in a replay too, unlike the commands above.
      frame->command = 0;
      break;
    default:  // 137, 144, 147, 152: nothing
      break;
  }
}

int32_t HandleReplayViewerKeys(bool following) {
  ControlFrame frame{};
  ReadControlFrame(&frame);
  const uint8_t command = frame.command;
  // The upper limit is 152 here, so 153 and 154 count as unhandled for the viewer.
  if (command < 103 || command > 152) return 0;
  // Narrower than the view table: 121, 122, 138 and 141 are left out and end in the default case
  // below.
  const bool viewCommand = (command >= 103 && command <= 120) ||
                           (command >= 123 && command <= 136) || command == 139 ||
                           command == 140 || command == 142;
  if (viewCommand) {
    if (following) return 1;  // the recording still controls the views
    // The viewer's version steps six hours and keeps the minutes: 13:20 becomes 19:20, where the
    // flight command would give 18:00.
    if (command == 139) {
      SetTimeOfDay(6, 0, 0);
      ResetWorldScene();
    } else {
      DispatchViewCommand(command);
    }
    return 1;
  }
  FlightSettings* settings = gFlightSettings;
  switch (command) {
    case 143:
      if (settings == nullptr) return 1;
      // Any state other than fast, a pause included, changes to fast, and sounds stay paused while
      // the replay runs fast.
      if (settings->replayState == kReplayFast) {
        settings->replayState = kReplayPlaying;
        ResumeSounds();
      } else {
        settings->replayState = kReplayFast;
        PauseSounds();
      }
      return 1;
    case 145:
      if (settings == nullptr) return 1;
      // Pausing from fast forgets the fast mode: the second press returns to normal playing.
      if (settings->replayState == kReplayPauseRequested) {
        settings->replayState = kReplayPlaying;
        ResumeSounds();
      } else {
        settings->replayState = kReplayPauseRequested;
        PauseSounds();
      }
      return 1;
    case 146:
      // While following, the key is swallowed without effect; the two exits below work in either
      // case.
      if (!following) gFlightExitCode = kFlightExitRestart;
      return 1;
    case 148: gFlightExitCode = kFlightExitAbort; return 1;
    case 151: gFlightExitCode = kFlightExitEnd; return 1;
    case 149: StepTimeOfDay(-15); return 1;
    case 150: StepTimeOfDay(15); return 1;
    case 152: return -1;
    default:  // 121, 122, 137, 138, 141, 144, 147
      return 0;
  }
}
