// The shell frame (screen 1): the cockpit-and-notebook picture that holds the pilot's working
// screens. It hosts one sub-screen in its notebook (11 loadout, 12 pilot record, 13
// preferences, 15 theatre map, 16 briefing, 17 single mission), hands it the twenty display
// buttons around the cockpit display, offers the notebook's six tabs, shows the sky of the
// current mission above the canopy rail and has a guarded exit switch back to the main menu.
#pragma once

#include <cstdint>

#include "shell/shell_screens.h"

// Control ids of the frame.
enum : uint32_t {
  kFrameFlightTab = 21,
  kFrameTrainingTab = 22,
  kFrameRingedTrainingTab = 23,
  kFrameDebriefTab = 24,
  kFrameSquadsTab = 25,
  kFrameReplayTab = 26,
  kFrameExitSwitch = 27,
};

constexpr uint32_t kShellPalette = 1022;
constexpr uint32_t kFrameBackground = 136;
constexpr uint32_t kLoadingBanner = 1009;
constexpr int32_t kExitSwitchX = 9, kExitSwitchY = 337;
constexpr int32_t kExitSwitchFrames = 11;
// The guard's pictures, closed (frame 1) to lifted with the switch showing (frame 11).
constexpr uint32_t kExitSwitchPictures[kExitSwitchFrames] = {588, 589, 590, 591, 592, 593,
                                                              594, 595, 596, 586, 598};

class ShellFrameScreen : public ShellScreen {
 public:
  ShellFrameScreen();
  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  bool HandleEvent(KeyEvent event) override;
  void Idle() override;
  void Redraw() override;

  // Closes the hosted sub-screen and hosts `slot`; opens it when `open`.
  void SetHostedScreen(int32_t slot, bool open);
  void OpenHostedScreen();
  void ForwardSideButton(int32_t id);
  void EnableTabs();
  void DisableTabs();
  void ShowRingedTrainingTab();
  void ShowPlainTrainingTab();
  void SetArrowButtonsRepeat();
  void ClearArrowButtonsRepeat();
  int32_t HostedScreen() const { return hosted_; }
  int32_t ExitSwitchFrame() const { return exitFrame_; }

 private:
  void DrawExitSwitch(int32_t frame);
  // Closes the hosted sub-screen and the frame and opens a full screen (false, nothing closed,
  // when that screen is not built).
  bool LeaveFor(int32_t slot);

  int32_t hosted_ = kPilotRecordSlot;
  int32_t exitFrame_ = 1;
  uint32_t nextAnimationTick_ = 0;
  int32_t drawnFrame_ = 1;
};

// The sky out of the canopy for a mission: the pictures at (0, 0) and (200, 0).
struct HeaderPictures {
  uint32_t left, right;
};
HeaderPictures ChooseShellHeaderPictures(int32_t missionType, int32_t missionNumber);
// The current mission's header pair, drawn while the frame is open.
void DrawShellHeaderPictures();
void UseShellPalette();
// The whole screen black with "LOADING PLEASE WAIT" in its middle.
void ShowLoadingBanner();
// The attract loop's credits: every screen closed, the whole screen black, the credits open.
void ShowIdleCreditsScreen();

// The frame's operations for the sub-screens (nothing when the frame is not in the table).
void EnableShellTabs();
void DisableShellTabs();
void ShowRingedTrainingTab();
void ShowPlainTrainingTab();
void SetShellArrowButtonsRepeat();
void ClearShellArrowButtonsRepeat();
// The frame hosts the sub-screen and opens it. A sub-screen that is not built yet is refused
// with the refusal beep (false) and the current one stays.
bool HostLoadoutScreen();
bool HostPilotRecordScreen();
bool HostPreferencesScreen();
bool HostTheatreMapScreen();
bool HostBriefingScreen();
bool HostSingleMissionScreen();
// The pilot record with its reset prompt.
bool HostPilotRecordNotice();
// Sets the hosted sub-screen without opening it (the launchers before a flight).
void SetShellHostedScreen(int32_t slot);
ShellFrameScreen* GetShellFrame();
