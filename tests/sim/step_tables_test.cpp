// The tables the step benchmarks time, flown 6,000 steps and held to golden hashes: a crowded sky
// (99 aircraft side by side with ground vehicles) steps as it did when the hashes were taken, so a
// faster step is shown to give the same flights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/golden_hashes.h"
#include "fixtures/step_tables.h"
#include "fixtures/temp_folder.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"

namespace {

constexpr int kSteps = 6000, kEvery = 250;

void Fly(const std::string& run, std::vector<fixtures::GoldenHash>* hashes) {
  for (uint32_t step = 1; step <= kSteps; ++step) {
    StepSimulation();
    if (step % kEvery == 0) hashes->push_back({run, step, HashSimulationState()});
  }
  fixtures::UnloadStepTable();
}

TEST(StepTables, FlyAsTheirGoldenHashes) {
  fixtures::TempFolder folder;
  std::vector<fixtures::GoldenHash> hashes;
  std::string error;
  ASSERT_TRUE(fixtures::LoadEveryKindTable(&error)) << error;
  Fly("every-kind", &hashes);
  for (int32_t aircraft : {20, 99}) {
    ASSERT_TRUE(fixtures::LoadFlyingAircraft(aircraft, &error)) << error;
    EXPECT_EQ(fixtures::AircraftInFlight(), aircraft);
    Fly("aircraft-" + std::to_string(aircraft), &hashes);
  }
  fixtures::ExpectGoldenHashes(
      fixtures::GoldenHashPath(__FILE__, "step_table_hashes"),
      "State hashes of the step benchmarks' tables (tests/fixtures/step_tables.h), every 250 steps.\n"
      "Rewritten by VESKA_UPDATE_GOLDEN=1 ctest -R GoldenHashes.",
      hashes);
}

}  // namespace
