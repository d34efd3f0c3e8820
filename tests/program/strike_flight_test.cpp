// The scripted strike of training mission 5 with veska-fly: the S/V-41 takes off from the runway
// at Tarsley, flies to the range on the autopilot, selects its bombs and ripples them across the
// structures; they destroy both buildings and the flow station, whose worth is the mission's
// success. It flies home, lands on the coupled approach and stops on the runway, which ends the
// mission won. The flight repeats hash by hash and so does its replay under either frame loop.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fly_tool.h"
#include "sim/flight_record.h"
#include "flight/replay_file.h"

namespace {

using program_test::FlyScript;
using program_test::GameFolder;
using program_test::RunFlyTool;
using Flight = program_test::ToolRun;

class StrikeFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veska-strike-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    for (const char* name : {"/first.rpl", "/second.rpl", "/dry.rpl", "/dry.txt", "/ground.rpl",
                             "/ground.txt"}) {
      std::remove((folder_ + name).c_str());
    }
    rmdir(folder_.c_str());
  }
  // The lesson's mission with eight Mk 82s instead of the lesson's stores (its text sets none).
  Flight Fly(const std::string& script, const std::string& replay, const std::string& steps = "") {
    return RunFlyTool("fly " + steps + "--loadout BAGGAUGGAB --script '" + script + "' --out '" +
                      folder_ + replay + "' 0 5");
  }
  // The script without the lines that hold `text` (nor `also`, when given), as the file
  // `name` in the test's folder.
  std::string Without(const std::string& script, const char* text, const char* name,
                      const char* also = nullptr) {
    std::ifstream in(script);
    const std::string path = folder_ + name;
    std::ofstream out(path);
    for (std::string line; std::getline(in, line);) {
      if (line.find(text) != std::string::npos) continue;
      if (also != nullptr && line.find(also) != std::string::npos) continue;
      out << line << '\n';
    }
    return path;
  }
  // The flight record a flight left in its replay file.
  std::unique_ptr<FlightRecord> Record(const char* replay) {
    auto record = std::make_unique<FlightRecord>();
    if (ReadFlightRecord(record.get(), (folder_ + replay).c_str()) == 0) return nullptr;
    return record;
  }
  std::string folder_;
};

TEST_F(StrikeFlight, TakesOffStrikesLandsAndWinsHashByHash) {
  const std::string script = FlyScript("strike_training5.txt");
  const Flight live = Fly(script, "/first.rpl");
  ASSERT_EQ(live.status, 0) << "training mission 5 must fly from " << GameFolder();
  // 35 + 35 + 30: both buildings and the flow station, nothing lost.
  EXPECT_EQ(live.points, "points 100 0");
  // Stopped on the runway with the engines off, the decided mission ends the flight by itself,
  // long before the script's stop at step 20000.
  EXPECT_EQ(live.exit, "exit 2");
  EXPECT_GT(live.steps.size(), 15000u) << "the flight ended before it came home";
  EXPECT_LT(live.steps.size(), 20000u) << "the landing did not end the flight";
  const auto record = Record("/first.rpl");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->outcome, 2) << "the mission is won";
  EXPECT_EQ(record->pilotState, 0);
  EXPECT_EQ(record->landingPlace, 0) << "Tarsley lies in the friendly territory";
  EXPECT_EQ(record->aircraftLost, 0);

  const Flight again = Fly(script, "/second.rpl");
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(again.steps, live.steps) << "a second flight of the same script parts from the first";
  EXPECT_EQ(again.points, live.points);

  for (const char* loop : {"", "--slow "}) {
    SCOPED_TRACE(std::string("replay ") + loop);
    const Flight played = RunFlyTool(std::string("replay ") + loop + "'" + folder_ + "/first.rpl'");
    ASSERT_EQ(played.status, 0);
    ASSERT_LE(played.steps.size(), live.steps.size());
    ASSERT_GE(played.steps.size() + 1, live.steps.size());
    for (size_t i = 0; i < played.steps.size(); ++i) {
      ASSERT_EQ(played.steps[i], live.steps[i]) << "the replay parts at line " << i + 1;
    }
    EXPECT_EQ(played.points, live.points);
  }

  // The same flight without the releases: the structures stand, and the landing that ends the
  // mission without its success loses it. So the points above are the bombs'.
  const Flight unarmed = Fly(Without(script, "0x1C", "/dry.txt"), "/dry.rpl");
  ASSERT_EQ(unarmed.status, 0);
  EXPECT_EQ(unarmed.points, "points 0 100");
  EXPECT_EQ(unarmed.exit, "exit 2");
  const auto lost = Record("/dry.rpl");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->outcome, 3);

  // Without the throttle the S/V-41 stays on the runway, where stores are not released: the
  // same presses score nothing, well past the time the bombs hit above. So the flight above
  // took off (and the mission starts it on the ground, not in the air).
  const Flight grounded =
      Fly(Without(script, "0x0E", "/ground.txt", "stop"), "/ground.rpl", "--steps 3000 ");
  ASSERT_EQ(grounded.status, 0);
  EXPECT_EQ(grounded.points, "points 0 0");
  EXPECT_EQ(grounded.exit, "exit 4");
  EXPECT_EQ(grounded.steps.size(), 3000u);
}

}  // namespace
