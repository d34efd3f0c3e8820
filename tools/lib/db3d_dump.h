// The printed form of a ".3D" database: one line per model (indented by its depth in the
// sub-model chains) with its class, flags, position, radius, level-of-detail distance, vertex and
// polygon counts, then its polygon groups as "id:count" (surface polygons marked with 's').
#pragma once

#include <string>

#include "db3d_writer.h"

std::string DumpObjectDatabase(const DbDatabase& database);
