// The editor's geometry and base rules. The editor works in pixels of the theatre map picture
// (x eastward, y southward), the simulation in world units (1/120 foot, z northward): one map
// pixel is 63,360 world units (528 feet, a tenth of a statute mile). Bearings, distances and
// steps on the map; the altitude steps of the command panels; where aircraft and helicopters may
// start and land (bases, parking slots, the carrier's deck).
#pragma once

#include <cstddef>
#include <cstdint>

struct MissionDocument;
struct MissionUnit;

constexpr int32_t kMapPixelUnits = 63360;
constexpr int32_t kMapWorldOriginX = -94884992;  // world x of map x 0
constexpr int32_t kMapWorldOriginZ = 84497408;   // world z of map y 0
constexpr int32_t kMapPixelsPerMile = 10;
// Map coordinates the editor keeps: from 0 below this, so that a world point always fits.
constexpr int32_t kMapCoordinateLimit = 32768;

struct MapPoint {
  int32_t x, y;
};
struct WorldPoint {
  int32_t x, z;
};

WorldPoint MapToWorld(int32_t mapX, int32_t mapY);
// A place's position in feet as a map point, each coordinate truncated toward zero.
MapPoint PlaceToMap(int32_t xFeet, int32_t zFeet);
// The map point of place n of the place table ((0, 0) outside 1..33).
MapPoint PlaceMapPoint(uint32_t place);

// Degrees clockwise from north (map up), in [0, 360); 0 for equal points.
double MapBearing(MapPoint from, MapPoint to);
double MapDistance(MapPoint from, MapPoint to);
// The map point `distance` pixels from `from` toward `to`, rounded to the nearest pixel; straight
// up, down, left and right are exact. `from` itself when the points are equal.
MapPoint PointTowards(MapPoint from, MapPoint to, int32_t distance);
// The spacing the editor keeps between neighbouring waypoints, and the tolerance with which a
// point rounded to whole pixels counts as that far away (a point 20 pixels away off the axes
// often rounds to 19.7).
constexpr int32_t kWaypointSpacing = 20;
bool IsAtLeastSpacingApart(MapPoint a, MapPoint b);

// Altitude steps: 1 to 5 above the ground (100, 1000 to 4000 feet), 6 to 18 above sea level
// (6000 to 50,000 feet); any other step is 10,000 feet above sea level.
void AltitudeStep(uint32_t step, int32_t* feet, bool* aboveGround);
// "%dk" of thousands for 1000 feet or more, else "%d", then " RALT" or " BALT".
void FormatAltitude(uint32_t step, char* out, size_t size);

// ---------------------------------------------------------------------------------------------
// Bases and parking slots. Bases: 1 the carrier, 2 to 8 the airbase places. Slots: 1 to 3
// airplanes and 4 helicopters at a land airbase, 5 to 7 airplanes and 8 helicopters on the
// carrier. Every rule takes the unit it is asked for, which is never counted against itself
// (null counts every unit).

constexpr uint32_t kParkingSlots = 8;
constexpr int32_t kCarrierDeckCapacity = 6;  // starts in slots 5 to 7 plus landings
enum : int32_t { kBaseFree = 0, kBaseFull = 1, kBaseNotAllowed = 2 };

int32_t SlotCapacity(uint32_t slot);  // 0 outside 1..8
bool CanUseCarrier(uint32_t kind);    // kinds 5 to 9 and 14
// Airplanes and helicopters whose Initialize command starts at base and slot.
int32_t CountBaseStarts(const MissionDocument& doc, uint32_t base, uint32_t slot,
                        const MissionUnit* exclude);
// Units of the category whose last waypoint's first command lands at the base.
int32_t CountBaseLandings(const MissionDocument& doc, uint32_t base, uint32_t category,
                          const MissionUnit* exclude);
// Whether a unit of `kind` may start in slot of base: free, full or not allowed.
int32_t BaseSlotStatus(const MissionDocument& doc, uint32_t kind, uint32_t base, uint32_t slot,
                       const MissionUnit* exclude);
int32_t BaseAvailability(const MissionDocument& doc, uint32_t kind, uint32_t base,
                         const MissionUnit* exclude);
// The first free slot 1..8 (kBaseFree), else slot 0 and full or not allowed.
int32_t FindFreeSlot(const MissionDocument& doc, uint32_t kind, uint32_t base,
                     const MissionUnit* exclude, uint32_t* slot);
int32_t LandingStatus(const MissionDocument& doc, uint32_t kind, uint32_t base,
                      const MissionUnit* exclude);
// Moves every airplane and helicopter that starts on the carrier, and every last waypoint landing
// on it, to the map point (the carrier was moved there).
void MoveCarrierStarts(MissionDocument& doc, int32_t mapX, int32_t mapY);
