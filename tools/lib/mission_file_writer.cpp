/*
 * Serialises a mission document into one big-endian byte buffer. EncodedSize walks the units,
 * waypoints and commands to find the length, then EncodeMissionFile fills a buffer of that size in
 * file order: the unit table, the mission's own fields and texts, then each unit with its
 * waypoints and their commands. The two walks must agree, so a change to what is written needs the
 * same change in the size.
 */
#include "mission_file_writer.h"

#include "editor/mission_document.h"
#include "editor/mission_file.h"
#include "platform/bytes.h"

namespace {

size_t EncodedSize(const MissionDocument& doc) {
  size_t size = kSmallestMissionFile;
  for (const auto& unit : doc.units) {
    size += kMissionUnitBytes;
    for (const auto& waypoint : unit->waypoints) {
      size += kMissionWaypointBytes;
      for (const auto& command : waypoint->commands) {
        const int32_t bytes = MissionCommandParameterBytes(command->type);
        // Four bytes for the type word, then the parameters; a negative size counts as none.
        size += 4 + size_t(bytes > 0 ? bytes : 0);
      }
    }
  }
  return size;
}

void WriteCommand(ByteWriter& out, const MissionCommand& command) {
  out.u32(command.type);
  const uint32_t* p = command.params;
  switch (command.type) {
    case 2:
      // The last parameter goes first, then the two groups of eight interleaved: p[1], p[9], p[2],
      // p[10] and so on, 17 words or 68 bytes in all.
      out.u32(p[17]);
      for (int i = 0; i < 8; ++i) {
        out.u32(p[1 + i]);
        out.u32(p[9 + i]);
      }
      break;
    case 5:
    case 10:
      out.u8(uint8_t(p[1]));
      break;
    case 11:
      out.u8(uint8_t(p[1]));
      out.u32(command.landingBase);
      break;
    default: {
      const int32_t bytes = MissionCommandParameterBytes(command.type);
      // Parameters start at index 1, so 8 bytes write p[1] and p[2]; zero or a negative size
      // writes nothing.
      for (int32_t i = 1; i <= bytes / 4; ++i) out.u32(p[i]);
      break;
    }
  }
}

}  // namespace

std::vector<uint8_t> EncodeMissionFile(const MissionDocument& doc) {
  std::vector<uint8_t> bytes(EncodedSize(doc));
  ByteWriter out(bytes.data(), bytes.size(), ByteOrder::Big);
  const UnitTable& table = doc.unitTable;
  out.u16(table.hour);
  out.u16(table.minute);
  out.u16(table.skyFlag);
  out.u16(table.visibility);
  for (const UnitRecord& r : table.units) {
    out.u32(r.kind);
    out.u16(uint16_t(r.number));
    out.u32(r.appearance);
    // The commands fill what the entry has left after 10 bytes of kind, number and appearance and
    // 288 of waypoints (24 of 12 bytes).
    out.bytes(r.commands, kMissionTableEntryBytes - 10 - 288);
    for (const Vector3& w : r.waypoints) {
      out.i32(w.x);
      out.i32(w.y);
      out.i32(w.z);
    }
  }
  out.u32(doc.hour);
  out.u32(doc.minute);
  out.u32(doc.weather);
  out.u32(doc.targetArea);
  for (uint32_t count : doc.requiredCounts) out.u32(count);
  // The texts go out at their full array size, whatever their length, which keeps the later fields
  // at fixed offsets.
  out.bytes(doc.briefing, sizeof doc.briefing);
  out.bytes(doc.notes, sizeof doc.notes);
  out.bytes(doc.name, sizeof doc.name);
  out.u32(doc.nextUnitId);
  out.u32(uint32_t(doc.units.size()));
  for (const auto& unit : doc.units) {
    out.u32(unit->id);
    out.u32(unit->category);
    out.u32(unit->kind);
    out.i32(unit->number);
    out.u32(unit->icon);
    out.u8(unit->side);
    out.u8(unit->fixed);
    out.u32(unit->objectiveClass);
    out.bytes(unit->text, sizeof unit->text);
    out.u32(unit->appearance);
    out.u32(uint32_t(unit->waypoints.size()));
    for (const auto& waypoint : unit->waypoints) {
      out.i32(waypoint->mapX);
      out.i32(waypoint->mapY);
      out.i32(waypoint->worldX);
      out.i32(waypoint->worldZ);
      out.u32(uint32_t(waypoint->commands.size()));
      for (const auto& command : waypoint->commands) WriteCommand(out, *command);
    }
  }
  return bytes;
}
