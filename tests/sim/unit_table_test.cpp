#include "sim/unit_table.h"

#include <gtest/gtest.h>

#include <climits>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/archive_fixture.h"
#include "fixtures/db3d_fixture.h"
#include "fixtures/temp_folder.h"
#include "graphics/object_database.h"
#include "mission_text.h"
#include "platform/archive.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "sim/kinds.h"

namespace {

constexpr uint32_t kSV41 = MakeKindCode("SV41");
constexpr uint32_t kF16C = MakeKindCode("F16C");
// The kind of the aircraft that fill the tables of the load tests: the type whose database the
// game folder always has (the load gives these units their models when the aircraft are built).
constexpr uint32_t kAircraft = kSV41;

UnitRecord Unit(uint32_t kind, int16_t number, uint32_t appearance = 0) {
  UnitRecord u{};
  u.kind = kind;
  u.number = number;
  u.appearance = appearance;
  return u;
}

std::vector<uint8_t> Encoded(const UnitTable& table) {
  std::vector<uint8_t> bytes(kUnitTableBytes);
  EXPECT_TRUE(EncodeUnitTable(table, bytes.data(), bytes.size()));
  return bytes;
}

// The members of the generated game archive that the unit kinds load while they are created
// (aircraft type databases, stores, effects), read once; without the game folder, none. Terrain,
// unit tables and the theatre and mission databases are the tests' own.
const std::vector<std::pair<std::string, std::vector<uint8_t>>>& GameContentMembers() {
  static const auto members = [] {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> result;
    const char* folder = std::getenv("VESKA_GAME_DIR");
    const std::string game = folder && *folder ? folder : VESKA_GAME_FOLDER;
    char previous[4096];
    if (getcwd(previous, sizeof previous) == nullptr || chdir(game.c_str()) != 0) return result;
    if (OpenArchive("VeskaDemo.Dat")) {
      for (uint32_t i = 0; i < gArchiveDirectory->count; ++i) {
        char name[kArchiveNameLength + 1] = {};
        std::memcpy(name, gArchiveDirectory->entries[i].name, kArchiveNameLength);
        const std::string n = name;
        bool own = n == "SIN" || n == "TAN" || n == "ATAN";
        for (const char* prefix : {"TTM", "TTC", "PDB", "TDB", "MDB"}) {
          if (n.rfind(prefix, 0) == 0) own = true;
        }
        if (own) continue;
        const uint32_t size = GetArchiveMemberSize(name);
        auto* bytes = static_cast<uint8_t*>(LoadArchiveMember(name));
        if (bytes) result.emplace_back(n, std::vector<uint8_t>(bytes, bytes + size));
        FreeBlock(bytes);
      }
      CloseArchive();
    }
    if (chdir(previous) != 0) result.clear();
    return result;
  }();
  return members;
}

// A game folder with an archive holding the trigonometric tables, the unit table of training
// mission 1 and the databases of theatre 0 and that mission, opened for the test's life.
class MissionArchive {
 public:
  explicit MissionArchive(const UnitTable* table, bool theatreDatabase = true,
                          bool missionDatabase = true)
      : MissionArchive(table ? Encoded(*table) : std::vector<uint8_t>{},
                       theatreDatabase ? EmptyMissionDatabase() : std::vector<uint8_t>{},
                       missionDatabase) {}
  // The unit-table member and the theatre database as given (empty: left out).
  MissionArchive(const std::vector<uint8_t>& unitMember, const std::vector<uint8_t>& theatre,
                 bool missionDatabase = true) {
    const auto& content = GameContentMembers();
    ArchiveWriter writer = fixtures::TrigArchiveWriter();
    std::string error;
    for (const auto& [name, bytes] : content) {
      EXPECT_TRUE(writer.Add(name, bytes, &error)) << error;
    }
    if (!unitMember.empty()) {
      EXPECT_TRUE(writer.Add("PDB001", unitMember, &error)) << error;
    }
    if (!theatre.empty()) {
      EXPECT_TRUE(writer.Add("TDB000", theatre, &error)) << error;
    }
    if (missionDatabase) {
      EXPECT_TRUE(writer.Add("MDB001", EmptyMissionDatabase(), &error)) << error;
    }
    EXPECT_TRUE(writer.WriteFile("game.dat", &error)) << error;
    EXPECT_TRUE(OpenArchive("game.dat"));
    EXPECT_TRUE(LoadTrigTables(77));
    gMissionSuccessPoints = 0;
    gMissionFailurePoints = 0;
    gSimFlightLink = SimFlightLink{};
  }
  ~MissionArchive() {
    DestroyAllUnits();
    UnloadAllObjectData();
    FreeTrigTables();
    CloseArchive();
    gSimFlightLink = SimFlightLink{};
  }

 private:
  fixtures::TempFolder folder_;
};

// The 100 appearance draws a load with the trigonometric seed 77 makes.
std::vector<int16_t> AppearanceDraws() {
  const uint32_t saved = gRandomSeed;
  gRandomSeed = 77;
  std::vector<int16_t> draws;
  for (int i = 0; i < kUnitTableRecords; ++i) draws.push_back(SimRandomInRange(1, 100));
  gRandomSeed = saved;
  return draws;
}

TEST(UnitTableCodec, StoredSizesAndFieldPlaces) {
  UnitTable table{};
  table.hour = 0x0102;
  table.minute = 0x0304;
  table.skyFlag = 0x0506;
  table.visibility = 0x0708;
  UnitRecord& u = table.units[1];
  u = Unit(kSV41, -2, 0xA1B2C3D4);
  u.flags = 0x8001;
  u.commandPosition = 200;
  for (int i = 0; i < kUnitCommandBytes; ++i) u.commands[i] = uint8_t(i + 1);
  u.waypoints[0] = {0x11223344, -1, 7};
  u.waypoints[23] = {INT32_MIN, INT32_MAX, 0};

  const std::vector<uint8_t> bytes = Encoded(table);
  ASSERT_EQ(kUnitTableBytes, 51408u);
  ASSERT_EQ(kUnitRecordBytes, 514u);
  EXPECT_EQ(LoadBE16(&bytes[0]), 0x0102);
  EXPECT_EQ(LoadBE16(&bytes[6]), 0x0708);
  const uint8_t* r = &bytes[kUnitTableHeadBytes + kUnitRecordBytes];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r), 4), "SV41");
  EXPECT_EQ(LoadBE16(r + 4), 0xFFFE);
  EXPECT_EQ(LoadBE16(r + 6), 0x8001);
  EXPECT_EQ(r[8], 200);
  EXPECT_EQ(r[9], 1);
  EXPECT_EQ(r[209], 201);
  EXPECT_EQ(LoadBE32(r + 210), 0x11223344u);
  EXPECT_EQ(LoadBE32(r + 210 + 23 * 12), 0x80000000u);
  EXPECT_EQ(LoadBE32(r + 510), 0xA1B2C3D4u);

  UnitTable back{};
  ASSERT_TRUE(DecodeUnitTable(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back.hour, table.hour);
  EXPECT_EQ(back.skyFlag, table.skyFlag);
  const UnitRecord& b = back.units[1];
  EXPECT_EQ(b.kind, u.kind);
  EXPECT_EQ(b.number, -2);
  EXPECT_EQ(b.flags, u.flags);
  EXPECT_EQ(b.commandPosition, 200);
  EXPECT_EQ(0, std::memcmp(b.commands, u.commands, sizeof u.commands));
  EXPECT_EQ(b.waypoints[23].x, INT32_MIN);
  EXPECT_EQ(b.waypoints[23].y, INT32_MAX);
  EXPECT_EQ(b.appearance, 0xA1B2C3D4u);
  EXPECT_EQ(Encoded(back), bytes);
}

TEST(UnitTableCodec, RunTimeWordsAreNeitherWrittenNorTrusted) {
  UnitRecord u = Unit(kSV41, 3, 50);
  int dummy = 0;
  u.think = AircraftThink;
  u.hit = AircraftHit;
  u.object = reinterpret_cast<Model*>(&dummy);
  u.state = &dummy;
  u.created = true;
  uint8_t bytes[kUnitRecordBytes];
  ASSERT_TRUE(EncodeUnitRecord(u, bytes, sizeof bytes));
  for (size_t i = 498; i < 510; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(LoadBE32(bytes + 510), 50u);

  std::memset(bytes + 498, 0xEE, 12);  // garbage handler and object words in a file
  UnitRecord back;
  ASSERT_TRUE(DecodeUnitRecord(bytes, sizeof bytes, &back));
  EXPECT_EQ(back.think, nullptr);
  EXPECT_EQ(back.hit, nullptr);
  EXPECT_EQ(back.object, nullptr);
  EXPECT_EQ(back.state, nullptr);
  EXPECT_FALSE(back.created);
  EXPECT_EQ(back.appearance, 50u);
}

TEST(UnitTableCodec, ShortInputAndOutputAreRefused) {
  UnitTable table{};
  table.units[0] = Unit(kSV41, 0);
  std::vector<uint8_t> bytes = Encoded(table);
  UnitTable back{};
  back.hour = 9;
  EXPECT_FALSE(DecodeUnitTable(bytes.data(), bytes.size() - 1, &back));
  EXPECT_EQ(back.hour, 0);
  EXPECT_EQ(back.units[0].kind, 0u);
  EXPECT_FALSE(DecodeUnitTable(nullptr, 0, &back));
  EXPECT_FALSE(EncodeUnitTable(table, bytes.data(), bytes.size() - 1));
  UnitRecord r;
  EXPECT_FALSE(DecodeUnitRecord(bytes.data(), kUnitRecordBytes - 1, &r));
  EXPECT_FALSE(EncodeUnitRecord(table.units[0], bytes.data(), kUnitRecordBytes - 1));
}

TEST(UnitName, FixedShapeForAnyNumber) {
  struct Case { uint32_t kind; int16_t number; const char* name; };
  const Case cases[] = {
      {kSV41, 0, "SV41-00"}, {kF16C, 7, "F16C-07"}, {MakeKindCode("MG33"), 99, "MG33-99"},
      {kSV41, 123, "SV41-23"}, {kSV41, -1, "SV41-99"},
  };
  for (const Case& c : cases) {
    char name[8];
    FormatUnitName(c.kind, c.number, name);
    EXPECT_STREQ(name, c.name);
  }
}

// The step generator runs twice per step; its outputs are the states shifted right 8 as signed
// values.
TEST(StepSimulation, GeneratorSequenceClockAndStep) {
  struct Case { uint32_t seed; uint32_t state1, state2, state3; int32_t r1, r2; };
  const Case cases[] = {
      // r1, r2 are the outputs of the first step; state1..3 the state after steps 1..3.
      {1, 0x967eb0e7u, 0xc46b9b3du, 0x95fb7483u, 4310654, -6914384},
      {0x80000000u, 0x53dc167eu, 0, 0, -8388560, 5495830},
  };
  for (const Case& c : cases) {
    UnitTable* saved = gUnitTable;
    gUnitTable = nullptr;
    gSimStep = 0;
    gStepRandomState = c.seed;
    ResetTimeOfDay(10, 0, 0);
    StepSimulation();
    EXPECT_EQ(gStepRandomState, c.state1);
    EXPECT_EQ(gStepRandom1, c.r1);
    EXPECT_EQ(gStepRandom2, c.r2);
    EXPECT_EQ(gSimStep, 1u);
    EXPECT_EQ(gClockElapsedTicks, 3u);
    if (c.state2) {
      StepSimulation();
      EXPECT_EQ(gStepRandomState, c.state2);
      StepSimulation();
      EXPECT_EQ(gStepRandomState, c.state3);
      EXPECT_EQ(gClockElapsedTicks, 9u);
    }
    gUnitTable = saved;
  }
}

int gThinkOrder[kUnitTableRecords];
int gThinkCalls = 0;
void RecordingThink(UnitRecord* unit) { gThinkOrder[gThinkCalls++] = unit->number; }

TEST(StepSimulation, ThinksEveryUnitWithAHandlerInTableOrder) {
  UnitTable table{};
  for (int i = 0; i < kUnitTableRecords; ++i) table.units[i].number = int16_t(i);
  for (int i : {90, 3, 41, 0}) table.units[i].think = RecordingThink;
  gUnitTable = &table;
  gThinkCalls = 0;
  StepSimulation();
  gUnitTable = nullptr;
  ASSERT_EQ(gThinkCalls, 4);
  EXPECT_EQ(gThinkOrder[0], 0);
  EXPECT_EQ(gThinkOrder[1], 3);
  EXPECT_EQ(gThinkOrder[2], 41);
  EXPECT_EQ(gThinkOrder[3], 90);
}

void TracksThePlayer(UnitRecord* unit) { unit->flags |= kUnitTracksPlayer; }

TEST(StepSimulation, ThreatFlagsLastOneStepUnlessTheThinkSetsThemAgain) {
  UnitTable table{};
  const uint16_t threat = kUnitMissileAtPlayer | kUnitTracksPlayer;
  table.units[5].flags = threat | kUnitEnemy | kUnitRadarEmitting;
  table.units[6].flags = threat | kUnitEnemy;
  table.units[6].think = TracksThePlayer;
  gUnitTable = &table;
  StepSimulation();
  gUnitTable = nullptr;
  EXPECT_EQ(table.units[5].flags, kUnitEnemy | kUnitRadarEmitting);
  EXPECT_EQ(table.units[6].flags, kUnitEnemy | kUnitTracksPlayer);
}

// A table of units with models for the look-ups.
class UnitsWithModels : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = UnitTable{};
    gUnitTable = &table_;
  }
  void TearDown() override {
    gUnitTable = nullptr;
    gWingman1 = nullptr;
    gWingman2 = nullptr;
  }
  Model* Place(int index, uint32_t kind, int16_t number, uint16_t flags = 0, bool linked = true) {
    UnitRecord& u = table_.units[index];
    u = Unit(kind, number);
    u.flags = flags;
    u.state = &states_[index];
    models_[index] = Model{};
    models_[index].unit = linked ? &u : nullptr;
    u.object = &models_[index];
    return u.object;
  }
  UnitTable table_;
  Model models_[kUnitTableRecords];
  int states_[kUnitTableRecords];
};

TEST_F(UnitsWithModels, FindNextUnitWithFlagsWalksDownFromTheCursor) {
  Model* a = Place(2, kSV41, 0, kUnitFriendly | kUnitAirborne);
  Model* b = Place(50, kF16C, 1, kUnitEnemy | kUnitAirborne);
  Place(60, kF16C, 2, kUnitEnemy);
  table_.units[60].object = nullptr;  // a unit without a model is never returned
  Model* d = Place(99, kF16C, 3, kUnitEnemy | kUnitSurface);

  int16_t cursor = 100;
  EXPECT_EQ(FindNextUnitWithFlags(&cursor, 0), d);
  EXPECT_EQ(cursor, 99);
  EXPECT_EQ(FindNextUnitWithFlags(&cursor, 0), b);
  EXPECT_EQ(FindNextUnitWithFlags(&cursor, 0), a);
  EXPECT_EQ(FindNextUnitWithFlags(&cursor, 0), nullptr);
  EXPECT_EQ(cursor, -1);
  EXPECT_EQ(FindNextUnitWithFlags(&cursor, 0), nullptr);  // negative: reset, nothing returned
  EXPECT_EQ(cursor, 100);

  struct Case { int16_t start; uint16_t mask; Model* first; int16_t after; };
  const Case cases[] = {
      {100, kUnitAirborne, b, 50},
      {100, kUnitEnemy | kUnitAirborne, b, 50},
      {150, kUnitEnemy, d, 99},
      {50, kUnitAirborne, a, 2},
      {2, kUnitAirborne, nullptr, -1},
      {100, kUnitFriendly | kUnitEnemy, nullptr, -1},
  };
  for (const Case& c : cases) {
    cursor = c.start;
    EXPECT_EQ(FindNextUnitWithFlags(&cursor, c.mask), c.first) << c.start << " " << c.mask;
    EXPECT_EQ(cursor, c.after);
  }
}

TEST_F(UnitsWithModels, FindUnitObjectByNameMatchesKindAndDigits) {
  Model* first = Place(4, kF16C, 7);
  Place(9, kF16C, 7);
  Model* other = Place(10, MakeKindCode("SAM1"), 12);
  struct Case { const char* name; Model* found; };
  const Case cases[] = {
      {"F16C-07", first}, {"SAM1-12", other}, {"F16C-08", nullptr}, {"SU27-07", nullptr},
      {"F16C-0", nullptr}, {"F16C-0x", nullptr}, {"", nullptr}, {"f16c-07", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(FindUnitObjectByName(c.name), c.found) << c.name;
  EXPECT_EQ(FindUnitObjectByName(nullptr), nullptr);
}

TEST_F(UnitsWithModels, WingmenAreTheLowestTwoNumbersOneToNine) {
  Place(0, kSV41, 0);
  Place(1, kSV41, 7);
  Place(2, kSV41, 5);
  Place(3, kSV41, 3);
  FindPlayerStartUnits();
  EXPECT_EQ(gWingman1, reinterpret_cast<AircraftState*>(&states_[3]));
  EXPECT_EQ(gWingman2, reinterpret_cast<AircraftState*>(&states_[2]));
}

TEST_F(UnitsWithModels, WingmanSearchStopsAtAnObjectWithoutUnit) {
  Place(1, kSV41, 2);
  Place(2, kSV41, 4, 0, false);
  Place(3, kSV41, 6);
  FindPlayerStartUnits();
  EXPECT_EQ(gWingman1, reinterpret_cast<AircraftState*>(&states_[1]));
  EXPECT_EQ(gWingman2, nullptr);
}

int PopCount(uint32_t v) { return __builtin_popcount(v); }

TEST(RandomBitPattern, LevelsAndClamps) {
  const uint32_t savedStep = gSimStep;
  // Negative generator outputs must still pick entries of the tables.
  for (int32_t r : {-0x7FFFFFFF, -65536 * 31, 0, 0x12345678}) {
    gStepRandom1 = r;
    gStepRandom2 = -r;
    gSimStep = 5;
    EXPECT_EQ(RandomBitPattern(-3), 0u);
    EXPECT_EQ(RandomBitPattern(0), 0u);
    EXPECT_EQ(RandomBitPattern(8), 0xFFFFFFFFu);
    EXPECT_EQ(RandomBitPattern(9), 0xFFFFFFFFu);
    // Bits per byte: exactly the level for 1, 2 and 4; unions of two bytes above that.
    struct Case { int level; int minBits, maxBits; };
    const Case cases[] = {{1, 4, 4}, {2, 8, 8}, {3, 9, 12}, {4, 16, 16},
                          {5, 12, 24}, {6, 16, 28}, {7, 16, 32}};
    for (const Case& c : cases) {
      const uint32_t m = RandomBitPattern(c.level);
      EXPECT_GE(PopCount(m), c.minBits) << c.level;
      EXPECT_LE(PopCount(m), c.maxBits) << c.level;
    }
    EXPECT_EQ(RandomBitPattern(3) >> 24, 0u);
    EXPECT_EQ(RandomBitPattern(5) >> 24, 0u);
  }
  // Level 1 with a = b = 0: T1[0], T1[1], T1[0], T1[1].
  gStepRandom1 = 0;
  gStepRandom2 = 0;
  gSimStep = 0;
  EXPECT_EQ(RandomBitPattern(1), 0x02010201u);
  // a = -1 (from a negative output) + step 0: the last entry, then the first.
  gStepRandom1 = -65536;
  EXPECT_EQ(RandomBitPattern(2) & 0xFFFF, uint32_t(0x0a) | uint32_t(0x03) << 8);
  gSimStep = savedStep;
}

TEST(LoadMissionUnits, AppearanceRollKeepsAtTheDrawAndCompacts) {
  const std::vector<int16_t> draws = AppearanceDraws();
  UnitTable table{};
  table.hour = 6;
  table.minute = 30;
  table.units[0] = Unit(kSV41, 0, 100);  // the player, always kept
  struct Case { int16_t number; int delta; bool kept; };
  // delta: the percentage relative to the unit's draw (0 at the draw: kept; -1: dropped).
  // 1000 stands for a stored 0, which counts as 100.
  const Case cases[] = {{1, 0, true}, {2, -1, false}, {3, 1000, true}, {4, -1, false},
                        {5, 0, true}, {6, 1000, true}};
  for (int i = 0; i < 6; ++i) {
    const Case& c = cases[i];
    const int32_t draw = draws[i + 1];
    if (!c.kept) {
      ASSERT_GT(draw, 1) << "a draw of 1 keeps every unit";
    }
    const uint32_t percentage = c.delta == 1000 ? 0 : uint32_t(draw + c.delta);
    table.units[i + 1] = Unit(kAircraft, c.number, percentage);
  }
  MissionArchive archive(&table);
  ASSERT_NE(LoadMissionUnits(1, 0, 5), 0);
  EXPECT_EQ(gClockHours, 6);
  EXPECT_EQ(gClockMinutes, 30);
  std::vector<int16_t> kept;
  for (int i = 1; i < kUnitTableRecords && gUnitTable->units[i].kind; ++i) {
    kept.push_back(gUnitTable->units[i].number);
    EXPECT_EQ(gUnitTable->units[i].appearance, 0u);
  }
  EXPECT_EQ(kept, (std::vector<int16_t>{1, 3, 5, 6}));
  EXPECT_EQ(gUnitCount, 5);
  for (int i = 5; i < kUnitTableRecords; ++i) {
    EXPECT_EQ(gUnitTable->units[i].kind, 0u);
    EXPECT_EQ(gUnitTable->units[i].commands[0], 0);
  }
}

TEST(LoadMissionUnits, DroppedUnitsScoreTheirPointsAtOnce) {
  const std::vector<int16_t> draws = AppearanceDraws();
  UnitTable table{};
  table.units[0] = Unit(kSV41, 0, 100);
  struct Case { uint8_t op, operand; bool dropped; };
  const Case cases[] = {{0x17, 5, true}, {0x18, 7, true}, {0x17, 11, false}, {0x19, 13, true}};
  int slot = 1;
  for (const Case& c : cases) {
    UnitRecord& u = table.units[slot];
    const int32_t draw = draws[slot];
    if (c.dropped) {
      ASSERT_GT(draw, 1) << "a draw of 1 keeps every unit";
    }
    u = Unit(kAircraft, int16_t(slot), c.dropped ? uint32_t(draw - 1) : 100);
    u.commands[0] = c.op;
    u.commands[1] = c.operand;
    ++slot;
  }
  MissionArchive archive(&table);
  ASSERT_NE(LoadMissionUnits(1, 0, 5), 0);
  EXPECT_EQ(gMissionSuccessPoints, 5);
  EXPECT_EQ(gMissionFailurePoints, 7);
}

TEST(LoadMissionUnits, FailuresNameTheUnitAndFailTheLoad) {
  struct Case { uint32_t kind; int16_t number; const char* failing; };
  const Case cases[] = {
      {MakeKindCode("MG33"), 7, "MG33-07"},   // a registry row without an aircraft type
      {MakeKindCode("XXXX"), 42, "XXXX-42"},  // no registry row
  };
  for (const Case& c : cases) {
    UnitTable table{};
    table.units[0] = Unit(kSV41, 0);
    table.units[1] = Unit(kAircraft, 1);
    table.units[2] = Unit(c.kind, c.number);
    table.units[3] = Unit(kAircraft, 3);
    MissionArchive archive(&table);
    EXPECT_EQ(LoadMissionUnits(1, 0, 5), 0);
    EXPECT_STREQ(gFailingUnitName, c.failing);
    EXPECT_EQ(gUnitCount, 2);
    // The failed and the uncreated records are never destroyed; the created ones are, without
    // leaks (the sanitiser checks).
    EXPECT_FALSE(gUnitTable->units[2].created);
    EXPECT_FALSE(gUnitTable->units[3].created);
  }
}

TEST(LoadMissionUnits, MissingPiecesFailTheLoad) {
  UnitTable withPlayer{};
  withPlayer.units[0] = Unit(kSV41, 0);
  UnitTable noPlayer{};
  noPlayer.units[0] = Unit(kSV41, 1);
  noPlayer.units[1] = Unit(kF16C, 0);
  {
    MissionArchive archive(nullptr);
    EXPECT_EQ(LoadMissionUnits(1, 0, 5), 0);
    EXPECT_EQ(gUnitTable, nullptr);
  }
  {
    MissionArchive archive(&withPlayer, false, true);
    EXPECT_EQ(LoadMissionUnits(1, 0, 5), 0);
  }
  {
    MissionArchive archive(&withPlayer, true, false);
    EXPECT_EQ(LoadMissionUnits(1, 0, 5), 0);
  }
  {
    MissionArchive archive(&noPlayer);
    EXPECT_EQ(LoadMissionUnits(1, 0, 5), 0);
    EXPECT_EQ(gPlayerAircraft, nullptr);
  }
  {
    MissionArchive archive(&withPlayer);
    for (auto [mission, theatre] : {std::pair{1, -1}, {1000, 0}, {100, 0}, {-99, 1}, {1, 10}}) {
      EXPECT_EQ(LoadMissionUnits(mission, theatre, 5), 0) << mission << " " << theatre;
    }
    EXPECT_NE(LoadMissionUnits(1, 0, 5), 0);
    EXPECT_NE(gPlayerAircraft, nullptr);
  }
}

TEST(LoadMissionUnits, PreloadedTableIsCopiedAndNeverChanged) {
  UnitTable replay{};
  replay.units[0] = Unit(kAircraft, 4, 1);  // dropped by almost every draw
  replay.units[0].commands[0] = 0x17;
  replay.units[0].commands[1] = 3;
  replay.units[1] = Unit(kSV41, 0, 100);
  const UnitTable original = replay;
  MissionArchive archive(nullptr);  // no PDB member: the preloaded table is used
  gSimFlightLink.preloadedTable = &replay;
  for (int run = 0; run < 2; ++run) {
    gRandomSeed = 77;
    ASSERT_NE(LoadMissionUnits(1, 0, 5), 0) << run;
    EXPECT_NE(gUnitTable, &replay);
    DestroyAllUnits();
    EXPECT_EQ(0, std::memcmp(&replay.units[0].commands, &original.units[0].commands,
                             sizeof original.units[0].commands));
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(replay.units[i].kind, original.units[i].kind);
      EXPECT_EQ(replay.units[i].appearance, original.units[i].appearance);
      EXPECT_EQ(replay.units[i].state, nullptr);
      EXPECT_EQ(replay.units[i].think, nullptr);
    }
  }
}

// A table from a file may put waypoints anywhere: the loaded copy keeps them within the world's
// reach (2^29 from the origin), so the units steering by them never overflow; the file's table
// itself is left as it was.
TEST(LoadMissionUnits, WaypointsFarOutsideTheWorldAreKeptWithinIt) {
  UnitTable replay{};
  replay.units[0] = Unit(kSV41, 0, 100);
  replay.units[0].waypoints[0] = Vector3{INT32_MIN, INT32_MAX, 12345};
  replay.units[0].waypoints[1] = Vector3{INT32_MAX, -7, INT32_MIN};
  MissionArchive archive(nullptr);
  gSimFlightLink.preloadedTable = &replay;
  ASSERT_NE(LoadMissionUnits(1, 0, 5), 0);
  const Vector3& w0 = gUnitTable->units[0].waypoints[0];
  const Vector3& w1 = gUnitTable->units[0].waypoints[1];
  EXPECT_EQ(w0.x, -(1 << 29));
  EXPECT_EQ(w0.y, 1 << 29);
  EXPECT_EQ(w0.z, 12345);
  EXPECT_EQ(w1.x, 1 << 29);
  EXPECT_EQ(w1.y, -7);
  EXPECT_EQ(w1.z, -(1 << 29));
  for (int step = 0; step < 64; ++step) StepSimulation();  // steering by them overflows nothing
  DestroyAllUnits();
  EXPECT_EQ(replay.units[0].waypoints[0].x, INT32_MIN);
  gSimFlightLink.preloadedTable = nullptr;
}

TEST(LoadMissionUnits, SameSeedSameUnitsAndSteps) {
  UnitTable table{};
  table.units[0] = Unit(kSV41, 0);
  for (int i = 1; i < kUnitTableRecords; ++i) table.units[i] = Unit(kAircraft, int16_t(i), 50);
  MissionArchive archive(&table);
  std::vector<int16_t> first;
  uint32_t firstState = 0;
  for (int run = 0; run < 2; ++run) {
    gRandomSeed = 77;
    ASSERT_NE(LoadMissionUnits(1, 0, 1234), 0);
    for (int s = 0; s < 50; ++s) StepSimulation();
    std::vector<int16_t> numbers;
    for (int i = 0; i < gUnitCount; ++i) numbers.push_back(gUnitTable->units[i].number);
    if (run == 0) {
      first = numbers;
      firstState = gStepRandomState;
      EXPECT_GT(gUnitCount, 10);
      EXPECT_LT(gUnitCount, 90);
    } else {
      EXPECT_EQ(numbers, first);
      EXPECT_EQ(gStepRandomState, firstState);
    }
    EXPECT_EQ(gSimStep, 50u);
  }
}

// Tables from a file are outside input: whatever their words say, a load either fails with the
// failure result or creates what the table names, never trusting a stored handler or object word.
TEST(LoadMissionUnits, HostileTablesFailOrLoadCleanly) {
  auto withPlayer = [] {
    UnitTable t{};
    t.units[0] = Unit(kSV41, 0);
    return t;
  };
  auto bytesOf = [](const UnitTable& t) { return Encoded(t); };
  struct Case {
    const char* what;
    std::vector<uint8_t> member;
    bool loads;
    int32_t units;           // gUnitCount after the load
    std::string failing;     // gFailingUnitName
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> b = bytesOf(withPlayer());
    b.pop_back();
    cases.push_back({"one byte short", b, false, 0, ""});
  }
  {
    std::vector<uint8_t> b = bytesOf(withPlayer());
    b.resize(b.size() + 300, 0xCD);
    cases.push_back({"trailing bytes after the table", b, true, 1, ""});
  }
  {
    UnitTable t = withPlayer();
    t.units[1] = Unit(kAircraft, 1);
    std::vector<uint8_t> b = bytesOf(t);
    for (int r = 0; r < kUnitTableRecords; ++r) {
      std::memset(&b[kUnitTableHeadBytes + r * kUnitRecordBytes + 498], 0xEE, 12);
    }
    cases.push_back({"garbage handler and object words", b, true, 2, ""});
  }
  {
    UnitTable t = withPlayer();
    t.units[1] = Unit(0x4B3F7EFFu, 7);  // the name keeps the kind's bytes as they are
    cases.push_back({"a kind of no registry row", bytesOf(t), false, 1, "K?~\xFF-07"});
  }
  {
    UnitTable t = withPlayer();
    t.units[1] = Unit(kAircraft, 150);
    t.units[2] = Unit(kAircraft, -3);
    t.units[0].commandPosition = 250;  // past the program
    const uint8_t program[] = {0x11, 200, 0x3a, 250, 0x3f, 99, 255, 255, 'R'};
    std::memcpy(t.units[1].commands, program, sizeof program);
    t.hour = 200;
    t.minute = 300;
    cases.push_back({"numbers, positions and operands out of range", bytesOf(t), true, 3, ""});
  }
  {
    UnitTable t = withPlayer();
    t.units[1] = Unit(0, 5);              // kind 0 ends the used part ...
    t.units[2] = Unit(MakeKindCode("MG33"), 2);  // ... so this unit is never created
    cases.push_back({"kind 0 inside the table", bytesOf(t), true, 1, ""});
  }
  for (const Case& c : cases) {
    MissionArchive archive(c.member, EmptyMissionDatabase());
    EXPECT_EQ(LoadMissionUnits(1, 0, 9) != 0, c.loads) << c.what;
    EXPECT_EQ(gUnitCount, c.units) << c.what;
    EXPECT_EQ(std::string(gFailingUnitName), c.failing) << c.what;
    if (gUnitTable) {
      EXPECT_LE(gClockHours, 23);
      for (int i = 0; i < gUnitCount; ++i) {
        const UnitRecord& u = gUnitTable->units[i];
        // An object is the kind's own model linked to this record, never the file's word.
        if (u.object) {
          EXPECT_EQ(u.object->unit, &u) << c.what << " unit " << i;
        }
        EXPECT_TRUE(u.created) << c.what << " unit " << i;
      }
    }
  }
}

// Database models named like units become units of the model-backed kinds, each in the next
// record: the carrier is built from its database at its map object; the control tower and the
// bird (a sub-model counts too) keep their map objects; a light lives on without a record.
// "TOWR1X" names no unit.
TEST(LoadMissionUnits, ModelWalkKeepsOnlyUnitsWithAnObject) {
  UnitTable table{};
  table.units[0] = Unit(kSV41, 0);
  std::vector<fixtures::ModelSpec> models = {
      fixtures::BoxModel("CARR00", 400), fixtures::BoxModel("~LITE03", 10),
      fixtures::BoxModel("TOWR01", 200), fixtures::BoxModel("TOWR1X", 200),
      fixtures::BoxModel("F16C01", 100), fixtures::BoxModel("~~SAMS0", 100)};
  models[2].subModels.push_back(fixtures::BoxModel("BIRD04", 50));
  MissionArchive archive(Encoded(table), fixtures::BuildDatabaseImage(models));
  ASSERT_NE(LoadMissionUnits(1, 0, 3), 0);
  EXPECT_EQ(gUnitCount, 4);
  EXPECT_STREQ(gFailingUnitName, "");
  const UnitRecord& carrier = gUnitTable->units[1];
  EXPECT_EQ(carrier.kind, MakeKindCode("CARR"));
  ASSERT_NE(carrier.object, nullptr);
  EXPECT_TRUE(ModelNameEquals(carrier.object, "CARR"));
  const UnitRecord& tower = gUnitTable->units[2];
  EXPECT_EQ(tower.kind, MakeKindCode("TOWR"));
  EXPECT_EQ(tower.number, 1);
  ASSERT_NE(tower.object, nullptr);
  EXPECT_TRUE(ModelNameEquals(tower.object, "TOWR01"));
  const UnitRecord& bird = gUnitTable->units[3];
  EXPECT_EQ(bird.kind, MakeKindCode("BIRD"));
  ASSERT_NE(bird.object, nullptr);
  EXPECT_TRUE(ModelNameEquals(bird.object, "BIRD04"));
  for (int i = 4; i < kUnitTableRecords; ++i) {
    EXPECT_EQ(gUnitTable->units[i].kind, 0u) << i;
    EXPECT_EQ(gUnitTable->units[i].state, nullptr) << i;
  }
}

// Models with a root polygon whose group id decides what damage does.
class DamageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    counters_.fill(0);
    gSimFlightLink = SimFlightLink{};
    gSimFlightLink.resultCounters = counters_.data();
  }
  void TearDown() override { gSimFlightLink = SimFlightLink{}; }
  Model* Make(uint8_t group, int32_t radius, uint16_t flags = 0) {
    polygon_ = ModelPolygon{};
    polygon_.group = group;
    model_ = Model{};
    std::memcpy(model_.name, "TARGET", 6);
    model_.root = &polygon_;
    model_.radius = radius;
    model_.flags = flags;
    model_.position = {1000, 500, 1000};
    return &model_;
  }
  std::array<int32_t, kFlightResultCounters> counters_;
  ModelPolygon polygon_;
  Model model_;
};

TEST_F(DamageFixture, GroupIdDecidesInactivityAndTheKillTally) {
  struct Case {
    uint8_t group; int32_t blast; uint16_t flags; int sourceClass;
    bool inactive; int counter;  // -1: no counter counts
  };
  const Case cases[] = {
      {26, 400, 0, 3, true, 9},      // heavy: 3 x 400 > 1000
      {26, 300, 0, 3, false, -1},    // not heavy
      {26, 0, 0x80, 3, true, 9},     // box models die even to blast 0
      {58, 400, 0, 3, true, 6},
      {59, 400, 0, 3, true, 7},
      {52, 400, 0, 3, true, 0},      // as 20 without a unit, tallied as 52
      {60, 400, 0, 3, true, 8},      // collapse: rubble takes the model's place
      {29, 400, 0, 3, true, 9},
      {29, 300, 0, 3, false, -1},
      {31, 1, 0, 3, true, 9},        // not a unit: always gone
      {17, 1, 0, 3, true, 9},        // fuel: always destroyed, the burst tank in its place
      {26, 400, 0, 2, true, -1},     // not the player: no tally
      {5, 100000, 0, 3, false, -1},  // no effect, nothing destroyed
      {80, 100000, 0, 3, false, -1},
  };
  for (const Case& c : cases) {
    counters_.fill(0);
    Model* m = Make(c.group, 1000, c.flags);
    DamageModel(m, m->position, c.blast, c.sourceClass);
    EXPECT_EQ((m->flags & kModelInactive) != 0, c.inactive) << int(c.group) << " " << c.blast;
    for (int i = 0; i < kFlightResultCounters; ++i) {
      EXPECT_EQ(counters_[i], i == c.counter ? 1 : 0) << int(c.group) << " counter " << i;
    }
  }
}

int32_t gHitResult = 0;
int gHits = 0;
int32_t CountingHit(UnitRecord*, int32_t, int32_t) { ++gHits; return gHitResult; }

TEST_F(DamageFixture, UnitHitDecidesForLinkedModels) {
  UnitRecord unit = Unit(kF16C, 1);
  unit.hit = CountingHit;
  for (int32_t result : {0, 1}) {
    counters_.fill(0);
    gHits = 0;
    gHitResult = result;
    Model* m = Make(20, 1000);  // group 20: nothing beyond the unit's own hit while linked
    m->unit = &unit;
    DamageModel(m, m->position, 10, 3);
    EXPECT_EQ(gHits, 1);
    EXPECT_FALSE(m->flags & kModelInactive);
    EXPECT_EQ(counters_[9], result);
  }
  DamageModel(nullptr, Vector3{}, 10, 3);
  Model* bare = Make(26, 10);
  bare->root = nullptr;
  DamageModel(bare, Vector3{}, 1000, 3);
  EXPECT_FALSE(bare->flags & kModelInactive);
}

}  // namespace
