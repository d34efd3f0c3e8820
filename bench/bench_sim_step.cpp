// One simulation step over a full table of 100 units of every kind a mission table may list (the
// player's S/V-41 first), loaded as a flight loads them; over twenty aircraft flying their routes;
// and over eight fighters in the fighter sweep's air combat. The table is handed to the load as a
// replay's table; the archive is the game folder's when it is there (so kinds find their
// databases), else a small one with the tables and empty databases. Reports microseconds per
// step and how many times real time (20 steps a second) one core sustains.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/archive_fixture.h"
#include "fixtures/temp_folder.h"
#include "graphics/object_database.h"
#include "graphics/terrain_map.h"
#include "mission_text.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"
#include "sim/ai_pilot.h"
#include "sim/aircraft_state.h"
#include "sim/kinds.h"
#include "sim/nav_aids.h"
#include "sim/radio.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

namespace {

constexpr double kStepsPerSecond = 20.0;

bool IsModelUnitKind(uint32_t kind) {
  for (uint32_t k : gModelUnitKinds) {
    if (k == kind) return true;
  }
  return false;
}

// The kinds a mission's table may list that can be created with what the open archive holds.
std::vector<int32_t> CreatableRows() {
  std::vector<int32_t> rows;
  for (int32_t r = 0; r < kObjectKindCount; ++r) {
    const uint32_t kind = gObjectKinds[r].code;
    if (IsModelUnitKind(kind) || kind == MakeKindCode("NETW") || gObjectKinds[r].think == nullptr) {
      continue;
    }
    UnitRecord probe{};
    probe.kind = kind;
    probe.number = 99;
    if (!CreateUnitObject(&probe)) continue;
    if (probe.created) gObjectKinds[r].destroy(&probe);
    rows.push_back(r);
  }
  return rows;
}

// 100 units cycling through the creatable kinds after the player's S/V-41, each with a small
// program: a side, a start waypoint, a speed and a loop between two waypoints.
UnitTable FullTable(const std::vector<int32_t>& rows) {
  UnitTable table{};
  table.hour = 12;
  table.units[0].kind = MakeKindCode("SV41");
  int16_t numbers[kObjectKindCount] = {1};  // SV41-00 is taken
  for (int32_t i = 1; i < kUnitTableRecords; ++i) {
    const int32_t r = rows[size_t(i) % rows.size()];
    UnitRecord& u = table.units[i];
    u.kind = gObjectKinds[r].code;
    u.number = numbers[r]++;
    const uint8_t program[] = {0x0d, uint8_t(i & 1), 0x11, 0, 0x22, 60, 0x1c, 1, 0x2d, 1, 0x3a, 6};
    for (size_t b = 0; b < sizeof program; ++b) u.commands[b] = program[b];
    u.waypoints[0] = {int32_t(i) * 240000, 1200000, int32_t(i) * 120000};
    u.waypoints[1] = {-int32_t(i) * 240000, 1200000, int32_t(i) * 360000};
  }
  return table;
}

bool OpenGameArchive() {
  const char* folder = std::getenv("VESKA_GAME_DIR");
  if (folder == nullptr || *folder == '\0') return false;
  const std::string path = std::string(folder) + "/VeskaDemo.Dat";
  return path.size() <= size_t(kArchivePathMax) && OpenArchive(path.c_str());
}

bool OpenSmallArchive() {
  ArchiveWriter writer = fixtures::TrigArchiveWriter();
  std::string error;
  return writer.Add("TDB000", EmptyMissionDatabase(), &error) &&
         writer.Add("MDB001", EmptyMissionDatabase(), &error) &&
         writer.WriteFile("bench.dat", &error) && OpenArchive("bench.dat");
}

void Unload() {
  DestroyAllUnits();
  UnloadAllObjectData();
  FreeTrigTables();
  CloseArchive();
}

bool LoadFullTable(bool (*openArchive)()) {
  static UnitTable table;
  gSimFlightLink = SimFlightLink{};
  if (openArchive() && LoadTrigTables(1)) {
    LoadTerrainMap(0);
    const std::vector<int32_t> rows = CreatableRows();
    UnloadAllObjectData();  // the probes' databases
    LoadTerrainMap(0);
    if (!rows.empty()) {
      table = FullTable(rows);
      gSimFlightLink.preloadedTable = &table;
      if (LoadMissionUnits(1, 0, 1)) return true;
    }
  }
  Unload();
  return false;
}

void BM_SimulationStep(benchmark::State& state) {
  fixtures::TempFolder folder;
  if (!LoadFullTable(OpenGameArchive) && !LoadFullTable(OpenSmallArchive)) {
    state.SkipWithError((std::string("the units do not load: ") + gFailingUnitName).c_str());
    gSimFlightLink = SimFlightLink{};
    return;
  }
  // Wall time around the loop (the benchmark's own clock is not readable from inside it).
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) StepSimulation();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double perStep = state.iterations() ? seconds / double(state.iterations()) : 0.0;
  int32_t aircraft = 0;
  for (int32_t i = 0; i < gUnitCount; ++i) {
    if (gUnitTable->units[i].think == AircraftThink) ++aircraft;
  }
  state.counters["units"] = double(gUnitCount);
  state.counters["aircraft"] = double(aircraft);
  state.counters["us_per_step"] = perStep * 1e6;
  state.counters["x_real_time"] = perStep > 0 ? 1.0 / (perStep * kStepsPerSecond) : 0.0;
  Unload();
  gSimFlightLink = SimFlightLink{};
}
BENCHMARK(BM_SimulationStep);

// Twenty aircraft in flight over the theatre (the player's S/V-41 and nineteen others of six
// types), each started in the air on a two-point route flown by its command program; needs the
// game folder's archive for the aircraft databases.
std::string TwentyAircraftText() {
  static const char* const kTypes[] = {"F16C", "F14D", "MG21", "MG23", "E2CA", "TU20"};
  std::string text = "time 12:00\nunit SV41-00\n side 1\n wp 0 60000ft 9000ft 250000ft\n"
                     " wp 1 60000ft 9000ft 400000ft\n startwp 0\n airstart 9\nend\n";
  for (int32_t i = 1; i < 20; ++i) {
    const int32_t x = 20000 + 9000 * i, z = 200000 + 7000 * i;
    text += std::string("unit ") + kTypes[i % 6] + "-" + (i < 10 ? "0" : "") + std::to_string(i) +
            "\n side " + std::to_string(i & 1) + "\n wp 0 " + std::to_string(x) + "ft " +
            std::to_string(6000 + 500 * i) + "ft " + std::to_string(z) + "ft\n wp 1 " +
            std::to_string(x + 80000) + "ft " + std::to_string(6000 + 500 * i) + "ft " +
            std::to_string(z + 120000) + "ft\n startwp 0\n airstart 8\n"
            "top:\n flyto 1\n flyto 0\n goto top\nend\n";
  }
  return text;
}

// Aircraft of the table flying more than 1,000 feet up.
int32_t AircraftInFlight() {
  int32_t flying = 0;
  for (int32_t i = 0; i < gUnitCount; ++i) {
    const UnitRecord& u = gUnitTable->units[i];
    if (u.think == AircraftThink && u.object != nullptr && u.object->position.y > 120000) ++flying;
  }
  return flying;
}

void BM_SimulationStepTwentyAircraft(benchmark::State& state) {
  fixtures::TempFolder folder;
  static UnitTable table;
  std::string error;
  gSimFlightLink = SimFlightLink{};
  if (!AssembleMissionText(TwentyAircraftText(), &table, &error)) {
    state.SkipWithError(("the mission text: " + error).c_str());
    return;
  }
  if (!OpenGameArchive() || !LoadTrigTables(1)) {
    state.SkipWithError("needs VESKA_GAME_DIR with the game's archive");
    Unload();
    return;
  }
  LoadTerrainMap(0);
  gSimFlightLink.preloadedTable = &table;
  if (!LoadMissionUnits(1, 0, 1)) {
    state.SkipWithError((std::string("the units do not load: ") + gFailingUnitName).c_str());
    Unload();
    gSimFlightLink = SimFlightLink{};
    return;
  }
  for (int i = 0; i < 200; ++i) StepSimulation();  // past the start programs
  state.counters["in_flight_at_start"] = double(AircraftInFlight());
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) StepSimulation();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double perStep = state.iterations() ? seconds / double(state.iterations()) : 0.0;
  state.counters["units"] = double(gUnitCount);
  state.counters["in_flight_at_end"] = double(AircraftInFlight());
  state.counters["us_per_step"] = perStep * 1e6;
  state.counters["x_real_time"] = perStep > 0 ? 1.0 / (perStep * kStepsPerSecond) : 0.0;
  Unload();
  gSimFlightLink = SimFlightLink{};
}
BENCHMARK(BM_SimulationStepTwentyAircraft);

// The fighter sweep (campaign 3) as a flight loads it, with every unit present and two more
// MiG-27s, so that eight fighters with their radars on fight: the S/V-41 and its wingman against
// six. The player's aircraft is flown by the AI like the others (no pilot holds its stick), so
// the timed steps are those of the fight, not of a player spinning into the sea. Needs the game
// folder's archive.
constexpr int32_t kCampaignTheatre = 2;
constexpr int32_t kSweepMission = 3;

bool LoadSweep(UnitTable* table) {
  std::vector<uint8_t> member(size_t(GetArchiveMemberSize("PDB203")));
  void* block = LoadArchiveMember("PDB203");
  if (block == nullptr || member.empty()) return false;
  std::memcpy(member.data(), block, member.size());
  FreeBlock(block);
  if (!DecodeUnitTable(member.data(), member.size(), table)) return false;
  int32_t count = 0, mig = -1;
  for (int32_t i = 0; i < kUnitTableRecords && table->units[i].kind != 0; ++i) {
    table->units[i].appearance = 100;
    if (table->units[i].kind == MakeKindCode("MG27")) mig = i;
    ++count;
  }
  if (mig < 0 || count + 2 > kUnitTableRecords) return false;
  for (int16_t n = 0; n < 2; ++n) {
    UnitRecord& extra = table->units[count + n];
    extra = table->units[mig];
    extra.number = int16_t(5 + n);
    for (Vector3& w : extra.waypoints) w.x += (n == 0 ? 1 : -1) * 1200000;
  }
  return true;
}

// Fighters still flying, and those fighting.
int32_t FightersFlying(int32_t* fighting) {
  int32_t flying = 0;
  *fighting = 0;
  for (int32_t i = 0; i < gUnitCount; ++i) {
    const UnitRecord& u = gUnitTable->units[i];
    const AircraftState* s = GetAircraftOfObject(u.object);
    if (!s || !(u.flags & kUnitAirborne)) continue;
    ++flying;
    if (s->aiState == kAiAirCombat || (s->radioFlags & kAiEvading)) ++*fighting;
  }
  return flying;
}

void BM_SimulationStepAirCombat(benchmark::State& state) {
  fixtures::TempFolder folder;
  static UnitTable table;
  gSimFlightLink = SimFlightLink{};
  if (!OpenGameArchive() || !LoadTrigTables(1) || !LoadSweep(&table)) {
    state.SkipWithError("needs VESKA_GAME_DIR with the game's archive");
    Unload();
    return;
  }
  LoadTerrainMap(kCampaignTheatre);
  if (!LoadStoresObjects()) {
    state.SkipWithError("the stores do not load");
    Unload();
    return;
  }
  gSimFlightLink.preloadedTable = &table;
  if (!LoadMissionUnits(kSweepMission, kCampaignTheatre, 1)) {
    state.SkipWithError((std::string("the units do not load: ") + gFailingUnitName).c_str());
    Unload();
    gSimFlightLink = SimFlightLink{};
    return;
  }
  BuildNavAidRegistry();
  ResetRadio();
  // The player's aircraft fights as the others do: skill, radar and a wait to patrol on.
  AircraftState* player = gPlayerAircraft;
  if (player) {
    player->skill = 4;
    SetRadarMasterMode(&player->radar, kRadarAir);
    player->unit->flags |= kUnitRadarEmitting;
    player->frame = &player->ownFrame;
    const uint8_t patrol[] = {0x1c, 1, 0x2f, 250};
    std::memcpy(player->unit->commands + player->unit->commandPosition, patrol, sizeof patrol);
  }
  for (int i = 0; i < 300; ++i) StepSimulation();  // the radars' first frames: the fight begins
  int32_t fighting = 0;
  state.counters["fighters_at_start"] = double(FightersFlying(&fighting));
  state.counters["fighting_at_start"] = double(fighting);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) StepSimulation();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double perStep = state.iterations() ? seconds / double(state.iterations()) : 0.0;
  state.counters["fighters_at_end"] = double(FightersFlying(&fighting));
  state.counters["us_per_step"] = perStep * 1e6;
  state.counters["x_real_time"] = perStep > 0 ? 1.0 / (perStep * kStepsPerSecond) : 0.0;
  ResetNavAidRegistry();
  Unload();
  gSimFlightLink = SimFlightLink{};
  gPlayerAircraft = nullptr;
}
BENCHMARK(BM_SimulationStepAirCombat)->Iterations(6000);

}  // namespace

BENCHMARK_MAIN();
