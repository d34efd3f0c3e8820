// Missile sites: the surface-to-air sites SAMS and SAM1..SAM5 (a site model, its radar and up to
// six launchers around it), the short-range site GRAL and the mobile ballistic launcher SS1C. Each
// keeps the ground-unit record and runs its command list, radar, rack and destruction; its think
// adds the target search, the launch and the reload.
#pragma once

#include <cstdint>

#include "sim/ground_units.h"

constexpr int32_t kSamLaunchers = 6;
constexpr int32_t kSamStore = 22;   // 'W'
constexpr int32_t kGralStore = 1;   // 'B'
constexpr int32_t kSs1cStore = 21;  // 'V'
// Sites do not fire at targets within one nautical mile.
constexpr int32_t kSamMinimumRange = 729134;

struct SamSiteState : VehicleBehaviour {
  Model* target;
  Angles3 aim;                       // (0, elevation, heading) of the next launch
  Model* launchers[kSamLaunchers];   // null where the database has none
  int16_t reload[kSamLaunchers];     // steps until the launcher is ready; 0 ready
  int32_t radarTimer;                // > 0 counting down to "off", < 0 counting up to "on"
  int32_t unitNumber;
  int32_t range;                     // of the target search
  Model* radarPart;                  // of this project: the site's radar model, or null
};

struct GralSiteState : VehicleBehaviour {
  int32_t reload;
  Model* target;
  Angles3 aim;
  int32_t unitNumber;
};

struct Ss1cSiteState : VehicleBehaviour {
  Angles3 aim;  // elevation 5460 (30 degrees), heading along the hull
};

// The engagement range of a kind ("SAM3"), 0 for SAMS (its range comes from its skill) and for
// kinds that are not SAM sites.
int32_t SamSiteRange(uint32_t kind);
// The launcher of a bearing to a target: sectors of 60 degrees, the first centred on north.
int32_t SamLauncherSector(int32_t bearing);
// Moves the site's model to the first clear terrain-triangle centre around it.
void SettleSamSite(Model* model);
