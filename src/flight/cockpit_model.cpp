// The views of camera slot 0 and the cockpit model that rides on the pilot's aircraft.
#include "flight/cockpit_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "flight/cockpit_display.h"
#include "sim/flight_record.h"
#include "graphics/camera_rigs.h"
#include "graphics/graphics_core.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "graphics/world_scene.h"
#include "platform/flight_input.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/kinds.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

// Selects what camera slot 0 shows and prepares the pilot's own aircraft for each drawn frame. A
// view function checks that its object exists and the view is allowed, calls LeaveView to undo the
// previous view, sets the camera, and records the result in gViewState, which direction keys, zoom
// and drawing read later. The simulation reaches the views through gCockpitViewCalls, which
// LoadCockpitModel fills and ReleaseCockpitModel clears. RenderFlightView applies the field of
// view, moves the cockpit model and visible stores to the aircraft, and only then updates and
// renders the scene. The low byte of currentView is the view and the bits above it are the cockpit
// sub-view.
int32_t gViewToggles = 0;
ViewState gViewState = {};

// {usable, heading, pitch, side, vertical} by direction bits.
const ViewDirection kViewDirections[32] = {
    {true, 0, 0, 0, 0},                   // 0
    {true, 0, 8192, 0, 1092},             // 1 up
    {true, -32768, 0, 0, -1092},          // 2 back
    {true, 0, 16380, 0, 0},               // 3
    {true, 16384, 0, -1092, 0},           // 4
    {true, 8192, 0, -1092, 1092},         // 5
    {true, 24576, 0, -1092, -1092},       // 6
    {false, 0, 0, -1092, 0},              // 7
    {true, -16384, 0, 1092, 0},           // 8
    {true, -8192, 0, 1092, 1092},         // 9
    {true, -24576, 0, 1092, -1092},       // 10
    {false, 0, 0, 1092, 0},               // 11
    {true, 0, 16384, 0, 0},               // 12
    {false, 0, 0, 0, 0},                  // 13
    {false, 0, 0, 0, 0},                  // 14
    {false, 0, 0, 0, 0},                  // 15
    {true, 0, 8192, 0, 0},                // 16 raised
    {true, 0, 16384, 0, 0},               // 17
    {true, -32768, 8192, 0, 0},           // 18
    {false, 0, 0, 0, 0},                  // 19
    {true, 16384, 8192, 0, 0},            // 20
    {true, 8192, 8192, 0, 0},             // 21
    {true, 24576, 8192, 0, 0},            // 22
    {false, 0, 0, 0, 0},                  // 23
    {true, -16384, 8192, 0, 0},           // 24
    {true, -8192, 8192, 0, 0},            // 25
    {true, -24576, 8192, 0, 0},           // 26
    {false, 0, 0, 0, 0},                  // 27
    {true, 0, 16384, 0, 0},               // 28
    {false, 0, 0, 0, 0},                  // 29
    {false, 0, 0, 0, 0},                  // 30
    {false, 0, 0, 0, 0},                  // 31
};

// Cockpit sub-view cameras 1..8 (entry 0 unused: sub-view 0 is the pilot's eye).
const Vector3 kCockpitSubViewOffsets[9] = {
    {0, 0, 0},         {0, 1270, -4980},   {0, -650, -12180}, {-1200, -290, -3780},
    {0, -290, -3780},  {1200, -290, -3780}, {-3000, 430, -1380}, {0, 790, -1980},
    {3000, 430, -1380},
};

// The shades rise and fall again, and neighbouring entries, the last and first included, differ by
// at most 1. The frame therefore never jumps in brightness as the index wraps.
const uint8_t kCockpitFrameColours[16] = {1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 4, 4, 3, 3, 2, 2};

namespace {

constexpr Vector3 kCockpitEyeOrigin = {0, 2790, 19980};
constexpr Vector3 kPilotEyeOffset = {0, 490, 2220};
constexpr Vector3 kRidingEyeOffset = {8, 270, 87};
constexpr Vector3 kPanelOffset = {0, 310, 2220};
constexpr Vector3 kRidingPanelOffset = {8, 550, -93};
constexpr Vector3 kPadlockOffset = {0, 310, 2220};
constexpr Vector3 kOrbitTargetOffset = {0, 3000, 12000};
constexpr int32_t kOrbitViewableHeight = 12000;
// Angles use 65,536 units for a turn, so -4096 looks 22.5 degrees down; as an unsigned 16-bit
// angle it is 61440.
constexpr int16_t kPanelPitch = -4096;
constexpr int32_t kChaseDistance = 48000;
// A chase camera stands a quarter of its distance above the followed object (about 14 degrees):
// level with it, an aircraft on a runway is an edge-on sliver at the far end of the tarmac, and a
// vehicle's camera stands among the vehicles and buildings round it.
constexpr int32_t kChaseRise = 4;
constexpr int32_t kTargetChaseDistance = 24000;
// Zooming halves or doubles the distance. Both starting distances, 48000 and 24000, reach 6000 and
// 3072000 exactly; another starting value could step past a limit, since ZoomView tests before it
// changes the distance.
constexpr int32_t kMinChaseDistance = 6000;
constexpr int32_t kMaxChaseDistance = 3072000;
// Compared with the largest axis difference, so the limit is a cube round the player, not a
// sphere.
constexpr int32_t kPadlockRange = 5833072;
constexpr int32_t kPadlockScreenWindow = 200;
constexpr int32_t kUnitSearchSteps = 100;

ViewState& V() { return gViewState; }

// Drops the sub-view bits, so every cockpit sub-view counts as kViewCockpit.
int32_t LowView() { return V().currentView & 0xFF; }
bool Riding() { return (V().viewLock & kViewLockRiding) != 0; }
bool ExternalOnly() { return (V().viewLock & kViewLockExternalOnly) != 0; }

void SetHidden(Model* model, bool hidden) {
  if (model == nullptr) return;
  if (hidden) {
    model->flags |= kModelFlagHidden;
  } else {
    model->flags &= uint16_t(~kModelFlagHidden);
  }
}

// The camera is called only when the value differs from the one applied last, so this can run
// every frame. A field of view set elsewhere for slot 0 would go unnoticed here.
void SetFov(int32_t fov) {
  V().fov = fov;
  if (V().appliedFov != fov) {
    SetCameraFov(0, fov);
    V().appliedFov = fov;
  }
}

// Alt is read once, when a chase camera is set up; pressing it later changes nothing until a chase
// view is chosen again.
int32_t ChaseLagFlag() { return IsAltHeld() ? 0 : 1; }

// The first steps of every view.
void LeaveView(bool hideViewObject) {
  // Clears the viewed object, so a caller that needs the old one must read it first. currentView
  // is deliberately untouched here: callers may still test which view is being left.
  V().viewedObject = nullptr;
  gViewedObject = nullptr;
  SetForegroundModel(nullptr);
  if (gPlayerAircraft != nullptr) HideCarriedStores(&gPlayerAircraft->rack);
  V().cockpitDrawn = 0;
  V().heading = 0;
  V().pitch = 0;
  // The view object comes second: when it is also the followed object, its own hidden setting must
  // win.
  SetHidden(gFollowedObject, false);
  SetHidden(gCockpitViewObject, hideViewObject);
}

// The chase offset at a distance: behind and above the followed object.
void SetChaseDistance(int32_t distance) {
  V().offset.y = distance / kChaseRise;
  V().offset.z = distance;
}

// Callers run LeaveView first. Setting chase to 1 is what lets ZoomView act on the view; the
// others set it to 0.
void ChaseOn(Model* subject, int32_t distance, int32_t view) {
  SetChaseDistance(distance);
  const Angles3 none{0, 0, 0};
  SetCameraChase(0, ChaseLagFlag(), subject, V().offset, none);
  V().currentView = view;
  V().chase = 1;
  SetFov(kNormalFov);
  RestoreCockpitViewState(0, kCockpitStateExternal);
}

// Also called by ApplyViewToggles while the panel is up, so the offset is chosen again according
// to the riding lock each time.
void SetPanelCamera() {
  V().offset = Riding() ? kRidingPanelOffset : kPanelOffset;
  const Angles3 angles{0, uint16_t(kPanelPitch), 0};
  SetCameraFixed(0, gCockpitViewObject, &V().offset, &angles);
}

// The player's unit is found by its state pointer, and a record of kind 0 ends the used part of
// the table. The result is null when the player has no record, so callers must test it.
Model* PlayerAircraftModel() {
  if (gUnitTable == nullptr || gPlayerAircraft == nullptr) return nullptr;
  for (UnitRecord& unit : gUnitTable->units) {
    if (unit.kind == 0) break;
    if (unit.state == gPlayerAircraft) return unit.object;
  }
  return nullptr;
}

UnitRecord* PlayerUnit() {
  if (gUnitTable == nullptr || gPlayerAircraft == nullptr) return nullptr;
  for (UnitRecord& unit : gUnitTable->units) {
    if (unit.kind == 0) break;
    if (unit.state == gPlayerAircraft) return &unit;
  }
  return nullptr;
}

// Distance along the longest axis: gaps of 3000, 500 and 7000 give 7000. The differences are taken
// in 64 bits because two 32-bit positions can lie further apart than 32 bits hold.
int64_t Chebyshev(const Vector3& a, const Vector3& b) {
  const int64_t dx = std::llabs(int64_t(a.x) - b.x);
  const int64_t dy = std::llabs(int64_t(a.y) - b.y);
  const int64_t dz = std::llabs(int64_t(a.z) - b.z);
  int64_t d = dx > dy ? dx : dy;
  return d > dz ? d : dz;
}

// Unknown commands leave the view alone. The target command always chases gFriendlyAircraftObject,
// as its second argument is 1.
void ApplyCommand(int32_t command) {
  switch (command) {
    case kViewCockpit: CockpitView(0); break;
    case kViewPanel: PanelView(); break;
    case kViewChase: ChaseView(); break;
    case kViewPadlock: PadlockView(0); break;
    case kViewTarget: TargetView(1, 0); break;
    case kViewViewable: NextViewableView(); break;
    case kViewFollowed: FollowedObjectView(); break;
    case kViewFollowedFixed: FollowedObjectFixedView(); break;
    default: break;
  }
}

// Acts only while the expected view is still current, so a restore that arrives late does not
// replace a view chosen in the meantime. Only low bytes are compared, hence any cockpit sub-view
// matches.
void RestoreViewImpl(int32_t command, int32_t expectedView) {
  if (LowView() != (expectedView & 0xFF)) return;
  ApplyCommand(command);
}

// The target is cleared before the view is rebuilt, so PadlockView(0) finds nothing to look at and
// drops its old target. A target view returns to the pilot's eye instead.
void RefreshPadlockImpl() {
  gPadlockTarget = nullptr;
  if (V().currentView == kViewPadlock) {
    PadlockView(0);
  } else if (V().currentView == kViewTarget) {
    CockpitView(0);
  }
}

// Applies only when the view was opened on gPadlockTarget (targetWhich 0) and still shows the old
// object. The camera just changes its subject, so offset and zoom are kept.
void RetargetImpl(Model* oldObject, Model* newObject) {
  if (V().currentView != kViewTarget || V().targetWhich != 0) return;
  if (oldObject == nullptr || oldObject != V().targetObject) return;
  V().targetObject = newObject;
  SetCameraSubject(0, newObject);
}

// The chase camera is first built on the old object and then moved to the new one with
// SetCameraSubject. The old object must be made visible before gCockpitViewObject is replaced, as
// no pointer to it is kept afterwards.
void ViewFromObjectImpl(Model* object, Model* aircraft) {
  ChaseView();
  LeaveView(false);
  RestoreCockpitViewState(0, kCockpitStateExternal);
  V().viewLock |= kViewLockRiding;
  SetHidden(gCockpitViewObject, false);
  SetHidden(gFollowedObject, false);
  gFriendlyAircraftObject = aircraft;
  gCockpitViewObject = object;
  SetCameraSubject(0, object);
}

// LeaveView runs before the pointer changes, so the object being left becomes visible again.
// Inside views switch to a chase; outside views keep their camera and change its subject. The lock
// then makes CockpitView, PanelView and PadlockView return at once.
void ViewFromObjectOrChaseImpl(Model* object) {
  LeaveView(false);
  gCockpitViewObject = object;
  if (LowView() == kViewCockpit || V().currentView == kViewPanel ||
      V().currentView == kViewPadlock) {
    ChaseView();
  } else {
    SetCameraSubject(0, object);
  }
  V().viewLock |= kViewLockExternalOnly;
}

}  // namespace

// Returns 1 on every path: without the model the views still work, and drawing skips the cockpit
// because cockpitModel stays null. The calls are therefore installed before anything is loaded.
int32_t LoadCockpitModel() {
  ViewState& v = V();
  v = ViewState{};
  v.fov = kNormalFov;
  ClearViewableObjects();
  gCockpitViewObject = nullptr;
  gFriendlyAircraftObject = nullptr;
  gPadlockTarget = nullptr;
  gFollowedObject = nullptr;

  gCockpitViewCalls.restoreView = RestoreViewImpl;
  gCockpitViewCalls.refreshPadlock = RefreshPadlockImpl;
  gCockpitViewCalls.retargetAircraftView = RetargetImpl;
  gCockpitViewCalls.viewFromObject = ViewFromObjectImpl;
  gCockpitViewCalls.viewFromObjectOrChase = ViewFromObjectOrChaseImpl;

  const char* name = "COCKPIT.3D";
  if (gRenderMode == 0) {
    // Missing settings count as detail 0 and choose the low-detail database. Both databases are
    // searched for the same model name below.
    const int32_t detail = gFlightSettings != nullptr ? gFlightSettings->detailLevel : 0;
    name = detail < 1 ? "COCKPITL" : "COCKPIT";
  }
  if (LoadObjectDatabase(name) == 0) return 1;
  Model* model = FindModel("COCKPIT");
  if (model == nullptr) return 1;
  // The 3D modes' load makes every model active, files it for collisions and settles it on the
  // ground. The cockpit moves with the eye every drawn frame and must never be found by the
  // simulation's ground and collision queries: it is taken out again and kept inactive (the
  // foreground draw activates it around its own draw). Its file position is the origin of its
  // geometry, which the re-basing below relies on.
  RemoveModelFromCollisionGrid(model);
  model->flags |= kModelInactive;
  SetModelPosition(model, Vector3{0, 0, 0});
  TranslateModelVertices(model, kCockpitEyeOrigin);
  v.cockpitModel = model;
  v.frameGroup100 = FindPolygonGroup(model, 100);
  v.frameGroup101 = FindPolygonGroup(model, 101);
  return 1;
}

// Drops the references without freeing the model. The foreground slot is emptied too, so drawing
// keeps no pointer to it, and the cleared call table stops the simulation from reaching these
// views.
void ReleaseCockpitModel() {
  V().cockpitModel = nullptr;
  V().frameGroup100 = nullptr;
  V().frameGroup101 = nullptr;
  SetForegroundModel(nullptr);
  gCockpitViewCalls = CockpitViewCalls{};
}

// Resetting the current view makes the expected-view test pass and defeats the "already in this
// view" returns, so the camera is set up anew.
void ForceView(int32_t command) {
  V().currentView = kViewNone;
  RestoreViewImpl(command, kViewNone);
}

// Sub-view 3 is stored as kViewCockpit | 0x300, so changing between sub-views counts as a new view
// while asking for the same one again does nothing.
void CockpitView(int32_t subView) {
  if (subView < 0 || subView > 8) return;
  Model* object = gCockpitViewObject;
  const int32_t view = kViewCockpit | (subView << 8);
  if (object == nullptr || V().currentView == view || ExternalOnly()) return;
  // Only the pilot's own eye hides the aircraft and shows the cockpit frame. Sub-views and riding
  // on another object look at the model from outside it, so it stays visible.
  const bool ownEye = subView == 0 && !Riding();
  LeaveView(ownEye);
  V().currentView = view;
  V().chase = 0;
  if (subView == 0) {
    V().offset = Riding() ? kRidingEyeOffset : kPilotEyeOffset;
  } else {
    V().offset = kCockpitSubViewOffsets[subView];
  }
  const Angles3 angles{0, 0, 0};
  SetCameraFixed(0, object, &V().offset, &angles);
  SetFov(kNormalFov);
  if (ownEye) {
    // The pitch is 0 after leaving the last view: the eye looks level, forward.
    V().cockpitDrawn = 1;
    // The own aircraft is hidden while the eye sits in it; the cockpit frame stands in for it and
    // is drawn last of all, in front of the scene (it is kept out of the scene grid).
    SetForegroundModel(V().cockpitModel);
    RestoreCockpitViewState(0, (uint16_t(V().heading) >> 13) & 7);
  } else {
    RestoreCockpitViewState(0, kCockpitStateExternal);
  }
}

void PanelView() {
  if (gCockpitViewObject == nullptr || V().currentView == kViewPanel || ExternalOnly()) return;
  LeaveView(true);
  V().currentView = kViewPanel;
  V().chase = 0;
  // Must follow LeaveView, which sets the pitch to 0.
  V().pitch = kPanelPitch;
  SetPanelCamera();
  SetFov(kNormalFov);
  RestoreCockpitViewState(1, Riding() ? kCockpitStateExternal : 0);
}

// Does not return early when already chasing: choosing it again resets the zoom to 48000 and reads
// Alt afresh. It also ignores the external-only lock, since it is the view that lock falls back
// to.
void ChaseView() {
  Model* object = gCockpitViewObject;
  if (object == nullptr) return;
  LeaveView(false);
  ChaseOn(object, kChaseDistance, kViewChase);
}

void PadlockView(int32_t mode) {
  Model* object = gCockpitViewObject;
  if (V().viewLock != 0 || gPlayerAircraft == nullptr || object == nullptr) return;
  // On entry from another view nothing counts as already selected, so the first request looks at
  // its target.
  if (V().currentView != kViewPadlock) V().padlockCurrent = nullptr;
  Model* choice = nullptr;
  switch (mode) {
    // Asking for the same target twice releases it: the first request looks at it, the second
    // yields null, the third looks at it again. Mode 1 works alike.
    case 0: choice = gPadlockTarget != V().padlockCurrent ? gPadlockTarget : nullptr; break;
    case 1:
      choice = gFriendlyAircraftObject != V().padlockCurrent ? gFriendlyAircraftObject : nullptr;
      break;
    case 2: choice = FindPadlockTarget(); break;
    default: return;
  }
  V().padlockCurrent = choice;
  Model* lookAt = choice;
  // Terrain in between only stops the look-at. The choice stays in padlockCurrent, so a repeated
  // request for it still counts as a release.
  if (lookAt != nullptr && IsSegmentBlockedByTerrain(object->position, lookAt->position) != 0) {
    lookAt = nullptr;
  }
  LeaveView(true);
  V().currentView = kViewPadlock;
  V().chase = 0;
  V().offset = kPadlockOffset;
  SetCameraLookAt(0, lookAt, object, V().offset);
  // The frame is drawn here too, but cockpitDrawn stays 0 after LeaveView, so RenderFlightView
  // does not place the stores in this view.
  SetForegroundModel(V().cockpitModel);
  SetFov(kPadlockFov);
  RestoreCockpitViewState(0, kCockpitStatePadlock);
}

// A tracked weapon comes before any aircraft. Otherwise it prefers the opposing airborne unit
// closest to the middle of the current picture, and falls back to the nearest one in range. The
// answer thus depends on where camera slot 0 points when it is called.
Model* FindPadlockTarget() {
  Model* player = gCockpitViewObject;
  if (player == nullptr) return nullptr;
  if (Model* weapon = FindNearestTrackedWeapon(player->position)) return weapon;
  if (gUnitTable == nullptr) return nullptr;
  const UnitRecord* own = PlayerUnit();
  // Without a unit record the player counts as friendly, so the search is for enemies.
  const uint16_t ownSide = own != nullptr ? uint16_t(own->flags & (kUnitFriendly | kUnitEnemy))
                                          : kUnitFriendly;
  const uint16_t otherSide = ownSide == kUnitEnemy ? kUnitFriendly : kUnitEnemy;
  Model* nearestScreen = nullptr;
  int64_t bestScreen = 0;
  Model* nearest = nullptr;
  int64_t bestDistance = 0;
  for (const UnitRecord& unit : gUnitTable->units) {
    if (unit.kind == 0) break;
    if (!unit.created || unit.object == nullptr) continue;
    if ((unit.flags & kUnitAirborne) == 0 || (unit.flags & otherSide) == 0) continue;
    Model* model = unit.object;
    const int64_t distance = Chebyshev(model->position, player->position);
    if (distance > kPadlockRange) continue;
    if (IsSegmentBlockedByTerrain(player->position, model->position) != 0) continue;
    Vector3 screen{};
    if (ProjectToCamera(0, &screen, model->position) && std::abs(screen.x) < kPadlockScreenWindow &&
        std::abs(screen.y) < kPadlockScreenWindow) {
      // Squared distance from the screen's origin, enough for comparing: a unit at (30, 40) scores
      // 2500 and beats one at (60, 0) with 3600.
      const int64_t off = int64_t(screen.x) * screen.x + int64_t(screen.y) * screen.y;
      if (nearestScreen == nullptr || off < bestScreen) {
        nearestScreen = model;
        bestScreen = off;
      }
    }
    if (nearest == nullptr || distance < bestDistance) {
      nearest = model;
      bestDistance = distance;
    }
  }
  return nearestScreen != nullptr ? nearestScreen : nearest;
}

// Classes 2 and 3 are friendly and enemy aircraft, 4 and 5 friendly and enemy surface units. Each
// class keeps its own cursor, so repeated calls walk through its units in table order.
Model* FindUnitForView(int32_t which) {
  if (which < 2 || which > 5 || gUnitTable == nullptr) return nullptr;
  int32_t used = 0;
  while (used < kUnitTableRecords && gUnitTable->units[used].kind != 0) ++used;
  if (used == 0) return nullptr;
  const bool surface = which >= 4;
  const uint16_t side = (which == 2 || which == 4) ? kUnitFriendly : kUnitEnemy;
  int16_t& cursor = V().classCursors[which - 2];
  // The step limit ends the search when no unit fits. The cursor moves before each test and keeps
  // its place, so the next call starts after the last record tried. With 5 used records, cursor 4
  // goes on to 0.
  for (int32_t step = 0; step < kUnitSearchSteps; ++step) {
    cursor = int16_t((cursor + 1) % used);
    const UnitRecord& unit = gUnitTable->units[cursor];
    if (!unit.created || unit.object == nullptr || unit.object == gCockpitViewObject) continue;
    if ((unit.flags & side) == 0) continue;
    if (surface) {
      if ((unit.flags & kUnitSurface) == 0) continue;
    } else if ((unit.flags & kUnitSurface) != 0 || unit.think != AircraftThink) {
      continue;
    }
    return unit.object;
  }
  return nullptr;
}

void TargetView(int32_t chase, int32_t which) {
  Model* target = nullptr;
  switch (which) {
    case 0: target = gPadlockTarget; break;
    case 1: target = gFriendlyAircraftObject; break;
    // Moves the class cursor even if no unit is found and the view stays as it was.
    case 2: case 3: case 4: case 5: target = FindUnitForView(which); break;
    default: return;
  }
  if (target == nullptr) return;
  if (chase != 0) {
    LeaveView(false);
    ChaseOn(target, kTargetChaseDistance, kViewTarget);
  } else {
    // Tested before LeaveView, so a failed request leaves the present view intact.
    if (gCockpitViewObject == nullptr) return;
    LeaveView(false);
    V().offset = kOrbitTargetOffset;
    SetCameraOrbit(0, gCockpitViewObject, target, V().offset);
    V().currentView = kViewTarget;
    V().chase = 0;
    SetFov(kNormalFov);
    RestoreCockpitViewState(0, kCockpitStateExternal);
  }
  // Recorded for RetargetImpl, which compares both values before it moves the camera to a
  // replacement object.
  V().targetObject = target;
  V().targetWhich = which;
}

// Steps outwards by distance: with objects at 10000, 25000 and 40000 and the current one at 25000,
// the next is 40000, and after that the search wraps to the nearest, 10000. With no current object
// it starts at the nearest.
Model* FindNextViewableObject() {
  Model* from = gCockpitViewObject;
  if (from == nullptr || gViewableObjectCount == 0) return nullptr;
  Model* current = V().viewedObject;
  const int64_t currentDistance = current != nullptr ? Chebyshev(current->position, from->position) : -1;
  Model* next = nullptr;
  int64_t nextDistance = 0;
  Model* nearest = nullptr;
  int64_t nearestDistance = 0;
  for (int32_t i = 0; i < gViewableObjectCount; ++i) {
    Model* model = gViewableObjects[i];
    if (model == nullptr) continue;
    const int64_t d = Chebyshev(model->position, from->position);
    if (nearest == nullptr || d < nearestDistance) {
      nearest = model;
      nearestDistance = d;
    }
    // The strict comparison keeps the current object from being chosen as its own successor.
    if (current != nullptr && d > currentDistance && (next == nullptr || d < nextDistance)) {
      next = model;
      nextDistance = d;
    }
  }
  return next != nullptr ? next : nearest;
}

void NextViewableView() {
  Model* from = gCockpitViewObject;
  if (from == nullptr) return;
  // Must come before LeaveView, which clears the viewed object that the search continues from.
  Model* next = FindNextViewableObject();
  if (next == nullptr) return;
  LeaveView(false);
  V().viewedObject = next;
  gViewedObject = next;
  Vector3 cameraPoint{};
  bool hasCameraPoint = false;
  if (ModelPolygon* group = FindPolygonGroup(next, 110);
      group != nullptr && group->vertexCount > 0 && next->vertexSet != nullptr) {
    // References are byte offsets into the vertices, so the division gives the vertex index. It is
    // checked against the vertex count before use.
    const uint32_t index = group->references[0] / sizeof(ModelVertex);
    if (index < next->vertexSet->count) {
      const ModelVertex& p = next->vertexSet->vertices[index];
      cameraPoint = Vector3{p.x, p.y + 240, p.z};
      hasCameraPoint = true;
    }
  }
  if (hasCameraPoint) {
    // As in PadlockView, the first model is looked at and the second carries the camera: it stands
    // at the marked point of the viewed object and looks at the view object.
    SetCameraLookAt(0, from, next, cameraPoint);
  } else {
    // The camera circles the object itself, facing it from the side of the view object: from
    // the view object's own place a ship or a site miles away is a speck in the haze, or not
    // drawn at all. A large object is looked at from twice its radius, so that it is seen whole.
    const int32_t distance = std::max(kChaseDistance, 2 * next->radius);
    const int32_t height = kOrbitViewableHeight;
    // The object orbits itself (no direction of its own), so the offset alone places the camera:
    // towards the view object, at the distance (the orbit takes its third part negated).
    const double dx = double(from->position.x) - next->position.x;
    const double dz = double(from->position.z) - next->position.z;
    const double length = std::sqrt(dx * dx + dz * dz);
    // With dx 30000, dz 40000 and distance 48000, the length is 50000 and the offset becomes
    // (28800, 12000, -38400). When the two objects share x and z there is no direction and nothing
    // to divide by, so a fixed offset is used.
    V().offset = length > 0 ? Vector3{int32_t(dx * distance / length), height,
                                      -int32_t(dz * distance / length)}
                            : Vector3{0, height, distance};
    SetCameraOrbit(0, next, next, V().offset);
    // Looking above the object as the chase camera does puts it near the screen's middle.
    SetCameraAngles(0, 0, int16_t(-kChaseLookUp));
  }
  V().currentView = kViewViewable;
  V().chase = 0;
  SetFov(kNormalFov);
  RestoreCockpitViewState(0, kCockpitStateExternal);
}

void FollowedObjectView() {
  Model* followed = gFollowedObject;
  if (followed == nullptr) return;
  LeaveView(false);
  ChaseOn(followed, kChaseDistance, kViewFollowed);
}

void FollowedObjectFixedView() {
  Model* followed = gFollowedObject;
  if (followed == nullptr || V().currentView == kViewFollowedFixed) return;
  LeaveView(false);
  V().offset = Vector3{0, 0, 0};
  const Angles3 angles{0, 0, 0};
  SetCameraFixed(0, followed, &V().offset, &angles);
  // The camera sits at the object's origin, so the object is hidden. This must follow LeaveView,
  // which shows it, and the next LeaveView shows whatever gFollowedObject points to by then.
  SetHidden(followed, true);
  V().currentView = kViewFollowedFixed;
  V().chase = 0;
  SetFov(kNormalFov);
  RestoreCockpitViewState(0, kCockpitStateExternal);
}

// Works only in chase views. The height is recomputed with the distance, so the viewing angle
// stays the same; 12000 zooms in to 6000, where a further step in changes nothing.
void ZoomView(int32_t zoomIn) {
  if (V().chase == 0) return;
  int32_t distance = V().offset.z;
  if (zoomIn != 0) {
    if (distance > kMinChaseDistance) distance /= 2;
  } else if (distance < kMaxChaseDistance) {
    distance *= 2;
  }
  SetChaseDistance(distance);
  SetCameraOffset(0, V().offset);
}

void ApplyViewToggles(int32_t bits) {
  // The mask picks one entry for a combination of keys. Combinations marked unusable, such as 7,
  // leave the last direction in place.
  const ViewDirection& entry = kViewDirections[bits & kViewToggleDirections];
  if (!entry.usable) return;
  const int32_t low = LowView();
  if (low < kViewCockpit || low > kViewFollowedFixed) return;
  if (low == kViewCockpit && (V().currentView >> 8) != 0) return;  // sub-views 1..8 stay fixed
  switch (low) {
    case kViewCockpit: {
      // The camera angles are sent only on a change, so a held key does not set them again.
      if (V().heading != entry.heading || V().pitch != entry.pitch) {
        V().heading = entry.heading;
        V().pitch = entry.pitch;
        SetCameraAngles(0, V().heading, V().pitch);
      }
      if (Riding()) break;
      // Only a level look counts as sitting in the cockpit. Looking up reports the external state
      // and stops the stores from being placed, but the foreground model is left as it is.
      if (V().pitch == 0) {
        V().cockpitDrawn = 1;
        // The top three bits of the heading give the look octant: 8192 gives 1, -32768 becomes
        // 32768 and gives 4, and -16384 becomes 49152 and gives 6.
        RestoreCockpitViewState(0, (uint16_t(V().heading) >> 13) & 7);
      } else {
        V().cockpitDrawn = 0;
        RestoreCockpitViewState(0, kCockpitStateExternal);
      }
      break;
    }
    case kViewPanel: SetPanelCamera(); break;
    case kViewChase:
      // The chase camera swings by a third of the table's angle: 1092 (6 degrees) becomes 364 (2
      // degrees).
      SetCameraExtraAngles(0, 0, int16_t(entry.vertical / 3), int16_t(entry.side / 3));
      break;
    case kViewPadlock:
      // Forgetting the selection makes the next request for the same target look at it rather than
      // release it.
      V().padlockCurrent = nullptr;
      SetCameraExtraAngles(0, 0, entry.vertical, entry.side);
      break;
    case kViewTarget:
    case kViewViewable:
    case kViewFollowed:
      SetCameraExtraAngles(0, 0, entry.vertical, entry.side);
      break;
    case kViewFollowedFixed: {
      V().offset = Vector3{0, 0, 0};
      const Angles3 angles{0, uint16_t(entry.pitch), uint16_t(entry.heading)};
      // The camera is set again without LeaveView, so the followed object stays hidden while the
      // look direction changes.
      SetCameraFixed(0, gFollowedObject, &V().offset, &angles);
      break;
    }
    default: break;
  }
}

void SetZoomKeys(int32_t bits) { V().zoomKeys = bits & (kZoomInKey | kZoomOutKey); }

// Carries the stores of four stations, at most two each, along with the view object. Called from
// RenderFlightView before the scene is updated, so that they are drawn at this frame's position.
void PlaceVisibleStores(Model* viewObject) {
  if (viewObject == nullptr || gPlayerAircraft == nullptr) return;
  WeaponRack& rack = gPlayerAircraft->rack;
  const Angles3 angles = viewObject->orientation != nullptr ? viewObject->orientation->angles
                                                            : Angles3{0, 0, 0};
  const Model* aircraft = PlayerAircraftModel();
  const uint16_t lit = aircraft != nullptr ? uint16_t(aircraft->flags & kModelFlagLit) : 0;
  for (const int32_t station : {0, 1, 8, 9}) {
    const RackStation& st = rack.stations[station];
    for (int32_t k = 0; k < st.count && k < 2; ++k) {
      Model* store = st.models[k];
      if (store == nullptr) continue;
      Vector3 offset;
      // The attachment point is given in the aircraft's own axes; it is turned by the aircraft's
      // angles before the position is added, so the stores follow bank and pitch.
      InverseRotateVectorScaled(&offset, st.attach[k], angles);
      SetModelPosition(store, Vector3{viewObject->position.x + offset.x,
                                      viewObject->position.y + offset.y,
                                      viewObject->position.z + offset.z});
      SetModelOrientation(store, &angles);
      // An inactive store has to be filed in the scene again to be drawn; an active one needs only
      // the new position.
      if ((store->flags & kModelInactive) != 0) RefileModelInScene(store);
      // The lit flag goes to every level, so the store is shaded like the aircraft at any range.
      auto light = [lit](Model* m, auto& self) -> void {
        // The loop walks the siblings and the call goes down to their children. The lambda
        // receives itself as an argument because it cannot name itself.
        for (; m != nullptr; m = m->next) {
          m->flags = uint16_t((m->flags & ~kModelFlagLit) | lit);
          self(m->firstSubModel, self);
        }
      };
      store->flags = uint16_t((store->flags & ~kModelFlagLit) | lit);
      light(store->firstSubModel, light);
    }
  }
}

// The order matters: everything riding on the aircraft takes its new position before
// UpdateWorldScene, and rendering comes last.
void RenderFlightView() {
  ViewState& v = V();
  int32_t fov = v.fov;
  // SetFov stores the result as the new base, so a held key moves the field of view by one step
  // each frame until the limit.
  if ((v.zoomKeys & kZoomInKey) != 0) fov = fov - kZoomFovStep < kMinZoomFov ? kMinZoomFov : fov - kZoomFovStep;
  if ((v.zoomKeys & kZoomOutKey) != 0) fov = fov + kZoomFovStep > kMaxZoomFov ? kMaxZoomFov : fov + kZoomFovStep;
  SetFov(fov);

  Model* object = gCockpitViewObject;
  if (v.cockpitModel != nullptr && object != nullptr && object->orientation != nullptr) {
    Model* cockpit = v.cockpitModel;
    SetModelPosition(cockpit, object->position);
    const Angles3 angles = object->orientation->angles;
    SetModelOrientation(cockpit, &angles);
    const Model* aircraft = PlayerAircraftModel();
    const uint16_t lit = aircraft != nullptr ? uint16_t(aircraft->flags & kModelFlagLit) : 0;
    cockpit->flags = uint16_t((cockpit->flags & ~kModelFlagLit) | lit);
    // The frame's shade follows the aircraft's attitude; the sum of three angles wraps, so the
    // entry is taken of its unsigned value.
    const uint32_t sum = uint32_t(angles.roll) + angles.pitch + angles.heading;
    // The shade moves one entry per 512 angle units and repeats every 8192, an eighth of a turn.
    // With all angles 0 the entry is 2; with heading 3072 it is 6 + 2 = 8.
    const uint32_t entry = ((sum >> 9) + 2) & 15;
    SetGroupColour(cockpit, kCockpitFrameColours[entry], 100);
    // Group 101 takes the next shade, wrapping from entry 15 to 0, so the two parts of the frame
    // stay a step apart.
    SetGroupColour(cockpit, kCockpitFrameColours[(entry + 1) & 15], 101);
  }
  if (v.cockpitDrawn != 0) PlaceVisibleStores(object);
  TurnAircraftPartsForDrawing();
  UpdateWorldScene();
  if (gRenderMode == 0) {
    RenderSceneSoftware(0);
  } else {
    RenderSceneHardware(0);
  }
}
