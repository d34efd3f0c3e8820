/*
 * Connects the shell's screens to the calls tables of the screen manager, the launchers, the
 * settings and the career, and holds helpers for leaving a screen. InstallShellScreens stores
 * function pointers without constructing a screen; the objects come into being when
 * CreateShellScreenObjects is called through its table entry. The helpers find screens by slot, so
 * they need a filled table.
 */
#include "shell/shell_screens.h"

#include "editor/editor_frame.h"
#include "platform/app_frame.h"
#include "platform/draw_port.h"
#include "platform/edit_field.h"
#include "platform/settings_file.h"
#include "shell/career_scoring.h"
#include "shell/career_screens.h"
#include "shell/credits.h"
#include "shell/flight_launcher.h"
#include "shell/main_menu.h"
#include "shell/pilot_record.h"
#include "shell/preferences.h"
#include "shell/replay_library.h"
#include "shell/save_replay.h"
#include "shell/shell_frame.h"

void ShellSubScreen::OnSideButton(int32_t) {}

void CreateShellScreenObjects(ScreenBase* slots[kScreenSlots]) {
  slots[kShellFrameSlot] = new ShellFrameScreen;
  slots[kPilotRecordSlot] = new PilotRecordScreen;
  slots[kPreferencesSlot] = new PreferencesScreen;
  slots[kCreditsSlot] = new CreditsScreen;
  slots[kSaveReplaySlot] = new SaveReplayScreen;
  slots[kReplayLibrarySlot] = new ReplayLibraryScreen;
  slots[kMainMenuSlot] = new MainMenuScreen;
  slots[kSquadronChooserSlot] = new SquadronChooserScreen;
  CreateEditorScreens(slots);
  CreateCareerScreenObjects(slots);
}

namespace {

void PlayIntroMovieOnce() { PlayIntroMovie(); }

}  // namespace

void InstallShellScreens() {
  gScreenManagerCalls.createScreenObjects = CreateShellScreenObjects;
  gScreenManagerCalls.playLogoMovie = PlayLogoMovie;
  gScreenManagerCalls.playIntroMovie = PlayIntroMovieOnce;
  gScreenManagerCalls.showIdleCreditsScreen = ShowIdleCreditsScreen;
  gLauncherCalls.setHostedScreen = SetShellHostedScreen;
  gLauncherCalls.showLoadingBanner = ShowLoadingBanner;
  gSettingsCalls.drawShellHeaderPictures = DrawShellHeaderPictures;
  gCareerScreenCalls.drawShellHeaderPictures = DrawShellHeaderPictures;
  gCareerScreenCalls.showRingedTrainingTab = ShowRingedTrainingTab;
  gPilotNameLookup = LookupBuiltinPilot;
}

bool IsScreenBuilt(int32_t slot) { return GetScreen(slot) != nullptr; }

// A null screen counts as slot 0 and takes the same check; the main menu itself is opened without
// one.
void OpenReturnTarget(const ShellScreen* screen) {
  int32_t target = screen != nullptr ? screen->returnTarget : 0;
  if (!IsScreenBuilt(target)) target = kMainMenuSlot;
  OpenScreen(target);
}

// The qualified call skips virtual dispatch, so a Close override can use this helper without
// calling itself again.
void CloseMenuScreenAndRepaint(ScreenBase* screen) {
  screen->ScreenBase::Close();
  ClearScreenToBlack();
}

// returnTarget is read after the virtual Close, so a Close override must leave it intact and the
// object alive.
bool CloseScreenOnEscape(ShellScreen* screen, const KeyEvent& event) {
  if (event.keyCode != 0x1B) return false;
  screen->Close();
  OpenReturnTarget(screen);
  return true;
}

uint32_t EventLetter(const KeyEvent& event) {
  return event.keyCode >= 'A' && event.keyCode <= 'Z' ? event.keyCode : 0;
}
