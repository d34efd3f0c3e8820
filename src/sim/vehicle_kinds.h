// The fifteen vehicle kinds of the ground-unit behaviour: their turn rates, speeds and flags, and
// the two creations they share (a plain vehicle, a gun vehicle with its rack and gun).
#pragma once

#include <cstdint>

struct GunVehicleState;
struct Model;
struct UnitRecord;
struct VehicleBehaviour;

struct VehicleKind {
  const char* code;          // the kind, its database and its model
  int16_t turnRate;          // binary angle per step
  int16_t maxSpeed;          // units per step
  int16_t acceleration;      // units per step per step
  uint16_t extraFlags;       // VehicleBehaviour flags
  bool surface;              // unit flag 0x8000: probes the ground ahead
  bool gun;                  // a gun vehicle (gun-vehicle record, rack and think)
  bool viewable;             // added to the viewable objects
  bool hidesGroups;          // polygon groups 111..113 hidden at creation
  bool clearsListOnFailure;  // a failed creation empties the command list
};
constexpr int32_t kVehicleKindCount = 15;
extern const VehicleKind kVehicleKinds[kVehicleKindCount];
// The row of a kind code ("DIAB"), or null.
const VehicleKind* FindVehicleKind(const char* code);

// Loads a copy of the database and finds the model in it (the newest copy); null when either is
// missing.
Model* LoadKindModel(const char* database, const char* name);
// A kind model that a failed creation leaves behind is put out of sight and out of the grid.
void DiscardKindModel(Model* model);
// A vehicle of the database's model: its record (null on failure, the model then put away), the
// model written to *object, filed in the scene and the global collision list, and its wreck parts.
VehicleBehaviour* CreateVehicle(const char* database, const char* name, int32_t turnRate,
                                int32_t maxSpeed, int32_t acceleration, UnitRecord* unit,
                                Model** object);
// A gun vehicle: the record with its rack ("AAAAUAAAAA", the gun selected), the gun-vehicle skill
// of the flight record added for an enemy, and the gun model "<name>a" riding on the hull.
VehicleBehaviour* CreateGunVehicle(UnitRecord* unit, Model** object, const char* name,
                                   int32_t turnRate, int32_t maxSpeed, int32_t acceleration);
// Puts the gun model on the hull, turned to the aim heading.
void PlaceGunOnHull(GunVehicleState* state);
