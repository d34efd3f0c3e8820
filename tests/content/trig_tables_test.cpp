// The trigonometric tables as the build packs them into the game's data archive.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "fixtures/game_folder.h"
#include "platform/archive.h"
#include "platform/bytes.h"
#include "platform/fixed_math.h"

namespace {

class GameArchiveTrigTest : public fixtures::GameArchiveTest {
 protected:
  // Entry i of a big-endian member.
  static int32_t Entry16(const uint8_t* member, int i) { return int16_t(LoadBE16(member + 2 * i)); }
  static int32_t Entry32(const uint8_t* member, int i) { return int32_t(LoadBE32(member + 4 * i)); }

};

TEST_F(GameArchiveTrigTest, MembersHoldTheTables) {
  ASSERT_EQ(GetArchiveMemberSize("SIN"), 8192u);
  ASSERT_EQ(GetArchiveMemberSize("TAN"), 4096u);
  ASSERT_EQ(GetArchiveMemberSize("ATAN"), 4096u);
  auto* sine = static_cast<uint8_t*>(LoadArchiveMember("SIN"));
  auto* tan = static_cast<uint8_t*>(LoadArchiveMember("TAN"));
  auto* atan = static_cast<uint8_t*>(LoadArchiveMember("ATAN"));
  ASSERT_NE(sine, nullptr);
  ASSERT_NE(tan, nullptr);
  ASSERT_NE(atan, nullptr);

  // Known values, rounded to nearest.
  EXPECT_EQ(Entry16(sine, 0), 0);
  EXPECT_EQ(Entry16(sine, 2048), 11585);   // sin 45
  EXPECT_EQ(Entry16(sine, 4095), 16384);
  EXPECT_EQ(Entry32(tan, 0), 0);
  EXPECT_EQ(Entry32(tan, 256), 27146);     // tan 22.5
  EXPECT_EQ(Entry32(tan, 512), 65536);     // tan 45
  EXPECT_EQ(Entry32(tan, 1023), 42722796);
  EXPECT_EQ(Entry16(atan, 0), 0);
  EXPECT_EQ(Entry16(atan, 1024), 4836);    // atan 0.5
  EXPECT_EQ(Entry16(atan, 2047), 8189);

  // Rising and within the end entries that the game sets in memory.
  for (int i = 1; i < 4096; ++i) {
    ASSERT_GE(Entry16(sine, i), Entry16(sine, i - 1)) << i;
    ASSERT_LE(Entry16(sine, i), 16384) << i;
  }
  for (int i = 1; i < 1024; ++i) {
    ASSERT_GT(Entry32(tan, i), Entry32(tan, i - 1)) << i;
    ASSERT_LT(Entry32(tan, i), 0x0fff0000) << i;
  }
  for (int i = 1; i < 2048; ++i) {
    ASSERT_GE(Entry16(atan, i), Entry16(atan, i - 1)) << i;
    ASSERT_LE(Entry16(atan, i), 8192) << i;
  }
  FreeBlock(sine);
  FreeBlock(tan);
  FreeBlock(atan);
}

TEST_F(GameArchiveTrigTest, FunctionsOverTheLoadedTables) {
  ASSERT_TRUE(LoadTrigTables(77));
  EXPECT_EQ(FixedSin(16384), 16384);
  EXPECT_EQ(FixedSin(49152), -16384);
  EXPECT_EQ(FixedCos(0), 16384);
  EXPECT_EQ(FixedCos(32768), -16384);
  EXPECT_EQ(FixedTan(8192), 65536);
  EXPECT_EQ(FixedAtan2(1, 1), 8192);
  EXPECT_EQ(FixedAtan2(-5, -5), -24576);
  // Just off the diagonal the member's own last entry answers.
  EXPECT_EQ(FixedAtan2(2047, 2048), 8189);
  EXPECT_EQ(FixedAtan2(2048, 2047), 16384 - 8189);
  // sin 30 degrees (5461 and a third binary angles) is a half.
  EXPECT_NEAR(FixedSin(5461), 8192, 2);
  EXPECT_NEAR(FixedAtan2(8192, 14189), 5461, 3);
}

}  // namespace
