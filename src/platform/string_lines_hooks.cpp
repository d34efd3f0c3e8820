#include "platform/string_lines_hooks.h"

// Stands in for the text module: no strings file is read yet, so every line is empty.
void GetStringLine(int32_t /*line*/, char* out, size_t size) {
  if (out != nullptr && size > 0) out[0] = '\0';
}
