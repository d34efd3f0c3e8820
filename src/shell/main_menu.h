// The main menu (screen 20): the ready room whose eight objects are the choices (the printer
// for the last debriefing, the desk map for the mission editor, the exit door, the door to the
// flight deck for the shell frame, the chart drawer for a mission file, the terminal for the
// replay library, the whiteboard for training and the notice board for the credits); and the
// two start movies the screen manager plays when the settings file was missing.
#pragma once

#include <cstdint>

#include "shell/shell_screens.h"

enum : uint32_t {
  kMenuPrinter = 1,
  kMenuDeskMap = 2,
  kMenuExitDoor = 3,
  kMenuFlightDeckDoor = 4,
  kMenuChartDrawer = 5,
  kMenuTerminal = 6,
  kMenuWhiteboard = 7,
  kMenuNoticeBoard = 8,
};

constexpr uint32_t kMainMenuPalette = 1118;
constexpr uint32_t kMainMenuBackground = 1113;

// The main menu's first Redraw after start-up draws no background (the start movies' black
// stays until the room is drawn once); the preferences look at it too.
extern uint8_t gSkipFirstMenuBackground;

class MainMenuScreen : public ShellScreen {
 public:
  MainMenuScreen();
  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  bool HandleEvent(KeyEvent event) override;
  void Idle() override;
  void Redraw() override;

  // Closes the menu, blacks the screen and opens `slot`; a screen that is not built is refused
  // with the refusal beep and the menu stays.
  void SwitchTo(int32_t slot);

 private:
  void OpenEditor();
  void ChooseMissionFile();
};

// The start movies: true when the user cut the movie short (mouse button, Enter or Space). A
// movie that can't be opened is skipped (false).
bool PlayLogoMovie();
bool PlayIntroMovie();
