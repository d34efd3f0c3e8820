// Camera rigs: three slots (0 the main 3D pane, 1 the weapons display's pane, 2 a third view),
// each binding a Viewport to a View3D and moving the view every frame with a controller:
// look-at (riding on one model, looking at another), chase (behind and above a model), orbit
// (beyond a model on the line from a second one) and fixed (at an offset from a model). Also the
// scene settings made at mission start (visibility by weather, night lights, detail mode), the
// sun glare, and projecting points through a slot's view.
//
// Drawing only: the controllers read the simulation's models and never change them.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct View3D;
struct Viewport;
struct CameraSlot;

using CameraController = void (*)(CameraSlot* slot);

struct CameraSlot {
  Viewport* viewport;
  View3D* view;
  Model* firstModel;   // look-at: target; chase: followed; orbit: looked at; fixed: carrier
  Model* secondModel;  // look-at: carrier; chase: non-zero for a lagged follow; orbit: base
  Vector3 offset;      // body-frame offset from the carrier
  int16_t roll;        // fixed: extra roll
  int16_t pitch;
  int16_t heading;
  int16_t rollStep;
  int16_t pitchStep;
  int16_t headingStep;
  Vector3 turnedOffset;  // look-at: the offset turned into the world; chase: last position
  int16_t smoothed[3];   // look-at: carrier angles with lag; chase: extra roll, pitch, heading
  CameraController controller;
};

constexpr int32_t kCameraSlots = 3;
constexpr int32_t kLookPitchMin = -3640;
constexpr int32_t kLookPitchMax = 14560;
constexpr int32_t kChaseMinHeight = 1200;
// How far the chase camera looks above its subject: the view's centre stands high on the screen
// (over the cockpit's panel), and the subject, this far below it, comes near the screen's middle.
constexpr int16_t kChaseLookUp = 2184;

extern CameraSlot gCameraSlots[kCameraSlots];
// Counts controller frames (UpdateCameras): the look-at target is checked every eighth.
extern uint32_t gCameraFrameCounter;

int32_t IsCameraSlotValid(int32_t slot);
int32_t AttachViewportToCamera(int32_t slot, Viewport* viewport);
void SetCameraFov(int32_t slot, int32_t angle);
int32_t SetCameraLookAt(int32_t slot, Model* target, Model* carrier, const Vector3& offset);
int32_t SetCameraChase(int32_t slot, int32_t lagged, Model* followed, const Vector3& offset,
                       const Angles3& angles);
int32_t SetCameraOrbit(int32_t slot, Model* base, Model* target, const Vector3& offset);
int32_t SetCameraFixed(int32_t slot, Model* carrier, const Vector3* offset, const Angles3* angles);
void SetCameraAngles(int32_t slot, int16_t heading, int16_t pitch);
void SetCameraExtraAngles(int32_t slot, int16_t rollStep, int16_t pitchStep, int16_t headingStep);
void SetCameraOffset(int32_t slot, const Vector3& offset);
void SetCameraSubject(int32_t slot, Model* model);
void SyncSceneCamera(View3D* view);
// Screen point (centre-relative, y up; z the depth) of a world or camera-relative point; true
// when the point lies in front of the near limit.
bool ProjectToCamera(int32_t slot, Vector3* screen, const Vector3& world);
bool ProjectToCameraRaw(int32_t slot, Vector3* screen, const Vector3& cameraRelative);

void LookAtController(CameraSlot* slot);
void ChaseController(CameraSlot* slot);
void OrbitController(CameraSlot* slot);
void FixedController(CameraSlot* slot);
void NullCameraController(CameraSlot* slot);

// Mission start. weatherFlags: 1 overcast, 16 cloud puffs, 32 fog, 64 haze; visibility: the
// flight settings' object detail.
void SetVisibility(int32_t weatherFlags, int32_t visibility);
void SetSceneDetailMode(int32_t skyBands, int32_t detail);
void SetNightLights(int32_t on);
int32_t GetVisibilityRange();

void UpdateSunGlare();

// The world scene's colours for what is drawn beside it: the palette slot of the sky's horizon
// colour (a camera's viewport is cleared to it in the software mode), the colour of the sea tile
// (ships' wakes and splashes on the water) and of the cloud layer.
int32_t GetSkyColourIndex();
uint32_t GetWaterColour();
uint32_t GetCloudColour();
