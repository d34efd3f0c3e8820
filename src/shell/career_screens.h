// The career screens' place in the screen table: the training screen and its lesson pages, the
// movie player (slots 2..9), the debriefing, the loadout, the theatre map, the briefing and the
// single mission (slots 10, 11 and 15..17). The debriefing also installs its calls into the
// flight launchers, and the briefing's mission file is read through the mission-file reader.
#pragma once

#include "platform/screen_manager.h"

void CreateCareerScreenObjects(ScreenBase* slots[kScreenSlots]);
