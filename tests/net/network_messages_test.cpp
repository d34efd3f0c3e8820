// The wire records of network play, field by field: their sizes and where each field lies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/network_messages.h"

namespace {

// Built byte by byte, so the checks hold on a host of either byte order. Each byte is widened
// before its shift, since a set top bit shifted by 24 would not fit a signed int. The caller keeps
// at + 3 inside the vector.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

TEST(NetworkMessages, SessionMessagesAreLittleEndianAndOfTheirSizes) {
  // The buffer is longer than any record here and filled with a marker byte, so a write past a
  // record's end shows up as a changed marker.
  std::vector<uint8_t> b(64, 0xEE);
  ASSERT_TRUE(EncodeSlotAssignment(SlotAssignment{2, 57, 1}, b.data(), b.size()));
  EXPECT_EQ(Le32(b, 0), 149u);
  EXPECT_EQ(Le32(b, 4), 2u);
  EXPECT_EQ(Le32(b, 8), 57u);
  EXPECT_EQ(Le32(b, 12), 1u);
  EXPECT_EQ(b[16], 0xEE);  // 16 bytes and no more
  SlotAssignment a;
  // This record must have its exact size: 15 or 17 bytes are refused.
  EXPECT_TRUE(DecodeSlotAssignment(b.data(), kSlotAssignmentBytes, &a));
  EXPECT_FALSE(DecodeSlotAssignment(b.data(), kSlotAssignmentBytes - 1, &a));
  EXPECT_FALSE(DecodeSlotAssignment(b.data(), kSlotAssignmentBytes + 1, &a));

  ASSERT_TRUE(EncodeJoinRequest(JoinRequest{3, 0x01020304}, b.data(), b.size()));
  EXPECT_EQ(Le32(b, 0), 150u);
  EXPECT_EQ(Le32(b, 4), 3u);
  EXPECT_EQ(Le32(b, 8), 0x01020304u);
  JoinRequest j;
  EXPECT_TRUE(DecodeJoinRequest(b.data(), 40, &j));  // "at least 12"
  EXPECT_FALSE(DecodeJoinRequest(b.data(), 11, &j));

  Announcement n{};
  n.slot = 1;
  n.playerId = 9;
  // The name field starts at byte 12, so character 19, 'S', lands at 12 + 18 = 30, and the 'T'
  // that would follow gives way to the terminator at 31.
  std::memcpy(n.name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", sizeof n.name);  // not terminated
  std::fill(b.begin(), b.end(), 0xEE);
  ASSERT_TRUE(EncodeAnnouncement(n, b.data(), b.size()));
  EXPECT_EQ(Le32(b, 0), 151u);
  EXPECT_EQ(b[12], 'A');
  EXPECT_EQ(b[30], 'S');
  EXPECT_EQ(b[31], 0);  // 19 characters and the terminator
  EXPECT_EQ(b[32], 0xEE);
  Announcement back;
  ASSERT_TRUE(DecodeAnnouncement(b.data(), kAnnouncementBytes, &back));
  EXPECT_STREQ(back.name, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_FALSE(DecodeAnnouncement(b.data(), 31, &back));
  // The wrong type word is not the record.
  b[0] = 152;
  EXPECT_FALSE(DecodeAnnouncement(b.data(), kAnnouncementBytes, &back));
}

TEST(NetworkMessages, APlayerStateRecordLaysOutEveryFieldInItsPlace) {
  PlayerStateRecord r{};
  r.flags = 0x1A2B;
  r.aircraftBits = 0x51;
  r.unitBits = 0x62;
  // Signed values test two's complement, low byte first: -2 is FE FF at byte 4, -32768 is 00 80 at
  // byte 8.
  r.angles[0] = -2;
  r.angles[1] = 0x1234;
  r.angles[2] = -32768;
  r.position[0] = -100000;
  r.position[1] = 0x0A0B0C0D;
  r.position[2] = 7;
  std::memcpy(r.killReport, "BLDG80\0\0", 8);
  for (int i = 0; i < kNetworkMissiles; ++i) {
    // Every coordinate differs, so swapped indices show. Missile 5, k = 2 holds 5002 and lies at
    // 30 + 60 + 8 = 98.
    for (int k = 0; k < 3; ++k) r.missiles[i][k] = 1000 * i + k;
  }
  std::vector<uint8_t> b(kPlayerStateBytes + 4, 0xEE);
  ASSERT_TRUE(EncodePlayerState(r, b.data(), b.size()));
  EXPECT_EQ(b[0], 0x2B);
  EXPECT_EQ(b[1], 0x1A);
  EXPECT_EQ(b[2], 0x51);
  EXPECT_EQ(b[3], 0x62);
  EXPECT_EQ(b[4], 0xFE);
  EXPECT_EQ(b[5], 0xFF);
  EXPECT_EQ(b[8], 0x00);
  EXPECT_EQ(b[9], 0x80);
  EXPECT_EQ(Le32(b, 10), uint32_t(-100000));
  EXPECT_EQ(Le32(b, 14), 0x0A0B0C0Du);
  EXPECT_EQ(std::memcmp(&b[22], "BLDG80", 6), 0);
  EXPECT_EQ(Le32(b, 30), 0u);
  EXPECT_EQ(Le32(b, 30 + 12 * 5 + 8), 5002u);
  EXPECT_EQ(b[kPlayerStateBytes], 0xEE);
  PlayerStateRecord back;
  ASSERT_TRUE(DecodePlayerState(b.data(), kPlayerStateBytes, &back));
  // Encoding the decoded record again compares all fields at once, including those without a check
  // of their own, such as angles[1]. The fixed offsets above catch a mistake that both directions
  // share.
  std::vector<uint8_t> again(kPlayerStateBytes + 4, 0xEE);
  ASSERT_TRUE(EncodePlayerState(back, again.data(), again.size()));
  EXPECT_EQ(again, b);
  EXPECT_FALSE(DecodePlayerState(b.data(), kPlayerStateBytes - 1, &back));

  NetworkPacket p{};
  p.kind = kPacketPlayerState;
  p.senderSlot = 3;
  std::memcpy(p.payload, b.data(), kPlayerStateBytes);
  std::vector<uint8_t> w(kNetworkPacketBytes);
  ASSERT_TRUE(EncodeNetworkPacket(p, w.data(), w.size()));
  // Kind and sender slot take one byte each, so the state's first byte moves to 2.
  EXPECT_EQ(w[0], 4);
  EXPECT_EQ(w[1], 3);
  EXPECT_EQ(w[2], 0x2B);
  NetworkPacket q;
  EXPECT_TRUE(DecodeNetworkPacket(w.data(), w.size(), &q));
  EXPECT_FALSE(DecodeNetworkPacket(w.data(), w.size() - 1, &q));
  w.push_back(0);
  EXPECT_FALSE(DecodeNetworkPacket(w.data(), w.size(), &q));
}

TEST(NetworkMessages, SlotFieldsOfTheFlags) {
  uint16_t f = 0x07FC | 2;
  EXPECT_EQ(StateSlotField(f, kStateRadarSlotShift), kStateNoSlot);
  // The old field must be cleared first: merely or-ing 1 into all ones would still read as no
  // slot. The neighbouring fields and the sender's slot must survive.
  f = WithStateSlotField(f, kStateHitSlotShift, 1);
  EXPECT_EQ(StateSlotField(f, kStateHitSlotShift), 1);
  EXPECT_EQ(StateSlotField(f, kStateWeaponSlotShift), kStateNoSlot);
  EXPECT_EQ(f & kStateSlotMask, 2);
}

}  // namespace
