// The training missions that start in the air, flown with no input at all for a minute: the
// aircraft leaves its start trimmed and must hold its flight until the student takes the
// controls. It may climb gently on the start's spare thrust, but never sink into a dive, at the
// low start (3,000 feet) or the high ones (15,000 and 18,000), where the thin air bears less.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pilot_flight.h"
#include "sim/aircraft_state.h"
#include "sim/unit_table.h"

namespace {

struct Sample {
  int32_t height = 0, pitch = 0, speed = 0;
  bool killed = false;
};

std::vector<Sample>* gSamples = nullptr;
constexpr uint32_t kSteps = 1200;  // one minute

void Observe(uint32_t step) {
  const AircraftState* s = gPlayerAircraft;
  if (s != nullptr) {
    gSamples->push_back(Sample{s->position.y, AngleDelta(s->angles.pitch, 0), s->speed,
                               (s->stateFlags & kAircraftKilled) != 0});
  }
  if (step >= kSteps && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

class HandsOff : public ::testing::TestWithParam<int32_t> {};

TEST_P(HandsOff, TheTrimmedStartHoldsItsFlight) {
  std::vector<Sample> samples;
  gSamples = &samples;
  const int32_t exitCode = program_test::FlyInProcess(0, GetParam(), Observe);
  gSamples = nullptr;
  ASSERT_GT(exitCode, 0);
  ASSERT_GT(samples.size(), size_t(kSteps / 2));
  const int32_t start = samples.front().height;
  int32_t lowest = start, highest = start, lowestPitch = 0, highestPitch = 0;
  for (const Sample& s : samples) {
    lowest = std::min(lowest, s.height);
    highest = std::max(highest, s.height);
    lowestPitch = std::min(lowestPitch, s.pitch);
    highestPitch = std::max(highestPitch, s.pitch);
    if (std::getenv("VESKA_HANDS_OFF_TRACE")) {
      std::printf("h %d pitch %d v %d\n", s.height, s.pitch, s.speed);
    }
  }
  EXPECT_FALSE(samples.back().killed);
  // Never 1,000 feet below the start (120 units a foot), never 5 degrees nose down after the
  // first settling, and no steep climb either (182 units a degree).
  EXPECT_GT(lowest, start - 120000) << "dived";
  EXPECT_LT(highest, start + 5 * 120000) << "climbed away";
  EXPECT_GT(lowestPitch, -5 * 182);
  EXPECT_LT(highestPitch, 10 * 182);
}

INSTANTIATE_TEST_SUITE_P(AirStarts, HandsOff, ::testing::Values(2, 4, 6),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                           return "Training" + std::to_string(info.param);
                         });

}  // namespace
