// Ships: the carrier (CARR), the frigate (FFGA), the destroyer (DDGA) and the tanker (TNKR). Each is
// assembled from a fixed list of part models of its database (hull, wake, tower, deck equipment,
// parked aircraft, lights, and the invisible reference objects the navigation aids find by name:
// the carrier's landing system "CILS" and deck base "CBAS"), keeps the ground-unit record with a
// ship tail, and sinks after enough hits. Only the tanker sails.
#pragma once

#include <cstdint>

#include "sim/ground_units.h"

constexpr int32_t kShipParts = 14;

// Part flags.
constexpr uint16_t kPartViewable = 0x0001;
constexpr uint16_t kPartRefile = 0x0002;       // visible once placed
constexpr uint16_t kPartGrid = 0x0004;         // in the collision grid ...
constexpr uint16_t kPartRotating = 0x0008;     // turns with a blinking light; gives the tower offset
constexpr uint16_t kPartLandingAid = 0x0010;
constexpr uint16_t kPartGlobalGrid = 0x0040;   // ... in the global list of moving things
constexpr uint16_t kPartHideOnSinking = 0x0200;
constexpr uint16_t kPartUngridOnSinking = 0x0400;

// Ship flags.
constexpr uint16_t kShipSinking = 0x0001;
constexpr uint16_t kShipDestroyed = 0x0002;

struct ShipPart {
  const char* name;  // null: an empty entry
  uint16_t flags;
};
extern const ShipPart kCarrierParts[kShipParts];
extern const ShipPart kFrigateParts[kShipParts];
extern const ShipPart kDestroyerParts[kShipParts];
extern const ShipPart kTankerParts[kShipParts];

struct ShipState : VehicleBehaviour {
  uint16_t shipFlags;
  int16_t hits;
  const ShipPart* partList;
  Vector3 towerOffset;   // the tower part's position from the ship's origin, as the database holds it
  int32_t phaseStart;    // the step the ship was built or sank
  Model* parts[kShipParts];  // 0 the hull, 1 the wake, 2 the tower
};

// The hits a blast adds: 1 from 12000, 2 from 24000, 3 from 48000.
int32_t ShipHitsOfBlast(int32_t blast);
// Finds the list's parts in the newest databases, applies their flags and moves them by
// `position`; hangs the wake on the hull and clips the hull at the water.
void BuildShipParts(ShipState* state, const ShipPart* list, const Vector3& position);
