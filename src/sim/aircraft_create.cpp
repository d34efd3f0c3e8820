// Creation of fixed-wing aircraft: the performance table, the models of a type, the animated
// parts, the start opcodes, the blocks of the later modules (seat, navigation, radar, rack) and
// the placement in the world.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "sim/flight_context.h"
#include "graphics/graphics_core.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/aircraft_think.h"
#include "sim/cockpit_calls.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/unit_commands.h"

// Turns a unit record into a flying or parked aircraft. CreateAircraft takes the performance row,
// finds the models, gives the detailed model private vertices and builds the moving parts on them,
// then runs the start opcodes, fits the weapon rack and files the models in the world. The order
// matters: the opcodes may retract the gear, so the parts must exist by then, and placement uses
// the position the opcodes leave. Part turns start from the stored vertices and write the working
// ones, so repeated turns do not add up. Stabilator turns can be noted and carried out later,
// before drawing.
AircraftState* gPlayerAircraft = nullptr;
// Cleared when the player's aircraft is created; creating another aircraft leaves the values
// alone.
int32_t gEngineGauges[2][kEngineGaugeValues] = {};

// Name: gun offset x y z, gear and belly height, thrust, roll rate, empty weight, internal fuel,
// maximum, stall, lift and control speed, value 14, load limit, value 16, value 17, lift factor,
// afterburner.
const AircraftPerformance gAircraftTypes[kAircraftTypeCount] = {
    {"SV41", {0, 60, 3160, 650, 230, 32000, 2457, 23500, 10500, 11645, 1215, 2835, 2531, 180, 22176, 0, 0, 5460, 1}},
    {"F16C", {170, 120, 2600, 600, 170, 25000, 2548, 14000, 9000, 11645, 1113, 2734, 2531, 180, 22176, 0, 0, 5460, 1}},
    {"MG21", {0, 130, 2870, 560, 300, 26000, 2002, 24000, 9000, 10936, 1113, 2531, 3544, 180, 22176, 0, 0, 5460, 1}},
    {"MG27", {120, 360, 0, 970, 470, 24000, 1638, 25000, 10000, 11645, 1113, 2430, 2531, 180, 22176, 0, 0, 5460, 1}},
    {"SU27", {0, 280, 3440, 750, 360, 60000, 1820, 32000, 15000, 13671, 1113, 2734, 2531, 180, 19712, 0, 0, 5460, 1}},
    {"F111", {120, 360, 0, 950, 300, 50000, 2093, 48000, 21000, 12658, 1113, 2430, 2531, 180, 19712, 0, 0, 5460, 1}},
    {"MG23", {-90, 360, 2450, 970, 350, 22000, 2093, 25000, 10000, 11645, 1113, 2531, 2531, 180, 19712, 0, 0, 5460, 1}},
    {"F14D", {-160, -250, 3180, 840, 600, 50000, 2093, 48000, 21000, 12658, 1113, 2430, 2531, 180, 19712, 0, 0, 5460, 1}},
    {"A10A", {0, -300, 3240, 920, 540, 29000, 1638, 20000, 12000, 5164, 1113, 2126, 2531, 180, 14784, 0, 0, 5460, 0}},
    {"F117", {0, 0, 0, 950, 360, 29000, 1638, 25000, 12000, 6177, 1113, 2126, 2531, 180, 14784, 0, 0, 5460, 0}},
    {"DRNE", {0, 70, 2870, 570, 350, 12000, 1092, 12000, 12000, 5063, 1012, 3139, 2531, 180, 19712, 0, 0, 5460, 0}},
    {"E2CA", {0, 70, 2870, 790, 470, 17000, 1092, 35000, 12000, 4050, 1113, 1822, 1519, 180, 12320, 0, 0, 5460, 0}},
    {"C5BA", {0, 0, 0, 2240, 2000, 165000, 728, 200000, 30000, 4810, 1316, 1822, 1519, 180, 12320, 0, 0, 5460, 0}},
    {"B52G", {0, 0, 0, 1500, 890, 110000, 728, 93000, 288000, 5822, 1316, 1822, 1519, 180, 12320, 0, 0, 5460, 0}},
    {"TU20", {0, 0, 0, 1200, 600, 84000, 728, 71000, 240000, 4455, 1316, 1822, 1519, 180, 12320, 0, 0, 5460, 0}},
    {"B727", {0, 0, 0, 1960, 680, 84000, 728, 125000, 208000, 5569, 1316, 1822, 1519, 180, 12320, 0, 0, 5460, 0}},
    {"DC10", {0, 0, 0, 1960, 680, 84000, 728, 125000, 208000, 5569, 1316, 1822, 1519, 180, 12320, 0, 0, 5460, 0}},
    {"AWAC", {0, 0, 0, 1690, 900, 84000, 728, 125000, 208000, 5063, 1316, 1822, 2025, 180, 12320, 0, 0, 5460, 0}},
    {"B2AA", {0, 0, 0, 930, 320, 84000, 728, 125000, 208000, 5063, 1316, 1822, 2025, 180, 12320, 0, 0, 5460, 0}},
};

// Friendly, skill 5, airborne at 7000 feet over waypoint 0, radar on, to waypoint 1 and back, land.
const uint8_t gPlayerCommandTemplate[35] = {
    0x0c, 21, 0x0d, 1, 0x0f, 5, 0x11, 0, 0x13, 7,
    0x0e, 'B', 'C', 'A', 'A', 'A', 'U', 'A', 'A', 'C', 'B',
    0x22, 90, 0x27, 1, 0x1c, 1, 0x2d, 1, 0x1c, 0, 0x2d, 1, 0x24, 0};

// Network flights carry mission type 1 in their record.
bool IsNetworkFlight() { return gSimRecord && gSimRecord->missionType == 1; }

// The comparison is exact, including case. A type without a row gives null, which makes
// CreateAircraft return null before it has allocated anything.
const AircraftPerformance* FindAircraftPerformance(const char* type) {
  for (const AircraftPerformance& row : gAircraftTypes) {
    if (std::strcmp(row.type, type) == 0) return &row;
  }
  return nullptr;
}

namespace {

constexpr uint32_t kSV41 = MakeKindCode("SV41");
constexpr uint32_t kNETW = MakeKindCode("NETW");
// Colours of the navigation lights and of a cold engine's flame (red in the lowest byte).
constexpr uint32_t kLightRed = 0xFF0000FF;
constexpr uint32_t kLightGreen = 0xFF00FF00;
constexpr uint32_t kEngineOffColour = 0xFF202020;
constexpr uint8_t kLightTexture = 20;
// Textures for the digits 0 to 9 follow from here, so digit 7 is texture 147.
constexpr int32_t kSideNumberTextureBase = 140;
// Tries of the airborne start to find free air before it gives up where it is.
constexpr int32_t kAirborneFreeTries = 64;

// Without a flight record the player counts as SV41 number 0. CreateAircraft compares both values
// with the unit to decide whether it is building the player's aircraft.
uint32_t RecordKind() { return gSimRecord ? gSimRecord->aircraftKind : kSV41; }
int32_t RecordUnitNumber() { return gSimRecord ? gSimRecord->unitNumber : 0; }
bool CallsignStarts(const char* prefix) {
  return gSimRecord && std::strncmp(gSimRecord->callsign, prefix, std::strlen(prefix)) == 0;
}

// Follows the first sub-model down to the last one, which becomes the detailed model. A model
// without sub-models returns itself, so the main and detailed models can be the same object. The
// depth limit ends the walk even on a chain that loops.
Model* LastOfDetailChain(Model* model) {
  Model* last = model;
  for (int32_t depth = 0; last && last->firstSubModel && depth < kMaxLinkDepth; ++depth) {
    last = last->firstSubModel;
  }
  return last;
}

// Joins the three pieces into one model name: "~", "SV41" and "e" look up "~SV41e". Names longer
// than 15 characters are cut to fit the buffer.
Model* FindNamed(const char* prefix, const char* type, const char* suffix) {
  char name[16];
  std::snprintf(name, sizeof name, "%s%s%s", prefix, type, suffix);
  return FindModel(name);
}

// Handed through the opcode runner as an untyped pointer, so ApplyStartOpcode can reach the
// aircraft and its performance row, whose first three values are the gun offset for the rack.
struct StartContext {
  AircraftState* state;
  const AircraftPerformance* perf;
  bool network;  // a network player in a network flight
};

// Applies one start instruction to the aircraft. Operands that make no sense, such as a waypoint
// out of range or an absent model, count as applied and change nothing, while a rack that cannot
// be built fails the creation. An opcode not listed here returns kEnd. The order in the program
// matters: the airborne start reads the position and heading set before it.
StartResult ApplyStartOpcode(void* context, UnitRecord* unit, const StartInstruction& start) {
  StartContext* ctx = static_cast<StartContext*>(context);
  AircraftState* s = ctx->state;
  switch (start.fixedOpcode) {
    case 0x0c:
      if (s->mainModel && s->mainModel->root) s->mainModel->root->group = uint8_t(start.n);
      return StartResult::kApplied;
    case 0x0d:
      return StartResult::kApplied;  // the side bits are set by the shared runner
    case 0x0e:
      // The first loadout wins: once the rack is built, a further 0x0e is accepted without effect.
      // CreateAircraft tests the same flag before it fits a default rack.
      if (s->rack.built) return StartResult::kApplied;
      {
        const Vector3 gun{ctx->perf->value[0], ctx->perf->value[1], ctx->perf->value[2]};
        if (!BuildWeaponRack(&s->rack, start.letters, s->mainModel, gun, s->velocity,
                             s->angles)) {
          return StartResult::kFailed;
        }
      }
      return StartResult::kApplied;
    case 0x0f:
      s->skill = int16_t(DrawStartValue(start));
      return StartResult::kApplied;
    case 0x11: {
      const int32_t w = DrawStartValue(start);
      if (w < 0 || w >= kUnitWaypoints) return StartResult::kApplied;
      const Vector3 wp = unit->waypoints[w];
      s->position = wp;
      // The waypoint's y is a height above the terrain here: y 500 over ground at 2000 puts the
      // aircraft at 2500.
      s->position.y = GetTerrainHeightUnderPoint(wp) + wp.y;
      return StartResult::kApplied;
    }
    case 0x13: {
      const int32_t n = DrawStartValue(start);
      // A network player keeps the ground start unless the settings allow network aircraft.
      // Skipping the opcode leaves the airborne flag clear, so CreateAircraft later sets the
      // aircraft on its wheels.
      if (ctx->network && !(gSimSettings && gSimSettings->networkAircraft)) {
        return StartResult::kApplied;
      }
      const AirborneStart a = DecodeAirborneStart(n);
      int32_t h = a.height;
      // Uses the terrain under the present position, so a waypoint start (0x11) has to come
      // earlier in the program to count.
      if (a.aboveTerrain) h += GetTerrainHeightUnderPoint(s->position);
      SetHoldAltitude(&s->nav, a.heldAltitude);
      SetAirborne(s, h);
      return StartResult::kApplied;
    }
    case 0x15:
      s->angles.heading = CommandHeading(DrawStartValue(start));
      return StartResult::kApplied;
    case 0x17:
      // Scores accumulate: several 0x17 and 0x18 instructions add to and subtract from the same
      // value.
      s->scoreValue = int16_t(s->scoreValue + start.n);
      return StartResult::kApplied;
    case 0x18:
      s->scoreValue = int16_t(s->scoreValue - start.n);
      return StartResult::kApplied;
    // Moves a waypoint onto one vertex of a named model's polygon group. The vertex is added to
    // the model's position as it stands, without applying the model's orientation.
    case 0x3f: {
      if (start.waypoint >= kUnitWaypoints) return StartResult::kApplied;
      Model* model = FindModel(start.modelName);
      if (!model || !model->vertexSet || !model->vertexSet->vertices) return StartResult::kApplied;
      uint16_t indices[kMovingPartVertices * 4];
      const int32_t count = ListGroupVertices(indices, int32_t(sizeof indices / sizeof indices[0]),
                                              model, start.group);
      // The list holds count entries, so a vertex number at or past it would read an unset index.
      if (start.vertex >= count) return StartResult::kApplied;
      const ModelVertex& v = model->vertexSet->vertices[indices[start.vertex]];
      unit->waypoints[start.waypoint] =
          Vector3{model->position.x + v.x, model->position.y + v.y, model->position.z + v.z};
      return StartResult::kApplied;
    }
    default:
      return StartResult::kEnd;
  }
}

void ClearPart(MovingPart* part) { *part = MovingPart{}; }

// Collects the drawn polygons of a group (front, back and coplanar links alike), keeping their
// loaded normals. The tree is bounded at load, so the walk's depth is too.
void CollectPartPolygons(MovingPart* part, ModelPolygon* node, int32_t group) {
  // Loops along the front links and recurses into the back ones, visiting the coplanar list at
  // each node. Once the part is full, further polygons are left out: they keep their loaded
  // normals although their vertices still turn with the part.
  for (; node != nullptr; node = node->front) {
    CollectPartPolygons(part, node->back, group);
    for (ModelPolygon* p = node; p != nullptr; p = p->coplanar) {
      if (p->group != group || p->vertexCount == 0) continue;
      if (part->polygonCount >= kMovingPartPolygons) return;
      part->polygons[part->polygonCount] = p;
      // Stored at the same index as the polygon pointer. TurnPartNormals starts from this copy
      // each time, so rounding does not build up over many turns.
      std::memcpy(part->storedNormals[part->polygonCount], p->normal, sizeof p->normal);
      ++part->polygonCount;
    }
  }
}

// Every polygon of a grafted tree takes the group, so hiding the group hides the whole graft.
void SetTreeGroup(ModelPolygon* p, uint8_t group) {
  for (; p != nullptr; p = p->front) {
    SetTreeGroup(p->back, group);
    for (ModelPolygon* c = p; c != nullptr; c = c->coplanar) c->group = group;
  }
}

// The stores carried on stations 1, 2, 4, 7 and 8 join the detailed model at their attach points
// under the station's store group (the first of a pair one above the second), so the station's
// groups hide and show them with the main model's store boxes.
void MergeCarriedStores(AircraftState* s) {
  Model* detailed = s->detailedModel;
  for (int32_t i = 1; i <= 8; ++i) {
    if (i == 3 || i == 5 || i == 6) continue;
    const RackStation& st = s->rack.stations[i];
    // A station has two store groups, so at most two of its stores are merged.
    for (int32_t k = 0; k < st.count && k < 2; ++k) {
      Model* store = st.models[k];
      if (store == nullptr) continue;
      if (!MergeModelInto(detailed, store, st.attach[k], kGroupAttachPoints)) continue;
      // The copy belongs to the clone the merge put right after the store.
      Model* clone = store->next;
      // The ownership flag tells the clone from an ordinary neighbour in the list. If the next
      // model lacks it, no groups are changed, which keeps an unrelated model's polygons
      // untouched.
      if (clone != nullptr && (clone->flags & kModelOwnsBlock)) {
        // Station 1 gives 143 for its first store and 142 for its second; station 8 gives 157 and
        // 156. These are the same pairs, 140 + 2i and 141 + 2i, that HideEmptyStoreGroups works
        // on.
        SetTreeGroup(clone->savedRoot, uint8_t(0x8f + 2 * (i - 1) - k));
      }
    }
  }
}

}  // namespace

// Station i owns groups 140 + 2i and 141 + 2i. With one store on station 2, group 144 stays and
// 145 is hidden; with none, both are hidden. Station 6 is passed over.
void HideEmptyStoreGroups(AircraftState* s) {
  for (int32_t i = 0; i < kRackStations; ++i) {
    if (i == 6) continue;
    const int32_t count = RackStationCount(&s->rack, i);
    if (count < 1) HidePolygonGroup(s->mainModel, 140 + 2 * i);
    if (count < 2) HidePolygonGroup(s->mainModel, 141 + 2 * i);
  }
}

// Collects a group's vertices and polygons and picks the pivot they turn about. The axis order
// ranks the coordinates: the vertex nearest zero on the first axis wins, and the later axes settle
// ties. On failure the part is left empty, and turning an empty part moves nothing.
bool BuildMovingPart(MovingPart* part, Model* model, int32_t group, const char* axisOrder) {
  ClearPart(part);
  if (!model || !model->vertexSet || !model->vertexSet->vertices) return false;
  uint16_t indices[kMovingPartVertices];
  const int32_t count = ListGroupVertices(indices, kMovingPartVertices, model, group);
  if (count <= 0) return false;
  part->vertexCount = uint16_t(count);
  std::memcpy(part->vertices, indices, sizeof(uint16_t) * size_t(count));
  CollectPartPolygons(part, model->root, group);
  // Prefers the loaded vertices, so the pivot does not depend on how the working copy happens to
  // be turned.
  const ModelVertex* vs = model->vertexSet->fileVertices ? model->vertexSet->fileVertices
                                                         : model->vertexSet->vertices;
  auto axis = [](const ModelVertex& v, char a) {
    const int32_t c = a == 'X' ? v.x : a == 'Y' ? v.y : v.z;
    // Dividing by 24 makes close coordinates tie: 100 and 110 both give 4, so the next axis
    // decides, while 240 gives 10 and loses to either.
    return std::abs(c) / 24;
  };
  int32_t best = indices[0];
  for (int32_t i = 1; i < count; ++i) {
    const ModelVertex& c = vs[indices[i]];
    const ModelVertex& b = vs[best];
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t ca = axis(c, axisOrder[k]), ba = axis(b, axisOrder[k]);
      // Compares axis by axis like the letters of a word: the first difference settles it, and an
      // equal value moves on to the next axis. On a full tie the vertex found earlier stays.
      if (ca < ba) {
        best = indices[i];
        break;
      }
      if (ca > ba) break;
    }
  }
  part->pivot = Vector3{vs[best].x, vs[best].y, vs[best].z};
  return true;
}

namespace {

// An angle's cosine and sine, looked up once for all the vertices a part turns.
struct Turn {
  // Fixed point with 14 fraction bits, so 16384 stands for 1; the shifts in TurnX and TurnY take
  // the scale out again.
  int32_t c, s;
  explicit Turn(int32_t angle) : c(FixedCos(angle)), s(FixedSin(angle)) {}
};

// The stored vertex of a part, turned about the pivot's x axis.
ModelVertex TurnX(const ModelVertex& v, const Vector3& pivot, const Turn& t) {
  // Worked in 64 bits because an offset of 131072 times 16384 already exceeds 32 bits. With cosine
  // 0 and sine 16384, a vertex 100 above the pivot ends up 100 along z at the pivot's height.
  const int64_t y = int64_t(v.y) - pivot.y, z = int64_t(v.z) - pivot.z;
  return ModelVertex{v.x, pivot.y + int32_t((y * t.c - z * t.s) >> 14),
                     pivot.z + int32_t((y * t.s + z * t.c) >> 14)};
}

// The same turn about the pivot's y axis, leaving y alone. With cosine 0 and sine 16384, an offset
// of 100 along z becomes 100 along x.
ModelVertex TurnY(const ModelVertex& v, const Vector3& pivot, const Turn& t) {
  const int64_t x = int64_t(v.x) - pivot.x, z = int64_t(v.z) - pivot.z;
  return ModelVertex{pivot.x + int32_t((x * t.c + z * t.s) >> 14), v.y,
                     pivot.z + int32_t((z * t.c - x * t.s) >> 14)};
}

// The part's polygon normals: the loaded ones turned about x, then (for two axes) about y.
void TurnPartNormals(MovingPart* part, const Turn& turn1, const Turn* turn2) {
  // Normals are directions, so they turn about zero and not about the part's pivot.
  const Vector3 origin{0, 0, 0};
  for (int32_t i = 0; i < part->polygonCount; ++i) {
    const int16_t* n = part->storedNormals[i];
    ModelVertex v = TurnX(ModelVertex{n[0], n[1], n[2]}, origin, turn1);
    if (turn2 != nullptr) v = TurnY(v, origin, *turn2);
    // Holds each component within the fixed-point range of -1 to 1 before it is narrowed to 16
    // bits, in case rounding carries it slightly past.
    auto fit = [](int32_t c) { return int16_t(c < -16384 ? -16384 : c > 16384 ? 16384 : c); };
    part->polygons[i]->normal[0] = fit(v.x);
    part->polygons[i]->normal[1] = fit(v.y);
    part->polygons[i]->normal[2] = fit(v.z);
  }
}

// Hands out the array to write and the array to read. When both are the same there is no untouched
// copy to start from, and each turn would be added to the last. The outputs may be unset on false,
// so callers must return at once.
bool PartArrays(Model* model, ModelVertex** working, const ModelVertex** stored) {
  if (!model || !model->vertexSet || !model->vertexSet->vertices) return false;
  *working = model->vertexSet->vertices;
  *stored = model->vertexSet->fileVertices ? model->vertexSet->fileVertices : *working;
  return *working != *stored;  // only a model with private vertices can move its parts
}

// True when the part stands at this turn already; else notes that it will.
bool AlreadyTurned(MovingPart* part, const ModelVertex* working, int32_t angle1, int32_t angle2) {
  // A part that shares vertices is turned again every time, because another part may have moved
  // them since its last turn.
  if (part->sharesVertices) return false;
  // The array's address is part of the test, so a model given a new vertex array has its parts
  // turned afresh even at an unchanged angle.
  if (part->turnedArray == working && part->turnedAngle1 == angle1 &&
      part->turnedAngle2 == angle2) {
    return true;
  }
  part->turnedArray = working;
  part->turnedAngle1 = angle1;
  part->turnedAngle2 = angle2;
  return false;
}

}  // namespace

// Flags parts that have a vertex in common, which switches off the shortcut in AlreadyTurned for
// them. If parts 0 and 2 both list vertex 7, its owner is first noted as 1, and part 2 then finds
// 1 instead of 3 and flags both. Stopping at 255 parts keeps p + 1 within a byte.
void MarkSharedPartVertices(MovingPart* const* parts, int32_t count) {
  uint8_t owner[2048] = {};  // 1 + the first part using the vertex (parts list indices below it)
  for (int32_t p = 0; p < count && p < 255; ++p) {
    for (int32_t i = 0; i < parts[p]->vertexCount; ++i) {
      const uint16_t k = parts[p]->vertices[i];
      // A vertex beyond the table cannot be tracked, so the part is treated as sharing; that costs
      // repeated turns but cannot leave a stale shape.
      if (k >= std::size(owner)) {
        parts[p]->sharesVertices = true;
        continue;
      }
      uint8_t& o = owner[k];
      if (o != 0 && o != p + 1) {
        parts[o - 1]->sharesVertices = true;
        parts[p]->sharesVertices = true;
      } else {
        o = uint8_t(p + 1);
      }
    }
  }
}

// Tells whether a part of one list uses a vertex of the other. Sharing within one list does not
// count. An index beyond the table answers true, the cautious result, since CreateAircraft then
// turns the stabilators at once instead of deferring them.
bool PartsShareVertices(const MovingPart* const* a, int32_t countA, const MovingPart* const* b,
                        int32_t countB) {
  bool used[2048] = {};
  for (int32_t p = 0; p < countA; ++p) {
    for (int32_t i = 0; i < a[p]->vertexCount; ++i) {
      if (a[p]->vertices[i] >= std::size(used)) return true;
      used[a[p]->vertices[i]] = true;
    }
  }
  for (int32_t p = 0; p < countB; ++p) {
    for (int32_t i = 0; i < b[p]->vertexCount; ++i) {
      if (b[p]->vertices[i] >= std::size(used) || used[b[p]->vertices[i]]) return true;
    }
  }
  return false;
}

// With partsDrawnOnly set, this only notes the angle. Several calls before the next drawing
// overwrite each other, so the vertices are turned once, to the last angle asked for.
void RotatePartXWhenSeen(AircraftState* s, MovingPart* part, int32_t angle) {
  if (s->partsDrawnOnly) {
    part->turnWanted = true;
    part->wantedAngle = angle;
    return;
  }
  RotatePartX(part, s->detailedModel, angle);
}

// Carries out the turns noted by RotatePartXWhenSeen, and so has to run before the aircraft are
// drawn. The note is cleared first, so a part without a new request costs nothing on the next
// call.
void TurnAircraftPartsForDrawing() {
  if (gUnitTable == nullptr) return;
  for (UnitRecord& unit : gUnitTable->units) {
    if (!unit.created || unit.state == nullptr) continue;
    const ObjectKind* row = FindObjectKind(unit.kind);
    // The unit's state is an untyped pointer. The kind's destroy function identifies it as an
    // aircraft, and the cast below relies on that.
    if (row == nullptr || row->destroy != DestroyAircraft) continue;
    AircraftState* s = static_cast<AircraftState*>(unit.state);
    // Right before left matters where the two share vertices: the part turned last decides where
    // those end up.
    for (MovingPart* part : {&s->rightStabilator, &s->leftStabilator}) {
      if (!part->turnWanted) continue;
      part->turnWanted = false;
      if (s->detailedModel) RotatePartX(part, s->detailedModel, part->wantedAngle);
    }
  }
}

// Sets the part to an absolute angle about its pivot's x axis, so the same angle twice gives the
// same shape. It does nothing for a model without private vertices.
void RotatePartX(MovingPart* part, Model* model, int32_t angle) {
  ModelVertex* working;
  const ModelVertex* stored;
  if (!part || !PartArrays(model, &working, &stored)) return;
  // A part turned about x alone is marked apart from any two-axis turn.
  if (AlreadyTurned(part, working, angle, INT32_MIN)) return;
  const int32_t fileCount = model->vertexSet->fileCount;
  const Turn turn(angle);
  for (int32_t i = 0; i < part->vertexCount; ++i) {
    const int32_t k = part->vertices[i];
    // Only indices below fileCount have a stored position to start from; geometry added later is
    // left where it is.
    if (k >= fileCount) continue;
    working[k] = TurnX(stored[k], part->pivot, turn);
  }
  TurnPartNormals(part, turn, nullptr);
}

// Turns about x first and y second, both about the same pivot; swapping the two would give another
// pose. The normals follow in the same order.
void RotatePartXY(MovingPart* part, Model* model, int32_t angle1, int32_t angle2) {
  ModelVertex* working;
  const ModelVertex* stored;
  if (!part || !PartArrays(model, &working, &stored)) return;
  if (AlreadyTurned(part, working, angle1, angle2)) return;
  const int32_t fileCount = model->vertexSet->fileCount;
  const Turn turn1(angle1), turn2(angle2);
  for (int32_t i = 0; i < part->vertexCount; ++i) {
    const int32_t k = part->vertices[i];
    if (k >= fileCount) continue;
    ModelVertex v = TurnY(TurnX(stored[k], part->pivot, turn1), part->pivot, turn2);
    // Keeps the part from reaching below its pivot: with the pivot at y 50, a vertex turned to 30
    // is put at 50.
    if (v.y < part->pivot.y) v.y = part->pivot.y;
    working[k] = v;
  }
  TurnPartNormals(part, turn1, &turn2);
}

// Scales a polygon about the average of its vertices. It changes the working vertices in place, so
// a second call stretches further, and neighbours that share a vertex change with it. A null
// polygon is ignored, so a group lookup that found nothing can be passed straight in.
void StretchPolygon(Model* model, ModelPolygon* polygon, double sx, double sy, double sz) {
  if (!model || !polygon || !model->vertexSet || !model->vertexSet->vertices) return;
  const int32_t room = model->vertexSet->count;
  const int32_t n = polygon->vertexCount;
  if (n <= 0) return;
  int64_t cx = 0, cy = 0, cz = 0;
  int32_t used = 0;
  for (int32_t i = 0; i < n; ++i) {
    // References are byte offsets and a vertex is three 32-bit values, so offset 36 is vertex 3.
    const int32_t k = polygon->references[i] / 12;
    if (k >= room) continue;
    const ModelVertex& v = model->vertexSet->vertices[k];
    cx += v.x;
    cy += v.y;
    cz += v.z;
    ++used;
  }
  if (used == 0) return;
  cx /= used;
  cy /= used;
  cz /= used;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = polygon->references[i] / 12;
    if (k >= room) continue;
    ModelVertex& v = model->vertexSet->vertices[k];
    v.x = int32_t(cx + int64_t(double(v.x - cx) * sx));
    v.y = int32_t(cy + int64_t(double(v.y - cy) * sy));
    v.z = int32_t(cz + int64_t(double(v.z - cz) * sz));
  }
}

// Recognises an aircraft by its think function, which is what makes the cast of the untyped state
// valid. Objects without a unit, or with another kind of unit, give null.
AircraftState* GetAircraftOfObject(const Model* object) {
  if (!object || !object->unit) return nullptr;
  if (object->unit->think != AircraftThink) return nullptr;
  return static_cast<AircraftState*>(object->unit->state);
}

// Puts the aircraft in flight at the given absolute height with the gear up and both engines at
// speed. The x and z position and the heading must be set beforehand. The gear parts are turned
// here at once, so they should already be built. If the spot is occupied, the aircraft is moved
// aside step by step.
void SetAirborne(AircraftState* s, int32_t height) {
  s->aircraftFlags |= kAircraftAirborne;
  s->stateFlags &= ~kAircraftOnTheGround;
  if (s->unit) s->unit->flags |= kUnitAirborne;
  // Adds 6000 for each whole 4096 of heading, which separates aircraft started at one waypoint on
  // different headings: heading 8192 gives 12000 more, heading 4095 nothing.
  s->position.y = height + 6000 * (int32_t(s->angles.heading) / 4096);
  s->aircraftFlags &= uint16_t(~kAircraftGearDown);
  s->gearAngle = 16384;
  s->gearRate = 0;
  if (s->detailedModel) {
    RotatePartX(&s->noseGear, s->detailedModel, -s->gearAngle);
    RotatePartXY(&s->leftGear, s->detailedModel, s->gearAngle, 0);
    RotatePartXY(&s->rightGear, s->detailedModel, s->gearAngle, 0);
  }
  s->leftEngineSpeed = 90;
  s->rightEngineSpeed = 90;
  s->speed = 2531;
  // The search for free air is bounded: content that leaves no free place nearby keeps the
  // aircraft where the last try put it rather than hanging the creation.
  for (int32_t tries = 0; tries < kAirborneFreeTries; ++tries) {
    if (!DoesPointHitObjectsOrTerrain(s->position, s->mainModel)) break;
    const int32_t own = s->mainModel ? s->mainModel->radius : 0;
    const int32_t other = gHeightQueryModel ? gHeightQueryModel->radius : 0;
    const int32_t d = 2 * (own + other);
    // Steps sideways and back in the aircraft's own frame. With radii 1000 and 500, d is 3000 and
    // the step is 27000 across and 6000 behind. Only the heading is applied, so the height stays
    // as it was.
    Vector3 body{d + 24000, 0, -2 * d};
    Vector3 world;
    InverseRotateVectorScaled(&world, body, Angles3{0, 0, s->angles.heading});
    s->position.x += world.x;
    s->position.z += world.z;
  }
}

// Returns the new state, or null when the type is unknown, a required model is absent or a later
// block cannot be set up. The main and shadow models are required; the seat and the wreck pieces
// are optional.
void* CreateAircraft(UnitRecord* unit, const char* typeName, Model** object) {
  const AircraftPerformance* perf = FindAircraftPerformance(typeName);
  if (!perf) return nullptr;
  AircraftState* s = static_cast<AircraftState*>(AllocZeroed(int32_t(sizeof(AircraftState))));
  if (!s) return nullptr;
  s->unit = unit;
  // The global pointers are set early, long before the last step that can fail. They are cleared
  // here when they refer to this aircraft, because they would otherwise point to a freed block or
  // an aircraft that was never finished.
  auto fail = [&]() -> void* {
    if (gPlayerAircraft == s) gPlayerAircraft = nullptr;
    if (s->mainModel && gCockpitViewObject == s->mainModel) gCockpitViewObject = nullptr;
    if (s->mainModel && gFriendlyAircraftObject == s->mainModel) gFriendlyAircraftObject = nullptr;
    FreeBlock(s);
    return nullptr;
  };

  LoadObjectDatabase(typeName);
  s->mainModel = FindModel(typeName);
  if (s->mainModel) SetModelOrientation(s->mainModel, &s->angles);
  s->detailedModel = LastOfDetailChain(s->mainModel);
  s->shadowModel = FindNamed("~", typeName, "");
  s->seatModel = FindNamed("", typeName, "e");
  s->seatShadowModel = FindNamed("~", typeName, "e");
  static const char* const kPieces[3] = {"a", "b", "c"};
  for (int32_t i = 0; i < 3; ++i) {
    Model* piece = FindNamed("", typeName, kPieces[i]);
    s->wreckPieces[i] = piece;
    if (!piece) continue;
    piece->flags |= kModelSeenFromFar;
    // Wreck pieces get a doubled radius and a zero orientation, and their loaded position is kept
    // as the offset from the aircraft.
    piece->radius *= 2;
    s->wreckOffsets[i] = piece->position;
    const Angles3 zero{0, 0, 0};
    SetModelOrientation(piece, &zero);
  }
  if (!s->mainModel || !s->shadowModel) return fail();
  s->mainModel->unit = unit;

  // Control frame and the player.
  const bool player = unit->kind == RecordKind() && unit->number == RecordUnitNumber();
  s->frame = &s->ownFrame;
  if (player) {
    gPlayerAircraft = s;
    gCockpitViewObject = s->mainModel;
    // The player's aircraft uses the shared control frame; the others use the frame inside their
    // own state.
    s->frame = &gCurrentControlFrame;
  } else if (unit->kind == RecordKind() && ((unit->number ^ RecordUnitNumber()) & 2) == 0) {
    gFriendlyAircraftObject = s->mainModel;
  }

  // Private vertices so that the parts can move.
  const bool ownType = unit->kind == kSV41 || unit->kind == kNETW;
  if (ownType && unit->number == 0 && gRenderMode != 0) AssignModelTextureCoords(s->detailedModel);
  if (ownType) {
    // Has to happen before any part is turned, since PartArrays refuses a model without private
    // vertices. The extra room is for geometry appended to this model further down, such as the
    // squadron marks.
    GiveModelPrivateVerticesWithRoom(s->detailedModel, 2000);
  } else {
    GiveModelPrivateVertices(s->detailedModel);
  }

  // A type without a seat model skips this; one that has a seat must be able to set it up.
  if (s->seatModel && !InitEjectionSeat(&s->seat, s->seatModel, s->seatShadowModel)) return fail();
  if (!InitNavBlock(&s->nav, s, unit->waypoints)) return fail();
  if (!InitRadar(&s->radar)) return fail();

  // Moving parts.
  Model* d = s->detailedModel;
  BuildMovingPart(&s->leftStabilator, d, kGroupLeftStabilator, "ZXY");
  BuildMovingPart(&s->rightStabilator, d, kGroupRightStabilator, "ZXY");
  if (s->leftStabilator.vertexCount > 0 && d->vertexSet) {
    // Both stabilators turn about one line: the left one's height, a third of the way from its
    // farthest vertex towards twice its pivot.
    int32_t farZ = s->leftStabilator.pivot.z;
    const ModelVertex* vs = d->vertexSet->fileVertices ? d->vertexSet->fileVertices
                                                       : d->vertexSet->vertices;
    for (int32_t i = 0; i < s->leftStabilator.vertexCount; ++i) {
      const int32_t z = vs[s->leftStabilator.vertices[i]].z;
      if (std::abs(z) > std::abs(farZ)) farZ = z;
    }
    // With the pivot at z -3000 and the farthest vertex at -3600 the line lies at -3200. Only y
    // and z are matched between the two sides, as a turn about x ignores the pivot's x.
    const int32_t pz = (farZ + 2 * s->leftStabilator.pivot.z) / 3;
    s->leftStabilator.pivot.z = pz;
    s->rightStabilator.pivot.y = s->leftStabilator.pivot.y;
    s->rightStabilator.pivot.z = pz;
  }
  BuildMovingPart(&s->leftFlap, d, kGroupLeftFlap, "ZXY");
  BuildMovingPart(&s->rightFlap, d, kGroupRightFlap, "ZXY");
  if (s->rightFlap.vertexCount > 0 && d->vertexSet) {
    const ModelVertex* vs = d->vertexSet->fileVertices ? d->vertexSet->fileVertices
                                                       : d->vertexSet->vertices;
    int32_t farY = vs[s->rightFlap.vertices[0]].y;
    int32_t farDist = -1;
    for (int32_t i = 0; i < s->rightFlap.vertexCount; ++i) {
      const ModelVertex& v = vs[s->rightFlap.vertices[i]];
      const int32_t dist = std::abs(v.x) + std::abs(v.z);
      // Starting from -1 lets even a vertex at distance 0 count. The height of the outermost
      // vertex, plus 120, becomes the hinge height of both flaps.
      if (dist > farDist) {
        farDist = dist;
        farY = v.y;
      }
    }
    s->leftFlap.pivot.y = farY + 120;
    s->rightFlap.pivot.y = farY + 120;
  }
  s->aircraftFlags |= kAircraftGearDown;
  // Both heights add 120 to the table: the SV41's 650 and 230 become 770 with the wheels down and
  // 350 on the belly.
  s->wheelHeight = int16_t(perf->value[3] + 120);
  s->bellyHeight = int16_t(perf->value[4] + 120);
  BuildMovingPart(&s->noseGear, d, kGroupNoseGear, "YZX");
  BuildMovingPart(&s->leftGear, d, kGroupLeftGear, "YXZ");
  BuildMovingPart(&s->rightGear, d, kGroupRightGear, "YXZ");
  BuildMovingPart(&s->hook, d, kGroupHook, "ZYX");
  HidePolygonGroup(s->mainModel, kGroupHook);
  HidePolygonGroup(d, kGroupHook);
  s->hookAngle = 8192;
  s->aircraftFlags &= uint16_t(~kAircraftHookDown);
  RotatePartX(&s->hook, d, s->hookAngle);
  BuildMovingPart(&s->speedBrake, d, kGroupSpeedBrakeB, "ZYX");
  // The stabilators must stay the first two entries, because the sharing test below passes parts +
  // 2 as the list of everything else.
  MovingPart* const parts[] = {&s->leftStabilator, &s->rightStabilator, &s->leftFlap,
                               &s->rightFlap,      &s->noseGear,        &s->leftGear,
                               &s->rightGear,      &s->hook,            &s->speedBrake};
  MarkSharedPartVertices(parts, int32_t(std::size(parts)));
  // The stabilators wait for drawing together, in the order the stick turns them, so they may
  // share vertices with each other but with no other part.
  const MovingPart* const stabilators[] = {&s->leftStabilator, &s->rightStabilator};
  // Turns may wait for drawing only if the detailed model has vertices of its own. If the main
  // model used the same ones, it would be seen with stabilators that had not yet moved.
  s->partsDrawnOnly = d != s->mainModel && d->vertexSet != s->mainModel->vertexSet &&
                      !PartsShareVertices(stabilators, 2, parts + 2, int32_t(std::size(parts)) - 2);
  s->speedBrakeGroups[0] = FindPolygonGroup(d, kGroupSpeedBrakeA);
  s->speedBrakeGroups[1] = FindPolygonGroup(d, kGroupSpeedBrakeB);
  HidePolygonGroup(s->mainModel, kGroupSpeedBrakeA);
  HidePolygonGroup(s->mainModel, kGroupSpeedBrakeB);
  for (int32_t i = 0; i < 4; ++i) s->exhaustGroups[i] = FindPolygonGroup(d, kGroupExhaustLeft + i);
  HidePolygonGroup(s->mainModel, kGroupFlameLeft);
  HidePolygonGroup(s->mainModel, kGroupFlameRight);
  SetGroupColourWords(d, kEngineOffColour, kGroupFlameLeft);
  SetGroupColourWords(d, kEngineOffColour, kGroupFlameRight);
  if (player) {
    std::memset(gEngineGauges, 0, sizeof gEngineGauges);
    gEngineGauges[0][0] = 48;
    gEngineGauges[1][0] = 48;
  }
  HidePolygonGroup(s->mainModel, kGroupLightRed);
  HidePolygonGroup(s->mainModel, kGroupLightGreen);
  SetGroupTexture(s->mainModel, kGroupLightRed, kLightTexture);
  SetGroupTexture(s->mainModel, kGroupLightGreen, kLightTexture);
  // A type without a sub-model has its detailed model coloured instead, while the first two light
  // groups below stay null.
  SetGroupColourWords(s->mainModel->firstSubModel ? s->mainModel->firstSubModel : d, kLightRed,
                      kGroupLightRed);
  SetGroupColourWords(s->mainModel->firstSubModel ? s->mainModel->firstSubModel : d, kLightGreen,
                      kGroupLightGreen);
  s->lightGroups[0] = s->mainModel->firstSubModel
                          ? FindPolygonGroup(s->mainModel->firstSubModel, kGroupLightRed)
                          : nullptr;
  s->lightGroups[1] = s->mainModel->firstSubModel
                          ? FindPolygonGroup(s->mainModel->firstSubModel, kGroupLightGreen)
                          : nullptr;
  s->lightGroups[2] = FindPolygonGroup(d, kGroupLightRed);
  s->lightGroups[3] = FindPolygonGroup(d, kGroupLightGreen);
  if (gRenderMode != 0) {
    for (int32_t i = 0; i < 4; ++i) StretchPolygon(d, s->lightGroups[i], 1.0, 6.0, 2.0);
  }
  HidePolygonGroup(s->mainModel, 118);
  HidePolygonGroup(s->mainModel, 119);
  s->groups118And119[0] = FindPolygonGroup(d, 118);
  s->groups118And119[1] = FindPolygonGroup(d, 119);

  // Start opcodes.
  StartContext ctx{s, perf, unit->kind == kNETW && IsNetworkFlight()};
  // Runs after the parts are built, because an airborne start turns the gear, and before the rack
  // and the placement, which use what the opcodes set.
  if (!RunStartOpcodes(unit, ApplyStartOpcode, &ctx)) return fail();
  if (player && CallsignStarts("zep:") &&
      !(unit->kind == kSV41 && unit->number == 0)) {
    // Puts a zero opcode where the program would go on. The skill of 0 also keeps the enemy skill
    // offset below from applying.
    if (unit->commandPosition < kUnitCommandBytes) unit->commands[unit->commandPosition] = 0;
    s->skill = 0;
  }
  // A skill of 0 is left alone by the offset. Otherwise the sum is held to 0 to 5: skill 4 with
  // offset 3 gives 5, skill 2 with offset -3 gives 0.
  if ((unit->flags & kUnitEnemy) && s->skill > 0 && gSimRecord) {
    // Wide enough for any offset a replay file holds.
    int64_t skill = int64_t(s->skill) + gSimRecord->enemySkillOffset;
    if (skill < 0) skill = 0;
    if (skill > 5) skill = 5;
    s->skill = int16_t(skill);
  }

  // Weapon rack.
  const Vector3 gunOffset{perf->value[0], perf->value[1], perf->value[2]};
  // Reached when the start program named no loadout. The player gets the one from the flight
  // record, and other aircraft get the default letters. The terminator is added by hand in case
  // the record's field is completely filled.
  if (!s->rack.built) {
    char letters[kFlightNameBytes + 1] = "AAAAAAAAAA";
    if (player && gSimRecord) {
      std::memcpy(letters, gSimRecord->loadout, kFlightNameBytes);
      letters[kFlightNameBytes] = 0;
    }
    if (!BuildWeaponRack(&s->rack, letters, s->mainModel, gunOffset, s->velocity, s->angles)) {
      return fail();
    }
  }
  s->rack.side = player ? 3 : (unit->flags & kUnitFriendly) ? 2 : 1;

  // Squadron marks and station stores are merged into the software renderer's model only.
  if (gRenderMode == 0 && ownType) {
    // Network aircraft numbered 2 and above get set 8, the others the record's squadron. If the
    // marks cannot be loaded, the aircraft simply goes without them.
    const int32_t squadron =
        unit->kind == kNETW && unit->number >= 2 ? 8 : (gSimRecord ? gSimRecord->squadron : 0);
    char name[32];
    std::snprintf(name, sizeof name, "SQUAD%1ld", long(squadron));
    if (LoadObjectDatabase(name) && gObjectDatabases && gObjectDatabases->firstModel) {
      AppendModelGeometry(d, gObjectDatabases->firstModel);
    }
  }
  if (gRenderMode == 0) MergeCarriedStores(s);
  HideEmptyStoreGroups(s);
  // The painted number is one above the unit number and wraps at 100: unit 11 shows 12 with
  // textures 141 and 142, and unit 99 shows 00.
  const int32_t side = (unit->number + 1) % 100;
  SetGroupTexture(d, 210, uint8_t(kSideNumberTextureBase + side / 10));
  SetGroupTexture(d, 211, uint8_t(kSideNumberTextureBase + side % 10));
  if (player && gSimRecord && gSimRecord->storesOption == 0) s->rack.unlimited = 1;

  // Performance values.
  const int32_t ab = perf->value[18];
  s->thrust = perf->value[5];
  s->rollRatePerformance = perf->value[6];
  s->emptyWeight = perf->value[7];
  // Types without an afterburner get half the table's fuel: 12000 for the A10A becomes 6000.
  s->fuelCapacity = ab ? perf->value[8] : perf->value[8] / 2;
  s->maximumSpeed = perf->value[9];
  s->stallSpeed = perf->value[10];
  s->liftSpeed = perf->value[11];
  s->controlSpeed = perf->value[12];
  s->sinkLimit = perf->value[13];
  s->loadLimit = perf->value[14];
  s->reserved = perf->value[16];
  s->liftFactor = perf->value[17];
  // Thrust against weight, with half the table's fuel counted in either case but weighed
  // differently: the F16C gives 25000 * 3942 / 18500 = 5327, and the A10A, which takes the second
  // form with its full table value, 29000 * 2464 / 32000 = 2233.
  s->thrustFactor = ab ? int32_t(int64_t(perf->value[5]) * 3942 / (perf->value[7] + perf->value[8] / 2))
                       : int32_t(int64_t(perf->value[5]) * 2464 / (perf->value[7] + perf->value[8]));
  s->chaffCount = 30;
  s->flareCount = 30;
  s->cursorRange = 2184;
  if (ab) s->aircraftFlags |= kAircraftHasAfterburner;
  // Needs the finished rack, since external fuel is part of what the aircraft carries.
  s->fuel = s->fuelCapacity + s->rack.externalFuel;
  s->cursorAzimuth = 0;
  s->cursorElevation = -546;
  s->wantedSpeed = 2531;
  s->radarCursorX = 230;
  s->radarCursorY = 230;

  // Placement.
  Model* m = s->mainModel;
  SetModelPosition(m, s->position);
  // Taken out of the collision grid before it is added again, so that the model is not listed
  // twice.
  if (m->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(m);
  RefileModelInScene(m);
  AddModelToCollisionGrid(1, m);
  SetModelOrientation(m, &s->angles);
  if (s->shadowModel->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(s->shadowModel);
  // The shadow is placed even when shadows are switched off, because its y serves as the ground
  // height below. The setting decides only whether it is filed in the scene.
  s->surfaceKind = int16_t(SetModelPositionOnGround(s->shadowModel, m, s->position));
  if (gSimSettings && gSimSettings->shadows) RefileModelInScene(s->shadowModel);
  if (!SetModelOrientation(s->shadowModel, &s->angles)) return fail();

  const bool airborne = (s->aircraftFlags & kAircraftAirborne) != 0;
  if (!airborne) {
    s->stateFlags |= kAircraftOnTheGround;
    const int32_t ground = s->shadowModel->position.y;
    const int32_t wheel = (s->aircraftFlags & kAircraftGearDown) ? s->wheelHeight : s->bellyHeight;
    s->smoothedGroundHeight = ground;
    if (s->position.y < ground) s->position.y = ground;
    // Sits 100 lower than the wheel height: an SV41 on its gear stands at ground + 670, so the
    // height above ground starts at -100.
    s->position.y = ground + wheel - 100;
    s->heightAboveGround = s->position.y - wheel - ground;
  } else {
    s->smoothedGroundHeight = s->shadowModel->position.y;
    // An airborne start has already cleared the gear flag, so the height is normally measured from
    // the belly.
    const int32_t wheel = (s->aircraftFlags & kAircraftGearDown) ? s->wheelHeight : s->bellyHeight;
    s->heightAboveGround = s->position.y - wheel - s->shadowModel->position.y;
  }
  if (s->speed != 0) {
    // The fine velocity counts in 256ths: speed 2531 becomes 647936 along the nose. It is turned
    // by the final angles, so a heading set after the airborne start is included.
    Vector3 body{0, 0, s->speed * 256};
    InverseRotateVectorScaled(&s->fineVelocity, body, s->angles);
    s->velocity = Vector3{s->fineVelocity.x / 256, s->fineVelocity.y / 256, s->fineVelocity.z / 256};
    s->bodyVelocity = body;
  }
  m->flags |= kModelSeenFromFar;
  unit->flags |= kUnitSeenBeyondRange;
  // Filed a second time because the ground start above changed the height after the first
  // placement.
  SetModelPosition(m, s->position);
  RefileModelInScene(m);
  // A ground start leaves the engines off and the throttle at the zero of the fresh block.
  if (airborne) {
    s->stateFlags |= kAircraftLeftEngineRunning | kAircraftRightEngineRunning;
    unit->flags |= kUnitEnginesRunning;
    s->throttle = 90;
  }
  if (object) *object = m;
  return s;
}

// Creates an SV41 unit, with two special cases. Outside network flights a callsign such as
// "qim:F16C" builds that type instead, and a name without a performance row gives null. When the
// player flies something other than SV41 number 0, that unit receives the built-in command program
// in place of its own.
void* CreateSv41Aircraft(UnitRecord* unit, Model** object) {
  char type[kFlightNameBytes] = "SV41";
  if (!IsNetworkFlight() && CallsignStarts("qim:")) {
    std::snprintf(type, sizeof type, "%s", gSimRecord->callsign + 4);
  }
  if (unit->kind == kSV41 && unit->number == 0 &&
      (RecordUnitNumber() != 0 || RecordKind() != kSV41)) {
    // Clearing the whole buffer first leaves zeros after the 35 template bytes, so nothing of the
    // earlier program remains behind them.
    std::memset(unit->commands, 0, sizeof unit->commands);
    std::memcpy(unit->commands, gPlayerCommandTemplate, sizeof gPlayerCommandTemplate);
    unit->commandPosition = 0;
  }
  AircraftState* s = static_cast<AircraftState*>(CreateAircraft(unit, type, object));
  // This is the reporting wingman bit, so aircraft number 1 is the one that makes the radio
  // reports.
  if (s && unit->number == 1) s->radioFlags |= 0x1;
  return s;
}

// The type name passed here picks both the performance row and the model names. The result is that
// of CreateAircraft, null on failure.
void* CreateF16cAircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "F16C", o); }
void* CreateF14dAircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "F14D", o); }
void* CreateSu27Aircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "SU27", o); }
void* CreateA10aAircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "A10A", o); }
void* CreateF111Aircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "F111", o); }
void* CreateMg27Aircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "MG27", o); }
void* CreateMg23Aircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "MG23", o); }
void* CreateMg33Aircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "MG33", o); }
void* CreateMg21Aircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "MG21", o); }
void* CreateF117Aircraft(UnitRecord* u, Model** o) {
  void* s = CreateAircraft(u, "F117", o);
  // Has to follow CreateAircraft, which sets this flag on every aircraft it finishes.
  if (s) u->flags &= uint16_t(~kUnitSeenBeyondRange);
  return s;
}
void* CreateDrneAircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "DRNE", o); }
void* CreateAwacAircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "AWAC", o); }
void* CreateC5baAircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "C5BA", o); }
void* CreateB52gAircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "B52G", o); }
void* CreateTu20Aircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "TU20", o); }
void* CreateDc10Aircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "DC10", o); }
void* CreateB727Aircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "B727", o); }
void* CreateE2caAircraft(UnitRecord* u, Model** o) { return CreateAircraft(u, "E2CA", o); }
void* CreateB2aaAircraft(UnitRecord* u, Model** o) {
  void* s = CreateAircraft(u, "B2AA", o);
  // Cleared after creation for the same reason as for the F117; the model itself keeps its
  // seen-from-far flag.
  if (s) u->flags &= uint16_t(~kUnitSeenBeyondRange);
  return s;
}
