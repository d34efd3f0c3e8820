#include "db3d_dump.h"

#include <cstdio>
#include <map>

namespace {

void DumpModel(const DbModel& m, int depth, std::string* out) {
  char line[256];
  std::snprintf(line, sizeof line, "%*smodel %-7s class %d flags 0x%04X at %d %d %d radius %d lod %d vertices %zu polygons %zu\n",
                depth * 2, "", m.name.c_str(), int(m.modelClass), unsigned(m.flags), m.x, m.y, m.z, m.radius,
                m.lodDistance, m.vertices.size(), m.polygons.size());
  *out += line;
  std::map<int, std::pair<int, int>> groups;  // id -> (polygons, surfaces)
  for (const DbPolygon& p : m.polygons) {
    auto& g = groups[p.group];
    ++g.first;
    if (p.flags & 0x01) ++g.second;
  }
  if (!groups.empty()) {
    std::string g = std::string(size_t(depth * 2 + 2), ' ') + "groups";
    for (const auto& [id, counts] : groups) {
      g += " " + std::to_string(id) + ":" + std::to_string(counts.first);
      if (counts.second) g += "s" + std::to_string(counts.second);
    }
    *out += g + "\n";
  }
  for (const DbModel& sub : m.subModels) DumpModel(sub, depth + 1, out);
}

}  // namespace

std::string DumpObjectDatabase(const DbDatabase& database) {
  std::string out = "database " + database.name + " models " + std::to_string(database.models.size()) + "\n";
  for (const DbModel& m : database.models) DumpModel(m, 0, &out);
  return out;
}
