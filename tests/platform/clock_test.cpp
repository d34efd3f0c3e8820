/*
 * Checks the mission clock, whose globals hold the time of day and a separate count of elapsed
 * ticks, and the tick count derived from host milliseconds. The mission clock tests begin with
 * ResetTimeOfDay because the globals outlive a single test, then move or advance the time and
 * compare the results through ExpectTime. Both clocks count 60 ticks a second, and one
 * AdvanceClock call adds 3 of them.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "host/headless.h"
#include "host/host.h"

namespace {

struct Time {
  uint16_t hours, minutes, seconds, subSeconds;
  uint32_t ticksOfDay, minuteOfDay;
};

// Leaves out gClockElapsedTicks, which does not follow the time of day, so the tests check that
// count themselves.
void ExpectTime(const Time& t) {
  EXPECT_EQ(gClockHours, t.hours);
  EXPECT_EQ(gClockMinutes, t.minutes);
  EXPECT_EQ(gClockSeconds, t.seconds);
  EXPECT_EQ(gClockSubSecondTicks, t.subSeconds);
  EXPECT_EQ(gClockTicksOfDay, t.ticksOfDay);
  EXPECT_EQ(gClockMinuteOfDay, t.minuteOfDay);
}

TEST(MissionClockTest, SetTimeOfDayMovesAndWraps) {
  struct Case {
    int16_t startH, startM, startS;  // ResetTimeOfDay
    // Signed amounts added to the start, not a new time: 0:02 with -5 minutes gives 23:57, which
    // is 86220 seconds or 5173200 ticks.
    int16_t h, m, s;                 // then SetTimeOfDay
    Time expected;
  } cases[] = {
      {0, 2, 0, 0, -5, 0, {23, 57, 0, 0, 5173200, 1437}},
      {0, 0, 0, 0, 0, -1, {23, 59, 59, 0, 5183940, 1439}},
      {10, 30, 0, 2, 45, 30, {13, 15, 30, 0, 2863800, 795}},
      {23, 0, 0, 1, 0, 0, {0, 0, 0, 0, 0, 0}},
      {0, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0}},
      // Hour counts whose ticks do not fit 32 bits still wrap by whole days.
      {0, 0, 0, 32767, 0, 0, {7, 0, 0, 0, 1512000, 420}},
      {0, 0, 0, -32768, 0, 0, {16, 0, 0, 0, 3456000, 960}},
      {0, 0, 0, -32768, -32768, -32768, {12, 45, 52, 0, 2757120, 765}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startH << ":" << c.startM << ":" << c.startS << " + "
                                    << c.h << ":" << c.m << ":" << c.s);
    ResetTimeOfDay(c.startH, c.startM, c.startS);
    gClockElapsedTicks = 33;  // a flight under way: moving the clock keeps its elapsed count
    EXPECT_EQ(SetTimeOfDay(c.h, c.m, c.s), c.expected.minuteOfDay);
    ExpectTime(c.expected);
    EXPECT_EQ(gClockElapsedTicks, 33u);
  }
}

TEST(MissionClockTest, ResetStartsTheElapsedCountAgain) {
  ResetTimeOfDay(5, 0, 0);
  for (int i = 0; i < 10; ++i) AdvanceClock();
  EXPECT_EQ(gClockElapsedTicks, 30u);
  ResetTimeOfDay(24, 0, 0);
  ExpectTime({0, 0, 0, 0, 0, 0});
  EXPECT_EQ(gClockElapsedTicks, 0u);
}

TEST(MissionClockTest, AdvanceCarriesThroughTheHour) {
  ResetTimeOfDay(10, 59, 59);
  // 19 steps of 3 ticks stop at 57; the twentieth reaches 60 and carries through seconds, minutes
  // and hours at once.
  for (int i = 0; i < 19; ++i) AdvanceClock();
  ExpectTime({10, 59, 59, 57, 39599 * 60 + 57, 659});
  AdvanceClock();
  ExpectTime({11, 0, 0, 0, 39600 * 60, 660});
  EXPECT_EQ(gClockElapsedTicks, 60u);
}

TEST(MissionClockTest, AdvanceWrapsAtMidnight) {
  ResetTimeOfDay(23, 59, 59);
  for (int i = 0; i < 19; ++i) AdvanceClock();
  ExpectTime({23, 59, 59, 57, 5183997, 1439});
  AdvanceClock();
  ExpectTime({0, 0, 0, 0, 0, 0});
  EXPECT_EQ(gClockElapsedTicks, 60u);
  // 20 steps make a second, so 1200 make one minute. The elapsed count runs on from 60, while the
  // time of day restarted at 0.
  for (int i = 0; i < 20 * 60; ++i) AdvanceClock();
  ExpectTime({0, 1, 0, 0, 3600, 1});
  EXPECT_EQ(gClockElapsedTicks, 60u + 3600u);
}

// The count is ms * 3 / 50 rounded down: 16 ms gives 48 / 50 = 0 and 17 ms gives 51 / 50 = 1.
TEST(TickClockTest, SixtyTicksASecond) {
  struct Case {
    uint64_t ms;
    uint32_t ticks;
  } cases[] = {
      {0, 0},
      {16, 0},
      {17, 1},
      {1000, 60},
      {60000, 3600},
      // Where a 32-bit product of ms * 3 would wrap, the count goes on.
      {1431655765, 85899345},
      {1431655766, 85899345},
      // The count itself wraps at 2^32 ticks.
      {71582788100, 4294967286u},
      {71582789100, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(TicksFromMilliseconds(c.ms), c.ticks);
  }
}

TEST(TickClockTest, SignedDifferencesHoldAcrossTheWrap) {
  const uint64_t before = 71582788100;  // 10 ticks before the wrap
  for (uint64_t later : {before + 1000, before + 50000, before + 3600000}) {
    const uint32_t a = TicksFromMilliseconds(before), b = TicksFromMilliseconds(later);
    // Unsigned subtraction works modulo 2^32, so 50 - 4294967286 gives 60 although the later count
    // is smaller. The sign stays right for gaps below 2^31 ticks.
    EXPECT_EQ(int32_t(b - a), int32_t((later * 3 / 50) - (before * 3 / 50)));
    EXPECT_GT(int32_t(b - a), 0);
  }
}

TEST(TickClockTest, ReadsTheHostClock) {
  ASSERT_TRUE(host::Init(host::Backend::Headless));
  host::headless::SetIdleStep(0);
  host::headless::SetClock(1000);
  EXPECT_EQ(GetTicks(), 60u);
  host::headless::SetClock(1431655766);
  EXPECT_EQ(GetTicks(), 85899345u);
  host::headless::SetClock(71582789100);
  EXPECT_EQ(GetTicks(), 50u);
  host::Shutdown();
}

}  // namespace
