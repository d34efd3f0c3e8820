// The network session hook of the shell: what the network launcher and the preferences screen
// call with the 16 bytes of network session settings of the settings block.
#pragma once

#include <cstdint>

// Mode 1 opens the session the settings describe (hosting or joining, then the lobby until the
// players have their slots; the host flies the settings' mission, or the one chosen in the
// shell): true once it is open. Mode 0 asks to edit the settings, which is the preferences
// screen's dialog: until that exists the answer is false and nothing changes.
bool OpenNetworkSessionHook(const uint32_t settings[4], int32_t mode);
