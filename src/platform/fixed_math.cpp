#include "platform/fixed_math.h"

#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/archive.h"
#include "platform/bytes.h"

int16_t* gSineTable = nullptr;
int32_t* gTanTable = nullptr;
int16_t* gAtanTable = nullptr;
uint32_t gRandomSeed = 0;

namespace {

constexpr int32_t kSineEntries = 4096;
constexpr int32_t kTanEntries = 1024;
constexpr int32_t kAtanEntries = 2048;

// Why the tables were last refused, for the start's message; empty after a good load.
char sTrigProblem[96] = "";

// The in-memory tables are one entry longer than their members: the end entry is set here and
// never comes from the file, so the loaded block (exactly the member's size) is only read. A
// table is a quarter wave or a quarter of the arctangent: its entries rise (or stay) from `low`
// and never pass the end entry; anything else would carry the arithmetic built on it out of
// range, so the member is refused. A table may also have to reach `lowestLast` at its last entry:
// a sine that never rises (all zero) would pass every other test and leave the cosines the
// simulation divides by at zero.
template <typename T>
T* LoadTable(const char* name, int32_t entries, T low, T endEntry, T lowestLast) {
  if (GetArchiveMemberSize(name) < uint32_t(entries) * sizeof(T)) {
    std::snprintf(sTrigProblem, sizeof sTrigProblem, "the member %s is missing or shorter than %d entries",
                  name, int(entries));
    return nullptr;
  }
  auto* member = static_cast<const uint8_t*>(LoadArchiveMember(name));
  if (member == nullptr) {
    std::snprintf(sTrigProblem, sizeof sTrigProblem, "the member %s cannot be read", name);
    return nullptr;
  }
  auto* table = static_cast<T*>(AllocZeroed(int32_t((entries + 1) * sizeof(T))));
  if (table != nullptr) {
    for (int32_t i = 0; i < entries; ++i) {
      if constexpr (sizeof(T) == 2) {
        table[i] = T(LoadBE16(member + 2 * i));
      } else {
        table[i] = T(LoadBE32(member + 4 * i));
      }
      const T previous = i == 0 ? low : table[i - 1];
      if (table[i] < previous || table[i] > endEntry) {
        std::snprintf(sTrigProblem, sizeof sTrigProblem,
                      "the member %s is damaged: entry %d (%ld) is not between %ld and %ld", name,
                      int(i), long(table[i]), long(previous), long(endEntry));
        FreeBlock(table);
        table = nullptr;
        break;
      }
    }
    if (table != nullptr && table[entries - 1] < lowestLast) {
      std::snprintf(sTrigProblem, sizeof sTrigProblem,
                    "the member %s is damaged: its last entry (%ld) is below %ld", name,
                    long(table[entries - 1]), long(lowestLast));
      FreeBlock(table);
      table = nullptr;
    }
    if (table != nullptr) table[entries] = endEntry;
  }
  FreeBlock(const_cast<uint8_t*>(member));
  return table;
}

bool FitsInt16(int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// The library generator's state; 1 until the first seed, as the classic C library starts.
uint32_t sLibrarySeed = 1;

}  // namespace

bool LoadTrigTables(uint32_t seed) {
  sTrigProblem[0] = '\0';
  if (gSineTable == nullptr) gSineTable = LoadTable<int16_t>("SIN", kSineEntries, 0, 16384, 1);
  if (gSineTable != nullptr && gTanTable == nullptr) {
    gTanTable = LoadTable<int32_t>("TAN", kTanEntries, 0, 0x0fff0000, 0);
  }
  if (gTanTable != nullptr && gAtanTable == nullptr) {
    gAtanTable = LoadTable<int16_t>("ATAN", kAtanEntries, 0, 8192, 0);
  }
  if (gSineTable == nullptr || gTanTable == nullptr || gAtanTable == nullptr) {
    FreeTrigTables();
    return false;
  }
  gSineTable[kSineEntries] = 16384;
  gTanTable[kTanEntries] = 0x0fff0000;
  gAtanTable[kAtanEntries] = 8192;
  gRandomSeed = seed;
  return true;
}

const char* TrigTablesProblem() { return sTrigProblem; }

void FreeTrigTables() {
  FreeBlock(gSineTable);
  gSineTable = nullptr;
  FreeBlock(gTanTable);
  gTanTable = nullptr;
  FreeBlock(gAtanTable);
  gAtanTable = nullptr;
}

int32_t FixedTan(int32_t angle) { return gTanTable[(angle >> 4) & 1023]; }

int16_t FixedAtan2(int32_t first, int32_t second) {
  while (!FitsInt16(first) || !FitsInt16(second)) {
    first >>= 1;
    second >>= 1;
  }
  if (first == 0 && second == 0) return 0;
  int32_t result;
  if (second >= 0) {
    if (first >= 0) {
      if (first >= second) {
        result = 16384 - gAtanTable[2048 * second / first];
      } else {
        result = gAtanTable[2048 * first / second];
      }
    } else {
      if (-first >= second) {
        result = gAtanTable[2048 * second / -first] - 16384;
      } else {
        result = -gAtanTable[2048 * -first / second];
      }
    }
  } else {
    if (first >= 0) {
      if (first >= -second) {
        result = gAtanTable[2048 * -second / first] + 16384;
      } else {
        result = 32768 - gAtanTable[2048 * first / -second];
      }
    } else {
      if (first <= second) {
        result = -16384 - gAtanTable[2048 * second / first];
      } else {
        result = gAtanTable[2048 * first / second] - 32768;
      }
    }
  }
  return int16_t(result);
}

int16_t SimRandomInRange(int32_t lo, int32_t hi) {
  if (lo > hi) {
    const int32_t t = lo;
    lo = hi;
    hi = t;
  }
  gRandomSeed = gRandomSeed * 214013u + 2531011u;
  const int64_t r = (gRandomSeed >> 16) & 0x7fff;
  // The span of the widest bounds needs 33 bits.
  const int64_t span = int64_t(hi) - lo + 1;
  return int16_t(r % span + lo);
}

void LibrarySeedRandom(uint32_t seed) { sLibrarySeed = seed; }

int32_t LibraryRandom() {
  sLibrarySeed = sLibrarySeed * 214013u + 2531011u;
  return int32_t((sLibrarySeed >> 16) & 0x7fff);
}

int16_t LibraryRandomInRange(uint32_t seed, int32_t lo, int32_t hi) {
  if (seed != 0) LibrarySeedRandom(seed);
  if (lo > hi) {
    const int32_t t = lo;
    lo = hi;
    hi = t;
  }
  // Every value of the range equally likely: draws are joined 15 bits at a time until they cover
  // the span, and a draw from the incomplete top block is thrown away and made again.
  const uint64_t span = uint64_t(int64_t(hi) - lo + 1);
  uint64_t value;
  for (;;) {
    uint64_t range = uint64_t(kLibraryRandMax) + 1;
    value = uint64_t(LibraryRandom());
    while (range < span) {
      value = value * (uint64_t(kLibraryRandMax) + 1) + uint64_t(LibraryRandom());
      range *= uint64_t(kLibraryRandMax) + 1;
    }
    if (value < range - range % span) break;
  }
  return int16_t(int64_t(value % span) + lo);
}

int32_t IntegerSqrt(int32_t value) {
  // |INT32_MIN| is taken in unsigned arithmetic; every other value gives the same steps.
  const uint32_t a = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  uint32_t n = 0;
  if (a >= 2) {
    for (uint32_t t = a; t > 1; t >>= 1) ++n;
  }
  uint32_t g = a >> (n / 2);
  if (g == 0) return 0;
  for (int step = 0; step < 3; ++step) g = (a / g + g) >> 1;
  return int32_t(g);
}

int32_t CountShiftsToFit16(int32_t value) {
  // Arithmetic shifts keep the sign and move the highest bit that differs from it: the value
  // fits once that bit is below bit 15 (the same count as shifting until it fits, for every
  // value).
  const uint32_t magnitude = uint32_t(value < 0 ? ~value : value);
  const int32_t width = std::bit_width(magnitude);
  return width > 15 ? width - 15 : 0;
}

int32_t ParseInteger(const char* text) {
  if (text == nullptr) return 0;
  // long is 64 bits here: clamp to the i32 range, as the conversion of a 32-bit long saturates.
  const long v = std::strtol(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

void FormatNumberField(char* buffer, const NumberFieldFormat& format, int32_t value) {
  const int w = format.width;
  if (w == 0) {
    buffer[0] = '\0';
    return;
  }
  uint32_t q = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  int p = w - 1;
  buffer[p] = char('0' + q % 10);
  q /= 10;
  if (format.decimal && p > 0) {
    buffer[--p] = '.';
    if (q == 0 && p > 0) buffer[--p] = '0';
  }
  while (q != 0 && p > 0) {
    buffer[--p] = char('0' + q % 10);
    q /= 10;
  }
  if (value < 0 && p > 0) buffer[--p] = '-';
  while (p > 0) buffer[--p] = char(format.pad);
  buffer[w] = '\0';
}

void FormatMinutesSeconds(char* buffer, int32_t seconds) {
  static constexpr NumberFieldFormat kTwoDigits{'0', 2, 0};
  FormatNumberField(buffer, kTwoDigits, seconds / 60);
  buffer[2] = ':';
  FormatNumberField(buffer + 3, kTwoDigits, seconds % 60);
  buffer[5] = '\0';
}

uint32_t SwapBytes32(uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xff00u) | ((value << 8) & 0xff0000u) | (value << 24);
}

uint16_t SwapBytes16(uint16_t value) { return uint16_t((value >> 8) | (value << 8)); }

void* AllocZeroed(int32_t size) {
  if (size < 1) return nullptr;
  return std::calloc(1, size_t(size));
}

int FreeBlock(void* block) {
  if (block == nullptr) return 0;
  std::free(block);
  return 1;
}
