// Fixed-point maths shared by every subsystem: 16-bit binary angles (65536 to a turn), 2.14
// sines and cosines (16384 = 1.0), 16.16 tangents, the simulation's seeded generator, the zeroed
// allocator, byte swapping, integer square root and number fields.
#pragma once

#include <cstddef>
#include <cstdint>

// Tables loaded from the data archive for the length of a flight; each holds one entry more
// than its member (the end entry, set in memory).
extern int16_t* gSineTable;   // 4096 + 1 entries
extern int32_t* gTanTable;    // 1024 + 1 entries
extern int16_t* gAtanTable;   // 2048 + 1 entries
// State of the simulation's generator (x * 214013 + 2531011).
extern uint32_t gRandomSeed;

// Loads SIN, TAN and ATAN from the open archive (each that is not in memory yet) and seeds the
// simulation's generator. False, with all three tables freed, when a member is missing, holds
// fewer entries than its table, or is not the table's shape: each rises (or stays) from 0 to at
// most its end entry (sine 16384, tangent 0x0fff0000, arctangent 8192), and the sine rises above
// zero.
bool LoadTrigTables(uint32_t seed);
// After a refusal, what was wrong in one phrase (which member and why); empty otherwise.
const char* TrigTablesProblem();
void FreeTrigTables();

// Sums and differences that wrap around the 32-bit range instead of overflowing: where a value
// from a file can carry the simulation's arithmetic past it, the result stays defined and equals
// the plain sum whenever that fits.
constexpr int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
constexpr int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
// A double cut to the 32-bit range (NaN to 0); within the range, as int32_t(value).
constexpr int32_t SaturateToInt32(double value) {
  return !(value == value) ? 0 : value >= 2147483647.0 ? INT32_MAX
                               : value <= -2147483648.0 ? INT32_MIN : int32_t(value);
}

// Table lookups: only while the tables are loaded (a flight). Angles are taken modulo 65536.
// Inline: the simulation and the renderers take several per object and step.
inline int32_t FixedSin(int32_t angle) {
  int32_t i = (angle >> 2) & 8191;
  if (i > 4096) i = 8192 - i;
  const int32_t v = gSineTable[i];
  return (angle & 0x8000) ? -v : v;
}
inline int32_t FixedCos(int32_t angle) {
  // A quarter turn ahead; the sum wraps instead of overflowing near the top of the i32 range.
  return FixedSin(int32_t(uint32_t(angle) + 16384u));
}
// 16.16; repeats every quarter turn.
int32_t FixedTan(int32_t angle);
// Binary angle of (second, first) = (x, y): 0 along +x, 16384 along +y.
int16_t FixedAtan2(int32_t first, int32_t second);

// The simulation's draw in [min, max] of the bounds (either order), cut to 16 bits; advances
// gRandomSeed once.
int16_t SimRandomInRange(int32_t lo, int32_t hi);
// The same from the library generator, every value of the range equally likely; a non-zero seed
// reseeds it first.
int16_t LibraryRandomInRange(uint32_t seed, int32_t lo, int32_t hi);
// "The C library's generator": our own, with the classic 15-bit output, so that the shell and
// the effects that reseed it behave alike on every machine.
constexpr int32_t kLibraryRandMax = 32767;
void LibrarySeedRandom(uint32_t seed);
int32_t LibraryRandom();

// Square root of |value| by three Newton steps (approximate: 3 gives 2).
int32_t IntegerSqrt(int32_t value);
// Arithmetic right shifts by one after which the value fits an i16.
int32_t CountShiftsToFit16(int32_t value);
// Decimal text to i32 (strtol, clamped to the i32 range); 0 for no digits.
int32_t ParseInteger(const char* text);

struct NumberFieldFormat {
  uint8_t pad;         // pad character
  uint8_t width;       // characters
  uint8_t decimal;     // 1: the last digit is tenths
};
// Writes width characters and a NUL: the buffer holds width + 1 bytes.
void FormatNumberField(char* buffer, const NumberFieldFormat& format, int32_t value);
// "MM:SS" and a NUL (6 bytes).
void FormatMinutesSeconds(char* buffer, int32_t seconds);

uint32_t SwapBytes32(uint32_t value);
uint16_t SwapBytes16(uint16_t value);

// A zero-filled block, or null when size is below 1 or memory is short.
void* AllocZeroed(int32_t size);
// Frees a block of AllocZeroed or LoadArchiveMember; 0 and nothing done for null.
int FreeBlock(void* block);
