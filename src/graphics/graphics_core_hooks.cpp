// Stands in for the graphics layer core until it is built: the software render mode.
#include <cstdint>

uint32_t gRenderMode = 0;
