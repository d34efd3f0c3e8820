#include "sim/sim_state_hash.h"

#include <initializer_list>

#include "graphics/object_database.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "sim/unit_table.h"

namespace {

// The model flags the simulation decides; the ones drawing sets (drawn this frame, filed in the
// scene) would make a rendered run differ from a headless one.
constexpr uint16_t kSimulatedModelFlags = kModelInactive | kModelInCollisionList;

uint64_t HashWord(uint64_t hash, uint32_t value) {
  uint8_t bytes[4];
  StoreBE32(bytes, value);
  return HashBytes(hash, bytes, sizeof bytes);
}

}  // namespace

uint64_t HashBytes(uint64_t hash, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

uint64_t HashSimulationState() {
  uint64_t hash = kStateHashStart;
  for (uint32_t word : {gSimStep, gStepRandomState, uint32_t(gStepRandom1), uint32_t(gStepRandom2),
                        gRandomSeed, gClockTicksOfDay, gClockElapsedTicks,
                        uint32_t(gMissionSuccessPoints), uint32_t(gMissionFailurePoints),
                        uint32_t(gUnitCount)}) {
    hash = HashWord(hash, word);
  }
  if (gUnitTable == nullptr) return hash;
  uint8_t record[kUnitRecordBytes];
  for (const UnitRecord& unit : gUnitTable->units) {
    EncodeUnitRecord(unit, record, sizeof record);
    hash = HashBytes(hash, record, sizeof record);
    const Model* object = unit.object;
    if (object == nullptr) continue;
    for (uint32_t word : {uint32_t(object->position.x), uint32_t(object->position.y),
                          uint32_t(object->position.z), uint32_t(object->radius),
                          uint32_t(object->flags & kSimulatedModelFlags)}) {
      hash = HashWord(hash, word);
    }
  }
  return hash;
}
