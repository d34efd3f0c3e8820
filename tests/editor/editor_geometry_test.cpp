/*
 * Checks the editor's plain calculations without opening a screen: map to world conversion,
 * bearings and steps, altitude texts, and the rules for which aircraft may start or land at a
 * base. The first three groups call free functions on tables of inputs and expected results. The
 * base rules work on a mission document instead: a test puts units into it, then asks for a
 * status, which is computed from the starts and landings the document holds at that moment. The
 * order of adding and asking therefore matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_geometry.h"
#include "editor/mission_document.h"
#include "editor/place_table.h"
#include "editor_test_support.h"

namespace {

TEST(EditorGeometry, MapAndWorldConversions) {
  const WorldPoint origin = MapToWorld(0, 0);
  EXPECT_EQ(origin.x, -94884992);
  EXPECT_EQ(origin.z, 84497408);
  // Large map points do not overflow.
  const WorldPoint far = MapToWorld(kMapCoordinateLimit - 1, kMapCoordinateLimit - 1);
  // World x grows with map x, but world z falls as map y grows. A product that wrapped around
  // could break this ordering even at a valid point.
  EXPECT_GT(far.x, origin.x);
  EXPECT_LT(far.z, origin.z);

  struct Row {
    uint32_t place;
    MapPoint expected;
  };
  // Place 28 lies 0.86 pixels north of the map's top edge: truncation toward zero gives row 0.
  const Row rows[] = {{2, {1614, 849}}, {27, {419, 452}}, {14, {1801, 653}}, {28, {1417, 0}}};
  for (const Row& row : rows) {
    const MapPoint p = PlaceMapPoint(row.place);
    EXPECT_EQ(p.x, row.expected.x) << row.place;
    EXPECT_EQ(p.y, row.expected.y) << row.place;
  }
  // Place numbers 0 and 34 yield column 0 instead of failing.
  EXPECT_EQ(PlaceMapPoint(0).x, 0);
  EXPECT_EQ(PlaceMapPoint(34).x, 0);
}

TEST(EditorGeometry, BearingsDistancesAndSteps) {
  struct Row {
    MapPoint to;
    double bearing;
  };
  // Bearings run clockwise from north while map y grows downward, so {10, 10} is southeast, 135
  // degrees. Two equal points have no direction and give 0.
  const Row rows[] = {{{10, 10}, 135}, {{-10, -10}, 315}, {{10, 0}, 90},  {{0, -10}, 0},
                      {{0, 10}, 180},  {{-10, 0}, 270},   {{10, -10}, 45}, {{0, 0}, 0}};
  for (const Row& row : rows) {
    EXPECT_NEAR(MapBearing(MapPoint{0, 0}, row.to), row.bearing, 1e-9)
        << row.to.x << "," << row.to.y;
  }
  EXPECT_DOUBLE_EQ(MapDistance(MapPoint{0, 0}, MapPoint{3, 4}), 5.0);

  // The distance is a length to travel, not a limit at the target: from {10, 10} toward {10, 0},
  // 20 pixels pass the target and end at {10, -10}. Equal points return the start, as there is no
  // direction to follow.
  struct Step {
    MapPoint from, to;
    int32_t distance;
    MapPoint expected;
  };
  const Step steps[] = {
      {{0, 0}, {3, 4}, 5, {3, 4}},     {{10, 10}, {10, 0}, 20, {10, -10}},
      {{10, 10}, {50, 10}, 20, {30, 10}}, {{10, 10}, {-50, 10}, 20, {-10, 10}},
      {{0, 0}, {0, 0}, 20, {0, 0}},
  };
  for (const Step& s : steps) {
    const MapPoint p = PointTowards(s.from, s.to, s.distance);
    EXPECT_EQ(p.x, s.expected.x);
    EXPECT_EQ(p.y, s.expected.y);
  }
  // At 30 degrees the rounded point lies 19.7 pixels away: it still counts as spaced.
  const MapPoint q = PointTowards(MapPoint{0, 0}, MapPoint{1732, -1000}, 20);
  EXPECT_EQ(q.x, 17);
  EXPECT_EQ(q.y, -10);
  EXPECT_LT(MapDistance(MapPoint{0, 0}, q), 20.0);
  // The spacing test needs slack for whole-pixel rounding: 17 and -10 give the root of 389, about
  // 19.7, which passes, while 18 does not.
  EXPECT_TRUE(IsAtLeastSpacingApart(MapPoint{0, 0}, q));
  EXPECT_FALSE(IsAtLeastSpacingApart(MapPoint{0, 0}, MapPoint{18, 0}));
}

TEST(EditorGeometry, AltitudeTexts) {
  struct Row {
    uint32_t step;
    const char* text;
  };
  // Steps 1 to 5 read RALT and 6 to 18 BALT. Step 0 and step 19, one past the last, share the text
  // "10k BALT".
  const Row rows[] = {{0, "10k BALT"}, {1, "100 RALT"}, {2, "1k RALT"},  {5, "4k RALT"},
                      {6, "6k BALT"},  {15, "35k BALT"}, {18, "50k BALT"}, {19, "10k BALT"}};
  for (const Row& row : rows) {
    char text[32];
    FormatAltitude(row.step, text, sizeof text);
    EXPECT_STREQ(text, row.text) << row.step;
  }
}

class BaseRulesTest : public editor_tests::EditorModelTest {
 protected:
  void SetUp() override {
    EditorModelTest::SetUp();
    // A failed assertion here keeps the test body from running on a half-made mission.
    ASSERT_TRUE(NewMission(doc));
  }
  // An airplane of `kind` starting at base and slot.
  MissionUnit* Start(uint32_t kind, uint32_t base, uint32_t slot) {
    MissionUnit* u = AddMissionUnit(doc, kCategoryAirplane, 100, 100);
    u->kind = kind;
    // The start is written straight into the command's parameters, with no status check, so a test
    // can fill a slot or the whole carrier. The unit's map position stays at 100, 100.
    InitializeCommand(u)->params[1] = base;
    InitializeCommand(u)->params[2] = slot;
    return u;
  }
  MissionDocument doc;
};

TEST_F(BaseRulesTest, SlotsByKindClassAndBase) {
  struct Row {
    uint32_t kind, base, slot;
    int32_t status;
  };
  // Not allowed and full are different answers. Kind 37 may use slot 8 of base 1, but its capacity
  // is zero, so it is full with no unit there. Bases 0 and 9 and slots 0 and 9 are out of range
  // and are not allowed.
  const Row rows[] = {
      {kKindFriendlySv41, 2, 1, kBaseFree},       {kKindFriendlySv41, 2, 4, kBaseNotAllowed},
      {kKindFriendlySv41, 1, 5, kBaseFree},       {kKindFriendlySv41, 1, 1, kBaseNotAllowed},
      {11, 1, 5, kBaseNotAllowed},                {11, 2, 3, kBaseFree},
      {37, 2, 4, kBaseFree},                      {37, 2, 1, kBaseNotAllowed},
      {37, 1, 8, kBaseFull},  /* the carrier's helipad holds none */
      {kKindFriendlySv41, 0, 1, kBaseNotAllowed}, {kKindFriendlySv41, 9, 1, kBaseNotAllowed},
      {kKindFriendlySv41, 2, 0, kBaseNotAllowed}, {kKindFriendlySv41, 2, 9, kBaseNotAllowed},
      {kKindColumn, 2, 1, kBaseNotAllowed},       {kKindSam3, 1, 5, kBaseNotAllowed},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(BaseSlotStatus(doc, row.kind, row.base, row.slot, nullptr), row.status)
        << "kind " << row.kind << " base " << row.base << " slot " << row.slot;
  }
  EXPECT_EQ(LandingStatus(doc, 11, 2, nullptr), kBaseFree);
  EXPECT_EQ(LandingStatus(doc, 11, 1, nullptr), kBaseNotAllowed);
  EXPECT_EQ(LandingStatus(doc, kKindColumn, 2, nullptr), kBaseNotAllowed);
}

TEST_F(BaseRulesTest, SlotCapacityCountsEveryUnitButTheOneAskedFor) {
  MissionUnit* a = Start(10, 2, 1);
  EXPECT_EQ(BaseSlotStatus(doc, 10, 2, 1, nullptr), kBaseFree);
  MissionUnit* b = Start(10, 2, 1);
  EXPECT_EQ(BaseSlotStatus(doc, 10, 2, 1, nullptr), kBaseFull);
  // Each of the two may stay in its own full slot.
  EXPECT_EQ(BaseSlotStatus(doc, 10, 2, 1, a), kBaseFree);
  EXPECT_EQ(BaseSlotStatus(doc, 10, 2, 1, b), kBaseFree);
  // With slot 1 of base 2 holding its two aircraft, the search moves on to slot 2.
  uint32_t slot = 0;
  EXPECT_EQ(FindFreeSlot(doc, 10, 2, nullptr, &slot), kBaseFree);
  EXPECT_EQ(slot, 2u);
}

TEST_F(BaseRulesTest, TheCarrierTakesSixAircraftByEveryRule) {
  std::vector<MissionUnit*> deck;
  // Five aircraft leave one place on the carrier, and slot 7 holds just one of them, so the next
  // three checks still find room.
  const uint32_t slots[] = {5, 5, 6, 6, 7};
  for (uint32_t s : slots) deck.push_back(Start(kKindFriendlySv41, 1, s));
  EXPECT_EQ(BaseSlotStatus(doc, kKindFriendlySv41, 1, 7, nullptr), kBaseFree);
  EXPECT_EQ(BaseAvailability(doc, 9, 1, nullptr), kBaseFree);
  EXPECT_EQ(LandingStatus(doc, 9, 1, nullptr), kBaseFree);
  // A landing makes six: full for a seventh start, landing or base choice alike.
  MissionUnit* lander = AddMissionUnit(doc, kCategoryAirplane, 100, 100);
  lander->kind = 9;
  InsertWaypoint(lander, 200, 200, -1);
  // Index -1 picks the waypoint just inserted, not the starting one, so the landing is counted at
  // base 1 while the unit starts elsewhere.
  AddCommand(doc, GetUnitWaypoint(lander, -1), kCommandLand, -1)->landingBase = 1;
  EXPECT_EQ(CountBaseLandings(doc, 1, kCategoryAirplane, nullptr), 1);
  EXPECT_EQ(BaseSlotStatus(doc, kKindFriendlySv41, 1, 7, nullptr), kBaseFull);
  EXPECT_EQ(BaseAvailability(doc, 9, 1, nullptr), kBaseFull);
  EXPECT_EQ(LandingStatus(doc, 9, 1, nullptr), kBaseFull);
  // The lander itself, and a parked aircraft, are not counted against themselves.
  EXPECT_EQ(LandingStatus(doc, 9, 1, lander), kBaseFree);
  // Leaving out the last parked aircraft gives four starts and one landing, five in all, so it may
  // keep its slot.
  EXPECT_EQ(BaseSlotStatus(doc, kKindFriendlySv41, 1, 7, deck.back()), kBaseFree);
}

TEST_F(BaseRulesTest, MovingTheCarrierTakesItsAircraftAlong) {
  MissionUnit* parked = Start(kKindFriendlySv41, 1, 5);
  // This one starts at base 2 and lands on the carrier, so its landing waypoint must move while
  // its starting point stays.
  MissionUnit* lander = Start(9, 2, 1);
  InsertWaypoint(lander, 300, 300, -1);
  AddCommand(doc, GetUnitWaypoint(lander, -1), kCommandLand, -1)->landingBase = 1;
  MissionUnit* other = Start(10, 2, 1);
  MoveCarrierStarts(doc, 2222, 1111);
  EXPECT_EQ(GetUnitPosition(parked).x, 2222);
  EXPECT_EQ(GetUnitWaypoint(lander, -1)->mapY, 1111);
  EXPECT_NE(GetUnitPosition(lander).x, 2222);
  EXPECT_NE(GetUnitPosition(other).x, 2222);
}

}  // namespace
