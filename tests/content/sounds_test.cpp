// The flight's sounds as the build packs them into the game's data archive, and the sound list
// parser of the tool that makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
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

// Samples of a stored sound as -1..1.
std::vector<double> Signal(const SoundEntry* e) {
  std::vector<double> v(e->header.length);
  for (uint32_t i = 0; i < e->header.length; ++i) v[i] = (int(e->samples[i]) - 128) / 128.0;
  return v;
}

double Rms(const std::vector<double>& v, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count && i < v.size(); ++i) sum += v[i] * v[i];
  return std::sqrt(sum / double(count));
}

// The strongest normalised autocorrelation of a frame over the lags, and the period: the
// shortest lag that comes close to it (its multiples correlate as well).
std::pair<double, int> BestPeriod(const std::vector<double>& v, size_t from, size_t count,
                                  int minLag, int maxLag) {
  std::vector<double> r(size_t(maxLag) + 1, 0.0);
  double best = 0;
  for (int lag = minLag; lag <= maxLag; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = from; i + lag < from + count && i + lag < v.size(); ++i) {
      xy += v[i] * v[i + lag];
      xx += v[i] * v[i];
      yy += v[i + lag] * v[i + lag];
    }
    r[size_t(lag)] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    best = std::max(best, r[size_t(lag)]);
  }
  for (int lag = minLag; lag <= maxLag; ++lag) {
    if (r[size_t(lag)] >= 0.9 * best) return {best, lag};
  }
  return {best, 0};
}

std::vector<SoundSpec> ListedSounds() {
  std::string here = __FILE__;
  here = here.substr(0, here.rfind('/'));
  std::ifstream in(here + "/../../data/sounds/sounds.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<SoundSpec> specs;
  std::string error;
  EXPECT_TRUE(ParseSoundList(text.str(), &specs, &error)) << error;
  return specs;
}

// Every spoken sound sounds like speech: as long as a call takes, its loudness rising and falling
// syllable by syllable, with voiced stretches that have a pitch; never a steady noise or hum.
TEST_F(GameSounds, SpokenSoundsAreSpeech) {
  constexpr size_t kFrame = 222;  // 20 ms
  int spoken = 0;
  for (const SoundSpec& spec : ListedSounds()) {
    if (!IsSpokenKind(spec.kind)) continue;
    ++spoken;
    SCOPED_TRACE(std::to_string(spec.id) + " \"" + spec.words + "\"");
    const std::vector<double> v = Signal(gSoundTable[spec.id].entry);
    // The squelch tails at the ends of a radio call are noise; the words lie between them.
    const size_t skip = spec.kind == "radio" ? size_t(0.06 * 11127) : 0;
    std::vector<double> energy;
    std::vector<size_t> starts;
    for (size_t at = skip; at + kFrame + skip <= v.size(); at += kFrame) {
      energy.push_back(Rms(v, at, kFrame));
      starts.push_back(at);
    }
    size_t first = energy.size(), last = 0;
    for (size_t i = 0; i < energy.size(); ++i) {
      if (energy[i] > 0.08) {
        first = std::min(first, i);
        last = i;
      }
    }
    ASSERT_LT(first, energy.size()) << "silent";
    const double seconds = double(last - first + 1) * kFrame / 11127.0;
    EXPECT_GE(seconds, 0.15);
    EXPECT_LE(seconds, 4.5);
    double mean = 0, spread = 0;
    for (size_t i = first; i <= last; ++i) mean += energy[i];
    mean /= double(last - first + 1);
    for (size_t i = first; i <= last; ++i) spread += (energy[i] - mean) * (energy[i] - mean);
    const double variation = std::sqrt(spread / double(last - first + 1)) / mean;
    int loud = 0, voiced = 0;
    for (size_t i = first; i <= last; ++i) {
      if (energy[i] < 0.15) continue;
      ++loud;
      if (BestPeriod(v, starts[i], kFrame, 28, 140).first > 0.5) ++voiced;  // 80 to 400 Hz
    }
    if (last - first >= 6) {
      EXPECT_GT(variation, 0.25) << "a steady sound, not syllables";
    }
    ASSERT_GT(loud, 0);
    EXPECT_GE(double(voiced) / loud, 0.25) << "no pitch: a noise, not a voice";
  }
  EXPECT_GE(spoken, 100);
}

// The tones hold the pitch the list gives them (a warble about it) in every frame they sound.
TEST_F(GameSounds, TonesAreTones) {
  constexpr size_t kFrame = 444;  // 40 ms
  int tones = 0;
  for (const SoundSpec& spec : ListedSounds()) {
    if (spec.kind != "tone" && spec.kind != "steady" && spec.kind != "warble") continue;
    ++tones;
    SCOPED_TRACE(spec.id);
    const std::vector<double> v = Signal(gSoundTable[spec.id].entry);
    int sounding = 0, clear = 0;
    std::vector<double> pitches;
    for (size_t at = 0; at + kFrame <= v.size(); at += kFrame) {
      if (Rms(v, at, kFrame) < 0.2) continue;
      ++sounding;
      const auto [r, lag] = BestPeriod(v, at, kFrame, 3, 110);
      if (r > 0.8) {
        ++clear;
        pitches.push_back(11127.0 / lag);
      }
    }
    ASSERT_GT(sounding, 0);
    EXPECT_GE(double(clear) / sounding, 0.7);
    ASSERT_FALSE(pitches.empty());
    std::sort(pitches.begin(), pitches.end());
    const double median = pitches[pitches.size() / 2];
    EXPECT_NEAR(median, spec.frequency, spec.frequency * 0.2) << median;
  }
  EXPECT_GE(tones, 5);
  // The heat seeker's tones are the two it plays: search low, lock high.
  EXPECT_LT(ListedSounds()[3].frequency, ListedSounds()[4].frequency);
}

TEST_F(GameSounds, EngineLoopRepeatsWithoutAJump) {
  const SoundEntry* e = gSoundTable[0].entry;
  const int last = e->samples[e->header.length - 1], first = e->samples[0];
  EXPECT_LT(std::abs(last - first), 40);
}

TEST(SoundList, ParsesRangesAndRefusesWhatItCannotMake) {
  std::vector<SoundSpec> specs;
  std::string error;
  ASSERT_TRUE(ParseSoundList("# c\n0 engine 1000 140 loop\r\n3-5 noise 300  # x\n\n", &specs,
                             &error))
      << error;
  ASSERT_EQ(specs.size(), 4u);
  EXPECT_TRUE(specs[0].loop);
  EXPECT_EQ(specs[0].frequency, 140);
  EXPECT_EQ(specs[3].id, 5);
  EXPECT_EQ(specs[3].kind, "noise");
  std::vector<SpeechVoice> voices;
  ASSERT_TRUE(ParseSoundList("7 radio tower \"Cleared to land.\"  # tower\nvoice tower en-us+m1 165 40\n",
                             &specs, &error, &voices))
      << error;
  ASSERT_EQ(specs.size(), 1u);
  EXPECT_EQ(specs[0].words, "Cleared to land.");
  EXPECT_EQ(specs[0].voice, "tower");
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].espeakVoice, "en-us+m1");
  for (const char* bad : {"160 click 100", "-1 click 100", "5-3 click 100", "1 hum 100",
                          "1 click 0", "1 click 100 9999", "1 click 100 fast", "x click 100",
                          "1x click 100", "1 click", "1 radio nobody \"Hello.\"",
                          "1 radio \"Hello.\"", "1 speech betty Hello", "1 radio betty \"\"",
                          "1-2 radio betty \"Two.\"", "1 radio betty \"a\" b",
                          "voice x en-us 20 50", "voice x en;rm 160 50", "voice x en-us 160"}) {
    // A voice of that name is there: each line fails for what it holds itself.
    EXPECT_FALSE(ParseSoundList(std::string(bad) + "\nvoice betty en-us+f2 160 70\n", &specs, &error))
        << bad;
    EXPECT_NE(error.find("line 1:"), std::string::npos) << bad << ": " << error;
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
