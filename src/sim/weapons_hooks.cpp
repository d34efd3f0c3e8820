// Stand-in for the weapons module: a rack without stores.
#include "sim/weapons_hooks.h"

// Sets only the built mark and returns 1 whatever the letters say, so an invalid loadout code
// succeeds too; the other rack fields keep their previous values.
int32_t BuildWeaponRack(WeaponRack* rack, const char*, Model*, const Vector3&, const Vector3&,
                        const Angles3&) {
  rack->built = 1;
  return 1;
}
void ResetWeaponRack(WeaponRack*) {}
void UpdateRack(WeaponRack*) {}
int32_t RackStationCount(const WeaponRack*, int32_t) { return 0; }
// Mode 0 is kWeaponModeNone and station 5 is kNoStation; 0 would not do for the station, being an
// ordinary index into the ten stations.
void DeselectWeapons(WeaponRack* rack) {
  rack->weaponMode = 0;
  rack->selectedStation = 5;
}
void SelectStoreType(WeaponRack*, int32_t) {}
// None is -1 here because store indices start at 0, whereas class and flags below report none as
// 0.
int32_t SelectedStoreType(const WeaponRack*) { return -1; }
void LargeExplosion(Model*, Model*, const Vector3&, int32_t) {}
void ApplyWeaponImpact(Model*, const Vector3&, int32_t, int32_t) {}
Model* ReleaseStore(WeaponRack*, Model*, const Vector3&) { return nullptr; }
void SelectNextGroundStore(WeaponRack*) {}
int32_t SelectedStoreClass(const WeaponRack*) { return 0; }
int32_t SelectedStoreFlags(const WeaponRack*) { return 0; }
int32_t SelectedAttachHeight(const WeaponRack*) { return 0; }
int32_t SelectedStoreRangeFigure(const WeaponRack*) { return 0; }
