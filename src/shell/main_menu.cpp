/*
 * Runs the main menu as a room of picture buttons and plays the two start movies. The constructor
 * builds the buttons from one table; Open resets them and loads the palette, and Redraw paints the
 * background first and the panes over it. Clicks come in through HandleControl and keys through
 * HandleEvent, and the key shortcuts reuse the same routes as the clicks. SwitchTo tests the
 * target screen before it closes the menu, so a refusal leaves the room standing.
 */
#include "shell/main_menu.h"

#include <cstdio>
#include <string>

#include "editor/editor_frame.h"
#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/mac_paths.h"
#include "platform/movies.h"
#include "platform/settings_file.h"
#include "platform/widgets.h"
#include "shell/flight_launcher.h"

uint8_t gSkipFirstMenuBackground = 1;

namespace {

// The normal and hover values are picture ids. The constructor passes normal for the pressed look
// as well, so only hovering changes an object's picture.
struct RoomObject {
  uint32_t id;
  int32_t x, y;
  uint32_t normal, hover;
};

constexpr RoomObject kRoomObjects[] = {
    {kMenuPrinter, 535, 201, 1103, 1104},       {kMenuDeskMap, 147, 209, 1105, 1106},
    {kMenuExitDoor, 141, 63, 1107, 1108},       {kMenuFlightDeckDoor, 482, 52, 1109, 1110},
    {kMenuChartDrawer, 265, 306, 1111, 1112},   {kMenuTerminal, 0, 160, 1114, 1115},
    {kMenuWhiteboard, 316, 80, 1116, 1117},     {kMenuNoticeBoard, 566, 115, 1119, 1120},
};

// Ticks the start movies wait for the click or key that led to them to be let go, and the
// least time they stand before their end is looked for.
constexpr uint32_t kReleaseWaitTicks = 120;
constexpr uint32_t kLeastMovieTicks = 300;

// Polls the present state of the button and keys instead of reading events, so a press held since
// before the call counts too.
bool Skipping() {
  return IsMouseButtonDown() || IsKeyDown(host::kVkReturn) || IsKeyDown(host::kVkSpace);
}

bool Leaving() { return IsQuitRequested() || IsCloseRequested(); }

// Keeps the running mission type, the pilot's stored type and the map hook in step; the hook may
// be unset, hence the null test.
void SetMissionFileType() {
  gMissionType = kMissionFile;
  gSettings.pilot.missionType = kMissionFile;
  if (gSettingsCalls.setTheatreMapType != nullptr) gSettingsCalls.setTheatreMapType(kMissionFile);
}

// A movie that opens and one that does not both pass through the same teardown. The result is true
// only if Skipping was seen; running to the end, a failed open or a quit request gives false.
bool PlayStartMovie(const char* name) {
  ClearScreenToBlack();
  DetachPalette();
  SetDrawPort(&gCentredPort);
  const uint32_t waitStart = GetTicks();
  // Without this wait the click or Enter that led here would count as a skip on the first pass
  // below. The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
  // 0x10 is 32 ticks.
  while ((IsMouseButtonDown() || IsKeyDown(host::kVkReturn)) &&
         GetTicks() - waitStart < kReleaseWaitTicks && !Leaving()) {
    PumpOneMessage();
  }
  bool cutShort = false;
  if (OpenMovie(name)) {
    CentreMovie();
    ClearScreenToBlack();
    SetDrawPort(&gCentredPort);
    PlayMovie(false);
    const uint32_t start = GetTicks();
    while (!Leaving()) {
      if (Skipping()) {
        cutShort = true;
        break;
      }
      // A movie that does not report itself playing at tick 299 is still waited for; from tick 300
      // on, not playing means it has ended.
      if (GetTicks() - start >= kLeastMovieTicks && !IsMoviePlaying()) break;
      PumpOneMessage();
    }
  } else {
    // The movie is skipped; a missing file is said, as a damaged one is.
    const std::string media = std::string(name) + ".AVI";
    // For CDROM:MOVIES:LOGO, media is CDROM:MOVIES:LOGO.AVI, local is TALVOR:MOVIES:LOGO.AVI and
    // the message names LOGO.AVI. Only when both are absent is the file called missing.
    const std::string local = "TALVOR:" + media.substr(media.find(':') + 1);
    if (!FileExists(local.c_str()) && !FileExists(media.c_str())) {
      std::fprintf(stderr, "veska: the start movie MOVIES/%s is missing\n",
                   media.substr(media.rfind(':') + 1).c_str());
    }
  }
  // Drops queued keys so that the one that cut the movie short does not act on the next screen;
  // WaitForMouseUp below does the same for a click.
  FlushKeyEvents();
  StopMovie();
  HideMovie();
  CloseMovie();
  ClearScreenToBlack();
  RestorePalette();
  WaitForMouseUp();
  return cutShort;
}

}  // namespace

bool PlayLogoMovie() { return PlayStartMovie("CDROM:MOVIES:LOGO"); }
bool PlayIntroMovie() { return PlayStartMovie("CDROM:MOVIES:INTRO"); }

MainMenuScreen::MainMenuScreen() {
  for (const RoomObject& o : kRoomObjects) {
    AddScreenControl(
        NewPictureButton(o.id, o.x, o.y, kButtonKindHighlight, o.normal, o.normal, o.hover, 0));
  }
  RegisterScreenControls();
  wantsIdle = 1;
}

void MainMenuScreen::Open() {
  ScreenBase::Open();
  for (int32_t slot : {kTrainingSlot, kDebriefSlot, kReplayLibrarySlot, kCreditsSlot,
                       kMissionEditorSlot}) {
    SetScreenReturnTarget(slot, kMainMenuSlot);
  }
  // The menu is opened many times but built once, so a button's state from the last visit is
  // cleared here.
  for (int32_t i = 0; i < controlCount; ++i) SetButtonState(controls[i], kButtonNormal);
  PreloadPicture(kMainMenuBackground);
  LoadPaletteResource(kMainMenuPalette);
  Redraw();
  WaitForMouseUp();
}

void MainMenuScreen::Close() { CloseMenuScreenAndRepaint(this); }

void MainMenuScreen::Redraw() {
  if (!isOpen) return;
  ClearScreenToBlack();
  SetDrawPort(&gCentredPort);
  RealizeCurrentPalette();
  // The flag works once: the first pass clears it and leaves the screen black, though the panes
  // are still drawn.
  if (gSkipFirstMenuBackground) {
    gSkipFirstMenuBackground = 0;
  } else {
    DrawPicture(kMainMenuBackground, 0, 0);
  }
  RedrawActivePanes();
}

void MainMenuScreen::Idle() { ScreenBase::Idle(); }

void MainMenuScreen::SwitchTo(int32_t slot) {
  // Must come before Close, or a refused slot would leave no screen open.
  if (!IsScreenBuilt(slot)) {
    PlayBeep();
    return;
  }
  Close();
  ClearScreenToBlack();
  FlushPort();
  OpenScreen(slot);
}

void MainMenuScreen::OpenEditor() {
  SetMissionFileType();
  // Settled once, before the first try, so after a failure it still selects the path, by then
  // emptied, and not null.
  const bool haveFile = gSettings.lastMissionPath[0] != '\0' && FileExists(gSettings.lastMissionPath);
  ScreenBase* editor = GetScreen(kMissionEditorSlot);
  if (OpenMissionEditor(editor, haveFile ? gSettings.lastMissionPath : nullptr)) {
    SwitchTo(kMissionEditorSlot);
    return;
  }
  // A file that could not be read is forgotten; the second try with the emptied path lets the
  // reader ask for a file (no path at all makes a new mission).
  gSettings.lastMissionPath[0] = '\0';
  if (OpenMissionEditor(editor, haveFile ? gSettings.lastMissionPath : nullptr)) {
    SwitchTo(kMissionEditorSlot);
  } else {
    PlayBeep();
  }
}

void MainMenuScreen::ChooseMissionFile() {
  SetMissionFileType();
  // The buffer goes in holding the missions folder and comes back holding the chosen file. If the
  // question is not answered with a file, the stored path stays as it was.
  char path[kSettingsPathBytes];
  if (TranslateMacPath(path, sizeof path, "TALVOR:MISSIONS:") &&
      AskMissionFileToLoad(path, sizeof path)) {
    CopyFieldText(gSettings.lastMissionPath, path, sizeof gSettings.lastMissionPath);
  }
  // The menu stays open after this choice, so the drawer has to be put back to normal here and not
  // by the next Open.
  SetButtonState(FindScreenControl(kMenuChartDrawer), kButtonNormal);
}

void MainMenuScreen::HandleControl(uint32_t id) {
  switch (id) {
    case kMenuPrinter:
      // SwitchTo makes the same test, but too late: the report would already have been prepared
      // for a screen that cannot be shown.
      if (!IsScreenBuilt(kDebriefSlot)) {
        PlayBeep();
        return;
      }
      if (gLauncherCalls.prepareDebriefReport != nullptr) gLauncherCalls.prepareDebriefReport();
      SwitchTo(kDebriefSlot);
      return;
    case kMenuDeskMap: OpenEditor(); return;
    case kMenuExitDoor:
      CloseAllScreens();
      ShutdownShell();
      return;
    case kMenuFlightDeckDoor: SwitchTo(kShellFrameSlot); return;
    case kMenuChartDrawer: ChooseMissionFile(); return;
    case kMenuTerminal: SwitchTo(kReplayLibrarySlot); return;
    case kMenuWhiteboard: SwitchTo(kTrainingSlot); return;
    case kMenuNoticeBoard: SwitchTo(kCreditsSlot); return;
    default: return;
  }
}

bool MainMenuScreen::HandleEvent(KeyEvent event) {
  const uint32_t letter = EventLetter(event);
  if (event.keyCode == host::kVkReturn || letter == 'C') {
    SwitchTo(kShellFrameSlot);
    return true;
  }
  if (letter == 'M') {
    OpenEditor();
    return true;
  }
  // Escape leaves only together with Shift; alone it is reported as not handled.
  if (event.keyCode == host::kVkEscape && event.shift) {
    HandleControl(kMenuExitDoor);
    return true;
  }
  return false;
}
