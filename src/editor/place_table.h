// The named places of the theatre: the carrier, the seven airbases, the four bridges and the
// target areas, with their positions in feet (world units are 1/120 foot; world z grows
// northward), their side, kind, map picture and the map objects that make them up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class PlaceType : uint32_t { TargetArea = 0, Airbase = 1, Carrier = 2, Bridge = 3, FriendlySite = 4 };

struct TheatrePlace {
  int32_t xFeet;
  int32_t zFeet;
  uint32_t code;
  const char* name;
  uint8_t side;        // 1 friendly, 0 enemy
  PlaceType type;
  uint32_t picture;
  const char* items;   // map object names, abbreviated: "BLDG01 02 05-08" stands for BLDG01,
                       // BLDG02, BLDG05 .. BLDG08 (see PlaceItems)
};

constexpr int kPlaceCount = 34;  // entry 0 is empty
extern const TheatrePlace kTheatrePlaces[kPlaceCount];

// The place's map object names written out in full, in the table's order.
std::vector<std::string> PlaceItems(const TheatrePlace& place);

// World position of a place (feet x 120).
inline int32_t PlaceWorldX(const TheatrePlace& p) { return p.xFeet * 120; }
inline int32_t PlaceWorldZ(const TheatrePlace& p) { return p.zFeet * 120; }
