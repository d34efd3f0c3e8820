// The sound driver over the headless host: its voices play silently with cursors the test moves,
// so each refill can be watched byte for byte as the stream a voice plays.
#include <gtest/gtest.h>

#include <vector>

#include "host/headless.h"
#include "host/host.h"
#include "platform/sound_driver.h"

namespace {

constexpr uint32_t kHalf = kSoundVoiceHalfBytes;

// Sample bytes that tell their own offset apart (never a whole half of 128).
std::vector<uint8_t> Ramp(size_t length) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(i % 251);
  return bytes;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& data, size_t from, size_t to) {
  return std::vector<uint8_t>(data.begin() + long(from), data.begin() + long(to));
}

std::vector<uint8_t> Silence(size_t n) { return std::vector<uint8_t>(n, 128); }

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class SoundDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    host::headless::SetIdleStep(0);
    ASSERT_TRUE(InitSoundDriver());
    ASSERT_TRUE(IsSoundOn());
  }
  void TearDown() override {
    ShutdownSoundDriver();
    host::Shutdown();
  }

  // Moves the voice's cursor into the other half, lets the driver refill the half just left,
  // and returns what it wrote, `halves` times in a row: the stream the voice plays.
  std::vector<uint8_t> Play(int voice, int halves) {
    std::vector<uint8_t> stream;
    for (int i = 0; i < halves; ++i) {
      const int refill = next_[voice];
      host::headless::SetVoicePlayCursor(voice, refill == 0 ? kHalf : 0);
      UpdateSound();
      std::vector<uint8_t> ring;
      EXPECT_TRUE(host::headless::ReadVoiceBuffer(voice, &ring));
      stream.insert(stream.end(), ring.begin() + refill * kHalf,
                    ring.begin() + (refill + 1) * kHalf);
      next_[voice] ^= 1;
    }
    return stream;
  }

  int next_[kSoundVoiceCount] = {};
};

TEST_F(SoundDriver, OneShotOnASharedVoiceLosesWhatIsNotAWholeHalf) {
  const auto data = Ramp(4000);
  ASSERT_TRUE(StartVoice(1, data.data(), 0, 4000, 0, 0));
  EXPECT_TRUE(IsVoiceBusy(1));
  EXPECT_EQ(Play(1, 3), Join({Slice(data, 0, 3700), Silence(kHalf)}));
  EXPECT_FALSE(IsVoiceBusy(1));
}

TEST_F(SoundDriver, OneShotOnTheEngineVoicePlaysEveryByte) {
  const auto data = Ramp(4000);
  ASSERT_TRUE(StartVoice(0, data.data(), 0, 4000, 0, 0));
  EXPECT_EQ(Play(0, 4), Join({Slice(data, 0, 4000), Silence(1550 + kHalf)}));
}

TEST_F(SoundDriver, LoopRepeatsUntilStoppedThenPlaysItsPassAndTail) {
  const auto data = Ramp(7400);
  ASSERT_TRUE(StartVoice(2, data.data(), 0, 7400, 1850, 5550));
  EXPECT_EQ(Play(2, 4), Join({Slice(data, 0, 1850), Slice(data, 1850, 5550),
                              Slice(data, 1850, 3700)}));
  StopVoice(2);
  // The pass in progress finishes, then the tail, then silence.
  EXPECT_EQ(Play(2, 4), Join({Slice(data, 3700, 5550), Slice(data, 5550, 7400), Silence(kHalf),
                              Silence(kHalf)}));
}

TEST_F(SoundDriver, QueuedSoundsFollowOnceWhatRepeatsHasPlayedOut) {
  const auto loop = Ramp(3700);
  std::vector<uint8_t> b(1850, 7), c(3700, 9);
  ASSERT_TRUE(StartVoice(1, loop.data(), 0, 3700, 0, 3700));
  EXPECT_EQ(Play(1, 1), Slice(loop, 0, 1850));
  ASSERT_TRUE(QueueOnVoice(1, b.data(), 0, 1850, 0, 0));
  ASSERT_TRUE(QueueOnVoice(1, c.data(), 0, 3700, 0, 0));
  // Each sound's closing silence plays once through (a whole buffer) before the next begins.
  EXPECT_EQ(Play(1, 8), Join({Slice(loop, 1850, 3700), b, Silence(kHalf * 2), c,
                              Silence(kHalf * 2)}));
}

TEST_F(SoundDriver, QueuedLoopingSoundEndsInItsOwnLoop) {
  std::vector<uint8_t> first(1850, 3);
  const auto looped = Ramp(5550);
  ASSERT_TRUE(StartVoice(3, first.data(), 0, 1850, 0, 0));
  ASSERT_TRUE(QueueOnVoice(3, looped.data(), 0, 5550, 1850, 3700));
  EXPECT_EQ(Play(3, 7),
            Join({first, Silence(kHalf * 2), Slice(looped, 0, 1850), Slice(looped, 1850, 3700),
                  Slice(looped, 1850, 3700), Slice(looped, 1850, 3700)}));
  // Stopped at the start of a pass: that pass plays, then the tail.
  StopVoice(3);
  EXPECT_EQ(Play(3, 3), Join({Slice(looped, 1850, 3700), Slice(looped, 3700, 5550),
                              Silence(kHalf)}));
}

TEST_F(SoundDriver, QueueThatWouldOverwriteLiveSegmentsIsRefused) {
  const auto loop = Ramp(1850);
  std::vector<std::vector<uint8_t>> queued;
  ASSERT_TRUE(StartVoice(1, loop.data(), 0, 1850, 0, 1850));
  for (int i = 0; i < 11; ++i) queued.emplace_back(1850, uint8_t(i + 1));
  for (const auto& q : queued) EXPECT_TRUE(QueueOnVoice(1, q.data(), 0, 1850, 0, 0));
  std::vector<uint8_t> extra(1850, 200);
  EXPECT_FALSE(QueueOnVoice(1, extra.data(), 0, 1850, 0, 0));
  // The loop plays out once, then every accepted sound in order, each with its silence.
  std::vector<uint8_t> expected = loop;
  const auto gap = Silence(kHalf * 2);
  for (const auto& q : queued) {
    expected.insert(expected.end(), q.begin(), q.end());
    expected.insert(expected.end(), gap.begin(), gap.end());
  }
  EXPECT_EQ(Play(1, 1 + 11 * 3), expected);
}

TEST_F(SoundDriver, EngineRefillContinuesAlongAShortRepeatingSegment) {
  const auto data = Ramp(100);
  ASSERT_TRUE(StartVoice(0, data.data(), 0, 100, 0, 100));
  std::vector<uint8_t> expected;
  while (expected.size() < kHalf) expected.insert(expected.end(), data.begin(), data.end());
  expected.resize(kHalf);
  EXPECT_EQ(Play(0, 1), expected);
}

TEST_F(SoundDriver, SilenceStopsAtTheNextRefill) {
  const auto loop = Ramp(3700);
  ASSERT_TRUE(StartVoice(1, loop.data(), 0, 3700, 0, 3700));
  EXPECT_EQ(Play(1, 1), Slice(loop, 0, 1850));
  SilenceVoice(1);
  EXPECT_FALSE(IsVoiceBusy(1));
  EXPECT_EQ(Play(1, 1), Silence(kHalf));
}

TEST_F(SoundDriver, RefusedChainsLeaveTheVoiceAsItWas) {
  const auto loop = Ramp(3700);
  const auto other = Ramp(3000);
  ASSERT_TRUE(StartVoice(1, loop.data(), 0, 3700, 0, 3700));
  struct Case {
    int voice;
    uint32_t start, length;
  } cases[] = {
      {1, 1850, 3000},  // rounded: start 1850 is the whole length
      {1, 3000, 3000},
      {1, 0, 1000},     // shorter than a half on a shared voice
      {4, 0, 3000},
      {-1, 0, 3000},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(StartVoice(c.voice, other.data(), c.start, c.length, 0, 0)) << c.start;
    EXPECT_FALSE(QueueOnVoice(c.voice, other.data(), c.start, c.length, 0, 0)) << c.start;
  }
  EXPECT_EQ(GetVoiceSegmentData(1), loop.data());
  EXPECT_EQ(Play(1, 2), loop);
  EXPECT_FALSE(IsVoiceBusy(7));
  EXPECT_EQ(GetVoiceSegmentData(-3), nullptr);
}

TEST_F(SoundDriver, LoopPointsPastTheLengthStayInsideTheSound) {
  const auto data = Ramp(3700);
  ASSERT_TRUE(StartVoice(1, data.data(), 0, 3700, 1850, 999999));
  EXPECT_EQ(Play(1, 4), Join({Slice(data, 0, 3700), Slice(data, 1850, 3700),
                              Slice(data, 1850, 3700)}));
}

TEST_F(SoundDriver, EngineRateFollowsThePitchValue) {
  EXPECT_EQ(Voice0RateFor(32768), 11127u);
  EXPECT_EQ(Voice0RateFor(16384), 5563u);
  EXPECT_EQ(Voice0RateFor(0), 0u);
  // The rate moves voice 0's cursor: half the rate, half the bytes per second.
  SetVoice0Rate(16384);
  host::headless::SetVoicePlayCursor(0, 0);
  host::headless::SetClock(host::Milliseconds() + 200);
  uint32_t cursor = 0;
  ASSERT_TRUE(host::GetVoicePlayCursor(0, &cursor));
  EXPECT_EQ(cursor, 5563u * 200 / 1000);
}

TEST_F(SoundDriver, PausedVoicesHoldTheirCursors) {
  host::headless::SetVoicePlayCursor(1, 100);
  PauseAllVoices();
  host::headless::SetClock(host::Milliseconds() + 100);
  uint32_t cursor = 0;
  ASSERT_TRUE(host::GetVoicePlayCursor(1, &cursor));
  EXPECT_EQ(cursor, 100u);
  ResumeAllVoices();
  host::headless::SetClock(host::Milliseconds() + 100);
  ASSERT_TRUE(host::GetVoicePlayCursor(1, &cursor));
  EXPECT_EQ(cursor, 100u + 11127u / 10);
}

TEST(SoundDriverWithoutHost, EveryCallSucceedsAndDoesNothing) {
  host::Shutdown();
  ASSERT_TRUE(InitSoundDriver());
  EXPECT_FALSE(IsSoundOn());
  const auto data = Ramp(4000);
  EXPECT_TRUE(StartVoice(1, data.data(), 0, 4000, 0, 0));
  EXPECT_TRUE(QueueOnVoice(1, data.data(), 0, 4000, 0, 0));
  StopVoice(1);
  SilenceVoice(1);
  SetVoice0Rate(40000);
  UpdateSound();
  PauseAllVoices();
  ResumeAllVoices();
  EXPECT_FALSE(IsVoiceBusy(1));
  EXPECT_EQ(GetVoiceSegmentData(1), nullptr);
  ShutdownSoundDriver();
}

}  // namespace
