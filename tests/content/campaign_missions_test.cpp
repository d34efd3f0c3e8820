// The 28 missions of the career's campaign in the game folder's archive: each loads as a flight
// loads its units, with every unit of its table and of the theatre created and standing where
// its kind belongs (vehicles, sites and buildings on land, ships on the water, aircraft in the
// air or on an airfield), and runs 2,000 steps of the simulation headless with them; and the
// campaign's table (data/missions/campaign.md) agrees with the mission texts, the strings file,
// the notes and the debriefing texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "graphics/object_database.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "graphics/world_scene.h"
#include "mission_text.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"
#include "sim/unit_commands.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

namespace {

class Campaign : public fixtures::GameArchiveTest {};

// The campaign: mission m is mission k of stage s, its table PDB(200 + m); the header
// pictures of the shell show night for m = 6, 7, 10, 12, 13, 20, 24 and the day over the sea for
// m = 21..23 and 25..28, and the missions fly at those times and start over the sea.
struct CampaignMission {
  int m, stage, k, table;
  bool night, sea;
};
constexpr CampaignMission kCampaign[] = {
    {1, 1, 1, 201, false, false},  {2, 1, 2, 202, false, false},  {3, 1, 3, 203, false, false},
    {4, 1, 4, 204, false, false},  {5, 2, 1, 205, false, false},  {6, 2, 2, 206, true, false},
    {7, 2, 3, 207, true, false},   {8, 2, 4, 208, false, false},  {9, 3, 1, 209, false, false},
    {10, 3, 2, 210, true, false},  {11, 3, 3, 211, false, false}, {12, 3, 4, 212, true, false},
    {13, 4, 1, 213, true, false},  {14, 4, 2, 214, false, false}, {15, 4, 3, 215, false, false},
    {16, 4, 4, 216, false, false}, {17, 5, 1, 217, false, false}, {18, 5, 2, 218, false, false},
    {19, 5, 3, 219, false, false}, {20, 5, 4, 220, true, false},  {21, 6, 1, 221, false, true},
    {22, 6, 2, 222, false, true},  {23, 6, 3, 223, false, true},  {24, 6, 4, 224, true, false},
    {25, 7, 1, 225, false, true},  {26, 7, 2, 226, false, true},  {27, 7, 3, 227, false, true},
    {28, 7, 4, 228, false, true},
};
constexpr int32_t kSteps = 2000;
constexpr int32_t kFoot = 120;

bool IsOneOf(uint32_t kind, std::initializer_list<const char*> codes) {
  for (const char* c : codes) {
    if (kind == (uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
                 uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3])))) {
      return true;
    }
  }
  return false;
}

bool IsLandKind(uint32_t kind) {
  return IsOneOf(
      kind, {"DIAB", "TRAN", "HUMV", "JEEP", "MTLB", "BT60", "T72A", "M1A1", "ZS23", "SAM1", "SAM2",
             "SAM3", "SAM4", "SAM5", "SAMS", "GRAL", "SS1C", "AAAS", "BLDG", "FLOW", "TOWR"});
}
bool IsWaterKind(uint32_t kind) {
  return IsOneOf(kind, {"HOSP", "ASLT", "BSHP", "BOAT", "HOVR", "TNKR"});
}
bool IsAircraftKind(uint32_t kind) {
  return IsOneOf(
      kind, {"SV41", "F16C", "F14D", "SU27", "A10A", "F111", "MG27", "MG23", "MG21", "F117", "DRNE",
             "AWAC", "C5BA", "B52G", "TU20", "DC10", "B727", "E2CA", "B2AA"});
}
bool IsRotorcraftKind(uint32_t kind) { return IsOneOf(kind, {"UH60", "MI24", "CH47", "AV8B"}); }

// The airbases of the theatre (feet): an aircraft that starts on the ground stands on one.
constexpr int32_t kAirbases[][2] = {{61583, 255364},   {-233232, 164820}, {-203054, 55584},
                                    {-236235, 566845}, {-363750, 202284}, {-183962, 293600},
                                    {36466, 393953}};
bool OnAnAirfield(const Vector3& p) {
  for (const auto& b : kAirbases) {
    if (std::abs(p.x - b[0] * kFoot) < 5000 * kFoot &&
        std::abs(p.z - b[1] * kFoot) < 5000 * kFoot) {
      return true;
    }
  }
  return false;
}

std::string UnitName(const UnitRecord& u) {
  char name[8];
  FormatUnitName(u.kind, u.number, name);
  return name;
}

// Where a unit's object stands: on land, on the water, in the air. Empty when it stands right.
std::string Misplaced(const UnitRecord& u, bool atStart) {
  const Model* m = u.object;
  if (m == nullptr) return "";
  const Vector3 p = m->position;
  const int32_t ground = GetTerrainHeightUnderPoint(p);
  const bool water = gHeightQueryRawHeight < 0;
  const std::string at = " at (" + std::to_string(p.x / kFoot) + ", " +
                         std::to_string(p.y / kFoot) + ", " + std::to_string(p.z / kFoot) +
                         ") ft, ground " + std::to_string(ground / kFoot) + " ft";
  if (IsLandKind(u.kind) && water) return "stands in the water" + at;
  if (IsWaterKind(u.kind) && !water) return "sails on land" + at;
  if (IsAircraftKind(u.kind)) {
    if (u.flags & kUnitAirborne) {
      if (p.y < ground + (atStart ? 300 : 0) * kFoot) return "flies in the ground" + at;
    } else if (atStart && !OnAnAirfield(p)) {
      return "stands on the ground away from any airfield" + at;
    }
  }
  // A rotorcraft standing on the ground finds its ground at its first step.
  if (IsRotorcraftKind(u.kind) && (!atStart || (u.flags & kUnitAirborne)) &&
      p.y < ground - 50 * kFoot) {
    return "is in the ground" + at;
  }
  if ((IsLandKind(u.kind) || IsWaterKind(u.kind)) && p.y < ground - 60 * kFoot) {
    return "is buried" + at;
  }
  return "";
}

TEST_F(Campaign, EachMissionLoadsAndRuns2000StepsWithItsUnits) {
  ASSERT_TRUE(LoadTrigTables(1));
  for (const CampaignMission& c : kCampaign) {
    SCOPED_TRACE("campaign mission " + std::to_string(c.m) + " (PDB" + std::to_string(c.table) +
                 ")");
    gSimFlightLink = SimFlightLink{};
    ASSERT_EQ(LoadTerrainMap(2), 1);
    ASSERT_NE(LoadStoresObjects(), 0);
    ASSERT_NE(LoadMissionUnits(c.table - 200, 2, 1), 0)
        << "the unit \"" << gFailingUnitName << "\" could not be created";
    EXPECT_STREQ(gFailingUnitName, "");
    ASSERT_NE(gPlayerAircraft, nullptr);
    // The mission's night or day is the header pictures' sky.
    int16_t sun[3];
    SunDirectionAt(int32_t(gUnitTable->hour) * 3600 + int32_t(gUnitTable->minute) * 60, sun);
    EXPECT_EQ(sun[1] < 0, c.night) << gUnitTable->hour << ":" << gUnitTable->minute;

    // Every unit of the table and of the theatre was created (the theatre's gun and missile sites
    // too: the mission leaves them their guns), and stands where its kind belongs.
    int32_t gunSites = 0, missileSites = 0;
    const UnitRecord* player = nullptr;
    for (int32_t i = 0; i < gUnitCount; ++i) {
      const UnitRecord& u = gUnitTable->units[i];
      SCOPED_TRACE(UnitName(u));
      EXPECT_TRUE(u.created);
      gunSites += IsOneOf(u.kind, {"AAAS"}) ? 1 : 0;
      missileSites += IsOneOf(u.kind, {"SAMS"}) ? 1 : 0;
      if (IsOneOf(u.kind, {"SV41"}) && u.number == 0) player = &u;
      EXPECT_EQ(Misplaced(u, true), "");
    }
    EXPECT_EQ(gunSites, 6);
    EXPECT_EQ(missileSites, 3);
    // The player starts in the air; over the sea where the header shows the sea.
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->object, nullptr);
    EXPECT_TRUE(player->flags & kUnitAirborne);
    GetTerrainHeightUnderPoint(player->object->position);
    if (c.sea) {
      EXPECT_LT(gHeightQueryRawHeight, 0) << "the flight starts over land";
    }

    for (int32_t step = 0; step < kSteps; ++step) StepSimulation();
    EXPECT_EQ(gSimStep, uint32_t(kSteps));
    // What still stands or moves is still where its kind belongs.
    for (int32_t i = 0; i < gUnitCount; ++i) {
      const UnitRecord& u = gUnitTable->units[i];
      if (u.object == nullptr || (u.object->flags & kModelInactive)) continue;
      SCOPED_TRACE(UnitName(u));
      EXPECT_EQ(Misplaced(u, false), "") << "after " << kSteps << " steps";
    }
    DestroyAllUnits();
    UnloadAllObjectData();
    if (HasFatalFailure()) break;
  }
  FreeTrigTables();
}

// The player's kills count as what they are: the root group (the unit's class) of an enemy unit
// is never one of the friendly groups 16..47, whose destruction by the player brings a court
// martial, and every friendly unit but the player has one of them (its model's own class would
// count it as an enemy kill; the theatre's structures already stand in group 16).
TEST_F(Campaign, EnemiesCountAsKillsAndFriendsAsFriends) {
  std::vector<int> tables;
  for (const CampaignMission& c : kCampaign) tables.push_back(c.table);
  static UnitTable table;
  for (int number : tables) {
    const std::string member = "PDB" + std::to_string(number);
    SCOPED_TRACE(member);
    auto* bytes = static_cast<uint8_t*>(LoadArchiveMember(member.c_str()));
    ASSERT_NE(bytes, nullptr);
    ASSERT_TRUE(DecodeUnitTable(bytes, kUnitTableBytes, &table));
    FreeBlock(bytes);
    for (const UnitRecord& u : table.units) {
      if (u.kind == 0) break;
      SCOPED_TRACE(UnitName(u));
      int side = -1, cls = -1;
      for (int32_t p = 0; p + 1 < kUnitCommandBytes && IsStartOpcode(u.commands[p]);
           p += UnitInstructionLength(u.commands[p])) {
        if (u.commands[p] == 0x0d) side = u.commands[p + 1];
        if (u.commands[p] == 0x0c) cls = u.commands[p + 1];
      }
      const bool friendlyGroup = cls >= 16 && cls <= 47;
      if (side == 0) {
        EXPECT_FALSE(friendlyGroup) << "class " << cls;
      }
      const bool player = IsOneOf(u.kind, {"SV41"}) && u.number == 0;
      const bool structure = IsOneOf(u.kind, {"BLDG", "FLOW", "TOWR", "CARR"});
      if (side > 0 && !player && !(structure && cls < 0)) {
        EXPECT_TRUE(friendlyGroup) << "class " << cls;
      }
    }
  }
}

// ---- the campaign table ------------------------------------------------------------------

std::string SourceFolder() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../../data/missions/";
}

std::string ReadFile(const std::string& path, bool* found = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (found) *found = bool(in);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  const size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The rows of the Markdown table of campaign.md, each cell trimmed, the header and the rule
// left out.
std::vector<std::vector<std::string>> TableRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  bool header = true;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] != '|') {
      continue;
    }
    std::vector<std::string> cells;
    size_t p = 1;
    for (size_t q; (q = line.find('|', p)) != std::string::npos; p = q + 1)
      cells.push_back(Trim(line.substr(p, q - p)));
    if (header) {
      header = false;
      continue;
    }
    if (!cells.empty() && cells[0].find("---") != std::string::npos) continue;
    rows.push_back(cells);
  }
  return rows;
}

// The success points a mission can gather: the scores of its units (worth) and the success
// instructions of their programs.
int32_t SuccessPointsOnOffer(const UnitTable& table) {
  int32_t points = 0;
  for (const UnitRecord& u : table.units) {
    if (u.kind == 0) break;
    for (int32_t p = 0; p < kUnitCommandBytes && u.commands[p] != 0;) {
      if (!CheckUnitInstruction(u.commands, p)) break;
      if (u.commands[p] == 0x17 || u.commands[p] == 0x3c) points += u.commands[p + 1];
      p += UnitInstructionLength(u.commands[p]);
    }
  }
  return points;
}

// A loadout code the loadout screen allows: ten store letters, the gun "U" sixth, and
// at each of the nine stations (6..9 mirror 4..1) an empty "A" or a store of the station's mask,
// one bit per row of the store table in the order of the launcher's mask-bit table.
bool LoadoutFits(const std::string& code) {
  static const uint32_t kStationMasks[5] = {0x3, 0x1FFFD, 0x37FB1, 0x40009, 0x26C01};
  static const std::string kRowLetters = "?BCDEFOIKMGJLHNPTQS";  // bit 1 = B .. bit 18 = S
  if (code.size() != 10 || code[5] != 'U') return false;
  for (int station = 1; station <= 9; ++station) {
    const char c = code[size_t(station <= 5 ? station - 1 : station)];
    if (c == 'A') continue;
    const size_t bit = kRowLetters.find(c);
    if (bit == std::string::npos || bit == 0) return false;
    const uint32_t mask = kStationMasks[station <= 5 ? station - 1 : 10 - station - 1];
    if (!(mask & (1u << bit))) return false;
  }
  return true;
}

// The length of a text the shell reads as text: each line feed becomes CR LF.
size_t ShellLength(const std::string& text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i)
    n += text[i] == '\n' && (i == 0 || text[i - 1] != '\r') ? 2 : 1;
  return n;
}

TEST_F(Campaign, TheTableAgreesWithTheMissionsAndTheirTexts) {
  bool found = false;
  const std::vector<std::vector<std::string>> rows =
      TableRows(ReadFile(SourceFolder() + "campaign.md", &found));
  ASSERT_TRUE(found) << SourceFolder() << "campaign.md";
  ASSERT_EQ(rows.size(), std::size(kCampaign));
  std::vector<std::string> strings;
  {
    std::istringstream in(ReadFile("TEXT/strings.txt"));
    for (std::string line; std::getline(in, line);) strings.push_back(line);
  }
  ASSERT_GE(strings.size(), 78u);
  std::set<std::string> titles;
  std::map<int, std::vector<int32_t>> skills;  // the enemy units' skills, by stage
  for (size_t i = 0; i < rows.size(); ++i) {
    const CampaignMission& c = kCampaign[i];
    const std::vector<std::string>& row = rows[i];
    SCOPED_TRACE("campaign mission " + std::to_string(c.m));
    // | m | stage | table | mission text | time | sky | title | goal | lost when | stores |
    ASSERT_EQ(row.size(), 10u);
    EXPECT_EQ(row[0], std::to_string(c.m));
    EXPECT_EQ(row[1], std::to_string(c.stage) + "." + std::to_string(c.k));
    EXPECT_EQ(row[2], "PDB" + std::to_string(c.table));
    char source[16];
    std::snprintf(source, sizeof source, "career%02d.txt", c.m);
    EXPECT_EQ(row[3], source);
    EXPECT_EQ(row[5], c.night ? "night" : c.sea ? "day, sea" : "day, land");
    EXPECT_FALSE(row[7].empty());
    EXPECT_FALSE(row[8].empty());
    EXPECT_TRUE(LoadoutFits(row[9])) << row[9];

    // The mission text assembles into the archive's table, with its briefing texts.
    const std::string text = ReadFile(SourceFolder() + source, &found);
    ASSERT_TRUE(found) << source;
    static UnitTable fromText;
    MissionBriefing briefing;
    std::string error;
    ASSERT_TRUE(AssembleMissionText(text, &fromText, &error, &briefing)) << error;
    const std::string member = "PDB" + std::to_string(c.table);
    ASSERT_EQ(GetArchiveMemberSize(member.c_str()), kUnitTableBytes) << member;
    auto* bytes = static_cast<uint8_t*>(LoadArchiveMember(member.c_str()));
    ASSERT_NE(bytes, nullptr);
    static UnitTable stored;
    ASSERT_TRUE(DecodeUnitTable(bytes, kUnitTableBytes, &stored));
    FreeBlock(bytes);
    EXPECT_EQ(std::memcmp(&stored.units, &fromText.units, sizeof stored.units), 0);
    char time[16];
    std::snprintf(time, sizeof time, "%02u:%02u", unsigned(stored.hour), unsigned(stored.minute));
    EXPECT_EQ(row[4], time);
    EXPECT_EQ(briefing.title, row[6]);
    EXPECT_TRUE(titles.insert(briefing.title).second) << "two missions called " << briefing.title;
    EXPECT_FALSE(briefing.place.empty());
    EXPECT_FALSE(briefing.target.empty());
    EXPECT_GE(briefing.text.size(), 200u);
    // The strings file names the mission (lines 51..78) as its text does.
    EXPECT_EQ(strings[size_t(50 + c.m - 1)], briefing.title);
    // The mission can be won, and the player's stores are the pilot's own (the loadout screen's).
    EXPECT_GE(SuccessPointsOnOffer(stored), 100);
    for (const UnitRecord& u : stored.units) {
      if (u.kind == 0) break;
      bool enemy = false;
      int32_t skill = -1;
      for (int32_t p = 0; p + 1 < kUnitCommandBytes && IsStartOpcode(u.commands[p]);
           p += UnitInstructionLength(u.commands[p])) {
        if (u.commands[p] == 0x0d) enemy = u.commands[p + 1] == 0;
        if (u.commands[p] == 0x0f) skill = u.commands[p + 1];
      }
      if (enemy && skill >= 0) skills[c.stage].push_back(skill);
    }
    for (int32_t p = 0; p < kUnitCommandBytes && IsStartOpcode(stored.units[0].commands[p]);
         p += UnitInstructionLength(stored.units[0].commands[p])) {
      EXPECT_NE(stored.units[0].commands[p], 0x0e) << "the player's unit sets a loadout";
    }

    // The notes of page 3 of the briefing, and the outcome texts of the debriefing.
    char name[40];
    std::snprintf(name, sizeof name, c.m < 10 ? "Notes/notes20%d.txt" : "Notes/notes2%d.txt", c.m);
    const std::string notes = ReadFile(name, &found);
    EXPECT_TRUE(found) << name;
    EXPECT_GE(notes.size(), 100u) << name;
    EXPECT_LE(ShellLength(notes), 999u) << name;
    for (const char* outcome : {"s", "f"}) {
      std::snprintf(name, sizeof name, "TEXT/dbfm%d%s.txt", c.m, outcome);
      const std::string slot = ReadFile(name, &found);
      EXPECT_TRUE(found) << name;
      EXPECT_FALSE(slot.empty()) << name;
      EXPECT_LE(ShellLength(slot), 99u) << name;
    }
  }
  // The stages grow harder: the enemy's mean skill rises from stage to stage.
  double previous = 0;
  for (const auto& [stage, list] : skills) {
    double mean = 0;
    for (int32_t s : list) mean += s;
    mean /= double(list.size());
    EXPECT_GT(mean, previous) << "stage " << stage;
    previous = mean;
  }
  EXPECT_EQ(skills.size(), 7u);
}

}  // namespace
