// Menu sounds: WAVE resources of any rate and layout played on the host's menu channel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/sound_channels.h"
#include "picture_writer.h"
#include "platform/app_frame.h"
#include "platform/key_events.h"
#include "platform/wave_file.h"

namespace {

class MenuSoundsTest : public fixtures::HeadlessShellTest {
 protected:
  void SetUp() override {
    fixtures::HeadlessShellTest::SetUp();
    FlushMenuSounds();
    host::headless::SetClock(1000);
  }
  void TearDown() override {
    FlushMenuSounds();
    fixtures::HeadlessShellTest::TearDown();
  }
  void Write(uint32_t id, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(folder_.WriteFile("Resources/WAVE/" + std::to_string(id) + ".wav",
                                  std::string(bytes.begin(), bytes.end())));
  }
  fixtures::TempFolder folder_;
};

TEST_F(MenuSoundsTest, EachSoundCutsOffTheOneBeforeAndPlaysAtItsOwnRate) {
  Write(455, EncodeWave16(std::vector<int16_t>(22050, 1000), 22050));              // one second
  Write(1029, EncodeWave8(std::vector<uint8_t>(2 * 11127 / 4, 200), 11127, 2));  // 1/4 s stereo
  PlayWaveResource(455);
  EXPECT_TRUE(host::IsChannelPlaying(host::SoundChannel::Menu));
  host::headless::SetClock(1000 + 500);
  EXPECT_NEAR(double(host::ChannelPosition(host::SoundChannel::Menu)), 11025, 30);
  PlayBeep();  // cuts the first off and starts from its own beginning
  EXPECT_LT(host::ChannelPosition(host::SoundChannel::Menu), 10u);
  host::headless::SetClock(1500 + 200);
  EXPECT_TRUE(host::IsChannelPlaying(host::SoundChannel::Menu));
  host::headless::SetClock(1500 + 300);
  EXPECT_FALSE(host::IsChannelPlaying(host::SoundChannel::Menu));
  // Stopped before a flight; a missing sound stops the one before and plays nothing.
  PlayWaveResource(455);
  PrepareShellForFlight();
  EXPECT_FALSE(host::IsChannelPlaying(host::SoundChannel::Menu));
  PlayWaveResource(455);
  PlayWaveResource(456);
  EXPECT_FALSE(host::IsChannelPlaying(host::SoundChannel::Menu));
}

TEST(WaveReader, TakesPlainPcmAndRefusesTheRest) {
  WaveSound w;
  std::string error;
  const auto stereo = EncodeWave8({0, 255, 128, 128}, 8000, 2);
  ASSERT_TRUE(DecodeWave(stereo.data(), stereo.size(), &w, &error)) << error;
  EXPECT_EQ(w.rate, 8000u);
  ASSERT_EQ(w.samples.size(), 2u);
  EXPECT_NEAR(w.samples[0], 0, 256);  // the channels averaged
  EXPECT_EQ(w.samples[1], 0);
  const auto mono = EncodeWave16({-32768, 32767, 5}, 44100);
  auto set16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
  };
  const std::pair<const char*, std::function<void(std::vector<uint8_t>&)>> cases[] = {
      {"not RIFF", [](auto& b) { b[0] = 'X'; }},
      {"compressed", [&](auto& b) { set16(b, 20, 2); }},
      {"24 bits", [&](auto& b) { set16(b, 34, 24); }},
      {"no channels", [&](auto& b) { set16(b, 22, 0); }},
      {"a rate of 0", [&](auto& b) { set16(b, 24, 0); set16(b, 26, 0); }},
      {"no format chunk", [](auto& b) { b[12] = 'x'; }},
      {"a format chunk past the end", [](auto& b) { b[16] = 0xFF; b[17] = 0xFF; }},
  };
  for (const auto& [what, damage] : cases) {
    std::vector<uint8_t> bad = mono;
    damage(bad);
    EXPECT_FALSE(DecodeWave(bad.data(), bad.size(), &w, &error)) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
  // A chunk of odd length ending the file: its pad byte lies past the end and is not read.
  std::vector<uint8_t> odd = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                              'L', 'I', 'S', 'T', 3, 0, 0, 0, 1, 2, 3};
  EXPECT_FALSE(DecodeWave(odd.data(), odd.size(), &w, &error));
  // A data chunk that claims more than the file holds is read as far as it goes.
  std::vector<uint8_t> longer = mono;
  longer[40] = 0xFF;
  ASSERT_TRUE(DecodeWave(longer.data(), longer.size(), &w, &error));
  EXPECT_EQ(w.samples.size(), 3u);
}

}  // namespace
