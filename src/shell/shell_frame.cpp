/*
 * Hosts one sub-screen at a time in a fixed frame with twenty display buttons, a column of tabs
 * and an exit switch under an animated guard. hosted_ holds the sub-screen's slot, and display
 * buttons are passed on to it. A tab either swaps the hosted screen or, through LeaveFor, closes
 * the frame and opens a full screen. Idle moves the guard one frame at a time and shows the switch
 * when it is fully open. The free functions look the frame up by its slot and do nothing, or beep,
 * when it is absent.
 */
#include "shell/shell_frame.h"

#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/settings_file.h"
#include "platform/widgets.h"
#include "shell/career_scoring.h"
#include "shell/flight_launcher.h"
#include "shell/pilot_record.h"

namespace {

// Holds both training tabs, the hidden one too. The exit switch is left out, so DisableTabs does
// not affect it.
constexpr uint32_t kTabs[] = {kFrameFlightTab, kFrameTrainingTab, kFrameRingedTrainingTab,
                              kFrameDebriefTab, kFrameReplayTab, kFrameSquadsTab};

// The pictures the frame and its sub-screens draw most (background, theatre maps, a
// preferences page, the exit switch's frames).
constexpr uint32_t kPreloaded[] = {136, 285, 479, 481, 272, 588, 589, 590, 591,
                                   592, 593, 594, 595, 596, 586, 598};

// The display buttons: left (1..5) and right (6..10) columns, top (11..15) and bottom (16..20)
// rows, 36 pixels apart; the side columns also answer on their label areas.
void AddDisplayButtons(ScreenBase* screen) {
  // The ids must stay in this order, since sub-screens receive them as plain numbers. Rows lie at
  // y 271, 307, 343, 379 and 415.
  for (int32_t k = 0; k < 5; ++k) {
    const int32_t y = 271 + 36 * k;
    PictureButton* left = NewPictureButton(uint32_t(1 + k), 84, y, kButtonKindPush, 130, 137, 0, 0);
    SetButtonHitRect(left, 113, y + 3, 81, 15);
    screen->AddScreenControl(left);
  }
  for (int32_t k = 0; k < 5; ++k) {
    const int32_t y = 271 + 36 * k;
    PictureButton* right =
        NewPictureButton(uint32_t(6 + k), 325, y, kButtonKindPush, 132, 131, 0, 0);
    // The right column's labels lie to the left of its buttons: x 233 to 314, with the button at
    // 325.
    SetButtonHitRect(right, 233, y + 3, 81, 15);
    screen->AddScreenControl(right);
  }
  for (int32_t k = 0; k < 5; ++k) {
    // The middle button of the top row has a normal picture of its own.
    const uint32_t normal = k == 2 ? 135 : 134;
    screen->AddScreenControl(
        NewPictureButton(uint32_t(11 + k), 132 + 36 * k, 223, kButtonKindPush, normal, 133, 0, 0));
  }
  for (int32_t k = 0; k < 5; ++k) {
    screen->AddScreenControl(
        NewPictureButton(uint32_t(16 + k), 132 + 36 * k, 455, kButtonKindPush, 134, 133, 0, 0));
  }
}

constexpr HeaderPictures kDayOverLand{1501, 1502};
constexpr HeaderPictures kNight{1503, 1499};
constexpr HeaderPictures kDayOverSea{1504, 1500};

bool Contains(std::initializer_list<int32_t> list, int32_t n) {
  for (int32_t m : list) {
    if (m == n) return true;
  }
  return false;
}

bool ScreenOpen(int32_t slot) {
  ScreenBase* screen = GetScreen(slot);
  return screen != nullptr && screen->IsScreenOpen();
}

}  // namespace

// The same number can mean different skies: mission 6 is over the sea in training and at night in
// the campaign. Any type or number not listed gets day over land.
HeaderPictures ChooseShellHeaderPictures(int32_t missionType, int32_t missionNumber) {
  if (missionType == kMissionTraining) {
    if (missionNumber == 4) return kNight;
    if (Contains({3, 6}, missionNumber)) return kDayOverSea;
  } else if (missionType == kMissionCampaign) {
    if (Contains({6, 7, 10, 12, 13, 20, 24}, missionNumber)) return kNight;
    if (Contains({21, 22, 23, 25, 26, 27, 28}, missionNumber)) return kDayOverSea;
  }
  return kDayOverLand;
}

// Null when the slot is empty or holds another kind of screen, so callers have to test the result.
ShellFrameScreen* GetShellFrame() {
  return dynamic_cast<ShellFrameScreen*>(GetScreen(kShellFrameSlot));
}

void UseShellPalette() { LoadPaletteResource(kShellPalette); }

void DrawShellHeaderPictures() {
  // Only over the frame: the pilot switch and the campaign moves call it from inside the frame,
  // and the sky must never be painted over another screen.
  ShellFrameScreen* frame = GetShellFrame();
  if (frame == nullptr || !frame->IsScreenOpen()) return;
  // The pair follows the mission globals as they stand now, so a change of mission must be stored
  // before this is called.
  const HeaderPictures pair = ChooseShellHeaderPictures(gMissionType, gCurrentMission);
  PreloadPicture(pair.left);
  PreloadPicture(pair.right);
  UseShellPalette();
  SetDrawPort(&gCentredPort);
  DrawPicture(pair.left, 0, 0);
  DrawPicture(pair.right, 200, 0);
}

void ShowLoadingBanner() {
  ClearScreenToBlack();
  PreloadPicture(kLoadingBanner);
  DrawPictureCentred(kLoadingBanner);
}

void ShowIdleCreditsScreen() {
  CloseAllScreens();
  ClearScreenToBlack();
  OpenScreen(kCreditsSlot);
}

ShellFrameScreen::ShellFrameScreen() {
  AddDisplayButtons(this);
  AddScreenControl(NewPictureButton(kFrameFlightTab, 626, 162, kButtonKindHighlight, 164, 164, 163, 0));
  AddScreenControl(NewPictureButton(kFrameTrainingTab, 626, 220, kButtonKindHighlight, 170, 170, 169, 0));
  // Lies exactly over the plain training tab. One of the two is kept hidden, or both would answer
  // the same click.
  AddScreenControl(NewPictureButton(kFrameRingedTrainingTab, 626, 220, kButtonKindHighlight, 438, 438, 437, 0));
  AddScreenControl(NewPictureButton(kFrameDebriefTab, 626, 278, kButtonKindHighlight, 168, 168, 167, 0));
  AddScreenControl(NewPictureButton(kFrameReplayTab, 626, 336, kButtonKindHighlight, 469, 469, 468, 0));
  AddScreenControl(NewPictureButton(kFrameSquadsTab, 626, 394, kButtonKindHighlight, 166, 166, 165, 0));
  AddScreenControl(NewPictureButton(kFrameExitSwitch, kExitSwitchX, kExitSwitchY, kButtonKindPush, 587, 597, 0, 0));
  HideButton(FindScreenControl(kFrameRingedTrainingTab));
  // The switch stays hidden until Idle has opened the guard.
  HideButton(FindScreenControl(kFrameExitSwitch));
  RegisterScreenControls();
  wantsIdle = 1;
}

void ShellFrameScreen::Open() {
  ScreenBase::Open();
  ShowLoadingBanner();
  for (uint32_t id : kPreloaded) PreloadPicture(id);
  for (uint32_t id : kTabs) {
    SetButtonState(FindScreenControl(id), kButtonNormal);
    EnableButton(FindScreenControl(id));
  }
  // The guard starts closed on each opening, whatever frame it stood at when the frame was last
  // left.
  exitFrame_ = 1;
  nextAnimationTick_ = 0;
  drawnFrame_ = 1;
  HideButton(FindScreenControl(kFrameExitSwitch));
  // Paired with FreeBriefingMission in Close.
  LoadBriefingMission();
  UseShellPalette();
  Redraw();
  DrawExitSwitch(1);
  // Leaving any of these screens leads back here; the replay library's Exit, for one, relies on
  // it.
  for (int32_t slot : {kTrainingSlot, kDebriefSlot, kReplayLibrarySlot, kCreditsSlot,
                       kMissionEditorSlot}) {
    SetScreenReturnTarget(slot, kShellFrameSlot);
  }
  // Comes last, so that the sub-screen draws over the finished frame.
  OpenHostedScreen();
}

void ShellFrameScreen::Close() {
  FreeBriefingMission();
  ScreenBase::Close();
}

void ShellFrameScreen::Redraw() {
  if (!isOpen) return;
  SetDrawPort(&gCentredPort);
  UseShellPalette();
  DrawPicture(kFrameBackground, 0, 0);
  DrawShellHeaderPictures();
  // The background is drawn over the guard: it shows the frame it stands at.
  DrawExitSwitch(exitFrame_);
  // The hosted screen lies on top of the background, so it is redrawn after it, and the active
  // panes after both.
  if (ScreenBase* hosted = GetScreen(hosted_)) hosted->Redraw();
  RedrawActivePanes();
}

// Frames count from 1 and the picture table from 0; a frame outside the range is ignored.
// drawnFrame_ tells Idle whether the screen is behind exitFrame_.
void ShellFrameScreen::DrawExitSwitch(int32_t frame) {
  if (frame < 1 || frame > kExitSwitchFrames) return;
  SetDrawPort(&gCentredPort);
  DrawPicture(kExitSwitchPictures[frame - 1], kExitSwitchX, kExitSwitchY);
  drawnFrame_ = frame;
}

// The old screen is closed while hosted_ still names it. With `open` false the slot is just
// recorded, and the caller or the frame's next Open brings the screen up.
void ShellFrameScreen::SetHostedScreen(int32_t slot, bool open) {
  CloseScreen(hosted_);
  hosted_ = slot;
  if (open) OpenHostedScreen();
}

void ShellFrameScreen::OpenHostedScreen() {
  for (uint32_t id : kTabs) SetButtonState(FindScreenControl(id), kButtonNormal);
  OpenScreen(hosted_);
}

void ShellFrameScreen::ForwardSideButton(int32_t id) {
  ScreenBase* hosted = GetScreen(hosted_);
  auto* sub = dynamic_cast<ShellSubScreen*>(hosted);
  // A press is dropped when the hosted screen is closed or is not a ShellSubScreen.
  if (sub != nullptr && sub->IsScreenOpen()) sub->OnSideButton(id);
}

void ShellFrameScreen::EnableTabs() {
  for (uint32_t id : kTabs) EnableButton(FindScreenControl(id));
}

void ShellFrameScreen::DisableTabs() {
  for (uint32_t id : kTabs) DisableButton(FindScreenControl(id));
}

void ShellFrameScreen::ShowRingedTrainingTab() {
  HideButton(FindScreenControl(kFrameTrainingTab));
  PictureButton* ringed = FindScreenControl(kFrameRingedTrainingTab);
  ShowButton(ringed);
  // On a closed frame the change of visibility is enough, since the tab is drawn when the frame
  // opens. On an open one the ringed tab is painted straight over the plain one.
  if (isOpen) {
    SetDrawPort(&gCentredPort);
    DrawPictureButton(ringed);
  }
}

void ShellFrameScreen::ShowPlainTrainingTab() {
  HideButton(FindScreenControl(kFrameRingedTrainingTab));
  PictureButton* plain = FindScreenControl(kFrameTrainingTab);
  ShowButton(plain);
  if (isOpen) {
    SetDrawPort(&gCentredPort);
    DrawPictureButton(plain);
  }
}

// Buttons 7 and 10 are the second and fifth of the right column, whose ids start at 6.
void ShellFrameScreen::SetArrowButtonsRepeat() {
  SetButtonAutoRepeat(FindScreenControl(7));
  SetButtonAutoRepeat(FindScreenControl(10));
}

void ShellFrameScreen::ClearArrowButtonsRepeat() {
  ClearButtonAutoRepeat(FindScreenControl(7));
  ClearButtonAutoRepeat(FindScreenControl(10));
}

// On true the frame is already closed and the caller must open the target, or no screen is left.
// The test comes first, so a slot with no screen costs a beep and leaves the frame as it was.
bool ShellFrameScreen::LeaveFor(int32_t slot) {
  if (!IsScreenBuilt(slot)) {
    PlayBeep();
    return false;
  }
  CloseScreen(hosted_);
  Close();
  ClearScreenToBlack();
  return true;
}

void ShellFrameScreen::HandleControl(uint32_t id) {
  if (id >= 1 && id <= 20) {
    ForwardSideButton(int32_t(id));
    return;
  }
  switch (id) {
    case kFrameFlightTab: {
      // A pilot who is no longer active can't go on to a campaign loadout and gets the pilot
      // record instead. Training, single missions and flights outside the campaign are not held
      // back.
      const bool notActiveInCareer = gSettings.pilot.status != kPilotActive &&
                                     gMissionType == kMissionCampaign &&
                                     gFlyingOutsideCampaign == 0;
      const int32_t slot = notActiveInCareer ? kPilotRecordSlot : kLoadoutSlot;
      if (!IsScreenBuilt(slot)) {
        PlayBeep();
        return;
      }
      ShowPlainTrainingTab();
      // Recorded without opening, so that the tabs can be enabled before the screen opens and has
      // its own say over them.
      SetHostedScreen(slot, false);
      if (notActiveInCareer) EnableTabs();
      OpenScreen(slot);
      return;
    }
    case kFrameTrainingTab:
    case kFrameRingedTrainingTab:
      if (LeaveFor(kTrainingSlot)) OpenScreen(kTrainingSlot);
      return;
    case kFrameDebriefTab:
      if (LeaveFor(kDebriefSlot)) {
        // The report is prepared before the debriefing opens, and the hook may be unset.
        if (gLauncherCalls.prepareDebriefReport != nullptr) gLauncherCalls.prepareDebriefReport();
        ShowLoadingBanner();
        OpenScreen(kDebriefSlot);
      }
      return;
    case kFrameSquadsTab:
      if (LeaveFor(kSquadronChooserSlot)) OpenScreen(kSquadronChooserSlot);
      return;
    case kFrameReplayTab:
      if (LeaveFor(kReplayLibrarySlot)) OpenScreen(kReplayLibrarySlot);
      return;
    case kFrameExitSwitch:
      CloseAllScreens();
      OpenScreen(kMainMenuSlot);
      return;
    default:
      return;
  }
}

bool ShellFrameScreen::HandleEvent(KeyEvent event) {
  if (event.keyCode != host::kVkEscape) return false;
  // The loadout takes Escape itself, and the reset prompt must be answered.
  if (ScreenOpen(kLoadoutSlot) || IsPilotResetPromptShown()) return false;
  CloseAllScreens();
  OpenScreen(kMainMenuSlot);
  return true;
}

void ShellFrameScreen::Idle() {
  ScreenBase::Idle();
  if (mouseHeld) return;
  const uint32_t now = GetTicks();
  if (int32_t(now - nextAnimationTick_) < 0) return;
  SetDrawPort(&gCentredPort);
  const MousePoint mouse = GetMousePosition();
  const PortPoint p = GlobalToPortLocal(mouse.x, mouse.y);
  const PictureSize size = GetPictureSize(kExitSwitchPictures[0]);
  // The rectangle ends on the last pixel covered, hence the - 1.
  const WidgetRect guard{kExitSwitchX, kExitSwitchY, kExitSwitchX + size.width - 1,
                         kExitSwitchY + size.height - 1};
  // Drawing comes before stepping, so a step made now appears on the next tick. From 1, the guard
  // needs kExitSwitchFrames - 1 steps under the mouse to open, and closes at the same pace.
  if (exitFrame_ != drawnFrame_) DrawExitSwitch(exitFrame_);
  if (IsPointInRect(p.x, p.y, guard)) {
    if (exitFrame_ < kExitSwitchFrames) ++exitFrame_;
  } else if (exitFrame_ > 1) {
    --exitFrame_;
  }
  PictureButton* exitSwitch = FindScreenControl(kFrameExitSwitch);
  // The switch can be clicked at the last frame alone: the first step back hides it, so a passing
  // mouse can't leave the shell.
  if (exitFrame_ == kExitSwitchFrames) {
    if (!exitSwitch->visible) {
      ShowButton(exitSwitch);
      DrawPictureButton(exitSwitch);
    }
  } else if (exitSwitch->visible) {
    HideButton(exitSwitch);
  }
  // At most one step a tick, however often Idle runs.
  nextAnimationTick_ = now + 1;
}

void EnableShellTabs() {
  if (ShellFrameScreen* frame = GetShellFrame()) frame->EnableTabs();
}
void DisableShellTabs() {
  if (ShellFrameScreen* frame = GetShellFrame()) frame->DisableTabs();
}
void ShowRingedTrainingTab() {
  if (ShellFrameScreen* frame = GetShellFrame()) frame->ShowRingedTrainingTab();
}
void ShowPlainTrainingTab() {
  if (ShellFrameScreen* frame = GetShellFrame()) frame->ShowPlainTrainingTab();
}
void SetShellArrowButtonsRepeat() {
  if (ShellFrameScreen* frame = GetShellFrame()) frame->SetArrowButtonsRepeat();
}
void ClearShellArrowButtonsRepeat() {
  if (ShellFrameScreen* frame = GetShellFrame()) frame->ClearArrowButtonsRepeat();
}

namespace {

// Beeps and changes nothing when there is no frame or the slot has no screen; otherwise it
// replaces the hosted screen and opens the new one at once.
bool Host(int32_t slot) {
  ShellFrameScreen* frame = GetShellFrame();
  if (frame == nullptr || !IsScreenBuilt(slot)) {
    PlayBeep();
    return false;
  }
  frame->SetHostedScreen(slot, true);
  return true;
}

}  // namespace

bool HostLoadoutScreen() { return Host(kLoadoutSlot); }
bool HostPilotRecordScreen() { return Host(kPilotRecordSlot); }
bool HostPreferencesScreen() { return Host(kPreferencesSlot); }
bool HostTheatreMapScreen() { return Host(kTheatreMapSlot); }
bool HostBriefingScreen() { return Host(kBriefingSlot); }
bool HostSingleMissionScreen() { return Host(kSingleMissionSlot); }

bool HostPilotRecordNotice() {
  if (!Host(kPilotRecordSlot)) return false;
  // The prompt belongs to the pilot record, so that screen has to be hosted first.
  ShowPilotResetPrompt();
  return true;
}

// Unlike Host, this neither opens the screen nor beeps: it closes the present one and records the
// slot.
void SetShellHostedScreen(int32_t slot) {
  if (ShellFrameScreen* frame = GetShellFrame()) frame->SetHostedScreen(slot, false);
}
