// The records network play sends, with their codecs. All are little-endian and read and written
// field by field. Session messages begin with a u32 type (the slot assignment, the join request
// and the announcement); application packets are 104 bytes: a kind byte, the sender's slot and
// a 102-byte payload (a text line, a name request, a player state or a short record).
//
// Decoding checks the length first: a record of the wrong size decodes to nothing (false). What
// the values mean, and whether a peer may say them, the receivers check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t kNetworkSlots = 4;

// Session messages.
constexpr uint32_t kSlotAssignment = 149;
constexpr uint32_t kJoinRequest = 150;
constexpr uint32_t kAnnouncement = 151;
constexpr size_t kSlotAssignmentBytes = 16;
constexpr size_t kJoinRequestBytes = 12;
constexpr size_t kAnnouncementBytes = 32;
constexpr size_t kAnnouncedNameBytes = 20;

struct SlotAssignment {
  uint32_t slot;
  uint32_t hostNumber;  // the host's number modulo 100
  uint32_t one;         // always 1
};

struct JoinRequest {
  uint32_t wantedSlot;
  uint32_t playerId;
};

struct Announcement {
  uint32_t slot;
  uint32_t playerId;
  char name[kAnnouncedNameBytes];  // at most 19 characters and a terminating zero
};

// 16, 12 and 32 bytes (a join request may be longer; the rest is ignored).
bool EncodeSlotAssignment(const SlotAssignment& m, uint8_t* out, size_t size);
bool DecodeSlotAssignment(const uint8_t* data, size_t size, SlotAssignment* out);
bool EncodeJoinRequest(const JoinRequest& m, uint8_t* out, size_t size);
bool DecodeJoinRequest(const uint8_t* data, size_t size, JoinRequest* out);
bool EncodeAnnouncement(const Announcement& m, uint8_t* out, size_t size);
bool DecodeAnnouncement(const uint8_t* data, size_t size, Announcement* out);
// The type word of a session message; 0 when fewer than four bytes.
uint32_t SessionMessageType(const uint8_t* data, size_t size);

// Application packets.
constexpr size_t kNetworkPacketBytes = 104;
constexpr size_t kPacketPayloadBytes = 102;
constexpr uint8_t kPacketTextLine = 1;
constexpr uint8_t kPacketNameRequest = 2;
constexpr uint8_t kPacketPlayerState = 4;
constexpr uint8_t kPacketShortRecord = 8;
constexpr size_t kTextLineBytes = 64;      // of a text line's payload a receiver takes
constexpr size_t kShortRecordBytes = 34;   // a 32-byte name and two more bytes
constexpr int32_t kNetworkMissiles = 6;
constexpr size_t kKillReportNameBytes = 8;

struct NetworkPacket {
  uint8_t kind;
  uint8_t senderSlot;
  uint8_t payload[kPacketPayloadBytes];
};

// PlayerStateRecord flags.
constexpr uint16_t kStateSlotMask = 0x0003;
constexpr int kStateRadarSlotShift = 2;    // bits 2-4: a player locked by a radar here, 7 none
constexpr int kStateWeaponSlotShift = 5;   // bits 5-7: a player a guided weapon tracks, 7 none
constexpr int kStateHitSlotShift = 8;      // bits 8-10: a player hit here, 7 none
constexpr uint16_t kStateNoSlot = 7;
constexpr uint16_t kStateInterval1 = 0x0800;   // from slot 0: the send interval is 1 (else 2)
constexpr uint16_t kStateSmoothing = 0x1000;   // from slot 0: the settings' network flag
constexpr uint16_t kStateRadarOption = 0x2000;    // from slot 0: the record's radar option
constexpr uint16_t kStateWeaponsOption = 0x4000;  // from slot 0: the record's weapons option
constexpr uint16_t kStateSlotFields = 0x07FC;     // bits 2-10

// Unit bits of the record.
constexpr uint8_t kStateUnitLeaving = 0x40;

struct PlayerStateRecord {
  uint16_t flags;
  uint8_t aircraftBits;
  uint8_t unitBits;
  int16_t angles[3];      // roll, pitch, heading of the aircraft model
  int32_t position[3];    // where the aircraft will be when the next record is due
  char killReport[kKillReportNameBytes];  // a destroyed model's name, zeros for none
  int32_t missiles[kNetworkMissiles][3];  // y 0: that weapon slot has no missile in flight
};
constexpr size_t kPlayerStateBytes = 102;

bool EncodeNetworkPacket(const NetworkPacket& p, uint8_t* out, size_t size);
bool DecodeNetworkPacket(const uint8_t* data, size_t size, NetworkPacket* out);
bool EncodePlayerState(const PlayerStateRecord& r, uint8_t* out, size_t size);
bool DecodePlayerState(const uint8_t* data, size_t size, PlayerStateRecord* out);
// A record's bytes as they are sent (the senders here, the tests and the fuzz targets alike).
std::vector<uint8_t> SlotAssignmentBytes(const SlotAssignment& m);
std::vector<uint8_t> JoinRequestBytes(const JoinRequest& m);
// The name is cut to 19 characters.
std::vector<uint8_t> AnnouncementBytes(uint32_t slot, uint32_t playerId, const char* name);
std::vector<uint8_t> PlayerStateBytes(const PlayerStateRecord& r);
// A packet of the kind from the slot: `payload` (up to 102 bytes; the rest zero).
std::vector<uint8_t> NetworkPacketBytes(uint8_t kind, uint8_t senderSlot,
                                        const std::vector<uint8_t>& payload);

// The slot field at `shift` of the flags (0..7).
inline uint16_t StateSlotField(uint16_t flags, int shift) { return uint16_t((flags >> shift) & 7); }
inline uint16_t WithStateSlotField(uint16_t flags, int shift, uint16_t slot) {
  return uint16_t((flags & ~(7u << shift)) | ((slot & 7u) << shift));
}
