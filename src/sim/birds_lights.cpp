// Birds and light objects: map objects of the theatre that a mission turns into units. A flock of
// birds ("BIRDnn") circles slowly above the ground, turning about every 70 seconds; a light object
// ("~LITEnn" night lights, "~LITDnn" steady lights, "~SEQUnn" sequenced lights, "~STRBnn" strobes)
// is a group of light points that the renderer animates. Neither keeps a record of its own: a
// bird's kind-state word leads to its wanted heading, a light keeps nothing.
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/attached_effects.h"
#include "sim/birds_lights.h"
#include "sim/kinds.h"
#include "sim/unit_table.h"

namespace {

constexpr int32_t kBirdCycle = 2800;
constexpr int32_t kBirdTurnBack = 1400;
constexpr int32_t kBirdTurnRate = 182;
constexpr int32_t kBirdSpeed = 101;
constexpr int32_t kBirdLowest = 600;

// The wanted headings of the birds, one slot per unit record: a bird's state word points at its
// slot, so no record is allocated and none is left to free.
uint16_t gBirdHeadings[kUnitTableRecords];

// Something non-null for a light's state word; a light keeps nothing.
uint8_t gLightMarker;

uint16_t* HeadingSlot(UnitRecord* unit) {
  if (gUnitTable && unit >= gUnitTable->units && unit < gUnitTable->units + kUnitTableRecords) {
    return &gBirdHeadings[unit - gUnitTable->units];
  }
  return nullptr;
}

void* CreateLight(UnitRecord* unit, Model** object, const char* name, int32_t kind) {
  Model* m = FindModelNumbered(name, unit->number);
  if (!m) return nullptr;
  if (object) *object = m;
  AttachLightPoints(m, kind);
  return &gLightMarker;
}

}  // namespace

uint16_t BirdWantedHeading(const UnitRecord* unit) {
  return unit && unit->state ? *static_cast<const uint16_t*>(unit->state) : 0;
}

void* CreateBird(UnitRecord* unit, Model** object) {
  Model* m = FindModelNumbered("BIRD00", unit->number);
  uint16_t* slot = HeadingSlot(unit);
  if (!m || !slot) return nullptr;
  if (object) *object = m;
  RefileModelInScene(m);
  const Angles3 level{0, 0, 0};
  SetModelOrientation(m, &level);
  SetBirdWings(m, 1);
  *slot = 0;
  return slot;
}

void BirdThink(UnitRecord* unit) {
  Model* m = unit->object;
  auto* wanted = static_cast<uint16_t*>(unit->state);
  if (!m || !wanted || !m->orientation) return;
  const uint32_t t = gSimStep % kBirdCycle;
  if (t == kBirdTurnBack) *wanted = AngleAdd(*wanted, 32760);
  if (t == 0) {
    const int32_t lowest = GetTerrainHeightUnderPoint(m->position) + kBirdLowest;
    if (m->position.y < lowest) m->position.y = lowest;
    *wanted = uint16_t(uint32_t(uint16_t(unit->number)) * uint16_t(gStepRandom1));
  }
  const uint16_t h = m->orientation->angles.heading;
  int32_t turn = AngleDelta(*wanted, h);
  if (turn > kBirdTurnRate) turn = kBirdTurnRate;
  if (turn < -kBirdTurnRate) turn = -kBirdTurnRate;
  const Angles3 angles{0, 0, AngleAdd(h, turn)};
  SetModelOrientation(m, &angles);
  MoveModel(m, Vector3{int32_t((int64_t(FixedSin(angles.heading)) * kBirdSpeed) >> 14), 0,
                       int32_t((int64_t(FixedCos(angles.heading)) * kBirdSpeed) >> 14)});
  if (m->firstSubModel) SetModelPosition(m->firstSubModel, m->position);
  RefileModelInScene(m);
}

void* CreateLiteObject(UnitRecord* unit, Model** object) { return CreateLight(unit, object, "~LITE00", 1); }
void* CreateLitdObject(UnitRecord* unit, Model** object) { return CreateLight(unit, object, "~LITD00", 2); }
void* CreateSequencedLight(UnitRecord* unit, Model** object) { return CreateLight(unit, object, "~SEQU00", 3); }
void* CreateStrobeLight(UnitRecord* unit, Model** object) { return CreateLight(unit, object, "~STRB00", 4); }

void DestroyLightObject(UnitRecord* unit) {
  if (unit->object) DetachEffectState(11, unit->object);
}
