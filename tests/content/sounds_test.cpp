// The flight's sounds as the build packs them into the game's data archive, and the sound list
// parser of the tool that makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/archive.h"
#include "platform/sound_bank.h"
#include "platform/sound_driver.h"
#include "sound_synth.h"

namespace {

class GameSounds : public fixtures::GameArchiveTest {
 protected:
  void SetUp() override {
    fixtures::GameArchiveTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    ASSERT_TRUE(InitSoundBank());
    ASSERT_TRUE(LoadSoundRange(0));
    ASSERT_TRUE(LoadSoundRange(2));
    ASSERT_TRUE(LoadSoundRange(30));
  }
  void TearDown() override {
    FreeSoundBank();
    host::Shutdown();
    fixtures::GameArchiveTest::TearDown();
  }
};

TEST_F(GameSounds, EverySoundIsThereInWholeHalvesAndAudible) {
  for (int id = 0; id < kSoundCount; ++id) {
    const SoundEntry* e = gSoundTable[id].entry;
    ASSERT_NE(e, nullptr) << id;
    EXPECT_GE(e->header.length, kSoundVoiceHalfBytes) << id;
    EXPECT_EQ(e->header.length % kSoundVoiceHalfBytes, 0u) << id;
    EXPECT_EQ(e->header.loopStart % kSoundVoiceHalfBytes, 0u) << id;
    EXPECT_EQ(e->header.loopEnd % kSoundVoiceHalfBytes, 0u) << id;
    int loudest = 0;
    for (uint32_t i = 0; i < e->header.length; ++i) {
      loudest = std::max(loudest, std::abs(int(e->samples[i]) - 128));
    }
    EXPECT_GT(loudest, 20) << id;
  }
  // The engine and afterburner loop whole; a gun round hit plays once.
  EXPECT_EQ(gSoundTable[0].entry->header.loopEnd, gSoundTable[0].entry->header.length);
  EXPECT_EQ(gSoundTable[1].entry->header.loopEnd, gSoundTable[1].entry->header.length);
  EXPECT_EQ(gSoundTable[23].entry->header.loopEnd, 0u);
}

TEST_F(GameSounds, EngineLoopRepeatsWithoutAJump) {
  const SoundEntry* e = gSoundTable[0].entry;
  const int last = e->samples[e->header.length - 1], first = e->samples[0];
  EXPECT_LT(std::abs(last - first), 40);
}

TEST(SoundList, ParsesRangesAndRefusesWhatItCannotMake) {
  std::vector<SoundSpec> specs;
  std::string error;
  ASSERT_TRUE(ParseSoundList("# c\n0 engine 1000 140 loop\r\n3-5 radio 300  # x\n\n", &specs,
                             &error))
      << error;
  ASSERT_EQ(specs.size(), 4u);
  EXPECT_TRUE(specs[0].loop);
  EXPECT_EQ(specs[0].frequency, 140);
  EXPECT_EQ(specs[3].id, 5);
  EXPECT_EQ(specs[3].kind, "radio");
  for (const char* bad : {"160 click 100", "-1 click 100", "5-3 click 100", "1 hum 100",
                          "1 click 0", "1 click 100 9999", "1 click 100 fast", "x click 100",
                          "1x click 100", "1 click"}) {
    EXPECT_FALSE(ParseSoundList(bad, &specs, &error)) << bad;
    EXPECT_NE(error.find("line 1"), std::string::npos) << bad;
  }
  // The same line makes the same sound.
  SoundSpec spec;
  spec.id = 25;
  spec.kind = "explosion";
  spec.lengthMs = 300;
  EXPECT_EQ(SynthesiseSound(spec), SynthesiseSound(spec));
  EXPECT_EQ(SynthesiseSound(spec).size() % kSoundVoiceHalfBytes, 0u);
}

}  // namespace
