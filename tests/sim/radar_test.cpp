// The radar: what the sweep sees in each mode and scan setting, the frame it fills and how long
// a frame lasts, the settings the scan keeps in range, the two ways to lock, and the threat
// symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/sim_harness.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "sim/aircraft_state.h"
#include "sim/radar.h"
#include "sim/unit_table.h"

namespace {

using fixtures::kHarnessX;
using fixtures::kHarnessZ;
using fixtures::SimHarness;

using fixtures::kHarnessGround;

constexpr uint32_t kF16C = MakeKindCode("F16C");
// Heights run at 120 units to the foot, so this is 2,400,000.
constexpr int32_t kHeight = 20 * 120000;  // the radar aircraft's height
// An offset from the radar aircraft, not a height: added to kHeight in Place, it leaves the target
// 200 above the harness's ground.
constexpr int32_t kOnTheGround = -kHeight + kHarnessGround + 200;

// A radar aircraft at 20,000 feet heading north, an airborne target and a target on the ground.
// The harness's aircraft have a radius of 4000, so they are seen in the air within 16,200,000.
struct RadarWorld {
  // Owns the units. The three pointers below borrow from it, so they are good only as long as this
  // struct lives.
  SimHarness world{{"F16C"}};
  AircraftState* own = nullptr;
  UnitRecord* air = nullptr;
  UnitRecord* ground = nullptr;
  // A constructor cannot use a fatal assertion, so a failed AddUnit is left as a null pointer for
  // ok() to report. The aircraft is created at height 0 and lifted afterwards.
  RadarWorld() {
    own = SimHarness::Aircraft(world.AddUnit(kF16C, 1, {0x11, 0, 0x13, 7, 0},
                                             {Vector3{kHarnessX, 0, kHarnessZ}}));
    air = world.AddUnit(kF16C, 2, {0x11, 0, 0x13, 7, 0},
                        {Vector3{kHarnessX + 900000, 0, kHarnessZ}});
    ground = world.AddUnit(kF16C, 3, {0x11, 0, 0}, {Vector3{kHarnessX - 900000, 0, kHarnessZ}});
    if (own) own->position.y = kHeight;
  }
  bool ok() const { return world.ok() && own && air && ground; }
  // Offsets are taken from the radar aircraft's position at the time of the call. It dereferences
  // own and target without a check, so a test must have asserted ok() first.
  void Place(UnitRecord* target, const Vector3& offset) {
    SetModelPosition(target->object,
                     Vector3{own->position.x + offset.x, own->position.y + offset.y,
                             own->position.z + offset.z});
  }
  // Each step is one RadarSweep call with the same position and angles. Nothing else in the world
  // is advanced, so targets stay where Place put them unless the sweep itself moves them.
  void Sweep(RadarState* r, int32_t steps) {
    for (int32_t i = 0; i < steps; ++i) RadarSweep(r, own->mainModel, own->position, own->angles);
  }
};

// Looks in the latest complete frame, not the one being filled, so a new target shows up only once
// a frame has ended. The result points into the radar's own storage and must be used before
// further sweeps refill that frame.
const RadarContact* FindContact(const RadarState& r, const Model* object) {
  const RadarContact* frame = LatestRadarFrame(&r);
  for (int32_t i = 0; i < kRadarFrameContacts; ++i) {
    if (frame[i].object == object) return &frame[i];
  }
  return nullptr;
}

}  // namespace

// Each row starts from a fresh radar but shares one world, so the positions and unit flags that
// matter are set again for every row.
TEST(RadarSweep, SeesByModeRangeScanLightsAndStealth) {
  RadarWorld w;
  ASSERT_TRUE(w.ok());
  struct Case {
    const char* what;
    int16_t mode, submode, azimuth, bars;
    bool groundTarget;
    Vector3 offset;  // from the radar aircraft (north is +z)
    bool lights, stealth;
    // Seen means the target was filed in the frame; inScan means its contact also carries the
    // in-scan flag. A target can be filed while outside the scan, and inScan is not checked when
    // there is no contact.
    bool seen, inScan;
  };
  // The distances straddle the limits. Lights raise 16,200,000 to 20,250,000, which takes in
  // 17,000,000. Looking down 1,000,000 costs 2,000,000 and leaves 14,200,000, so 15,000,000 is
  // lost and 13,000,000 is seen. Five miles is 3,645,670 on the range scale, between the two
  // stealth rows. The abeam rows lie 45 degrees off the nose: inside the 70 degrees a side of
  // azimuth 4, outside the 10 a side of azimuth 0.
  const Case cases[] = {
      {"ahead, level, in range", kRadarAir, 2, 4, 3, false, {0, 0, 10000000}, false, false, true, true},
      {"beyond the radius's reach", kRadarAir, 2, 4, 3, false, {0, 0, 17000000}, false, false, false, false},
      {"lights add a quarter", kRadarAir, 2, 4, 3, false, {0, 0, 17000000}, true, false, true, true},
      {"stealth within 5 miles", kRadarAir, 2, 4, 3, false, {0, 0, 3000000}, false, true, true, true},
      {"stealth beyond 5 miles", kRadarAir, 2, 4, 3, false, {0, 0, 4000000}, false, true, false, false},
      {"look-down costs twice the height", kRadarAir, 2, 4, 3, false, {0, -1000000, 15000000}, false, false, false, false},
      {"look-down nearer", kRadarAir, 2, 4, 3, false, {0, -1000000, 13000000}, false, false, true, true},
      {"velocity search has no look-down", kRadarAir, 3, 4, 3, false, {0, -1000000, 15000000}, false, false, true, true},
      {"abeam in a wide scan", kRadarAir, 2, 4, 3, false, {8000000, 0, 8000000}, false, false, true, true},
      {"abeam outside a narrow scan", kRadarAir, 2, 0, 3, false, {8000000, 0, 8000000}, false, false, true, false},
      {"above a six-bar scan", kRadarAir, 2, 4, 3, false, {0, 1000000, 5000000}, false, false, true, true},
      {"above a one-bar scan", kRadarAir, 2, 4, 0, false, {0, 1000000, 5000000}, false, false, true, false},
      {"behind", kRadarAir, 2, 4, 3, false, {0, 0, -5000000}, false, false, true, false},
      {"air mode ignores the ground", kRadarAir, 2, 4, 3, true, {0, kOnTheGround, 5000000}, false, false, false, false},
      {"moving targets on the ground", kRadarGround, 2, 4, 3, true, {0, kOnTheGround, 5000000}, false, false, true, true},
      {"ground mode ignores the air", kRadarGround, 2, 4, 3, false, {0, 0, 5000000}, false, false, false, false},
      {"ground beyond its reach", kRadarGround, 2, 4, 3, true, {0, kOnTheGround, 25000000}, false, false, false, false},
      {"the sea search sees only ships", kRadarGround, 1, 4, 3, true, {0, kOnTheGround, 5000000}, false, false, false, false},
      {"the map does not sweep", kRadarGround, 0, 4, 3, true, {0, kOnTheGround, 5000000}, false, false, false, false},
      {"off sees nothing", kRadarOff, 2, 4, 3, false, {0, 0, 5000000}, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitRecord* target = c.groundTarget ? w.ground : w.air;
    UnitRecord* other = c.groundTarget ? w.air : w.ground;
    w.Place(target, c.offset);
    w.Place(other, Vector3{0, 0, -60000000});  // out of every range
    // Both flags are set first and then cleared as the row asks, so nothing carries over from the
    // row before. Stealth is expressed by clearing kUnitSeenBeyondRange.
    target->flags = uint16_t(target->flags | kUnitSeenBeyondRange | kUnitLightsOn);
    if (!c.lights) target->flags &= uint16_t(~kUnitLightsOn);
    if (c.stealth) target->flags &= uint16_t(~kUnitSeenBeyondRange);
    RadarState r;
    InitRadar(&r);
    SetRadarMasterMode(&r, c.mode);
    // With the radar off, the row's submode and scan settings are not applied.
    if (c.mode != kRadarOff) {
      SetRadarSubmode(&r, c.submode);
      SetRadarScanPattern(&r, c.azimuth, c.bars);
    }
    // The widest scan takes 140 steps a frame, so 300 steps complete at least one whole frame in
    // every row that sweeps.
    w.Sweep(&r, 300);
    const RadarContact* contact = FindContact(r, target->object);
    EXPECT_EQ(contact != nullptr, c.seen);
    if (contact) {
      EXPECT_EQ((contact->flags & kRadarContactInScan) != 0, c.inScan);
      // Distance is the larger of the two horizontal offsets, not the true length: 8,000,000 east
      // and 8,000,000 north is filed as 8,000,000, and height does not count. Velocity search is
      // left out because its scale is in other units.
      if (c.mode == kRadarAir && c.submode != kRadarVelocitySearch) {
        EXPECT_EQ(contact->distance, std::max(std::abs(c.offset.x), std::abs(c.offset.z)));
      }
    }
    EXPECT_EQ(FindContact(r, w.own->mainModel), nullptr) << "the radar never files its own aircraft";
  }
}

// The same target and number of steps are used before and after standby ends. The second sweep
// finding it shows that the first came up empty because of standby and not because of the
// placement.
TEST(RadarSweep, StandbyIsSilent) {
  RadarWorld w;
  ASSERT_TRUE(w.ok());
  w.Place(w.air, Vector3{0, 0, 5000000});
  RadarState r;
  InitRadar(&r);
  SetRadarMasterMode(&r, kRadarAir);
  EXPECT_TRUE(RadarEmitting(&r));
  SetRadarStandby(&r, 1);
  EXPECT_FALSE(RadarEmitting(&r));
  w.Sweep(&r, 300);
  EXPECT_EQ(FindContact(r, w.air->object), nullptr);
  ToggleRadarStandby(&r);
  w.Sweep(&r, 300);
  EXPECT_NE(FindContact(r, w.air->object), nullptr);
  // Turning the radar off also puts it in standby, even though the toggle above had just cleared
  // it.
  SetRadarMasterMode(&r, kRadarOff);
  EXPECT_EQ(r.standby, 1);
  EXPECT_FALSE(RadarEmitting(&r));
}

// A frame lasts (bars + 1) x half-width x 20 / 7280 steps: 80 for the 80-degree six-bar scan.
TEST(RadarSweep, FrameCountdownFollowsTheScanPattern) {
  RadarWorld w;
  ASSERT_TRUE(w.ok());
  struct Case {
    int16_t azimuth, bars;
    int32_t steps;
  };
  // The half-widths for azimuth 0 to 4 are 1820, 3640, 5460, 7280 and 12740, at 182 to the degree.
  // For {2, 1} that gives 2 x 5460 x 20 / 7280 = 30, and for {0, 0} it gives 1 x 1820 x 20 / 7280
  // = 5.
  const Case cases[] = {{3, 3, 80}, {4, 3, 140}, {0, 0, 5}, {2, 1, 30}, {1, 2, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "azimuth " << c.azimuth << " bars " << c.bars);
    RadarState r;
    InitRadar(&r);
    SetRadarMasterMode(&r, kRadarAir);
    SetRadarScanPattern(&r, c.azimuth, c.bars);
    w.Sweep(&r, 1);  // the first step starts a frame
    const int16_t first = r.frameIndex;
    int32_t steps = 0;
    // The limit of 1000 turns a frame that does not end into a failed expectation instead of an
    // endless loop.
    while (r.frameIndex == first && steps < 1000) {
      w.Sweep(&r, 1);
      ++steps;
    }
    EXPECT_EQ(steps, c.steps);
    // Frames are reused in a ring of four, so index 3 is followed by 0.
    EXPECT_EQ(r.frameIndex, (first + 1) & 3);
  }
}

// The settings are written straight into the fields, past the setters, so a single UpdateRadarScan
// call has to put right whatever it finds.
TEST(RadarScan, KeepsItsSettingsInRangeAndConsistent) {
  struct Case {
    const char* what;
    int16_t mode, submode, acquisition;
    bool locked;
    int16_t range, azimuth, bars;
    int16_t wantSubmode, wantRange, wantAzimuth, wantBars, wantStandby;
    int32_t wantRangeUnits;
  };
  // Ranges double with each index, from 3645670 at 0 to 58330720 at 4. Azimuth and bars wrap as
  // range does: -1 becomes 4 and 3. Track-while-scan ties bars to azimuth, so azimuth 1 forces
  // bars 2, azimuth 2 forces bars 1, and azimuth 4 is first cut to 3. Without a lock, submode 0
  // falls to velocity search, whose range is 16202 although the range index stays 3.
  const Case cases[] = {
      {"defaults", kRadarAir, 2, 0, false, 3, 4, 3, 2, 3, 4, 3, 0, 29165360},
      {"range below 0 wraps to the top", kRadarAir, 2, 0, false, -1, 4, 3, 2, 4, 4, 3, 0, 58330720},
      {"range past the top wraps", kRadarAir, 2, 0, false, 5, -1, -1, 2, 0, 4, 3, 0, 3645670},
      {"track-while-scan narrows", kRadarAir, 1, 0, false, 3, 4, 0, 1, 3, 3, 1, 0, 29165360},
      {"track-while-scan, 40 degrees: two bars", kRadarAir, 1, 0, false, 3, 1, 3, 1, 3, 1, 2, 0, 29165360},
      {"track-while-scan, 60 degrees: one bar", kRadarAir, 1, 0, false, 3, 2, 3, 1, 3, 2, 1, 0, 29165360},
      {"single target track needs a lock", kRadarAir, 0, 0, false, 3, 4, 3, 3, 3, 4, 3, 0, 16202},
      {"single target track with a lock", kRadarAir, 0, 0, true, 3, 4, 3, 0, 3, 4, 3, 0, 29165360},
      {"an acquisition pattern scans while tracking", kRadarAir, 2, 2, false, 3, 4, 3, 1, 3, 3, 1, 0, 29165360},
      {"ground ranges", kRadarGround, 2, 0, false, 0, 4, 3, 2, 0, 4, 3, 0, 3645670},
      {"off is silent", kRadarOff, 2, 0, false, 3, 4, 3, 2, 3, 4, 3, 1, 29165360},
  };
  // A zeroed model is enough here, since a lock is told by a pointer that is not null.
  Model target{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RadarState r;
    InitRadar(&r);
    SetRadarMasterMode(&r, c.mode);
    r.submode[c.mode] = c.submode;
    r.acquisition = c.acquisition;
    r.rangeIndex[c.mode] = c.range;
    r.azimuthIndex[c.mode] = c.azimuth;
    r.barIndex[c.mode] = c.bars;
    r.lockedTarget = c.locked ? &target : nullptr;
    UpdateRadarScan(&r);
    EXPECT_EQ(r.submode[c.mode], c.wantSubmode);
    EXPECT_EQ(r.rangeIndex[c.mode], c.wantRange);
    EXPECT_EQ(r.azimuthIndex[c.mode], c.wantAzimuth);
    EXPECT_EQ(r.barIndex[c.mode], c.wantBars);
    EXPECT_EQ(r.standby, c.wantStandby);
    EXPECT_EQ(r.range, c.wantRangeUnits);
  }
}

// One radar is carried through the whole test, so each expectation depends on the commands before
// it and the order of the steps matters.
TEST(RadarScan, CommandsStepThroughTheirSettings) {
  RadarState r;
  InitRadar(&r);
  SetRadarMasterMode(&r, kRadarAir);
  EXPECT_STREQ(r.submodeLabel, "RWS");
  EXPECT_STREQ(r.rangeLabel, " 40");

  StepRadarRange(&r, -1);
  EXPECT_STREQ(r.rangeLabel, " 20");
  // The index goes from 2 to 1, to 0, and then round to 4.
  for (int i = 0; i < 3; ++i) StepRadarRange(&r, -1);
  EXPECT_STREQ(r.rangeLabel, " 80") << "stepping below the shortest range wraps to the longest";

  // The default azimuth 4 and bars 3 are not allowed in this submode, so choosing it narrows both
  // at once.
  SetRadarSubmode(&r, kRadarTrackWhileScan);
  EXPECT_STREQ(r.submodeLabel, "TWS");
  EXPECT_EQ(r.azimuthIndex[kRadarAir], 3);
  EXPECT_EQ(r.barIndex[kRadarAir], 1);
  // The setting being stepped wins and the other follows: here bars decide the azimuth, while in
  // the next two steps azimuth decides the bars.
  StepRadarScanPattern(&r, 0, 1);  // two bars: 40 degrees
  EXPECT_EQ(r.barIndex[kRadarAir], 2);
  EXPECT_EQ(r.azimuthIndex[kRadarAir], 1);
  StepRadarScanPattern(&r, -1, 0);  // 20 degrees: six bars
  EXPECT_EQ(r.azimuthIndex[kRadarAir], 0);
  EXPECT_EQ(r.barIndex[kRadarAir], 3);
  StepRadarScanPattern(&r, -1, 0);  // wraps within 0..3
  EXPECT_EQ(r.azimuthIndex[kRadarAir], 3);
  EXPECT_EQ(r.barIndex[kRadarAir], 1);

  PreviousRadarSubmode(&r);  // to single target track: without a lock, velocity search
  EXPECT_STREQ(r.submodeLabel, "VS");
  EXPECT_STREQ(r.rangeLabel, " 800");
  StepRadarRange(&r, 1);  // in velocity search the range key swaps the scale
  EXPECT_STREQ(r.rangeLabel, "2400");
  EXPECT_EQ(r.range, 48608);

  // The half-width of 455 is 2.5 degrees, far narrower than the 10 degrees of the narrowest
  // azimuth setting. Pattern 5 is the last, so the next step returns to 0, which means no pattern.
  SetRadarAcquisition(&r, 5);
  EXPECT_STREQ(r.acquisitionLabel, "BST");
  EXPECT_EQ(r.halfWidth, 455);
  EXPECT_EQ(r.frameWidth, 3640);
  NextRadarAcquisition(&r);
  EXPECT_EQ(r.acquisition, 0);
  EXPECT_STREQ(r.acquisitionLabel, "");

  // Submodes are kept per mode, so the ground mode shows its own default whatever the air mode was
  // left in.
  SetRadarMasterMode(&r, kRadarGround);
  EXPECT_STREQ(r.submodeLabel, "GMT");
  SetRadarAcquisition(&r, 2);
  EXPECT_EQ(r.acquisition, 0) << "acquisition patterns belong to the air mode";
}

namespace {

// A radar whose last complete frame holds the given contacts.
struct FrameFixture {
  RadarState r;
  Model objects[6]{};
  explicit FrameFixture(int16_t mode = kRadarAir) {
    InitRadar(&r);
    SetRadarMasterMode(&r, mode);
    r.frameIndex = 1;  // the latest complete frame is frame 0
  }
  // The index picks both the frame slot and the model, so it must be 0 to 5. Bearings are in the
  // same 182-to-the-degree units as the scan widths.
  void Add(int32_t i, int32_t distance, int16_t bearing, bool inScan) {
    r.frames[0][i] = RadarContact{&objects[i], distance, bearing, int16_t(inScan ? 1 : 0)};
  }
};

}  // namespace

// Contacts are added out of distance order, so the expected sequence of 3,000,000, 5,000,000 and
// 8,000,000 shows that locking goes by distance and not by slot. The fourth call finds nothing
// farther that qualifies and starts again at the nearest.
TEST(RadarLock, NextContactLocksOutwardThenStartsAgainNearest) {
  FrameFixture f;
  f.Add(0, 8000000, 0, true);
  f.Add(1, 3000000, 100, true);
  f.Add(2, 4000000, 200, false);  // outside the scan: never locked
  f.Add(3, 5000000, -300, true);
  f.Add(4, 40000000, 0, true);    // beyond the range of 40 miles
  std::vector<Model*> locked;
  for (int i = 0; i < 4; ++i) locked.push_back(LockNextContact(&f.r, 0));
  EXPECT_EQ(locked, (std::vector<Model*>{&f.objects[1], &f.objects[3], &f.objects[0], &f.objects[1]}));
  EXPECT_EQ(f.r.lockedTarget, &f.objects[1]);
  EXPECT_EQ(f.r.nextLock, &f.objects[1]);
  EXPECT_EQ(f.r.submode[kRadarAir], kRadarSingleTargetTrack) << "a lock in search mode tracks it";

  FrameFixture tws;
  tws.Add(0, 3000000, 0, true);
  SetRadarSubmode(&tws.r, kRadarTrackWhileScan);
  EXPECT_EQ(LockNextContact(&tws.r, 0), &tws.objects[0]);
  EXPECT_EQ(tws.r.submode[kRadarAir], kRadarTrackWhileScan) << "track-while-scan keeps scanning";

  // When no contact qualifies, the result is null and no lock is set.
  FrameFixture empty;
  empty.Add(0, 3000000, 0, false);
  EXPECT_EQ(LockNextContact(&empty.r, 0), nullptr);
  EXPECT_EQ(empty.r.lockedTarget, nullptr);

  // This contact could be locked in the air mode, so the null result comes from the radar being
  // off.
  FrameFixture off(kRadarOff);
  off.Add(0, 3000000, 0, true);
  EXPECT_EQ(LockNextContact(&off.r, 0), nullptr);
}

TEST(RadarLock, TheCursorPicksTheContactUnderIt) {
  // The air display: x across the 140-degree scan (12740 a side over 256), y the range from the
  // bottom (-256) to the top (+256). Range 40 miles: 29165360.
  FrameFixture f;
  f.Add(0, 14600000, 4000, true);    // half the range, 22 degrees right
  f.Add(1, 14600000, -4000, true);   // half the range, 22 degrees left
  f.Add(2, 26000000, 4000, true);    // farther out on the right
  // Integer division gives 80, where the exact value is about 80.4, so the pick has to accept a
  // cursor slightly off the contact.
  const int32_t right = 4000 * 256 / 12740;
  EXPECT_EQ(LockContactUnderCursor(&f.r, 0, right, 0), &f.objects[0]);
  EXPECT_EQ(f.r.submode[kRadarAir], kRadarSingleTargetTrack);
  EXPECT_EQ(LockContactUnderCursor(&f.r, 0, -right, 0), &f.objects[1]);
  // This contact shares its bearing with the first, so range alone separates them: 26,000,000 of
  // 29,165,360 falls at about y = 200, while 14,600,000 falls at about 0.
  EXPECT_EQ(LockContactUnderCursor(&f.r, 0, right, 200), &f.objects[2]);
  // A pick that finds nothing also drops the lock held from the previous call.
  EXPECT_EQ(LockContactUnderCursor(&f.r, 0, 0, -200), nullptr) << "nothing there: no lock";
  EXPECT_EQ(f.r.lockedTarget, nullptr);
  // Turning the aircraft turns the display: the right-hand contacts move to the middle.
  EXPECT_EQ(LockContactUnderCursor(&f.r, 4000, 0, 0), &f.objects[0]);
}

TEST(RadarLock, TrackedTargetMarksItsUnitAndSingleTargetTrackFollowsItsRange) {
  RadarWorld w;
  ASSERT_TRUE(w.ok());
  w.Place(w.ground, Vector3{0, 0, -60000000});
  // Seven eighths of 3,645,670 is about 3,189,961, which 3,400,000 exceeds.
  w.Place(w.air, Vector3{0, 0, 3400000});  // beyond 7/8 of the 5-mile range
  RadarState r;
  InitRadar(&r);
  SetRadarMasterMode(&r, kRadarAir);
  // A lock is chosen from a complete frame, so the radar has to sweep before LockNextContact can
  // find the target.
  w.Sweep(&r, 300);
  ASSERT_EQ(LockNextContact(&r, 0), w.air->object);
  SetRadarRange(&r, 0);
  // Cleared so that the check below proves the sweep marks the unit again, rather than reading a
  // mark left earlier.
  w.air->flags &= uint16_t(~kUnitTrackedByRadar);
  w.Sweep(&r, 2);
  EXPECT_TRUE(w.air->flags & kUnitTrackedByRadar);
  EXPECT_EQ(r.rangeIndex[kRadarAir], 1) << "the range steps up to keep the target on the display";
  // Closing: the tracked range shrinks and the closure follows it.
  for (int i = 0; i < 60; ++i) {
    // The target closes by 2000 a step, which is why closure is expected between 1500 and 2500. It
    // ends at 3,282,000, still beyond seven eighths of the shortest range.
    w.Place(w.air, Vector3{0, 0, 3400000 - 2000 * i});
    w.Sweep(&r, 1);
  }
  EXPECT_EQ(r.lockedTarget, w.air->object);
  EXPECT_GT(r.closure, 1500);
  EXPECT_LT(r.closure, 2500);
  // Gone from the scan for a whole frame, the lock is lost.
  w.Place(w.air, Vector3{0, 0, -5000000});
  // Behind the aircraft a target can still be filed, as the sweep test shows, but it is out of the
  // scan, and that is enough to lose the lock.
  w.Sweep(&r, 300);
  EXPECT_EQ(r.lockedTarget, nullptr);
}

// The airborne flag changes the answer for the same name: SU27 gives 'P' in flight and 'C' on the
// ground. Ground names without a symbol of their own, such as TOWR00, also give 'C', and SAM3B
// gives the same as SAM3, so a trailing letter does not matter.
TEST(ThreatSymbol, ByModelNameAndFlight) {
  struct Case {
    const char* name;
    bool airborne;
    char symbol;
  };
  const Case cases[] = {{"SU27", true, 'P'}, {"F16C", true, 'I'},  {"SU27", false, 'C'},
                        {"SAMS", false, '2'}, {"SAM5", false, '2'}, {"SAM4", false, '2'},
                        {"SAM3", false, '3'}, {"SAM2", false, '6'}, {"SAM1", false, '8'},
                        {"AAAS", false, 'A'}, {"ZS23", false, 'A'}, {"BOAT", false, 'A'},
                        {"SAM3B", false, '3'}, {"TOWR00", false, 'C'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitRecord unit{};
    unit.flags = c.airborne ? kUnitAirborne : 0;
    Model m{};
    // The copy leaves out the terminator. The model was zeroed above, so the rest of the name
    // field is already zero; a new row's name must fit in that field.
    std::memcpy(m.name, c.name, std::strlen(c.name));
    m.unit = &unit;
    EXPECT_EQ(GetThreatSymbol(&m), c.symbol);
  }
  // A null model is allowed and has a symbol of its own.
  EXPECT_EQ(GetThreatSymbol(nullptr), 'X');
}
