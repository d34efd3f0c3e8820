/*
 * Computes three trigonometric tables as rounded fixed-point integers and packs them into
 * big-endian bytes. The byte functions call the entry functions, so both views of a table hold the
 * same numbers.
 */
#include "trig_tables.h"

#include <cmath>

#include "platform/bytes.h"

namespace {

// Computed in long double so that no entry sits on the wrong side of a half.
constexpr long double kPi = 3.141592653589793238462643383279502884L;

std::vector<uint8_t> Pack16(const std::vector<int16_t>& entries) {
  std::vector<uint8_t> bytes(entries.size() * 2);
  for (size_t i = 0; i < entries.size(); ++i) StoreBE16(&bytes[2 * i], uint16_t(entries[i]));
  return bytes;
}

}  // namespace

std::vector<int16_t> SineTableEntries() {
  std::vector<int16_t> table(kSineMemberEntries);
  for (int i = 0; i < kSineMemberEntries; ++i) {
    // Entry 2048 is 45 degrees: 16384 x 0.70711 = 11585.24, stored as 11585. The last entry rounds
    // to 16384, which still fits int16_t.
    table[i] = int16_t(std::lround(16384.0L * std::sin(i * (kPi / 2) / kSineMemberEntries)));
  }
  return table;
}

std::vector<int32_t> TanTableEntries() {
  // These need 32 bits: entry 512 (45 degrees) is already 65536, and the last is about 652 times
  // that.
  std::vector<int32_t> table(kTanMemberEntries);
  for (int i = 0; i < kTanMemberEntries; ++i) {
    table[i] = int32_t(std::lround(65536.0L * std::tan(i * (kPi / 2) / kTanMemberEntries)));
  }
  return table;
}

std::vector<int16_t> AtanTableEntries() {
  std::vector<int16_t> table(kAtanMemberEntries);
  for (int i = 0; i < kAtanMemberEntries; ++i) {
    const long double radians = std::atan(static_cast<long double>(i) / kAtanMemberEntries);
    // Radians become parts of a turn: entry 1024, atan(0.5) = 0.46365, gives 4836.
    table[i] = int16_t(std::lround(radians * 65536.0L / (2 * kPi)));
  }
  return table;
}

std::vector<uint8_t> SineMemberBytes() { return Pack16(SineTableEntries()); }

std::vector<uint8_t> TanMemberBytes() {
  const std::vector<int32_t> entries = TanTableEntries();
  std::vector<uint8_t> bytes(entries.size() * 4);
  for (size_t i = 0; i < entries.size(); ++i) StoreBE32(&bytes[4 * i], uint32_t(entries[i]));
  return bytes;
}

std::vector<uint8_t> AtanMemberBytes() { return Pack16(AtanTableEntries()); }
