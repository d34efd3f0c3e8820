// The radar of an aircraft (or of a site or ship): an air mode and a ground mode, each with four
// submodes, five ranges, five azimuth widths and four bar settings. Each step the sweep looks at
// one more unit and files it as a contact of the frame being scanned; four frames are kept, so
// that the radar display can show the last complete one while the next fills. The radar locks a
// target, tracks its range and closure and marks the target's unit as tracked. The same module
// gives the warning-receiver symbol of any object.
//
// Every index is kept in its table's range by UpdateRadarScan (stepping below 0 wraps to the
// top), and every setter ends with it, so the labels and scan figures always match the indices.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct UnitRecord;

constexpr int32_t kRadarFrames = 4;
constexpr int32_t kRadarFrameContacts = 64;

// Master modes.
constexpr int16_t kRadarOff = 0;
constexpr int16_t kRadarAir = 1;
constexpr int16_t kRadarGround = 2;
// Air submodes.
constexpr int16_t kRadarSingleTargetTrack = 0;
constexpr int16_t kRadarTrackWhileScan = 1;
constexpr int16_t kRadarRangeWhileSearch = 2;
constexpr int16_t kRadarVelocitySearch = 3;
// Ground submodes.
constexpr int16_t kRadarMap = 0;
constexpr int16_t kRadarSea = 1;
constexpr int16_t kRadarMovingTargets = 2;
constexpr int16_t kRadarExpand = 3;

// The largest range (80 nautical miles) and the air detection factor of a model's radius.
constexpr int32_t kRadarMaxRange = 58330720;
constexpr int32_t kRadarStealthRange = 3645670;  // units without flag 0x20 are seen only this near
constexpr int32_t kRadarAcquisitionRange = 7291340;

constexpr int16_t kRadarContactInScan = 1;

struct RadarContact {
  Model* object;     // null: an empty entry
  int32_t distance;  // largest horizontal axis difference; in velocity search the closing speed
  int16_t bearing;   // binary angle from the radar, 0 north
  int16_t flags;     // kRadarContactInScan
};

struct RadarState {
  int16_t masterMode;     // kRadarOff, kRadarAir, kRadarGround
  int16_t velocityScale;  // air velocity search: 1 the "2400" scale, 0 the " 800" scale
  int16_t submode[3];     // for each master mode
  int16_t rangeIndex[3], azimuthIndex[3], barIndex[3];
  const char* submodeLabel;
  const char* rangeLabel;
  const char* azimuthLabel;
  const char* barsLabel;
  const char* acquisitionLabel;
  int16_t acquisition;    // 0 none, 1..5 the acquisition patterns of the air mode
  int16_t standby;        // 1: the radar is silent
  int32_t stabilised;
  int32_t frameWidth;
  int32_t frameCountdown;  // steps left in the frame being scanned
  int32_t range;           // world units
  int32_t halfWidth;       // azimuth half-width, binary angle
  int32_t halfHeight;      // elevation half-height, binary angle
  int16_t frameIndex;      // the frame being scanned, 0..3
  int16_t frameContacts;   // contacts filed in it
  // Each frame is filled from its first entry on and cleared whole: its contacts come before
  // its empty entries.
  RadarContact frames[kRadarFrames][kRadarFrameContacts];
  int16_t scaleValue;      // -1: the submode does not sweep
  int16_t unitCursor;      // the unit walk of the frame (-1: walked to its end)
  Model* lockedTarget;
  Model* nextLock;         // the lock confirmed in this frame: it becomes the lock at its end
  int32_t closure;         // world units per step, positive while closing
  int32_t targetRange;     // 0: not yet measured since the lock
};

// Master mode off, air and ground submode 2, range index 3, azimuth 4, bars 3 for both modes.
// Returns 1.
int32_t InitRadar(RadarState* radar);
// Lock, contacts and acquisition cleared; switched on from off, the radar transmits (standby
// cleared).
void SetRadarMasterMode(RadarState* radar, int32_t mode);
void SetRadarSubmode(RadarState* radar, int32_t submode);
void PreviousRadarSubmode(RadarState* radar);
void SetRadarStandby(RadarState* radar, int32_t on);
void ToggleRadarStandby(RadarState* radar);
// Air mode only.
void SetRadarAcquisition(RadarState* radar, int32_t pattern);
void NextRadarAcquisition(RadarState* radar);
void SetRadarRange(RadarState* radar, int32_t index);
// In velocity search the step toggles the velocity scale instead.
void StepRadarRange(RadarState* radar, int32_t delta);
void SetRadarScanPattern(RadarState* radar, int32_t azimuth, int32_t bars);
void StepRadarScanPattern(RadarState* radar, int32_t azimuthDelta, int32_t barsDelta);
void ResetRadarLock(RadarState* radar);
void ClearRadarContacts(RadarState* radar);
// Normalises the indices and recomputes ranges, widths, labels and the standby flag.
void UpdateRadarScan(RadarState* radar);
// Whether the radar transmits (on and not in standby): the unit's radar-emitting flag.
bool RadarEmitting(const RadarState* radar);
// The radar's message to the pilot, which the head-up display shows: the name of the
// acquisition pattern it is searching with ("AACQ", "WACQ", "VACQ", "GACQ", "BST"); null while
// it searches with none (or is off).
const char* RadarMessageText(const RadarState& radar);

// Once per step from the owner's think unless the radar is damaged.
void RadarSweep(RadarState* radar, Model* ownObject, const Vector3& position, const Angles3& angles);

// The last frame the sweep completed (64 entries).
const RadarContact* LatestRadarFrame(const RadarState* radar);
// Locks the nearest in-scan contact beyond the present lock's distance, or else the nearest one;
// returns it (null: no in-scan contact, the lock unchanged).
Model* LockNextContact(RadarState* radar, int32_t heading);
// Locks the contact under the display cursor (-255..255 each way); null when none.
Model* LockContactUnderCursor(RadarState* radar, int32_t heading, int32_t cursorX, int32_t cursorY);
// The ground ahead under the display cursor in ground mode (at the terrain's height); false in
// the other modes.
bool GroundPointUnderCursor(const RadarState* radar, const Vector3& position, int32_t heading,
                            int32_t cursorX, int32_t cursorY, Vector3* point);

// The detection tests of the sweep: `distance` is the largest horizontal axis difference and
// `ownHeight` the radar's height.
bool IsAirContactDetectable(const RadarState* radar, const Model* object, int32_t distance,
                            int32_t ownHeight);
bool IsGroundContactDetectable(const RadarState* radar, const Model* object, int32_t distance);

// The warning-receiver character of an object: 'X' none, 'P' or 'I' aircraft, '2', '3', '6',
// '8' SAM types, 'A' guns and gunboats, 'C' anything else.
char GetThreatSymbol(const Model* object);
