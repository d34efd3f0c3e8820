#include "sim/structures.h"

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "sim/attached_effects.h"
#include "sim/cockpit_calls.h"
#include "sim/ground_units.h"
#include "sim/kinds.h"
#include "sim/unit_commands.h"

namespace {

constexpr uint32_t kFlowKind = MakeKindCode("FLOW");

StructureState* StateOf(UnitRecord* unit) {
  return unit ? static_cast<StructureState*>(unit->state) : nullptr;
}

int32_t TargetClass(const Model* model) {
  return model && model->root ? model->root->group : 0;
}

struct StartContext {
  StructureState* state;
};

StartResult ApplyStart(void* context, UnitRecord* unit, const StartInstruction& start) {
  StructureState* s = static_cast<StartContext*>(context)->state;
  if (ApplySharedStart(unit, start, &s->scoreValue)) return StartResult::kApplied;
  switch (start.opcode) {
    case 0x0c:
      if (s->model->root) s->model->root->group = uint8_t(start.n);
      return StartResult::kApplied;
    case 0x0d:  // the side bits are set by the start runner
    case 0x0e:
    case 0x0f:
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x15:
    case 0x16:
      // Loadout, skill, start waypoint and heading mean nothing to a fixed object; they are
      // skipped without drawing their random forms.
      return StartResult::kApplied;
    default:
      // An airborne start (and anything else) ends the start program.
      return StartResult::kEnd;
  }
}

void HideFromCollisions(Model* model) {
  model->flags |= kModelInactive;
  if (model->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(model);
}

// The fire column rises from its base: the vertices above the base move up and the radius grows
// with them. (The base stays on the ground; moving the lower vertices down instead would grow
// the column into the ground under the station.)
void GrowFire(StructureState* s) {
  Model* m = s->model;
  if (!m || m->radius >= kStructureFireMaxRadius) return;
  const int32_t r = TargetClass(m) == 2 ? 1200 : 120;
  // Only a private copy moves: the loaded vertices are shared with every copy of the model.
  if (m->vertexSet && m->vertexSet->vertices && m->vertexSet->vertices != m->vertexSet->fileVertices) {
    const int32_t count = m->vertexSet->count;
    for (int32_t i = 0; i < count; ++i) {
      ModelVertex& v = m->vertexSet->vertices[i];
      if (v.y > 0) v.y += r;
    }
  }
  m->radius += r;
}

// The wreck and the fire of a flow station wait inactive, and a map's load settles only the
// active models on the ground: they stood at the height they were stored at (sea level, under
// the range's ground). When they appear they stand where the station stood, on its ground.
void TakeThePlaceOf(Model* shown, const Model* station) {
  SetModelPosition(shown, Vector3{shown->position.x, station->position.y, shown->position.z});
  RefileModelInScene(shown);
}

// One instruction of the reduced program; the position moves past it when it completed.
void RunInstruction(UnitRecord* unit, StructureState* s) {
  UnitInstruction in;
  if (!DecodeUnitInstruction(*unit, &in)) return;  // outside the program: halted
  const ListWaits waits{&s->waitUntil, &s->nearCursor, &s->watchObject, &s->watchArea};
  if (RunSharedListInstruction(unit, s->model, in, waits) != ListStep::kNotShared) return;
  const uint8_t* op = in.operands;
  bool next = false;
  switch (in.opcode) {
    case 26: case 36:
    case 27: case 28: case 30: case 32: case 34: case 35: case 39: case 40: case 41:
    case 62: case 64: case 65: case 66: case 67: case 68: case 70:
    case 29: case 31: case 33: case 69:
      next = true;
      break;
    case 53:
      next = (s->flags & (kStructureDestroyed | kStructureReported)) != 0;
      break;
    case 54:
      next = (s->flags & kStructureWaitedFor) != 0;
      break;
    case 59:
      // The restart forgets only what the program waits on: a structure that is destroyed stays
      // destroyed, keeps its fragility and is never scored twice.
      s->flags = uint8_t(s->flags & ~kStructureWaitedFor);
      s->waitUntil = 0;
      unit->commandPosition = op[0];
      return;
    case 60:
    case 61:
      AddScriptPointsOnce<uint8_t>(&s->flags, kStructureScored, in.opcode == 60, op[0]);
      next = true;
      break;
    default:
      return;  // no meaning for a structure: the program halts here
  }
  if (next) unit->commandPosition = uint8_t(unit->commandPosition + in.length);
}

}  // namespace

StructureState* CreateStructure(UnitRecord* unit, const char* objectName) {
  if (!unit) return nullptr;
  Model* model = FindModelNumbered(objectName, unit->number);
  if (!model) return nullptr;
  auto* s = static_cast<StructureState*>(AllocZeroed(int32_t(sizeof(StructureState))));
  if (!s) return nullptr;
  s->model = model;
  StartContext context{s};
  RunStartOpcodes(unit, ApplyStart, &context);
  return s;
}

void MarkFragileStructure(StructureState* s, const Model* model) {
  if (!s || !model) return;
  switch (TargetClass(model)) {
    case 17: case 20: case 21: case 31: case 49: case 52: case 53: case 63:
      s->flags |= kStructureFragile;
      break;
    case 26: case 27: case 58: case 59:
      // The same box-collider bit the damage entry reads for these classes; the other bits of
      // the flag word (drawn this frame, hidden ...) say nothing about the object's strength.
      if (model->flags & kModelBoxCollider) s->flags |= kStructureFragile;
      break;
    default:
      break;
  }
}

void StructureDestroyed(StructureState* s) {
  if (!s || (s->flags & kStructureDestroyed)) return;
  s->flags |= kStructureDestroyed;
  if (s->scoreValue != 0 && !(s->flags & kStructureScored)) {
    ScoreMissionPoints(s->scoreValue);
    s->flags |= kStructureScored;
  }
}

void* CreateBuilding(UnitRecord* unit, Model** object) {
  StructureState* s = CreateStructure(unit, "BLDG00");
  if (!s) return nullptr;
  if (object) *object = s->model;
  MarkFragileStructure(s, s->model);
  return s;
}

void* CreateFlowStation(UnitRecord* unit, Model** object) {
  StructureState* s = CreateStructure(unit, "FLOW00");
  if (!s) return nullptr;
  if (object) *object = s->model;
  MarkFragileStructure(s, s->model);
  // The fire column grows in its own copy of the vertices, never in the loaded ones; the copy is
  // made now, as nothing allocates once the flight runs.
  if (Model* fire = FindModelNumbered("FLOWb00", unit->number)) GiveModelPrivateVertices(fire);
  return s;
}

void* CreateTower(UnitRecord* unit, Model** object) {
  StructureState* s = CreateStructure(unit, "TOWR00");
  if (!s) return nullptr;
  Model* tower = s->model;
  if (object) *object = tower;
  AddViewableObject(tower);
  SetRotatingPart(tower->firstSubModel ? tower->firstSubModel : tower, 1, 1);
  static const char* const kRunways[3] = {"RUNW00A", "RUNW00B", "RUNW00C"};
  for (int32_t mode = 0; mode < 3; ++mode) {
    if (Model* runway = FindModelNumbered(kRunways[mode], unit->number)) SetRunwayLights(runway, mode, 1);
  }
  if (Model* vasi = FindModelNumbered("VASI00", unit->number)) SetApproachLights(vasi, 1);
  MarkFragileStructure(s, tower);
  return s;
}

int32_t StructureHit(UnitRecord* unit, int32_t, int32_t blast) {
  StructureState* s = StateOf(unit);
  if (!s || !s->model) return 0;
  if (!(s->flags & kStructureFragile) && int64_t(s->model->radius) >= int64_t(3) * blast) return 0;
  StructureDestroyed(s);
  if (s->flags & kStructureReported) return 0;
  s->flags |= kStructureReported;
  if (unit->kind == kFlowKind) {
    Model* station = s->model;
    HideFromCollisions(station);
    if (Model* wreck = FindModelNumbered("FLOWa00", unit->number)) TakeThePlaceOf(wreck, station);
    if (Model* fire = FindModelNumbered("FLOWb00", unit->number)) {
      TakeThePlaceOf(fire, station);
      s->model = fire;
      unit->object = fire;
      fire->unit = unit;
      s->flags |= kStructureBurning;
    }
  }
  return 1;
}

void StructureThink(UnitRecord* unit) {
  StructureState* s = StateOf(unit);
  if (!s) return;
  if (s->flags & kStructureBurning) GrowFire(s);
  RunInstruction(unit, s);
}
