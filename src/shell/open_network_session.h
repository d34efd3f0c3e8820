// Opening a network session from the shell with the 16 bytes of network session settings of the
// settings block. The program installs it as the flight launcher's openNetworkSession
// (shell/shell_program.cpp); the network launcher and the preferences screen call it.
#pragma once

#include <cstdint>

// Mode 1 opens the session the settings describe (hosting or joining, then the lobby until the
// players have their slots, at most kNetworkLobbyLimitMs, with its card on the screen; the host
// flies the settings' mission, or the one chosen in the shell): true once it is open. Mode 0 asks to edit the settings: the preferences screen's
// network dialog comes up over it (true), whose OK replaces the settings block's 16 bytes, saves
// the settings file and opens the session; false when the preferences screen is not open.
bool OpenShellNetworkSession(const uint32_t settings[4], int32_t mode);
// How many sessions mode 1 has opened since the start (the dialog tells a failed open by it).
uint32_t NetworkSessionsOpened();
// What mode 1's last try ended with: 0 opened, else the code of the failure (DPERR_USERCANCEL
// when the player gave up the wait); the network card's hint says it.
int32_t LastNetworkSessionResult();
