// Where the player came down, over the theatre as the build packs it: the friendly airbases and
// towns lie in the "RED" territory (the aircraft is kept), the enemy's bases, targets and the
// training range in "BLUE", and the open sea in neither (both count the aircraft lost).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_damage.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/unit_table.h"
#include "editor/place_table.h"

namespace {

struct Spot {
  std::string name;
  int32_t xFeet, zFeet;
  int32_t place;  // the landing place DestroyAircraft records
};

class Territory : public fixtures::GameArchiveTest {
 protected:
  void TearDown() override {
    gSimRecord = nullptr;
    gPlayerAircraft = nullptr;
    gCockpitViewObject = nullptr;
    UnloadAllObjectData();
    fixtures::GameArchiveTest::TearDown();
  }

  // The flight record after the player's aircraft at the spot is removed; `cockpit`, when
  // given, carries the pilot's eye elsewhere.
  FlightRecord Remove(int32_t xFeet, int32_t zFeet, Model* cockpit = nullptr) {
    FlightRecord record{};
    gSimRecord = &record;
    UnitRecord unit{};
    auto* s = static_cast<AircraftState*>(AllocZeroed(int32_t(sizeof(AircraftState))));
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return record;
    s->position = Vector3{xFeet * 120, 200 * 120, zFeet * 120};
    unit.state = s;
    gPlayerAircraft = s;
    gCockpitViewObject = cockpit;
    DestroyAircraft(&unit);
    EXPECT_EQ(unit.state, nullptr);
    EXPECT_EQ(gPlayerAircraft, nullptr);
    gSimRecord = nullptr;
    return record;
  }
};

// Every named place by its side, the training range, the runway ends at home and the sea.
std::vector<Spot> Spots() {
  std::vector<Spot> spots;
  for (int i = 1; i < kPlaceCount; ++i) {
    const TheatrePlace& p = kTheatrePlaces[i];
    spots.push_back({p.name, p.xFeet, p.zFeet, p.side == 1 ? kLandedCarrierOrRed : kLandedBlue});
  }
  spots.push_back({"Tarsley northern threshold", 61583, 255364 + 4500, kLandedCarrierOrRed});
  spots.push_back({"Tarsley southern approach", 61583, 255364 - 12000, kLandedCarrierOrRed});
  spots.push_back({"training range", 43800, 340800, kLandedBlue});
  spots.push_back({"open sea south-east", 300000, -250000, kLandedElsewhere});
  spots.push_back({"open sea east", 700000, 300000, kLandedElsewhere});
  spots.push_back({"open sea far north", 0, 1200000, kLandedElsewhere});
  return spots;
}

TEST_F(Territory, LandingPlaceOfEveryPlaceAndTheSea) {
  for (const char* db : {"TDB000", "TDB200"}) {
    SCOPED_TRACE(db);
    ASSERT_EQ(LoadObjectDatabase(db), 1);
    ASSERT_NE(FindModel("RED"), nullptr);
    ASSERT_NE(FindModel("BLUE"), nullptr);
    for (const Spot& spot : Spots()) {
      const FlightRecord r = Remove(spot.xFeet, spot.zFeet);
      EXPECT_EQ(r.landingPlace, spot.place) << spot.name;
      EXPECT_EQ(r.aircraftLost, spot.place == kLandedCarrierOrRed ? 0 : 1) << spot.name;
    }
    UnloadAllObjectData();
  }
}

// The territory goes by the pilot's eye: an aircraft at Tarsley whose cockpit object is on the
// range came down in the enemy's territory.
TEST_F(Territory, TheCockpitObjectDecides) {
  ASSERT_EQ(LoadObjectDatabase("TDB000"), 1);
  Model* range = FindModel("BLDG80");
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(Remove(61583, 255364, range).landingPlace, kLandedBlue);
  EXPECT_EQ(Remove(61583, 255364).landingPlace, kLandedCarrierOrRed);
}

void CheckNoSurface(const ModelPolygon* p, int* count, int depth = 0) {
  for (; p != nullptr && depth < kMaxLinkDepth; p = p->coplanar) {
    ++*count;
    EXPECT_FALSE(p->flags & kPolygonSurface);
    CheckNoSurface(p->front, count, depth + 1);
    CheckNoSurface(p->back, count, depth + 1);
  }
}

// The territories are reference outlines only: not drawn, not settled on the ground and never
// a surface a ground query could stand on.
TEST_F(Territory, AreasAreInvisibleReferenceObjects) {
  ASSERT_EQ(LoadObjectDatabase("TDB000"), 1);
  for (const char* name : {"RED", "BLUE"}) {
    SCOPED_TRACE(name);
    Model* m = FindModel(name);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->flags & kModelHidden);
    EXPECT_LT(m->modelClass, 0);
    int polygons = 0;
    CheckNoSurface(m->root, &polygons);
    EXPECT_GE(polygons, 1);
  }
}

}  // namespace
