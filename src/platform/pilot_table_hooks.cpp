#include "platform/pilot_table_hooks.h"

// Stands in for the pilot record screen's table: no name is a built-in pilot yet.
bool LookupBuiltinPilot(const char*, char*, size_t, char*, size_t) { return false; }
