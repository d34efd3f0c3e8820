/*
 * Checks the mission file format from both ends: sample or hand-built documents are encoded to
 * bytes, then decoded again either as they are or after the test has cut or overwritten them. Good
 * bytes must read back to the same content, while damaged bytes must be refused with an error
 * text. The damage is placed at byte offsets, found from the fixed record sizes and a walk over
 * the document that was encoded, so the offsets fit only the bytes of that same document. The last
 * test goes through the file loader instead, with files in a temporary folder, and also checks the
 * editor's global state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/mission_document.h"
#include "editor/mission_file.h"
#include "editor_test_support.h"
#include "mission_file_writer.h"
#include "platform/bytes.h"
#include "platform/settings_file.h"
#include "sample_missions.h"
#include "fixtures/temp_folder.h"

namespace {

using editor_tests::EditorModelTest;
using editor_tests::gBeeps;

// Built from an iterator range, so zero bytes inside the file are kept; a C string constructor
// would stop at the first one.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Shared helpers for the format tests. UnitOffset mirrors the encoder's layout by hand: a fixed
// part, then for each unit its record, its waypoints and, behind each waypoint, that waypoint's
// commands. A change to the layout has to be made here too, or the cuts and patches land in the
// wrong fields.
class MissionFileTest : public EditorModelTest {
 protected:
  // Decodes into a fresh document; the error text when it fails.
  bool Decode(const std::vector<uint8_t>& bytes, MissionDocument* out, std::string* error) {
    return DecodeMission(bytes.data(), bytes.size(), out, error);
  }
  std::vector<uint8_t> Full() {
    MissionDocument doc;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and can't be
    // used in a function that returns one.
    EXPECT_TRUE(BuildSampleMission(SampleMission::Full, &doc));
    return EncodeMissionFile(doc);
  }
  // Offset of unit n's record (from 0) in an encoded file.
  static size_t UnitOffset(const MissionDocument& doc, size_t n) {
    // A mission without units encodes to exactly this size, so the first unit's record starts
    // here. n may be at most the number of units; n equal to it gives the end of the file.
    size_t at = kSmallestMissionFile;
    for (size_t i = 0; i < n; ++i) {
      at += kMissionUnitBytes;
      for (const auto& w : doc.units[i]->waypoints) {
        at += kMissionWaypointBytes;
        // The 4 is the command's type field. The parameters behind it differ in length by type,
        // which is why the offset can't be had by multiplication.
        for (const auto& c : w->commands) at += 4 + size_t(MissionCommandParameterBytes(c->type));
      }
    }
    return at;
  }
};

TEST_F(MissionFileTest, TheSampleMissionsReadBackAsTheyWereWritten) {
  for (SampleMission which : {SampleMission::NewMission, SampleMission::Empty, SampleMission::Full}) {
    MissionDocument doc;
    ASSERT_TRUE(BuildSampleMission(which, &doc));
    const std::vector<uint8_t> bytes = EncodeMissionFile(doc);
    MissionDocument back;
    std::string error;
    ASSERT_TRUE(Decode(bytes, &back, &error)) << error;
    // Encoding the decoded document again compares all that the encoder writes, without naming
    // each field here.
    EXPECT_EQ(EncodeMissionFile(back), bytes);
    EXPECT_EQ(back.units.size(), doc.units.size());
    EXPECT_EQ(back.modified, 0);
    EXPECT_STREQ(back.name, doc.name);
  }
  MissionDocument empty;
  ASSERT_TRUE(BuildSampleMission(SampleMission::Empty, &empty));
  EXPECT_EQ(EncodeMissionFile(empty).size(), kSmallestMissionFile);
  // Pins the size as a number, so a changed record size is noticed even when encoder and decoder
  // still agree with each other.
  EXPECT_EQ(kSmallestMissionFile, 51802u);
}

TEST_F(MissionFileTest, TheFullSampleUsesEveryCategoryAtItsLimitAndEveryCommandType) {
  MissionDocument doc;
  ASSERT_TRUE(BuildSampleMission(SampleMission::Full, &doc));
  // Indexed by category less one: category 1 is expected to hold 16 units, category 2 holds 2.
  const int32_t limits[] = {16, 2, 8, 8, 8, 8};
  for (uint32_t c = 1; c <= 6; ++c) {
    EXPECT_EQ(CountMissionUnits(doc, int32_t(c), -1), limits[c - 1]) << "category " << c;
  }
  // Types count from 1, so the array has one entry more than there are types and entry 0 stays
  // unused.
  bool seen[kCommandTypeCount + 1] = {};
  for (const auto& u : doc.units) {
    for (const auto& w : u->waypoints) {
      for (const auto& c : w->commands) seen[c->type] = true;
    }
  }
  for (uint32_t t = 1; t <= kCommandTypeCount; ++t) EXPECT_TRUE(seen[t]) << "type " << t;
  EXPECT_EQ(LandingStatus(doc, 9, 1, nullptr), kBaseFull);  // the deck holds six
  for (uint32_t kind = kKindFirstSam; kind <= kKindPatriot; ++kind) {
    EXPECT_GE(CountMissionUnits(doc, kCategorySam, int32_t(kind)), 1) << kind;
  }
}

// Every command type with distinct values in its slots: each reads back exactly, and the next
// command's type is found where the parameters end (the byte types, the landing's five bytes,
// the column's slot 17 first).
TEST_F(MissionFileTest, EveryCommandLayoutReadsBack) {
  MissionDocument doc;
  ASSERT_TRUE(InitMissionDocument(doc));
  doc.weather = 1;
  for (uint32_t type = 1; type <= kCommandTypeCount; ++type) {
    auto unit = std::make_unique<MissionUnit>();
    // Types 1 to 9 are the Initialize commands, each numbered like its category, so such a type
    // needs a unit of that category. Later types ride on an aircraft, behind its own Initialize.
    const uint32_t category = type <= 9 ? type : kCategoryAirplane;
    unit->id = type;
    unit->category = category;
    // Indexed by category, with entry 0 unused. A kind has to belong to its unit's category or the
    // decoder refuses the file: kind 34 goes with category 3 here and is refused on an aircraft
    // further down.
    const uint32_t kinds[] = {0, 8, 25, 34, 37, 40, 47, 1, 2, 3};
    unit->kind = kinds[category];
    unit->fixed = category == 7 || category == 8;
    auto w = std::make_unique<MissionWaypoint>();
    w->mapX = int32_t(type);
    w->mapY = 3;
    // As an unsigned 32-bit value this is 4200082304; it must come back as the same negative
    // number.
    w->worldX = -94884992;  // negative world x survives the unsigned field
    auto init = std::make_unique<MissionCommand>();
    init->type = category;
    if (category == kCategoryColumn) {
      // Slots 1 to 8 get 26 to 33 and slots 9 to 16 get 1, 2, 3, 4, 0, 1, 2, 3. These stay just
      // inside the limits, since 34 in slot 1 and 5 in slot 9 are refused.
      for (int i = 1; i <= 8; ++i) {
        init->params[i] = 25 + uint32_t(i);
        init->params[8 + i] = uint32_t(i % 5);
      }
      init->params[17] = 0xABCD;
    } else if (category == kCategoryAirplane) {
      // Entry i goes to slot i and entry 0 is unused. Most slots differ from their neighbours, so
      // swapped slots would show. Slot 4 holds 15, the highest loadout accepted.
      const uint32_t v[] = {0, 2, 3, 2, 15, 4, 18, 1, 9, 90, 330};
      for (int i = 1; i <= 10; ++i) init->params[i] = v[i];
    } else if (category == kCategorySam) {
      init->params[1] = 1;
    }
    w->commands.push_back(std::move(init));
    if (type > 9) {
      auto c = std::make_unique<MissionCommand>();
      c->type = type;
      const int32_t bytes = MissionCommandParameterBytes(type);
      if (type == kCommandTakeoff) c->params[1] = 1;
      if (type == kCommandLand) {
        c->params[1] = 1;
        // The base is kept in a field of its own, outside params, so it needs its own comparison
        // after decoding.
        c->landingBase = 7;
      }
      if (bytes >= 4 && type != kCommandLand) {
        const uint32_t v[] = {0, 1, 2, 3, 4};
        // Slot i gets the value i. The table ends at 4, so a type with more than four whole slots
        // would need a longer one.
        for (int i = 1; i <= bytes / 4; ++i) c->params[i] = v[i];
      }
      // Replaces two of the values just stored; slots 2 and 4 keep 2 and 4. The -1 becomes
      // 0xFFFFFFFF and has to be accepted in slot 3, although 10 is refused there.
      if (type == kCommandWaitNear) {
        c->params[1] = 8;
        c->params[3] = uint32_t(-1);
      }
      // A last command after it finds its type at the right place.
      auto after = std::make_unique<MissionCommand>();
      after->type = kCommandMissionFailed;
      w->commands.push_back(std::move(c));
      w->commands.push_back(std::move(after));
    }
    unit->waypoints.push_back(std::move(w));
    doc.units.push_back(std::move(unit));
  }
  // One past the highest id given above, as the types run from 1 to 26.
  doc.nextUnitId = 27;
  const std::vector<uint8_t> bytes = EncodeMissionFile(doc);
  MissionDocument back;
  std::string error;
  ASSERT_TRUE(Decode(bytes, &back, &error)) << error;
  ASSERT_EQ(back.units.size(), doc.units.size());
  for (size_t u = 0; u < doc.units.size(); ++u) {
    const auto& a = doc.units[u]->waypoints[0]->commands;
    const auto& b = back.units[u]->waypoints[0]->commands;
    ASSERT_EQ(a.size(), b.size()) << "type " << u + 1;
    for (size_t c = 0; c < a.size(); ++c) {
      EXPECT_EQ(b[c]->type, a[c]->type);
      // Compares the whole array, so a slot the type doesn't use must not pick up a stray value
      // either.
      EXPECT_EQ(std::memcmp(b[c]->params, a[c]->params, sizeof a[c]->params), 0)
          << "type " << a[c]->type;
      EXPECT_EQ(b[c]->landingBase, a[c]->landingBase);
    }
    EXPECT_EQ(back.units[u]->waypoints[0]->worldX, -94884992);
  }
}

TEST_F(MissionFileTest, AllHundredTableEntriesAreReadAfterAnEmptyOne) {
  MissionDocument doc;
  ASSERT_TRUE(BuildSampleMission(SampleMission::Empty, &doc));
  // A reader that stopped at the first empty entry would never reach entry 99, the last one.
  doc.unitTable.units[0].kind = 0;
  doc.unitTable.units[99].kind = 0x53563431;  // "SV41"
  doc.unitTable.units[99].number = 7;
  doc.unitTable.units[99].commands[198] = 0x5A;
  doc.unitTable.units[99].waypoints[23] = Vector3{-5, 6, -7};
  doc.unitTable.units[99].appearance = 80;
  MissionDocument back;
  std::string error;
  ASSERT_TRUE(Decode(EncodeMissionFile(doc), &back, &error)) << error;
  const UnitRecord& r = back.unitTable.units[99];
  EXPECT_EQ(r.kind, 0x53563431u);
  EXPECT_EQ(r.number, 7);
  EXPECT_EQ(r.commands[198], 0x5A);
  EXPECT_EQ(r.waypoints[23].z, -7);
  EXPECT_EQ(r.appearance, 80u);
  EXPECT_EQ(r.flags, 0);
}

TEST_F(MissionFileTest, EveryCutOfTheFileIsRefused) {
  const std::vector<uint8_t> full = Full();
  MissionDocument doc;
  ASSERT_TRUE(BuildSampleMission(SampleMission::Full, &doc));
  const size_t unit5 = UnitOffset(doc, 5);
  struct Cut {
    const char* where;
    size_t size;
  };
  const Cut cuts[] = {
      {"in the unit table", 1000},
      {"in the header's notes", kMissionUnitTableBytes + 1500},
      {"before the unit count", kSmallestMissionFile - 2},
      {"inside a unit", unit5 + 50},
      {"inside a waypoint", unit5 + kMissionUnitBytes + 7},
      {"inside a command", unit5 + kMissionUnitBytes + kMissionWaypointBytes + 6},
      {"one byte short", full.size() - 1},
  };
  for (const Cut& cut : cuts) {
    std::vector<uint8_t> bytes(full.begin(), full.begin() + std::ptrdiff_t(cut.size));
    MissionDocument back;
    std::string error;
    EXPECT_FALSE(Decode(bytes, &back, &error)) << cut.where;
    EXPECT_FALSE(error.empty()) << cut.where;
  }
}

// Damaged values are refused before they index a table.
TEST_F(MissionFileTest, OutOfRangeValuesAreRefused) {
  MissionDocument doc;
  ASSERT_TRUE(BuildSampleMission(SampleMission::Full, &doc));
  const std::vector<uint8_t> good = EncodeMissionFile(doc);
  const size_t header = kMissionUnitTableBytes;
  // Find the units used below.
  auto indexOf = [&](const std::function<bool(const MissionUnit&)>& match) {
    for (size_t i = 0; i < doc.units.size(); ++i) {
      if (match(*doc.units[i])) return i;
    }
    ADD_FAILURE() << "no such unit";
    // Reached only after the failure is recorded. The cast keeps both returns the same type, which
    // the lambda's deduced return type requires.
    return size_t(0);
  };
  const size_t plane = indexOf([](const MissionUnit& u) { return u.kind == 10; });  // F-16C
  const size_t planeAt = UnitOffset(doc, plane);
  // Parameter slot k of this command lies at planeInit + 4 * k, so the loadout in slot 4 is
  // patched at + 16.
  const size_t planeInit = planeAt + kMissionUnitBytes + kMissionWaypointBytes;  // type field
  const size_t lander = plane;  // its last waypoint lands at Brennick
  (void)lander;
  struct Patch {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  const Patch patches[] = {
      {"weather 0", header + 8, 0},
      {"weather 6", header + 8, 6},
      {"target area 34", header + 12, 34},
      {"target area 5", header + 12, 5},
      {"hour 24", header + 0, 24},
      {"a huge unit count", header + 2090, 0xFFFFFFFF},
      {"101 units", header + 2090, 101},
      {"category 0", planeAt + 4, 0},
      {"category 10", planeAt + 4, 10},
      {"kind 48", planeAt + 8, 48},
      {"a kind of another category", planeAt + 8, 34},
      {"objective class 5", planeAt + 22, 5},
      {"appearance 101", planeAt + 126, 101},
      {"no waypoints", planeAt + 130, 0},
      {"21 waypoints", planeAt + 130, 21},
      {"a huge waypoint count", planeAt + 130, 0xFFFFFFF0},
      {"map x off the map", planeAt + kMissionUnitBytes, 0x80000000},
      {"no commands", planeAt + kMissionUnitBytes + 16, 0},
      {"a huge command count", planeAt + kMissionUnitBytes + 16, 0x7FFFFFFF},
      {"command type 0", planeInit, 0},
      {"command type 27", planeInit, 27},
      {"first command not the Initialize", planeInit, kCommandSetAltitude},
      {"start base 9", planeInit + 4, 9},
      {"loadout 16", planeInit + 16, 16},
      {"speed index 10", planeInit + 28, 10},
  };
  for (const Patch& p : patches) {
    // A new copy for each patch, so a refusal can come only from that one value.
    std::vector<uint8_t> bytes = good;
    ASSERT_LE(p.offset + 4, bytes.size()) << p.what;
    StoreBE32(&bytes[p.offset], p.value);
    MissionDocument back;
    std::string error;
    EXPECT_FALSE(Decode(bytes, &back, &error)) << p.what;
    EXPECT_FALSE(error.empty()) << p.what;
  }
  // A side byte that is neither 0 nor 1.
  std::vector<uint8_t> bytes = good;
  // The side is a single byte. A four-byte patch at 20 would also cover bytes 21 to 23 and reach
  // the objective class at 22, leaving it unclear which value was refused.
  bytes[planeAt + 20] = 2;
  MissionDocument back;
  std::string error;
  EXPECT_FALSE(Decode(bytes, &back, &error));
}

TEST_F(MissionFileTest, CommandParametersOutsideTheirMenusAreRefused) {
  struct Row {
    uint32_t type;
    int32_t slot;
    uint32_t value;
  };
  // Slot 18 stands for the landing base, which is not in params. Several rows sit just past the
  // end of a range, such as 15 for a timer's slot 1; base 0 and explosion size 0 lie below theirs.
  const Row rows[] = {
      {kCommandLand, 18, 9},          {kCommandLand, 18, 0},         {kCommandSetTimer, 1, 15},
      {kCommandSetTimer, 3, 16},      {kCommandBombWaypoint, 1, 26}, {kCommandBombWaypoint, 2, 6},
      {kCommandExplode, 1, 0},        {kCommandExplode, 1, 5},       {kCommandWaitNear, 1, 26},
      {kCommandWaitNear, 3, 10},      {kCommandWaitNear, 4, 20},     {kCommandSetAltitude, 2, 19},
      {kCommandInitTarget, 1, 34},    {kCommandInitColumn, 1, 34},   {kCommandInitColumn, 9, 5},
      {kCommandSetAggressiveness, 1, 4},
  };
  for (const Row& row : rows) {
    MissionCommand c;
    c.type = row.type;
    // A landing without a base and an explosion of size 0 are themselves invalid, so these two
    // types need a valid start before one value is spoiled.
    if (row.type == kCommandLand) c.landingBase = 2;
    if (row.type == kCommandExplode) c.params[1] = 1;
    int32_t slot = 0;
    // Shows that the command is accepted beforehand, so the refusal below is due to the changed
    // slot alone.
    ASSERT_TRUE(AreCommandParametersValid(c, &slot)) << row.type;
    if (row.slot == 18) c.landingBase = row.value;
    else c.params[row.slot] = row.value;
    EXPECT_FALSE(AreCommandParametersValid(c, &slot)) << row.type << " [" << row.slot << "]";
    EXPECT_EQ(slot, row.slot);
  }
}

TEST_F(MissionFileTest, TextsAreTerminatedInsideTheirFields) {
  MissionDocument doc;
  ASSERT_TRUE(BuildSampleMission(SampleMission::NewMission, &doc));
  std::vector<uint8_t> bytes = EncodeMissionFile(doc);
  const size_t header = kMissionUnitTableBytes;
  // Fills the briefing, the name and the first unit's text to their last byte, leaving no
  // terminator. The decoder must give up the last character for one: 1000 bytes of 'b' read back
  // as 999.
  std::memset(&bytes[header + 36], 'b', 1000);
  std::memset(&bytes[header + 2036], 'n', 50);
  std::memset(&bytes[kSmallestMissionFile + 26], 't', 100);
  MissionDocument back;
  std::string error;
  ASSERT_TRUE(Decode(bytes, &back, &error)) << error;
  EXPECT_EQ(std::strlen(back.briefing), 999u);
  EXPECT_EQ(std::strlen(back.name), 49u);
  EXPECT_EQ(std::strlen(back.units[0]->text), 99u);
}

// Loading keeps the open mission whenever the file can't be read, and the target marker is
// only a target of kind 2 with id 10.
TEST_F(MissionFileTest, AFailedLoadLeavesTheOpenMissionAsItWas) {
  fixtures::TempFolder folder;
  MissionDocument full;
  ASSERT_TRUE(BuildSampleMission(SampleMission::Full, &full));
  std::vector<uint8_t> bytes = EncodeMissionFile(full);
  ASSERT_TRUE(folder.WriteFile("Missions/full.msn", Bytes(bytes)));
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
  ASSERT_TRUE(folder.WriteFile("Missions/cut.msn", Bytes(cut)));

  MissionDocument doc;
  ASSERT_TRUE(NewMission(doc));
  // Makes the open mission differ from a freshly created one, so a failed load that reset it would
  // be noticed.
  AddMissionUnit(doc, kCategoryShip, 2000, 1200);
  SetMissionName(doc, "Work in progress");
  const size_t units = doc.units.size();
  gBeeps = 0;
  // The colon path reaches the file written under Missions in the temporary folder, which
  // therefore has to outlive the loads.
  EXPECT_FALSE(LoadMissionFile(doc, "TALVOR:MISSIONS:cut.msn"));
  EXPECT_EQ(gBeeps, 1);
  EXPECT_EQ(doc.units.size(), units);
  EXPECT_STREQ(doc.name, "Work in progress");
  EXPECT_EQ(gEditorMission, &doc);
  EXPECT_NE(gTargetMarkerUnit, nullptr);

  ASSERT_TRUE(LoadMissionFile(doc, "TALVOR:MISSIONS:full.msn"));
  EXPECT_EQ(doc.units.size(), full.units.size());
  EXPECT_STREQ(doc.name, "Operation Full Deck");
  EXPECT_EQ(doc.modified, 0);
  // The document owns its units, so loading replaces them and the marker pointer must be set again
  // to a unit of the new list.
  ASSERT_NE(gTargetMarkerUnit, nullptr);
  EXPECT_EQ(gTargetMarkerUnit->id, kTargetMarkerId);
  EXPECT_EQ(GetTargetPlace(gTargetMarkerUnit), 19u);
  // Targets count their items after a load too.
  EXPECT_EQ(CountObjectiveItems(doc, 0), CountObjectiveItems(full, 0));
  EXPECT_NE(std::string(gSettings.lastMissionPath).find("full.msn"), std::string::npos);

  // A file without a marker leaves none (not a dangling one).
  MissionDocument empty;
  ASSERT_TRUE(BuildSampleMission(SampleMission::Empty, &empty));
  ASSERT_TRUE(folder.WriteFile("Missions/empty.msn", Bytes(EncodeMissionFile(empty))));
  ASSERT_TRUE(LoadMissionFile(doc, "TALVOR:MISSIONS:empty.msn"));
  EXPECT_TRUE(doc.units.empty());
  EXPECT_EQ(gTargetMarkerUnit, nullptr);
  SetTargetArea(doc, 20);  // no marker to move: nothing happens to any unit
  EXPECT_EQ(doc.targetArea, 20u);
}

}  // namespace
