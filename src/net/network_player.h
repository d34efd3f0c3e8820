// Application packets and the network player kind. Every player's aircraft exists on every
// machine as a unit of kind NETW numbered by its slot: on its own machine its player flies it and
// it sends its state every few steps; elsewhere it is a remote aircraft moved by dead reckoning
// from those states. Ground objects destroyed on one machine travel in the state packets (one
// kill report each) so that the others destroy them too.
//
// A received state is checked before it touches anything: its slot is the sender's, positions
// lie inside the world, a remote aircraft and its missiles move no faster than kNetworkSpeedLimit,
// and a kill report names a ground object that reports its own kills. What a sender says about
// others (that it hit this player, that it destroyed a ground object) is believed only where this
// machine saw it able to: one of its weapons flies near the target, or within the last
// kClaimSteps steps one ended near it or its gun fired within reach of it, at a place its own
// reports put it too. A remote aircraft that shows up, or comes back after leaving or being
// killed, appears where the mission starts its slot, so that no record can put it anywhere at
// once.
#pragma once

#include <cstdint>

#include "net/network_messages.h"

struct AircraftState;
struct Model;
struct UnitRecord;
struct Vector3;

namespace net {

constexpr int32_t kKillReportMax = 20;
// A hit on a remote player is told in this many consecutive state packets.
constexpr uint16_t kPendingHitPackets = 8;
constexpr int32_t kNetworkHitBlast = 14400;
constexpr int32_t kKillReportBlast = 24000;
// How far from the origin a received position may lie on each axis (beyond the terrain's edge).
constexpr int32_t kNetworkWorldLimit = 1 << 30;
// How far a remote aircraft or one of its missiles may move in a step on each axis: far beyond
// any aircraft's or missile's top speed, and small enough that nothing moved from a position
// inside the world can overflow.
constexpr int32_t kNetworkSpeedLimit = 1 << 16;
// A launched missile first appears this close to its aircraft on each axis.
constexpr int32_t kLaunchReach = 1000000;
// How close to a target a sender's weapon must have been for its claim of a hit or a
// kill (the machines see each other some packets late), and how close its aircraft while its gun
// fired (a round flies for 32 steps).
constexpr int32_t kClaimReach = 400000;
constexpr int32_t kGunClaimReach = 1200000;
// How long what a sender's weapons did stays evidence: a kill report may wait for 20 others in
// the sender's table before its packet comes.
constexpr int32_t kClaimSteps = 600;

// The kill-report table: names of destroyed models, the entry the next state packet carries.
extern uint16_t gKillReportCount;
extern uint16_t gKillReportCursor;
extern char gKillReports[kKillReportMax][kKillReportNameBytes];

// Per slot: for the own slot the step its next state is due, for the others the step of the
// last state received; the slot's aircraft; its last state sent or received; whether a state
// has been received since the aircraft was created (the first one sets no velocity).
extern int32_t gNetworkTimer[kNetworkSlots];
extern AircraftState* gNetworkAircraft[kNetworkSlots];
extern PlayerStateRecord gNetworkState[kNetworkSlots];
extern bool gNetworkStateHeard[kNetworkSlots];
extern uint16_t gPendingHitSlot;
extern uint16_t gPendingHitCount;

// 1 when sent: a target of 0..3 must be a slot in use other than the own, 4 is every player;
// nothing is sent while fewer than two slots are in use.
int32_t SendPacket(int32_t target, uint8_t kind, const void* data);
int32_t SendTextLine(int32_t target, const char* text);
int32_t SendStatePacket(int32_t target, const PlayerStateRecord& record);
int32_t SendShortRecord(int32_t target, const uint8_t record[kShortRecordBytes]);

void ReceiveTextLine();
void AnswerNameRequest();
// A short record answers a name request: its name becomes the sender's entry of the flight
// record's four names.
void ReceiveShortRecord();
void ApplyPlayerState();
void BuildAndSendPlayerState(int32_t slot);
void DeadReckonRemotePlayer(int32_t slot);
// Once per think: takes the next waiting message and hands it to its receiver.
void PollNetworkPackets();

void ClearKillReports();
// The entry of that 8-byte name, or -1.
int32_t FindKillReport(const char* name);
void RecordNetworkKill(const char* modelName);
// True for a model a kill report may name: a ground object of a kind that reports its own
// destruction, still standing, and never a player's aircraft.
bool IsKillReportTarget(const Model* model, const char* name);

// Whether what this machine saw of the slot's weapons and aircraft makes a hit or a kill at that
// point possible.
bool ClaimIsPossible(int32_t slot, const Vector3& target);

// The network player kind.
void* CreateNetworkPlayer(UnitRecord* unit, Model** object);
void NetworkPlayerThink(UnitRecord* unit);
int32_t NetworkPlayerHit(UnitRecord* unit, int32_t sourceClass, int32_t blast);
void DestroyNetworkPlayer(UnitRecord* unit);
void NetworkWreckThink(UnitRecord* unit);

// The slot's player left: its aircraft disappears as it does when its player leaves in order.
void ForgetNetworkPlayer(int32_t slot);

}  // namespace net
