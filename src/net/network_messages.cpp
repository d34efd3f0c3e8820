/*
 * Turns the records of network play into bytes and back, for session messages and application
 * packets. An encoder refuses a null or short buffer and otherwise writes exactly one record, even
 * into a larger buffer. A decoder first zeroes its output, which must not be null, so a record
 * refused for its length or type leaves zeros there. The order of the calls on the writer or
 * reader is the wire layout, so each pair must change together. The functions that return vectors
 * size the buffer themselves and then call the encoder.
 */
#include "net/network_messages.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"

namespace {

constexpr ByteOrder kOrder = ByteOrder::Little;

}  // namespace

bool EncodeSlotAssignment(const SlotAssignment& m, uint8_t* out, size_t size) {
  if (out == nullptr || size < kSlotAssignmentBytes) return false;
  ByteWriter w(out, kSlotAssignmentBytes, kOrder);
  w.u32(kSlotAssignment);
  w.u32(m.slot);
  w.u32(m.hostNumber);
  w.u32(m.one);
  return w.ok();
}

bool DecodeSlotAssignment(const uint8_t* data, size_t size, SlotAssignment* out) {
  *out = SlotAssignment{};
  if (data == nullptr || size != kSlotAssignmentBytes) return false;
  ByteReader r(data, size, kOrder);
  if (r.u32() != kSlotAssignment) return false;
  out->slot = r.u32();
  out->hostNumber = r.u32();
  // Taken as it comes: a value other than 1 doesn't make decoding fail.
  out->one = r.u32();
  return r.ok();
}

bool EncodeJoinRequest(const JoinRequest& m, uint8_t* out, size_t size) {
  if (out == nullptr || size < kJoinRequestBytes) return false;
  ByteWriter w(out, kJoinRequestBytes, kOrder);
  w.u32(kJoinRequest);
  w.u32(m.wantedSlot);
  w.u32(m.playerId);
  return w.ok();
}

bool DecodeJoinRequest(const uint8_t* data, size_t size, JoinRequest* out) {
  *out = JoinRequest{};
  // Only a shorter message is refused here, unlike the other two session messages, whose length
  // must match exactly.
  if (data == nullptr || size < kJoinRequestBytes) return false;
  ByteReader r(data, size, kOrder);
  if (r.u32() != kJoinRequest) return false;
  out->wantedSlot = r.u32();
  out->playerId = r.u32();
  return r.ok();
}

bool EncodeAnnouncement(const Announcement& m, uint8_t* out, size_t size) {
  if (out == nullptr || size < kAnnouncementBytes) return false;
  ByteWriter w(out, kAnnouncementBytes, kOrder);
  w.u32(kAnnouncement);
  w.u32(m.slot);
  w.u32(m.playerId);
  // The name goes through a zeroed buffer so that nothing lying after its terminator in the record
  // is sent. "Ann" becomes 3 letters and 17 zeros; a longer name stops at 19 bytes, which keeps
  // the last one zero.
  char name[kAnnouncedNameBytes] = {};
  std::memcpy(name, m.name, strnlen(m.name, kAnnouncedNameBytes - 1));
  w.bytes(name, sizeof name);
  return w.ok();
}

bool DecodeAnnouncement(const uint8_t* data, size_t size, Announcement* out) {
  *out = Announcement{};
  if (data == nullptr || size != kAnnouncementBytes) return false;
  ByteReader r(data, size, kOrder);
  if (r.u32() != kAnnouncement) return false;
  out->slot = r.u32();
  out->playerId = r.u32();
  r.bytes(out->name, sizeof out->name);
  // A peer may fill all 20 bytes without a zero, so the last is overwritten to keep the name a
  // terminated string.
  out->name[kAnnouncedNameBytes - 1] = '\0';
  return r.ok();
}

// Looks at the type without decoding the rest. The 0 for short data can't be mistaken for a
// session message, whose types are 149 to 151.
uint32_t SessionMessageType(const uint8_t* data, size_t size) {
  return data != nullptr && size >= 4 ? LoadLE32(data) : 0;
}

bool EncodeNetworkPacket(const NetworkPacket& p, uint8_t* out, size_t size) {
  if (out == nullptr || size < kNetworkPacketBytes) return false;
  ByteWriter w(out, kNetworkPacketBytes, kOrder);
  w.u8(p.kind);
  w.u8(p.senderSlot);
  w.bytes(p.payload, sizeof p.payload);
  return w.ok();
}

bool DecodeNetworkPacket(const uint8_t* data, size_t size, NetworkPacket* out) {
  *out = NetworkPacket{};
  if (data == nullptr || size != kNetworkPacketBytes) return false;
  ByteReader r(data, size, kOrder);
  out->kind = r.u8();
  out->senderSlot = r.u8();
  r.bytes(out->payload, sizeof out->payload);
  return r.ok();
}

// The fields add up to 4 bytes of flags and bits, 6 of angles, 12 of position, 8 of kill report
// and 72 of missiles (6 x 3 x 4): 102, exactly a packet's payload.
bool EncodePlayerState(const PlayerStateRecord& s, uint8_t* out, size_t size) {
  if (out == nullptr || size < kPlayerStateBytes) return false;
  ByteWriter w(out, kPlayerStateBytes, kOrder);
  w.u16(s.flags);
  w.u8(s.aircraftBits);
  w.u8(s.unitBits);
  for (int16_t a : s.angles) w.i16(a);
  for (int32_t v : s.position) w.i32(v);
  w.bytes(s.killReport, sizeof s.killReport);
  for (const auto& m : s.missiles) {
    for (int32_t v : m) w.i32(v);
  }
  return w.ok();
}

bool DecodePlayerState(const uint8_t* data, size_t size, PlayerStateRecord* out) {
  *out = PlayerStateRecord{};
  if (data == nullptr || size < kPlayerStateBytes) return false;
  // The reader is limited to the record, so bytes after the first 102 are ignored.
  ByteReader r(data, kPlayerStateBytes, kOrder);
  out->flags = r.u16();
  out->aircraftBits = r.u8();
  out->unitBits = r.u8();
  for (int16_t& a : out->angles) a = r.i16();
  for (int32_t& v : out->position) v = r.i32();
  r.bytes(out->killReport, sizeof out->killReport);
  for (auto& m : out->missiles) {
    for (int32_t& v : m) v = r.i32();
  }
  return r.ok();
}

std::vector<uint8_t> SlotAssignmentBytes(const SlotAssignment& m) {
  std::vector<uint8_t> b(kSlotAssignmentBytes);
  EncodeSlotAssignment(m, b.data(), b.size());
  return b;
}

std::vector<uint8_t> JoinRequestBytes(const JoinRequest& m) {
  std::vector<uint8_t> b(kJoinRequestBytes);
  EncodeJoinRequest(m, b.data(), b.size());
  return b;
}

std::vector<uint8_t> AnnouncementBytes(uint32_t slot, uint32_t playerId, const char* name) {
  Announcement a{};
  a.slot = slot;
  a.playerId = playerId;
  // A null name is sent as 20 zeros. The copy stops at 19 bytes, leaving the terminator from the
  // zeroed record.
  if (name != nullptr) std::memcpy(a.name, name, strnlen(name, kAnnouncedNameBytes - 1));
  std::vector<uint8_t> b(kAnnouncementBytes);
  EncodeAnnouncement(a, b.data(), b.size());
  return b;
}

std::vector<uint8_t> PlayerStateBytes(const PlayerStateRecord& r) {
  std::vector<uint8_t> b(kPlayerStateBytes);
  EncodePlayerState(r, b.data(), b.size());
  return b;
}

std::vector<uint8_t> NetworkPacketBytes(uint8_t kind, uint8_t senderSlot,
                                        const std::vector<uint8_t>& payload) {
  NetworkPacket p{};
  p.kind = kind;
  p.senderSlot = senderSlot;
  // An empty vector's data pointer may be null, which memcpy must not be given even for 0 bytes.
  if (!payload.empty()) {
    // A longer payload is cut to 102 bytes without a sign to the caller; a 34-byte one is followed
    // by 68 zeros.
    std::memcpy(p.payload, payload.data(), std::min(payload.size(), sizeof p.payload));
  }
  std::vector<uint8_t> b(kNetworkPacketBytes);
  EncodeNetworkPacket(p, b.data(), b.size());
  return b;
}
