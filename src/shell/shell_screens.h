// The shell's screens: what they share, the filling of the screen table at start, and the calls
// that the screen manager, the launchers, the settings and the career make into them.
//
// Every shell screen draws into the centred 640 x 480 port at fixed positions; a full screen has
// its own palette resource. The shell frame (slot 1) hosts one sub-screen at a time in its
// notebook and hands it the twenty display buttons around its cockpit display.
#pragma once

#include <cstdint>

#include "platform/key_events.h"
#include "platform/screen_manager.h"

// A sub-screen of the shell frame (loadout, pilot record, preferences, theatre map, briefing,
// single mission).
class ShellSubScreen : public ShellScreen {
 public:
  // Display button id 1..20 was clicked; the base ignores it.
  virtual void OnSideButton(int32_t id);
};

// Fills the shell's slots of the table (the manager's createScreenObjects).
void CreateShellScreenObjects(ScreenBase* slots[kScreenSlots]);
// Installs the shell's screens into the screen manager, the launchers, the settings and the
// career moves. Called once at start, before the settings are loaded.
void InstallShellScreens();

// True when the table holds a screen in `slot` (screens of later parts of the game may not be
// built yet: a way into one of them then plays the refusal beep and the screen stays).
bool IsScreenBuilt(int32_t slot);
// Opens the screen's return target; the main menu when it has none (or that slot is empty).
void OpenReturnTarget(const ShellScreen* screen);

// The Close of the main menu, the credits and the squadron chooser: the base Close, then the
// whole screen black.
void CloseMenuScreenAndRepaint(ScreenBase* screen);
// Escape closes the screen and opens its return target; true (taken) only then.
bool CloseScreenOnEscape(ShellScreen* screen, const KeyEvent& event);

// The letter of a key event as its upper-case virtual key ('A'..'Z'), 0 for any other key. The
// shell's shortcuts name letters; only the letter keys give them (never the numeric pad or the
// function keys that share the lower-case codes).
uint32_t EventLetter(const KeyEvent& event);
