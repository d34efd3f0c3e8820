// The flight's start and end, in the fixed order the services depend on each other: the archive
// first (everything loads from it), sound, the generators, the display, input, the terrain, the
// scene and the cockpit, then the units; the end undoes it in reverse and is safe after any
// partial start.
#include "flight/flight_start.h"

#include <cstring>
#include <initializer_list>

#include "flight/cockpit_display.h"
#include "flight/cockpit_model.h"
#include "sim/network_calls.h"
#include "flight/frame_loops.h"
#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/hardware_output.h"
#include "graphics/object_database.h"
#include "graphics/overlay2d.h"
#include "graphics/terrain_map.h"
#include "graphics/texture_table.h"
#include "graphics/viewport.h"
#include "graphics/world_scene.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"
#include "platform/flight_input.h"
#include "platform/key_events.h"
#include "platform/sound_bank.h"
#include "sim/aircraft_state.h"
#include "sim/effects.h"
#include "sim/flight_context.h"
#include "sim/nav_aids.h"
#include "sim/radio.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

Viewport* gMainViewport = nullptr;
Viewport* gRadarViewport = nullptr;
Viewport* gSituationViewport = nullptr;
Viewport* gWeaponsViewport = nullptr;
int32_t gFlightSuspended = 0;
int32_t (*gRunFlightCall)(FlightSettings* settings, FlightRecord* record) = nullptr;

namespace {

constexpr int32_t kNetworkMissionType = 1;

// The cockpit view state kept while the window is inactive.
int32_t gSavedPanelRaised = 0;
int32_t gSavedViewState = 0;

// What flight input asks of the flight.
int32_t InputMode() { return gFlightSettings != nullptr ? gFlightSettings->inputDevice : 0; }
int32_t RunMode() { return gFlightSettings != nullptr ? gFlightSettings->runMode : 0; }
bool ReducedSensitivity() {
  return gFlightSettings != nullptr && gFlightSettings->stickSensitivity != 0;
}
int32_t ExitCode() { return gFlightExitCode; }
uint32_t SimStep() { return gSimStep; }
bool PlayerControlsOf(PlayerControls* out) {
  const AircraftState* a = gPlayerAircraft;
  if (a == nullptr) return false;
  out->throttle = a->throttle;
  out->afterburner = a->afterburnerStage;
  out->rudder = a->rudder;
  out->stateFlags = a->stateFlags;
  out->aircraftFlags = a->aircraftFlags;
  return true;
}
int32_t OwnSlot() { return GetOwnPlayerSlot(); }

void FillFlightInputCalls() {
  gFlightInputCalls.inputMode = InputMode;
  gFlightInputCalls.runMode = RunMode;
  gFlightInputCalls.reducedSensitivity = ReducedSensitivity;
  gFlightInputCalls.exitCode = ExitCode;
  gFlightInputCalls.simStep = SimStep;
  gFlightInputCalls.playerControls = PlayerControlsOf;
  gFlightInputCalls.showCockpitMessage = ShowCockpitMessage;
  gFlightInputCalls.scrollCockpitMessages = ScrollCockpitMessages;
  gFlightInputCalls.ownPlayerSlot = OwnSlot;
}

void FillSimFlightLink(FlightSettings* settings, FlightRecord* record) {
  gSimFlightLink.preloadedTable = settings->preloadedUnitTable;
  gSimFlightLink.cloudsAndStars = settings->cloudsAndStars;
  gSimFlightLink.objectDetail = settings->objectDetail;
  gSimFlightLink.atmospherics = settings->atmospherics;
  gSimFlightLink.detail = settings->detailLevel;
  gSimFlightLink.groundClutter = settings->groundClutter;
  gSimFlightLink.resultCounters = record->resultCounters;
}

int32_t ScreenSizeOfWidth(uint32_t width) {
  switch (width) {
    case 640: return 0;
    case 800: return 1;
    case 1024: return 2;
    default: return -1;
  }
}

Viewport* PaneViewport(const CockpitPane& pane) {
  return CreateViewport(kViewportPolygons, int32_t(gFramePitch), pane.left, pane.top, pane.width,
                        pane.height);
}

// The steps of StartFlight after the globals are set: 0 or the failing step's code.
int32_t StartSteps(FlightSettings* settings, FlightRecord* record) {
  ClearMemberProblem();
  if (!OpenArchive(kGameArchiveName)) return kStartErrorArchive;
  if (GetArchiveVersion() != kFlightArchiveVersion) return kStartErrorArchiveVersion;
  if (record->version != kFlightRecordVersion) return kStartErrorRecordVersion;

  if (!InitSoundBank()) return kStartErrorSoundBank;
  if (settings->soundRange0to1 != 0 && !LoadSoundRange(0)) return kStartErrorSoundBank;
  if (settings->soundRange2to29 != 0 && !LoadSoundRange(2)) return kStartErrorSoundBank;
  PauseSounds();

  // Each step starts with no member blamed: one that fails names the member it refused.
  ClearMemberProblem();
  if (!LoadTrigTables(uint32_t(record->startTick))) return kStartErrorTrig;
  ClearMemberProblem();
  if (!SetupFlightDisplay()) return kStartErrorDisplay;
  FillFlightInputCalls();
  if (!InitFlightInput(gJoystickButtonMap)) return kStartErrorInput;
  ClearMemberProblem();
  if (!LoadTerrainMap(record->missionType)) return kStartErrorTerrain;
  ClearMemberProblem();
  if (!LoadWorldScene(settings->displayWidth, settings->weaponsPane.width,
                      settings->objectDetail)) {
    return kStartErrorWorldScene;
  }
  ClearMemberProblem();
  if (!LoadEffectPools()) return kStartErrorEffectPools;
  ClearMemberProblem();
  if (!LoadCockpitModel()) return kStartErrorCockpitModel;
  ClearMemberProblem();
  if (!LoadStoresObjects()) return kStartErrorStores;
  ClearMemberProblem();
  if (!SetUpCockpit()) return kStartErrorInstruments;

  FillSimFlightLink(settings, record);
  ClearMemberProblem();
  gFailingUnitName[0] = '\0';
  if (!LoadMissionUnits(record->missionNumber, record->missionType,
                        uint32_t(record->startTick))) {
    // The launcher names the unit that could not be created in its error report.
    std::memset(record->names[0], 0, kFlightNameBytes);
    std::memcpy(record->names[0], gFailingUnitName,
                strnlen(gFailingUnitName, kFlightNameBytes - 1));
    return kStartErrorUnits;
  }
  if (settings->soundRange30to159 != 0 && !LoadSoundRange(30)) return kStartErrorSoundRange30;

  BuildNavAidRegistry();
  ResetRadio();
  AttachViewportToCamera(0, gMainViewport);
  AttachViewportToCamera(1, gWeaponsViewport);
  ClearAllMainViewportLines(kFlightClearColour);
  return 0;
}

}  // namespace

void ClearAllMainViewportLines(int32_t colour) {
  if (gMainViewport == nullptr) return;
  // The views keep their own count of lines to clear (the panel covers the rest).
  const int32_t kept = gMainViewport->clearLines;
  SetViewportClearLines(gMainViewport, gMainViewport->height);
  ClearViewport(gMainViewport, colour);
  SetViewportClearLines(gMainViewport, kept);
}

int32_t SetupFlightDisplay() {
  FlightSettings* s = gFlightSettings;
  uint32_t width = uint32_t(s->displayWidth);
  uint32_t height = uint32_t(s->displayHeight);
  SetTextureDetailLevel(s->detailLevel);
  if (!InitGraphics(width, height, uint32_t(s->renderer), uint32_t(s->card3d))) return 0;
  s->displayWidth = int32_t(width);
  s->displayHeight = int32_t(height);
  if (!LoadTextureSets(gFlightRecord->missionType, gFlightRecord->squadron)) return 0;
  const int32_t size = ScreenSizeOfWidth(width);
  if (size < 0) return 0;
  LayoutCockpitDisplays(s, size);
  // The 3D devices' projections centre the world where the main view does.
  SetHardwareCentreOffset(s->panelHeight);
  if (!LoadViewportFonts()) return 0;
  if (!InitFlightPalette()) return 0;
  gRadarViewport = PaneViewport(s->radarPane);
  if (gRadarViewport == nullptr) return 0;
  gSituationViewport = PaneViewport(s->situationPane);
  if (gSituationViewport == nullptr) return 0;
  gWeaponsViewport = PaneViewport(s->weaponsPane);
  if (gWeaponsViewport == nullptr) return 0;
  gMainViewport = CreateViewport(kViewportPolygons, int32_t(gFramePitch), 0, 0, s->displayWidth,
                                 s->displayHeight);
  if (gMainViewport == nullptr) return 0;
  // The horizon of the forward view sits above the cockpit panel.
  SetViewportCentre(gMainViewport, 0, s->panelHeight);
  return 1;
}

void CloseFlightDisplay() {
  for (Viewport** v : {&gMainViewport, &gRadarViewport, &gSituationViewport, &gWeaponsViewport}) {
    if (*v != nullptr) DestroyViewport(*v);
    *v = nullptr;
  }
  FreeViewportFonts();
  FreeFlightPalette();
  ShutdownGraphics();
}

int32_t StartFlight(FlightSettings* settings, FlightRecord* record) {
  gFlightSettings = settings;
  gFlightRecord = record;
  gSimSettings = settings;
  gSimRecord = record;
  gMissionSuccessPoints = 0;
  gMissionFailurePoints = 0;
  gFlightSuspended = 0;
  const int32_t code = StartSteps(settings, record);
  if (code != 0) EndFlight();
  return code;
}

int32_t EndFlight() {
  ClearAllMainViewportLines(0);
  ResetNavAidRegistry();
  FreeSoundBank();
  DestroyAllUnits();
  TearDownCockpit();
  ClearTrackedWeapons();
  ReleaseCockpitModel();
  FreeEffectPools();
  UnloadWorldScene();
  UnloadAllObjectData();
  CloseFlightDisplay();
  FreeTrigTables();
  ShutdownFlightInput();
  const bool closed = CloseArchive();
  gFlightRecord = nullptr;
  gFlightSettings = nullptr;
  gJoystickButtonMap = nullptr;
  gSimRecord = nullptr;
  gSimSettings = nullptr;
  gSimFlightLink = SimFlightLink{};
  gFlightSuspended = 0;
  return closed ? 1 : 0;
}

int32_t RestartFlight() {
  // EndFlight empties the globals: keep what the new start needs, the programmed joystick
  // buttons among them.
  FlightSettings* settings = gFlightSettings;
  FlightRecord* record = gFlightRecord;
  uint16_t* buttons = gJoystickButtonMap;
  EndFlight();
  if (settings == nullptr || record == nullptr) return 0;
  gJoystickButtonMap = buttons;
  return StartFlight(settings, record) == 0 ? 1 : 0;
}

void SuspendFlight() {
  if (gMainViewport == nullptr || gFlightSuspended != 0) return;
  ClearAllMainViewportLines(0);
  ShutdownFlightInput();
  PauseSounds();
  SaveCockpitViewState(&gSavedPanelRaised, &gSavedViewState);
  SuspendGraphics();
  gFlightSuspended = 1;
}

void ResumeFlight() {
  if (gMainViewport == nullptr || gFlightSuspended == 0) return;
  if (!ResumeGraphics()) return;
  // Without input the flight could not even be ended: stay suspended and try again on the
  // next activation.
  if (!InitFlightInput(gJoystickButtonMap)) {
    SuspendGraphics();
    return;
  }
  ClearAllMainViewportLines(kFlightClearColour);
  RestoreCockpitViewState(gSavedPanelRaised, gSavedViewState);
  ResumeSounds();
  gFlightSuspended = 0;
}

int32_t RunFlight(FlightSettings* settings, FlightRecord* record) {
  if (gRunFlightCall != nullptr) return gRunFlightCall(settings, record);
  const bool network = record->missionType == kNetworkMissionType;
  if (network) {
    settings->runMode = 2;
    const int32_t mission = QueryNetworkSession();
    if (mission == 0) return 0;  // no session: nothing set up, nothing shown
    char loadout[kFlightNameBytes];
    std::memcpy(loadout, record->loadout, sizeof loadout);
    loadout[kFlightNameBytes - 1] = '\0';
    InitFlightRecord(record, nullptr, loadout, MakeKindCode("NETW"),
                     int16_t(GetOwnPlayerSlot()), int16_t(record->squadron),
                     int8_t(kNetworkMissionType), int8_t(mission));
    SetFlightOptions(record, 1, 1, 1, 1, 1, 1, int16_t(record->radarOption),
                     int16_t(record->weaponsOption), 1, 1, 4, 4, 4, 4, 4);
  } else if (settings->runMode == 0) {
    char loadout[kFlightNameBytes];
    std::memcpy(loadout, record->loadout, sizeof loadout);
    loadout[kFlightNameBytes - 1] = '\0';
    InitFlightRecord(record, nullptr, loadout, MakeKindCode("SV41"), 0,
                     int16_t(record->squadron), int8_t(record->missionType),
                     int8_t(record->missionNumber));
  }
  HideMouseCursor();
  // Each flight's message lines are its own (a network flight's chat and role lines above all).
  ClearCockpitMessages();
  const int32_t error = StartFlight(settings, record);
  if (error != 0) {
    ShowMouseCursor();
    if (network) ShutdownNetwork();
    return -error;
  }
  int32_t exitCode;
  if (settings->runMode == 2) {
    exitCode = FlyNetwork();
  } else if (settings->runMode == 1) {
    if (IsShiftDown() && IsControlDown()) {
      exitCode = SkipReplay();
    } else {
      exitCode = PlayReplay(settings->replayRepeat);
    }
  } else {
    exitCode = FlyLive();
  }
  EndFlight();
  // Window events the flight's input took but had not handed on yet (a close, a focus change)
  // reach the program's window handling now, not never.
  DrainMessageQueue();
  ShowMouseCursor();
  if (network) ShutdownNetwork();
  return exitCode;
}
