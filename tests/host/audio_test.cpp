// The host layer's voices and joystick: over the headless back end (cursors on the virtual
// clock, a scripted joystick), the mixer the audio device calls, and the SDL back end on a
// machine without an audio device or joystick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "fixtures/sound_measures.h"
#include "host/backend.h"
#include "host/headless.h"
#include "host/host.h"

namespace {

class HeadlessAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    host::headless::SetIdleStep(0);
  }
  void TearDown() override { host::Shutdown(); }

  static uint32_t Cursor(int voice) {
    uint32_t cursor = 0;
    EXPECT_TRUE(host::GetVoicePlayCursor(voice, &cursor));
    return cursor;
  }
};

TEST(AudioWithoutHost, NoVoicesBeforeInit) {
  EXPECT_FALSE(host::OpenVoices(4, 3700, 11127));
  EXPECT_EQ(host::VoiceCount(), 0);
  uint32_t cursor = 0;
  EXPECT_FALSE(host::GetVoicePlayCursor(0, &cursor));
  EXPECT_FALSE(host::OpenJoystick(nullptr));
}

TEST_F(HeadlessAudio, VoicesAreMadeSilentAndStoppedWithoutADevice) {
  struct Bad {
    int count;
    uint32_t bytes, rate;
  } bad[] = {{0, 3700, 11127}, {9, 3700, 11127}, {4, 0, 11127}, {4, (1u << 20) + 1, 11127}};
  for (const Bad& b : bad) EXPECT_FALSE(host::OpenVoices(b.count, b.bytes, b.rate));
  ASSERT_TRUE(host::OpenVoices(4, 3700, 11127));
  EXPECT_EQ(host::VoiceCount(), 4);
  EXPECT_FALSE(host::HasAudioDevice());
  std::vector<uint8_t> ring;
  ASSERT_TRUE(host::headless::ReadVoiceBuffer(3, &ring));
  EXPECT_EQ(ring, std::vector<uint8_t>(3700, 128));
  EXPECT_FALSE(host::headless::ReadVoiceBuffer(4, &ring));
  EXPECT_FALSE(host::IsVoicePlaying(0));
  host::headless::SetClock(5000);
  EXPECT_EQ(Cursor(0), 0u);  // stopped: the clock does not move it
}

// The device is asked for once a run, however often voices are made and closed; a new run asks
// again.
TEST_F(HeadlessAudio, TheDeviceIsOpenedOnceARun) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(host::OpenVoices(4, 3700, 11127));
    host::CloseVoices();
    EXPECT_EQ(host::VoiceCount(), 0);
  }
  EXPECT_EQ(host::headless::AudioDeviceOpens(), 1);
  host::Shutdown();
  ASSERT_TRUE(host::Init(host::Backend::Headless));
  ASSERT_TRUE(host::OpenVoices(4, 3700, 11127));
  EXPECT_EQ(host::headless::AudioDeviceOpens(), 1);
}

TEST_F(HeadlessAudio, PlayCursorsFollowTheVirtualClockAtEachVoicesRate) {
  ASSERT_TRUE(host::OpenVoices(2, 3700, 11127));
  host::SetVoiceRate(1, 5563);
  host::PlayVoiceLooping(0);
  host::PlayVoiceLooping(1);
  host::headless::SetClock(host::Milliseconds() + 100);
  EXPECT_EQ(Cursor(0), 1112u);
  EXPECT_EQ(Cursor(1), 556u);
  host::headless::SetClock(host::Milliseconds() + 900);  // one second in all: wraps the ring
  EXPECT_EQ(Cursor(0), 11127u % 3700u);
  host::StopVoicePlayback(0);
  host::headless::SetClock(host::Milliseconds() + 1000);
  EXPECT_EQ(Cursor(0), 11127u % 3700u);
  host::headless::SetVoicePlayCursor(1, 3700 + 5);
  EXPECT_EQ(Cursor(1), 5u);
}

TEST_F(HeadlessAudio, WritesWrapAroundTheRingAndNeverPastIt) {
  ASSERT_TRUE(host::OpenVoices(1, 10, 8000));
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_TRUE(host::WriteVoice(0, 8, bytes, 4));
  std::vector<uint8_t> ring;
  ASSERT_TRUE(host::headless::ReadVoiceBuffer(0, &ring));
  EXPECT_EQ(ring, (std::vector<uint8_t>{3, 4, 128, 128, 128, 128, 128, 128, 1, 2}));
  std::vector<uint8_t> tooLong(11, 0);
  EXPECT_FALSE(host::WriteVoice(0, 0, tooLong.data(), 11));
  EXPECT_FALSE(host::WriteVoice(1, 0, bytes, 4));
  EXPECT_FALSE(host::WriteVoice(-1, 0, bytes, 4));
  host::CloseVoices();
  EXPECT_EQ(host::VoiceCount(), 0);
  EXPECT_FALSE(host::WriteVoice(0, 0, bytes, 4));
}

TEST_F(HeadlessAudio, MixerSumsPlayingVoicesAtTheirRates) {
  ASSERT_TRUE(host::OpenVoices(3, 100, 44100));
  std::vector<uint8_t> high(100, 200), low(100, 100), loud(100, 255);
  host::WriteVoice(0, 0, high.data(), 100);
  host::WriteVoice(1, 0, low.data(), 100);
  host::WriteVoice(2, 0, loud.data(), 100);  // stopped: not heard
  host::SetVoiceRate(1, 22050);
  host::PlayVoiceLooping(0);
  host::PlayVoiceLooping(1);
  std::vector<int16_t> out(2 * 4410);
  host::backend::MixVoices(out.data(), 4410, 2, 44100);
  // Once the converters' filters have filled, the steady levels add up.
  for (size_t f = 1000; f < 4410; ++f) {
    ASSERT_NEAR(out[2 * f], (200 - 128) * 64 + (100 - 128) * 64, 30) << f;
    ASSERT_EQ(out[2 * f], out[2 * f + 1]) << f;
  }
  EXPECT_EQ(Cursor(2), 0u);
}

// The bank's 11,127 Hz samples reach a 44.1 kHz device through a band-limited converter: a tone
// near the top of their band arrives at its own pitch, with no image of it above the band, and
// an engine voice whose rate changes glides.
TEST_F(HeadlessAudio, VoicesReachTheDeviceWithoutImagesAboveTheirBand) {
  constexpr uint32_t kBank = 11127, kDevice = 44100;
  ASSERT_TRUE(host::OpenVoices(1, kBank, kBank));
  std::vector<uint8_t> tone(kBank);
  for (uint32_t i = 0; i < kBank; ++i) {
    tone[i] = uint8_t(128 + std::lround(100 * std::sin(2 * M_PI * 4000.0 * i / kBank)));
  }
  host::WriteVoice(0, 0, tone.data(), kBank);
  host::PlayVoiceLooping(0);
  std::vector<int16_t> out(kDevice);
  host::backend::MixVoices(out.data(), int(kDevice), 1, int(kDevice));
  const std::vector<double> heard(out.begin() + 4410, out.end());
  EXPECT_NEAR(fixtures::ZeroCrossingsPerSecond(heard, kDevice), 8000, 80);
  EXPECT_LT(fixtures::EnergyShareAbove(heard, kDevice, 6000), 1e-4);
  // Half the rate: the tone an octave down, still nothing above the band.
  host::SetVoiceRate(0, kBank / 2);
  host::backend::MixVoices(out.data(), int(kDevice), 1, int(kDevice));
  const std::vector<double> lower(out.begin() + 4410, out.end());
  EXPECT_NEAR(fixtures::ZeroCrossingsPerSecond(lower, kDevice), 4000, 60);
  EXPECT_LT(fixtures::EnergyShareAbove(lower, kDevice, 3000), 1e-4);
}

// Without a device a recording mixes as the virtual clock moves: a second of clock is a second
// of samples, and the mixer moves the cursors as it reads (the clock no longer does).
TEST_F(HeadlessAudio, ARecordingMixesAsTheClockMoves) {
  EXPECT_FALSE(host::headless::StartAudioCapture(100));
  ASSERT_TRUE(host::OpenVoices(1, 11127, 11127));
  std::vector<uint8_t> level(11127, 200);
  host::WriteVoice(0, 0, level.data(), 11127);
  host::PlayVoiceLooping(0);
  ASSERT_TRUE(host::headless::StartAudioCapture(44100));
  host::headless::SetClock(host::Milliseconds() + 500);
  const uint32_t half = Cursor(0);
  EXPECT_NEAR(double(half), 11127 / 2, 200);
  host::headless::SetClock(host::Milliseconds() + 500);
  const std::vector<int16_t> one = host::headless::StopAudioCapture();
  ASSERT_EQ(one.size(), 44100u);
  EXPECT_NEAR(one[40000], (200 - 128) * 64, 30);
  EXPECT_TRUE(host::headless::StopAudioCapture().empty());
  // Recording over: the clock moves the cursor again, by its rate from where the mixer left it
  // (a part of a sample either way).
  const uint32_t before = Cursor(0);
  EXPECT_NEAR(double((before + 11127u - half) % 11127u), 11127 / 2, 200);
  host::headless::SetClock(host::Milliseconds() + 100);
  EXPECT_NEAR(double((Cursor(0) + 11127u - before) % 11127u), 1112.7, 1.0);
}

TEST_F(HeadlessAudio, ScriptedJoystick) {
  host::JoystickCaps caps{};
  EXPECT_FALSE(host::OpenJoystick(&caps));  // none attached
  host::headless::AttachJoystick(host::JoystickCaps{true, false, 12, 1});
  ASSERT_TRUE(host::OpenJoystick(&caps));
  EXPECT_TRUE(caps.hasSlider);
  EXPECT_FALSE(caps.hasTwist);
  host::JoystickState state{};
  ASSERT_TRUE(host::ReadJoystick(&state));
  EXPECT_EQ(state.hats[0], 0xFFFFu);
  host::JoystickState moved = host::headless::CentredJoystickState();
  moved.x = -127;
  moved.buttons[5] = 0x80;
  host::headless::SetJoystickState(moved);
  ASSERT_TRUE(host::ReadJoystick(&state));
  EXPECT_EQ(state.x, -127);
  EXPECT_EQ(state.buttons[5], 0x80);
  host::headless::SetJoystickReadable(false);
  state.x = 9;
  EXPECT_FALSE(host::ReadJoystick(&state));
  EXPECT_EQ(state.x, 9);  // left as it was
  host::CloseJoystick();
  EXPECT_FALSE(host::IsJoystickOpen());
  host::headless::SetJoystickReadable(true);
  EXPECT_FALSE(host::ReadJoystick(&state));
}

TEST(SdlAudio, NoAudioDeviceMeansSilentVoicesNotFailure) {
  // A driver that does not exist stands for a machine without sound. The window system must be
  // a real one: a driver that shows nothing is no display to the host layer.
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: ctest runs every test program on one of its own";
  setenv("SDL_AUDIODRIVER", "none-such", 1);
  ASSERT_TRUE(host::Init(host::Backend::Sdl));
  ASSERT_TRUE(host::OpenVoices(4, 3700, 11127));
  EXPECT_FALSE(host::HasAudioDevice());
  EXPECT_EQ(host::VoiceCount(), 4);
  host::PlayVoiceLooping(0);
  const uint8_t bytes[3] = {1, 2, 3};
  EXPECT_TRUE(host::WriteVoice(0, 0, bytes, 3));
  // The cursor moves with the real clock.
  uint32_t before = 0, after = 0;
  ASSERT_TRUE(host::GetVoicePlayCursor(0, &before));
  host::Delay(30);
  ASSERT_TRUE(host::GetVoicePlayCursor(0, &after));
  EXPECT_NE(before, after);
  // No joystick attached here either: the open fails cleanly.
  host::JoystickCaps caps{};
  if (!host::OpenJoystick(&caps)) {
    EXPECT_FALSE(host::IsJoystickOpen());
  }
  host::Shutdown();
  EXPECT_EQ(host::VoiceCount(), 0);
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
