// The built-in pilot table of the pilot record screen (not built yet), asked by the pilot-name
// field after every letter typed.
#pragma once

#include <cstddef>

// True when `name` is a pilot of the built-in table; its callsign and remark are then copied
// (terminated, cut to the sizes given). Until the table exists no name is found.
bool LookupBuiltinPilot(const char* name, char* callsign, size_t callsignSize, char* notes,
                        size_t notesSize);
