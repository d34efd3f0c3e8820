// The world scene: everything around the units and the terrain. The sky dome, the sun and moon,
// the stars, the earth of the software renderer, five cloud tiles, forty cloud puffs (3D modes),
// sixty-four ground-clutter holders and the light itself (sun direction, light level, sky and fog
// colours, instrument lighting). Loaded at flight start after the terrain map, updated once per
// rendered frame from the mission clock and camera slot 0, drawn for a camera slot in a fixed
// order around the scene grid's passes.
//
// Every model of the world scene stays inactive so that the scene grid never files it; it is made
// active just around its own draw call. The clock-driven updates run only when the second of the
// day changes, so a paused flight keeps its sky and puffs. Nothing here changes the simulation:
// the scene's random numbers come from the library generator reseeded from cell positions.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct ModelPolygon;
struct View3D;

constexpr int32_t kStarSets = 3;
constexpr int32_t kCloudTiles = 5;
constexpr int32_t kCloudPuffs = 40;
constexpr int32_t kPuffsPerTile = 8;
constexpr int32_t kClutterHolders = 64;
constexpr int32_t kClutterKinds = 16;
constexpr int32_t kClutterVariants = 4;
constexpr int32_t kEarthParts = 15;
constexpr int32_t kLensFlareRings = 12;
constexpr uint8_t kSunSlot = 249;

// Colours (red in the lowest byte).
constexpr uint32_t kSkyBlue = 0xFFFF5000u;
constexpr uint32_t kSeaColour = 0xFF1E1400u;
constexpr uint32_t kDaylight = 0xFFE6FFFFu;
constexpr uint32_t kSunset = 0xFF0060E2u;
constexpr uint32_t kViolet = 0xFFFF80D5u;
constexpr uint32_t kOrange = 0xFF5AA0FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0xFF808080u;
constexpr uint32_t kDarkGrey = 0xFF404040u;
constexpr uint32_t kBlack = 0xFF000000u;

struct LensFlareRing {
  int32_t left, top, right, bottom;
  int32_t position;  // along the flare line through the screen centre, /256 of the sun's offset
  uint8_t red, green, blue, alpha;
};

struct WorldSceneState {
  Model* sky;
  Model* earth;
  Model* sun;
  ModelPolygon* sunDay;
  ModelPolygon* sunNight;
  Model* stars[kStarSets];
  Model* clouds[kCloudTiles];
  Vector3 cloudOrigin[kCloudTiles];  // the tile positions as loaded
  Model* puffs[kCloudPuffs];
  Model* clutter[kClutterHolders];
  Model* clutterShapes[kClutterKinds][kClutterVariants];
  ModelPolygon* earthParts[kEarthParts];
  int32_t skySlots[3];
  int32_t fogSlot;
  int32_t cloudSlot;
  // Light.
  int16_t sunDirection[3];  // towards the sun, 2.14, y up
  int32_t lightLevel;       // 48-255
  uint32_t skyBase;
  int32_t glare;  // 0-23
  int32_t ambient;
  int32_t dayAlpha, nightAlpha;
  uint32_t discColour;
  uint32_t lightColour;
  uint32_t puffColour;
  int32_t instrumentLevel, instrumentTint;
  int32_t lastSecond;  // second of the day of the last clock update; -1 none
  // Weather (SetVisibility).
  int32_t cloudBase, cloudTop, baseFade, visibilityRange;
  int32_t cloudPuffsOn;
  int32_t skyObjects;   // stars and cloud tiles drawn this frame
  int32_t splitHeight;  // height of cloud tile 0 as loaded
  // Scene settings (camera rigs).
  int32_t nightLights;  // the ground clutter switch
  int32_t skyBands;     // also enables the sun glare and lens flare
  int32_t detailMode;
  int32_t sunVisibility;  // kept by the sun glare
  LensFlareRing flares[kLensFlareRings];
  int32_t discHalfSize, glareHalfSize;
  int32_t clutterTurn;
  Vector3 puffCell[kCloudTiles];
  bool puffCellValid[kCloudTiles];
  int32_t displayWidth;
  bool loaded;
};

extern WorldSceneState gWorldScene;
extern Model* gForegroundModel;
// The flight settings' random-scenery option (cloud puffs in the 3D modes); set before loading.
extern int32_t gWorldSceneRandomScenery;

// Flight start: loads the standard database ("STDOBJ.3D" in the 3D modes, "STDOBJ" in mode 0)
// and the scene grid (`sceneRadius` cells). 0 when the database, the grid, "EARTH", "SKY",
// "SUN" (groups 0 and 1), a star set, a view or a cloud puff is missing.
int32_t LoadWorldScene(int32_t displayWidth, int32_t paneWidth, int32_t sceneRadius);
void UnloadWorldScene();
void UpdateWorldScene();
void ResetWorldScene();
void RenderSceneSoftware(int32_t slot);
void RenderSceneHardware(int32_t slot);
void SetForegroundModel(Model* model);
void ClearViewBackground(int32_t slot, int32_t mode);

// Parts of the update, in the order UpdateWorldScene calls them.
void UpdateSkyColours();
void UpdateCameras();
void UpdateSunAndLight(bool force = false);
void UpdateCloudTiles(bool reset);
void UpdateCloudPuffs(bool reset);
void UpdateGroundClutter();

// Pure parts of the light by the sun's height component Y (2.14).
int32_t LightLevelForSunHeight(int32_t y);
int32_t NightAlphaForSunHeight(int32_t y);
int32_t DayAlphaForSunHeight(int32_t y);
uint32_t LightColourForSunHeight(int32_t y);
uint32_t SkyBaseForSunHeight(int32_t y);
uint32_t PuffColourForSunHeight(int32_t y);
// The sun direction at a second of the day.
void SunDirectionAt(int32_t secondOfDay, int16_t out[3]);

Model* CreateCloudPuff(int32_t texture);
Model* CreateBillboard(int32_t width, int32_t height, int32_t texture);
void SetBillboardSize(Model* model, int32_t width, int32_t height);
void FaceCamera(Model* model, View3D* view);
