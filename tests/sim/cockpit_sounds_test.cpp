// The player's sounds where the simulation meets the sound bank: the game's own sounds in a
// harness world, the voices moved by the headless clock and refilled every step as the frame
// loop refills them. The engine on voice 0 and its pitch, a warning that plays once per burst on
// one voice and ends with its cause, the radio heard after it, and the loss on voice 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/sim_harness.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/sound_bank.h"
#include "platform/sound_driver.h"
#include "sim/aircraft_state.h"
#include "sim/aircraft_damage.h"
#include "sim/flight_context.h"
#include "sim/radio.h"
#include "sim/unit_table.h"

namespace {

using fixtures::kHarnessX;
using fixtures::kHarnessZ;

constexpr uint32_t kSV41 = MakeKindCode("SV41");
constexpr int32_t kEngine = 0, kAfterburner = 1, kSearchTone = 3, kLockTone = 4, kRadarLock = 21,
                  kKilled = 26, kFoxOne = 82;
constexpr uint64_t kStepMs = 50;

fixtures::HarnessWorld SoundWorld() {
  fixtures::HarnessWorld world;
  for (int id : {kEngine, kAfterburner, kSearchTone, kLockTone, kRadarLock, kKilled, kFoxOne}) {
    char name[9];
    FormatSoundMemberName(id, name);
    world.gameMembers.push_back(name);
  }
  return world;
}

// The player airborne at 7,000 feet (engines running, throttle 90) and a wingman beside it.
class CockpitSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    host::headless::SetIdleStep(0);
    world_ = std::make_unique<fixtures::SimHarness>(std::vector<std::string>{"SV41"},
                                                    std::vector<fixtures::SurfaceSlab>{},
                                                    SoundWorld());
    ASSERT_TRUE(world_->ok());
    ASSERT_TRUE(InitSoundBank());
    ASSERT_TRUE(LoadSoundRange(0));
    ASSERT_TRUE(LoadSoundRange(2));
    ASSERT_TRUE(LoadSoundRange(30));
    const std::vector<uint8_t> airborne = {0x11, 0, 0x13, 7, 0x23, 0};
    const std::vector<Vector3> route = {Vector3{kHarnessX, 0, kHarnessZ},
                                        Vector3{kHarnessX, 0, kHarnessZ + 900000}};
    player_ = fixtures::SimHarness::Aircraft(world_->AddUnit(kSV41, 0, airborne, route));
    ASSERT_NE(player_, nullptr);
    ASSERT_EQ(gPlayerAircraft, player_);
    const std::vector<Vector3> beside = {Vector3{kHarnessX + 60000, 0, kHarnessZ},
                                         Vector3{kHarnessX + 60000, 0, kHarnessZ + 900000}};
    ASSERT_NE(world_->AddUnit(kSV41, 1, airborne, beside), nullptr);
    FindPlayerStartUnits();
    ASSERT_NE(gWingman1, nullptr);
    ResetRadio();
    gCurrentControlFrame = ControlFrame{};
  }
  void TearDown() override {
    FreeSoundBank();
    world_.reset();
    gCurrentControlFrame = ControlFrame{};
    host::Shutdown();
  }

  // One simulation step and a frame's worth of clock, then the frame loop's refill.
  void Step(int32_t steps = 1) {
    for (int32_t i = 0; i < steps; ++i) {
      world_->Step();
      host::headless::SetClock(host::Milliseconds() + kStepMs);
      UpdateSound();
    }
  }
  // How many samples a second voice 0 plays over the next `steps` steps.
  uint32_t EngineRate(int32_t steps) {
    uint64_t moved = 0;
    for (int32_t i = 0; i < steps; ++i) {
      uint32_t before = 0, after = 0;
      EXPECT_TRUE(host::GetVoicePlayCursor(0, &before));
      Step();
      EXPECT_TRUE(host::GetVoicePlayCursor(0, &after));
      moved += (after + kSoundVoiceBufferBytes - before) % kSoundVoiceBufferBytes;
    }
    return uint32_t(moved * 1000 / (uint64_t(steps) * kStepMs));
  }
  // How many of the effect voices 1 to 3 play something.
  static int32_t BusyEffectVoices() {
    int32_t busy = 0;
    for (int voice = 1; voice <= 3; ++voice) busy += IsVoiceBusy(voice);
    return busy;
  }

  std::unique_ptr<fixtures::SimHarness> world_;
  AircraftState* player_ = nullptr;
};

// The engine loop plays on voice 0 from the first step, pitched by the engine speed; the
// afterburner's loop takes its voice while it burns and gives it back; the voice falls silent
// once both engines have run down.
TEST_F(CockpitSounds, TheEngineOnVoiceZeroFollowsTheThrottleAndTheAfterburner) {
  Step();
  EXPECT_TRUE(IsSoundPlaying(kEngine));
  EXPECT_EQ(gSoundTable[kEngine].voice, 0);
  player_->throttle = 60;
  player_->afterburnerStage = 0;
  Step(120);  // spooled down to idle
  ASSERT_TRUE(IsSoundPlaying(kEngine));
  const uint32_t idle = EngineRate(20);
  player_->throttle = 100;
  Step(120);
  const uint32_t full = EngineRate(20);
  EXPECT_GT(full, idle + idle / 8) << idle << " Hz at idle";
  EXPECT_TRUE(IsVoiceBusy(0));

  player_->afterburnerStage = 60;
  Step(10);
  EXPECT_TRUE(IsSoundPlaying(kAfterburner));
  EXPECT_FALSE(IsSoundPlaying(kEngine));
  EXPECT_EQ(gSoundTable[kAfterburner].voice, 0);
  EXPECT_GT(EngineRate(20), full);
  player_->afterburnerStage = 0;
  Step(30);
  EXPECT_TRUE(IsSoundPlaying(kEngine));
  EXPECT_FALSE(IsSoundPlaying(kAfterburner));
  EXPECT_EQ(BusyEffectVoices(), 0);

  // Engines off: the speeds run down by one every other step, then the voice goes quiet.
  player_->stateFlags &= ~(kAircraftLeftEngineRunning | kAircraftRightEngineRunning);
  player_->throttle = 0;
  Step(260);
  ASSERT_EQ(player_->leftEngineSpeed, 0);
  ASSERT_EQ(player_->rightEngineSpeed, 0);
  Step(30);
  EXPECT_FALSE(IsSoundPlaying(kEngine));
  EXPECT_FALSE(IsVoiceBusy(0));
}

// An enemy radar keeps the player locked for ten seconds: its tone sounds on one voice (never
// started again while it plays, so the other two stay free), falls silent within a check and a
// burst of the lock ending, and a wingman's call made then is heard.
TEST_F(CockpitSounds, ALockWarningTakesOneVoiceEndsWithTheLockAndLeavesTheRadioHeard) {
  int32_t firstHeard = -1, voicesAtOnce = 0;
  for (int32_t i = 0; i < 200; ++i) {
    player_->unit->flags |= kUnitTrackedByRadar;
    Step();
    if (IsSoundPlaying(kRadarLock) && firstHeard < 0) firstHeard = i;
    voicesAtOnce = std::max(voicesAtOnce, BusyEffectVoices());
  }
  ASSERT_GE(firstHeard, 0) << "the lock was never heard";
  EXPECT_LE(firstHeard, 32);
  EXPECT_EQ(voicesAtOnce, 1);
  // The lock ends: one check every 32 steps, a burst of about a second.
  int32_t silentAfter = -1;
  for (int32_t i = 0; i < 100 && silentAfter < 0; ++i) {
    Step();
    if (BusyEffectVoices() == 0 && !IsSoundPlaying(kRadarLock)) silentAfter = i;
  }
  ASSERT_GE(silentAfter, 0) << "the warning outlives the lock";
  EXPECT_LE(silentAfter, 32 + 25);
  ASSERT_EQ(QueueRadioCall(kFoxOne), 1);
  bool heard = false;
  for (int32_t i = 0; i < 40 && !heard; ++i) {
    Step();
    heard = IsSoundPlaying(kFoxOne);
  }
  EXPECT_TRUE(heard) << "the wingman's call found no voice";
}

// The heat seeker's growl while it sees an aircraft ahead: one tone on one voice, started once
// and kept (never started again on the other voices), the lock tone in its place up close, and
// both silent once another weapon is chosen.
TEST_F(CockpitSounds, TheSeekerTonePlaysOnceOnOneVoiceAndStopsWithTheWeapon) {
  const std::vector<uint8_t> airborne = {0x11, 0, 0x13, 7, 0x23, 0};
  UnitRecord* ahead = world_->AddUnit(kSV41, 20, airborne,
                                      {Vector3{kHarnessX, 0, kHarnessZ + 1200000},
                                       Vector3{kHarnessX, 0, kHarnessZ + 9000000}});
  ASSERT_NE(ahead, nullptr);
  AircraftState* target = fixtures::SimHarness::Aircraft(ahead);
  player_->rack.weaponMode = 1;
  int32_t voicesAtOnce = 0, lockSteps = 0;
  for (int32_t i = 0; i < 60; ++i) {
    Step();
    voicesAtOnce = std::max(voicesAtOnce, BusyEffectVoices());
    lockSteps += IsSoundPlaying(kLockTone);
  }
  EXPECT_EQ(voicesAtOnce, 1);
  EXPECT_GE(lockSteps, 50) << "the lock tone came late or went";
  const int32_t voice = gSoundTable[kLockTone].voice;
  // Farther than the lock range: the search tone takes the lock tone's voice.
  target->position.z = player_->position.z + 2600000;
  Step(3);
  EXPECT_TRUE(IsSoundPlaying(kSearchTone));
  EXPECT_FALSE(IsSoundPlaying(kLockTone));
  EXPECT_EQ(gSoundTable[kSearchTone].voice, voice);
  player_->rack.weaponMode = 0;
  Step(20);  // the loop pass in progress ends
  EXPECT_EQ(BusyEffectVoices(), 0);
}

// The loss: the big explosion takes voice 0 from the engine, and the effects still playing on
// voices 1 to 3 stop at once; whether the aircraft is shot down between steps or flies into the
// ground within its own step (where the engine's voice is looked after later in that step).
class CockpitSoundsLoss : public CockpitSounds, public ::testing::WithParamInterface<bool> {};

TEST_P(CockpitSoundsLoss, TakesVoiceZeroAndSilencesTheOthers) {
  const bool withinTheStep = GetParam();
  Step(5);
  ASSERT_TRUE(IsSoundPlaying(kEngine));
  PlaySoundEffect(kRadarLock);
  PlaySoundEffect(kFoxOne);
  ASSERT_TRUE(IsVoiceBusy(1) && IsVoiceBusy(2));
  if (withinTheStep) {
    player_->position.y = fixtures::kHarnessGround - 6000;  // below the ground: a crash
    Step();
    ASSERT_TRUE(player_->stateFlags & kAircraftKilled);
  } else {
    KillAircraft(player_);
  }
  EXPECT_TRUE(IsSoundPlaying(kKilled));
  EXPECT_EQ(gSoundTable[kKilled].voice, 0);
  EXPECT_FALSE(IsSoundPlaying(kEngine));
  Step(4);  // the next refills
  EXPECT_TRUE(IsSoundPlaying(kKilled)) << "the engine took its voice back";
  EXPECT_EQ(BusyEffectVoices(), 0);
}

INSTANTIATE_TEST_SUITE_P(ShotDownOrCrashed, CockpitSoundsLoss, ::testing::Bool());

}  // namespace
