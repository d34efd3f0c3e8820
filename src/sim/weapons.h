// Stores, weapon racks and weapons in flight. Every armed unit carries a WeaponRack: ten stations
// loaded from a ten-letter loadout code, a gun whose 32 rounds live in the vertices of an "M61A"
// model, and up to 14 weapons in flight. Released stores are models of the "STORES" database,
// one copy per store, hidden on the rack until they leave it.
//
// Velocities are world units per step; accelerations (thrust, steering) are 1/256 units per step
// per step. Everything is integer arithmetic driven by the step, so a replay repeats it.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;

constexpr int32_t kRackStations = 10;
constexpr int32_t kRackWeaponSlots = 14;
constexpr int32_t kGunRounds = 32;
constexpr int32_t kStoreTypeCount = 26;
constexpr int32_t kTrackedWeaponSlots = 8;
constexpr int32_t kNoStation = 5;          // the selected station when nothing is selected
constexpr int32_t kUnlimitedAmmunition = 0x7fffffff;

// Store flags.
constexpr uint8_t kStoreAirToAir = 0x01;
constexpr uint8_t kStoreAirToGround = 0x02;
constexpr uint8_t kStoreCluster = 0x04;
constexpr uint8_t kStoreExplodes = 0x08;
constexpr uint8_t kStoreFixedPoint = 0x10;
constexpr uint8_t kStoreMissile = 0x20;
constexpr uint8_t kStoreSensorPod = 0x40;
constexpr uint8_t kStoreNuclear = 0x80;

// Weapon modes.
constexpr int16_t kWeaponModeNone = 0;
constexpr int16_t kWeaponModeHeat = 1;
constexpr int16_t kWeaponModeRadar = 2;
constexpr int16_t kWeaponModeGun = 3;
constexpr int16_t kWeaponModeBombs = 4;
constexpr int16_t kWeaponModeTvGuided = 5;
constexpr int16_t kWeaponModeAntiRadiation = 6;
constexpr int16_t kWeaponModeJettison = 7;
constexpr int16_t kWeaponModeLaserGuided = 8;

// Rack flags.
constexpr uint8_t kRackGunFiring = 0x01;
constexpr uint8_t kRackRoundsAlive = 0x02;
constexpr uint8_t kRackWeaponsInFlight = 0x04;

// Store indices with a meaning of their own.
constexpr int32_t kStoreHeatMissile = 1;    // 'B'
constexpr int32_t kStorePairedHeat = 2;     // 'C', kept as two 'B'
constexpr int32_t kStoreRadarMissile = 3;   // 'D'
constexpr int32_t kStoreTvMissile = 4;      // 'E'
constexpr int32_t kStoreAntiRadiation = 5;  // 'F'
constexpr int32_t kStoreTvGlideBomb = 14;   // 'O'
constexpr int32_t kStoreFuelTank = 16;      // 'Q'
constexpr int32_t kStoreSensorPodIndex = 18;  // 'S'
constexpr int32_t kStoreGun = 20;           // 'U'

struct StoreType {
  uint8_t flags;
  uint8_t storeClass;  // 2 IR, 3 radar, 4 anti-radiation, 5 TV, 6 laser bomb, 7 retarded, 8 free fall,
                       // 9 bomblet dispenser, 10 TV glide bomb
  uint8_t mode;        // weapon mode when selected
  uint8_t spare;
  const char* name;    // model name in "STORES"
  int32_t launchDelay, burnTime, drag, thrust, turnFactor, blast, count, weight;
};
extern const StoreType gStoreTypes[kStoreTypeCount];

struct ActiveWeapon {
  uint8_t flags;       // 0: the slot is free
  uint8_t storeClass;
  int32_t burnCountdown;
  int32_t launchCountdown;
  Angles3 angles;
  Vector3 velocity;
  Model* model;
  int32_t thrust, turnFactor, blast;
  int32_t lastAzimuth, lastElevation;
  int32_t azimuthCommand;    // -9..9
  int32_t elevationCommand;  // -18..18
  uint16_t* targetFlags;     // the target unit's flags, or null
  const Vector3* targetPoint;  // null: no target point (lost or never given)
  Vector3 fixedPoint;        // the target point of a laser-guided store
  bool inFlight;             // occupied (an inert store has flags 0 but still flies)
};

struct RackStation {
  uint8_t storeIndex;
  uint8_t storeFlags;
  int16_t count;       // 0, 1 or 2
  Vector3 attach[2];
  Model* models[2];    // hidden until released
};

struct WeaponRack {
  int32_t built;                  // 1 once a loadout was built
  Model* owner;
  const Vector3* ownerVelocity;   // world units per step
  const Angles3* ownerAngles;
  uint8_t rackFlags;
  int16_t side;                   // 3 the player, 2 friendly, 1 enemy: the damage's source class
  int32_t unlimited;              // the player's unlimited stores (ammunition never runs out)
  Vector3 gunOffset;
  int32_t gunSlot;                // the next round slot (cyclic over 32)
  uint32_t roundsAlive;           // bit i: round i is in flight
  int32_t ammunition;
  Model* gunModel;
  ActiveWeapon weapons[kRackWeaponSlots];
  RackStation stations[kRackStations];
  int16_t heatMissiles, radarMissiles;
  uint8_t selectionFlags;
  int16_t weaponMode;
  int16_t airStoreIndex, groundStoreIndex;
  int16_t selectedStation;        // kNoStation: none
  int16_t selectedCount;
  const StoreType* selectedType;
  int32_t dragTotal;
  int32_t storesWeight;           // fuel tanks excluded
  int32_t externalFuel;
};

// Flight start: empties the tracked list, restarts the gun-model counter and loads "STORES";
// 0 when it is missing.
int32_t LoadStoresObjects();
// Builds the stations from ten store letters (an invalid letter loads nothing); 1, or 0 when a
// store model, its copy or a gun model is missing (or too small to hold 32 rounds).
int32_t BuildWeaponRack(WeaponRack* rack, const char* letters, Model* owner, const Vector3& gunOffset,
                        const Vector3& ownerVelocity, const Angles3& ownerAngles);
// Refills every station and the gun (rearming); the stores go back on the rack hidden.
void ResetWeaponRack(WeaponRack* rack);

void SelectNextAirStore(WeaponRack* rack);
void SelectNextGroundStore(WeaponRack* rack);
// Selects the station holding store index n; false when none does (or the gun is empty).
bool SelectStoreType(WeaponRack* rack, int32_t storeIndex);
void CycleTvStore(WeaponRack* rack);
void SelectNextStation(WeaponRack* rack);
void ToggleLaserMode(WeaponRack* rack);
void DeselectWeapons(WeaponRack* rack);

// Releases a store of the selected station at a target (an object, or the point; a target of
// kNoTarget: none, and the store does not explode). The released model, or null.
Model* const kNoTarget = reinterpret_cast<Model*>(~uintptr_t(0));
Model* ReleaseStore(WeaponRack* rack, Model* target, const Vector3& point);
// The same with no target point when `point` is null.
Model* ReleaseStoreAt(WeaponRack* rack, Model* target, const Vector3* point);
// Once per step: weapons in flight, then gun rounds.
void UpdateRack(WeaponRack* rack);

void ApplyWeaponImpact(Model* hitModel, const Vector3& point, int32_t blast, int32_t sourceClass);
void LargeExplosion(Model* owner, Model* hitModel, const Vector3& point, int32_t radius);
void GunRoundImpact(WeaponRack* rack, const Vector3& point);

// Weapons in flight aimed at the player, for the padlock view.
extern Model* gTrackedWeapons[kTrackedWeaponSlots];
void TrackWeaponAdd(Model* weapon);
void TrackWeaponRemove(Model* weapon);
Model* FindNearestTrackedWeapon(const Vector3& point);
void ClearTrackedWeapons();
// Hides the stores still on the rack (leaving a view).
void HideCarriedStores(WeaponRack* rack);

// What the aircraft's modules read of the rack.
int32_t RackStationCount(const WeaponRack* rack, int32_t station);
int32_t SelectedStoreType(const WeaponRack* rack);      // -1 none
int32_t SelectedStoreClass(const WeaponRack* rack);     // 0 none
int32_t SelectedStoreFlags(const WeaponRack* rack);
int32_t SelectedAttachHeight(const WeaponRack* rack);
int32_t SelectedStoreRangeFigure(const WeaponRack* rack);  // the store's burn time
