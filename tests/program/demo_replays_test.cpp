// The six demonstration replays the build recorded into the game folder (Demo/Demo1.rpl ..
// Demo6.rpl, data/demos/): each is a replay record of its own (no unit table) of the mission its
// script flew, and played back without drawing it runs to the end of its log with the outcome,
// the pilot's state and the kills the record holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "sim/flight_record.h"
#include "flight/replay_file.h"
#include "fly_tool.h"
#include "sim/unit_table.h"

namespace {

using program_test::GameFolder;
using program_test::RunFlyTool;
using program_test::ToolRun;

// What data/demos/CMakeLists.txt records: the mission of each demonstration.
struct Demo {
  int number;
  int32_t type, mission;
};
constexpr Demo kDemos[] = {{1, 0, 3}, {2, 2, 3}, {3, 2, 1}, {4, 2, 6}, {5, 2, 22}, {6, 2, 15}};

// The results line veska-fly prints for a record.
std::string ResultsOf(const FlightRecord& r) {
  std::string line = "results " + std::to_string(r.outcome) + " " + std::to_string(r.pilotState) +
                     " " + std::to_string(r.aircraftLost);
  for (int32_t c : r.resultCounters) line += " " + std::to_string(c);
  return line;
}

TEST(DemoReplays, EachPlaysToItsEndWithItsRecordedOutcome) {
  for (const Demo& d : kDemos) {
    const std::string path = GameFolder() + "/Demo/Demo" + std::to_string(d.number) + ".rpl";
    SCOPED_TRACE(path);
    auto record = std::make_unique<FlightRecord>();
    ASSERT_NE(ReadFlightRecord(record.get(), path.c_str()), 0) << "no replay record";
    auto table = std::make_unique<UnitTable>();
    EXPECT_EQ(ReadReplayUnits(table.get(), path.c_str()), 0) << "a demonstration has no unit table";
    EXPECT_EQ(record->missionType, d.type);
    EXPECT_EQ(record->missionNumber, d.mission);
    // Recorded to the end: an outcome, and more than a minute of flight.
    EXPECT_GE(record->outcome, 1);
    const ToolRun run = RunFlyTool("verify --every 1000000 '" + path + "'");
    EXPECT_EQ(run.status, 0) << "the replay stopped before the end of its log";
    EXPECT_EQ(run.exit.substr(0, 5), "exit ");
    EXPECT_EQ(run.results, ResultsOf(*record));
    ASSERT_FALSE(run.steps.empty());
    unsigned steps = 0;
    ASSERT_EQ(std::sscanf(run.steps.back().c_str(), "%u", &steps), 1);
    EXPECT_GE(steps, 1200u);
    EXPECT_TRUE(run.other.empty());
  }
}

}  // namespace
