// The application frame: the program's one window, its main loop and the process-wide facts
// every module asks for (shell or flight, active or not, the screen size).
//
// The main loop, once the settings are loaded and the screens made:
//   while (!IsQuitRequested()) { if (gInShell) TrackDisplayChanges(); PumpOneMessage();
//                                TickScreens(); }
// The window's messages are the host layer's events; PumpOneMessage hands one to
// HandleWindowEvent. A close of the window from outside (its close button, the window manager,
// SIGTERM) is not lost: it leads to the same orderly quit as the main menu's, which saves the
// settings file.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"

extern uint8_t gInShell;        // 1 while the menu shell runs, 0 while a flight runs
extern uint8_t gAppActive;      // the application has the focus
extern uint8_t gQuitRequested;  // set by ShutdownShell; ends the main loop

bool IsAppActive();
bool IsQuitRequested();
// A close of the window has arrived and has not been acted on yet.
bool IsCloseRequested();

// Takes and handles at most one event. When none is waiting and the application is inactive it
// waits for one, so shell passes and the idle deadline stop in the background; when active it
// waits at most a few milliseconds, so the loop does not spin. Returns 0.
int32_t PumpOneMessage();
// What the window procedure does with one event.
void HandleWindowEvent(const host::Event& event);
// Handles events until GetTicks reaches now + ticks; returns at once for 0 and when a quit or a
// close arrives.
void DelayWithEvents(uint32_t ticks);

// The logical screen size.
void GetScreenSize(int32_t* width, int32_t* height);
// The 640 x 480 area of the shell, centred on the screen: its top-left corner.
struct CentredArea {
  int32_t left, top;
};
CentredArea GetCentredArea();

// Makes the whole-screen port current and fills it with black.
void ClearScreenToBlack();

// The display mode: SwitchDisplayTo640x480 keeps the current mode and sets 640 x 480 (only while
// none is kept); RestoreDesktopDisplayMode gives the kept one back.
void SwitchDisplayTo640x480();
void RestoreDesktopDisplayMode();

void PrepareShellForFlight();
// After a flight or replay: the replay folder exists again and the shell's idle time starts anew.
void RestoreShellAfterFlight();
// Once per main-loop pass while the shell runs: follows changes of the screen size.
void TrackDisplayChanges();

// Tells the player what went wrong, in the same words in two places: one line "veska: <text>" on
// stderr, where the game says why a start or a flight failed, and the error box titled
// `caption`, which waits for the player to close it (host::ShowMessageBoxOnly: it needs no
// window of the game's own). Callers say each fault once, not at every try.
void TellPlayer(const char* caption, const std::string& text);
// The caption of the boxes of the game as a whole (the window's title).
constexpr const char* kGameBoxCaption = "S/V-41 Veska";

// Characters of the shell's name fields, and those file names may not hold.
bool IsTypableChar(char c);
bool IsForbiddenFileNameChar(char c);
bool IsJapaneseCodePage();
bool IsShiftJisLeadByte(uint8_t b);

void SeedLibraryRandom();
// A value in [lo, hi], every one equally likely, from the library generator.
int32_t LibraryRandomBetween(int32_t lo, int32_t hi);

// Start-up of the shell after the settings are loaded: the whole-screen port made current and
// cleared, the back buffer made, the library generator seeded, the folder "Missions" made.
void InitShell();
// The orderly quit: restores the display, sets the quit flag, clears the screen, deletes the back
// buffer, destroys the screens (which saves the settings file), frees the edit fields, the fonts
// and the palettes and closes the window.
void ShutdownShell();
// What a close of the window from outside does while the shell runs: every screen closed, then
// ShutdownShell.
void QuitFromOutside();

// Calls into later parts of the game; a null one does nothing (answers false).
struct AppFrameCalls {
  void (*suspendFlight)() = nullptr;  // the flight start and end module
  void (*resumeFlight)() = nullptr;
};
extern AppFrameCalls gAppFrameCalls;
