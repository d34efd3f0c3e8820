/*
 * Prints a database description depth first: DumpObjectDatabase writes the heading, then DumpModel
 * appends a model's lines to the one output string and calls itself for the sub-models, one level
 * deeper.
 */
#include "db3d_dump.h"

#include <cstdio>
#include <map>

namespace {

void DumpModel(const DbModel& m, int depth, std::string* out) {
  char line[256];
  // An empty string padded to a width of depth * 2 makes the indent, 4 spaces at depth 2.
  std::snprintf(line, sizeof line, "%*smodel %-7s class %d flags 0x%04X at %d %d %d radius %d lod %d vertices %zu polygons %zu\n",
                depth * 2, "", m.name.c_str(), int(m.modelClass), unsigned(m.flags), m.x, m.y, m.z, m.radius,
                m.lodDistance, m.vertices.size(), m.polygons.size());
  *out += line;
  // The map is ordered, so groups print by ascending id whatever the order of the polygons.
  std::map<int, std::pair<int, int>> groups;  // id -> (polygons, surfaces)
  for (const DbPolygon& p : m.polygons) {
    auto& g = groups[p.group];
    ++g.first;
    if (p.flags & 0x01) ++g.second;
  }
  if (!groups.empty()) {
    std::string g = std::string(size_t(depth * 2 + 2), ' ') + "groups";
    // Appended piece by piece: a literal before a string here makes gcc 12 warn of an overlap
    // that cannot happen.
    for (const auto& [id, counts] : groups) {
      g += ' ';
      g += std::to_string(id);
      g += ':';
      g += std::to_string(counts.first);
      // Three polygons of group 2, one of them with flag bit 0 set, print as " 2:3s1".
      if (counts.second) {
        g += 's';
        g += std::to_string(counts.second);
      }
    }
    *out += g;
    *out += '\n';
  }
  for (const DbModel& sub : m.subModels) DumpModel(sub, depth + 1, out);
}

}  // namespace

std::string DumpObjectDatabase(const DbDatabase& database) {
  std::string out = "database ";
  out += database.name;
  out += " models ";
  out += std::to_string(database.models.size());
  out += '\n';
  for (const DbModel& m : database.models) DumpModel(m, 0, &out);
  return out;
}
