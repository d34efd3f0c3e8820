// The cockpit model and the view modes: what camera slot 0 shows. The pilot's eye in the cockpit
// with eight look directions, the view down onto the raised panel, eight fixed cameras round the
// own aircraft, the chase camera, the padlock view, views of the player's target, the wingman, the
// next unit of a class, the next viewable object and the last launched weapon. Also the cockpit
// 3D model that rides on the pilot's aircraft, the zoom keys, and the 3D scene of every frame.
//
// Views change the camera, the cockpit view state and model flag 0x2000 (hide the carrier of the
// eye) only: nothing the simulation reads.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct ModelPolygon;

// gViewToggles: direction bits (1 up, 2 back, 4 and 8 the sides, 16 raised) and zoom keys (32 in,
// 64 out). Reset to 0 at the start of every flight pass.
extern int32_t gViewToggles;
constexpr int32_t kViewToggleDirections = 0x1F;
constexpr int32_t kZoomInKey = 32;
constexpr int32_t kZoomOutKey = 64;

// View commands; the cockpit sub-view goes in the second byte of view 103.
constexpr int32_t kViewNone = 0;
constexpr int32_t kViewCockpit = 103;
constexpr int32_t kViewPanel = 104;
constexpr int32_t kViewChase = 105;
constexpr int32_t kViewPadlock = 106;
constexpr int32_t kViewTarget = 107;
constexpr int32_t kViewViewable = 108;
constexpr int32_t kViewFollowed = 109;
constexpr int32_t kViewFollowedFixed = 110;

// View lock bits.
constexpr int32_t kViewLockRiding = 1;        // the pilot's eye rides another object (the seat)
constexpr int32_t kViewLockExternalOnly = 2;  // the own aircraft is gone

constexpr int32_t kNormalFov = 10920;
constexpr int32_t kPadlockFov = 16380;
constexpr int32_t kMinZoomFov = 4550;
constexpr int32_t kMaxZoomFov = 16380;
constexpr int32_t kZoomFovStep = 109;
constexpr int32_t kMaxViewableObjects = 64;
constexpr uint16_t kModelFlagHidden = 0x2000;   // the carrier of the eye is not drawn
constexpr uint16_t kModelFlagLit = 0x400;

struct ViewDirection {
  bool usable;
  int16_t heading, pitch, side, vertical;
};
extern const ViewDirection kViewDirections[32];
extern const Vector3 kCockpitSubViewOffsets[9];
extern const uint8_t kCockpitFrameColours[16];

struct ViewState {
  int32_t currentView;       // 103..110 (cockpit sub-view in bits 8..15), 0 none
  int32_t viewLock;
  int32_t fov;
  int32_t appliedFov;        // the last value handed to the camera
  Vector3 offset;
  int16_t roll, pitch, heading;
  int32_t chase;             // the current view has a chase distance
  int32_t cockpitDrawn;      // the eye looks level from the own cockpit
  int32_t zoomKeys;
  int16_t classCursors[4];
  Model* viewedObject;
  Model* padlockCurrent;
  Model* targetObject;       // the subject of view 107
  int32_t targetWhich;       // which target view 107 shows (0 the player's target)
  Model* cockpitModel;
  ModelPolygon* frameGroup100;
  ModelPolygon* frameGroup101;
};
extern ViewState gViewState;

// Flight start: resets the view state and loads the cockpit ("COCKPIT.3D" in the 3D modes,
// "COCKPITL" or "COCKPIT" by detail in the software mode). Always 1: a missing cockpit model only
// leaves the frame out.
int32_t LoadCockpitModel();
void ReleaseCockpitModel();
// Current view := none, then the command as RestoreView would apply it.
void ForceView(int32_t command);
// Once per drawn frame: zoom keys, the cockpit model on the eye's carrier, the 3D scene.
void RenderFlightView();
// Looking out of the own cockpit: the stores still carried on the two outer stations of each
// wing (0, 1, 8, 9) ride at their attach points of `viewObject` and are drawn; leaving the view
// hides them again.
void PlaceVisibleStores(Model* viewObject);

void CockpitView(int32_t subView);
void PanelView();
void ChaseView();
void PadlockView(int32_t mode);
void TargetView(int32_t chase, int32_t which);
void NextViewableView();
void FollowedObjectView();
void FollowedObjectFixedView();
void ZoomView(int32_t zoomIn);
void ApplyViewToggles(int32_t bits);
void SetZoomKeys(int32_t bits);

// The simulation's view calls (AddViewableObject, RestoreView, RetargetAircraftView,
// ViewFromObject, ViewFromObjectOrChase, RefreshPadlock in sim/cockpit_hooks.h) reach the views
// once LoadCockpitModel has run.

// Search helpers, exposed for tests.
Model* FindPadlockTarget();
Model* FindUnitForView(int32_t which);
Model* FindNextViewableObject();
