// The career screens' place in the screen table: the training screen and its lesson clips, the
// movie player, the debriefing, the loadout, the theatre map, the briefing and the single
// mission (slots 2..11 and 15..17). They are not built yet: the hook fills no slot, so every way
// into one of them plays the refusal beep and the screen the user is on stays.
#pragma once

#include "platform/screen_manager.h"

void CreateCareerScreenObjects(ScreenBase* slots[kScreenSlots]);
