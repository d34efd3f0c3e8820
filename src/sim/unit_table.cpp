#include "sim/unit_table.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/camera_rigs.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/scene_calls.h"
#include "graphics/terrain_query.h"
#include "platform/archive.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "sim/attached_effects.h"
#include "sim/effects.h"
#include "sim/flight_dynamics.h"
#include "sim/kinds.h"
#include "sim/unit_commands.h"
#include "sim/network_calls.h"

UnitTable* gUnitTable = nullptr;
int32_t gUnitCount = 0;
uint32_t gSimStep = 0;
uint32_t gStepRandomState = 0;
int32_t gStepRandom1 = 0;
int32_t gStepRandom2 = 0;
AircraftState* gWingman1 = nullptr;
AircraftState* gWingman2 = nullptr;
SimFlightLink gSimFlightLink = {};
char gFailingUnitName[32] = {};
int32_t gMissionSuccessPoints = 0;
int32_t gMissionFailurePoints = 0;

// Result counter of the player's kill of an object whose root group id is 48 + i.
const int16_t gKillTallyIndex[32] = {6, 6, 6, 6, 0, 1, 2, 3, 4, 5, 6, 7, 8, 6, 6, 6,
                                     6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};

// Bytes with exactly 1, 2, 3 and 4 bits set.
const uint8_t gRandomBitPatterns[4][32] = {
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80,
     0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x03, 0x05, 0x09, 0x11, 0x21, 0x41, 0x81, 0x06, 0x0a, 0x14, 0x24, 0x44, 0x84, 0x0c, 0x18, 0x28,
     0x48, 0x88, 0x30, 0x50, 0x90, 0xa0, 0xc0, 0x03, 0x05, 0x09, 0x11, 0x21, 0x41, 0x81, 0x06, 0x0a},
    {0x07, 0x0b, 0x13, 0x23, 0x43, 0x83, 0x0d, 0x15, 0x25, 0x45, 0x85, 0x0e, 0x16, 0x26, 0x46, 0x86,
     0x1c, 0x2c, 0x4c, 0x8c, 0x38, 0x58, 0x98, 0x68, 0xa8, 0xc8, 0x70, 0xb0, 0xd0, 0xe0, 0x07, 0x0b},
    {0x0f, 0x17, 0x27, 0x47, 0x87, 0x1e, 0x2e, 0x4e, 0x8e, 0x3c, 0x5c, 0x9c, 0x6c, 0xac, 0xcc, 0x78,
     0xb8, 0xd8, 0xe8, 0xf0, 0x0f, 0x17, 0x27, 0x47, 0x8e, 0x3c, 0x5c, 0x9c, 0x6c, 0xac, 0xcc, 0x78},
};

// Kinds whose units come from a loaded database's models, found by the model's name alone.
const uint32_t gModelUnitKinds[11] = {
    MakeKindCode("CARR"), MakeKindCode("FFGA"), MakeKindCode("DDGA"), MakeKindCode("TOWR"),
    MakeKindCode("SAMS"), MakeKindCode("AAAS"), MakeKindCode("LITD"), MakeKindCode("LITE"),
    MakeKindCode("SEQU"), MakeKindCode("STRB"), MakeKindCode("BIRD"),
};

namespace {

// Records are stored with their waypoints as 72 big-endian words and the four run-time words
// after them; only the last of those carries a value in a file.
void ReadRecord(ByteReader& in, UnitRecord* out) {
  *out = UnitRecord{};
  out->kind = in.u32();
  out->number = in.i16();
  out->flags = in.u16();
  out->commandPosition = in.u8();
  in.bytes(out->commands, sizeof out->commands);
  for (Vector3& w : out->waypoints) {
    w.x = in.i32();
    w.y = in.i32();
    w.z = in.i32();
  }
  in.skip(12);  // think, hit and object words: meaningless outside the running flight
  out->appearance = in.u32();
}

void WriteRecord(ByteWriter& out, const UnitRecord& unit) {
  out.u32(unit.kind);
  out.i16(unit.number);
  out.u16(unit.flags);
  out.u8(unit.commandPosition);
  out.bytes(unit.commands, sizeof unit.commands);
  for (const Vector3& w : unit.waypoints) {
    out.i32(w.x);
    out.i32(w.y);
    out.i32(w.z);
  }
  out.zeros(12);
  out.u32(unit.appearance);
}

bool OwnsTable() { return gUnitTable != nullptr; }

void ClearRecord(UnitRecord* unit) { *unit = UnitRecord{}; }

// The kind characters of a name's first four bytes (first in the most significant byte) and its
// two-digit number; false when the name is shorter or the digits are not decimal.
bool ParseUnitName(const char* name, size_t length, uint32_t* kind, int16_t* number) {
  if (length < 7) return false;
  const char tens = name[5];
  const char units = name[6];
  if (tens < '0' || tens > '9' || units < '0' || units > '9') return false;
  *kind = uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
          uint32_t(uint8_t(name[2])) << 8 | uint32_t(uint8_t(name[3]));
  *number = int16_t((tens - '0') * 10 + (units - '0'));
  return true;
}

void RecordFailingUnit(const UnitRecord& unit) {
  char name[8];
  FormatUnitName(unit.kind, unit.number, name);
  std::memcpy(gFailingUnitName, name, sizeof name);
}

// Ends one created unit through its kind's destroy handler.
void DestroyUnit(UnitRecord* unit) {
  if (!unit->created) return;
  const ObjectKind* row = FindObjectKind(unit->kind);
  if (row && row->destroy) row->destroy(unit);
  unit->created = false;
}

bool IsModelUnitKind(uint32_t kind) {
  for (uint32_t k : gModelUnitKinds) {
    if (k == kind) return true;
  }
  return false;
}

// Models of the loaded databases that name a unit; collected before any is created, because
// creating units loads databases and clones models into the lists being walked.
std::vector<Model*>* sModelCandidates = nullptr;

int32_t CollectModelCandidate(ObjectDatabase*, Model* model) {
  sModelCandidates->push_back(model);
  return 0;
}

// The kind and number a model's name gives ("CARR00", "~LITE07"); false when it names no unit of
// the model-backed kinds.
bool ModelUnitName(const Model* model, uint32_t* kind, int16_t* number) {
  char name[kModelNameLength + 1] = {};
  std::memcpy(name, model->name, kModelNameLength);
  const char* p = name[0] == '~' ? name + 1 : name;
  const size_t length = std::strlen(p);
  if (length < 6) return false;
  if (p[4] < '0' || p[4] > '9' || p[5] < '0' || p[5] > '9') return false;
  *kind = uint32_t(uint8_t(p[0])) << 24 | uint32_t(uint8_t(p[1])) << 16 |
          uint32_t(uint8_t(p[2])) << 8 | uint32_t(uint8_t(p[3]));
  *number = int16_t((p[4] - '0') * 10 + (p[5] - '0'));
  return IsModelUnitKind(*kind);
}

// Makes units of the model-backed kinds named by database models, each in the next free record.
void CreateUnitsForModels(bool preloaded) {
  // A replay's own table holds the carrier when its flight had one; a table without one (made
  // from a mission's table, say) still gets the theatre's carrier, or the flight would differ.
  bool tableHoldsCarrier = false;
  if (preloaded) {
    for (int32_t i = 0; i < gUnitCount; ++i) {
      tableHoldsCarrier |= gUnitTable->units[i].kind == MakeKindCode("CARR");
    }
  }
  std::vector<Model*> candidates;
  sModelCandidates = &candidates;
  ForEachModel(CollectModelCandidate);
  sModelCandidates = nullptr;
  for (Model* model : candidates) {
    if (gUnitCount >= kUnitTableRecords) return;
    uint32_t kind;
    int16_t number;
    if (!ModelUnitName(model, &kind, &number)) continue;
    if (tableHoldsCarrier && kind == MakeKindCode("CARR")) continue;
    UnitRecord* unit = &gUnitTable->units[gUnitCount];
    ClearRecord(unit);
    unit->kind = kind;
    unit->number = number;
    if (CreateUnitObject(unit)) {
      if (unit->object) {
        gUnitCount += 1;
        continue;
      }
      // Created without an object: it is not kept, so what its create built is released now.
      DestroyUnit(unit);
    } else if (unit->object) {
      RecordFailingUnit(*unit);
    }
    ClearRecord(unit);
  }
}

// The flight's copy of the mission's table: the preloaded one (which stays unchanged with its
// owner), or the archive member of the mission.
UnitTable* LoadTable(int32_t mission, int32_t theatre) {
  UnitTable* table = static_cast<UnitTable*>(AllocZeroed(int32_t(sizeof(UnitTable))));
  if (!table) return nullptr;
  if (gSimFlightLink.preloadedTable) {
    *table = *gSimFlightLink.preloadedTable;
    for (UnitRecord& unit : table->units) {
      unit.think = nullptr;
      unit.hit = nullptr;
      unit.object = nullptr;
      unit.state = nullptr;
      unit.created = false;
    }
    return table;
  }
  char name[16];
  std::snprintf(name, sizeof name, "PDB%03d", int(theatre * 100 + mission));
  const uint32_t size = GetArchiveMemberSize(name);
  uint8_t* bytes =
      size >= kUnitTableBytes ? static_cast<uint8_t*>(LoadArchiveMember(name)) : nullptr;
  const bool ok = bytes && DecodeUnitTable(bytes, size, table);
  FreeBlock(bytes);
  if (!ok) {
    if (size > 0 && size < kUnitTableBytes) {
      NoteMemberProblem(name, "is cut short: " + std::to_string(size) + " bytes of a unit table's " +
                                  std::to_string(kUnitTableBytes));
    } else {
      NoteMemberRefused(name, bytes != nullptr);
    }
    FreeBlock(table);
    return nullptr;
  }
  return table;
}

// Keeps or drops each record by its appearance percentage and moves the kept ones to the top.
void RollAppearance(UnitTable* table) {
  int32_t kept = 0;
  for (int32_t i = 0; i < kUnitTableRecords; ++i) {
    UnitRecord& unit = table->units[i];
    const int32_t percentage = unit.appearance == 0 ? 100 : int32_t(unit.appearance > 100 ? 100 : unit.appearance);
    const int16_t draw = SimRandomInRange(1, 100);
    unit.appearance = 0;
    if (draw <= percentage) {
      if (kept != i) table->units[kept] = unit;
      kept += 1;
    } else {
      int32_t success, failure;
      DroppedUnitScore(unit, &success, &failure);
      gMissionSuccessPoints += success;
      gMissionFailurePoints += failure;
    }
  }
  for (int32_t i = kept; i < kUnitTableRecords; ++i) ClearRecord(&table->units[i]);
}

void AddResultCounter(int32_t counter) {
  if (gSimFlightLink.resultCounters && counter >= 0 && counter < kFlightResultCounters) {
    gSimFlightLink.resultCounters[counter] += 1;
  }
}

void ReportKill(const Model* model) {
  char name[kModelNameLength + 1] = {};
  std::memcpy(name, model->name, kModelNameLength);
  RecordNetworkKill(name);
}

}  // namespace

bool DecodeUnitRecord(const uint8_t* data, size_t size, UnitRecord* out) {
  ByteReader in(data, size < kUnitRecordBytes ? size : kUnitRecordBytes, ByteOrder::Big);
  if (data == nullptr || size < kUnitRecordBytes) {
    *out = UnitRecord{};
    return false;
  }
  ReadRecord(in, out);
  return in.ok();
}

bool EncodeUnitRecord(const UnitRecord& unit, uint8_t* out, size_t size) {
  if (out == nullptr || size < kUnitRecordBytes) return false;
  ByteWriter writer(out, kUnitRecordBytes, ByteOrder::Big);
  WriteRecord(writer, unit);
  return writer.ok();
}

bool DecodeUnitTable(const uint8_t* data, size_t size, UnitTable* out) {
  *out = UnitTable{};
  if (data == nullptr || size < kUnitTableBytes) return false;
  ByteReader in(data, kUnitTableBytes, ByteOrder::Big);
  out->hour = in.u16();
  out->minute = in.u16();
  out->skyFlag = in.u16();
  out->visibility = in.u16();
  for (UnitRecord& unit : out->units) ReadRecord(in, &unit);
  if (!in.ok()) {
    *out = UnitTable{};
    return false;
  }
  return true;
}

bool EncodeUnitTable(const UnitTable& table, uint8_t* out, size_t size) {
  if (out == nullptr || size < kUnitTableBytes) return false;
  ByteWriter writer(out, kUnitTableBytes, ByteOrder::Big);
  writer.u16(table.hour);
  writer.u16(table.minute);
  writer.u16(table.skyFlag);
  writer.u16(table.visibility);
  for (const UnitRecord& unit : table.units) WriteRecord(writer, unit);
  return writer.ok();
}

void FormatUnitName(uint32_t kind, int16_t number, char out[8]) {
  out[0] = char(kind >> 24);
  out[1] = char(kind >> 16);
  out[2] = char(kind >> 8);
  out[3] = char(kind);
  out[4] = '-';
  const int32_t n = ((number % 100) + 100) % 100;
  out[5] = char('0' + n / 10);
  out[6] = char('0' + n % 10);
  out[7] = '\0';
}

int16_t CreateUnitObject(UnitRecord* unit) {
  const ObjectKind* row = FindObjectKind(unit->kind);
  unit->object = nullptr;
  unit->state = nullptr;
  unit->created = false;
  if (row == nullptr) {
    unit->think = nullptr;
    unit->hit = nullptr;
    return 0;
  }
  unit->think = row->think;
  unit->hit = row->hit;
  if (row->create) {
    Model* object = nullptr;
    unit->state = row->create(unit, &object);
    unit->object = object;
    if (unit->state == nullptr) {
      unit->think = nullptr;
      unit->hit = nullptr;
      return 0;
    }
  }
  if (unit->think == nullptr) {
    // Lives on by itself (lights): never thought, hit or destroyed through the table.
    unit->object = nullptr;
    unit->state = nullptr;
    return 1;
  }
  unit->created = true;
  if (unit->object) unit->object->unit = unit;
  return 1;
}

namespace {

// Waypoints come from files (the archive, a replay): a point far outside the world would make
// the differences the units steer by overflow. Every coordinate is kept within 2^29 of the
// origin, wider than any theatre, so two of them always differ by a 32-bit value.
void KeepWaypointsInTheWorld(UnitTable* table) {
  constexpr int32_t kReach = 1 << 29;
  auto keep = [](int32_t& v) { v = v < -kReach ? -kReach : v > kReach ? kReach : v; };
  for (UnitRecord& u : table->units) {
    for (Vector3& w : u.waypoints) {
      keep(w.x);
      keep(w.y);
      keep(w.z);
    }
  }
}

}  // namespace

int16_t LoadMissionUnits(int32_t mission, int32_t theatre, uint32_t seed) {
  if (gUnitTable) DestroyAllUnits();
  gSimStep = 0;
  gStepRandomState = seed;
  gStepRandom1 = 0;
  gStepRandom2 = 0;
  gUnitCount = 0;
  gPlayerAircraft = nullptr;
  gWingman1 = nullptr;
  gWingman2 = nullptr;
  std::memset(gFailingUnitName, 0, sizeof gFailingUnitName);
  gSceneCalls.chaseHeadingByte = GetChaseHeadingByte;

  // Member numbers are theatre x 100 + mission in three digits: anything else would name another
  // theatre's members (a record from a replay file carries any value here).
  if (theatre < 0 || theatre > 9 || mission < 0 || mission > 99) return 0;
  const bool preloaded = gSimFlightLink.preloadedTable != nullptr;
  gUnitTable = LoadTable(mission, theatre);
  if (!gUnitTable) return 0;
  KeepWaypointsInTheWorld(gUnitTable);

  if (!LoadNumberedDatabase("TDB000", theatre * 100)) return 0;
  if (!LoadNumberedDatabase("MDB000", theatre * 100 + mission)) return 0;

  ResetTimeOfDay(int16_t(gUnitTable->hour), int16_t(gUnitTable->minute), 0);

  int32_t weather = 0;
  if (gUnitTable->visibility == 1) weather = 64;
  if (gUnitTable->visibility == 2) weather = 32;
  if (gUnitTable->skyFlag != 0) weather += 1;
  if (gSimFlightLink.cloudsAndStars) weather += 16;
  SetVisibility(weather, gSimFlightLink.objectDetail);
  SetSceneDetailMode(gSimFlightLink.atmospherics, gSimFlightLink.detail);
  SetNightLights(gSimFlightLink.groundClutter);

  RollAppearance(gUnitTable);

  for (int32_t i = 0; i < kUnitTableRecords && gUnitTable->units[i].kind != 0; ++i) {
    // A member an earlier unit could do without (a squadron's marks) is not this unit's fault.
    ClearMemberProblem();
    if (!CreateUnitObject(&gUnitTable->units[i])) {
      RecordFailingUnit(gUnitTable->units[i]);
      return 0;
    }
    gUnitCount = i + 1;
  }

  CreateUnitsForModels(preloaded);
  FindPlayerStartUnits();
  return gPlayerAircraft != nullptr ? 1 : 0;
}

void StepSimulation() {
  const uint32_t s1 = gStepRandomState * 1103515245u + 12345u;
  const uint32_t s2 = s1 * 1103515245u + 12345u;
  gStepRandomState = s2;
  gStepRandom1 = int32_t(s1) >> 8;
  gStepRandom2 = int32_t(s2) >> 8;
  gSimStep += 1;
  AdvanceClock();
  if (gUnitTable) {
    // "Tracks the player" and "has a missile in flight at the player" say what a unit did in this
    // step: its think sets them again while it goes on. The warning receiver reads them after the
    // step, whatever the draw rate.
    for (UnitRecord& unit : gUnitTable->units) {
      unit.flags &= uint16_t(~(kUnitMissileAtPlayer | kUnitTracksPlayer));
    }
    for (UnitRecord& unit : gUnitTable->units) {
      if (unit.think) unit.think(&unit);
    }
  }
  AdvanceEffects();
}

void DestroyAllUnits() {
  if (!OwnsTable()) return;
  for (UnitRecord& unit : gUnitTable->units) DestroyUnit(&unit);
  FreeBlock(gUnitTable);
  gUnitTable = nullptr;
  gUnitCount = 0;
}

Model* FindUnitObjectByName(const char* name) {
  if (!gUnitTable || !name) return nullptr;
  uint32_t kind;
  int16_t number;
  if (!ParseUnitName(name, strnlen(name, 7), &kind, &number)) return nullptr;
  for (const UnitRecord& unit : gUnitTable->units) {
    if (unit.kind == kind && unit.number == number) return unit.object;
  }
  return nullptr;
}

Model* FindNextUnitWithFlags(int16_t* cursor, uint16_t mask) {
  if (*cursor < 0) {
    *cursor = kUnitTableRecords;
    return nullptr;
  }
  if (*cursor > kUnitTableRecords) *cursor = kUnitTableRecords;
  if (gUnitTable) {
    while (--*cursor >= 0) {
      const UnitRecord& unit = gUnitTable->units[*cursor];
      if ((unit.flags & mask) == mask && unit.object) return unit.object;
    }
  }
  *cursor = -1;
  return nullptr;
}

void FindPlayerStartUnits() {
  int32_t found = 0;
  for (int32_t n = 1; n <= 9 && found < 2; ++n) {
    char name[8];
    FormatUnitName(MakeKindCode("SV41"), int16_t(n), name);
    Model* object = FindUnitObjectByName(name);
    if (!object) continue;
    if (!object->unit) return;
    AircraftState* state = static_cast<AircraftState*>(object->unit->state);
    if (found == 0) gWingman1 = state; else gWingman2 = state;
    found += 1;
  }
}

uint32_t RandomBitPattern(int32_t level) {
  if (level < 0) level = 0;
  if (level > 8) level = 8;
  if (level == 0) return 0;
  if (level == 8) return 0xFFFFFFFFu;
  // Indices wrap to the 32 entries of a table also when the generator's part is negative.
  const uint32_t a = uint32_t(gStepRandom1 >> 16) + gSimStep;
  const uint32_t b = uint32_t(gStepRandom2 >> 16) + gSimStep;
  const uint8_t* t = gRandomBitPatterns[(level <= 4 ? level : 4) - 1];
  auto at = [t](uint32_t i) { return uint32_t(t[i & 31]); };
  uint32_t b0 = 0, b1 = 0, b2 = 0, b3 = 0;
  switch (level) {
    case 1:
    case 2:
    case 4:
      b0 = at(a); b1 = at(a + 1); b2 = at(b); b3 = at(b + 1);
      break;
    case 3:
      b0 = at(a) | at(b + 1); b1 = at(a + 1); b2 = at(b);
      break;
    case 5:
      b0 = at(a) | at(b); b1 = at(a + 1) | at(b + 1); b2 = at(a + 2) | at(b + 2);
      break;
    case 6:
      b0 = at(a) | at(b); b1 = at(a + 1) | at(b + 1); b2 = at(a + 3) | at(b + 2); b3 = at(a + 2);
      break;
    default:  // 7
      b0 = at(a) | at(b); b1 = at(a + 1) | at(b + 1); b2 = at(a + 2) | at(b + 2);
      b3 = at(a + 3) | at(b + 3);
      break;
  }
  return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}

void DefuseFuelModel(Model* model) {
  if (!model || std::strncmp(model->name, "FTNK", 4) != 0) return;
  char name[kModelNameLength + 1] = {'F', 'U', 'E', 'L'};
  std::memcpy(name + 4, model->name + 4, kModelNameLength - 4);
  Model* fuel = FindModel(name);
  if (fuel && fuel->root) fuel->root->group = 0;
}

void DamageModel(Model* model, const Vector3&, int32_t blast, int32_t sourceClass) {
  if (!model || !model->root) return;
  int32_t destroyed = 0;
  if (model->unit && model->unit->hit) {
    destroyed = model->unit->hit(model->unit, sourceClass, blast) != 0 ? 1 : 0;
  }
  const int32_t group = model->root->group;
  const int32_t effect = group >= 48 && group <= 63 ? group - 32 : group;
  const bool heavy = destroyed || int64_t(3) * blast > model->radius;
  const bool inactive = (model->flags & kModelInactive) != 0;
  const Vector3 position = model->position;

  auto explode = [&]() {
    RemoveModelFromCollisionGrid(model);
    model->flags |= kModelInactive;
    StartGroundExplosion(position, 2 * model->radius);
    if (position.y - GetTerrainHeightUnderPoint(position) < 120) {
      StartFireSmoke(position, model->radius / 2);
      PlaceCrater(position, model->radius / 2);
    }
    ReportKill(model);
    destroyed = 1;
  };

  switch (effect) {
    case 16:
    case 19:
    case 28:
      if (heavy) {
        if (!inactive) {
          ReplaceWithRubble(model);
          StartFireSmoke(position, model->radius / 2);
        }
        ReportKill(model);
        destroyed = 1;
      }
      break;
    case 17:
      if (!inactive) {
        StartFuelFire(model, 4 * model->radius);
        ReplaceWithWreck(model);
        StartFireSmoke(position, model->radius / 2);
      }
      ReportKill(model);
      destroyed = 1;
      DefuseFuelModel(model);
      break;
    case 20:
    case 21:
      if (!model->unit && (heavy || (blast == 0 && (model->flags & 0x80)))) explode();
      break;
    case 26:
    case 27:
      if (heavy || (blast == 0 && (model->flags & 0x80))) explode();
      break;
    case 29:
      if (heavy) {
        if (!inactive) {
          model->flags |= kModelInactive;
          RemoveModelFromCollisionGrid(model);
        }
        ReportKill(model);
        destroyed = 1;
      }
      break;
    case 31:
      if (!model->unit) {
        RemoveModelFromCollisionGrid(model);
        ReportKill(model);
        model->flags |= kModelInactive;
        destroyed = 1;
      }
      break;
    default:
      break;
  }

  if (sourceClass == 3 && destroyed) {
    if (group >= 48 && group <= 79) AddResultCounter(gKillTallyIndex[group - 48]);
    else if (group >= 16 && group <= 47) AddResultCounter(9);
  }
}

bool ReportsOwnDestruction(const Model* model) {
  if (!model || !model->root) return false;
  const int32_t group = model->root->group;
  switch (group >= 48 && group <= 63 ? group - 32 : group) {
    case 16:
    case 17:
    case 19:
    case 26:
    case 27:
    case 28:
    case 29:
      return true;
    case 20:
    case 21:
    case 31:
      return model->unit == nullptr;
    default:
      return false;
  }
}
