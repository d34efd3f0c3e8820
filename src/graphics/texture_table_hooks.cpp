// The texture table is not built yet: no entry has coordinate tables or projection parameters,
// so clipping keeps no texel coordinates and nothing is mapped by projection.
#include "graphics/model_utils.h"
#include "graphics/placement.h"

TextureCoordTables GetTextureCoordTables(int32_t) { return {nullptr, nullptr, 0}; }
bool GetTextureProjection(int32_t, TextureProjection*) { return false; }
bool AllocateTextureCoordTables(int32_t, int32_t) { return false; }
