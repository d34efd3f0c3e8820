/*
 * Builds a new mission in memory and drives it through the editor's free functions, checking the
 * unit list, the numbering, the texts and the selection that result. Each test starts with
 * NewMission, because the later steps look up built-in units by id, by index or through the target
 * marker. State is split between the document, which owns the units, and editor globals:
 * AddMissionUnit takes the side from gNewUnitSide, and the delete functions act on the selected
 * unit, waypoint or command instead of an argument. A test therefore sets those globals before the
 * call that reads them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/mission_document.h"
#include "editor/place_table.h"
#include "editor_test_support.h"

namespace {

using editor_tests::EditorModelTest;
using editor_tests::gBeeps;

class MissionDocumentTest : public EditorModelTest {
 protected:
  // A new fixture object is made for each test, so no units carry over. TearDown runs before this
  // member is destroyed, which lets the base class clear the selection while the units it may
  // point to still exist.
  MissionDocument doc;
};

TEST_F(MissionDocumentTest, NewMissionBringsTheFourteenBuiltInUnitsInOrder) {
  ASSERT_TRUE(NewMission(doc));
  struct Row {
    uint32_t id, category, kind;
    uint8_t side;
    MapPoint at;
    uint32_t place;
  };
  // Rows follow the order of doc.units. For airbases the place equals the id, 2 to 8; for the last
  // four targets it is the id less two, so unit 14 stands at place 12. Unit 10 is the exception
  // among the targets: it starts with no place, at the origin.
  const Row rows[] = {
      {1, kCategoryAirplane, kKindPlayer, 1, {1200, 900}, 0},
      {2, kCategoryAirbase, kKindBase, 1, PlaceMapPoint(2), 2},
      {3, kCategoryAirbase, kKindBase, 1, PlaceMapPoint(3), 3},
      {4, kCategoryAirbase, kKindBase, 1, PlaceMapPoint(4), 4},
      {5, kCategoryAirbase, kKindBase, 0, PlaceMapPoint(5), 5},
      {6, kCategoryAirbase, kKindBase, 0, PlaceMapPoint(6), 6},
      {7, kCategoryAirbase, kKindBase, 0, PlaceMapPoint(7), 7},
      {8, kCategoryAirbase, kKindBase, 0, PlaceMapPoint(8), 8},
      {9, kCategoryCarrier, kKindCarrier, 1, {2300, 1000}, 1},
      {10, kCategoryTarget, kKindTarget, 1, {0, 0}, 0},
      {11, kCategoryTarget, kKindTarget, 1, PlaceMapPoint(9), 9},
      {12, kCategoryTarget, kKindTarget, 1, PlaceMapPoint(10), 10},
      {13, kCategoryTarget, kKindTarget, 1, PlaceMapPoint(11), 11},
      {14, kCategoryTarget, kKindTarget, 0, PlaceMapPoint(12), 12},
  };
  // This has to be a fatal check, since the loop below indexes doc.units by row and would run past
  // the end of a shorter list.
  ASSERT_EQ(doc.units.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const MissionUnit& u = *doc.units[i];
    SCOPED_TRACE("unit " + std::to_string(rows[i].id));
    EXPECT_EQ(u.id, rows[i].id);
    EXPECT_EQ(u.category, rows[i].category);
    EXPECT_EQ(u.kind, rows[i].kind);
    EXPECT_EQ(u.side, rows[i].side);
    EXPECT_EQ(GetUnitPosition(&u).x, rows[i].at.x);
    EXPECT_EQ(GetUnitPosition(&u).y, rows[i].at.y);
    EXPECT_EQ(GetTargetPlace(&u), rows[i].place);
    EXPECT_FALSE(IsUnitDeletable(&u));
  }
  EXPECT_EQ(doc.nextUnitId, 15u);
  // Index 9 is the unit with id 10, the target without a place, and it is the one that becomes the
  // marker.
  EXPECT_EQ(gTargetMarkerUnit, doc.units[9].get());
  EXPECT_EQ(gSelectedUnit, nullptr);
  EXPECT_EQ(gSelectionLevel, kSelectNothing);
  EXPECT_EQ(doc.modified, 0);
  EXPECT_EQ(doc.hour, 10u);
  EXPECT_EQ(doc.weather, 1u);
  EXPECT_NE(std::string(doc.path).find("untitled.msn"), std::string::npos);
  // The airbases are numbered 0 to 6 in place order, so that number + 2 is the place.
  EXPECT_EQ(doc.units[1]->number, 0);
  EXPECT_EQ(doc.units[7]->number, 6);
}

TEST_F(MissionDocumentTest, TextsMarkTheDocumentOnlyWhenTheyChangeAndStayTerminated) {
  ASSERT_TRUE(NewMission(doc));
  // Source and destination are the same buffer here, so the setter has to cope with its own text
  // and see it as unchanged.
  SetMissionBriefing(doc, doc.briefing);
  EXPECT_EQ(doc.modified, 0);
  SetMissionBriefing(doc, "Strike the railyard at dawn.");
  EXPECT_EQ(doc.modified, 1);
  const std::string longName(200, 'n');
  // The text is longer than the field, so it is cut to leave room for the terminator: the length
  // ends up one less than the array size. The 5000 characters of the briefing below go the same
  // way.
  SetMissionName(doc, longName.c_str());
  EXPECT_EQ(std::strlen(doc.name), sizeof doc.name - 1);
  const std::string longBriefing(5000, 'b');
  SetMissionBriefing(doc, longBriefing.c_str());
  EXPECT_EQ(std::strlen(doc.briefing), sizeof doc.briefing - 1);
}

TEST_F(MissionDocumentTest, TargetAreaMovesTheMarkerAndIgnoresWhatIsNoTargetArea) {
  ASSERT_TRUE(NewMission(doc));
  MissionUnit* marker = gTargetMarkerUnit;
  ASSERT_NE(marker, nullptr);
  SetTargetArea(doc, 19);
  EXPECT_EQ(doc.targetArea, 19u);
  EXPECT_EQ(GetTargetPlace(marker), 19u);
  EXPECT_EQ(GetUnitPosition(marker).x, PlaceMapPoint(19).x);
  EXPECT_EQ(marker->side, kTheatrePlaces[19].side);
  EXPECT_GT(CountPlaceItems(marker), 0u);
  // Being a known place is not enough: 1 is the carrier's place and 12 that of built-in unit 14,
  // yet both are refused. A refused value leaves the earlier area, 19, in force.
  for (uint32_t bad : {1u, 12u, 34u, 1000u}) {
    SetTargetArea(doc, bad);
    EXPECT_EQ(doc.targetArea, 19u) << bad;
  }
  // No target keeps the marker where it is.
  SetTargetArea(doc, 0);
  EXPECT_EQ(GetUnitPosition(marker).x, PlaceMapPoint(19).x);
}

TEST_F(MissionDocumentTest, UnitsAreNumberedWithinTheirKindAndSelectingKeepsTheNumbers) {
  ASSERT_TRUE(NewMission(doc));
  gNewUnitSide = 0;
  MissionUnit* sa3 = AddMissionUnit(doc, kCategorySam, 500, 500);  // kind 42
  gNewUnitSide = 1;
  MissionUnit* hawk = AddMissionUnit(doc, kCategorySam, 600, 500);  // kind 45 counts as 42
  MissionUnit* sv1 = AddMissionUnit(doc, kCategoryAirplane, 700, 500);
  MissionUnit* sv2 = AddMissionUnit(doc, kCategoryAirplane, 720, 500);
  MissionUnit* w2 = AddMissionUnit(doc, kCategoryAirplane, 740, 500);
  // Changing the kind renumbers: this plane was added after the other two but gets 2, ahead of
  // their 3 and 4, while the player keeps 0.
  SetMissionUnitKind(doc, w2, kKindWingman2);
  ASSERT_NE(sa3, nullptr);
  EXPECT_EQ(sa3->kind, kKindSam3);
  EXPECT_EQ(hawk->kind, kKindHawk);
  EXPECT_EQ(sa3->number, 0);
  EXPECT_EQ(hawk->number, 1);
  MissionUnit* player = FindMissionUnit(doc, kCategoryAirplane, kKindPlayer, -1);
  EXPECT_EQ(player->number, 0);
  EXPECT_EQ(w2->number, 2);
  EXPECT_EQ(sv1->number, 3);
  EXPECT_EQ(sv2->number, 4);

  // Selecting draws a unit on top but never renumbers by selection history.
  SelectUnit(doc, sv1);
  SelectUnit(doc, hawk);
  SelectUnit(doc, sa3);
  EXPECT_EQ(doc.units.back().get(), sa3);
  // Selection has put hawk before sa3 at the end of the list, and sv1 behind sv2. Numbering by
  // list position would now swap both pairs, so the renumbering must rest on something that
  // selecting does not change.
  RenumberAllKinds(doc);
  EXPECT_EQ(sa3->number, 0);
  EXPECT_EQ(hawk->number, 1);
  EXPECT_EQ(sv1->number, 3);
  EXPECT_EQ(sv2->number, 4);
}

TEST_F(MissionDocumentTest, ObjectiveItemsCountVehiclesAndPlaceItems) {
  ASSERT_TRUE(NewMission(doc));
  MissionUnit* column = AddMissionUnit(doc, kCategoryColumn, 800, 800);
  MissionCommand* init = InitializeCommand(column);
  init->params[1] = 26;
  init->params[2] = 27;
  init->params[3] = 28;
  init->params[4] = 29;
  for (int i = 9; i <= 11; ++i) init->params[i] = 2;  // three vehicles of class 2
  // Slots 9 to 12 now hold classes 2, 2, 2 and 1, which gives three items for class 2 and one for
  // class 1.
  init->params[12] = 1;
  EXPECT_EQ(CountUnitObjectiveItems(column, 2), 3u);
  EXPECT_EQ(CountUnitObjectiveItems(column, 1), 1u);
  // Tolvane bridge (place 12) is three items.
  MissionUnit* bridge = FindMissionUnitById(doc, 14);
  SetObjectiveClass(bridge, 3);
  EXPECT_EQ(CountUnitObjectiveItems(bridge, 3), 3u);
  // The column has no vehicle of class 3, so the mission total is the bridge's three items alone.
  EXPECT_EQ(CountObjectiveItems(doc, 3), 3u);
  // An airbase is the one item of its place from the start, as it is after a load: its place
  // follows from the number it gets only once it is in the mission.
  MissionUnit* airbase = FindMissionUnitById(doc, 2);
  ASSERT_EQ(airbase->category, kCategoryAirbase);
  SetObjectiveClass(airbase, 1);
  EXPECT_EQ(CountUnitObjectiveItems(airbase, 1), 1u);
  // The total joins both sources: one vehicle of the column plus the airbase.
  EXPECT_EQ(CountObjectiveItems(doc, 1), 2u);
}

TEST_F(MissionDocumentTest, DeletionByLevel) {
  ASSERT_TRUE(NewMission(doc));
  // A built-in unit is refused with the beep, whether by unit or by its Initialize command.
  SelectUnit(doc, FindMissionUnitById(doc, 1));
  DeleteSelectedUnit(doc);
  EXPECT_EQ(gBeeps, 1);
  SelectCommand(InitializeCommand(FindMissionUnitById(doc, 1)));
  gSelectedWaypoint = GetUnitWaypoint(gSelectedUnit, 0);
  DeleteSelectedCommand(doc);
  // The counter runs on from the first refusal, so 2 means exactly one more beep.
  EXPECT_EQ(gBeeps, 2);
  EXPECT_EQ(doc.units.size(), 14u);

  // The Initialize command of an added unit deletes the unit.
  MissionUnit* plane = AddMissionUnit(doc, kCategoryAirplane, 900, 900);
  ASSERT_NE(plane, nullptr);
  // Only the command needs setting, because adding the unit has already selected it.
  gSelectedCommand = InitializeCommand(plane);
  DeleteSelectedCommand(doc);
  // The document owned the unit, so plane dangles from here until it is assigned again below.
  EXPECT_EQ(doc.units.size(), 14u);
  EXPECT_EQ(gSelectedUnit, nullptr);
  EXPECT_EQ(gSelectionLevel, kSelectNothing);

  // A landing command deletes its waypoint; the selection moves to the neighbour.
  plane = AddMissionUnit(doc, kCategoryAirplane, 900, 900);
  InsertWaypoint(plane, 950, 900, -1);
  // An index of -1 appends. With the waypoint the plane was created with, there are now three.
  MissionWaypoint* last = InsertWaypoint(plane, 1000, 900, -1);
  MissionCommand* land = AddCommand(doc, last, kCommandLand, -1);
  ASSERT_NE(land, nullptr);
  gSelectedWaypoint = last;
  gSelectedCommand = land;
  DeleteSelectedCommand(doc);
  EXPECT_EQ(plane->waypoints.size(), 2u);
  EXPECT_EQ(gSelectedWaypoint, plane->waypoints[1].get());
  EXPECT_EQ(gSelectionLevel, kSelectWaypoint);
  DeleteSelectedWaypoint(doc);
  EXPECT_EQ(plane->waypoints.size(), 1u);
  // With just the first waypoint left, the selection falls back to the unit instead of moving to
  // another waypoint.
  EXPECT_EQ(gSelectionLevel, kSelectUnit);
}

TEST_F(MissionDocumentTest, CommandsMoveAcrossWaypointsAndKeepFirstPlaces) {
  ASSERT_TRUE(NewMission(doc));
  MissionUnit* plane = AddMissionUnit(doc, kCategoryAirplane, 900, 900);
  MissionWaypoint* first = GetUnitWaypoint(plane, 0);
  MissionWaypoint* second = InsertWaypoint(plane, 950, 900, -1);
  MissionCommand* speed = AddCommand(doc, second, kCommandSetSpeed, -1);
  MissionCommand* heading = AddCommand(doc, second, kCommandSetHeading, -1);
  // The first command of the second waypoint goes to the end of the first's list.
  ASSERT_TRUE(MoveCommandUp(second, 1, first));
  EXPECT_EQ(first->commands.back().get(), speed);
  EXPECT_EQ(gSelectedWaypoint, first);
  EXPECT_EQ(gSelectedCommand, speed);
  ASSERT_TRUE(MoveCommandDown(first, CommandCount(first), second));
  EXPECT_EQ(second->commands.front().get(), speed);
  EXPECT_EQ(second->commands.back().get(), heading);
  // With no earlier waypoint to receive it, the first command cannot move up and the call reports
  // false.
  EXPECT_FALSE(MoveCommandUp(first, 1, nullptr));

  // A new command asked for first place never pushes an Initialize, a landing or a bombing
  // command out of it.
  AddCommand(doc, first, kCommandTakeoff, 1);
  EXPECT_EQ(first->commands.front()->type, kCommandInitAirplane);
  MissionWaypoint* bomb = InsertWaypoint(plane, 1000, 900, -1);
  AddCommand(doc, bomb, kCommandBombWaypoint, -1);
  AddCommand(doc, bomb, kCommandSetAltitude, 1);
  EXPECT_EQ(bomb->commands.front()->type, kCommandBombWaypoint);
}

TEST_F(MissionDocumentTest, NewUnitsTakeTheirKindFromTheSide) {
  ASSERT_TRUE(NewMission(doc));
  struct Row {
    uint32_t category;
    uint8_t side;
    uint32_t kind, icon;
  };
  const Row rows[] = {
      {kCategoryAirplane, 1, kKindFriendlySv41, 1408}, {kCategoryAirplane, 0, kKindMig21, 1396},
      {kCategoryHelicopter, 1, 37, 1414},              {kCategoryHelicopter, 0, 38, 1400},
      {kCategorySam, 1, kKindHawk, 1417},              {kCategorySam, 0, kKindSam3, 1403},
      {kCategoryShip, 1, kKindGunboat, 1409},          {kCategoryColumn, 0, kKindColumn, 1405},
      {kCategoryAaa, 0, kKindAaa, 1419},
  };
  for (const Row& row : rows) {
    // The side must be set before the unit is added, as AddMissionUnit has no parameter for it and
    // picks the kind from this global.
    gNewUnitSide = row.side;
    MissionUnit* unit = AddMissionUnit(doc, row.category, 700, 700);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->kind, row.kind) << row.category;
    // Selected at once, so it shows its selected icon; the plain one tells the sides apart too.
    EXPECT_EQ(unit->icon, row.icon) << row.category;
    EXPECT_NE(GetUnitIcon(unit), IconFor(unit, true));
  }
  // The category is valid here, so it is the negative x that is refused. The next two calls use a
  // plain position with categories 0 and 10, which are refused in turn; refusal is a null result.
  EXPECT_EQ(AddMissionUnit(doc, kCategoryAirplane, -1, 5), nullptr);
  EXPECT_EQ(AddMissionUnit(doc, 0, 5, 5), nullptr);
  EXPECT_EQ(AddMissionUnit(doc, 10, 5, 5), nullptr);
}

}  // namespace
