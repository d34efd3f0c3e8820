/*
 * Reads the start of an archive, picks the mission members out of its directory by their names
 * alone, and words them as one sentence grouped by type, or as a message when there is nothing to
 * list.
 */
#include "mission_list.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "host/host.h"
#include "platform/archive.h"
#include "platform/bytes.h"

namespace {

// "1-6", "1, 3, 5-7": runs of consecutive numbers.
std::string Runs(const std::set<int>& numbers) {
  std::string out;
  // No increment here: the inner loop always steps past the run it has read, so {1, 2, 3, 5} gives
  // "1-3, 5".
  for (auto it = numbers.begin(); it != numbers.end();) {
    int first = *it, last = first;
    while (++it != numbers.end() && *it == last + 1) last = *it;
    // Appended piece by piece: a literal before a string makes gcc 12 warn of an overlap that
    // cannot happen.
    if (!out.empty()) out += ", ";
    out += std::to_string(first);
    if (last != first) {
      out += '-';
      out += std::to_string(last);
    }
  }
  return out;
}

}  // namespace

std::string DescribeArchiveMissions(const std::string& archivePath) {
  // Only a regular file is read, never waiting on a FIFO.
  std::vector<uint8_t> head;
  if (!host::ReadWholeFile(archivePath, &head, kArchiveHeadBytes) || head.size() < kArchiveHeadBytes) {
    return "there is no archive at " + archivePath + " to list its missions";
  }
  const uint32_t count = LoadBE32(head.data() + 4);
  std::map<int, std::set<int>> missions;
  // The count comes from the file, so the cap bounds the walk whatever it says.
  for (uint32_t i = 0; i < count && i < uint32_t(kArchiveMaxMembers); ++i) {
    const uint8_t* name = head.data() + 8 + size_t(i) * kArchiveEntryBytes;
    if (name[0] != 'P' || name[1] != 'D' || name[2] != 'B' || name[6] != 0) continue;
    bool digits = true;
    for (int k = 3; k < 6; ++k) digits = digits && name[k] >= '0' && name[k] <= '9';
    if (!digits) continue;
    // "PDB312" is filed as type 3, mission 12; the sets sort the numbers and drop duplicates,
    // which Runs relies on.
    missions[name[3] - '0'].insert((name[4] - '0') * 10 + (name[5] - '0'));
  }
  if (missions.empty()) return "the archive at " + archivePath + " holds no missions";
  std::string out = "the archive holds";
  for (auto it = missions.begin(); it != missions.end(); ++it) {
    if (it != missions.begin()) out += " and";
    out += " type ";
    out += std::to_string(it->first);
    out += " missions ";
    out += Runs(it->second);
  }
  return out;
}
