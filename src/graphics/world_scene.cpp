/*
 * Loads the sky, earth, sun, stars, clouds and ground scenery of the outside view, keeps them in
 * step with the clock and the camera, and draws them from far to near in a software and a hardware
 * variant. Loading finds the models in the object database and keeps pointers to them in
 * gWorldScene, which the later steps share. A frame update then derives colours, fog and light
 * from the sun's height and the camera's altitude and moves clouds and clutter along with the
 * camera. The light step has to precede the cloud steps, as it tells them whether the second has
 * changed.
 */
#include "graphics/world_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/hardware_output.h"
#include "graphics/model_renderer.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/overlay2d.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/scene_calls.h"
#include "graphics/shading.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"

// Values of the simulation the scene reads (the step generator's outputs of the current step and
// the player's cockpit model); absent in programs without the simulation.
extern int32_t gStepRandom1 __attribute__((weak));
extern int32_t gStepRandom2 __attribute__((weak));
extern Model* gCockpitViewObject __attribute__((weak));

WorldSceneState gWorldScene;
Model* gForegroundModel = nullptr;
// When not 0, LoadWorldScene creates the cloud puffs in the 3D modes. With 0 the entries of
// gWorldScene.puffs stay null, which UpdateCloudPuffs skips.
int32_t gWorldSceneRandomScenery = 1;

namespace {

// This is 2 to the power 26, and UpdateCloudTiles rounds with a shift by 26: the two must change
// together.
constexpr int32_t kCloudTileSpacing = 0x4000000;
// UpdateCloudPuffs adds half of this, written there as 0x1000000, to round to the nearest cell, so
// a new size needs a new half there too.
constexpr int32_t kPuffCellSize = 0x2000000;
constexpr int32_t kPuffSize = 480000;
constexpr int32_t kBillboardPolygonSize = 63360000;
constexpr int32_t kCloudTexture = 17;
constexpr int32_t kLightTexture = 20;
constexpr int32_t kFirstPuffTexture = 125;
constexpr int32_t kClutterReach = 2400000;
constexpr int32_t kClutterQueryHeight = 6336000;
constexpr int32_t kMinimumCameraClearance = 600;
constexpr int32_t kSoftwareListWords = kPolygonCommandBufferBytes / 4;

struct FlareSpec {
  int32_t size, position;
  uint8_t r, g, b;
};
// The sizes are full widths in 1024ths of the display width, which SetUpFlares turns into half
// sizes in pixels. The positions are taken over unscaled.
constexpr FlareSpec kFlares[kLensFlareRings] = {
    {60, 355, 255, 255, 255},  {40, 90, 255, 255, 215},   {45, 60, 215, 255, 215},
    {10, 30, 215, 215, 255},   {15, -100, 255, 215, 255}, {20, -120, 215, 255, 215},
    {20, -184, 215, 215, 255}, {35, -208, 255, 255, 255}, {40, -235, 255, 255, 255},
    {65, -255, 255, 215, 255}, {25, -325, 215, 255, 215}, {30, -340, 255, 255, 255},
};

// UpdateSunAndLight writes this on each call and the cloud updates read it, so they do their work
// once a second, and only if they run after it in the same frame.
bool gSecondChanged = false;

// The scene's own instance of the library generator (the same classic 15-bit sequence), so that
// how often the scene is drawn never moves the generator the rest of the flight shares.
uint32_t gSceneRandomState = 1;

void SceneSeedRandom(uint32_t seed) { gSceneRandomState = seed; }

int32_t SceneRandom() {
  gSceneRandomState = gSceneRandomState * 214013u + 2531011u;
  return int32_t((gSceneRandomState >> 16) & 0x7FFF);
}

// A draw in lo .. hi (a span of at most 32,768), every value equally likely.
int32_t SceneRandomInRange(int32_t lo, int32_t hi) {
  // Draws at or above the largest multiple of the span are thrown away, since a plain remainder
  // would favour the low values. For 30 .. 70 the span is 41 and the limit 32,759, so the nine
  // draws from 32,759 up are repeated. The span must be 1 .. 32,768: a larger one gives a limit of
  // 0 and the loop would not end.
  const int32_t span = hi - lo + 1;
  const int32_t limit = 32768 - 32768 % span;
  int32_t r;
  do {
    r = SceneRandom();
  } while (r >= limit);
  return lo + r % span;
}
ModelDrawCallback gFaceCameraCallback{FaceCamera};

uint32_t WithAlpha(uint32_t colour, int32_t alpha) {
  return (colour & 0x00FFFFFFu) | uint32_t(std::clamp(alpha, 0, 255)) << 24;
}
int32_t AlphaOf(uint32_t colour) { return int32_t(colour >> 24); }

// Callers pass sums that leave 0 .. 255, such as s + 40 in UpdateSkyColours, so the amount is
// clamped in 64 bits before it is narrowed.
uint32_t Blend(uint32_t a, uint32_t b, int64_t amount) {
  return BlendColours(a, b, int32_t(std::clamp<int64_t>(amount, 0, 255)));
}

int32_t SecondOfDay() { return int32_t(gClockMinuteOfDay) * 60 + gClockSeconds; }

View3D* MainView() { return gCameraSlots[0].view; }

// Slot 0 means that no slot was obtained: LockSceneSlots stores 0 when there are no colour slots,
// and the colour is then dropped here.
void SetSlot(int32_t slot, uint32_t colour) {
  if (slot > 0 && slot < 256 && gColourSlots != nullptr) SetSlotColour(slot, colour, 4);
}

// Draws one scene model with the software renderer: active only around its draw call.
void DrawSoftware(Model* m, View3D* view, Viewport* viewport) {
  if (m == nullptr) return;
  m->flags &= uint16_t(~kModelInactive);
  // The list is scanned at once because the next model, and DrawStarPoints too, use the same
  // command buffer. ScanPolygonList files the edges in the Viewport, so the buffer is free again
  // when it returns.
  if (DrawModelSoftware(0, view, m) == 1 && viewport != nullptr) {
    ScanPolygonList(viewport, gPolygonCommandBuffer, kSoftwareListWords);
  }
  m->flags |= kModelInactive;
}

void DrawHardware(Model* m, View3D* view, Viewport* viewport) {
  if (m == nullptr) return;
  m->flags &= uint16_t(~kModelInactive);
  if (DrawModelHardware(0, view, m) == 1) OutputHardwareList(viewport, gPolygonCommandBuffer);
  m->flags |= kModelInactive;
}

void PlaceAt(Model* m, int32_t x, int32_t y, int32_t z) {
  if (m != nullptr) m->position = {x, y, z};
}

// The vertices of a star set as 1-pixel squares in one colour, turned with the night sky.
void DrawStarPoints(Model* set, const Angles3& turn, int32_t colour, View3D* view,
                    Viewport* viewport) {
  if (set == nullptr || set->vertexSet == nullptr || set->vertexSet->vertices == nullptr ||
      viewport == nullptr || gPolygonCommandBuffer == nullptr) {
    return;
  }
  uint32_t* out = gPolygonCommandBuffer;
  // A star takes 10 words (header, colour and four corners of two words) and the closing 0 takes
  // one more. Stopping 11 words before the end leaves room for both, and stars beyond that are
  // left out.
  uint32_t* const end = gPolygonCommandBuffer + kSoftwareListWords - 11;
  const VertexSet* v = set->vertexSet;
  for (int32_t i = 0; i < v->count && out < end; ++i) {
    Vector3 w;
    const Vector3 body{v->vertices[i].x, v->vertices[i].y, v->vertices[i].z};
    InverseRotateVectorScaled(&w, body, turn);
    Vector3 p;
    if (!ProjectPoint(&p, w, *view)) continue;
    // The coordinates count from the centre of the view. A star far outside it is dropped here,
    // before it takes up room in the command buffer.
    if (p.x < -4096 || p.x > 4096 || p.y < -4096 || p.y > 4096) continue;
    *out++ = 4;
    *out++ = uint32_t(colour);
    const int32_t square[8] = {p.x, p.y, p.x, p.y - 1, p.x + 1, p.y - 1, p.x + 1, p.y};
    for (int32_t k : square) *out++ = uint32_t(k);
  }
  *out = 0;
  ScanPolygonList(viewport, gPolygonCommandBuffer, kSoftwareListWords);
}

// UpdateSunAndLight turns the first star set alone, so its angles serve for all three sets.
// Without an orientation the stars are drawn unturned.
Angles3 StarTurn() {
  const Model* s = gWorldScene.stars[0];
  return s != nullptr && s->orientation != nullptr ? s->orientation->angles : Angles3{0, 0, 0};
}

// The puffs' polygon and vertex records live in their model's block, which the unloading of the
// database frees; the scene only lets go of them.
void ForgetBillboardRecords(Model* m) {
  if (m == nullptr) return;
  m->flags |= kModelInactive;
  m->drawCallback = nullptr;
}

void SetUpFlares(int32_t displayWidth) {
  WorldSceneState& w = gWorldScene;
  for (int32_t i = 0; i < kLensFlareRings; ++i) {
    // The divisions cut off, so small rings shrink a little: on a display 640 wide, size 60 gives
    // 37 pixels and a half size of 18.
    const int32_t half = displayWidth * kFlares[i].size / 1024 / 2;
    w.flares[i] = {-half,        half,         half,         -half, kFlares[i].position,
                   kFlares[i].r, kFlares[i].g, kFlares[i].b, 80};
  }
  w.discHalfSize = displayWidth * 800 / 1024;
  w.glareHalfSize = displayWidth * 400 / 1024;
}

void LockSceneSlots() {
  WorldSceneState& w = gWorldScene;
  // Distinct starting colours, so that each of the five gets a slot of its own.
  const uint32_t start[5] = {0xFFF0A040u, 0xFFF0B050u, 0xFFF0C060u, 0xFFF0D070u, 0xFFF0E080u};
  int32_t* slots[5] = {&w.skySlots[0], &w.skySlots[1], &w.skySlots[2], &w.fogSlot, &w.cloudSlot};
  for (int32_t i = 0; i < 5; ++i) {
    *slots[i] = gColourSlots != nullptr ? AllocateColourSlot(0, start[i]) : 0;
    // The lock keeps the slot for the scene: models store its number as their colour, and
    // UpdateSkyColours gives the slot a new colour in each frame without touching the models.
    if (gColourSlots != nullptr) LockColourSlot(*slots[i], 1);
  }
  gFogColourSlot = w.fogSlot;
}

// Shades every polygon of one group of a polygon tree with the prepared light and fog.
void ShadeGroup(ModelPolygon* p, int32_t group) {
  // Walks the whole tree, since polygons of one group may lie anywhere in it: the back subtree,
  // the chain of polygons in the node's plane, then the front subtree. The guard ends a chain that
  // loops back on itself after 65,536 steps.
  if (p == nullptr) return;
  ShadeGroup(p->back, group);
  int32_t guard = 0;
  for (ModelPolygon* c = p; c != nullptr && guard < 65536; c = c->coplanar, ++guard) {
    if (c->group == group) ShadePolygonFlat(c, gRenderMode != 0);
  }
  ShadeGroup(p->front, group);
}

// The earth's bands, farthest first, each shaded and fogged as a model at the band's distance
// (the camera height plus the band's inner radius, in steps of 0x2000), so that the ground
// beyond the terrain fogs as the terrain tiles before it do, more the farther it lies. The
// farthest band reaches out to the horizon and fades wholly into the haze there, so that the
// earth meets the sky without a dark rim. The renderer leaves these colours as they are (the
// earth is drawn unshaded).
void ShadeEarthBands(int64_t cameraHeight) {
  WorldSceneState& w = gWorldScene;
  if (w.earth == nullptr) return;
  for (int32_t n = 0; n < kEarthParts; ++n) {
    // Band 0 is the farthest, and each next one lies 0x100000 nearer. Rounding down to a multiple
    // of 0x2000 keeps the shade steady while the camera climbs a little: at height 10,000 band 1
    // gets 24,127,248, rounded to 24,125,440.
    int64_t distance = cameraHeight + 0x1800000 - int64_t(n) * 0x100000;
    distance -= distance & 0x1FFF;
    PrepareModelLighting(w.earth, int32_t(std::clamp<int64_t>(distance, 0, INT32_MAX)));
    // This overrides the prepared fog, so it has to stand between PrepareModelLighting and
    // ShadeGroup.
    if (n == 0) gSceneLighting.fogAmount = kMaxFogAmount;
    // The groups 4 and up are the bands, numbered as LoadWorldScene numbers them in earthParts.
    ShadeGroup(w.earth->root, 4 + n);
  }
}

}  // namespace

// ---- Light by the sun's height ---------------------------------------------------------------

int32_t LightLevelForSunHeight(int32_t y) {
  // The height y is the vertical part of the sun's direction, where 16384 is straight up and 0 the
  // horizon. Light falls from 255 at the horizon to 48 at deep night: y = -1024 gives 255 - 103 =
  // 152.
  if (y >= 0) return 255;
  if (y < -2047) return 48;
  return 255 + y * 207 / 2048;
}

int32_t NightAlphaForSunHeight(int32_t y) {
  // Rises as the sun sinks, from 0 at the horizon to 255 at -4096, so y = -2048 gives 127. It
  // becomes the alpha of the sun model's night group.
  if (y >= 0) return 0;
  if (y < -4096) return 255;
  return -y * 255 / 4096;
}

int32_t DayAlphaForSunHeight(int32_t y) {
  // Fades the day group of the sun model out over the first 1,024 units below the horizon: y =
  // -512 gives 255 - 127 = 128.
  if (y >= 1) return 255;
  if (y < -1023) return 0;
  return 255 + y * 255 / 1024;
}

uint32_t SkyBaseForSunHeight(int32_t y) {
  // The sunset tint depends on the distance from the horizon alone, so dawn, dusk and the time
  // just below the horizon look alike. At y = 819 or -819 the blend amount is 255 - 127 = 128, and
  // from 1638 on plain daylight is left.
  const int32_t a = y < 0 ? -y : y;
  if (a >= 1638) return kDaylight;
  return Blend(kDaylight, kSunset, 255 - a * 255 / 1638);
}

uint32_t LightColourForSunHeight(int32_t y) {
  uint32_t c;
  // The ranges meet without a jump, because each ends on the colour the next begins with: y = 819
  // blends to 255 of orange, and y = 820 starts at 0 from orange. Moving one limit means changing
  // the offsets of its neighbours as well.
  if (y >= 1639) {
    c = kWhite;
  } else if (y >= 820) {
    c = Blend(kOrange, kWhite, (y - 819) * 255 / 819);
  } else if (y >= -818) {
    c = Blend(kViolet, kOrange, (y + 819) * 255 / 1638);
  } else if (y > -1638) {
    c = Blend(kWhite, kViolet, (y + 1638) * 255 / 819);
  } else {
    c = kWhite;
  }
  // Besides its tint, the light weakens when the sun is low: the amount is 64 in deep night and
  // 181 at the horizon (2048 * 196 / 3413 = 117, plus 64).
  if (y < 1365) {
    const int32_t amount = y < -2047 ? 64 : (y + 2048) * 196 / 3413 + 64;
    c = ScaleColour(c, 16384, amount);
  }
  return c;
}

uint32_t PuffColourForSunHeight(int32_t y) {
  // Above 820 the puffs are plain white. Below that the amount falls in a straight line to 64,
  // passing 162 at the horizon (98 + 64).
  if (y >= 820) return kWhite;
  if (y < -818) return ScaleColour(kWhite, 16384, 64);
  return ScaleColour(kWhite, 16384, (y + 819) * 196 / 1638 + 64);
}

// The vector starts straight down at midnight and turns 2,730 angle units an hour, where 65,536
// make a full turn. At noon the angle is -32,760, which wraps to 32,776, close to half a turn, so
// the sun then stands almost overhead. UpdateSunAndLight computes the same turn for the models:
// both must change together.
void SunDirectionAt(int32_t secondOfDay, int16_t out[3]) {
  // Turned as the "SUN" model is turned by the same angles (model to world), so that the disc
  // stands where the light comes from.
  const Angles3 turn{uint16_t(-2730 * secondOfDay / 3600), 0, 0};
  ShortVector3 v{0, -16384, 0};
  InverseRotateShortVector(&v, turn);
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// ---- Billboards ------------------------------------------------------------------------------

void SetBillboardSize(Model* model, int32_t width, int32_t height) {
  if (model == nullptr || model->vertexSet == nullptr || model->vertexSet->vertices == nullptr) {
    return;
  }
  ModelVertex* v = model->vertexSet->vertices;
  // The corners lie round the origin in the plane z = 0 and keep their order. So a change of size
  // leaves the plane's normal as it was, and UpdateCloudPuffs can resize a puff without computing
  // normals again.
  const int32_t w = width / 2, h = height / 2;
  v[0] = {w, h, 0};
  v[1] = {-w, h, 0};
  v[2] = {-w, -h, 0};
  v[3] = {w, -h, 0};
  model->radius = int32_t(0.7 * double(std::max(width, height)));
}

Model* CreateBillboard(int32_t width, int32_t height, int32_t texture) {
  // The new model is linked in behind the sky model, so without a sky there is no place for it and
  // null is returned.
  Model* sky = gWorldScene.sky != nullptr ? gWorldScene.sky : FindModel("SKY");
  if (sky == nullptr) return nullptr;
  // One block: the model record, its vertex set with four vertices, its polygon and references.
  // It is an owned copy, so unloading the database frees the block with the record.
  static_assert(sizeof(Model) % 8 == 0 && sizeof(VertexSet) % 8 == 0 &&
                sizeof(ModelPolygon) % 8 == 0);
  const size_t bytes = sizeof(Model) + sizeof(VertexSet) + 4 * sizeof(ModelVertex) +
                       sizeof(ModelPolygon) + 4 * sizeof(uint16_t);
  auto* block = static_cast<uint8_t*>(AllocZeroed(int32_t(bytes)));
  if (block == nullptr) return nullptr;
  auto* model = reinterpret_cast<Model*>(block);
  auto* set = reinterpret_cast<VertexSet*>(block + sizeof(Model));
  auto* vertices = reinterpret_cast<ModelVertex*>(block + sizeof(Model) + sizeof(VertexSet));
  auto* polygon = reinterpret_cast<ModelPolygon*>(block + sizeof(Model) + sizeof(VertexSet) +
                                                  4 * sizeof(ModelVertex));
  polygon->flags = kPolygonDoubleSided;
  polygon->vertexCount = 4;
  polygon->size = kBillboardPolygonSize;
  polygon->colour1 = kWhite;
  polygon->colour2 = kWhite;
  polygon->texture = uint8_t(texture);
  polygon->references = reinterpret_cast<uint16_t*>(polygon + 1);
  // A reference is the byte offset of a vertex in the vertex array, not its index.
  for (uint16_t i = 0; i < 4; ++i) polygon->references[i] = uint16_t(i * kVertexBytes);
  set->count = 4;
  set->fileCount = 4;
  set->vertices = vertices;
  set->fileVertices = vertices;
  set->room = 4;
  model->flags = kModelOwnedCopy | kModelSeenFromFar;
  model->modelClass = kLargeModelClass;
  // Eight bytes take in the seven letters and the closing zero.
  std::memcpy(model->name, "BILLBRD", 8);
  model->root = polygon;
  model->vertexSet = set;
  // Linked in only once root and vertex set are in place. From here on the model list holds the
  // block, so callers must not free it themselves.
  model->next = sky->next;
  sky->next = model;
  SetBillboardSize(model, width, height);
  RecomputePolygonNormals(model);
  return model;
}

void FaceCamera(Model* model, View3D* view) {
  if (model == nullptr || view == nullptr) return;
  // Subtracting as unsigned numbers lets a difference across the edge of the 32-bit world wrap
  // round, where signed arithmetic would be undefined.
  const Vector3 d{int32_t(uint32_t(model->position.x) - uint32_t(view->position.x)),
                  int32_t(uint32_t(model->position.y) - uint32_t(view->position.y)),
                  int32_t(uint32_t(model->position.z) - uint32_t(view->position.z))};
  Angles3 a;
  AnglesFromVector(&a, d);
  // Without roll the billboard stays upright while it turns to face the view.
  a.roll = 0;
  SetModelOrientation(model, &a);
}

Model* CreateCloudPuff(int32_t texture) {
  Model* m = CreateBillboard(kPuffSize, kPuffSize, texture);
  if (m == nullptr) return nullptr;
  m->drawCallback = &gFaceCameraCallback;
  // A heading in 0 .. 65,520 in steps of 16 (the draw's 15 bits cover 4,096 of them).
  SceneSeedRandom(uint32_t(texture));
  const Angles3 a{0, 0, uint16_t(SceneRandomInRange(0, 4095) * 16)};
  SetModelOrientation(m, &a);
  return m;
}

// ---- Load and unload -------------------------------------------------------------------------

int32_t LoadWorldScene(int32_t displayWidth, int32_t paneWidth, int32_t sceneRadius) {
  WorldSceneState& w = gWorldScene;
  if (w.loaded) UnloadWorldScene();
  w = WorldSceneState{};
  // No second of the day is -1, so the first UpdateSunAndLight sees a change and computes the
  // light.
  w.lastSecond = -1;
  w.displayWidth = displayWidth;
  if (!LoadObjectDatabase(gRenderMode != 0 ? "STDOBJ.3D" : "STDOBJ")) return 0;
  if (!InitSceneGrid(100, sceneRadius)) return 0;
  // Set before the steps that can still fail. After a return of 0 from here on, the next load
  // therefore goes through UnloadWorldScene first and releases the grid and the views.
  w.loaded = true;
  for (CameraSlot& s : gCameraSlots) s.controller = NullCameraController;
  if (gCameraSlots[0].view == nullptr) gCameraSlots[0].view = CreateView3D(displayWidth, 4);
  if (gCameraSlots[1].view == nullptr) gCameraSlots[1].view = CreateView3D(paneWidth, 3);
  if (gCameraSlots[0].view == nullptr || gCameraSlots[1].view == nullptr) return 0;
  LockSceneSlots();

  w.earth = FindModel("EARTH");
  w.sky = FindModel("SKY");
  w.sun = FindModel("SUN");
  if (w.earth == nullptr || w.sky == nullptr || w.sun == nullptr) return 0;
  w.earth->flags |= kModelInactive;
  // The software mode shades the earth's bands itself, each by its distance (UpdateSkyColours).
  if (gRenderMode == 0) w.earth->flags |= kModelUnshaded;
  w.sky->flags |= kModelInactive;
  w.sun->flags |= kModelInactive;
  ScaleModelAxes(w.sky, 1.8, 1.0, 1.8);
  w.sunDay = FindPolygonGroup(w.sun, 0);
  w.sunNight = FindPolygonGroup(w.sun, 1);
  if (w.sunDay == nullptr || w.sunNight == nullptr) return 0;

  for (int32_t i = 0; i < kStarSets; ++i) {
    w.stars[i] = FindModelNumbered("STARS0", i);
    if (w.stars[i] == nullptr) return 0;
    w.stars[i]->flags |= kModelInactive;
    ScaleModel(w.stars[i], 0.25);
  }
  for (int32_t k = 0; k < kEarthParts; ++k) {
    w.earthParts[k] = FindPolygonGroup(w.earth, 4 + k);
    SetGroupColourWords(w.earth, kSeaColour, 4 + k);
  }
  // Groups 1 .. 3 refer to slots 0 .. 2. The polygons store slot numbers, so the sky changes
  // colour with its slots and needs no further visit.
  for (int32_t g = 1; g <= 3; ++g) SetGroupColour(w.sky, uint8_t(w.skySlots[g - 1]), g);
  // The software mode draws the dome's cap (group 0) in the top band's slot, as the 3D modes
  // colour it with that slot's colour: its colour as loaded is a noon blue that would stay so at
  // night.
  if (gRenderMode == 0) SetGroupColour(w.sky, uint8_t(w.skySlots[2]), 0);
  SetGroupColour(w.sun, kSunSlot, 0);
  ScaleModel(w.sun, 0.25);

  for (int32_t i = 0; i < kCloudTiles; ++i) {
    Model* c = FindModelNumbered("CLOUD0", i);
    w.clouds[i] = c;
    // Unlike the earth, sky and sun, a cloud tile may be missing: its entry stays null and the
    // later steps pass over it.
    if (c == nullptr) continue;
    c->flags |= kModelInactive;
    SetGroupColour(c, uint8_t(w.cloudSlot), 0);
    // The software mode's patches take no light (their colour is the cloud slot's, or the light's
    // seen from above the layer: RenderSceneSoftware).
    if (gRenderMode == 0) {
      VisitModelPolygons(c, [](ModelPolygon* p, void*) {
        if (p->group == 0) p->flags &= uint8_t(~kPolygonLit);
      }, nullptr);
    }
    if (c->root != nullptr) {
      // The software mode draws the tile flat in the cloud slot's colour; the palette byte 254
      // (the brightest fixed green) would make the cloud layer a green ceiling there, and the
      // picture would leave the patch white whatever the light.
      if (gRenderMode != 0) {
        c->root->texture = kCloudTexture;
        c->root->paletteColour = 254;
      }
      c->root->colour1 = kWhite;
      c->root->flags &= uint8_t(~kPolygonLit);
    }
    // The loaded position is kept as an offset, since UpdateCloudTiles overwrites the model's
    // position with the camera's tile plus this offset.
    w.cloudOrigin[i] = c->position;
  }
  // The renderers divide the scene grid at this height, so that the clouds can be drawn between
  // the part below them and the part above.
  w.splitHeight = w.clouds[0] != nullptr ? w.cloudOrigin[0].y : 0;

  if (w.sky->vertexSet != nullptr && w.sky->vertexSet->vertices != nullptr) {
    VertexSet* v = w.sky->vertexSet;
    // Vertices below the horizon are lifted to it, which leaves a dome. The hardware path fills
    // the lower half by drawing the dome a second time upside down.
    for (int32_t i = 0; i < v->count; ++i) v->vertices[i].y = std::max(v->vertices[i].y, 0);
  }

  for (int32_t i = 0; i < kClutterHolders; ++i) {
    Model* h = FindModelNumbered("GCOBJ00", i);
    w.clutter[i] = h;
    if (h == nullptr) continue;
    h->flags |= kModelSeenFromFar | kModelInactive;
    // The holders start empty. UpdateGroundClutter lends them the geometry of a shape that suits
    // the ground where they are put.
    h->root = nullptr;
    h->vertexSet = nullptr;
    if (h->firstSubModel != nullptr) {
      h->firstSubModel->root = nullptr;
      h->firstSubModel->vertexSet = nullptr;
    }
  }
  const char* shapeNames[kClutterVariants] = {"GCA00", "GCB00", "GCC00", "GCD00"};
  for (int32_t kind = 0; kind < kClutterKinds; ++kind) {
    for (int32_t v = 0; v < kClutterVariants; ++v) {
      // A shape that is not in the database leaves null here, and UpdateGroundClutter then
      // switches the holder off.
      w.clutterShapes[kind][v] = FindModelNumbered(shapeNames[v], kind);
    }
  }

  if (gRenderMode != 0 && gWorldSceneRandomScenery != 0) {
    for (int32_t i = 0; i < kCloudPuffs; ++i) {
      // The seed makes puff i choose the same texture on every load. It is set again on each pass
      // because CreateCloudPuff reseeds the generator.
      SceneSeedRandom(uint32_t(i));
      Model* p = CreateCloudPuff(kFirstPuffTexture + SceneRandomInRange(0, 4));
      if (p == nullptr) return 0;
      p->flags |= kModelInactive;
      w.puffs[i] = p;
    }
  }
  SetUpFlares(displayWidth);
  return 1;
}

void UnloadWorldScene() {
  WorldSceneState& w = gWorldScene;
  FreeSceneGrid();
  for (CameraSlot& s : gCameraSlots) {
    FreeBlock(s.view);
    s = CameraSlot{};
  }
  // The state is cleared further down, so the puffs have to be let go while their pointers are
  // still here.
  for (Model* p : w.puffs) ForgetBillboardRecords(p);
  if (gColourSlots != nullptr && w.loaded) {
    for (int32_t s : w.skySlots) LockColourSlot(s, 0);
    LockColourSlot(w.cloudSlot, 0);
  }
  const int32_t nightLights = w.nightLights, skyBands = w.skyBands, detail = w.detailMode;
  w = WorldSceneState{};
  // The mission's scene settings outlive a reload of the scene.
  w.nightLights = nightLights;
  w.skyBands = skyBands;
  w.detailMode = detail;
  w.lastSecond = -1;
  gForegroundModel = nullptr;
}

// ---- Per-frame updates ----------------------------------------------------------------------

void UpdateSkyColours() {
  WorldSceneState& w = gWorldScene;
  View3D* view = MainView();
  if (view == nullptr || !w.loaded) return;
  const int64_t a = view->position.y;
  const int64_t level = w.lightLevel;
  // Both amounts fall with altitude: s sets the strength of the sky tints, d the brightness over
  // black. At 10,800,000, half way to the height where d reaches 0, a light level of 255 gives s =
  // 160 - 60 = 100 and d = 255 - 127 = 128.
  int64_t s = 160 - 120 * a / 21600000;
  int64_t d = level - level * a / 21600000;
  int64_t h = 0, g = 0, fade = 0;
  const ShortVector3 sun{w.sunDirection[0], w.sunDirection[1], w.sunDirection[2]};
  ShortVector3 p;
  // Looking towards the sun strengthens the tint and the glare: p.z of 16384 gives h = 180 and
  // adds 40 to s. When the sun does not project, h and g stay 0.
  if (ProjectShortPoint(&p, sun, *view)) {
    g = int64_t(w.sunVisibility) * w.glare / 1728;
    h = int64_t(p.z) * 180 / 16384;
    s += int64_t(p.z) * 40 / 16384;
  }
  w.skyObjects = 0;
  const int64_t base = w.cloudBase, top = w.cloudTop;
  // The 3D modes need no palette fade and no shading of the earth's bands here: they set three
  // slots and the fog and return. The software mode has to imitate the cloud layer with its slots
  // and the palette, case by case below.
  if (gRenderMode != 0) {
    w.skyObjects = 1;
    const uint32_t k = Blend(kWhite, w.skyBase, h);
    SetSlot(kSunSlot, Blend(kBlack, Blend(w.skyBase, k, s), d));
    SetSlot(w.fogSlot, Blend(kBlack, Blend(kSkyBlue, k, s + 40), d));
    const uint32_t k2 = Blend(k, w.skyBase, 10);
    SetSlot(w.skySlots[2], Blend(kBlack, Blend(kSkyBlue, k2, s - 60), d));
    if (top != 0 && a > top - 60000) {
      SetSceneFog(Blend(kBlack, k2, d), int32_t(-top), w.visibilityRange);
    } else {
      // The edge of the layer goes in with a sign: the base as a positive height while the camera
      // is below it, otherwise the top as a negative one.
      SetSceneFog(Blend(kBlack, Blend(kSkyBlue, k2, 172), d),
                  a < base ? int32_t(base) : int32_t(-top), w.visibilityRange);
    }
    return;
  }
  // The cases run upwards through the layer: well below it, the last 60,000 units under its base,
  // inside, the last 60,000 under its top, and above. Below and inside, the sun's tint and glare
  // are off and skyObjects stays 0, so the software renderer leaves out stars and cloud tiles.
  if (a < base - 60000) {
    fade = w.baseFade;
    s = 255;
    d -= 100;
    h = g = 0;
  } else if (a < base) {
    // The haze closes in while climbing to the base: 30,000 below it the fade is 127 plus
    // baseFade. The sum may pass 255 and is capped at SetPaletteFade.
    fade = (a - base + 60000) * 255 / 60000 + w.baseFade;
    s = 255;
    d -= 100;
    h = g = 0;
  } else if (a < top - 60000) {
    s = 255;
    fade = 255;
    const int64_t span = top - base - 60000;
    // Takes back the 100 that the cases below the base subtract: the term is -100 at the base and
    // 0 at 60,000 under the top, so the brightness does not jump at either end.
    if (span != 0) d += (a - top + 60000) * 100 / span;
    h = g = 0;
  } else if (a < top) {
    // Leaving the layer reverses the fade and brings the sun back in: 15,000 below the top the
    // fade is 63, and h and g have three quarters of their value.
    fade = (top - a) * 255 / 60000;
    s += fade;
    h = h * (a - top + 60000) / 60000;
    g = g * (a - top + 60000) / 60000;
    w.skyObjects = w.cloudPuffsOn;
  } else {
    if (top != 0) h = 0;
    w.skyObjects = w.cloudPuffsOn;
  }
  d = std::max<int64_t>(d, 0);
  uint32_t k = Blend(kWhite, w.skyBase, h);
  SetSlot(kSunSlot, Blend(kBlack, Blend(w.skyBase, k, s), d));
  const uint32_t fogColour = Blend(kBlack, Blend(kSkyBlue, k, s), d);
  SetSlot(w.fogSlot, fogColour);
  const int32_t targets[4] = {w.skySlots[2], w.skySlots[1], w.skySlots[0], w.cloudSlot};
  // The order of the targets matters, because k moves a further step towards the base colour on
  // each pass while s grows by 8. After the loop the fog colour is made from k as the cloud slot
  // left it.
  for (int32_t i = 0; i < 4; ++i) {
    k = Blend(k, w.skyBase, 10);
    SetSlot(targets[i], Blend(kBlack, Blend(kSkyBlue, k, s + 8 * (i + 1)), d));
  }
  if (top != 0 && a > top - 60000) {
    SetSceneFog(Blend(kBlack, k, d), int32_t(-top), w.visibilityRange);
  } else {
    SetSceneFog(Blend(kBlack, Blend(kSkyBlue, k, 172), d), a < base ? int32_t(base) : int32_t(-top),
                w.visibilityRange);
  }
  SetPaletteFade(0, int32_t(std::min<int64_t>(g, 255)),
                 int32_t(std::min<int64_t>(std::max(fade, g), 255)), fogColour);
  // The bands are shaded with fog, so this follows the SetSceneFog above.
  ShadeEarthBands(a);
}

void UpdateCameras() {
  ++gCameraFrameCounter;
  for (int32_t i = 0; i < 2; ++i) {
    CameraSlot& s = gCameraSlots[i];
    if (s.controller != nullptr && s.view != nullptr) s.controller(&s);
  }
  View3D* view = MainView();
  if (view == nullptr) return;
  if (gTerrainMap != nullptr) {
    // Keeps the main view at least 600 units above the ground, whatever its controller did. The
    // second view is not corrected.
    const int32_t ground = GetTerrainHeightUnderPoint(view->position);
    if (view->position.y < ground + kMinimumCameraClearance) {
      Vector3 p = view->position;
      p.y = ground + kMinimumCameraClearance;
      SetViewPosition(view, p);
    }
  }
  // The scene camera and the grid follow the view after the correction, so that they work from the
  // position that is drawn.
  SyncSceneCamera(view);
  UpdateSceneGrid();
}

void UpdateSunAndLight(bool force) {
  WorldSceneState& w = gWorldScene;
  const int32_t t = SecondOfDay();
  gSecondChanged = t != w.lastSecond;
  if (!gSecondChanged && !force) return;
  gSecondChanged = true;
  w.lastSecond = t;
  SunDirectionAt(t, w.sunDirection);
  const Angles3 turn{uint16_t(-2730 * t / 3600), 0, 0};
  if (w.sun != nullptr) SetModelOrientation(w.sun, &turn);
  if (w.stars[0] != nullptr) SetModelOrientation(w.stars[0], &turn);
  const int32_t y = w.sunDirection[1];
  w.lightLevel = LightLevelForSunHeight(y);
  w.nightAlpha = NightAlphaForSunHeight(y);
  // Only the alpha byte changes: the colour the night group was loaded with is kept.
  if (w.sunNight != nullptr) w.sunNight->colour1 = WithAlpha(w.sunNight->colour1, w.nightAlpha);
  w.skyBase = SkyBaseForSunHeight(y);
  w.dayAlpha = DayAlphaForSunHeight(y);
  if (w.sunDay != nullptr) w.sunDay->colour1 = WithAlpha(kDaylight, w.dayAlpha);
  // With the full day alpha of 255 the glare is 23 and the ambient light 71. With 0 they are 0 and
  // 80.
  w.glare = w.dayAlpha * 190 / 2048;
  w.ambient = 80 - w.dayAlpha * 80 / 2048;
  // With the sun at or below the horizon the disc stands for the moon, at half the night group's
  // alpha. RenderSceneHardware uses the same limit to put it opposite the sun, so the two tests
  // must agree.
  if (y < 1) {
    const uint32_t night = w.sunNight != nullptr ? w.sunNight->colour1 : kWhite;
    w.discColour = WithAlpha(night, AlphaOf(night) / 2);
  } else {
    w.discColour = WithAlpha(Blend(kWhite, w.skyBase, 128), w.dayAlpha * 3 / 4);
  }
  // Deep in the night the light comes from the point opposite the sun, since the sun itself would
  // light the scene from below.
  if (y < -1638) {
    const ShortVector3 opposite{int16_t(-w.sunDirection[0]), int16_t(-w.sunDirection[1]),
                                int16_t(-w.sunDirection[2])};
    SetSceneLight(opposite, w.lightLevel, -20);
  } else {
    SetSceneLight(ShortVector3{w.sunDirection[0], w.sunDirection[1], w.sunDirection[2]},
                  w.lightLevel, w.ambient);
  }
  int32_t level = w.lightLevel, tint = w.ambient;
  // The variable is a weak symbol, so its address is tested first: in a program without it the
  // address is null and reading it would crash.
  if (&gCockpitViewObject != nullptr && gCockpitViewObject != nullptr &&
      (gCockpitViewObject->flags & kModelSelfLit)) {
    level = 200;
    tint = 0;
  }
  // Steps of four keep small changes from asking for a new cockpit overlay: 255 becomes 252 and 71
  // becomes 68.
  level &= ~3;
  tint &= ~3;
  // The comparison needs the values of the previous call, so the new ones are stored after it.
  if (gRenderMode != 0 && (level != w.instrumentLevel || tint != w.instrumentTint)) {
    if (gSceneCalls.refreshCockpitOverlay != nullptr) gSceneCalls.refreshCockpitOverlay();
  }
  w.instrumentLevel = level;
  w.instrumentTint = tint;
  if (gColourSlots != nullptr) SetInstrumentLighting(level, tint);
  w.lightColour = LightColourForSunHeight(y);
  w.puffColour = PuffColourForSunHeight(y);
}

void UpdateCloudTiles(bool reset) {
  WorldSceneState& w = gWorldScene;
  View3D* view = MainView();
  if (view == nullptr || (!reset && !gSecondChanged)) return;
  // Rounds to the nearest multiple of the tile spacing, so the tiles jump by whole tiles and seem
  // to stand still: 0x5000000 gives 0x4000000, and 0x6000000 gives 0x8000000. The shift rounds
  // down for negative coordinates too.
  const auto nearest = [](int32_t c) {
    return int32_t(((int64_t(c) + kCloudTileSpacing / 2) >> 26) << 26);
  };
  for (int32_t i = 0; i < kCloudTiles; ++i) {
    Model* c = w.clouds[i];
    if (c == nullptr) continue;
    c->position = {int32_t(uint32_t(nearest(view->position.x)) + uint32_t(w.cloudOrigin[i].x)),
                   w.cloudOrigin[i].y,
                   int32_t(uint32_t(nearest(view->position.z)) + uint32_t(w.cloudOrigin[i].z))};
    if (c->root != nullptr) c->root->colour1 = w.lightColour;
  }
}

void UpdateCloudPuffs(bool reset) {
  WorldSceneState& w = gWorldScene;
  View3D* view = MainView();
  if (view == nullptr || gRenderMode == 0 || w.cloudPuffsOn == 0) return;
  if (!reset && !gSecondChanged) return;
  for (Model* p : w.puffs) {
    if (p == nullptr) continue;
    // The colour follows the hour, while the alpha the puff already has is kept.
    if (p->root != nullptr) p->root->colour1 = WithAlpha(w.puffColour, AlphaOf(p->root->colour1));
    RefileModelInScene(p);
  }
  for (int32_t k = 0; k < kCloudTiles; ++k) {
    const Vector3 origin = w.cloudOrigin[k];
    // Finds the nearest cell in a grid shifted by the tile's origin. The remainder is made
    // positive first, so that negative coordinates round the same way: with tile 0, -0x1800000
    // gives v = -0x800000, remainder 0x1800000 and cell -0x2000000.
    const auto cellOf = [](int64_t c, int64_t tile) {
      const int64_t v = c + 0x1000000 + tile;
      return int32_t((v - (((v % kPuffCellSize) + kPuffCellSize) % kPuffCellSize)) - tile);
    };
    const Vector3 cell{cellOf(view->position.x, origin.x) - 960000, 0,
                       cellOf(view->position.z, origin.z)};
    // Puffs are laid out anew only when the camera comes nearest to another cell, so they stay put
    // in between.
    if (!reset && w.puffCellValid[k] && w.puffCell[k].x == cell.x && w.puffCell[k].z == cell.z) {
      continue;
    }
    w.puffCell[k] = cell;
    w.puffCellValid[k] = true;
    // The cell is the seed, so coming back to it brings back the same group of puffs. Size, x, z
    // and height are drawn in a fixed order, and an added or moved draw would change every layout.
    SceneSeedRandom(uint32_t(cell.x) + uint32_t(cell.z));
    int32_t x = cell.x;
    for (int32_t i = 0; i < kPuffsPerTile; ++i) {
      Model* p = w.puffs[k * kPuffsPerTile + i];
      if (p == nullptr) continue;
      p->flags |= kModelInactive;
      const int32_t size = SceneRandomInRange(30, 70) * 12000;
      SetBillboardSize(p, size, size);
      // Each puff stands 120,000 to 300,000 units beyond the last in x, which strings the group
      // out from the cell's shifted start.
      x += SceneRandomInRange(10, 25) * 12000;
      const int32_t z = cell.z + SceneRandomInRange(-30, 30) * 12000;
      // A puff floats its own size above the ground, but no lower than 504,000: over ground at 0 a
      // puff of 360,000 is raised to 504,000. The variation of up to 48,000 either way comes after
      // that floor.
      int32_t height = std::max(GetTerrainHeightUnderPoint(Vector3{x, 0, z}) + size, 504000);
      height += SceneRandomInRange(-4, 4) * 12000;
      p->position = {x, height, z};
      RefileModelInScene(p);
    }
  }
}

void UpdateGroundClutter() {
  WorldSceneState& w = gWorldScene;
  View3D* view = MainView();
  if (view == nullptr || w.nightLights == 0) return;
  for (Model* h : w.clutter) {
    // Holders carrying geometry of group 2 travel along z on every call, not just when their turn
    // comes.
    if (h != nullptr && h->root != nullptr && h->root->group == 2) h->position.z -= 101;
  }
  // One holder is looked at in each call, which spreads the terrain queries over the frames.
  w.clutterTurn = (w.clutterTurn + 1) % kClutterHolders;
  Model* h = w.clutter[w.clutterTurn];
  if (h == nullptr) return;
  const bool moving = h->root != nullptr && h->root->group == 2;
  // A holder drawn since its last turn keeps its place, so scenery does not vanish in plain sight.
  // Clearing the mark makes it prove again by the next turn that it is seen. Moving holders are
  // placed anew either way.
  if (h->flags & kModelDrawnThisFrame) {
    h->flags &= uint16_t(~kModelDrawnThisFrame);
    if (!moving) return;
  }
  if (Model* lod = h->firstSubModel; lod != nullptr && (lod->flags & kModelDrawnThisFrame)) {
    lod->flags &= uint16_t(~kModelDrawnThisFrame);
    if (!moving) return;
  }
  // The step's random values are weak symbols too. Without the simulation they count as 0, and the
  // target lies straight ahead of the view.
  const int64_t r1 = &gStepRandom1 != nullptr ? gStepRandom1 : 0;
  const int64_t r2 = &gStepRandom2 != nullptr ? gStepRandom2 : 0;
  const uint16_t heading = uint16_t(view->heading + r1 * 455 / 4096);
  const uint16_t pitch = uint16_t(view->pitch + r2 * 1365 / 2048);
  // The reach is shortened by the view's pitch: level flight gives the full 2,400,000, a steep
  // look down a point nearer to the camera.
  const int64_t across = int64_t(kClutterReach) * FixedCos(pitch) / 16384;
  const Vector3 target{int32_t(view->position.x + across * FixedSin(heading) / 16384),
                       kClutterQueryHeight,
                       int32_t(view->position.z + across * FixedCos(heading) / 16384)};
  // The query leaves its height and the model it hit in globals, so they are reset before it and
  // read straight after it.
  ResetHeightQuery();
  const uint16_t kind = GetGroundHeightWithObjects(target, nullptr);
  const int32_t ground = gHeightQueryResult == kNoHeight ? 0 : gHeightQueryResult;
  // Scenery grows on open ground only: never on an object's surface (runways, taxiways, bases,
  // roads, bridges, decks, whatever their kind), on an airbase's hard ground (kind 0) or on water.
  const bool open = gHeightQueryModel == nullptr && kind != kSurfaceWater;
  Model* shape = open && kind >= 1 && kind < kClutterKinds
                     ? w.clutterShapes[kind][w.clutterTurn & 3]
                     : nullptr;
  if (shape == nullptr) {
    h->flags |= kModelInactive;
    return;
  }
  // Only pointers to the geometry are copied, so several holders can show one shape and none of
  // them owns it.
  const auto take = [&](Model* to, const Model* from) {
    to->modelClass = from->modelClass;
    to->radius = from->radius;
    to->root = from->root;
    to->vertexSet = from->vertexSet;
    to->lodDistance = from->lodDistance;
    to->position = {target.x, ground, target.z};
  };
  take(h, shape);
  // The model for other distances needs the same position and geometry change, or it would stay at
  // the old place.
  if (h->firstSubModel != nullptr && shape->firstSubModel != nullptr) {
    take(h->firstSubModel, shape->firstSubModel);
  }
  // Filed anew because the position has changed.
  RemoveModelFromScene(h);
  RefileModelInScene(h);
}

void UpdateWorldScene() {
  if (!gWorldScene.loaded) return;
  // The software mode counts the sun's pixels of the frame drawn last; the 3D devices do it with
  // their lens flare when they present.
  if (gRenderMode == 0) UpdateSunGlare();
  // The sky colours come first, so they use the camera position and the light left by the previous
  // update. The camera must be up to date before clouds and clutter are placed around it.
  UpdateSkyColours();
  UpdateCameras();
  UpdateSunAndLight();
  UpdateCloudTiles(false);
  UpdateCloudPuffs(false);
  UpdateGroundClutter();
}

void ResetWorldScene() {
  if (!gWorldScene.loaded) return;
  CameraSlot& s = gCameraSlots[0];
  // The controller runs once ahead of the rest, so that the grid is rebuilt round the new camera
  // position.
  if (s.controller != nullptr && s.view != nullptr) s.controller(&s);
  if (s.view != nullptr) SetSceneCamera(s.view->position);
  RebuildSceneGrid();
  UpdateSkyColours();
  UpdateCameras();
  UpdateSunAndLight(true);
  UpdateCloudTiles(true);
  UpdateCloudPuffs(true);
  // Each call serves one holder, so several turns are needed to put scenery round the camera
  // before the first frame.
  for (int32_t i = 0; i < 16; ++i) UpdateGroundClutter();
}

void SetForegroundModel(Model* model) { gForegroundModel = model; }

namespace {

// The colours of the software mode's cloud patches for one frame. From below the layer they
// wear the cloud slot, the palest band of the sky they stand against; from above they lie over
// the ground in the light of the hour, as the cards' cloud picture does: in the sky's tint they
// would read as sheets of sky laid over the land.
void ColourCloudPatches(Model* tile, bool fromAbove) {
  // The visitor is a plain function without captures, so the values it needs travel through the
  // context pointer.
  struct Paint {
    uint32_t colour;
    uint8_t below;
    bool fromAbove;
  } paint{gWorldScene.lightColour, uint8_t(gWorldScene.cloudSlot), fromAbove};
  VisitModelPolygons(tile, [](ModelPolygon* p, void* context) {
    if (p->group != 0) return;
    const Paint& paint = *static_cast<const Paint*>(context);
    if (!paint.fromAbove) {
      p->paletteColour = paint.below;
      return;
    }
    p->colour1 = paint.colour;
    // Any slot but the fixed cloud slot: the renderer finds one of the patch's own colour.
    if (p->paletteColour == paint.below) p->paletteColour = 0;
  }, &paint);
}

}  // namespace

// ---- Drawing ---------------------------------------------------------------------------------

void RenderSceneSoftware(int32_t slot) {
  WorldSceneState& w = gWorldScene;
  if (!IsCameraSlotValid(slot) || !w.loaded) return;
  View3D* v = gCameraSlots[slot].view;
  Viewport* vp = gCameraSlots[slot].viewport;
  if (vp == nullptr) return;
  // The sky and the earth follow the camera sideways but stay at height 0, so climbing changes the
  // view of them. Stars and sun follow it in height as well and so keep their direction.
  PlaceAt(w.sky, v->position.x, 0, v->position.z);
  DrawSoftware(w.sky, v, vp);
  if (w.skyObjects) {
    PlaceAt(w.stars[0], v->position.x, v->position.y, v->position.z);
    const Angles3 turn = StarTurn();
    // Further star sets appear as it darkens. The light level ends at 48, so the third set shows
    // only in the darkest part of the night.
    if (w.lightLevel < 150) DrawStarPoints(w.stars[0], turn, 241, v, vp);
    if (w.lightLevel < 100) DrawStarPoints(w.stars[1], turn, 248, v, vp);
    if (w.lightLevel < 50) DrawStarPoints(w.stars[2], turn, 247, v, vp);
  }
  PlaceAt(w.sun, v->position.x, v->position.y, v->position.z);
  DrawSoftware(w.sun, v, vp);
  PlaceAt(w.earth, v->position.x, 0, v->position.z);
  DrawSoftware(w.earth, v, vp);
  // The side of the cloud layer away from the camera is drawn first, then the clouds, then the
  // camera's own side, because what is scanned later covers what came before.
  const bool above = w.splitHeight < v->position.y;
  above ? DrawSceneSoftwareBelow(w.splitHeight, vp, v)
        : DrawSceneSoftwareAbove(w.splitHeight, vp, v);
  if (w.skyObjects) {
    for (Model* c : w.clouds) {
      if (c == nullptr) continue;
      ColourCloudPatches(c, above);
      DrawSoftware(c, v, vp);
    }
  }
  above ? DrawSceneSoftwareAbove(w.splitHeight, vp, v)
        : DrawSceneSoftwareBelow(w.splitHeight, vp, v);
  // Drawn last, so that it covers everything else in the view.
  DrawSoftware(gForegroundModel, v, vp);
}

void RenderSceneHardware(int32_t slot) {
  WorldSceneState& w = gWorldScene;
  if (!IsCameraSlotValid(slot) || !w.loaded) return;
  View3D* v = gCameraSlots[slot].view;
  Viewport* vp = gCameraSlots[slot].viewport;
  Viewport* mainViewport = gCameraSlots[0].viewport;
  // 1. The lower half of the sky: upside down, in the horizon colour.
  if (w.sky != nullptr) {
    PlaceAt(w.sky, v->position.x, 0, v->position.z);
    const uint32_t horizon = gColourSlots != nullptr && w.skySlots[2] > 0
                                 ? gColourSlots[w.skySlots[2]].colour
                                 : kSkyBlue;
    SetGroupColourWords(w.sky, horizon, 0);
    // The second angle is the roll: 32768 is half a turn and puts the dome upside down.
    const Angles3 down{0, 32768, 0};
    SetModelOrientation(w.sky, &down);
    DrawHardware(w.sky, v, vp);
  }
  // 2. The sun or the moon.
  const int16_t sign = w.sunDirection[1] < 1 ? -1 : 1;
  // With the sun at or below the horizon the direction is reversed, so the disc then marks the
  // moon.
  const ShortVector3 disc{int16_t(sign * w.sunDirection[0]), int16_t(sign * w.sunDirection[1]),
                          int16_t(sign * w.sunDirection[2])};
  ShortVector3 p;
  const bool discInFront = ProjectShortPoint(&p, disc, *v);
  if (discInFront) {
    const int32_t d = w.discHalfSize;
    const int32_t quad[4] = {p.x - d, p.y + d, p.x + d, p.y - d};
    DrawScreenQuad(mainViewport, quad, w.discColour, kLightTexture);
  }
  // 3. The sky again, upright.
  if (w.sky != nullptr) {
    // The half turn of step 1 has to be undone before the upper half is drawn.
    const Angles3 up{0, 0, 0};
    SetModelOrientation(w.sky, &up);
    DrawHardware(w.sky, v, vp);
  }
  // 4. Stars.
  if (w.skyObjects) PlaceAt(w.stars[0], v->position.x, v->position.y, v->position.z);
  // 5. Glare round a sun that is hidden.
  ShortVector3 sp;
  const ShortVector3 sun{w.sunDirection[0], w.sunDirection[1], w.sunDirection[2]};
  if (w.sunVisibility < 4 && w.sunDirection[1] > -2048 && w.skyBands != 0 &&
      ProjectShortPoint(&sp, sun, *v)) {
    const int32_t g = w.glareHalfSize;
    const int32_t quad[4] = {sp.x - g, sp.y + g, sp.x + g, sp.y - g};
    DrawScreenQuad(mainViewport, quad, w.discColour, kLightTexture);
  }
  // 6. The sun model.
  PlaceAt(w.sun, v->position.x, v->position.y, v->position.z);
  DrawHardware(w.sun, v, vp);
  // 7-9. The scene grid on both sides of the cloud layer, the cloud tiles between.
  const bool above = w.splitHeight < v->position.y;
  above ? DrawSceneHardwareBelow(w.splitHeight, vp, v)
        : DrawSceneHardwareAbove(w.splitHeight, vp, v);
  if (w.skyObjects) {
    for (Model* c : w.clouds) DrawHardware(c, v, vp);
  }
  above ? DrawSceneHardwareAbove(w.splitHeight, vp, v)
        : DrawSceneHardwareBelow(w.splitHeight, vp, v);
  // 10. The foreground model.
  DrawHardware(gForegroundModel, v, vp);
}

void ClearViewBackground(int32_t slot, int32_t mode) {
  if (!IsCameraSlotValid(slot)) return;
  View3D* v = gCameraSlots[slot].view;
  Viewport* vp = gCameraSlots[slot].viewport;
  if (vp == nullptr) return;
  // The mark tells the scene drawing which kind of background pass is running. It is taken off
  // again at the end, so that normal drawing with this view is not affected.
  const uint16_t mark = mode == 0 ? 2 : 4;
  v->flags |= mark;
  if (mode == 0) {
    // The ground colour follows the light in steps of 64: level 48 gives 250, level 150 gives 251
    // and full daylight of 255 gives 252.
    const int32_t band = gWorldScene.lightLevel / 64;
    const int32_t green = band <= 1 ? 250 : band == 2 ? 251 : band == 3 ? 252 : 254;
    FillBox(vp, -1000, -1000, 1000, 1000, green);
  }
  DrawSceneSoftwareAll(vp, v);
  v->flags &= uint16_t(~mark);
}
