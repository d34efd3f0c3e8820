// The Initialize-command panels (slots 27 to 35).
#include "editor/command_panel.h"

void CreateInitializePanels(ScreenBase*[kScreenSlots]) {}
