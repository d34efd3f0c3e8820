/*
 * Runs an aircraft's radar: its settings, its search for contacts, its locks and the limits of
 * what it can detect. The setters store raw values in RadarState and then call UpdateRadarScan,
 * which wraps them and derives range, scan size, frame length and labels. RadarSweep looks at one
 * unit at most per call and writes it into the frame being filled, while the lock functions read
 * the last completed frame. A lock outlives a frame only if nextLock was set again during it. Code
 * that changes a mode or an index must therefore finish with UpdateRadarScan.
 */
#include "sim/radar.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/object_database.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/flight_context.h"
#include "sim/unit_table.h"
#include "sim/ground_units.h"

namespace {

// About 182 units make a degree and 65536 a full turn. These are half-widths of 10, 20, 30, 40 and
// 70 degrees; the labels below give the full widths.
constexpr int32_t kAzimuthHalfWidths[5] = {1820, 3640, 5460, 7280, 12740};
// Used as the half-height of the scan, about 2.5, 5, 10 and 15 degrees.
constexpr int32_t kBarSpacings[4] = {455, 910, 1820, 2730};
constexpr int32_t kWideOpen = 12740;  // half-width and height when the radar is not realistic
const char* const kAzimuthLabels[5] = {" 20,", " 40,", " 60,", " 80,", "140,"};
const char* const kBarLabels[4] = {"1B", "2B", "4B", "6B"};
const char* const kAirRangeLabels[5] = {" 5", " 10", " 20", " 40", " 80"};
const char* const kGroundRangeLabels[5] = {" 2.5", " 5", " 10", " 20", " 40"};
const char* const kSubmodeLabels[3][4] = {
    {"", "", "", ""}, {"STT", "TWS", "RWS", "VS"}, {"MAP", "SEA", "GMT", "EXP1"}};
// Indexed by master mode and submode. A value of -1 makes RadarSweep record no contacts.
constexpr int16_t kScaleValues[3][4] = {
    {-1, -1, -1, -1}, {16384, 16384, 16384, 16384}, {-1, 0, 8192, -1}};

// The acquisition patterns of the air mode; 1 ("AACQ") keeps the scan of the submode.
struct AcquisitionPattern {
  // A frameWidth of 0 means that the pattern leaves the scan size of the submode alone.
  const char* label;
  int32_t halfWidth, halfHeight, frameWidth, stabilised;
};
constexpr AcquisitionPattern kAcquisitionPatterns[6] = {
    {"", 0, 0, 0, 1},          {"AACQ", 0, 0, 0, 1},          {"WACQ", 5460, 1365, 32760, 0},
    {"VACQ", 910, 1820, 3640, 0}, {"GACQ", 910, 910, 4550, 0}, {"BST", 455, 455, 3640, 1}};

constexpr int32_t kVelocityRangeWide = 48608;    // "2400"
constexpr int32_t kVelocityRangeNarrow = 16202;  // " 800"

// The second remainder handles negative input: Wrap(-1, 4) is (-1 + 4) % 4 = 3, so stepping below
// zero lands on the last choice.
int16_t Wrap(int32_t value, int32_t count) { return int16_t(((value % count) + count) % count); }

// Without a simulation record the radar counts as realistic.
bool RealisticRadar() { return gSimRecord == nullptr || gSimRecord->radarOption != 0; }

bool InAir(const RadarState* r) { return r->masterMode == kRadarAir; }
// Each master mode remembers its own submode, so this refers to the one of the current mode.
int16_t& Submode(RadarState* r) { return r->submode[r->masterMode]; }
int16_t SubmodeOf(const RadarState* r) { return r->submode[r->masterMode]; }

// The larger of the two axis differences, not the true distance: 300 by 400 gives 400. The sweep
// uses it for detection and contacts, while the lock's range uses PlaneDistance.
int32_t HorizontalDistance(const Vector3& a, const Vector3& b) {
  const int32_t dx = std::abs(a.x - b.x), dz = std::abs(a.z - b.z);
  return dx > dz ? dx : dz;
}

// The horizontal distance, the components shifted down until their squares fit, so that the
// root is exact integer arithmetic on every machine.
int32_t PlaneDistance(const Vector3& a, const Vector3& b) {
  // For differences of 65536 and 0, two shifts give 16384, the root is 16384, and shifting back
  // gives 65536. Larger distances lose their lowest bits this way.
  int64_t dx = std::abs(int64_t(a.x) - b.x), dz = std::abs(int64_t(a.z) - b.z);
  int32_t shift = 0;
  while (dx > 32767 || dz > 32767) {
    dx >>= 1;
    dz >>= 1;
    ++shift;
  }
  // Both parts are at most 32767 here, so the sum of their squares fits in 32 unsigned bits and a
  // double holds it exactly.
  const uint32_t squares = uint32_t(dx * dx + dz * dz);
  // The floating-point root is only a first guess; the loop after it steps down if rounding put it
  // too high.
  uint32_t root = uint32_t(std::sqrt(double(squares)));
  while (uint64_t(root) * root > squares) --root;
  return int32_t(int64_t(root) << shift);
}

// Objects that are not aircraft count as standing still. The static vector keeps the returned
// reference valid.
const Vector3& VelocityOf(const Model* object) {
  static const Vector3 kStill{0, 0, 0};
  const AircraftState* s = GetAircraftOfObject(object);
  return s ? s->velocity : kStill;
}

// frameIndex names the frame being filled, so the one before it in the ring of four is the last
// complete one.
RadarContact* LatestFrame(RadarState* r) { return r->frames[(r->frameIndex + kRadarFrames - 1) & 3]; }

void ClearFrame(RadarContact* frame) {
  for (int32_t i = 0; i < kRadarFrameContacts; ++i) frame[i] = RadarContact{};
}

void LockOn(RadarState* r, Model* target) {
  r->lockedTarget = target;
  // Setting nextLock as well carries the new lock over the coming EndFrame. The zero range tells
  // RadarSweep that there is no earlier range to work out closure from.
  r->nextLock = target;
  r->targetRange = 0;
  r->closure = 0;
}

// Whether a contact at this offset lies inside the scan.
bool InScan(const RadarState* r, const Vector3& offset, int32_t distance, int16_t bearing,
            const Angles3& angles) {
  // Patterns 0 and 1 scan around the heading. From 2 up the scan is fixed to the aircraft's axes
  // and limited to kRadarAcquisitionRange.
  if (r->acquisition < 2) {
    if (std::abs(int32_t(AngleDelta(bearing, angles.heading))) > r->halfWidth) return false;
    int32_t elevation = FixedAtan2(offset.y, distance);
    // With stabilised set, the pitch is taken off, so the height limit is measured from the nose;
    // otherwise it is measured from the horizon.
    if (r->stabilised) elevation -= AngleDelta(angles.pitch, 0);
    // Shifts the window wholly below the centre: elevations from -2 x halfHeight up to 0 pass.
    if (r->masterMode == kRadarGround) elevation += r->halfHeight;
    return std::abs(int32_t(AngleDelta(elevation, 0))) <= r->halfHeight;
  }
  if (distance > kRadarAcquisitionRange) return false;
  Vector3 body;
  RotateVectorScaled(&body, offset, angles);
  // Objects level with or behind the aircraft are refused before any angle is taken.
  if (body.z <= 0) return false;
  return std::abs(int32_t(FixedAtan2(body.x, body.z))) <= r->halfWidth &&
         std::abs(int32_t(FixedAtan2(body.y, body.z))) <= r->halfHeight;
}

void EndFrame(RadarState* r, int32_t heading) {
  // Advancing comes first: it turns the filled frame into the latest one, which LockNextContact
  // reads below, and frees the oldest one to be cleared.
  r->frameIndex = int16_t((r->frameIndex + 1) & 3);
  r->frameContacts = 0;
  ClearFrame(r->frames[r->frameIndex]);
  // The frame just completed is now the latest: an acquisition pattern locks from it.
  if (r->acquisition != 0 && r->lockedTarget == nullptr) LockNextContact(r, heading);
  r->unitCursor = kUnitTableRecords;
  // The widest scan has frameWidth 4 x 12740 = 50960, which gives 140 calls per frame; a pattern
  // with 3640 gives 10.
  r->frameCountdown = r->frameWidth * 20 / 7280;
  // A lock the frame did not see again is lost.
  r->lockedTarget = r->nextLock;
  r->nextLock = nullptr;
}

}  // namespace

int32_t InitRadar(RadarState* radar) {
  *radar = RadarState{};
  // The same starting choices go into all three master modes, so each has valid indices before it
  // is first used.
  for (int32_t m = 0; m < 3; ++m) {
    radar->submode[m] = 2;
    radar->rangeIndex[m] = 3;
    radar->azimuthIndex[m] = 4;
    radar->barIndex[m] = 3;
  }
  radar->unitCursor = kUnitTableRecords;
  UpdateRadarScan(radar);
  return 1;
}

// Setters may store values one step out of range; wrapping them here is what makes stepping past
// an end go round. The running frame's countdown is not touched, so a new frame length counts from
// the next EndFrame.
void UpdateRadarScan(RadarState* r) {
  r->masterMode = Wrap(r->masterMode, 3);
  for (int32_t m = 0; m < 3; ++m) {
    r->submode[m] = Wrap(r->submode[m], 4);
    r->barIndex[m] = Wrap(r->barIndex[m], 4);
    r->rangeIndex[m] = Wrap(r->rangeIndex[m], 5);
    r->azimuthIndex[m] = Wrap(r->azimuthIndex[m], 5);
  }
  r->acquisition = Wrap(r->acquisition, 6);
  const int32_t m = r->masterMode;
  int16_t& sub = r->submode[m];
  int16_t& azimuth = r->azimuthIndex[m];
  int16_t& bars = r->barIndex[m];

  if (m == kRadarAir) {
    // Single target track cannot stand without a target and falls back to velocity search. A
    // pattern from 2 up that has no lock yet searches in track-while-scan.
    if (sub == kRadarSingleTargetTrack && r->lockedTarget == nullptr) {
      sub = kRadarVelocitySearch;
    } else if (r->acquisition >= 2 && r->lockedTarget == nullptr) {
      sub = kRadarTrackWhileScan;
    }
    if (sub == kRadarTrackWhileScan) {
      // Track-while-scan limits the size of the scan: the widest setting is refused, one bar
      // becomes two, 40 degrees allows up to four bars, and 60 or 80 degrees only two.
      if (azimuth > 3) azimuth = 3;
      if (bars < 1) bars = 1;
      if (azimuth == 1 && bars > 2) bars = 2;
      if ((azimuth == 2 || azimuth == 3) && bars > 1) bars = 1;
    }
  }
  // A radar that is off is always in standby, and the two tracking submodes always take it out of
  // standby.
  if (m == kRadarOff) r->standby = 1;
  if (m == kRadarAir && (sub == kRadarSingleTargetTrack || sub == kRadarTrackWhileScan)) {
    r->standby = 0;
  }

  // Each index step doubles the range: index 4 is the full range, 3 half of it and 0 a sixteenth.
  r->range = kRadarMaxRange >> (4 - r->rangeIndex[m]);
  r->halfWidth = kAzimuthHalfWidths[azimuth];
  r->halfHeight = kBarSpacings[bars];
  // Worked out before the wide-open override, so a radar that is not realistic sees more but takes
  // as long per frame.
  r->frameWidth = (bars + 1) * r->halfWidth;
  r->stabilised = 1;
  if (!RealisticRadar()) r->halfWidth = r->halfHeight = kWideOpen;

  r->submodeLabel = kSubmodeLabels[m][sub];
  r->rangeLabel = m == kRadarOff ? "" : m == kRadarAir ? kAirRangeLabels[r->rangeIndex[m]]
                                                       : kGroundRangeLabels[r->rangeIndex[m]];
  r->azimuthLabel = m == kRadarOff ? "" : kAzimuthLabels[azimuth];
  r->barsLabel = m == kRadarOff ? "" : kBarLabels[bars];
  r->acquisitionLabel = "";
  if (m == kRadarAir && sub == kRadarVelocitySearch) {
    // In velocity search the range is a speed scale, compared with the relative speed that
    // RadarSweep stores as the contact's distance.
    r->range = r->velocityScale ? kVelocityRangeWide : kVelocityRangeNarrow;
    r->rangeLabel = r->velocityScale ? "2400" : " 800";
  }
  if (m == kRadarAir && sub == kRadarSingleTargetTrack) r->azimuthLabel = r->barsLabel = "";
  // Applied last, so that the pattern's size wins over both the chosen indices and the wide-open
  // setting.
  if (m == kRadarAir && r->acquisition != 0) {
    const AcquisitionPattern& p = kAcquisitionPatterns[r->acquisition];
    r->acquisitionLabel = p.label;
    if (p.frameWidth != 0) {
      r->halfWidth = p.halfWidth;
      r->halfHeight = p.halfHeight;
      r->frameWidth = p.frameWidth;
      r->stabilised = p.stabilised;
    }
  }
  r->scaleValue = kScaleValues[m][sub];
}

bool RadarEmitting(const RadarState* radar) {
  return radar->masterMode != kRadarOff && radar->standby == 0;
}

// Returns null when there is nothing to show, so callers need not test for an empty label.
const char* RadarMessageText(const RadarState& radar) {
  if (radar.masterMode != kRadarAir || radar.acquisition == 0) return nullptr;
  const char* label = radar.acquisitionLabel;
  return label != nullptr && label[0] != '\0' ? label : nullptr;
}

void SetRadarMasterMode(RadarState* radar, int32_t mode) {
  // Must be read before the mode changes. The lock, the contacts, the pattern and the velocity
  // scale do not carry over into the new mode.
  const bool wasOff = radar->masterMode == kRadarOff;
  ResetRadarLock(radar);
  ClearRadarContacts(radar);
  radar->acquisition = 0;
  radar->velocityScale = 0;
  radar->masterMode = int16_t(mode);
  // Standby is forced on while the radar is off; switched on, it transmits until the pilot
  // chooses standby.
  if (wasOff && Wrap(mode, 3) != kRadarOff) radar->standby = 0;
  UpdateRadarScan(radar);
}

// In air mode a new submode brings its own range and scan presets; in the other modes only the
// number changes. Submode 1 alone gets the narrower scan.
void SetRadarSubmode(RadarState* radar, int32_t n) {
  if (InAir(radar) && n >= 0 && n < 4) {
    const int32_t m = radar->masterMode;
    if (n == 1) {
      radar->rangeIndex[m] = 3;
      radar->azimuthIndex[m] = 3;
      radar->barIndex[m] = 2;
    } else if (n == 2) {
      radar->rangeIndex[m] = 3;
    } else if (n == 3) {
      radar->rangeIndex[m] = 0;
    }
    if (n != 1) {
      radar->azimuthIndex[m] = 4;
      radar->barIndex[m] = 3;
    }
  }
  Submode(radar) = int16_t(n);
  radar->acquisition = 0;
  UpdateRadarScan(radar);
  // Read back because UpdateRadarScan may have replaced the submode that was asked for. A lock is
  // kept only in the two tracking submodes.
  const int16_t sub = SubmodeOf(radar);
  if (!InAir(radar) || (sub != kRadarSingleTargetTrack && sub != kRadarTrackWhileScan)) {
    ResetRadarLock(radar);
  }
  if (sub == 0) ClearRadarContacts(radar);
}

void PreviousRadarSubmode(RadarState* radar) { SetRadarSubmode(radar, Wrap(SubmodeOf(radar) - 1, 4)); }

void SetRadarStandby(RadarState* radar, int32_t on) {
  radar->standby = on ? 1 : 0;
  // Dropping the lock first makes UpdateRadarScan turn single target track into velocity search,
  // so the standby set above is not cleared again as it would be for a tracking submode.
  ResetRadarLock(radar);
  UpdateRadarScan(radar);
}

void ToggleRadarStandby(RadarState* radar) { SetRadarStandby(radar, radar->standby ? 0 : 1); }

void SetRadarAcquisition(RadarState* radar, int32_t pattern) {
  if (!InAir(radar)) return;
  // Single target track looks only at its own target, so the search for a new one starts from
  // track-while-scan.
  if (SubmodeOf(radar) == kRadarSingleTargetTrack) Submode(radar) = kRadarTrackWhileScan;
  radar->acquisition = int16_t(pattern);
  UpdateRadarScan(radar);
}

void NextRadarAcquisition(RadarState* radar) { SetRadarAcquisition(radar, radar->acquisition + 1); }

void SetRadarRange(RadarState* radar, int32_t index) {
  radar->rangeIndex[radar->masterMode] = int16_t(index);
  UpdateRadarScan(radar);
}

void StepRadarRange(RadarState* radar, int32_t delta) {
  // The velocity display has just two scales, so a step in either direction swaps them.
  if (InAir(radar) && SubmodeOf(radar) == kRadarVelocitySearch) {
    radar->velocityScale = radar->velocityScale ? 0 : 1;
  } else {
    radar->rangeIndex[radar->masterMode] = int16_t(radar->rangeIndex[radar->masterMode] + delta);
  }
  UpdateRadarScan(radar);
}

void SetRadarScanPattern(RadarState* radar, int32_t azimuth, int32_t bars) {
  radar->azimuthIndex[radar->masterMode] = int16_t(azimuth);
  radar->barIndex[radar->masterMode] = int16_t(bars);
  UpdateRadarScan(radar);
}

void StepRadarScanPattern(RadarState* radar, int32_t azimuthDelta, int32_t barsDelta) {
  const int32_t m = radar->masterMode;
  int16_t& azimuth = radar->azimuthIndex[m];
  int16_t& bars = radar->barIndex[m];
  if (InAir(radar) && SubmodeOf(radar) == kRadarTrackWhileScan) {
    // Track-while-scan trades width for bars: each setting of one fixes the other.
    if (barsDelta != 0) {
      // Cycles the bar index through 1, 2 and 3 and skips 0: from 3, a step of +1 gives (3 - 1 +
      // 1) % 3 + 1 = 1, which fixes the width index at 3.
      bars = int16_t(Wrap(bars - 1 + barsDelta, 3) + 1);
      azimuth = bars == 1 ? 3 : bars == 2 ? 1 : 0;
    } else if (azimuthDelta != 0) {
      azimuth = Wrap(azimuth + azimuthDelta, 4);
      bars = azimuth == 0 ? 3 : azimuth == 1 ? 2 : 1;
    }
  } else {
    // These may leave the table range until UpdateRadarScan wraps them.
    azimuth = int16_t(azimuth + azimuthDelta);
    bars = int16_t(bars + barsDelta);
  }
  UpdateRadarScan(radar);
}

void ResetRadarLock(RadarState* radar) {
  radar->lockedTarget = nullptr;
  // Has to go with the lock; otherwise the next EndFrame would bring the old target back.
  radar->nextLock = nullptr;
  radar->targetRange = 0;
  radar->closure = 0;
}

void ClearRadarContacts(RadarState* radar) {
  for (RadarContact* frame : radar->frames) ClearFrame(frame);
  radar->frameContacts = 0;
}

void RadarSweep(RadarState* r, Model* ownObject, const Vector3& position, const Angles3& angles) {
  // While off or in standby nothing advances, the frame countdown included, so lock and contacts
  // stay as they were.
  if (r->masterMode == kRadarOff || r->standby) return;

  if (Model* target = r->lockedTarget) {
    const int32_t distance = PlaneDistance(position, target->position);
    if (r->targetRange != 0) {
      // Moves closure an eighth of the way to the latest drop in range. From 0, a range going from
      // 10000 to 9920 gives 80 >> 3 = 10, and the same drop again adds 70 >> 3 = 8. Positive means
      // closing.
      r->closure += (r->targetRange - r->closure - distance) >> 3;
    }
    r->targetRange = distance;
    if (target->unit) target->unit->flags |= kUnitTrackedByRadar;
  }

  // This can drop the lock, which is why the lock is tested again below.
  if (--r->frameCountdown <= 0) EndFrame(r, angles.heading);
  if (r->scaleValue == -1 || r->frameContacts >= kRadarFrameContacts) return;

  const bool air = InAir(r);
  const bool track = air && SubmodeOf(r) == kRadarSingleTargetTrack;
  // Single target track that has lost its target returns to searching, and the search itself
  // starts with the next call.
  if (track && r->lockedTarget == nullptr) {
    Submode(r) = kRadarTrackWhileScan;
    UpdateRadarScan(r);
    return;
  }
  Model* object = nullptr;
  if (track) {
    object = r->lockedTarget;
  } else {
    // The cursor stays below zero until EndFrame sets it back, so a unit is looked at once per
    // frame.
    if (r->unitCursor < 0) return;  // every unit of this frame has been looked at
    object = FindNextUnitWithFlags(&r->unitCursor, 0);
  }
  if (object == nullptr || object == ownObject) return;

  const int32_t distance = HorizontalDistance(object->position, position);
  const bool seen = air ? IsAirContactDetectable(r, object, distance, position.y)
                        : IsGroundContactDetectable(r, object, distance);
  if (!seen || IsSegmentBlockedByTerrain(position, object->position)) return;

  const Vector3 offset{object->position.x - position.x, object->position.y - position.y,
                       object->position.z - position.z};
  const int16_t bearing = FixedAtan2(offset.x, offset.z);
  const bool inScan = InScan(r, offset, distance, bearing, angles);
  // Objects outside the scan are recorded too, without the flag. LockNextContact passes over them,
  // and they do not renew a lock.
  RadarContact contact{object, distance, bearing, int16_t(inScan ? kRadarContactInScan : 0)};
  if (air && SubmodeOf(r) == kRadarVelocitySearch && inScan) {
    const Vector3& v = VelocityOf(object);
    const Vector3& own = gPlayerAircraft ? gPlayerAircraft->velocity : Vector3{0, 0, 0};
    // Replaces the distance by the largest component of the velocity relative to the player's
    // aircraft. Range decisions further down use the local distance instead.
    contact.distance = MaxAbsComponent(Vector3{v.x - own.x, v.y - own.y, v.z - own.z});
  }
  // The tracked target is refreshed in place: single target track looks at it every step.
  RadarContact* frame = r->frames[r->frameIndex];
  int32_t slot = r->frameContacts;
  // Overwriting the target's own entry keeps repeated looks from filling the frame with copies of
  // one object.
  if (track) {
    for (int32_t i = 0; i < r->frameContacts; ++i) {
      if (frame[i].object == object) slot = i;
    }
  }
  frame[slot] = contact;
  if (slot == r->frameContacts) ++r->frameContacts;

  if (object == r->lockedTarget && inScan) {
    // Renews the lock for the next frame. A target that stays outside the scan for a whole frame
    // is lost at EndFrame.
    r->nextLock = object;
    if (track) {
      const int32_t index = r->rangeIndex[r->masterMode];
      // Keeps the target on the display: below a quarter of the range it steps down, above seven
      // eighths it steps up. Since a step halves or doubles the range, the target then lies well
      // between the limits and the range does not flip back at once.
      if (distance < r->range / 4 && index > 0) {
        SetRadarRange(r, index - 1);
      } else if (int64_t(distance) * 8 > int64_t(r->range) * 7 && index < 4) {
        SetRadarRange(r, index + 1);
      }
    }
  }
}

const RadarContact* LatestRadarFrame(const RadarState* radar) {
  return radar->frames[(radar->frameIndex + kRadarFrames - 1) & 3];
}

Model* LockNextContact(RadarState* r, int32_t) {
  if (r->masterMode == kRadarOff) return nullptr;
  const RadarContact* frame = LatestFrame(r);
  // Stays 0 when the locked object is not in the frame, so the search below then begins from the
  // aircraft.
  int32_t lockDistance = 0;
  for (int32_t i = 0; i < kRadarFrameContacts; ++i) {
    if (frame[i].object != nullptr && frame[i].object == r->lockedTarget) {
      lockDistance = frame[i].distance;
    }
  }
  // The next contact farther out than the lock is preferred, and the nearest one serves when there
  // is none. With contacts at 10, 20 and 30 and the one at 20 locked, the next choices are 30 and
  // then 10.
  const RadarContact* outward = nullptr;
  const RadarContact* nearest = nullptr;
  for (int32_t i = 0; i < kRadarFrameContacts; ++i) {
    const RadarContact& c = frame[i];
    if (c.object == nullptr || !(c.flags & kRadarContactInScan)) continue;
    if (!nearest || c.distance < nearest->distance) nearest = &c;
    if (c.object == r->lockedTarget || c.distance < lockDistance || c.distance > r->range) continue;
    if (!outward || c.distance < outward->distance) outward = &c;
  }
  const RadarContact* chosen = outward ? outward : nearest;
  if (chosen == nullptr) return nullptr;
  LockOn(r, chosen->object);
  if (r->acquisition != 0) {
    // A pattern ends in single target track, except pattern 1 during track-while-scan. Pattern 1
    // is over after one lock; the others stay on, so EndFrame can lock again after a loss.
    if (!(r->acquisition == 1 && SubmodeOf(r) == kRadarTrackWhileScan)) {
      Submode(r) = kRadarSingleTargetTrack;
    }
    if (r->acquisition == 1) r->acquisition = 0;
  } else if (InAir(r) && SubmodeOf(r) != kRadarTrackWhileScan) {
    Submode(r) = kRadarSingleTargetTrack;
  }
  UpdateRadarScan(r);
  return chosen->object;
}

Model* LockContactUnderCursor(RadarState* r, int32_t heading, int32_t cursorX, int32_t cursorY) {
  if (r->masterMode == kRadarOff) return nullptr;
  // The old lock goes before the search, so a miss leaves the radar with no lock.
  ResetRadarLock(r);
  // The ground display is a sector, so the angle comes from both axes; the air display is a
  // rectangle whose 256 units to a side mean 70 degrees. Taking off 728 gives the left edge of a
  // window about 8 degrees wide.
  const int32_t bearing =
      (r->masterMode == kRadarGround ? FixedAtan2(cursorX, cursorY + 256) : cursorX * 12740 / 256) +
      heading - 728;
  // The window is a quarter of the range deep and centred on the cursor. With range 51200 and
  // cursorY 0 the centre is 25600, and the window runs from 19200 to 32000.
  const int32_t near = (r->range >> 9) * (cursorY + 256) - r->range / 8;
  const int32_t far = near + r->range / 4;
  const RadarContact* frame = LatestFrame(r);
  Model* chosen = nullptr;
  for (int32_t i = 0; i < kRadarFrameContacts && !chosen; ++i) {
    const RadarContact& c = frame[i];
    if (c.object == nullptr || c.distance < near || c.distance > far) continue;
    // The unsigned 16-bit difference handles the wrap at a full turn: a contact 100 units left of
    // the edge gives 65436 and fails. The first contact in frame order that fits is taken, even if
    // another is nearer the cursor.
    const int32_t off = uint16_t(uint32_t(c.bearing) - uint32_t(bearing));
    if (off <= 1456) chosen = c.object;
  }
  if (chosen == nullptr) return nullptr;
  LockOn(r, chosen);
  if (InAir(r) && SubmodeOf(r) != kRadarTrackWhileScan) Submode(r) = kRadarSingleTargetTrack;
  UpdateRadarScan(r);
  return chosen;
}

bool GroundPointUnderCursor(const RadarState* r, const Vector3& position, int32_t heading,
                            int32_t cursorX, int32_t cursorY, Vector3* point) {
  if (r->masterMode != kRadarGround) return false;
  // The ground display is a sector with the aircraft at the bottom middle, 512 display units to
  // the range.
  const int32_t y = cursorY + 256;
  // The distance from the bottom middle, not the height on the display, sets the range: 256 units
  // in any direction mean half the range.
  const int32_t units = int32_t(std::sqrt(double(cursorX) * cursorX + double(y) * y));
  const int64_t distance = int64_t(r->range >> 9) * units;
  const int32_t bearing = FixedAtan2(cursorX, y) + heading;
  *point = Vector3{int32_t(position.x + distance * FixedSin(bearing) / 16384), 0,
                   int32_t(position.z + distance * FixedCos(bearing) / 16384)};
  point->y = GetTerrainHeightUnderPoint(*point);
  return true;
}

bool IsAirContactDetectable(const RadarState* radar, const Model* object, int32_t distance,
                            int32_t ownHeight) {
  if (object == nullptr || (object->flags & kModelInactive) || object->unit == nullptr) return false;
  const uint16_t flags = object->unit->flags;
  if (!(flags & kUnitAirborne)) return false;
  // Units without this flag are invisible beyond kRadarStealthRange, however large they are.
  if (!(flags & kUnitSeenBeyondRange) && distance > kRadarStealthRange) return false;
  // The factor comes to 4050: radius 100 is seen out to 405000, or 506250 with lights on. The sum
  // is kept in 64 bits so that large radii do not overflow.
  int64_t range = int64_t(object->radius) * 25 * 9 * 18;
  if (flags & kUnitLightsOn) range += range / 4;
  const bool velocitySearch = InAir(radar) && SubmodeOf(radar) == kRadarVelocitySearch;
  // Looking down into the ground clutter costs twice the height below.
  if (object->position.y < ownHeight && !velocitySearch) {
    // An object 10000 lower loses 20000 of range. The result can fall below zero, and then no
    // distance passes.
    range -= 2 * (int64_t(ownHeight) - object->position.y);
  }
  return distance <= range;
}

bool IsGroundContactDetectable(const RadarState* radar, const Model* object, int32_t distance) {
  if (object == nullptr || object->unit == nullptr) return false;
  if (object->unit->flags & kUnitAirborne) return false;
  if (int64_t(distance) > int64_t(object->radius) * 6076) return false;
  const bool ship = GetVehicleBehaviourKind(object->unit) == kVehicleBehaviourShip;
  // The sea submode shows ships only and the moving-target submode everything but ships; the
  // others show both.
  const int16_t sub = SubmodeOf(radar);
  if (sub == kRadarSea) return ship;
  if (sub == kRadarMovingTargets) return !ship;
  return true;
}

char GetThreatSymbol(const Model* object) {
  if (object == nullptr) return 'X';
  // Compares the first four characters only, so longer names with the same beginning match too.
  auto named = [object](const char* name) { return std::strncmp(object->name, name, 4) == 0; };
  // Airborne units are settled here, so the name tests below apply only to units on the surface or
  // objects without a unit.
  if (object->unit && (object->unit->flags & kUnitAirborne)) return named("SU27") ? 'P' : 'I';
  if (named("SAMS") || named("SAM5") || named("SAM4")) return '2';
  if (named("SAM3")) return '3';
  if (named("SAM2")) return '6';
  if (named("SAM1")) return '8';
  if (named("AAAS") || named("ZS23") || named("BOAT")) return 'A';
  return 'C';
}
