#include "platform/clock.h"

#include "host/host.h"

uint32_t gClockElapsedTicks = 0;
uint32_t gClockTicksOfDay = 0;
uint16_t gClockSubSecondTicks = 0;
uint16_t gClockSeconds = 0;
uint16_t gClockMinutes = 0;
uint16_t gClockHours = 0;
uint32_t gClockMinuteOfDay = 0;

uint32_t TicksFromMilliseconds(uint64_t ms) {
  // In 64 bits the product cannot wrap; only the tick count itself wraps, at 2^32 ticks, where
  // signed differences of readings stay right.
  return uint32_t(ms * 3 / 50);
}

uint32_t GetTicks() { return TicksFromMilliseconds(host::Milliseconds()); }

void ResetTimeOfDay(int16_t hours, int16_t minutes, int16_t seconds) {
  gClockElapsedTicks = 0;
  gClockTicksOfDay = 0;
  SetTimeOfDay(hours, minutes, seconds);
}

uint32_t SetTimeOfDay(int16_t hours, int16_t minutes, int16_t seconds) {
  // 64 bits: 32,767 hours of ticks do not fit 32. Every amount that did fit gives the same time.
  int64_t t = int64_t(gClockTicksOfDay) + ((int64_t(hours) * 60 + minutes) * 60 + seconds) * 60;
  t %= int64_t(kTicksPerDay);
  if (t < 0) t += kTicksPerDay;
  gClockTicksOfDay = uint32_t(t);
  gClockSubSecondTicks = uint16_t(t % 60);
  gClockSeconds = uint16_t(t / 60 % 60);
  gClockMinutes = uint16_t(t / 3600 % 60);
  gClockHours = uint16_t(t / 216000);
  gClockMinuteOfDay = uint32_t(gClockHours) * 60 + gClockMinutes;
  return gClockMinuteOfDay;
}

void AdvanceClock() {
  gClockElapsedTicks += 3;
  gClockTicksOfDay += 3;
  gClockSubSecondTicks = uint16_t(gClockSubSecondTicks + 3);
  // Every value is a multiple of 3, so the sub-second count meets 60 exactly and restarts at 0.
  if (gClockSubSecondTicks < 60) return;
  gClockSubSecondTicks = 0;
  if (++gClockSeconds < 60) return;
  gClockSeconds = 0;
  ++gClockMinuteOfDay;
  if (++gClockMinutes < 60) return;
  gClockMinutes = 0;
  if (++gClockHours < 24) return;
  gClockHours = 0;
  gClockMinuteOfDay = 0;
  gClockTicksOfDay = 0;
}
