// The player's radio as the aircraft's think calls it.
#pragma once

void UpdateRadio();
