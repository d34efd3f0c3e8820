// The trigonometric tables of the data archive, members SIN, TAN and ATAN, as big-endian bytes.
//
// Each entry is the exact value rounded to the nearest integer (halves away from zero):
//   SIN  4,096 x i16: 16384 x sin(i x 90 / 4096 degrees), i = 0 .. 4095
//   TAN  1,024 x i32: 65536 x tan(i x 90 / 1024 degrees), i = 0 .. 1023
//   ATAN 2,048 x i16: atan(i / 2048) in binary angles (65536 to a turn), i = 0 .. 2047
// The end entries (sine 16384 at a quarter turn, and so on) are not stored: the game sets them.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kSineMemberEntries = 4096;
constexpr int kTanMemberEntries = 1024;
constexpr int kAtanMemberEntries = 2048;

std::vector<int16_t> SineTableEntries();
std::vector<int32_t> TanTableEntries();
std::vector<int16_t> AtanTableEntries();

// The members' bytes.
std::vector<uint8_t> SineMemberBytes();
std::vector<uint8_t> TanMemberBytes();
std::vector<uint8_t> AtanMemberBytes();
