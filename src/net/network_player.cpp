/*
 * Keeps the aircraft of a network flight in step between machines. A unit's think first takes a
 * waiting packet; the own aircraft then flies as usual and broadcasts a state record at intervals,
 * while a remote one is dead reckoned from the last record its owner sent. Hits and kills travel
 * inside those records as claims, which the receiver checks against what it saw the sender's
 * weapons do before it applies damage. The per-slot arrays join the two halves: the receiving code
 * fills them, the reckoning and sending code reads them. CreateNetworkPlayer has to fill a slot
 * before its records can move an aircraft.
 */
#include "net/network_player.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "flight/cockpit_display.h"
#include "sim/network_calls.h"
#include "sim/flight_record.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "host/host.h"
#include "net/network_session.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "platform/sound_bank.h"
#include "sim/aircraft_damage.h"
#include "sim/aircraft_state.h"
#include "sim/effects.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/remote_aircraft.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

namespace net {

// Counts the filled entries of gKillReports, which holds kills made here as well as those accepted
// from other players; both are sent on.
uint16_t gKillReportCount = 0;
uint16_t gKillReportCursor = 0;
// A name as long as the entry leaves no terminator, so entries are compared and copied with
// kKillReportNameBytes as the bound.
char gKillReports[kKillReportMax][kKillReportNameBytes] = {};
// For the own slot this is the step at which the next record is due; for a remote slot it is the
// step at which its last record arrived.
int32_t gNetworkTimer[kNetworkSlots] = {};
AircraftState* gNetworkAircraft[kNetworkSlots] = {};
// The last record sent for the own slot, the last one accepted for a remote slot.
PlayerStateRecord gNetworkState[kNetworkSlots] = {};
// While false, the slot's record must not be used to steer or to measure speed.
bool gNetworkStateHeard[kNetworkSlots] = {};
// A single target is held: a hit on another slot replaces it and starts the count again.
uint16_t gPendingHitSlot = 0;
uint16_t gPendingHitCount = 0;

namespace {

constexpr int32_t kNetworkMissionType = 1;
constexpr uint32_t kApplicationFlags = 4;  // best-effort: not guaranteed
constexpr int32_t kTextLineSound = 144;
constexpr uint32_t kDrainTicks = 120;
constexpr uint32_t kLeavingTicks = 2;
constexpr int32_t kLeavingPackets = 8;
constexpr int32_t kMissileImpactBlast = 14400;
constexpr const char* kRemoteLoadout = "ABBAAUABBA";
// A record that names no slot carries these bits set, because zeroed fields would read as slot 0.
constexpr int16_t kNoSlotFields = int16_t(kStateSlotFields);

// True just while DestroyNetworkPlayer sends its closing records, which then carry
// kStateUnitLeaving.
bool gLeaving = false;

// What this machine saw each sender's weapons do: where one ended, or where its aircraft was
// while its gun fired, with the step and how near a target must lie to it. A place counts only
// where this machine's picture (`at`, reached at the speed the checks allow) and the sender's own
// last report (`reported`) agree: a sender that says its aircraft is elsewhere fired elsewhere.
struct Evidence {
  Vector3 at;
  Vector3 reported;
  int32_t step;
  // Zero marks an unused entry, which ClaimIsPossible passes over.
  int32_t reach;
};
constexpr int32_t kEvidenceEntries = 32;
// A ring for each slot: once 32 places are noted, the next one overwrites the oldest.
Evidence gEvidence[kNetworkSlots][kEvidenceEntries] = {};
int32_t gEvidenceNext[kNetworkSlots] = {};

void ForgetEvidence(int32_t slot) {
  for (Evidence& e : gEvidence[slot]) e = Evidence{};
  gEvidenceNext[slot] = 0;
}

// After entry 31 the cursor returns to 0. The step is stored so that ClaimIsPossible can let the
// place expire.
void NoteEvidence(int32_t slot, const Vector3& at, const Vector3& reported, int32_t reach) {
  gEvidence[slot][gEvidenceNext[slot]] = Evidence{at, reported, int32_t(gSimStep), reach};
  gEvidenceNext[slot] = (gEvidenceNext[slot] + 1) % kEvidenceEntries;
}

// Tests a box, not a sphere: each axis on its own must lie within reach. The differences are taken
// in 64 bits, since 2,000,000,000 minus -2,000,000,000 does not fit in 32.
bool Within(const Vector3& a, const Vector3& b, int64_t reach) {
  return std::abs(int64_t(a.x) - b.x) <= reach && std::abs(int64_t(a.y) - b.y) <= reach &&
         std::abs(int64_t(a.z) - b.z) <= reach;
}

bool NetworkFlight() { return gSimRecord != nullptr && gSimRecord->missionType == kNetworkMissionType; }
// The second modulo brings negative unit numbers into 0..3 too: -1 % 4 is -1, plus 4 is 3, so unit
// -1 gets slot 3 and unit 5 gets slot 1.
int32_t SlotOfUnit(const UnitRecord* unit) { return ((unit->number % 4) + 4) % 4; }
// Compares the whole unit number, not its slot; without a flight record the session's own slot
// stands in for it.
bool IsOwnUnit(const UnitRecord* unit) {
  return gSimRecord != nullptr ? unit->number == gSimRecord->unitNumber : unit->number == gOwnSlot;
}

// Any setting other than 1 counts as 2, so the timing built on this never sees zero or a negative
// interval.
int32_t SendInterval() {
  const int32_t interval = gSimSettings ? gSimSettings->networkSendInterval : 2;
  return interval == 1 ? 1 : 2;
}
bool Smoothing() { return gSimSettings != nullptr && gSimSettings->networkFlag != 0; }

int32_t Saturate(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Both limits are themselves outside. ReckonAxis clamps to one unit inside them, so a reckoned
// position still passes this test.
bool InWorld(const int32_t p[3]) {
  for (int i = 0; i < 3; ++i) {
    if (p[i] <= -kNetworkWorldLimit || p[i] >= kNetworkWorldLimit) return false;
  }
  return true;
}

// The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFF to 1 gives 2.
void WaitTicks(uint32_t ticks) {
  const uint32_t start = GetTicks();
  while (GetTicks() - start < ticks) host::Delay(1);
}

uint16_t FreshFlags(int32_t slot) {
  return uint16_t(uint16_t(slot & kStateSlotMask) | kNoSlotFields);
}

Vector3 ToVector(const int32_t p[3]) { return Vector3{p[0], p[1], p[2]}; }

// Where the mission starts each slot's aircraft on this machine: a remote aircraft that comes
// back after leaving or being killed (or shows up for the first time) appears there, never where
// a record puts it, and reaches its owner's place only by the motion the speed limit allows. A
// record naming a far position can thus not take it anywhere at once, and nothing its gun or
// missiles do is evidence for a claim unless it got there as any aircraft could.
struct StartPlace {
  Vector3 position;
  Angles3 angles;
};
// Written by CreateNetworkPlayer as soon as the aircraft exists, before anything moves it, and
// read by AppearAtStart.
StartPlace gStartPlace[kNetworkSlots] = {};

// Undoes the hiding of a remote aircraft. The main model is placed before the shadow, whose ground
// position is worked out from it.
void AppearAtStart(int32_t slot, AircraftState* a) {
  const StartPlace& start = gStartPlace[slot];
  a->position = start.position;
  a->angles = start.angles;
  // Speed from before the aircraft went must not carry it away from the start place.
  a->velocity = Vector3{0, 0, 0};
  a->fineVelocity = Vector3{0, 0, 0};
  Model* main = a->mainModel;
  main->flags &= uint16_t(~kModelInactive);
  SetModelPosition(main, a->position);
  SetModelOrientation(main, &a->angles);
  RefileModelInScene(main);
  // The flag check keeps a model that is still in the collision grid from being added twice.
  if (!(main->flags & kModelInCollisionList)) AddModelToCollisionGrid(1, main);
  if (Model* shadow = a->shadowModel) {
    shadow->flags &= uint16_t(~kModelInactive);
    SetModelPositionOnGround(shadow, main, a->position);
    if (gSimSettings && gSimSettings->shadows) RefileModelInScene(shadow);
    SetModelOrientation(shadow, &a->angles);
  }
}

int32_t LimitSpeed(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, -kNetworkSpeedLimit, kNetworkSpeedLimit));
}

// Takes the speed the sender needed between two records and closes a quarter of the gap to it.
// With velocity 100 and a report 1600 further on after 8 steps, the wanted speed is 200 and the
// result 125. A gap under 4 changes nothing, as the division truncates. The caller must make sure
// that dt is not zero.
void RelaxTowards(Vector3* velocity, const int32_t received[3], const int32_t previous[3],
                  int64_t dt) {
  int32_t* v[3] = {&velocity->x, &velocity->y, &velocity->z};
  for (int i = 0; i < 3; ++i) {
    const int64_t wanted = (int64_t(received[i]) - previous[i]) / dt;
    *v[i] = LimitSpeed(*v[i] + (wanted - *v[i]) / 4);
  }
}

// A step of dead reckoning on one axis: no faster than the speed limit, and never out of the
// world, however long the silence or wild the report.
int32_t ReckonAxis(int32_t position, int32_t velocity, int64_t dt, int32_t received, int shift) {
  // The goal is the reported place carried on by velocity for dt steps, and one 2^shift part of
  // the distance to it is covered now. From 1000 towards a report of 1800 at velocity 50, with dt
  // 4 and shift 3, (200 + 800) >> 3 gives a move of 125, if the speed limit allows that much.
  const int64_t moved = LimitSpeed((int64_t(velocity) * dt + received - position) >> shift);
  return int32_t(std::clamp<int64_t>(position + moved, 1 - kNetworkWorldLimit, kNetworkWorldLimit - 1));
}

// Compares each missile's entry in the record with the model here and so finds launch, flight and
// end. `previous` must still be the record before this one, and `a` must already be visible if it
// came back.
void ApplyMissiles(int32_t slot, AircraftState* a, const PlayerStateRecord& r,
                   const PlayerStateRecord& previous, bool heard, int64_t dt) {
  for (int32_t i = 0; i < kNetworkMissiles; ++i) {
    ActiveWeapon& w = a->rack.weapons[i];
    Model* m = w.model;
    if (m == nullptr) continue;
    const bool active = !(m->flags & kModelInactive);
    // A height below 1 means no missile in flight; the sender raises the height of a flying one to
    // at least 1.
    if (r.missiles[i][1] < 1) {
      if (active) {
        // The new record no longer holds the missile's place, so the previous one supplies the
        // reported position. Noted before the model is hidden, this is what backs a hit or kill
        // claimed in the same record.
        NoteEvidence(slot, m->position, ToVector(previous.missiles[i]), kClaimReach);
        StartMissileTrail(m, 0, 0);
        ApplyWeaponImpact(nullptr, m->position, kMissileImpactBlast, a->rack.side);
        TrackWeaponRemove(m);
        m->flags |= kModelInactive;
      }
    } else if (!active) {
      // A missile leaves its aircraft: one that first shows up elsewhere was never launched.
      if (!Within(ToVector(r.missiles[i]), a->position, kLaunchReach)) continue;
      // The record carries a missile's position alone, so attitude and speed start as those of the
      // aircraft.
      w.angles = a->angles;
      w.velocity = a->velocity;
      m->flags &= uint16_t(~kModelInactive);
      SetModelPosition(m, ToVector(r.missiles[i]));
      SetModelOrientation(m, &w.angles);
      RefileModelInScene(m);
      StartMissileTrail(m, 0, 1);
      TrackWeaponAdd(m);
    } else if (dt != 0 && heard && previous.missiles[i][1] >= 1) {
      // Both records must hold the missile: measured from an empty entry at zero, the speed would
      // be nonsense.
      RelaxTowards(&w.velocity, r.missiles[i], previous.missiles[i], dt);
    }
  }
}

// Translates the local flags into the bits of the record; ApplyPlayerState hands them to
// ApplyRemoteStateBits on the other side.
uint8_t AircraftBits(const AircraftState* a) {
  uint8_t bits = 0;
  if (a->aircraftFlags & kAircraftGearDown) bits |= uint8_t(kRemoteGearDown);
  if (a->aircraftFlags & kAircraftHookDown) bits |= uint8_t(kRemoteHookDown);
  if (a->stateFlags & kAircraftSmokeTrail) bits |= uint8_t(kRemoteSmoke);
  if (a->stateFlags & kAircraftSpray) bits |= uint8_t(kRemoteSpray);
  if (a->stateFlags & kAircraftKilled) bits |= uint8_t(kRemoteKilled);
  if (a->stateFlags & kAircraftEjected) bits |= uint8_t(kRemoteEjected);
  if (a->rack.rackFlags & kRackGunFiring) bits |= uint8_t(kRemoteGunFiring);
  return bits;
}

// The kRemote constants used here lie in the upper half of a 16-bit word, hence the shift down by
// 8; ApplyPlayerState shifts the byte up again. A null unit gives no bits.
uint8_t UnitBits(const UnitRecord* unit) {
  uint8_t bits = 0;
  const uint16_t f = unit ? unit->flags : 0;
  if (f & kUnitEnginesRunning) bits |= uint8_t(kRemoteEngines >> 8);
  if (f & kUnitAfterburner) bits |= uint8_t(kRemoteAfterburner >> 8);
  if (f & kUnitFlareReleased) bits |= uint8_t(kRemoteFlare >> 8);
  if (f & kUnitChaffReleased) bits |= uint8_t(kRemoteChaff >> 8);
  if (f & kUnitLightsOn) bits |= uint8_t(kRemoteLights >> 8);
  if (f & kUnitRadarEmitting) bits |= uint8_t(kRemoteRadar >> 8);
  return bits;
}

// Steps a network player's own aircraft sends on: staggered by slot, every 4 x interval steps.
void SendOwnStateWhenDue(int32_t slot) {
  const int32_t interval = SendInterval();
  // Slot 0 sets the beat for the others: on their machines its timer is the step its last record
  // arrived. With interval 2 and that record at step 100, slots 1, 2 and 3 send no earlier than
  // 102, 104 and 106, and the period of 8 steps brings slot 0 round again at 108.
  if (slot != 0) gNetworkTimer[slot] = std::max(gNetworkTimer[slot], gNetworkTimer[0] + interval * slot);
  if (int32_t(gSimStep) - gNetworkTimer[slot] >= 0) {
    BuildAndSendPlayerState(slot);
    gNetworkTimer[slot] = int32_t(gSimStep) + 4 * interval;
  }
}

// Damage to a player's aircraft is done on its owner's machine; elsewhere NetworkPlayerHit merely
// passes the hit on.
void HitOwnAircraft() {
  AircraftState* own = gPlayerAircraft;
  if (own == nullptr || own->mainModel == nullptr) return;
  DamageModel(own->mainModel, own->position, kNetworkHitBlast, 0);
}

}  // namespace

// Target 4 addresses everyone, 0..3 a single other player. Returns 1 when the session accepted the
// packet and 0 otherwise, which includes having nobody else to send to. `data` must hold the full
// size of its kind and may be null just for kinds without a payload.
int32_t SendPacket(int32_t target, uint8_t kind, const void* data) {
  if (gNetworkSession == nullptr || gOwnSlot < 0 || gOwnSlot >= kNetworkSlots) return 0;
  if (CountPlayersInUse() < 2) return 0;
  uint32_t to;
  if (target == 4) {
    to = 0;
  } else if (target >= 0 && target < kNetworkSlots && target != gOwnSlot &&
             gPlayerTable[target].inUse) {
    to = gPlayerTable[target].playerId;
  } else {
    return 0;
  }
  std::vector<uint8_t> payload;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  switch (kind) {
    case kPacketTextLine: {
      char text[kPacketPayloadBytes];
      CopyPrintableText(text, sizeof text, static_cast<const char*>(data), sizeof text - 1);
      // The terminator is sent along with the text.
      payload.assign(text, text + std::strlen(text) + 1);
      break;
    }
    case kPacketPlayerState: payload.assign(in, in + kPlayerStateBytes); break;
    case kPacketShortRecord: payload.assign(in, in + kShortRecordBytes); break;
    default: break;  // a name request carries nothing: its payload stays zero
  }
  const std::vector<uint8_t> bytes = NetworkPacketBytes(kind, uint8_t(gOwnSlot), payload);
  const uint32_t from = gPlayerTable[gOwnSlot].playerId;
  return gNetworkSession->Send(from, to, kApplicationFlags, bytes.data(), uint32_t(bytes.size())) == 0
             ? 1
             : 0;
}

int32_t SendTextLine(int32_t target, const char* text) {
  return SendPacket(target, kPacketTextLine, text ? text : "");
}

int32_t SendStatePacket(int32_t target, const PlayerStateRecord& record) {
  return SendPacket(target, kPacketPlayerState, PlayerStateBytes(record).data());
}

int32_t SendShortRecord(int32_t target, const uint8_t record[kShortRecordBytes]) {
  return SendPacket(target, kPacketShortRecord, record);
}

// The text is filtered again on arrival, because the sender's own filtering cannot be relied on
// here.
void ReceiveTextLine() {
  uint8_t payload[kTextLineBytes];
  if (!ReceivePacket(kPacketTextLine, payload)) return;
  char text[kTextLineBytes];
  CopyPrintableText(text, sizeof text, reinterpret_cast<const char*>(payload), kTextLineBytes);
  ScrollCockpitMessages(text);
  PlaySoundEffect(kTextLineSound);
}

void AnswerNameRequest() {
  if (!ReceivePacket(kPacketNameRequest, nullptr)) return;
  // The answer goes to the player who asked.
  const int32_t target = LastPacketSlot();
  // The request has already been taken at this point, so returning drops it without an answer.
  if (target < 0 || gSimRecord == nullptr) return;
  const int32_t own = gSimRecord->unitNumber;
  if (own < 0 || own >= kNetworkSlots) return;
  char* entry = gSimRecord->names[own];
  // An entry longer than one character is rewritten as '*' and the own player name before it is
  // sent; a shorter one goes out as it stands.
  if (entry[1] != '\0') {
    char name[kPlayerNameBytes];
    GetOwnPlayerName(name);
    entry[0] = '*';
    CopyPrintableText(entry + 1, kFlightNameBytes - 1, name, kFlightNameBytes - 2);
  }
  uint8_t record[kShortRecordBytes] = {};
  // The record was zeroed and at most kFlightNameBytes - 1 characters are copied, so a zero
  // follows the name.
  std::memcpy(record, entry, strnlen(entry, kFlightNameBytes - 1));
  SendShortRecord(target, record);
}

// The slot comes from the packet's sender and not from the record, so a player can rename no slot
// but its own.
void ReceiveShortRecord() {
  uint8_t record[kShortRecordBytes];
  if (!ReceivePacket(kPacketShortRecord, record)) return;
  const int32_t slot = LastPacketSlot();
  if (slot < 0 || gSimRecord == nullptr) return;
  CopyPrintableText(gSimRecord->names[slot], kFlightNameBytes, reinterpret_cast<const char*>(record),
                    kFlightNameBytes - 1);
}

// Checks the whole record first and changes nothing if any part fails. Then come settings, motion,
// missiles and gun evidence, and last the claims, which rely on the evidence noted just before.
// The record replaces the slot's old one at the very end.
void ApplyPlayerState() {
  uint8_t payload[kPlayerStateBytes];
  if (!ReceivePacket(kPacketPlayerState, payload)) return;
  const int32_t slot = LastPacketSlot();
  PlayerStateRecord r;
  if (slot < 0 || !DecodePlayerState(payload, sizeof payload, &r)) return;
  // A record must be about its sender's own aircraft.
  if ((r.flags & kStateSlotMask) != slot || !InWorld(r.position)) return;
  // An entry with a height below 1 is an unused one, and its other numbers do not matter.
  for (auto& m : r.missiles) {
    if (m[1] >= 1 && !InWorld(m)) return;
  }
  if (gPlayerAircraft == nullptr) return;

  // Slot 0 decides the send interval, the smoothing and the two options for everyone; these bits
  // are ignored in records from other slots.
  if (slot == 0) {
    if (gSimSettings) {
      gSimSettings->networkSendInterval = (r.flags & kStateInterval1) ? 1 : 2;
      gSimSettings->networkFlag = (r.flags & kStateSmoothing) ? 1 : 0;
    }
    if (gSimRecord) {
      gSimRecord->radarOption = (r.flags & kStateRadarOption) ? 1 : 0;
      gSimRecord->weaponsOption = (r.flags & kStateWeaponsOption) ? 1 : 0;
    }
  }
  // Zero when two records arrive in the same step; the speed is then left alone, as it could not
  // be divided.
  const int64_t dt = int64_t(int32_t(gSimStep)) - gNetworkTimer[slot];
  // Set even if the slot has no aircraft here, since SendOwnStateWhenDue takes its beat from slot
  // 0's timer.
  gNetworkTimer[slot] = int32_t(gSimStep);
  AircraftState* a = gNetworkAircraft[slot];
  if (a == nullptr || a->mainModel == nullptr) return;
  // A copy, because the missiles and the hit check below compare the new record with the one
  // before it.
  const PlayerStateRecord previous = gNetworkState[slot];
  bool heard = gNetworkStateHeard[slot];

  if (!(r.aircraftBits & kRemoteKilled) && (a->mainModel->flags & kModelInactive)) {
    AppearAtStart(slot, a);
    // Where it was before it went is no measure of its speed now.
    heard = false;
  }
  if (dt != 0 && heard) RelaxTowards(&a->velocity, r.position, previous.position, dt);
  ApplyRemoteStateBits(a, uint16_t(r.aircraftBits | uint16_t(r.unitBits) << 8));
  ApplyMissiles(slot, a, r, previous, heard, dt);
  // Each record with the gun firing adds a place, so a burst leaves a trail of places for later
  // claims.
  if (r.aircraftBits & kRemoteGunFiring) {
    NoteEvidence(slot, a->position, ToVector(r.position), kGunClaimReach);
  }

  const int32_t own = gOwnSlot;
  if (own >= 0 && a->unit && gPlayerAircraft->unit) {
    // The sender found this slot's unit flagged as tracked on its own machine; here the matching
    // flags are set on both aircraft.
    if (StateSlotField(r.flags, kStateRadarSlotShift) == own) {
      a->unit->flags |= kUnitTracksPlayer;
      gPlayerAircraft->unit->flags |= kUnitTrackedByRadar;
    }
    if (StateSlotField(r.flags, kStateWeaponSlotShift) == own) {
      a->unit->flags |= kUnitMissileAtPlayer;
      gPlayerAircraft->unit->flags |= kUnitTrackedByWeapon;
    }
  }
  // The sender repeats a hit over several records in case some are lost. Counting just the change
  // of the field to the own slot turns eight such records into one hit.
  if (own >= 0 && StateSlotField(r.flags, kStateHitSlotShift) == own &&
      StateSlotField(previous.flags, kStateHitSlotShift) != own &&
      ClaimIsPossible(slot, gPlayerAircraft->position)) {
    HitOwnAircraft();
  }

  // The extra zero byte ends a name that fills the whole field.
  char name[kKillReportNameBytes + 1] = {};
  std::memcpy(name, r.killReport, kKillReportNameBytes);
  // Senders repeat their reports in rotation, so a name already on the list is not damaged again.
  if (name[0] != '\0' && FindKillReport(name) < 0) {
    Model* target = FindModel(name);
    if (target != nullptr && IsKillReportTarget(target, name) &&
        ClaimIsPossible(slot, target->position)) {
      // Once listed, the kill also goes out in this machine's own records. It is listed before the
      // damage, so a RecordNetworkKill for the same name finds it there.
      if (gKillReportCount < kKillReportMax) {
        std::memcpy(gKillReports[gKillReportCount++], r.killReport, kKillReportNameBytes);
      }
      DamageModel(target, target->position, kKillReportBlast, 0);
    }
  }
  gNetworkState[slot] = r;
  gNetworkStateHeard[slot] = true;
}

// Builds the slot's record from the aircraft's present state and broadcasts it. It also uses up
// what it reports: tracking flags are cleared, a pending hit is counted down and the kill report
// cursor moves on, so an extra call is not without effect.
void BuildAndSendPlayerState(int32_t slot) {
  if (slot < 0 || slot >= kNetworkSlots) return;
  AircraftState* a = gNetworkAircraft[slot];
  if (a == nullptr || a->mainModel == nullptr) return;
  PlayerStateRecord r{};
  // Bits 11 to 15 carry over from the last record; the bits below are built anew.
  uint16_t flags = uint16_t(gNetworkState[slot].flags & 0xF800);
  if (slot == 0) {
    // Cleared first, so that a setting switched off since the last record does not linger.
    flags &= uint16_t(~(kStateInterval1 | kStateSmoothing | kStateRadarOption | kStateWeaponsOption));
    if (SendInterval() == 1) flags |= kStateInterval1;
    if (Smoothing()) flags |= kStateSmoothing;
    if (gSimRecord && (gSimRecord->radarOption & 1)) flags |= kStateRadarOption;
    if (gSimRecord && (gSimRecord->weaponsOption & 1)) flags |= kStateWeaponsOption;
  }
  flags |= FreshFlags(slot);
  // Gathers who was tracked since the last record and clears the marks. If several slots are
  // marked, the highest one wins, as later writes replace earlier ones.
  for (int32_t t = 0; t < kNetworkSlots; ++t) {
    if (t == slot || gNetworkAircraft[t] == nullptr || gNetworkAircraft[t]->unit == nullptr) continue;
    uint16_t& unitFlags = gNetworkAircraft[t]->unit->flags;
    if (unitFlags & kUnitTrackedByRadar) flags = WithStateSlotField(flags, kStateRadarSlotShift, uint16_t(t));
    if (unitFlags & kUnitTrackedByWeapon) flags = WithStateSlotField(flags, kStateWeaponSlotShift, uint16_t(t));
    unitFlags &= uint16_t(~(kUnitTrackedByRadar | kUnitTrackedByWeapon));
  }
  // One packet of the eight carries the hit each time.
  if (gPendingHitCount > 0) {
    flags = WithStateSlotField(flags, kStateHitSlotShift, gPendingHitSlot);
    --gPendingHitCount;
  }
  r.flags = flags;
  // One report fits in a record, so they take turns: with three, the order is 0, 1, 2, 0. The
  // endless repetition makes up for lost packets.
  if (gKillReportCount > 0) {
    if (gKillReportCursor >= gKillReportCount) gKillReportCursor = 0;
    std::memcpy(r.killReport, gKillReports[gKillReportCursor], kKillReportNameBytes);
    if (++gKillReportCursor >= gKillReportCount) gKillReportCursor = 0;
  }
  r.aircraftBits = AircraftBits(a);
  r.unitBits = uint8_t(UnitBits(a->unit) | (gLeaving ? kStateUnitLeaving : 0));
  const Angles3 angles = a->mainModel->orientation ? a->mainModel->orientation->angles : a->angles;
  r.angles[0] = int16_t(angles.roll);
  r.angles[1] = int16_t(angles.pitch);
  r.angles[2] = int16_t(angles.heading);
  // The position is sent ahead by two send periods. At interval 2 that is 16 steps, so a velocity
  // of 50 puts it 800 units further on.
  const int64_t ahead = int64_t(SendInterval()) * 8;
  r.position[0] = Saturate(a->position.x + a->velocity.x * ahead);
  r.position[1] = Saturate(a->position.y + a->velocity.y * ahead);
  r.position[2] = Saturate(a->position.z + a->velocity.z * ahead);
  // Missiles are sent ahead by one send period, 8 steps at interval 2.
  const int64_t missileAhead = int64_t(SendInterval()) * 4;
  for (int32_t i = 0; i < kNetworkMissiles; ++i) {
    const ActiveWeapon& w = a->rack.weapons[i];
    // The entry stays zero, which the receiver reads as no missile.
    if (!w.inFlight || w.model == nullptr) continue;
    r.missiles[i][0] = Saturate(w.model->position.x + w.velocity.x * missileAhead);
    // Without the floor of 1, a missile at or below height zero would look finished and explode on
    // the other machines.
    r.missiles[i][1] = std::max(1, Saturate(w.model->position.y + w.velocity.y * missileAhead));
    r.missiles[i][2] = Saturate(w.model->position.z + w.velocity.z * missileAhead);
  }
  gNetworkState[slot] = r;
  SendStatePacket(4, r);
}

// Moves a remote aircraft, its shadow and its missiles by one step towards where the last record
// says they should be by now. It works on what ApplyPlayerState left behind: velocity, record and
// arrival step.
void DeadReckonRemotePlayer(int32_t slot) {
  if (slot < 0 || slot >= kNetworkSlots) return;
  AircraftState* a = gNetworkAircraft[slot];
  if (a == nullptr || a->mainModel == nullptr) return;
  AnimateRemoteAircraft(a);
  if (!gNetworkStateHeard[slot]) return;
  const PlayerStateRecord& r = gNetworkState[slot];
  const int64_t dt = int64_t(int32_t(gSimStep)) - gNetworkTimer[slot];
  // Smoothing covers an eighth of the remaining distance per step, otherwise a sixteenth.
  const int shift = Smoothing() ? 3 : 4;
  a->position.x = ReckonAxis(a->position.x, a->velocity.x, dt, r.position[0], shift);
  a->position.y = ReckonAxis(a->position.y, a->velocity.y, dt, r.position[1], shift);
  a->position.z = ReckonAxis(a->position.z, a->velocity.z, dt, r.position[2], shift);
  // Refiling shows a model: one hidden (gone, or a wreck) is only moved.
  Model* main = a->mainModel;
  const bool shown = !(main->flags & kModelInactive);
  SetModelPosition(main, a->position);
  if (shown) RefileModelInScene(main);
  // Angles close a sixteenth of the difference per step, whatever the smoothing setting.
  a->angles.roll = AngleAdd(a->angles.roll, AngleDelta(r.angles[0], a->angles.roll) >> 4);
  a->angles.pitch = AngleAdd(a->angles.pitch, AngleDelta(r.angles[1], a->angles.pitch) >> 4);
  a->angles.heading = AngleAdd(a->angles.heading, AngleDelta(r.angles[2], a->angles.heading) >> 4);
  SetModelOrientation(main, &a->angles);
  if (Model* shadow = a->shadowModel) {
    SetModelPositionOnGround(shadow, main, a->position);
    if (shown && gSimSettings && gSimSettings->shadows) RefileModelInScene(shadow);
    const bool detailed = gSimSettings == nullptr || gSimSettings->detailLevel != 0;
    // At the lowest detail the shadow follows the heading alone and stays level.
    const Angles3 turned = detailed ? a->angles : Angles3{0, 0, a->angles.heading};
    SetModelOrientation(shadow, &turned);
  }
  for (int32_t i = 0; i < kNetworkMissiles; ++i) {
    ActiveWeapon& w = a->rack.weapons[i];
    Model* m = w.model;
    if (m == nullptr || (m->flags & kModelInactive) || r.missiles[i][1] < 1) continue;
    Vector3 p = m->position;
    // Missiles close a quarter of the distance per step, faster than the aircraft does.
    p.x = ReckonAxis(p.x, w.velocity.x, dt, r.missiles[i][0], 2);
    p.y = ReckonAxis(p.y, w.velocity.y, dt, r.missiles[i][1], 2);
    p.z = ReckonAxis(p.z, w.velocity.z, dt, r.missiles[i][2], 2);
    SetModelPosition(m, p);
    RefileModelInScene(m);
    // The larger horizontal part stands in for the horizontal speed, which avoids a square root:
    // for 300 and 400 it gives 400, not 500.
    const int32_t across = std::max(std::abs(w.velocity.x), std::abs(w.velocity.z));
    w.angles.heading = AngleAdd(w.angles.heading,
                                AngleDelta(FixedAtan2(w.velocity.x, w.velocity.z), w.angles.heading) >> 4);
    w.angles.pitch = AngleAdd(w.angles.pitch,
                              AngleDelta(FixedAtan2(w.velocity.y, across), w.angles.pitch) >> 4);
    SetModelOrientation(m, &w.angles);
  }
}

// Takes at most one packet a call. The think functions of living and wrecked network units both
// call it, so a backlog is worked off over several calls.
void PollNetworkPackets() {
  switch (PollNetwork(kPacketTextLine | kPacketNameRequest | kPacketPlayerState | kPacketShortRecord)) {
    case kPacketTextLine: ReceiveTextLine(); break;
    case kPacketNameRequest: AnswerNameRequest(); break;
    case kPacketPlayerState: ApplyPlayerState(); break;
    case kPacketShortRecord: ReceiveShortRecord(); break;
    default:
      // A message no receiver takes is dropped, so it cannot hold up the ones behind it.
      if (PollLeftMessage()) ReceivePacket(0, nullptr);
      break;
  }
}

void ClearKillReports() {
  gKillReportCount = 0;
  gKillReportCursor = 0;
}

int32_t FindKillReport(const char* name) {
  for (int32_t i = 0; i < gKillReportCount; ++i) {
    if (std::strncmp(gKillReports[i], name, kKillReportNameBytes) == 0) return i;
  }
  return -1;
}

// Adds a kill to the list the state records send round. Names already listed are skipped, and a
// full list takes no more.
void RecordNetworkKill(const char* modelName) {
  if (!NetworkFlight() || modelName == nullptr || modelName[0] == '\0') return;
  if (std::strncmp(modelName, "NETW", 4) == 0 || FindKillReport(modelName) >= 0) return;
  if (gKillReportCount >= kKillReportMax) return;
  char* entry = gKillReports[gKillReportCount++];
  // The zero padding ends shorter names; a longer one is cut at kKillReportNameBytes.
  std::memset(entry, 0, kKillReportNameBytes);
  std::memcpy(entry, modelName, strnlen(modelName, kKillReportNameBytes));
}

// Decides whether a reported name may be destroyed here: the model must still be active, and its
// name free of spaces and control characters. Names starting with NETW or SV41 are refused, so a
// kill report cannot take the place of a hit claim on such a model.
bool IsKillReportTarget(const Model* model, const char* name) {
  if (model == nullptr || name == nullptr || (model->flags & kModelInactive)) return false;
  for (size_t i = 0; i < kKillReportNameBytes && name[i] != '\0'; ++i) {
    if (uint8_t(name[i]) < 0x21 || uint8_t(name[i]) > 0x7E) return false;
  }
  if (std::strncmp(name, "NETW", 4) == 0 || std::strncmp(name, "SV41", 4) == 0) return false;
  return ReportsOwnDestruction(model);
}

// A claim holds if one of the sender's missiles is flying near the target, or if a noted place
// within reach of it is at most kClaimSteps old. While ApplyPlayerState runs, gNetworkState still
// holds the previous record, so the missile test uses that one.
bool ClaimIsPossible(int32_t slot, const Vector3& target) {
  if (slot < 0 || slot >= kNetworkSlots) return false;
  if (const AircraftState* a = gNetworkAircraft[slot]; a != nullptr && a->mainModel != nullptr) {
    for (int32_t i = 0; i < kNetworkMissiles; ++i) {
      const Model* m = a->rack.weapons[i].model;
      if (m != nullptr && !(m->flags & kModelInactive) && Within(m->position, target, kClaimReach) &&
          Within(ToVector(gNetworkState[slot].missiles[i]), target, kClaimReach)) {
        return true;
      }
    }
  }
  for (const Evidence& e : gEvidence[slot]) {
    const int64_t age = int64_t(int32_t(gSimStep)) - e.step;
    // A negative age belongs to a step count that has since gone back, and such a place proves
    // nothing.
    if (e.reach > 0 && age >= 0 && age <= kClaimSteps && Within(e.at, target, e.reach) &&
        Within(e.reported, target, e.reach)) {
      return true;
    }
  }
  return false;
}

// Creates the aircraft for the unit's slot and resets what the network code keeps for that slot.
// Returns null, with the slot's entries untouched, if the aircraft cannot be made.
void* CreateNetworkPlayer(UnitRecord* unit, Model** object) {
  const int32_t slot = SlotOfUnit(unit);
  if (slot == GetOwnPlayerSlot()) {
    // Whatever waited from before the flight is stale: taken and dropped (the session's own
    // messages are still handled).
    uint8_t scratch[kPlayerStateBytes];
    const uint32_t start = GetTicks();
    while (GetTicks() - start < kDrainTicks) {
      ReceivePacket(kPacketPlayerState, scratch);
      host::Delay(1);
    }
  }
  AircraftState* s = static_cast<AircraftState*>(CreateSv41Aircraft(unit, object));
  if (s == nullptr) return nullptr;
  gStartPlace[slot] = StartPlace{s->position, s->angles};
  if (!IsOwnUnit(unit)) {
    // Out of sight until its owner says where it is.
    HideRemoteAircraft(s);
    const Vector3 gun{0, 0, 0};
    const AircraftPerformance* perf = FindAircraftPerformance("SV41");
    const Vector3 gunOffset = perf ? Vector3{perf->value[0], perf->value[1], perf->value[2]} : gun;
    const int16_t side = s->rack.side;
    // The rack's side is saved beforehand and put back after the rebuild.
    if (BuildWeaponRack(&s->rack, kRemoteLoadout, s->mainModel, gunOffset, s->velocity, s->angles)) {
      s->rack.side = side;
      int32_t n = 0;
      // The first model of each filled station becomes the next missile entry. ApplyMissiles finds
      // its models by this index and skips entries left null.
      for (int32_t i = 0; i < kRackStations && n < kNetworkMissiles; ++i) {
        if (s->rack.stations[i].models[0] != nullptr) s->rack.weapons[n++].model = s->rack.stations[i].models[0];
      }
    }
  }
  // Starts the rotation again; the reports themselves stay until ClearKillReports.
  gKillReportCursor = 0;
  gPendingHitCount = 0;
  gNetworkTimer[slot] = 0;
  gNetworkAircraft[slot] = s;
  gNetworkState[slot] = PlayerStateRecord{};
  gNetworkState[slot].flags = FreshFlags(slot);
  gNetworkStateHeard[slot] = false;
  ForgetEvidence(slot);
  return s;
}

// Packets are taken before the aircraft moves, so a record that arrives now already steers this
// step. Polling also goes on for a unit without state.
void NetworkPlayerThink(UnitRecord* unit) {
  PollNetworkPackets();
  if (unit->state == nullptr) return;
  const int32_t slot = SlotOfUnit(unit);
  if (IsOwnUnit(unit)) {
    AircraftThink(unit);
    SendOwnStateWhenDue(slot);
  } else {
    DeadReckonRemotePlayer(slot);
  }
}

void NetworkWreckThink(UnitRecord* unit) {
  PollNetworkPackets();
  if (unit->state == nullptr) return;
  // A remote wreck falls here as the owner's does there; its pieces are not sent.
  WreckThink(unit);
  // The owner keeps sending after its aircraft is lost, so the others go on receiving its state
  // bits.
  if (IsOwnUnit(unit)) SendOwnStateWhenDue(SlotOfUnit(unit));
}

// For a remote aircraft nothing is damaged here. The hit is queued for the next kPendingHitPackets
// records, and the owner decides whether to accept it.
int32_t NetworkPlayerHit(UnitRecord* unit, int32_t sourceClass, int32_t blast) {
  if (!IsOwnUnit(unit)) {
    gPendingHitSlot = uint16_t(SlotOfUnit(unit));
    gPendingHitCount = kPendingHitPackets;
    return 0;
  }
  AircraftHit(unit, sourceClass, blast);
  return 0;
}

void DestroyNetworkPlayer(UnitRecord* unit) {
  const int32_t slot = SlotOfUnit(unit);
  if (IsOwnUnit(unit) && unit->state != nullptr) {
    gLeaving = true;
    // Sent directly, without waiting for the timer, and several times because delivery is not
    // guaranteed. The pause spreads the copies out.
    for (int32_t i = 0; i < kLeavingPackets; ++i) {
      BuildAndSendPlayerState(slot);
      WaitTicks(kLeavingTicks);
    }
    gLeaving = false;
  }
  // The comparison spares an aircraft that has since taken over the slot. The pointer goes before
  // DestroyAircraft, so that the array does not keep one to a destroyed aircraft.
  if (gNetworkAircraft[slot] == unit->state) gNetworkAircraft[slot] = nullptr;
  DestroyAircraft(unit);
}

// Drops what was heard and noted of a player and hides the remote aircraft, leaving it in its
// slot. A later record without the killed bit brings it back through AppearAtStart.
void ForgetNetworkPlayer(int32_t slot) {
  if (slot < 0 || slot >= kNetworkSlots) return;
  gNetworkStateHeard[slot] = false;
  ForgetEvidence(slot);
  AircraftState* a = gNetworkAircraft[slot];
  if (a != nullptr && a->unit != nullptr && !IsOwnUnit(a->unit)) HideRemoteAircraft(a);
}

}  // namespace net
