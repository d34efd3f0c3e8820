// The numbered lines of the strings text file (the text and fonts module, not built yet).
#pragma once

#include <cstddef>
#include <cstdint>

// Copies line `line` (from 1) of the strings file into out, at most size - 1 characters, always
// terminated. Until the text module exists every line is empty.
void GetStringLine(int32_t line, char* out, size_t size);
