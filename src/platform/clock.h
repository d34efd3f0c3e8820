// The two clocks. The tick clock (60 ticks a second) is the one measure of real time, polled by
// the message loops, the shell's deadlines, widget auto-repeat and the flight loops' pacing. The
// mission clock is a simulated time of day that moves by exactly 3 ticks per simulation step, so
// a replay shows the same times.
#pragma once

#include <cstdint>

// Ticks of 1/60 second since the host started. The count wraps at 2^32 ticks (about 2.3 years);
// compare readings by their signed difference, int32_t(later - earlier).
uint32_t GetTicks();
// The tick count of a millisecond reading: ms * 3 / 50, its low 32 bits.
uint32_t TicksFromMilliseconds(uint64_t ms);

// Mission clock, all set together.
extern uint32_t gClockElapsedTicks;    // since the last ResetTimeOfDay
extern uint32_t gClockTicksOfDay;      // since midnight, 0 .. 5,183,999
extern uint16_t gClockSubSecondTicks;  // 0 .. 59, always a multiple of 3 once running
extern uint16_t gClockSeconds;         // 0 .. 59
extern uint16_t gClockMinutes;         // 0 .. 59
extern uint16_t gClockHours;           // 0 .. 23
extern uint32_t gClockMinuteOfDay;     // hours * 60 + minutes

constexpr uint32_t kTicksPerDay = 24u * 60u * 60u * 60u;  // 5,184,000

// Sets the clock to the given time of day and restarts the elapsed count.
void ResetTimeOfDay(int16_t hours, int16_t minutes, int16_t seconds);
// Moves the clock by the given amounts (each may be negative), wrapping around midnight, and
// returns the minute of the day. The elapsed count is not changed.
uint32_t SetTimeOfDay(int16_t hours, int16_t minutes, int16_t seconds);
// One simulation step: 3 ticks.
void AdvanceClock();
