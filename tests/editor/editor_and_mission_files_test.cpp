// The mission editor and the sample missions as a player uses them, on the headless back end in
// the game folder the build made: a unit placed by hand takes an id no unit of its file holds and
// none of the built-in ones, so that it can be deleted again (tests/program/editor_window_test.cpp
// deletes them in a real window); each category is placed and moved only where it can stand (a
// ship on the water, ground units on land); the samples' units stand where they may, and the
// samples carry the table their flight needs; a damaged file is refused with a box that names it
// and says what is wrong with it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "editor/editor_frame.h"
#include "editor/editor_map.h"
#include "editor/editor_unit_tab.h"
#include "editor/mission_document.h"
#include "editor/mission_file.h"
#include "editor/place_table.h"
#include "editor_test_support.h"
#include "fixtures/temp_folder.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/keys.h"
#include "host/message_box.h"
#include "mission_file_writer.h"
#include "platform/bytes.h"
#include "platform/key_events.h"
#include "sample_missions.h"

namespace {

using editor_tests::gBeeps;

class EditorAndMissionFiles : public editor_tests::EditorScreensTest {
 protected:
  void SetUp() override {
    EditorScreensTest::SetUp();
    (void)host::TakeShownMessageBoxes();
  }
  EditorMapScreen* Map() { return GetEditorMap(); }
  uint64_t Now() const { return host::Milliseconds(); }
  void Press(ScreenPoint from, ScreenPoint to) {
    uint64_t t = Now() + 20;
    host::headless::QueueMouseMove(from.x, from.y, t);
    host::headless::QueueMouseButton(true, host::kMouseLeft, from.x, from.y, t += 20);
    for (int i = 1; i <= 10; ++i) {
      host::headless::QueueMouseMove(from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10,
                                     t += 20);
    }
    host::headless::QueueMouseButton(false, host::kMouseLeft, to.x, to.y, t += 20);
    Run(100);
  }
  void Click(ScreenPoint at) { Press(at, at); }
  void Key(uint16_t vk) {
    host::headless::QueueKey(true, vk, 0, 0, Now() + 5);
    host::headless::QueueKey(false, vk, 0, 0, Now() + 10);
    Run(30);
  }
  ScreenPoint Shown(MapPoint p) {
    CentreMapOn(Map(), p.x, p.y);
    Run();
    return MapToScreenPoint(*Map(), p.x, p.y);
  }
};

// A hilltop of the theatre (snow on the map), open sea east of the coast, and the sea 110 map
// pixels (11 miles) off the coast.
constexpr MapPoint kHilltop{640, 708};
constexpr MapPoint kSea{2150, 1150};
constexpr MapPoint kOffTheCoast{1900, 1000};

TEST_F(EditorAndMissionFiles, APlacedUnitTakesAnIdPastEveryIdOfItsFile) {
  // The next id a file's header gives, the ids its units hold, and the id the next unit placed
  // takes: never one of the file's, nor one of the 14 a new mission keeps for its built-in units.
  struct Case {
    uint32_t headerNext;
    std::vector<uint32_t> ids;
    uint32_t want;
  };
  for (const Case& c : {Case{1, {}, 15}, Case{1, {3, 20}, 21}, Case{40, {1, 2, 14}, 40},
                        Case{15, {}, 15}, Case{7, {30, 15}, 31}}) {
    MissionDocument doc;
    ASSERT_TRUE(InitMissionDocument(doc));
    for (uint32_t id : c.ids) {
      MissionUnit* unit = AddMissionUnit(doc, kCategoryAirplane, 500, 500);
      ASSERT_NE(unit, nullptr);
      unit->id = id;
    }
    doc.nextUnitId = c.headerNext;
    doc.weather = 1;
    const std::vector<uint8_t> bytes = EncodeMissionFile(doc);
    MissionDocument back;
    std::string error;
    ASSERT_TRUE(DecodeMission(bytes.data(), bytes.size(), &back, &error)) << error;
    EXPECT_EQ(back.nextUnitId, c.want) << "header " << c.headerNext;
    ClearMissionDocument(doc);
  }

  // The samples' own headers already give a next id past every id they hold and past the
  // built-in ones (the empty mission's too, though it has none of them).
  for (const char* file : {"empty.msn", "new.msn", "fulldeck.msn"}) {
    SCOPED_TRACE(file);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(host::ReadWholeFile(std::string("Missions/") + file, &bytes));
    ASSERT_GE(bytes.size(), kSmallestMissionFile);
    const uint32_t headerNext = LoadBE32(bytes.data() + kMissionUnitTableBytes + 2086);
    MissionDocument doc;
    std::string error;
    ASSERT_TRUE(DecodeMission(bytes.data(), bytes.size(), &doc, &error)) << error;
    EXPECT_EQ(headerNext, doc.nextUnitId);
    EXPECT_GT(headerNext, kBuiltInUnits);
    for (const auto& unit : doc.units) EXPECT_LT(unit->id, headerNext);
    ClearMissionDocument(doc);
  }
}

TEST_F(EditorAndMissionFiles, EachCategoryIsPlacedOnlyWhereItCanStand) {
  ASSERT_TRUE(OpenMissionEditor(frame, nullptr));
  OpenScreen(kMissionEditorSlot);
  Run();
  ASSERT_FALSE(IsMapWater(*Map(), kHilltop));
  ASSERT_TRUE(IsMapWater(*Map(), kSea));
  struct Case {
    char key;  // the add tool's key
    uint32_t category;
    bool onLand, atSea;
  };
  for (const Case& c : {Case{'6', kCategoryAirplane, true, true}, Case{'7', kCategoryColumn, true, false},
                        Case{'8', kCategoryShip, false, true}, Case{'9', kCategorySam, true, false},
                        Case{'0', kCategoryAaa, true, false}}) {
    for (const bool sea : {false, true}) {
      SCOPED_TRACE(std::string(1, c.key) + (sea ? " at sea" : " on the hilltop"));
      const size_t before = gEditorMission->units.size();
      const int beeps = gBeeps;
      Key(uint16_t(c.key));
      Click(Shown(sea ? kSea : kHilltop));
      const bool placed = sea ? c.atSea : c.onLand;
      ASSERT_EQ(gEditorMission->units.size(), before + (placed ? 1 : 0));
      EXPECT_EQ(gBeeps, beeps + (placed ? 0 : 1));
      if (placed) {
        EXPECT_EQ(gEditorMission->units.back()->category, c.category);
        DeleteSelectedUnit(*gEditorMission);
      }
    }
  }
}

TEST_F(EditorAndMissionFiles, ShipsAndGroundUnitsStopAtTheShore) {
  ASSERT_TRUE(OpenMissionEditor(frame, nullptr));
  OpenScreen(kMissionEditorSlot);
  Run();
  // A ship dragged from the sea toward the hills stops on the last water it crossed.
  MissionUnit* ship = AddMissionUnit(*gEditorMission, kCategoryShip, kOffTheCoast.x, kOffTheCoast.y);
  ASSERT_NE(ship, nullptr);
  ASSERT_FALSE(IsMapWater(*Map(), MapPoint{kOffTheCoast.x - 180, kOffTheCoast.y}));
  const ScreenPoint from = Shown(kOffTheCoast);
  Press(from, ScreenPoint{from.x - 180, from.y});
  const MapPoint at = GetUnitPosition(ship);
  EXPECT_TRUE(IsMapWater(*Map(), at));
  EXPECT_LT(at.x, kOffTheCoast.x - 60);  // it came to the coast, 11 miles off
  // A column's route stays on land: a waypoint clicked at sea is refused.
  MissionUnit* column = AddMissionUnit(*gEditorMission, kCategoryColumn, kHilltop.x, kHilltop.y);
  ASSERT_NE(column, nullptr);
  ASSERT_TRUE(CanStandOnMap(kCategoryColumn, kHilltop));
  Run();
  const int beeps = gBeeps;
  Key('5');  // the waypoint tool
  ASSERT_EQ(GetEditorTool(), kToolWaypoint);
  Click(Shown(kSea));
  EXPECT_EQ(column->waypoints.size(), 1u);
  EXPECT_EQ(gBeeps, beeps + 1);
}

TEST_F(EditorAndMissionFiles, EverySampleUnitStandsWhereItsCategoryMay) {
  for (const char* file : {"new.msn", "fulldeck.msn", "night_approach.msn", "strike.msn", "sweep.msn"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(OpenMissionEditor(frame, (std::string("TALVOR:MISSIONS:") + file).c_str()));
    for (const auto& unit : gEditorMission->units) {
      for (size_t w = 0; w < unit->waypoints.size(); ++w) {
        const MapPoint p{unit->waypoints[w]->mapX, unit->waypoints[w]->mapY};
        EXPECT_TRUE(CanStandOnMap(unit->category, p))
            << KindLongName(unit->kind) << " " << unit->number << " waypoint " << w << " at " << p.x
            << ", " << p.y;
      }
    }
    CloseMissionEditor(frame);
  }
}

// The samples that show units carry the table their flight starts from: every unit the editor
// shows flies as a unit of its kind from where the editor puts it (its base, for one that starts
// at one), a column as one unit per vehicle; the player's S/V-41 is SV41-00.
TEST_F(EditorAndMissionFiles, TheSamplesFlyTheUnitsTheEditorShows) {
  for (const char* file : {"new.msn", "fulldeck.msn"}) {
    SCOPED_TRACE(file);
    MissionDocument doc;
    std::string error;
    ASSERT_TRUE(ReadMissionFile((std::string("TALVOR:MISSIONS:") + file).c_str(), &doc, &error)) << error;
    std::vector<const UnitRecord*> table;
    for (const UnitRecord& r : doc.unitTable.units) {
      if (r.kind != 0) table.push_back(&r);
    }
    ASSERT_FALSE(table.empty());
    size_t expected = 0;
    for (const auto& unit : doc.units) {
      std::vector<uint32_t> kinds;
      if (unit->category == kCategoryColumn) {
        for (int slot = 1; slot <= 8; ++slot) {
          if (InitializeCommand(unit.get())->params[slot] != 0) kinds.push_back(InitializeCommand(unit.get())->params[slot]);
        }
      } else if (unit->category <= kCategoryAaa || unit->category == kCategoryCarrier) {
        kinds.push_back(unit->kind);
      }
      const WorldPoint at = MapToWorld(unit->waypoints[0]->mapX, unit->waypoints[0]->mapY);
      for (uint32_t kind : kinds) {
        ++expected;
        bool found = false;
        for (const UnitRecord* r : table) {
          // Within a mile of where the editor shows it (a base start stands on its runway or
          // apron, a column's vehicles in file behind the first).
          found |= r->kind == KindCode(kind) &&
                   std::llabs(int64_t(r->waypoints[0].x) - at.x) < 10 * kMapPixelUnits &&
                   std::llabs(int64_t(r->waypoints[0].z) - at.z) < 10 * kMapPixelUnits;
        }
        EXPECT_TRUE(found) << KindLongName(kind) << " of unit " << unit->id;
      }
    }
    EXPECT_EQ(table.size(), expected);
    bool player = false;
    for (const UnitRecord* r : table) {
      player |= r->kind == KindCode(kKindPlayer) && r->number == 0 && (r->appearance == 0 || r->appearance == 100);
    }
    EXPECT_TRUE(player);
    ClearMissionDocument(doc);
  }
}

TEST_F(EditorAndMissionFiles, ADamagedFileIsRefusedWithItsNameAndWhatIsWrong) {
  MissionDocument sample;
  ASSERT_TRUE(BuildSampleMission(SampleMission::Full, &sample));
  const std::vector<uint8_t> whole = EncodeMissionFile(sample);
  ClearMissionDocument(sample);
  auto withUnitCount = [&](uint32_t n) {
    std::vector<uint8_t> bytes(whole.begin(), whole.begin() + long(kSmallestMissionFile));
    StoreBE32(bytes.data() + kMissionUnitTableBytes + 2090, n);
    return bytes;
  };
  std::vector<uint8_t> badCategory = whole;
  StoreBE32(badCategory.data() + kSmallestMissionFile + 4, 12);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* why;
  };
  const Case cases[] = {
      {"cut.msn", std::vector<uint8_t>(whole.begin(), whole.begin() + 50000), "the file ends in its header"},
      {"category.msn", badCategory, "unit 1: category 12 is not 1..9"},
      {"crowded.msn", withUnitCount(10000), "it lists 10000 units, and a mission holds at most 100"},
      {"huge.msn", {}, "it is larger than any mission file (16 MB at most)"},
      {"folder.msn", {}, "it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string("Missions-") + c.name;
    if (std::string(c.name) == "huge.msn") {
      // A gigabyte, sparse: nothing of it is on the disk.
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(ftruncate(fileno(f), 1L << 30), 0);
      std::fclose(f);
    } else if (std::string(c.name) == "folder.msn") {
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else {
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                  std::streamsize(c.bytes.size()));
    }
    // Opened in the editor: refused with the beep and the box; the editor stays closed.
    const int beeps = gBeeps;
    EXPECT_FALSE(OpenMissionEditor(frame, path.c_str()));
    EXPECT_EQ(gBeeps, beeps + 1);
    const std::vector<std::string> boxes = host::TakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Mission file: The mission file \"" + path + "\" can't be used: " + c.why + ".");
    // Loaded into an open editor: the same, and the mission shown stays as it was.
    ASSERT_TRUE(OpenMissionEditor(frame, nullptr));
    EXPECT_FALSE(LoadMissionFile(*gEditorMission, path.c_str()));
    EXPECT_EQ(gEditorMission->units.size(), 14u);
    EXPECT_EQ(host::TakeShownMessageBoxes().size(), 1u);
    CloseMissionEditor(frame);
    std::remove(path.c_str());
    rmdir(path.c_str());
  }
}

}  // namespace
