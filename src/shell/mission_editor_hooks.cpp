/*
 * Answers false to each request, so the main menu beeps and stays.
 */
#include "shell/mission_editor_hooks.h"

bool OpenMissionEditor(ScreenBase*, const char*) { return false; }
