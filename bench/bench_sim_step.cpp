// One simulation step over a full table of 100 units of every kind a mission table may list (the
// player's S/V-41 first), loaded as a flight loads them. The table is handed to the load as a
// replay's table; the archive is the game folder's when it is there (so kinds find their
// databases), else a small one with the tables and empty databases. Reports microseconds per
// step and how many times real time (20 steps a second) one core sustains.
#include <benchmark/benchmark.h>

#include <chrono>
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
#include "sim/kinds.h"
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

// Loads a mission text's table over the game folder's theatre, runs 200 steps past the start
// programs and times the steps after them.
void StepTextMission(benchmark::State& state, const std::string& text) {
  fixtures::TempFolder folder;
  static UnitTable table;
  std::string error;
  gSimFlightLink = SimFlightLink{};
  if (!AssembleMissionText(text, &table, &error)) {
    state.SkipWithError(("the mission text: " + error).c_str());
    return;
  }
  if (!OpenGameArchive() || !LoadTrigTables(1)) {
    state.SkipWithError("needs VESKA_GAME_DIR with the game's archive");
    Unload();
    return;
  }
  LoadTerrainMap(0);
  // The stores come before the units, as a flight's start loads them: racks and sites take
  // their missiles from them.
  if (!LoadStoresObjects()) {
    state.SkipWithError("the stores database does not load");
    Unload();
    return;
  }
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

void BM_SimulationStepTwentyAircraft(benchmark::State& state) {
  StepTextMission(state, TwentyAircraftText());
}
BENCHMARK(BM_SimulationStepTwentyAircraft);

// A campaign-sized table of 100 units over the theatre: the carrier, two escorts and a tanker
// at sea under two fighters; five defended places (the Tolvane bridge among them), each with a
// missile site, two gun vehicles, eight vehicles driving between two points and two helicopters
// shuttling across it; and the player's S/V-41 with 27 aircraft of both sides flying between
// them, within reach of the sites. Needs the game folder's archive.
std::string CampaignText() {
  auto at = [](int32_t x, int32_t y, int32_t z) {
    return std::to_string(x) + "ft " + std::to_string(y) + "ft " + std::to_string(z) + "ft";
  };
  auto name = [](const char* kind, int32_t n) {
    return std::string(kind) + "-" + (n < 10 ? "0" : "") + std::to_string(n);
  };
  struct Place { int32_t x, z; };
  static const Place kPlaces[] = {{-195980, 363288}, {39466, 391953}, {-361250, 199284},
                                  {-74100, 669700}, {-238735, 568845}};
  std::string text = "time 12:00\nunit CARR-00\n flags 0x0001\nend\nunit FFGA-00\n flags 0x0001\nend\n"
                     "unit DDGA-00\n flags 0x0001\nend\n"
                     "unit TNKR-01\n flags 0x0001\n wp 0 " + at(-30000, 0, 60000) + "\n wp 1 " +
                     at(-30000, 0, 110000) + "\n side 1\n startwp 0\n speedpct 30\n taxi 1\nend\n"
                     "unit SV41-00\n side 1\n wp 0 " + at(0, 8000, 60000) + "\n wp 1 " +
                     at(kPlaces[0].x, 8000, kPlaces[0].z) + "\n startwp 0\n airstart 8\n flyto 1\nend\n";
  static const char* const kFighters[] = {"F14D", "F16C", "MG21", "MG23", "F16C", "MG21"};
  for (int32_t i = 1; i < 30; ++i) {
    const bool overCarrier = i <= 2;
    const Place& from = kPlaces[i % 5];
    const Place& to = kPlaces[(i + 2) % 5];
    const int32_t y = 5000 + 300 * i;
    const std::string route = overCarrier ? "\n wp 0 " + at(-20000, y, 0) + "\n wp 1 " + at(20000, y, 0)
                                          : "\n wp 0 " + at(from.x, y, from.z) + "\n wp 1 " + at(to.x, y, to.z);
    text += "unit " + name(kFighters[i % 6], i) + "\n side " + std::to_string(overCarrier ? 1 : i & 1) +
            route + "\n startwp 0\n airstart " + std::to_string(y / 1000) +
            "\ntop:\n flyto 1\n flyto 0\n goto top\nend\n";
  }
  static const char* const kVehicles[] = {"T72A", "M1A1", "TRAN", "HUMV", "MTLB", "BT60", "JEEP", "DIAB"};
  static const char* const kHelicopters[] = {"UH60", "MI24", "CH47"};
  int32_t vehicles = 0, helicopters = 0;
  for (int32_t p = 0; p < 5; ++p) {
    const Place& c = kPlaces[p];
    const char site[] = {'S', 'A', 'M', char('1' + p), '\0'};
    text += "unit " + name(site, 1) + "\n side 0\n wp 0 " + at(c.x - 3000, 0, c.z + 8000) +
            "\n startwp 0\n skill 3\n radar 1\nend\n";
    for (int32_t g = 0; g < 2; ++g) {
      text += "unit " + name("ZS23", 2 * p + g) + "\n side 0\n wp 0 " +
              at(c.x + (g ? 2500 : -2500), 0, c.z + (g ? -3000 : 3000)) +
              "\n startwp 0\n skill 3\n radar 1\nend\n";
    }
    for (int32_t v = 0; v < 8; ++v, ++vehicles) {
      const int32_t x = c.x - 4000 + 1000 * v, z = c.z + (v & 1 ? -6000 : 6000);
      text += "unit " + name(kVehicles[vehicles % 8], vehicles / 8 + 1) + "\n side " +
              std::to_string(v & 1) + "\n wp 0 " + at(x, 0, z) + "\n wp 1 " +
              at(x + 3000, 0, z + (v & 1 ? -4000 : 4000)) +
              "\n startwp 0\n speedpct 60\ntop:\n taxi 1\n taxi 0\n goto top\nend\n";
    }
    for (int32_t h = 0; h < 2; ++h, ++helicopters) {
      const int32_t x = c.x - 5000 + 10000 * h;
      text += "unit " + name(kHelicopters[helicopters % 3], helicopters / 3 + 1) + "\n side " +
              std::to_string(h) + "\n wp 0 " + at(x, 0, c.z - 8000) + "\n wp 1 " + at(x, 0, c.z + 8000) +
              "\n startwp 0\n airstart 1\ntop:\n flyto 1\n flyto 0\n goto top\nend\n";
    }
  }
  return text;
}

void BM_SimulationStepCampaign(benchmark::State& state) { StepTextMission(state, CampaignText()); }
BENCHMARK(BM_SimulationStepCampaign);

}  // namespace

BENCHMARK_MAIN();
