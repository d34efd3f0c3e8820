// The head-up display's object, the pilot's HUD controls, the flight symbols of every frame and
// the warning receiver's threat list. The weapon cues of the selected store are in
// hud_weapon_cues.cpp.
#include "flight/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "flight/cockpit_display.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/hud_draw.h"
#include "graphics/camera_rigs.h"
#include "graphics/graphics_core.h"
#include "graphics/object_database.h"
#include "graphics/overlay2d.h"
#include "graphics/terrain_query.h"
#include "graphics/vector_shapes.h"
#include "graphics/viewport.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/radar.h"
#include "sim/unit_table.h"

HudPainter gHudPainter = ViewportHudPainter();
int16_t gThreatWarnings[4] = {};

namespace {

constexpr uint16_t kGlassShapeIds[kHudGlassShapes] = {856, 857, 858, 19, 20, 21};
constexpr uint32_t kHudDestroyed = 0x40000;
constexpr uint32_t kWarningReceiverDestroyed = 0x100000;
constexpr int32_t kThreatRange = 21874021;        // 30 nautical miles
constexpr int32_t kLethalRange = 14582681;        // 20 nautical miles
constexpr int32_t kRangeTenthsDivisor = 72913;    // world units per tenth of a nautical mile
constexpr int32_t kSpeedOfSound = 6703;           // world units per step
constexpr int32_t kOneG = 2464;
constexpr uint16_t kThreatUnitFlags = 0x200 | 0x400;

constexpr NumberFieldFormat kSpeedFormat{' ', 4, 0};
constexpr NumberFieldFormat kLowAltitudeFormat{' ', 5, 0};
constexpr NumberFieldFormat kThousandsFormat{' ', 2, 0};
constexpr NumberFieldFormat kHundredsFormat{'0', 3, 0};
constexpr NumberFieldFormat kTenthsFormat{' ', 4, 1};
constexpr NumberFieldFormat kVerticalSpeedFormat{' ', 6, 0};
constexpr NumberFieldFormat kDigitFormat{'0', 1, 0};

HudBox ScaledBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return HudBox{int16_t(ScaleCockpitLength(left)), int16_t(ScaleCockpitLength(top)),
                int16_t(ScaleCockpitLength(right)), int16_t(ScaleCockpitLength(bottom))};
}

HudTextPosition ScaledPosition(int32_t x, int32_t y) {
  return HudTextPosition{int16_t(ScaleCockpitLength(x)), int16_t(ScaleCockpitLength(y))};
}

// The speed and altitude boxes round their texts of n large characters.
HudBox TextBox(const HudObject& h, HudTextPosition at, int32_t n) {
  const int32_t m = std::max(2, h.largeAdvance / 3);
  return HudBox{int16_t(at.x - m), int16_t(at.y + m + h.largeAscent),
                int16_t(at.x + n * h.largeAdvance - 1 + m), int16_t(at.y - m)};
}

Shape* FindOwnShape(ShapeFile* file, uint16_t id) {
  for (int32_t i = 0; i < file->count; ++i)
    if (file->shapes[i].id == id) return &file->shapes[i];
  return nullptr;
}

// Range in tenths of a nautical mile as the HUD shows it: 999 when it does not fit.
int32_t RangeTenths(int32_t range) {
  const int32_t tenths = range / kRangeTenthsDivisor;
  return tenths > 999 || tenths < 0 ? 999 : tenths;
}

}  // namespace

HudPainter ViewportHudPainter() {
  return HudPainter{DrawViewportText, DrawViewportTextClipped, DrawViewportTextInClip,
                    DrawViewportLine, DrawViewportScanLine,    ScanLine,
                    DrawRectOutline,  PlotPoint};
}

HudObject* CreateHud() {
  const FlightSettings* s = gFlightSettings;
  if (s == nullptr || gMainViewport == nullptr) return nullptr;
  auto* h = static_cast<HudObject*>(AllocZeroed(int32_t(sizeof(HudObject))));
  if (h == nullptr) return nullptr;
  const int32_t width = s->displayWidth, height = s->displayHeight;
  h->glassShapes = LoadShapeFile("GLASS", width, 1024, width / 2, height / 2 - s->panelHeight);
  if (h->glassShapes == nullptr) {
    FreeBlock(h);
    return nullptr;
  }
  for (int32_t i = 0; i < kHudGlassShapes; ++i)
    h->glassShape[i] = FindOwnShape(h->glassShapes, kGlassShapeIds[i]);

  h->colour = gHudColour != 0 ? gHudColour : 252;
  h->k1 = ScaleCockpitLength(-34);
  h->k2 = ScaleCockpitLength(67);
  h->smallFont = s->largeInstruments != 0 ? 1 : 0;
  h->largeFont = h->smallFont + 1;
  h->smallAdvance3 = GetViewportFontAdvance(h->smallFont) * 3;
  h->smallAdvance3Half = h->smallAdvance3 / 2;
  h->largeAdvance = GetViewportFontAdvance(h->largeFont);
  h->largeAscent = GetViewportFontAscent(h->largeFont);
  h->nextLabelOffset = h->k2 - h->smallAdvance3Half;
  h->tickWrap = h->k2 - h->k1;
  h->breakX = width * 30 / 640;
  h->circleRadius = ScaleCockpitLength(108);

  int32_t left = ScaleCockpitLength(-148), top = ScaleCockpitLength(160);
  int32_t right = ScaleCockpitLength(148), bottom = ScaleCockpitLength(-180);
  ViewportToScreen(gMainViewport, left, top);
  ViewportToScreen(gMainViewport, right, bottom);
  h->screenBox = HudBox{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};

  h->markerLimits = ScaledBox(-90, 90, 90, -170);
  h->cueClip = ScaledBox(-100, 86, 103, -190);
  h->tapeBox = ScaledBox(-60, 85, 58, 75);
  h->targetOffsets = ScaledBox(-9, 11, 10, -8);
  h->ladderBox = ScaledBox(-48, 64, 48, 172);
  h->funnelRadius = width == 1024 ? 22 : 13;
  static constexpr int32_t kThreatRadii[4] = {120, 50, 75, 100};
  for (int32_t i = 0; i < 4; ++i) h->threatRadii[i] = ScaleCockpitLength(kThreatRadii[i]);

  h->speed = ScaledPosition(-113, -11);
  h->altitude = ScaledPosition(66, -11);
  // The weapon label is centred on its three large characters: its x is not scaled.
  h->weaponLabel = HudTextPosition{int16_t(-(h->largeAdvance * 3 / 2)),
                                   int16_t(ScaleCockpitLength(-122))};
  h->angleOfAttack = ScaledPosition(-122, -60);
  h->mach = ScaledPosition(-122, -75);
  h->g = ScaledPosition(-122, -90);
  h->inRange = ScaledPosition(76, -34);
  h->seeker = ScaledPosition(76, -46);
  h->mode = ScaledPosition(76, -58);
  h->mode2 = ScaledPosition(76, -70);
  h->radarMessage = ScaledPosition(76, -82);
  h->navigationMode = ScaledPosition(66, -94);
  h->noseWheel = ScaledPosition(76, -106);
  h->steering = ScaledPosition(56, -118);
  h->speedBox = TextBox(*h, h->speed, 4);
  h->altitudeBox = TextBox(*h, h->altitude, 5);

  SetViewportClip(gMainViewport, h->cueClip.left, h->cueClip.top, h->cueClip.right,
                  h->cueClip.bottom);
  return h;
}

void FreeHud(HudObject* hud) {
  if (hud == nullptr) return;
  FreeShapeFile(hud->glassShapes);
  FreeBlock(hud);
}

int32_t NextHudColour(int32_t colour) {
  switch (colour) {
    case 243: return 242;
    case 244: return 243;
    case 245: return 244;
    case 250: return 245;
    case 251: return 250;
    case 252: return 251;
    case 253: return 252;
    case 254: return 253;
    default: return 254;
  }
}

void ControlHud(int32_t action) {
  HudObject* h = gCockpit.hud;
  if (h == nullptr) return;
  switch (action) {
    case 1: h->radarAltitude ^= 1; return;
    case 2: h->colour = -h->colour; return;
    case 4: h->declutter ^= 1; return;
    default:
      h->colour = NextHudColour(h->colour);
      // A replay plays the recorded pilot's colour steps: they change what it shows, not the
      // colour the watching pilot keeps in the settings.
      if (gFlightSettings == nullptr || gFlightSettings->runMode != 1) gHudColour = h->colour;
      return;
  }
}

void ClampHudPoint(HudPoint* point, const HudBox& box) {
  point->x = std::clamp<int32_t>(point->x, box.left, box.right);
  point->y = std::clamp<int32_t>(point->y, box.bottom, box.top);
}

void ClipHudPointToRect(HudPoint* point, const HudBox& box) {
  auto pull = [](int32_t& along, int32_t& across, int32_t side) {
    if (along == 0) return;
    across = int32_t(int64_t(across) * side / along);
    along = side;
  };
  if (point->x > box.right) pull(point->x, point->y, box.right);
  else if (point->x < box.left) pull(point->x, point->y, box.left);
  if (point->y > box.top) pull(point->y, point->x, box.top);
  else if (point->y < box.bottom) pull(point->y, point->x, box.bottom);
}

void RotateHudPoint(HudPoint* point, int32_t cosine, int32_t sine) {
  const int64_t x = point->x, y = point->y;
  point->x = int32_t((x * cosine + y * sine) >> 14);
  point->y = int32_t((y * cosine - x * sine) >> 14);
}

const char* PitchLadderLabel(int32_t index) {
  // One entry per 5 degrees of the ladder's angle, two before the first for the rungs below it.
  static const char* const kLabels[75] = {
      "-5", "0",
      "5", "10", "15", "20", "25", "30", "35", "40", "45", "50", "55", "60", "65", "70", "75",
      "80", "85", "90", "85", "80", "75", "70", "65", "60", "55", "50", "45", "40", "35", "30",
      "25", "20", "15", "10", "5", "0",
      "-5", "-10", "-15", "-20", "-25", "-30", "-35", "-40", "-45", "-50", "-55", "-60", "-65",
      "-70", "-75", "-80", "-85", "-90", "-85", "-80", "-75", "-70", "-65", "-60", "-55", "-50",
      "-45", "-40", "-35", "-30", "-25", "-20", "-15", "-10", "-5", "0", "-5"};
  return kLabels[std::clamp(index, -2, 72) + 2];
}

int32_t BuildThreatList(ThreatEntry* entries, int32_t textRadius, int32_t closeRadius,
                        int32_t lethalRadius, int32_t otherRadius) {
  for (int16_t& w : gThreatWarnings) w = 0;
  const AircraftState* p = gPlayerAircraft;
  if (p == nullptr || p->unit == nullptr) return 0;
  // Radar-emitting units of the other side.
  const uint16_t mask =
      uint16_t((~p->unit->flags & (kUnitFriendly | kUnitEnemy)) | kUnitRadarEmitting);
  int16_t cursor = kUnitTableRecords;
  int32_t count = 0;
  while (count < kMaxThreats) {
    Model* object = FindNextUnitWithFlags(&cursor, mask);
    if (object == nullptr) break;
    if (object == p->mainModel || (object->flags & kModelInactive) || object->unit == nullptr) {
      continue;
    }
    const int32_t dx = object->position.x - p->position.x;
    const int32_t dz = object->position.z - p->position.z;
    const int64_t distance = std::max(std::abs(int64_t(dx)), std::abs(int64_t(dz)));
    if (distance >= kThreatRange) continue;
    if (IsSegmentBlockedByTerrain(p->position, object->position)) continue;

    ThreatEntry& e = entries[count++];
    e.object = object;
    e.symbol[0] = GetThreatSymbol(object);
    e.symbol[1] = '\0';
    // The flags are read, never cleared: the simulation owns them and keeps them current.
    e.unitFlags = int16_t(object->unit->flags);
    if (e.unitFlags & kThreatUnitFlags) e.kind = 'C';
    else if (distance < kLethalRange && e.unitFlags != 0) e.kind = 'L';
    else e.kind = 'N';

    int16_t value = -1;
    if (e.unitFlags & kUnitMissileAtPlayer) value = int16_t(gSimStep & 8);
    else if (e.unitFlags & kUnitTracksPlayer) value = 1;
    if (value >= 0) {
      switch (e.symbol[0]) {
        case 'I': case 'P': gThreatWarnings[0] = value; break;
        case 'C': gThreatWarnings[1] = value; break;
        case '6': gThreatWarnings[1] = value; gThreatWarnings[2] = value; break;
        case '2': case '3': case '8': gThreatWarnings[2] = value; break;
        case 'A': gThreatWarnings[3] = value; break;
        default: break;
      }
    }

    const int32_t bearing = uint16_t(uint32_t(FixedAtan2(dx >> 12, dz >> 12)) - p->angles.heading);
    const int32_t s = FixedSin(bearing), c = FixedCos(bearing);
    const int32_t radius = e.kind == 'C' ? closeRadius : e.kind == 'L' ? lethalRadius : otherRadius;
    e.textX = (s * textRadius) >> 14;
    e.textY = (c * textRadius) >> 14;
    e.lineX = (s * radius) >> 14;
    e.lineY = (c * radius) >> 14;
  }
  return count;
}

namespace hud {

void Clearance::Add(const HudBox& box) {
  if (count < kRoom) boxes[count++] = box;
}

// Boxes of whole pixels: they touch when they share one.
bool Clearance::Touches(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
  for (int32_t i = 0; i < count; ++i) {
    const HudBox& b = boxes[i];
    if (left <= b.right && right >= b.left && top >= b.bottom && bottom <= b.top) {
      return true;
    }
  }
  return false;
}

void Text(const HudFrame& f, int32_t x, int32_t y, const char* text, int32_t font) {
  gHudPainter.text(f.vp, x, y, text, f.colour, font);
}

void FixedText(const HudFrame& f, int32_t x, int32_t y, const char* text, int32_t font) {
  gHudPainter.text(f.vp, x, y, text, f.colour, font);
  int32_t left, top, right, bottom;
  if (f.clearance != nullptr && GetViewportInkBox(font, x, y, text, &left, &top, &right, &bottom)) {
    f.clearance->Add(HudBox{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)});
  }
}

bool Blinking() { return (gSimStep & 8) != 0; }
bool FastBlinking() { return (gSimStep & 4) != 0; }

bool Project(Vector3 world, HudPoint* out) {
  Vector3 s{};
  const bool front = ProjectToCamera(0, &s, world);
  *out = front ? HudPoint{s.x, s.y, s.z} : HudPoint{0, 0, std::min(s.z, 0)};
  return front;
}

bool ProjectRaw(Vector3 cameraRelative, HudPoint* out) {
  Vector3 s{};
  const bool front = ProjectToCameraRaw(0, &s, cameraRelative);
  *out = front ? HudPoint{s.x, s.y, s.z} : HudPoint{0, 0, std::min(s.z, 0)};
  return front;
}

bool StrictlyInside(const HudPoint& p, const HudBox& box) {
  return p.x > box.left && p.x < box.right && p.y < box.top && p.y > box.bottom;
}

bool ShownInBox(const HudObject& h, HudPoint* p) {
  if (StrictlyInside(*p, h.cueClip)) return true;
  if (!Blinking()) return false;
  ClampHudPoint(p, h.cueClip);
  return true;
}

void Number(char* out, const NumberFieldFormat& format, int32_t value) {
  FormatNumberField(out, format, value);
}

}  // namespace hud

namespace {

using hud::HudFrame;

// Flight path marker: where the aircraft is going, from its velocity, in the forward view.
HudPoint FlightPathMarker(const HudObject& h, const AircraftState& p) {
  HudPoint fpm{0, 0, 0};
  const bool rolling = (p.aircraftFlags & kAircraftAirborne) == 0 && p.speed < 810;
  if (!rolling && gCockpitViewState == 0) {
    // The fine velocity points the same way and keeps its precision at low speed.
    hud::ProjectRaw(p.fineVelocity, &fpm);
  }
  ClampHudPoint(&fpm, h.markerLimits);
  return fpm;
}

// The heading tape's labels and ticks are one element: what they cover together is kept clear
// as one band above the base line. The caret and the steering mark hang below it, each kept
// clear on its own.
struct TapeBand {
  const HudFrame& f;
  bool any = false;
  HudBox box{};
  void Text(int32_t x, int32_t y, const char* text, int32_t font) {
    hud::Text(f, x, y, text, font);
    int32_t left, top, right, bottom;
    if (!GetViewportInkBox(font, x, y, text, &left, &top, &right, &bottom)) return;
    if (!any) {
      box = HudBox{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
      any = true;
      return;
    }
    box = HudBox{std::min<int16_t>(box.left, int16_t(left)), std::max<int16_t>(box.top, int16_t(top)),
                 std::max<int16_t>(box.right, int16_t(right)),
                 std::min<int16_t>(box.bottom, int16_t(bottom))};
  }
  // A mark's strokes are what it covers: its glyph hangs below the base line, clear of the
  // labels' cells above it.
  void Mark(int32_t x, int32_t y, const char* text, int32_t font) {
    hud::FixedText(f, x, y, text, font);
  }
};

void HeadingTape(TapeBand& band, const AircraftState& p) {
  const HudObject& h = *band.f.hud;
  const uint16_t heading = p.angles.heading;
  const int32_t y = h.tapeBox.bottom;
  const int32_t x0 = ((heading >> 1) % 910) * h.k1 / 455;
  const int32_t i = heading / 1820;
  char label[4];
  band.Mark(0, y, "^", h.smallFont);
  hud::Number(label, kHundredsFormat, i * 10);
  band.Text(x0 - h.smallAdvance3Half, y, label, h.smallFont);
  hud::Number(label, kHundredsFormat, ((i + 1) % 36) * 10);
  band.Text(x0 + h.nextLabelOffset, y, label, h.smallFont);
  band.Text(x0 - h.k1, y, "'", h.largeFont);
  band.Text(x0 < h.k1 ? x0 + h.tickWrap : x0 + h.k1, y, "'", h.largeFont);
}

void SteeringMark(TapeBand& band, const AircraftState& p) {
  const HudObject& h = *band.f.hud;
  int32_t bearing;
  if (p.stateFlags & kAircraftTargetDesignated) {
    bearing = FixedAtan2(p.targetPoint.x - p.position.x, p.targetPoint.z - p.position.z);
  } else if (p.nav.steerByWaypoint == 1) {
    bearing = p.nav.waypointBearing;
  } else {
    bearing = p.nav.stationBearing;
  }
  const int32_t x = std::clamp<int32_t>(AngleDelta(p.angles.heading, bearing) * h.k1 / 910,
                                        h.tapeBox.left, h.tapeBox.right);
  band.Mark(x, h.tapeBox.bottom, "|", h.largeFont);
}

void SpeedAndAltitude(const HudFrame& f, const AircraftState& p) {
  const HudObject& h = *f.hud;
  char text[8];
  int32_t divisor = p.position.y / 18000 + 256;
  if (divisor == 0) divisor = 1;
  hud::Number(text, kSpeedFormat, int32_t(int64_t(p.speed) * 25 / divisor));
  hud::FixedText(f, h.speed.x, h.speed.y, text, h.largeFont);

  int32_t height = p.position.y;
  if (h.radarAltitude != 0) {
    height = p.heightAboveGround;
    hud::FixedText(f, h.altitudeBox.right + 1, h.altitude.y, "R", h.smallFont);
  }
  const int32_t feet = height / 120;
  if (feet < 1000) {
    hud::Number(text, kLowAltitudeFormat, feet);
    hud::FixedText(f, h.altitude.x - 2, h.altitude.y, text, h.largeFont);
  } else {
    hud::Number(text, kThousandsFormat, feet / 1000);
    hud::FixedText(f, h.altitude.x, h.altitude.y, text, h.largeFont);
    hud::Number(text, kHundredsFormat, feet % 1000);
    hud::FixedText(f, h.altitude.x + h.smallAdvance3 - 2, h.altitude.y, text, h.smallFont);
  }
}

bool GearDown(const AircraftState& p) { return (p.aircraftFlags & kAircraftGearDown) != 0; }
bool OnApproachAngle(int32_t aoa) { return aoa >= 1255 && aoa <= 1692; }

// "<letter> <tenths>" as the HUD writes angle of attack, Mach and g.
void TenthsText(const HudFrame& f, HudTextPosition at, char letter, int32_t tenths) {
  char text[8] = {letter, ' '};
  hud::Number(text + 2, kTenthsFormat, tenths);
  hud::FixedText(f, at.x, at.y, text, f.hud->smallFont);
}

// Cuts the segment at the height `ceiling` and keeps what lies below; false when nothing does.
bool KeepBelow(int32_t ceiling, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  if (*y1 > ceiling && *y2 > ceiling) return false;
  if (*y1 > ceiling) {
    *x1 = *x2 + (*x1 - *x2) * (ceiling - *y2) / (*y1 - *y2);
    *y1 = ceiling;
  } else if (*y2 > ceiling) {
    *x2 = *x1 + (*x2 - *x1) * (ceiling - *y1) / (*y2 - *y1);
    *y2 = ceiling;
  }
  return true;
}

using LineDrawer = void (*)(Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t colour);

// The pixels a line must keep free of: the box's own and those round it.
bool WithinReach(const HudBox& b, int32_t x, int32_t y) {
  return x >= b.left - 1 && x <= b.right + 1 && y >= b.bottom - 1 && y <= b.top + 1;
}

// Draws the parts of a segment that stay out of the frame's fixed elements: what would run
// into a box of the clearance is cut away, so that a line stops a pixel short of what it would
// cross and the element stays whole.
void DrawClearLine(const HudFrame& f, LineDrawer draw, int32_t x1, int32_t y1, int32_t x2,
                   int32_t y2) {
  struct Piece {
    double t0, t1;
    int32_t box;  // the first box still to cut it against
  };
  const hud::Clearance* c = f.clearance;
  const int32_t boxes = c != nullptr ? c->count : 0;
  Piece stack[2 * hud::Clearance::kRoom + 2];
  int32_t n = 0;
  stack[n++] = Piece{0.0, 1.0, 0};
  const double dx = x2 - x1, dy = y2 - y1;
  const double length = std::max(std::abs(dx), std::abs(dy));
  auto at = [&](double t, int32_t* x, int32_t* y) {
    *x = int32_t(std::lround(x1 + dx * t));
    *y = int32_t(std::lround(y1 + dy * t));
  };
  while (n > 0) {
    Piece piece = stack[--n];
    bool cut = false;
    for (int32_t k = piece.box; k < boxes && !cut; ++k) {
      const HudBox& b = c->boxes[k];
      // The part of the piece within reach of the box (Liang and Barsky).
      double lo = piece.t0, hi = piece.t1;
      const double ps[4] = {-dx, dx, -dy, dy};
      const double qs[4] = {x1 - (b.left - 1.5), (b.right + 1.5) - x1, y1 - (b.bottom - 1.5),
                            (b.top + 1.5) - y1};
      bool outside = false;
      for (int32_t e = 0; e < 4 && !outside; ++e) {
        if (ps[e] == 0) {
          outside = qs[e] < 0;
        } else {
          const double t = qs[e] / ps[e];
          if (ps[e] < 0) lo = std::max(lo, t);
          else hi = std::min(hi, t);
        }
      }
      if (outside || lo >= hi) continue;
      cut = true;
      if (lo > piece.t0) stack[n++] = Piece{piece.t0, lo, k + 1};
      if (hi < piece.t1) stack[n++] = Piece{hi, piece.t1, k + 1};
    }
    if (cut) continue;
    // An end made by a cut is drawn back a pixel at a time while it still rounds into the
    // reach of a box.
    auto clear = [&](double t) {
      int32_t x, y;
      at(t, &x, &y);
      for (int32_t k = 0; k < boxes; ++k)
        if (WithinReach(c->boxes[k], x, y)) return false;
      return true;
    };
    const double step = length > 0 ? 1.0 / length : 1.0;
    double t0 = piece.t0, t1 = piece.t1;
    if (t0 > 0.0) {
      while (t0 < t1 && !clear(t0)) t0 += step;
    }
    if (t1 < 1.0) {
      while (t1 > t0 && !clear(t1)) t1 -= step;
    }
    if (t0 > t1 || (piece.t0 > 0.0 && !clear(t0)) || (piece.t1 < 1.0 && !clear(t1))) continue;
    int32_t ax, ay, bx, by;
    at(t0, &ax, &ay);
    at(t1, &bx, &by);
    draw(f.vp, ax, ay, bx, by, f.colour);
  }
}

// The ladder keeps clear of the heading tape above it and of the boxes and texts that keep
// their places. On the smaller displays the rungs reach all of them (in level flight the +5
// rung lies on the tape's base line, the horizon runs through the speed and altitude boxes, in
// a climb the labels run into the altitude box or the steering range): the rungs are cut below
// the tape's base line and where they would cross a fixed element, and a label that would
// touch one is left out, so that every element keeps its place and stays legible.
void PitchLadder(const HudFrame& f, const AircraftState& p, const HudPoint& fpm) {
  const HudObject& h = *f.hud;
  const int32_t ceiling = h.tapeBox.bottom - 1;
  auto label = [&](int32_t x, int32_t y, const char* text) {
    int32_t left, top, right, bottom;
    if (!GetViewportTextBox(h.smallFont, x, y, text, &left, &top, &right, &bottom)) return;
    if (top > ceiling || (f.clearance != nullptr && f.clearance->Touches(left, top, right, bottom))) {
      return;
    }
    gHudPainter.textInClip(f.vp, x, y, text, f.colour, h.smallFont);
  };
  const uint16_t q = uint16_t(p.angles.pitch + 455);
  const int32_t i = q / 910;
  const int32_t d = (int32_t(q % 910) - 455) * h.k1 / 455;
  const int32_t roll = -int32_t(int16_t(p.angles.roll));
  const int32_t s = FixedSin(roll), c = FixedCos(roll);
  const int32_t g = h.ladderBox.right;
  auto along = [](int32_t component, int32_t length) { return (component * length) >> 14; };
  const int32_t r0x = fpm.x + along(s, d), r0y = fpm.y + along(c, d);
  const int32_t ux = along(c, g), uy = along(-s, g);
  for (int32_t rung = 0; rung < 3; ++rung) {
    const int32_t offset = (1 - rung) * h.k2;
    const int32_t cx = r0x + along(s, offset), cy = r0y + along(c, offset);
    const int32_t ax = cx + ux, ay = cy + uy;  // the + g u end
    const int32_t bx = cx - ux, by = cy - uy;
    const int32_t thirdX = (bx - ax) / 3, thirdY = (by - ay) / 3;
    const int32_t tx = thirdX / 4, ty = thirdY / 4;
    const char* value = PitchLadderLabel(i - rung);
    auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
      if (KeepBelow(ceiling, &x1, &y1, &x2, &y2)) DrawClearLine(f, gHudPainter.scanLine, x1, y1, x2, y2);
    };
    if (value[0] == '-') {
      // Dashed, with the ticks towards the horizon.
      line(ax, ay, ax + tx, ay + ty);
      line(ax + thirdX, ay + thirdY, ax + thirdX - tx, ay + thirdY - ty);
      line(ax, ay, ax + ty, ay - tx);
      line(bx, by, bx - tx, by - ty);
      line(bx - thirdX, by - thirdY, bx - thirdX + tx, by - thirdY + ty);
      line(bx, by, bx + ty, by - tx);
    } else if (value[0] == '0') {
      const int32_t longer = GearDown(p) ? 2 : 1;
      const int32_t oax = ax - longer * thirdX, oay = ay - longer * thirdY;
      const int32_t obx = bx + longer * thirdX, oby = by + longer * thirdY;
      line(oax, oay, ax + thirdX, ay + thirdY);
      line(bx - thirdX, by - thirdY, obx, oby);
      line(oax, oay, oax - ty, oay + tx);
      line(obx, oby, obx - ty, oby + tx);
    } else {
      line(ax, ay, ax + thirdX, ay + thirdY);
      line(bx - thirdX, by - thirdY, bx, by);
      line(ax, ay, ax - ty, ay + tx);
      line(bx, by, bx - ty, by + tx);
    }
    if (value[0] == '0') continue;
    const char* degrees = value[0] == '-' ? value + 1 : value;
    char right[4];
    std::snprintf(right, sizeof right, "%3s", degrees);
    label(ax + 2, ay, degrees);
    label(bx - h.smallAdvance3, by, right);
  }
}

void DrawHudThreats(const HudFrame& f, const AircraftState& p) {
  const HudObject& h = *f.hud;
  if (p.damage & kWarningReceiverDestroyed) return;
  ThreatEntry threats[kMaxThreats];
  const int32_t n = BuildThreatList(threats, h.threatRadii[0], h.threatRadii[1],
                                    h.threatRadii[2], h.threatRadii[3]);
  for (int32_t i = 0; i < n; ++i) {
    ThreatEntry& e = threats[i];
    if (e.kind == 'C' && (e.unitFlags & kUnitMissileAtPlayer) && hud::FastBlinking()) continue;
    // Round the display's centre below the boresight the ring of symbols reaches the heading
    // tape and the boxes on the smaller displays: a symbol that would touch a fixed element is
    // left out and its line is cut there, so the bearing still shows.
    const int32_t x = e.textX - 2, y = e.textY + h.k1 - 3;
    int32_t left, top, right, bottom;
    const bool measured = GetViewportInkBox(h.smallFont, x, y, e.symbol, &left, &top, &right, &bottom);
    if (!measured || f.clearance == nullptr || !f.clearance->Touches(left, top, right, bottom)) {
      gHudPainter.textClipped(f.vp, x, y, e.symbol, f.colour, h.smallFont);
    }
    e.textX -= e.textX >> 4;
    e.textY -= e.textY >> 4;
    DrawClearLine(f, gHudPainter.line, e.textX, e.textY + h.k1, e.lineX, e.lineY + h.k1);
  }
}

void LockedTarget(const HudFrame& f, const AircraftState& p) {
  HudObject& h = *f.hud;
  const Model* t = p.radar.lockedTarget;
  if (t == nullptr) return;
  hud::Project(t->position, &h.target);
  ClipHudPointToRect(&h.target, h.cueClip);
  h.targetBox = HudBox{int16_t(h.target.x + h.targetOffsets.left),
                       int16_t(h.target.y + h.targetOffsets.top),
                       int16_t(h.target.x + h.targetOffsets.right),
                       int16_t(h.target.y + h.targetOffsets.bottom)};
  if ((h.target.depth > 0 && hud::StrictlyInside(h.target, h.cueClip)) || hud::Blinking()) {
    gHudPainter.rectOutline(f.vp, h.targetBox.left, h.targetBox.top, h.targetBox.right,
                            h.targetBox.bottom, f.colour);
  }
}

void DesignatedPoint(const HudFrame& f, const AircraftState& p) {
  const HudObject& h = *f.hud;
  if (!(p.stateFlags & kAircraftTargetDesignated)) return;
  HudPoint d;
  hud::Project(p.targetPoint, &d);
  if (d.depth > 0 && hud::StrictlyInside(d, h.cueClip)) {
    hud::Text(f, d.x, d.y, "d", h.largeFont);
  } else if (d.depth > 12000 && hud::Blinking()) {
    ClampHudPoint(&d, h.cueClip);
    hud::Text(f, d.x, d.y, "d", h.largeFont);
  }
}

void NavigationTexts(const HudFrame& f, const AircraftState& p) {
  const HudObject& h = *f.hud;
  const NavBlock& nav = p.nav;
  const char* mode = nullptr;
  if (nav.approachCoupling == 0) {
    if (nav.engagedMode == 6) mode = "CPL HDG";
  } else if (nav.coupledStation == nullptr) {
    mode = "TILT";
  } else if (nav.engagedMode == 6) {
    mode = "CPL P/R";
  } else if (nav.coupledStation->name[0] == 'C') {
    mode = "ACL RDY";
  }
  if (mode != nullptr) hud::FixedText(f, h.navigationMode.x, h.navigationMode.y, mode, h.smallFont);

  if ((p.aircraftFlags & kAircraftAirborne) == 0 && p.speed < 1012) {
    hud::FixedText(f, h.noseWheel.x, h.noseWheel.y, p.speed < 202 ? "NWS HI" : "NWS", h.smallFont);
  }

  char text[16];
  const int16_t weaponMode = p.rack.weaponMode;
  if (p.stateFlags & kAircraftTargetDesignated) {
    hud::Number(text, kTenthsFormat, RangeTenths(p.targetRange));
    std::strcat(text, " TGT");
  } else if (weaponMode == kWeaponModeNone || weaponMode == kWeaponModeJettison) {
    if (nav.coupledStation != nullptr || nav.steerByWaypoint == 0) {
      hud::Number(text, kTenthsFormat, RangeTenths(nav.stationDistance));
      const size_t n = std::strlen(text);
      text[n] = ' ';
      std::memcpy(text + n + 1, nav.identifier, 3);
      text[n + 4] = '\0';
    } else {
      hud::Number(text, kTenthsFormat, RangeTenths(nav.waypointDistance));
      std::strcat(text, " W");
      hud::Number(text + std::strlen(text), kDigitFormat, nav.selectedWaypoint);
    }
  } else {
    return;
  }
  hud::FixedText(f, h.steering.x, h.steering.y, text, h.smallFont);
}

void BankScale(const HudFrame& f, const AircraftState& p) {
  const HudObject& h = *f.hud;
  const int32_t rb = int32_t(h.k1 * 49 / 10);
  static constexpr int32_t kTicks[9] = {-8190, -5460, -2730, -910, 0, 910, 2730, 5460, 8190};
  for (int32_t a : kTicks) {
    const int32_t x = (FixedSin(a) * rb) >> 14, y = (FixedCos(a) * rb) >> 14;
    const int32_t part = (a == 910 || a == -910) ? 64 : 32;
    // On the smaller displays the outer ticks reach the texts beside the scale (the steering
    // range): they keep clear of them as the ladder does.
    DrawClearLine(f, gHudPainter.rasterLine, x, y, x + x / part, y + y / part);
  }
  const int32_t b = std::clamp<int32_t>(-int32_t(int16_t(p.angles.roll)), -8190, 8190);
  HudPoint corners[3] = {{0, rb - 1, 0}, {-4, rb + 3, 0}, {4, rb + 3, 0}};
  for (HudPoint& c : corners) RotateHudPoint(&c, FixedCos(b), FixedSin(b));
  // The pointer is one small symbol: at a steep bank it reaches those texts too, and a part of
  // it would read as a stroke of them, so it is left out whole there.
  int32_t left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
  for (const HudPoint& c : corners) {
    left = std::min(left, c.x);
    right = std::max(right, c.x);
    top = std::max(top, c.y);
    bottom = std::min(bottom, c.y);
  }
  if (f.clearance != nullptr && f.clearance->Touches(left - 1, top + 1, right + 1, bottom - 1)) return;
  for (int32_t i = 0; i < 3; ++i) {
    const HudPoint& a = corners[i];
    const HudPoint& z = corners[(i + 1) % 3];
    gHudPainter.rasterLine(f.vp, a.x, a.y, z.x, z.y, f.colour);
  }
}

void VerticalSpeed(const HudFrame& f, const AircraftState& p) {
  const HudObject& h = *f.hud;
  char text[8];
  const int32_t fpm = std::clamp<int32_t>(p.velocity.y * 10, -99999, 99999);
  hud::Number(text, kVerticalSpeedFormat, fpm);
  hud::FixedText(f, h.altitudeBox.left, h.altitudeBox.top + 2, text, h.smallFont);
}

void ApproachSymbols(const HudFrame& f, const AircraftState& p, const HudPoint& fpm) {
  const HudObject& h = *f.hud;
  const int32_t b = h.targetOffsets.right;
  auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    gHudPainter.scanLine(f.vp, x1, y1, x2, y2, f.colour);
  };
  if (GearDown(p)) {
    const int32_t a = std::clamp<int32_t>(p.angleOfAttack, -3640, 5460);
    const int32_t o = 2 * b - ((a - 1255) * 2 * b * 2) / 437;
    const int32_t x = fpm.x - 2 * b, tick = 2 * b / 4;
    line(x, fpm.y + o + 2 * b, x, fpm.y + o - 2 * b);
    for (int32_t y : {fpm.y + o + 2 * b, fpm.y + o - 2 * b, fpm.y + o}) line(x, y, x + tick, y);
  }
  const NavBlock& nav = p.nav;
  if (nav.approachCoupling != 0 && nav.coupledStation != nullptr) {
    const int32_t half = ScaleCockpitLength(21);
    const int32_t top = h.markerLimits.top, bottom = h.markerLimits.bottom;
    const int32_t y1 = std::clamp<int32_t>(
        int32_t((int64_t(nav.glideDeviation) * h.markerLimits.bottom) >> 13) + fpm.y, bottom, top);
    gHudPainter.line(f.vp, -half, y1, half, y1, f.colour);
    const int32_t x2 = std::clamp<int32_t>(
        int32_t((int64_t(ScaleCockpitLength(-100)) * nav.localizerDeviation) >> 13),
        h.markerLimits.left, h.markerLimits.right);
    const int32_t y2 = std::clamp<int32_t>(fpm.y, bottom, top);
    gHudPainter.line(f.vp, x2, y2 - half, x2, y2 + half, f.colour);
  }
}

void QueueHudBox(const HudObject& h) {
  const OverlayRect r{2, h.screenBox.left, h.screenBox.top, h.screenBox.right, h.screenBox.bottom};
  AddOverlayRect(&r, 2);
}

}  // namespace

void DrawHud() {
  HudObject* h = gCockpit.hud;
  const AircraftState* player = gPlayerAircraft;
  if (h == nullptr || player == nullptr || gMainViewport == nullptr) return;
  const AircraftState& p = *player;
  if ((p.damage & kHudDestroyed) || h->colour < 0) {
    if (!gCockpitFirstFrame) QueueHudBox(*h);
    return;
  }
  // The elements that keep their places are drawn first, each noting what it covers; the
  // pitch ladder and the threats, which move over them, come last and keep clear of them. The
  // whole display is one colour, so the order changes nothing else.
  hud::Clearance clearance;
  const HudFrame f{h, gMainViewport, h->colour, &clearance};
  const HudPoint fpm = FlightPathMarker(*h, p);
  TapeBand tape{f};
  HeadingTape(tape, p);
  SteeringMark(tape, p);
  if (tape.any) clearance.Add(tape.box);
  SpeedAndAltitude(f, p);
  if (!(GearDown(p) && OnApproachAngle(p.angleOfAttack))) {
    TenthsText(f, h->angleOfAttack, 'a', p.angleOfAttack * 10 / 182);
  }
  if (GearDown(p)) hud::Text(f, 0, 0, "w", h->largeFont);
  const bool pinned = fpm.x == h->markerLimits.left || fpm.x == h->markerLimits.right ||
                      fpm.y == h->markerLimits.top || fpm.y == h->markerLimits.bottom;
  if (!pinned || hud::FastBlinking()) hud::Text(f, fpm.x, fpm.y, "v", h->largeFont);
  if (h->declutter == 0) {
    gHudPainter.rectOutline(f.vp, h->speedBox.left, h->speedBox.top, h->speedBox.right,
                            h->speedBox.bottom, f.colour);
    gHudPainter.rectOutline(f.vp, h->altitudeBox.left, h->altitudeBox.top, h->altitudeBox.right,
                            h->altitudeBox.bottom, f.colour);
    clearance.Add(h->speedBox);
    clearance.Add(h->altitudeBox);
    if (!GearDown(p)) {
      TenthsText(f, h->mach, 'M', int32_t(int64_t(p.speed) * 10 / kSpeedOfSound));
      TenthsText(f, h->g, 'G', int32_t(int64_t(p.lift) * 10 / kOneG));
    }
  }
  LockedTarget(f, p);
  DesignatedPoint(f, p);
  NavigationTexts(f, p);
  if (const char* message = RadarMessageText(p.radar)) {
    hud::FixedText(f, h->radarMessage.x, h->radarMessage.y, message, h->smallFont);
  }
  if (!DrawHudWeaponCues(f, p, fpm)) {
    if (h->declutter == 0) BankScale(f, p);
    VerticalSpeed(f, p);
    ApproachSymbols(f, p, fpm);
  }
  PitchLadder(f, p, fpm);
  if (h->declutter == 0) DrawHudThreats(f, p);
  if (!gCockpitFirstFrame) QueueHudBox(*h);
}
