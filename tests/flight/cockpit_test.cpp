// The cockpit model and the view modes: the views the keys choose and the conditions under which
// they refuse, the padlock's press-again release, the view after ejection and after the own
// aircraft is lost, the viewable list, zoom, the look toggles, the simulation's view calls, the
// search of the target views, and the cockpit model as the build makes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "fixtures/archive_fixture.h"
#include "fixtures/game_folder.h"
#include "flight/cockpit_display.h"
#include "flight/cockpit_model.h"
#include "sim/flight_record.h"
#include "graphics/graphics_core.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/kinds.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

namespace {

class Views : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadCockpitModel();  // no archive open: no cockpit model, the views still work
    gCockpitViewObject = &aircraft_;
    gPlayerAircraft = &state_;
    gViewToggles = 0;
    ForceView(kViewCockpit);
  }
  void TearDown() override {
    ReleaseCockpitModel();
    gPlayerAircraft = nullptr;
    gCockpitViewObject = nullptr;
    gFriendlyAircraftObject = nullptr;
    gPadlockTarget = nullptr;
    gFollowedObject = nullptr;
    ClearViewableObjects();
    gUnitTable = nullptr;
  }
  static Model At(int32_t x, int32_t y, int32_t z) {
    Model m{};
    m.position = Vector3{x, y, z};
    return m;
  }

  Model aircraft_ = At(0, 10000, 0);
  Model target_ = At(50000, 10000, 0);
  Model wingman_ = At(-3000, 10000, -3000);
  Model seat_ = At(0, 10500, 0);
  AircraftState state_{};
  fixtures::LoadedTrigTables trig_;
};

TEST_F(Views, CockpitViewHidesTheAircraftAndExternalViewsShowIt) {
  EXPECT_EQ(gViewState.currentView, kViewCockpit);
  EXPECT_NE(aircraft_.flags & kModelFlagHidden, 0);
  EXPECT_EQ(gCockpitViewState, 0);
  EXPECT_EQ(gViewState.cockpitDrawn, 1);
  ChaseView();
  EXPECT_EQ(gViewState.currentView, kViewChase);
  EXPECT_EQ(aircraft_.flags & kModelFlagHidden, 0);
  EXPECT_EQ(gCockpitViewState, kCockpitStateExternal);
  EXPECT_EQ(gViewState.offset.z, 48000);
  EXPECT_EQ(gViewState.cockpitDrawn, 0);
  PanelView();
  EXPECT_EQ(gViewState.currentView, kViewPanel);
  EXPECT_EQ(gCockpitPanelRaised, 1);
  EXPECT_EQ(gCockpitViewState, 0);
  EXPECT_NE(aircraft_.flags & kModelFlagHidden, 0);
  CockpitView(2);
  EXPECT_EQ(gViewState.currentView, kViewCockpit | (2 << 8));
  EXPECT_EQ(aircraft_.flags & kModelFlagHidden, 0);
  EXPECT_EQ(gViewState.offset.z, -12180);
}

TEST_F(Views, PadlockPressedAgainDropsTheLockAndAThirdPressTakesIt) {
  gPadlockTarget = &target_;
  PadlockView(0);
  EXPECT_EQ(gViewState.currentView, kViewPadlock);
  EXPECT_EQ(gViewState.padlockCurrent, &target_);
  EXPECT_EQ(gViewState.fov, kPadlockFov);
  EXPECT_EQ(gCockpitViewState, kCockpitStatePadlock);
  PadlockView(0);
  EXPECT_EQ(gViewState.padlockCurrent, nullptr);
  PadlockView(0);
  EXPECT_EQ(gViewState.padlockCurrent, &target_);
  // Coming back from another view takes the lock afresh.
  ChaseView();
  PadlockView(0);
  EXPECT_EQ(gViewState.padlockCurrent, &target_);
  // The wingman padlock works the same way.
  gFriendlyAircraftObject = &wingman_;
  PadlockView(1);
  EXPECT_EQ(gViewState.padlockCurrent, &wingman_);
}

TEST_F(Views, AfterEjectionTheCockpitKeyRidesTheSeatAndPadlockIsRefused) {
  ViewFromObject(&seat_, &aircraft_);
  EXPECT_EQ(gCockpitViewObject, &seat_);
  EXPECT_EQ(gFriendlyAircraftObject, &aircraft_);
  EXPECT_NE(gViewState.viewLock & kViewLockRiding, 0);
  EXPECT_EQ(gViewState.currentView, kViewChase);
  CockpitView(0);
  EXPECT_EQ(gViewState.currentView, kViewCockpit);
  EXPECT_EQ(gViewState.offset.x, 8);
  EXPECT_EQ(gViewState.offset.y, 270);
  EXPECT_EQ(gViewState.offset.z, 87);
  EXPECT_EQ(seat_.flags & kModelFlagHidden, 0);
  EXPECT_EQ(gCockpitViewState, kCockpitStateExternal);
  gPadlockTarget = &target_;
  PadlockView(0);
  PadlockView(2);
  EXPECT_EQ(gViewState.currentView, kViewCockpit);
}

TEST_F(Views, AfterTheAircraftIsLostOnlyExternalViewsRemain) {
  ViewFromObjectOrChase(&aircraft_);
  EXPECT_EQ(gViewState.currentView, kViewChase);  // the cockpit view became the chase view
  EXPECT_NE(gViewState.viewLock & kViewLockExternalOnly, 0);
  gPadlockTarget = &target_;
  CockpitView(0);
  PanelView();
  PadlockView(0);
  CockpitView(1);
  EXPECT_EQ(gViewState.currentView, kViewChase);
  TargetView(1, 0);
  EXPECT_EQ(gViewState.currentView, kViewTarget);
  ChaseView();
  EXPECT_EQ(gViewState.currentView, kViewChase);
}

TEST_F(Views, ViewableListHoldsSixtyFour) {
  std::vector<Model> models(65);
  for (Model& m : models) AddViewableObject(&m);
  EXPECT_EQ(gViewableObjectCount, kMaxViewableObjects);
  EXPECT_EQ(gViewableObjects[63], &models[63]);
  LoadCockpitModel();
  EXPECT_EQ(gViewableObjectCount, 0);
}

TEST_F(Views, NextViewableWalksOutwardThenStartsAgain) {
  Model near = At(1000, 10000, 0), middle = At(5000, 10000, 0), far = At(-90000, 10000, 0);
  AddViewableObject(&far);
  AddViewableObject(&near);
  AddViewableObject(&middle);
  const Model* order[] = {&near, &middle, &far, &near};
  for (const Model* want : order) {
    NextViewableView();
    EXPECT_EQ(gViewState.currentView, kViewViewable);
    EXPECT_EQ(gViewState.viewedObject, want);
  }
}

TEST_F(Views, ZoomHalvesToSixThousandAndDoublesToTheLimit) {
  ZoomView(1);  // not a chase view: nothing
  EXPECT_EQ(gViewState.currentView, kViewCockpit);
  ChaseView();
  const int32_t in[] = {24000, 12000, 6000, 6000};
  for (int32_t want : in) {
    ZoomView(1);
    EXPECT_EQ(gViewState.offset.z, want);
  }
  for (int i = 0; i < 12; ++i) ZoomView(0);
  EXPECT_EQ(gViewState.offset.z, 3072000);
}

TEST_F(Views, LookTogglesTurnTheEyeAndUnusableBitsChangeNothing) {
  ApplyViewToggles(8);  // the other side
  EXPECT_EQ(gViewState.heading, -16384);
  EXPECT_EQ(gCockpitViewState, 6);
  ApplyViewToggles(7);  // up, back and a side: unusable
  EXPECT_EQ(gViewState.heading, -16384);
  EXPECT_EQ(gViewState.pitch, 0);
  EXPECT_EQ(gCockpitViewState, 6);
  ApplyViewToggles(1);  // up: the pitch leaves the cockpit frame out
  EXPECT_EQ(gViewState.pitch, 8192);
  EXPECT_EQ(gCockpitViewState, kCockpitStateExternal);
  EXPECT_EQ(gViewState.cockpitDrawn, 0);
  // Fixed sub-view cameras do not look round.
  CockpitView(1);
  ApplyViewToggles(4);
  EXPECT_EQ(gViewState.heading, 0);
}

TEST_F(Views, ZoomKeysMoveTheFieldOfViewWithinItsLimits) {
  SetZoomKeys(kZoomInKey | 1);
  EXPECT_EQ(gViewState.zoomKeys, kZoomInKey);
  RenderFlightView();
  EXPECT_EQ(gViewState.fov, kNormalFov - kZoomFovStep);
  for (int i = 0; i < 100; ++i) RenderFlightView();
  EXPECT_EQ(gViewState.fov, kMinZoomFov);
  SetZoomKeys(kZoomOutKey);
  for (int i = 0; i < 200; ++i) RenderFlightView();
  EXPECT_EQ(gViewState.fov, kMaxZoomFov);
}

// The nearest-target padlock takes a weapon aimed at the player first, the nearest of them.
TEST_F(Views, NearestPadlockTakesAnIncomingMissileFirst) {
  Model far = At(0, 10000, 90000), near = At(20000, 9000, 0);
  TrackWeaponAdd(&far);
  TrackWeaponAdd(&near);
  PadlockView(2);
  EXPECT_EQ(gViewState.padlockCurrent, &near);
  TrackWeaponRemove(&near);
  ChaseView();
  PadlockView(2);
  EXPECT_EQ(gViewState.padlockCurrent, &far);
  ClearTrackedWeapons();
  ChaseView();
  PadlockView(2);
  EXPECT_EQ(gViewState.padlockCurrent, nullptr);  // no weapon and no unit table: nothing
}

// From the cockpit the stores still on the outer stations ride at their attach points, turned
// with the aircraft and lit like it; every other view hides them again.
TEST_F(Views, WingtipStoresRideTheCockpitViewAndHideOnLeaving) {
  const Angles3 turned{0, 0, 16384};  // a quarter turn
  ASSERT_EQ(SetModelOrientation(&aircraft_, &turned), 1);
  aircraft_.flags |= kModelFlagLit;
  UnitTable table{};
  table.units[0].kind = MakeKindCode("SV41");
  table.units[0].state = &state_;
  table.units[0].object = &aircraft_;
  gUnitTable = &table;
  Model stores[5] = {};
  for (Model& m : stores) m.flags = kModelInactive;
  WeaponRack& rack = state_.rack;
  rack.stations[0] = RackStation{1, 0, 1, {{-6000, 0, 0}, {-6000, 0, 0}}, {&stores[0], nullptr}};
  rack.stations[9] = RackStation{6, 0, 2, {{6000, -60, 0}, {6120, -60, 0}}, {&stores[1], &stores[2]}};
  rack.stations[8] = RackStation{6, 0, 1, {{5000, -60, 0}, {5000, -60, 0}}, {&stores[3], nullptr}};
  rack.stations[3] = RackStation{6, 0, 1, {{2000, -60, 0}, {2000, -60, 0}}, {&stores[4], nullptr}};

  ASSERT_EQ(gViewState.cockpitDrawn, 1);
  RenderFlightView();
  struct Placed { int32_t store; Vector3 attach; };
  for (const Placed& p : {Placed{0, {-6000, 0, 0}}, Placed{1, {6000, -60, 0}},
                          Placed{2, {6120, -60, 0}}, Placed{3, {5000, -60, 0}}}) {
    const Model& m = stores[p.store];
    Vector3 offset;
    InverseRotateVectorScaled(&offset, p.attach, turned);
    EXPECT_EQ(m.flags & kModelInactive, 0) << p.store;
    EXPECT_NE(m.flags & kModelFlagLit, 0) << p.store;
    EXPECT_EQ(m.position.x, aircraft_.position.x + offset.x) << p.store;
    EXPECT_EQ(m.position.y, aircraft_.position.y + offset.y) << p.store;
    EXPECT_EQ(m.position.z, aircraft_.position.z + offset.z) << p.store;
    EXPECT_NE(offset.z, 0) << p.store;  // really turned
    ASSERT_NE(m.orientation, nullptr) << p.store;
    EXPECT_EQ(m.orientation->angles.heading, turned.heading) << p.store;
  }
  EXPECT_NE(stores[4].flags & kModelInactive, 0);  // station 3 is inboard

  ChaseView();
  for (int32_t i = 0; i < 4; ++i) EXPECT_NE(stores[i].flags & kModelInactive, 0) << i;
  RenderFlightView();  // outside the cockpit nothing is placed
  for (int32_t i = 0; i < 4; ++i) EXPECT_NE(stores[i].flags & kModelInactive, 0) << i;

  for (Model& m : stores) FreeModelOrientation(&m);
  FreeModelOrientation(&aircraft_);
  rack = WeaponRack{};
}

TEST_F(Views, SimulationViewCalls) {
  // RestoreView acts only from the expected view.
  RestoreView(kViewChase, kViewPanel);
  EXPECT_EQ(gViewState.currentView, kViewCockpit);
  RestoreView(kViewChase, kViewCockpit);
  EXPECT_EQ(gViewState.currentView, kViewChase);
  // A wrecked target moves the target view to the wreck.
  gPadlockTarget = &target_;
  TargetView(1, 0);
  Model wreck = At(50000, 0, 0);
  RetargetAircraftView(&target_, &wreck);
  EXPECT_EQ(gViewState.targetObject, &wreck);
  // The target gone: the target view returns to the cockpit.
  RefreshPadlock();
  EXPECT_EQ(gPadlockTarget, nullptr);
  EXPECT_EQ(gViewState.currentView, kViewCockpit);
  // And the padlock view loses its target.
  gPadlockTarget = &target_;
  PadlockView(0);
  RefreshPadlock();
  EXPECT_EQ(gViewState.currentView, kViewPadlock);
  EXPECT_EQ(gViewState.padlockCurrent, nullptr);
}

TEST_F(Views, FollowedObjectViews) {
  FollowedObjectView();
  EXPECT_EQ(gViewState.currentView, kViewCockpit);  // nothing launched yet
  Model missile = At(0, 10000, 5000);
  gFollowedObject = &missile;
  FollowedObjectFixedView();
  EXPECT_EQ(gViewState.currentView, kViewFollowedFixed);
  EXPECT_NE(missile.flags & kModelFlagHidden, 0);
  FollowedObjectView();
  EXPECT_EQ(gViewState.currentView, kViewFollowed);
  EXPECT_EQ(missile.flags & kModelFlagHidden, 0);
  EXPECT_EQ(gViewState.chase, 1);
}

TEST_F(Views, TargetViewsWalkTheUnitClassesWithTheirOwnCursors) {
  auto table = std::make_unique<UnitTable>();
  std::memset(table.get(), 0, sizeof(UnitTable));
  Model models[6] = {};
  struct U { uint16_t flags; bool aircraft; };
  const U units[6] = {{kUnitFriendly, true},  {kUnitEnemy, true},
                      {kUnitFriendly | kUnitSurface, false}, {kUnitFriendly, true},
                      {kUnitEnemy | kUnitSurface, false}, {kUnitFriendly, false}};
  for (int i = 0; i < 6; ++i) {
    UnitRecord& u = table->units[i];
    u.kind = 0x53563431;
    u.flags = units[i].flags;
    u.created = true;
    u.object = &models[i];
    u.think = units[i].aircraft ? AircraftThink : nullptr;
  }
  gUnitTable = table.get();
  EXPECT_EQ(FindUnitForView(2), &models[3]);  // the cursor starts past unit 0
  EXPECT_EQ(FindUnitForView(2), &models[0]);
  EXPECT_EQ(FindUnitForView(2), &models[3]);
  EXPECT_EQ(FindUnitForView(3), &models[1]);
  EXPECT_EQ(FindUnitForView(4), &models[2]);
  EXPECT_EQ(FindUnitForView(5), &models[4]);
  EXPECT_EQ(FindUnitForView(6), nullptr);
  TargetView(1, 5);
  EXPECT_EQ(gViewState.currentView, kViewTarget);
  EXPECT_EQ(gViewState.targetObject, &models[4]);
  EXPECT_EQ(gViewState.offset.z, 24000);
  TargetView(1, 7);  // no such class: nothing
  EXPECT_EQ(gViewState.targetObject, &models[4]);
}

class CockpitContent : public fixtures::GameArchiveTest {
 protected:
  void TearDown() override {
    ReleaseCockpitModel();
    UnloadAllObjectData();
    gFlightSettings = nullptr;
    gRenderMode = 0;
    fixtures::GameArchiveTest::TearDown();
  }
};

TEST_F(CockpitContent, EachRenderModeAndDetailFindsTheCockpitAndItsFrameGroups) {
  static FlightSettings settings{};
  gFlightSettings = &settings;
  struct Case { uint32_t mode; int32_t detail; const char* database; };
  const Case cases[] = {{0, 0, "COCKPITL"}, {0, 2, "COCKPIT"}, {2, 0, "COCKPIT.3D"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.database);
    gRenderMode = c.mode;
    settings.detailLevel = c.detail;
    EXPECT_EQ(LoadCockpitModel(), 1);
    ASSERT_NE(gViewState.cockpitModel, nullptr);
    ASSERT_NE(gObjectDatabases, nullptr);
    EXPECT_EQ(std::strncmp(gObjectDatabases->name, c.database, 20), 0);
    EXPECT_NE(gViewState.frameGroup100, nullptr);
    EXPECT_NE(gViewState.frameGroup101, nullptr);
    // Re-based on the eye origin, and never filed in the scene on its own.
    EXPECT_EQ(gViewState.cockpitModel->position.y, 2790);
    EXPECT_EQ(gViewState.cockpitModel->position.z, 19980);
    EXPECT_NE(gViewState.cockpitModel->flags & kModelInactive, 0);
    UnloadAllObjectData();
  }
}

TEST_F(CockpitContent, TheFrameRidesTheAircraftShadedByItsAttitude) {
  gRenderMode = 0;
  ASSERT_EQ(LoadCockpitModel(), 1);
  Model* cockpit = gViewState.cockpitModel;
  ASSERT_NE(cockpit, nullptr);
  Model aircraft{};
  aircraft.position = Vector3{123456, 7000, -98765};
  // roll + pitch + heading = 0xF000 + 0x1000 + 0x0A00 wraps past 16 bits: entry (0x10A00 >> 9)
  // + 2 = 135, modulo 16 = 7.
  const Angles3 angles{0xF000, 0x1000, 0x0A00};
  ASSERT_EQ(SetModelOrientation(&aircraft, &angles), 1);
  gCockpitViewObject = &aircraft;
  RenderFlightView();
  EXPECT_EQ(cockpit->position.x, 123456);
  EXPECT_EQ(cockpit->position.z, -98765);
  ASSERT_NE(cockpit->orientation, nullptr);
  EXPECT_EQ(cockpit->orientation->angles.heading, 0x0A00);
  EXPECT_EQ(FindPolygonGroup(cockpit, 100)->paletteColour, kCockpitFrameColours[7]);
  EXPECT_EQ(FindPolygonGroup(cockpit, 101)->paletteColour, kCockpitFrameColours[8]);
  gCockpitViewObject = nullptr;
  FreeModelOrientation(&aircraft);
}

// The padlock view has the cockpit model for its only cockpit, seen from its own eye (0, 310,
// 2220) through a 90-degree lens whose centre stands at the view's centre line, high on the
// screen. Ahead of that eye, within a cone of half the screen's width, no polygon of the model may
// stand between 25 degrees below and 17 degrees above the line of sight (the screen's top): the
// view ahead stays clear, and the panel shows only low on the screen. (The canopy bow's arch
// passes above the screen's top.)
TEST_F(CockpitContent, ThePadlockEyeLooksAheadOverThePanel) {
  static FlightSettings settings{};
  gFlightSettings = &settings;
  struct Case { uint32_t mode; int32_t detail; };
  for (const Case& c : {Case{0, 0}, Case{0, 2}, Case{2, 0}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " detail " << c.detail);
    gRenderMode = c.mode;
    settings.detailLevel = c.detail;
    ASSERT_EQ(LoadCockpitModel(), 1);
    const Model* cockpit = gViewState.cockpitModel;
    ASSERT_NE(cockpit, nullptr);
    const ModelVertex* v = cockpit->vertexSet->vertices;
    const double low = std::tan(-25 * 3.14159265 / 180), high = std::tan(17 * 3.14159265 / 180);
    int ahead = 0;
    std::vector<const ModelPolygon*> stack{cockpit->root};
    while (!stack.empty()) {
      const ModelPolygon* poly = stack.back();
      stack.pop_back();
      if (poly == nullptr) continue;
      stack.insert(stack.end(), {poly->front, poly->back, poly->coplanar});
      if (poly->vertexCount == 0) continue;
      double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
      bool before = true;
      for (int i = 0; i < poly->vertexCount; ++i) {
        const ModelVertex& p = v[poly->references[i] / 12];
        const double dz = p.z - 2220.0;
        before = before && dz > 0;
        if (dz <= 0) break;
        left = std::min(left, p.x / dz), right = std::max(right, p.x / dz);
        bottom = std::min(bottom, (p.y - 310.0) / dz), top = std::max(top, (p.y - 310.0) / dz);
      }
      if (!before || right < -0.5 || left > 0.5) continue;
      ++ahead;
      EXPECT_TRUE(top <= low || bottom >= high)
          << "a polygon of group " << int(poly->group) << " stands in the view ahead, from "
          << std::atan(bottom) * 180 / 3.14159265 << " to " << std::atan(top) * 180 / 3.14159265
          << " degrees";
    }
    EXPECT_GT(ahead, 0) << "the panel lies ahead of the eye";
    UnloadAllObjectData();
  }
}

// The pause and joystick-programming pictures: run-length rows that cover exactly the screen of
// their width, transparent round a banner that carries the lettering.
TEST_F(CockpitContent, PausePicturesCoverTheirScreens) {
  struct Size { int32_t width, height; };
  for (const Size& size : {Size{640, 480}, Size{800, 600}, Size{1024, 768}}) {
    for (const char* suffix : {"8P", "8J"}) {
      const std::string name = std::to_string(size.width) + suffix;
      SCOPED_TRACE(name);
      const uint32_t bytes = GetArchiveMemberSize(name.c_str());
      auto* data = static_cast<const uint8_t*>(LoadArchiveMember(name.c_str()));
      ASSERT_NE(data, nullptr);
      size_t pos = 0;
      int32_t rows = 0, text = 0, transparent = 0;
      bool exact = true;
      while (pos < bytes && exact) {
        int32_t x = 0;
        while (x < size.width && pos < bytes) {
          const int32_t n = int8_t(data[pos++]);
          const int32_t count = n >= 1 ? n : 1 - n;
          for (int32_t k = 0; k < count && pos < bytes; ++k) {
            const uint8_t colour = data[n >= 1 ? pos : pos + k];
            text += colour == 245;
            transparent += colour == 255;
          }
          pos += n >= 1 ? 1 : size_t(count);
          x += count;
        }
        exact = x == size.width;
        ++rows;
      }
      EXPECT_TRUE(exact);
      EXPECT_EQ(pos, bytes);
      EXPECT_EQ(rows, size.height);
      EXPECT_GT(text, 100);
      EXPECT_GT(transparent, size.width * size.height / 2);
      FreeBlock(const_cast<uint8_t*>(data));
    }
  }
}

}  // namespace
