// The program's start and main loop, shared by the game and the headless shell runner so that
// both start the shell the same way: the calls tables the later libraries fill, the settings
// file, the screens; then one pass of the main loop at a time.
#pragma once

// Fills the calls tables (render modes, idle demonstrations, flight suspend and resume, network
// play, the shell's screens), then loads or creates the settings file and opens the first
// screens. The window must be open.
void StartShellProgram();

// One pass of the main loop: answers a close from outside, pumps one message, ticks the screens.
// False when the program should stop (the window was closed; the quit is then done).
bool RunShellPass();
