#include "shell/career_screen_hooks.h"

void CreateCareerScreenObjects(ScreenBase*[kScreenSlots]) {}
