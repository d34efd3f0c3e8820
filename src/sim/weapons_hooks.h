// The weapon rack of an aircraft, as far as the aircraft's own modules need it. The record sits
// inside the AircraftState; the weapons module builds the stations from the loadout letters and
// moves the weapons in flight. Until then a rack holds no stores: totals are 0, every station is
// empty and nothing is in flight.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;

constexpr int32_t kRackStations = 10;

struct WeaponRack {
  int32_t built;          // 1 once a loadout was built
  int32_t side;           // 3 the player, 2 friendly, 1 enemy
  int32_t unlimited;      // the player's unlimited ammunition
  int32_t weaponMode;     // of the selected store: 1 IR, 2 radar, 3 gun, 4 bomb, 5 TV, 6 ARM, 8 laser
  int32_t selectedStation;
  int32_t dragTotal;
  int32_t storesWeight;   // the last two fields of the record
  int32_t externalFuel;
};

// Builds the stations from ten store letters; 1 on success.
int32_t BuildWeaponRack(WeaponRack* rack, const char* letters, Model* owner, const Vector3& gunOffset,
                        const Vector3& ownerVelocity, const Angles3& ownerAngles);
// Refills every station (rearming).
void ResetWeaponRack(WeaponRack* rack);
// Weapons in flight and gun rounds, once per step.
void UpdateRack(WeaponRack* rack);
// Stores on a station (0..2).
int32_t RackStationCount(const WeaponRack* rack, int32_t station);
// Selection cleared (the approach clears the stores this way).
void DeselectWeapons(WeaponRack* rack);
// Selects the store type of a letter 'A'..'Z'; its weapon mode is then the rack's.
void SelectStoreType(WeaponRack* rack, int32_t storeIndex);
// The store type on the selected station (-1 none).
int32_t SelectedStoreType(const WeaponRack* rack);
// Releases the selected store at a target (object or point); the released model or null.
Model* ReleaseStore(WeaponRack* rack, Model* target, const Vector3& point);
void SelectNextGroundStore(WeaponRack* rack);
// Class (2..10) and flags of the store on the selected station, and the station's attach height;
// 0 when nothing is selected.
int32_t SelectedStoreClass(const WeaponRack* rack);
int32_t SelectedStoreFlags(const WeaponRack* rack);
int32_t SelectedAttachHeight(const WeaponRack* rack);
// The range figure of the selected store (its reach for the arming tests).
int32_t SelectedStoreRangeFigure(const WeaponRack* rack);
// A blast at a point: an explosion of that size (blast below 4 x 12000) or the large explosion.
void LargeExplosion(Model* owner, Model* hitModel, const Vector3& point, int32_t radius);
void ApplyWeaponImpact(Model* hitModel, const Vector3& point, int32_t blast, int32_t sourceClass);
