/*
 * Checks the fixed-point trigonometry, the two random number generators and the small integer and
 * text helpers against known values. The trigonometry reads three global tables that come from an
 * archive, so the first fixture writes, opens and loads a new archive for each load. Some archives
 * hold index tables, which make a result name the entry that was read; others hold real curves,
 * sometimes damaged on purpose. The second fixture uses ready tables and compares results with the
 * C++ maths functions. Tables and random seeds are global state, so they have to be freed or set
 * before a test relies on them.
 */
#include "platform/fixed_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "archive_writer.h"
#include "fixtures/archive_fixture.h"
#include "fixtures/temp_folder.h"
#include "platform/archive.h"
#include "platform/bytes.h"
#include "trig_tables.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Members whose entry i holds i: a function's result then names the entry it read.
std::vector<uint8_t> IndexMember16(int entries) {
  std::vector<uint8_t> bytes(size_t(entries) * 2);
  // Entries are stored high byte first, so entry 258 becomes the bytes 01 02 and reads back as 258
  // only if the loader converts the byte order.
  for (int i = 0; i < entries; ++i) StoreBE16(&bytes[2 * size_t(i)], uint16_t(i));
  return bytes;
}
// Tangent entries take four bytes, since values up to 0x0fff0000 do not fit in 16 bits.
std::vector<uint8_t> IndexMember32(int entries) {
  std::vector<uint8_t> bytes(size_t(entries) * 4);
  for (int i = 0; i < entries; ++i) StoreBE32(&bytes[4 * size_t(i)], uint32_t(i));
  return bytes;
}

using Members = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

class TrigLoadTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Tables in memory are kept by a later load, so without this the next test would read the
    // entries of this one.
    FreeTrigTables();
    CloseArchive();
  }
  // Makes an archive of the members the current one, then loads the tables from it.
  bool Load(const Members& members, uint32_t seed = 1) {
    CloseArchive();
    ArchiveWriter writer;
    std::string error;
    for (const auto& [name, bytes] : members) EXPECT_TRUE(writer.Add(name, bytes, &error)) << error;
    // The counter gives each load a file name of its own within the test: t0.dat, t1.dat and so
    // on.
    std::string path = std::to_string(archives_++);
    path.insert(path.begin(), 't');
    path += ".dat";
    EXPECT_TRUE(writer.WriteFile(path, &error)) << error;
    // These are EXPECT checks because the ASSERT macros return without a value, which a function
    // returning bool does not allow.
    EXPECT_TRUE(OpenArchive(path.c_str()));
    return LoadTrigTables(seed);
  }
  // The members hold one entry less than the tables: entries 4096, 1024 and 2048 are not in them
  // and are set by the loader.
  Members IndexMembers() const {
    return {{"SIN", IndexMember16(4096)}, {"TAN", IndexMember32(1024)}, {"ATAN", IndexMember16(2048)}};
  }

  fixtures::TempFolder folder_;
  int archives_ = 0;
};

TEST_F(TrigLoadTest, ConvertsMembersAndSetsTheEndEntries) {
  ASSERT_TRUE(Load(IndexMembers(), 1234));
  EXPECT_EQ(gRandomSeed, 1234u);
  EXPECT_EQ(gSineTable[1], 1);
  EXPECT_EQ(gSineTable[4095], 4095);
  // The member stops at entry 4095, so this is the loader's own value for a full sine of one,
  // 16384. In the same way the tangent ends at 0x0fff0000 and the arctangent at an eighth of a
  // turn, 8192.
  EXPECT_EQ(gSineTable[4096], 16384);
  EXPECT_EQ(gTanTable[1023], 1023);
  EXPECT_EQ(gTanTable[1024], 0x0fff0000);
  EXPECT_EQ(gAtanTable[2047], 2047);
  EXPECT_EQ(gAtanTable[2048], 8192);
}

TEST_F(TrigLoadTest, MissingOrShortMemberFreesEverything) {
  const Members full = IndexMembers();
  struct Case {
    const char* what;
    Members members;
  } cases[] = {
      {"no SIN", {full[1], full[2]}},
      {"no TAN", {full[0], full[2]}},
      {"no ATAN", {full[0], full[1]}},
      {"SIN one byte short", {{"SIN", IndexMember16(4096)}, full[1], full[2]}},
      {"TAN one entry short", {full[0], {"TAN", IndexMember32(1023)}, full[2]}},
      {"ATAN one entry short", {full[0], full[1], {"ATAN", IndexMember16(2047)}}},
  };
  // 4096 entries take 8192 bytes; dropping one leaves 8191, so just the low byte of the last entry
  // is lacking.
  cases[3].members[0].second.pop_back();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Load(c.members));
    EXPECT_EQ(gSineTable, nullptr);
    EXPECT_EQ(gTanTable, nullptr);
    EXPECT_EQ(gAtanTable, nullptr);
  }
  // Longer members are fine: only the entries that the tables hold are read.
  Members longer = IndexMembers();
  // Entry 4096 of this member holds 4096, so finding 16384 in the table proves that the loader's
  // end value was used and not the member's.
  longer[0].second = IndexMember16(5000);
  EXPECT_TRUE(Load(longer));
  EXPECT_EQ(gSineTable[4096], 16384);
}

// A table that is not its shape (rising from 0 to at most its end entry) is refused with the
// member named, whatever else is fine; the game's own tables are their shape.
TEST_F(TrigLoadTest, DamagedTablesAreRefusedByName) {
  // The value is cut to 16 bits, so 0xffff is stored as the pattern of -1, which the "below zero"
  // case needs.
  auto set16 = [](std::vector<uint8_t>& m, int i, int v) { StoreBE16(&m[2 * size_t(i)], uint16_t(v)); };
  auto set32 = [](std::vector<uint8_t>& m, int i, uint32_t v) { StoreBE32(&m[4 * size_t(i)], v); };
  // Values past the end miss the limit by little: 8193 against 8192, and 0x10000000 against
  // 0x0fff0000. The all-zero sine neither falls nor passes its limit, yet it has to be refused as
  // well.
  struct Case {
    const char* what;
    int member;  // 0 SIN, 1 TAN, 2 ATAN
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* name;
  } cases[] = {
      {"sine past one", 0, [&](auto& m) { set16(m, 4095, 20000); }, "SIN"},
      {"sine below zero", 0, [&](auto& m) { set16(m, 0, 0xffff); }, "SIN"},
      {"sine falling", 0, [&](auto& m) { set16(m, 2000, 1000); }, "SIN"},
      {"tangent past its end", 1, [&](auto& m) { set32(m, 1023, 0x10000000); }, "TAN"},
      {"tangent negative", 1, [&](auto& m) { set32(m, 5, 0x80000000u); }, "TAN"},
      {"arctangent past an eighth", 2, [&](auto& m) { set16(m, 2047, 8193); }, "ATAN"},
      {"arctangent falling", 2, [&](auto& m) { set16(m, 10, 3); }, "ATAN"},
      {"sine all zero", 0, [&](auto& m) { std::fill(m.begin(), m.end(), 0); }, "SIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The members are built again for each case, so the damage of one case does not reach the
    // next.
    Members members = {{"SIN", SineMemberBytes()}, {"TAN", TanMemberBytes()}, {"ATAN", AtanMemberBytes()}};
    c.damage(members[size_t(c.member)].second);
    EXPECT_FALSE(Load(members));
    EXPECT_EQ(gSineTable, nullptr);
    EXPECT_EQ(gTanTable, nullptr);
    EXPECT_EQ(gAtanTable, nullptr);
    const std::string problem = TrigTablesProblem();
    // The word before the name and the space after it matter: "TAN" alone would also be found
    // inside "ATAN".
    EXPECT_NE(problem.find(std::string("member ") + c.name + " "), std::string::npos) << problem;
  }
  EXPECT_TRUE(Load({{"SIN", SineMemberBytes()}, {"TAN", TanMemberBytes()}, {"ATAN", AtanMemberBytes()}}));
  // The failed loads above each left a problem text; a load that succeeds has to leave it empty.
  EXPECT_STREQ(TrigTablesProblem(), "");
}

TEST_F(TrigLoadTest, TablesInMemoryAreKept) {
  ASSERT_TRUE(Load(IndexMembers(), 5));
  const int16_t* sine = gSineTable;
  // Another archive whose SIN differs, and with no TAN or ATAN at all: nothing is loaded again.
  ASSERT_TRUE(Load({{"SIN", SineMemberBytes()}}, 6));
  EXPECT_EQ(gSineTable, sine);
  EXPECT_EQ(gSineTable[1], 1);
  // The seed is set even when the tables are kept.
  EXPECT_EQ(gRandomSeed, 6u);
  FreeTrigTables();
  // Once the tables are freed the same archive is no longer enough, because TAN and ATAN have to
  // be read again.
  EXPECT_FALSE(Load({{"SIN", SineMemberBytes()}}, 7));
}

// An entry covers four angle units, and the second quarter reads the table backwards: 16388 / 4 is
// 4097, mirrored to 8192 - 4097 = 4095. The second half turn repeats this with the sign changed,
// and angles outside one turn wrap to their low 16 bits.
TEST_F(TrigLoadTest, SineReadsTheMirroredEntry) {
  ASSERT_TRUE(Load(IndexMembers()));
  struct Case {
    int32_t angle, value;
  } cases[] = {
      {0, 0},        {3, 0},           {4, 1},          {16380, 4095},  {16384, 16384},
      {16388, 4095}, {16392, 4094},    {32764, 1},      {32768, 0},     {32772, -1},
      {49152, -16384}, {49156, -4095}, {65532, -1},     {65536 + 4, 1}, {-4, -1},
      {-16384, -16384}, {INT32_MIN, 0}, {INT32_MIN + 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(FixedSin(c.angle), c.value);
    // The cosine of an angle a quarter turn earlier equals the sine. The subtraction is unsigned
    // because INT32_MIN - 16384 would overflow as a signed sum.
    EXPECT_EQ(FixedCos(int32_t(uint32_t(c.angle) - 16384u)), c.value);
  }
  // The quarter-turn sum wraps instead of overflowing.
  EXPECT_EQ(FixedCos(INT32_MAX), FixedCos(65535));
  // Adding the quarter turn of 16384 gives INT32_MAX + 1, which wraps to INT32_MIN; its low 16
  // bits are 0.
  EXPECT_EQ(FixedCos(INT32_MAX - 16383), FixedSin(0));
}

// One entry covers 16 angle units, so a quarter turn of 16384 uses 1024 entries: 8192 reads entry
// 512, and 16400 is 16 past the quarter and reads entry 1.
TEST_F(TrigLoadTest, TangentEntryRepeatsEveryQuarterTurn) {
  ASSERT_TRUE(Load(IndexMembers()));
  struct Case {
    int32_t angle, value;
  } cases[] = {{0, 0}, {15, 0}, {16, 1}, {8192, 512}, {16383, 1023}, {16384, 0}, {16400, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(FixedTan(c.angle), c.value);
  }
}

// The index is 2048 times the smaller magnitude over the larger, truncated: for 3 and 7 it is 6144
// / 7 = 877. When the first is larger the entry is taken from a quarter turn, so 2 and 1 give
// 16384 - 1024. Equal magnitudes reach index 2048, the end entry.
TEST_F(TrigLoadTest, ArctangentPicksOctantAndIndex) {
  ASSERT_TRUE(Load(IndexMembers()));
  // With entry k holding k the result shows both the octant's formula and the index.
  struct Case {
    int32_t first, second, result;
  } cases[] = {
      {2, 1, 16384 - 1024}, {3, 7, 877},          {-2, 1, 1024 - 16384}, {-3, 7, -877},
      {2, -1, 1024 + 16384}, {1, -2, 32768 - 1024}, {-2, -1, -16384 - 1024}, {-1, -2, 1024 - 32768},
      {7, 7, 16384 - 8192}, {-7, 7, 8192 - 16384},  {7, -7, 8192 + 16384},  {-7, -7, -16384 - 8192},
      {0, 0, 0},           {0, 5, 0},             {5, 0, 16384},          {-5, 0, -16384},
      {0, -5, -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ", " << c.second);
    EXPECT_EQ(FixedAtan2(c.first, c.second), int16_t(c.result));
  }
}

class FixedTrigTest : public ::testing::Test {
 protected:
  fixtures::LoadedTrigTables tables_;
};

TEST_F(FixedTrigTest, EdgeValues) {
  ASSERT_TRUE(tables_.ok());
  EXPECT_EQ(FixedSin(16384), 16384);
  EXPECT_EQ(FixedSin(32768), 0);
  EXPECT_EQ(FixedSin(49152), -16384);
  EXPECT_EQ(FixedSin(65536 + 100), FixedSin(100));
  EXPECT_EQ(FixedCos(0), 16384);
  EXPECT_EQ(FixedCos(32768), -16384);
  // An eighth of a turn has the tangent 1, which is 65536 here, while a sine of 1 is 16384: the
  // two use different scales.
  EXPECT_EQ(FixedTan(8192), 65536);

  struct Case {
    int32_t first, second;
    int16_t result;
  } cases[] = {
      {0, 0, 0},           {1, 0, 16384},        {-1, 0, -16384},      {0, -1, -32768},
      {5, 5, 8192},        {-5, -5, -24576},     {100000, 0, 16384},   {0, 100000, 0},
      {INT32_MIN, INT32_MIN, -24576}, {INT32_MAX, 0, 16384}, {0, INT32_MIN, -32768},
      {INT32_MAX, INT32_MAX, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ", " << c.second);
    EXPECT_EQ(FixedAtan2(c.first, c.second), c.result);
  }
}

TEST_F(FixedTrigTest, FollowsTheFloatingPointFunctions) {
  ASSERT_TRUE(tables_.ok());
  // Sine steps by 4 angle units: at most 2 pi x 4 / 65536 x 16384 = 6.3 off between steps.
  for (int32_t angle = 0; angle < 65536; ++angle) {
    const double exact = 16384.0 * std::sin(angle * 2 * kPi / 65536);
    ASSERT_NEAR(FixedSin(angle), exact, 7.0) << angle;
    ASSERT_NEAR(FixedCos(angle), 16384.0 * std::cos(angle * 2 * kPi / 65536), 7.0) << angle;
  }
  // The arctangent's index is truncated: at most about 4 angle units low.
  for (int32_t y = -3000; y <= 3000; y += 37) {
    for (int32_t x = -3000; x <= 3000; x += 41) {
      if (x == 0 && y == 0) continue;
      const double exact = std::atan2(double(y), double(x)) * 32768 / kPi;
      double diff = FixedAtan2(y, x) - exact;
      // Angles on either side of the half turn are close but their numbers are almost 65536 apart:
      // -32768 against 32767.5 differs by -65535.5, which this turns into 0.5.
      if (diff > 32768) diff -= 65536;
      if (diff < -32768) diff += 65536;
      ASSERT_LE(std::fabs(diff), 6.0) << y << ", " << x;
    }
  }
}

// From seed 1 the next seed is 2745024, and its upper part, 2745024 / 65536, is the draw 41. The
// range 3 to 10 has eight values, so the result is 3 + 41 % 8 = 4, the same with the bounds
// exchanged. Results are cut to 16 bits, hence 100000 - 131072.
TEST(SimRandomTest, SeededDrawsInRange) {
  struct Case {
    int32_t lo, hi;
    int16_t result;  // from seed 1, whose first draw is 41
  } cases[] = {
      {0, 99, 41},    {3, 10, 4},     {10, 3, 4},       {5, 5, 5},         {-100, 100, -59},
      {0, 9, 1},      {INT32_MIN, INT32_MAX, 41}, {INT32_MAX, INT32_MIN, 41}, {-1, INT32_MAX, 40},
      {100000, 100000, int16_t(100000 - 131072)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    gRandomSeed = 1;
    EXPECT_EQ(SimRandomInRange(c.lo, c.hi), c.result);
    // One draw is used up whatever the range, even for 5 to 5, where the result is fixed.
    EXPECT_EQ(gRandomSeed, 2745024u);
  }
  gRandomSeed = 1;
  const int16_t expected[] = {41, 18467, 6334, 26500, 19169};
  // This range has 32768 values, as many as a draw, so the draws come out unchanged.
  for (int16_t e : expected) EXPECT_EQ(SimRandomInRange(0, 32767), e);
}

TEST(LibraryRandomTest, ClassicSequence) {
  LibrarySeedRandom(1);
  const int32_t expected[] = {41, 18467, 6334, 26500, 19169};
  for (int32_t e : expected) EXPECT_EQ(LibraryRandom(), e);
  // A seed of 0 keeps the sequence going; any other seed starts it again.
  LibrarySeedRandom(1);
  EXPECT_EQ(LibraryRandomInRange(0, 0, 32767), 41);
  EXPECT_EQ(LibraryRandomInRange(0, 32767, 0), 18467);
  EXPECT_EQ(LibraryRandomInRange(1, 0, 32767), 41);
  EXPECT_EQ(LibraryRandomInRange(1, 0, 32767), 41);
}

TEST(LibraryRandomTest, EveryValueEquallyLikely) {
  LibrarySeedRandom(99);
  int counts[7] = {};
  for (int i = 0; i < 60000; ++i) {
    const int16_t v = LibraryRandomInRange(0, 6, 1);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    ++counts[v];
  }
  // The spread of such a count is about 91, so 400 leaves wide room, and the fixed seed makes the
  // outcome repeatable.
  for (int v = 1; v <= 6; ++v) EXPECT_NEAR(counts[v], 10000, 400) << v;

  // 32768 is not a multiple of 20,001: a plain remainder would draw 0 .. 12,766 twice as often.
  int low = 0;
  for (int i = 0; i < 100000; ++i) {
    if (LibraryRandomInRange(0, 0, 20000) < 12767) ++low;
  }
  // The expected share is about 0.638; a plain remainder would give 2 * 12767 / 32768, about
  // 0.779.
  EXPECT_NEAR(low / 100000.0, 12767.0 / 20001.0, 0.01);

  // Ranges wider than one draw reach their top too.
  int16_t smallest = INT16_MAX, largest = INT16_MIN;
  for (int i = 0; i < 20000; ++i) {
    const int16_t v = LibraryRandomInRange(0, -20000, 20000);
    smallest = std::min(smallest, v);
    largest = std::max(largest, v);
  }
  EXPECT_LT(smallest, -19900);
  // A single draw ends at 32767 and could not get past -20000 + 32767 = 12767.
  EXPECT_GT(largest, 19900);
}

// The root is rounded to the nearest integer, so 2 gives 1 but 3 gives 2, and the sign of the
// value is ignored.
TEST(IntegerMathTest, SquareRoot) {
  struct Case {
    int32_t value, root;
  } cases[] = {{-16, 4},     {0, 0},         {1, 1},        {2, 1},           {3, 2},
               {4, 2},       {15, 4},        {16, 4},       {99, 10},         {1000000, 1000},
               {65535, 256}, {(1 << 30) - 1, 32777},         {INT32_MAX, 46341}, {INT32_MIN, 46341}};
  for (const Case& c : cases) EXPECT_EQ(IntegerSqrt(c.value), c.root) << c.value;
}

// Counts the halvings until the value fits a signed 16-bit number: 65536 becomes 32768, still too
// large, then 16384, so 2.
TEST(IntegerMathTest, ShiftsToFit16) {
  struct Case {
    int32_t value, shifts;
  } cases[] = {{0, 0},     {32767, 0},  {32768, 1},     {-32768, 0},    {-32769, 1},
               {65535, 1}, {65536, 2},  {INT32_MAX, 16}, {INT32_MIN, 16}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(CountShiftsToFit16(c.value), c.shifts) << c.value;
}

TEST(IntegerMathTest, ParseIntegerClampsToI32) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"123", 123},           {"-45", -45},          {"  7x", 7},
               {"abc", 0},             {"", 0},               {nullptr, 0},
               {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX}, {"99999999999999999999", INT32_MAX},
               {"-2147483648", INT32_MIN}, {"-2147483649", INT32_MIN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "null" : c.text);
    EXPECT_EQ(ParseInteger(c.text), c.value);
  }
}

// The format holds the fill character, the width and the number of decimals. Digits are placed
// from the right, and what finds no room is dropped: 12345 in four places gives "2345", and -123
// in three loses its sign.
TEST(NumberFieldTest, FillsFromTheRight) {
  struct Case {
    NumberFieldFormat format;
    int32_t value;
    const char* text;
  } cases[] = {
      {{' ', 5, 1}, -123, "-12.3"}, {{'0', 2, 0}, 7, "07"},      {{' ', 3, 1}, 5, "0.5"},
      {{' ', 5, 1}, 5, "  0.5"},    {{' ', 2, 1}, 5, ".5"},      {{' ', 1, 1}, 5, "5"},
      {{' ', 4, 0}, 12345, "2345"}, {{' ', 3, 0}, -12, "-12"},   {{' ', 3, 0}, -123, "123"},
      {{'*', 6, 0}, 0, "*****0"},   {{'0', 2, 0}, INT32_MIN, "48"},
      {{' ', 11, 0}, INT32_MIN, "-2147483648"}, {{' ', 12, 1}, INT32_MIN, "-214748364.8"},
      {{' ', 0, 0}, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char buffer[16];
    std::memset(buffer, 'Z', sizeof buffer);
    FormatNumberField(buffer, c.format, c.value);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(buffer[c.format.width + 1], 'Z');  // nothing written past the NUL
  }
}

// Minutes have two digits and start again at 100, so 6000 seconds show as "00:00".
TEST(NumberFieldTest, MinutesAndSeconds) {
  struct Case {
    int32_t seconds;
    const char* text;
  } cases[] = {{0, "00:00"}, {59, "00:59"}, {90, "01:30"}, {3599, "59:59"}, {6000, "00:00"}};
  for (const Case& c : cases) {
    // Five characters and the NUL fill six bytes; the seventh shows whether anything was written
    // past them.
    char buffer[7];
    std::memset(buffer, 'Z', sizeof buffer);
    FormatMinutesSeconds(buffer, c.seconds);
    EXPECT_STREQ(buffer, c.text) << c.seconds;
    EXPECT_EQ(buffer[6], 'Z');
  }
}

TEST(UtilityTest, SwapsAndBlocks) {
  EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);
  EXPECT_EQ(SwapBytes16(0x1122), 0x2211);
  EXPECT_EQ(AllocZeroed(0), nullptr);
  EXPECT_EQ(AllocZeroed(-1), nullptr);
  EXPECT_EQ(FreeBlock(nullptr), 0);
  auto* block = static_cast<uint8_t*>(AllocZeroed(64));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0);
  EXPECT_EQ(FreeBlock(block), 1);
}

}  // namespace
