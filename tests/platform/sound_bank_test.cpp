// The sound bank over a small archive of sound members and the headless host, whose voices the
// test plays by moving their cursors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/archive_fixture.h"
#include "fixtures/temp_folder.h"
#include "platform/bytes.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/archive.h"
#include "platform/sound_bank.h"
#include "platform/sound_driver.h"
#include "sound_synth.h"

namespace {

// A half is 1850 bytes and a voice's ring holds two, so the sample sizes in this suite are whole
// halves: 1850 is one, 3700 two and 5550 three. One byte per half is then enough to tell what was
// played.
constexpr uint32_t kHalf = kSoundVoiceHalfBytes;

// Each sound is one repeated byte, so a value read from a ring names its sound. The fills stay
// clear of 128, which is what a silent half reads as.
std::vector<uint8_t> Filled(size_t n, uint8_t value) { return std::vector<uint8_t>(n, value); }

std::string Name(int id) {
  char name[9];
  FormatSoundMemberName(id, name);
  return name;
}

class SoundBank : public ::testing::Test {
 protected:
  // The host comes up before the bank, and the archive is open before a test loads a range from
  // it. With an idle step of 0 the tests advance the voices themselves, by cursor or clock.
  void SetUp() override {
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    host::headless::SetIdleStep(0);
    ArchiveWriter writer;
    std::string error;
    // 0 and 1: engine and afterburner loops; 2..4 looping effects; 5 one-shot; 40 and 41 radio
    // samples; 7 is missing.
    Add(&writer, 0, Filled(3700, 10), 0, 3700);
    // The one sound with a lead-in: its first half plays once and bytes 1850 to 5550 repeat.
    Add(&writer, 1, Filled(5550, 11), 1850, 5550);
    // Fills are 20, 30 and 40. Each sound loops over its whole two halves, so it holds its voice
    // until something stops it.
    for (int id = 2; id <= 4; ++id) Add(&writer, id, Filled(3700, uint8_t(id * 10)), 0, 3700);
    Add(&writer, 5, Filled(1850, 50), 0, 0);
    Add(&writer, 40, Filled(1850, 40), 0, 0);
    Add(&writer, 41, Filled(1850, 41), 0, 0);
    ASSERT_TRUE(writer.WriteFile("a.dat", &error)) << error;
    ASSERT_TRUE(OpenArchive("a.dat"));
    ASSERT_TRUE(InitSoundBank());
  }
  // Undoes SetUp in reverse, so the bank lets go before the archive and the host do.
  void TearDown() override {
    FreeSoundBank();
    CloseArchive();
    host::Shutdown();
  }

  static void Add(ArchiveWriter* writer, int id, const std::vector<uint8_t>& samples,
                  uint32_t loopStart, uint32_t loopEnd) {
    std::string error;
    // ASSERT_TRUE needs a void function and returns from this helper alone; a failure here is
    // recorded, but SetUp goes on to its next line.
    ASSERT_TRUE(writer->Add(Name(id), BuildSoundMember(samples, loopStart, loopEnd), &error));
  }

  // 0, 2 and 30 are numbers at which a range begins; a number inside a range, such as 1, is
  // refused.
  void LoadAll() {
    ASSERT_TRUE(LoadSoundRange(0));
    ASSERT_TRUE(LoadSoundRange(2));
    ASSERT_TRUE(LoadSoundRange(30));
  }

  // The first byte of each of the next `halves` halves the voice plays.
  std::vector<int> Play(int voice, int halves) {
    std::vector<int> firsts;
    for (int i = 0; i < halves; ++i) {
      const int refill = next_[voice];
      // The driver refills the half the cursor is not in. To get half 0 written the cursor goes to
      // 1850, and to get half 1 written it goes back to 0.
      host::headless::SetVoicePlayCursor(voice, refill == 0 ? kHalf : 0);
      UpdateSound();
      std::vector<uint8_t> ring;
      EXPECT_TRUE(host::headless::ReadVoiceBuffer(voice, &ring));
      firsts.push_back(ring[size_t(refill) * kHalf]);
      next_[voice] ^= 1;
    }
    return firsts;
  }

  // Built before SetUp and destroyed after TearDown, so the folder outlasts the open archive.
  fixtures::TempFolder folder_;
  // The half each voice refills next, 0 or 1. It must agree with the voice's cursor, so a test
  // that puts a cursor back to 0 and plays on resets this too.
  int next_[kSoundVoiceCount] = {};
};

TEST_F(SoundBank, RangesLoadTheirSoundsAndOnlyThose) {
  EXPECT_FALSE(LoadSoundRange(1));
  EXPECT_FALSE(LoadSoundRange(-2));
  // Refused loads must leave every entry empty.
  for (int id = 0; id < kSoundCount; ++id) EXPECT_EQ(gSoundTable[id].entry, nullptr);
  ASSERT_TRUE(LoadSoundRange(0));
  EXPECT_NE(gSoundTable[0].entry, nullptr);
  EXPECT_NE(gSoundTable[1].entry, nullptr);
  EXPECT_EQ(gSoundTable[2].entry, nullptr);
  ASSERT_TRUE(LoadSoundRange(2));
  EXPECT_NE(gSoundTable[5].entry, nullptr);
  EXPECT_EQ(gSoundTable[7].entry, nullptr);  // no member: stays empty
  EXPECT_EQ(gSoundTable[40].entry, nullptr);
  ASSERT_TRUE(LoadSoundRange(30));
  EXPECT_NE(gSoundTable[41].entry, nullptr);
  EXPECT_EQ(gSoundTable[1].entry->header.loopStart, 1850u);
  EXPECT_EQ(gSoundTable[1].entry->header.length, 5550u);
  EXPECT_EQ(gSoundTable[1].entry->samples[0], 11);
  EXPECT_EQ(gSoundTable[1].voice, -1);
  EXPECT_EQ(gSoundTable[1].owners, 0u);
  FreeSoundBank();
  EXPECT_FALSE(LoadSoundRange(0));
}

TEST(SoundHeader, NumbersAreCutToTheBytesThereAre) {
  struct Case {
    uint32_t length, loopStart, loopEnd;
    size_t samplesPresent;
    uint32_t wantLength, wantStart, wantEnd;
  } cases[] = {
      {100, 10, 90, 100, 100, 10, 90},
      {5000, 0, 0, 100, 100, 0, 0},         // length past the member
      {100, 50, 400, 100, 100, 50, 100},    // loop end past the length
      {100, 400, 900, 100, 100, 100, 100},  // both past: no loop
      {100, 80, 20, 100, 100, 20, 20},      // end before start: no loop
      {0xFFFFFFFF, 0xFFFFFFF0, 0xFFFFFFFF, 3, 3, 3, 3},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> samples(c.samplesPresent, 128);
    std::vector<uint8_t> member = BuildSoundMember(samples, c.loopStart, c.loopEnd);
    // Overwrites the length in the head, a big-endian number at offset 4, so that it can claim
    // more samples than the member holds. With 5000 claimed and 100 present, the decoder gives
    // 100.
    StoreBE32(member.data() + 4, c.length);
    SoundHeader h{};
    ASSERT_TRUE(DecodeSoundHeader(member.data(), member.size(), &h));
    EXPECT_EQ(h.length, c.wantLength) << c.length;
    EXPECT_EQ(h.loopStart, c.wantStart) << c.length;
    EXPECT_EQ(h.loopEnd, c.wantEnd) << c.length;
  }
  uint8_t shortMember[21] = {};
  SoundHeader h{};
  EXPECT_FALSE(DecodeSoundHeader(shortMember, sizeof(shortMember), &h));
  // Round trip of the head.
  SoundHeader in{0, 1850, 0, 0, 1850, 0};
  uint8_t bytes[kSoundHeaderBytes];
  EncodeSoundHeader(in, bytes);
  std::vector<uint8_t> member(bytes, bytes + kSoundHeaderBytes);
  // The samples have to be there as well: a length of 1850 with fewer bytes behind it would be cut
  // down on decoding.
  member.resize(kSoundHeaderBytes + 1850, 128);
  ASSERT_TRUE(DecodeSoundHeader(member.data(), member.size(), &h));
  EXPECT_EQ(h.length, 1850u);
  EXPECT_EQ(h.loopEnd, 1850u);
}

// Effects share voices 1 to 3 and leave voice 0 alone. Once all three loop, the next effect sets
// gLastVoice to -1, and a follow-on sample then has no voice to queue on.
TEST_F(SoundBank, AFourthEffectFindsNoVoiceAndNothingFollowsIt) {
  LoadAll();
  PlaySoundEffect(2);
  EXPECT_EQ(gLastVoice, 1);
  PlaySoundEffect(3);
  EXPECT_EQ(gLastVoice, 2);
  PlaySoundEffect(4);
  EXPECT_EQ(gLastVoice, 3);
  PlaySoundEffect(5);
  EXPECT_EQ(gLastVoice, -1);
  EXPECT_FALSE(IsSoundPlaying(5));
  QueueFollowOnSample(41);
  EXPECT_EQ(gSoundTable[41].voice, -1);
  for (int voice = 1; voice <= 3; ++voice) {
    // Voice 1 carries sound 2, voice 2 sound 3 and voice 3 sound 4, hence fills of 20, 30 and 40.
    // Four halves are two full passes, so the loops really repeat.
    EXPECT_EQ(Play(voice, 4), std::vector<int>(4, (voice + 1) * 10)) << voice;
  }
}

// Who may stop a shared loop: the owners that claimed it, then a StopSound. Each row claims
// looping sound 2 for some owners, lets some go (or silences its voice), stops it, and plays on.
TEST_F(SoundBank, ASharedLoopStopsOnlyOnceNoOwnerIsLeft) {
  struct Row {
    const char* what;
    std::vector<int32_t> claim, release;
    bool silenceVoice;
    bool stillItsVoice;      // the loop keeps its voice after the stop
    std::vector<int> heard;  // the next three halves after the stop
  };
  const Row rows[] = {
      {"never claimed: stops after the loop pass", {}, {}, false, false, {20, 128, 128}},
      {"one owner, let go", {3}, {3}, false, false, {20, 128, 128}},
      {"two owners, one let go", {3, 9}, {3}, false, true, {20, 20, 20}},
      {"two owners, both let go", {3, 9}, {9, 3}, false, false, {20, 128, 128}},
      {"an owner let go twice, the other kept", {3, 9}, {3, 3}, false, true, {20, 20, 20}},
      {"owners cleared by silencing the voice", {3, 9}, {}, true, false, {128, 128, 128}},
  };
  LoadAll();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StopVoiceSounds(1);
    // Rows share one bank, and stopping a voice leaves the sound's voice field set, so both fields
    // are cleared by hand before the next row.
    gSoundTable[2].owners = 0;
    gSoundTable[2].voice = -1;
    // The first claim gets voice 1 and later owners get the same one. A row without claims starts
    // on voice 1 directly.
    int32_t voice = 1;
    for (int32_t owner : row.claim) voice = ClaimSoundVoice(owner, 2);
    ASSERT_EQ(voice, 1);
    PlaySoundOnVoice(voice, 2);
    // A second claim finds the voice the loop already plays on.
    if (!row.claim.empty()) {
      EXPECT_EQ(ClaimSoundVoice(row.claim[0], 2), voice);
    }
    next_[1] = 0;
    host::headless::SetVoicePlayCursor(1, 0);
    // The loop is two halves long, so three halves end midway through the second pass. A stop then
    // leaves one half of 20 before the 128s, while a silenced voice gives 128 at once.
    Play(1, 3);
    // Owners form a set, not a count: letting 3 go twice still leaves 9, and the loop survives
    // StopSound.
    for (int32_t owner : row.release) ReleaseSoundOwner(owner, 2);
    if (row.silenceVoice) StopVoiceSounds(1);
    StopSound(2);
    EXPECT_EQ(IsSoundPlaying(2), row.stillItsVoice);
    EXPECT_EQ(Play(1, 3), row.heard);
  }
}

TEST_F(SoundBank, EngineLoopsSwapWithoutAGap) {
  LoadAll();
  SwapSoundOnVoice(0, 1);  // sound 0 has no voice: nothing happens
  EXPECT_EQ(gSoundTable[1].voice, -1);
  EXPECT_FALSE(IsVoiceBusy(0));
  PlaySoundOnVoice(0, 0);
  EXPECT_EQ(Play(0, 2), (std::vector<int>{10, 10}));
  // The swap acts because sound 0 is on voice 0. The next refill already holds 11, with no silent
  // half between the loops.
  SwapSoundOnVoice(0, 1);
  EXPECT_EQ(gSoundTable[0].voice, -1);
  EXPECT_EQ(gSoundTable[1].voice, 0);
  EXPECT_TRUE(IsSoundPlaying(1));
  EXPECT_FALSE(IsSoundPlaying(0));
  EXPECT_EQ(Play(0, 3), (std::vector<int>{11, 11, 11}));
  SetEnginePitch(16384);
  host::headless::SetVoicePlayCursor(0, 0);
  host::headless::SetClock(host::Milliseconds() + 1000);
  uint32_t cursor = 0;
  ASSERT_TRUE(host::GetVoicePlayCursor(0, &cursor));
  // Pitch 16384 halves the rate from 11127 to 5563 bytes a second. After one second the cursor has
  // wrapped once round the 3700-byte ring and stands at 1863.
  EXPECT_EQ(cursor, 5563u % kSoundVoiceBufferBytes);
}

TEST_F(SoundBank, RadioSamplesChainOnTheirVoice) {
  LoadAll();
  PlayRadioSoundEffect(40);
  ASSERT_EQ(gLastVoice, 1);
  QueueFollowOnSample(41);
  // Queuing sets the voice field at once, while IsSoundPlaying goes by the segment the voice has
  // reached, so 41 has a voice but is not yet playing.
  EXPECT_EQ(gSoundTable[41].voice, 1);
  EXPECT_TRUE(IsSoundPlaying(40));
  EXPECT_FALSE(IsSoundPlaying(41));
  // Sample 40 fills one half, then its closing silence runs for a whole buffer, two halves, before
  // the queued sample begins.
  EXPECT_EQ(Play(1, 3), (std::vector<int>{40, 128, 128}));
  EXPECT_TRUE(IsSoundPlaying(41));  // next in line: the refill after this one plays it
  EXPECT_FALSE(IsSoundPlaying(40));
  EXPECT_EQ(Play(1, 2), (std::vector<int>{41, 128}));
}

TEST_F(SoundBank, MissingSoundClaimsAVoiceButPlaysNothing) {
  LoadAll();
  PlaySoundEffect(7);
  EXPECT_EQ(gLastVoice, 1);
  EXPECT_FALSE(IsVoiceBusy(1));
  EXPECT_FALSE(IsSoundPlaying(7));
}

TEST_F(SoundBank, AVoiceHandedOnIsNoLongerTheOldSoundsVoice) {
  LoadAll();
  PlaySoundEffect(2);
  ASSERT_EQ(gSoundTable[2].voice, 1);
  StopVoiceSounds(1);
  EXPECT_EQ(gSoundTable[2].voice, 1);  // the field stays
  PlaySoundEffect(3);                   // voice 1 is free again and goes to sound 3
  ASSERT_EQ(gSoundTable[3].voice, 1);
  // Neither claiming nor stopping sound 2 touches sound 3 on its old voice.
  EXPECT_EQ(ClaimSoundVoice(0, 2), 2);
  ReleaseSoundOwner(0, 2);
  StopSound(2);
  EXPECT_TRUE(IsSoundPlaying(3));
  EXPECT_EQ(Play(1, 3), std::vector<int>(3, 30));
}

TEST_F(SoundBank, NumbersOutsideTheTableAreIgnored) {
  LoadAll();
  for (int32_t id : {-1, 160, 1000, INT32_MIN}) {
    PlaySoundEffect(id);
    EXPECT_EQ(gLastVoice, -1);
    PlayRadioSoundEffect(id);
    QueueFollowOnSample(id);
    EXPECT_EQ(ClaimSoundVoice(0, id), -1);
    ReleaseSoundOwner(0, id);
    StopSound(id);
    SwapSoundOnVoice(id, 0);
    SwapSoundOnVoice(0, id);
    PlaySoundOnVoice(1, id);
    EXPECT_FALSE(IsSoundPlaying(id));
  }
  // Owner numbers run from 0 to 31. One outside that gets no voice and leaves the owners of sound
  // 2 at zero.
  for (int32_t owner : {-1, 32, 40}) {
    EXPECT_EQ(ClaimSoundVoice(owner, 2), -1);
    ReleaseSoundOwner(owner, 2);
  }
  EXPECT_EQ(gSoundTable[2].owners, 0u);
  StopVoiceSounds(4);
  StopVoiceSounds(-1);
  PlaySoundOnVoice(4, 2);
  EXPECT_FALSE(IsVoiceBusy(1));
}

TEST(SoundBankWithoutAudio, StartsAndStaysSilent) {
  // This test has no fixture, so it shuts the host down itself to be sure of starting without one.
  host::Shutdown();
  ASSERT_TRUE(InitSoundBank());
  EXPECT_FALSE(IsSoundOn());
  EXPECT_TRUE(LoadSoundRange(0));  // no archive open: every entry stays empty
  PlaySoundEffect(2);
  // Voices are still handed out without audio, so gLastVoice moves to 1 though nothing plays.
  EXPECT_EQ(gLastVoice, 1);
  EXPECT_FALSE(IsSoundPlaying(2));
  FreeSoundBank();
  EXPECT_EQ(gSoundTable, nullptr);
}

}  // namespace
