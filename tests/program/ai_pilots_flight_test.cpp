// Missions flown headless with no player input, with a census of the computer-flown aircraft
// after every step: they finish what their programs ask. The carrier lesson's Tomcat comes back
// aboard on its coupled approach; in the campaign no aircraft thrashes between tasks or circles
// without end, every one sent home lands or is still on its way, and every one sent to strike
// gets there.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "pilot_flight.h"
#include "sim/aircraft_state.h"
#include "sim/unit_commands.h"
#include "sim/unit_table.h"
#include "unit_census.h"

namespace {

census::UnitCensus* gCensus = nullptr;
uint32_t gStepLimit = 0;

void Observe(uint32_t step) {
  gCensus->Observe();
  if (step >= gStepLimit && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

// Flies the mission hands off for at most `steps` steps (or until the flight ends itself).
std::unique_ptr<census::UnitCensus> FlyHandsOff(int32_t type, int32_t mission, uint32_t steps) {
  auto c = std::make_unique<census::UnitCensus>();
  gCensus = c.get();
  gStepLimit = steps;
  const int32_t exitCode = program_test::FlyInProcess(type, mission, Observe);
  gCensus = nullptr;
  EXPECT_GT(exitCode, 0);
  return c;
}

const census::AircraftRecord* Find(const census::UnitCensus& c, const char* name) {
  for (const census::AircraftRecord& r : c.Aircraft()) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

TEST(AiPilots, TheCarrierLessonsTomcatComesBackAboard) {
  const auto c = FlyHandsOff(0, 3, 2400);
  const census::AircraftRecord* tomcat = Find(*c, "F14D-01");
  ASSERT_NE(tomcat, nullptr);
  EXPECT_TRUE(tomcat->landed) << c->Report();
  EXPECT_FALSE(tomcat->killed);
  EXPECT_FALSE(tomcat->damaged);
}

// The 28 campaign missions, hands off until the flight ends (the player's aircraft, flown by no
// one, is lost sooner or later) or for ten minutes of flight: each flown once, all its
// aircraft's figures checked.
class ApproachAndFlightEnd : public ::testing::TestWithParam<int32_t> {};

TEST_P(ApproachAndFlightEnd, HandsOffCampaignAircraftFinishTheirPrograms) {
  const auto c = FlyHandsOff(2, GetParam(), 12000);
  SCOPED_TRACE(c->Report());
  for (const census::AircraftRecord& r : c->Aircraft()) {
    SCOPED_TRACE(r.name);
    // Attack runs change the task every two seconds or so (the run, then patrol until the next
    // target is found); a change every ten steps or oftener is an aircraft that turns to a
    // fight and leaves it again.
    EXPECT_LE(r.worstThrash, census::kThrashWindow / 10);
    // Three turns and more round a point for over two minutes, its program standing still (a
    // damaged aircraft may spiral down with its controls shot away).
    if (!r.damaged) {
      EXPECT_LT(r.longestCircle, 2400) << "from step " << r.circleFrom;
    }
    // Unhurt, an aircraft sent home has landed or is still flying when the flight ends, and one
    // sent to strike has come to its fire order (the player's wingmen wait for the player).
    if (r.damaged) continue;
    if (r.landOrder) {
      EXPECT_TRUE(r.landed || r.flying) << "sent home, came down elsewhere";
    }
    if (r.strikeOrder && !r.wingman) {
      EXPECT_TRUE(r.reachedFire) << "sent to strike, never came to its fire order";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, ApproachAndFlightEnd, ::testing::Range(1, 29),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                           return "Mission" + std::to_string(info.param);
                         });

}  // namespace
