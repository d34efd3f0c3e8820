/*
 * Checks the flight record and the flight settings against literal expected values. One group pins
 * the stored form: member offsets, byte order, a round trip and the refusal of short buffers.
 * Another starts flights and sets options on records prefilled with noise or zeros, so that a
 * field left unwritten can be told from one that was set. The tests that call InitFlightRecord run
 * under a fixture with a headless host, because the start tick is taken from the clock. The
 * settings tests also touch process-wide state, the joystick button map and the HUD colour, which
 * outlives a single test.
 */
#include "sim/flight_record.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/host.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "sim/unit_table.h"

namespace {

// The record is over 100 KB, so it lives on the heap rather than in a test's stack frame. Clearing
// it as raw bytes gives a known value to the entire object, which lets tests compare whole records
// with memcmp.
std::unique_ptr<FlightRecord> ZeroRecord() {
  auto record = std::make_unique<FlightRecord>();
  std::memset(record.get(), 0, sizeof(FlightRecord));
  return record;
}

// A record whose every byte is set, so that a field the codec drops or misplaces shows.
std::unique_ptr<FlightRecord> BusyRecord(uint32_t seed) {
  auto record = ZeroRecord();
  auto* bytes = reinterpret_cast<uint8_t*>(record.get());
  // Seeding first makes the contents repeatable: the same seed gives the same record, and
  // different seeds give records that differ. This resets the shared library generator, so a
  // caller must not count on that sequence continuing across the call.
  LibrarySeedRandom(seed);
  for (size_t i = 0; i < sizeof(FlightRecord); ++i) bytes[i] = uint8_t(LibraryRandom());
  return record;
}

// ASSERT_TRUE in SetUp keeps a test body from running without a host. Tests that read or set the
// clock belong on this fixture; pure codec and option tests use plain TEST.
class FlightRecordClock : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host::Init(host::Backend::Headless)); }
  void TearDown() override { host::Shutdown(); }
};

// The in-memory struct has the same offsets and size as the stored form. The log begins at 1316
// and its entries take 4 bytes, so 109316 - 1316 = 108000 bytes is 27000 entries. Inserting or
// resizing a member moves whatever follows it and fails here with the names of the fields that
// moved.
TEST(FlightRecord, StoredLayout) {
  struct Field {
    const char* name;
    size_t offset, expected;
  };
  const Field fields[] = {
      {"description", offsetof(FlightRecord, description), 0},
      {"version", offsetof(FlightRecord, version), 1000},
      {"callsign", offsetof(FlightRecord, callsign), 1004},
      {"crash option", offsetof(FlightRecord, crashOption), 1036},
      {"stores option", offsetof(FlightRecord, storesOption), 1040},
      {"damage mask", offsetof(FlightRecord, damageMask), 1044},
      {"enemy skill", offsetof(FlightRecord, enemySkillOffset), 1048},
      {"sam skill", offsetof(FlightRecord, samSkillOffset), 1052},
      {"gun skill", offsetof(FlightRecord, gunVehicleSkillOffset), 1056},
      {"damage 2 and 3", offsetof(FlightRecord, damageLevelClass23), 1060},
      {"damage 1", offsetof(FlightRecord, damageLevelClass1), 1064},
      {"radar option", offsetof(FlightRecord, radarOption), 1068},
      {"weapons option", offsetof(FlightRecord, weaponsOption), 1072},
      {"mission type", offsetof(FlightRecord, missionType), 1076},
      {"mission number", offsetof(FlightRecord, missionNumber), 1080},
      {"aircraft kind", offsetof(FlightRecord, aircraftKind), 1084},
      {"start tick", offsetof(FlightRecord, startTick), 1088},
      {"unit number", offsetof(FlightRecord, unitNumber), 1092},
      {"squadron", offsetof(FlightRecord, squadron), 1096},
      {"names", offsetof(FlightRecord, names), 1100},
      {"loadout", offsetof(FlightRecord, loadout), 1228},
      {"landing place", offsetof(FlightRecord, landingPlace), 1260},
      {"pilot state", offsetof(FlightRecord, pilotState), 1264},
      {"aircraft lost", offsetof(FlightRecord, aircraftLost), 1268},
      {"outcome", offsetof(FlightRecord, outcome), 1272},
      {"counters", offsetof(FlightRecord, resultCounters), 1276},
      {"log", offsetof(FlightRecord, log), kFlightRecordLogOffset},
  };
  // EXPECT rather than ASSERT, so one shifted member does not hide the others; the first name
  // reported is usually where the shift began.
  for (const Field& f : fields) EXPECT_EQ(f.offset, f.expected) << f.name;
  EXPECT_EQ(kFlightRecordLogOffset, 1316u);
  EXPECT_EQ(sizeof(FlightRecord), 109316u);
  EXPECT_EQ(kFlightRecordBytes, 109316u);
}

// The bytes of the stored form at the offsets of the field table: big-endian words everywhere
// except the radar and weapons options, and log entries in the order y, x, command, repeat.
TEST(FlightRecord, StoredBytes) {
  auto r = ZeroRecord();
  // Five letters are copied without a terminator. The zero expected after them comes from
  // ZeroRecord and must survive encoding.
  std::memcpy(r->description, "notes", 5);
  r->version = 770;
  std::strcpy(r->callsign, "Viper");
  r->crashOption = 1;
  r->storesOption = -2;
  r->damageMask = 0x1FFFFF;
  r->enemySkillOffset = -4;
  r->damageLevelClass23 = 3;
  r->damageLevelClass1 = 0x01020304;  // the eighth word after the crash option: big-endian too
  r->radarOption = 0x11223344;
  r->weaponsOption = -2;
  r->missionType = 9;
  r->missionNumber = 12;
  r->aircraftKind = MakeKindCode("SV41");
  r->startTick = -3;
  r->unitNumber = 2;
  r->squadron = 7;
  // The fourth name tests the array stride: 1100 + 3 * 32 = 1196, the offset expected below.
  // Likewise the tenth counter lands at 1276 + 9 * 4 = 1312.
  std::strcpy(r->names[3], "Four");
  std::memcpy(r->loadout, "BCAAAUAACB", 10);
  r->landingPlace = 2;
  r->outcome = 3;
  r->resultCounters[9] = 0x0A0B0C0D;
  // The initialiser order is repeat, command, x, y, the reverse of the stored order. {3, 0, -1, 2}
  // is therefore stored as 02 FF 00 03. The next entry uses command 155 and the last one repeat
  // 255, values that need the full unsigned byte, while x and y are signed.
  r->log[0] = ControlFrame{3, 0, -1, 2};
  r->log[1] = ControlFrame{0, 155, 127, -127};
  r->log[kFlightLogEntries - 1] = ControlFrame{255, 12, 0, 1};

  // Eight spare bytes filled with 0xEE follow the record. A buffer larger than needed is accepted,
  // and the final row of the table checks that the encoder stops at 109316.
  std::vector<uint8_t> bytes(kFlightRecordBytes + 8, 0xEE);
  ASSERT_TRUE(EncodeFlightRecord(*r, bytes.data(), bytes.size()));
  struct Expect {
    size_t offset;
    std::vector<uint8_t> bytes;
  };
  const Expect expects[] = {
      {0, {'n', 'o', 't', 'e', 's', 0}},
      {1000, {0x00, 0x00, 0x03, 0x02}},
      {1004, {'V', 'i', 'p', 'e', 'r', 0}},
      {1036, {0, 0, 0, 1}},
      {1040, {0xFF, 0xFF, 0xFF, 0xFE}},
      {1044, {0x00, 0x1F, 0xFF, 0xFF}},
      {1048, {0xFF, 0xFF, 0xFF, 0xFC}},
      {1060, {0, 0, 0, 3}},
      {1064, {0x01, 0x02, 0x03, 0x04}},
      {1068, {0x44, 0x33, 0x22, 0x11}},
      {1072, {0xFE, 0xFF, 0xFF, 0xFF}},
      {1076, {0, 0, 0, 9}},
      {1080, {0, 0, 0, 12}},
      {1084, {'S', 'V', '4', '1'}},
      {1088, {0xFF, 0xFF, 0xFF, 0xFD}},
      {1092, {0, 0, 0, 2}},
      {1096, {0, 0, 0, 7}},
      {1196, {'F', 'o', 'u', 'r', 0}},
      {1228, {'B', 'C', 'A', 'A', 'A', 'U', 'A', 'A', 'C', 'B', 0}},
      {1260, {0, 0, 0, 2}},
      {1272, {0, 0, 0, 3}},
      {1312, {0x0A, 0x0B, 0x0C, 0x0D}},
      {1316, {0x02, 0xFF, 0x00, 0x03}},
      {1320, {0x81, 0x7F, 155, 0}},
      {109312, {0x01, 0x00, 12, 255}},
      {109316, {0xEE}},  // nothing past the record
  };
  for (const Expect& e : expects) {
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(e.offset),
                                   bytes.begin() + long(e.offset + e.bytes.size())),
              e.bytes)
        << "offset " << e.offset;
  }
}

// The decoder's target starts with noise from another seed, so a field it forgets to write stays
// different and fails the comparison. A matching mistake in both directions would cancel out here,
// which is why StoredBytes checks literal bytes. Random contents also show that the codec does not
// judge field values; that is left to CheckFlightRecordFields.
TEST(FlightRecord, RoundTripKeepsEveryField) {
  for (uint32_t seed : {1u, 2u, 77u}) {
    auto original = BusyRecord(seed);
    std::vector<uint8_t> bytes(kFlightRecordBytes);
    ASSERT_TRUE(EncodeFlightRecord(*original, bytes.data(), bytes.size()));
    auto decoded = BusyRecord(seed + 100);
    ASSERT_TRUE(DecodeFlightRecord(bytes.data(), bytes.size(), decoded.get()));
    EXPECT_EQ(std::memcmp(original.get(), decoded.get(), sizeof(FlightRecord)), 0) << seed;
  }
}

// The encoder must refuse a null buffer and one that is a single byte short. The decoder must also
// leave the output zeroed on refusal, so a caller never sees a half-filled record.
TEST(FlightRecord, CodecRefusesShortBuffers) {
  auto record = BusyRecord(5);
  std::vector<uint8_t> bytes(kFlightRecordBytes, 0xAB);
  EXPECT_FALSE(EncodeFlightRecord(*record, bytes.data(), kFlightRecordBytes - 1));
  EXPECT_FALSE(EncodeFlightRecord(*record, nullptr, kFlightRecordBytes));
  for (size_t size : {size_t(0), size_t(1004), kFlightRecordBytes - 1}) {
    // A fresh noisy record for each size, so the zeros found afterwards can only come from the
    // failed decode. Size 1004 ends just after the version word, a point where a partial read
    // would already have something to store.
    auto out = BusyRecord(6);
    EXPECT_FALSE(DecodeFlightRecord(bytes.data(), size, out.get())) << size;
    const auto zero = ZeroRecord();
    EXPECT_EQ(std::memcmp(out.get(), zero.get(), sizeof(FlightRecord)), 0) << size;
  }
}

// Each case changes one field of a record that passes, so a refusal has a single cause. Callsign
// and names must contain a NUL within their 32 bytes, but a loadout may fill its 32 bytes without
// one. The version is not judged here: 769 passes as well as 770.
TEST_F(FlightRecordClock, FieldsThatNameDataAreChecked) {
  struct Case {
    const char* what;
    void (*change)(FlightRecord*);
    bool accepted;
  };
  const Case cases[] = {
      {"as written", [](FlightRecord*) {}, true},
      {"network type", [](FlightRecord* r) { r->missionType = 1; }, true},
      {"red flag type", [](FlightRecord* r) { r->missionType = 9; }, true},
      {"type 3", [](FlightRecord* r) { r->missionType = 3; }, false},
      {"type -1", [](FlightRecord* r) { r->missionType = -1; }, false},
      {"mission 99", [](FlightRecord* r) { r->missionNumber = 99; }, true},
      {"mission 100", [](FlightRecord* r) { r->missionNumber = 100; }, false},
      {"mission -1", [](FlightRecord* r) { r->missionNumber = -1; }, false},
      {"squadron 8", [](FlightRecord* r) { r->squadron = 8; }, false},
      {"squadron -1", [](FlightRecord* r) { r->squadron = -1; }, false},
      {"unit 100", [](FlightRecord* r) { r->unitNumber = 100; }, false},
      {"unit -1", [](FlightRecord* r) { r->unitNumber = -1; }, false},
      {"callsign without a NUL", [](FlightRecord* r) { std::memset(r->callsign, 'x', 32); },
       false},
      {"name 4 without a NUL", [](FlightRecord* r) { std::memset(r->names[3], 'x', 32); },
       false},
      {"loadout of 32 letters", [](FlightRecord* r) { std::memset(r->loadout, 'A', 32); }, true},
      {"another version", [](FlightRecord* r) { r->version = 769; }, true},
  };
  for (const Case& c : cases) {
    auto record = ZeroRecord();
    InitFlightRecord(record.get(), "Pilot", "AAAAAAAAAA", MakeKindCode("SV41"), 0, 3, 2, 5);
    c.change(record.get());
    EXPECT_EQ(CheckFlightRecordFields(*record), c.accepted) << c.what;
  }
}

// Each of the six toggles owns a separate group of damage bits, and together they make 0x1FFFFF.
// Any nonzero toggle switches on its entire group: -1 gives 0x180 and 2 gives 0x100800, with no
// scaling by the value.
TEST(FlightRecord, SetFlightOptions) {
  struct Case {
    int16_t toggles[6];
    uint32_t mask;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0}, 0},          {{1, 1, 1, 1, 1, 1}, 0x1FFFFF},
      {{1, 0, 0, 0, 0, 0}, 0x7},        {{0, -1, 0, 0, 0, 0}, 0x180},
      {{0, 0, 2, 0, 0, 0}, 0x100800},   {{0, 0, 0, 1, 0, 0}, 0xFC000},
      {{0, 0, 0, 0, 1, 0}, 0x3000},     {{0, 0, 0, 0, 0, 1}, 0x678},
  };
  for (const Case& c : cases) {
    auto r = ZeroRecord();
    SetFlightOptions(r.get(), c.toggles[0], c.toggles[1], c.toggles[2], c.toggles[3],
                     c.toggles[4], c.toggles[5], 0, 0, 0, 0, 5, 5, 5, 5, 5);
    EXPECT_EQ(r->damageMask, c.mask);
  }
  auto r = ZeroRecord();
  // The last five arguments are levels centred on 5 and are stored as the difference: 5 becomes 0,
  // 1 becomes -4, 9 becomes 4, 2 becomes -3 and 8 becomes 3.
  SetFlightOptions(r.get(), 0, 0, 0, 0, 0, 0, -1, 7, 1, 0, 5, 1, 9, 2, 8);
  EXPECT_EQ(r->radarOption, -1);  // sign-extended
  EXPECT_EQ(r->weaponsOption, 7);
  EXPECT_EQ(r->crashOption, 1);
  EXPECT_EQ(r->storesOption, 0);
  EXPECT_EQ(r->enemySkillOffset, 0);
  EXPECT_EQ(r->samSkillOffset, -4);
  EXPECT_EQ(r->gunVehicleSkillOffset, 4);
  EXPECT_EQ(r->damageLevelClass23, -3);
  EXPECT_EQ(r->damageLevelClass1, 3);
}

TEST_F(FlightRecordClock, StartsAFlight) {
  auto r = BusyRecord(9);
  int32_t counters[kFlightResultCount];
  // Saved before the call because InitFlightRecord leaves the result counters alone while it
  // resets the outcome, the names and the log. A caller that wants zero counters has to clear them
  // itself.
  std::memcpy(counters, r->resultCounters, sizeof counters);
  // 40000 ticks: the low 16 bits have their top bit set, so the start tick is negative.
  host::headless::SetClock(40000 * 50 / 3 + 1);
  // Mission type -1 and number -2 are stored as given, although CheckFlightRecordFields would
  // refuse them. Starting a record does not validate it.
  InitFlightRecord(r.get(), "Talvor One", "BCAAAUAACB", MakeKindCode("SV41"), 0, 6, -1, -2);
  EXPECT_EQ(r->version, 770u);
  EXPECT_STREQ(r->callsign, "Talvor One");
  EXPECT_STREQ(r->loadout, "BCAAAUAACB");
  EXPECT_EQ(r->aircraftKind, MakeKindCode("SV41"));
  EXPECT_EQ(r->startTick, int32_t(int16_t(40000)));
  EXPECT_EQ(r->missionType, -1);    // sign-extended
  EXPECT_EQ(r->missionNumber, -2);
  EXPECT_EQ(r->unitNumber, 0);
  EXPECT_EQ(r->squadron, 6);
  // Only the first byte of each name is checked, which is enough to make it an empty string.
  for (const auto& name : r->names) EXPECT_EQ(name[0], '\0');
  EXPECT_EQ(r->outcome, 0);
  EXPECT_EQ(r->landingPlace, 0);
  EXPECT_EQ(r->pilotState, 0);
  EXPECT_EQ(r->aircraftLost, 0);
  EXPECT_EQ(std::memcmp(counters, r->resultCounters, sizeof counters), 0);
  for (const ControlFrame& frame : r->log) {
    ASSERT_EQ(ControlFrameToWord(frame), 0u);
  }

  // A null callsign keeps the record's; the record's own loadout can be handed back in.
  InitFlightRecord(r.get(), nullptr, r->loadout, MakeKindCode("SV41"), 0, 6, 2, 3);
  EXPECT_STREQ(r->callsign, "Talvor One");
  EXPECT_STREQ(r->loadout, "BCAAAUAACB");
}

// A callsign starting with "zep:" or "vok:" replaces the aircraft kind with the four characters
// after the prefix, and the unit with the number after one separator. The prefix is case-sensitive
// and has no effect for mission type 1. With nothing after it, the kind becomes 0 rather than the
// one passed in. The number is cut to 16 bits, so 40000 becomes -25536. The stored callsign keeps
// its prefix and is cut to 31 characters plus a NUL.
TEST_F(FlightRecordClock, CallsignsSelectTheFlownUnit) {
  struct Case {
    const char* callsign;
    int8_t missionType;
    const char* stored;
    uint32_t kind;
    int32_t unit;
  };
  const uint32_t sv41 = MakeKindCode("SV41");
  const Case cases[] = {
      {"zep:F16C 3", 2, "zep:F16C 3", MakeKindCode("F16C"), 3},
      {"zep:F16C 3", 1, "zep:F16C 3", sv41, 0},
      {"vok:MG29-12", 0, "vok:MG29-12", MakeKindCode("MG29"), 12},
      {"zep:F16C 40000", 4, "zep:F16C 40000", MakeKindCode("F16C"), int16_t(40000)},
      {"zep:F16C", 2, "zep:F16C", MakeKindCode("F16C"), 0},
      {"zep:", 2, "zep:", 0, 0},
      {"ZEP:F16C 3", 2, "ZEP:F16C 3", sv41, 0},
      {"qim:F14D", 2, "qim:F14D", sv41, 0},
      {"A callsign of forty characters, too long", 2, "A callsign of forty characters,", sv41,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callsign);
    auto r = BusyRecord(11);
    InitFlightRecord(r.get(), c.callsign, "AAAAAAAAAA", sv41, 0, 0, c.missionType, 1);
    EXPECT_STREQ(r->callsign, c.stored);
    EXPECT_EQ(std::strlen(r->callsign), std::strlen(c.stored));
    EXPECT_EQ(r->aircraftKind, c.kind);
    EXPECT_EQ(r->unitNumber, c.unit);
  }
}

// The record's 32-bit results are handed out as their low 16 bits: 0x10001 reads as 1, 0x7FFF0003
// as 3, and counter i as 0x2340 + i.
TEST(FlightRecord, GetFlightRecordInfo) {
  auto r = ZeroRecord();
  std::strcpy(r->names[0], "F16C-02");
  std::memset(r->names[1], 'N', kFlightNameBytes);  // no terminator, as a file may hold it
  r->landingPlace = 0x10001;
  r->pilotState = 2;
  r->aircraftLost = 1;
  r->outcome = 0x7FFF0003;
  for (int i = 0; i < kFlightResultCount; ++i) r->resultCounters[i] = 0x12340 + i;

  // The buffers are larger than a name so that the 0x7F bytes from index 32 on reveal a write past
  // the name size. An unterminated name comes out as 31 letters with a NUL in the last place.
  char name1[40], name2[40];
  std::memset(name1, 0x7F, sizeof name1);
  std::memset(name2, 0x7F, sizeof name2);
  int16_t landing = -9, pilot = -9, lost = -9, outcome = -9, counters[kFlightResultCount] = {};
  GetFlightRecordInfo(*r, name1, name2, nullptr, nullptr, &landing, &pilot, &lost, &outcome,
                      counters);
  EXPECT_STREQ(name1, "F16C-02");
  EXPECT_EQ(std::string(name2), std::string(31, 'N'));
  for (size_t i = kFlightNameBytes; i < sizeof name2; ++i) EXPECT_EQ(name2[i], 0x7F);
  EXPECT_EQ(landing, 1);
  EXPECT_EQ(pilot, 2);
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(outcome, 3);
  for (int i = 0; i < kFlightResultCount; ++i) EXPECT_EQ(counters[i], 0x2340 + i);
  // Every out pointer may be null.
  GetFlightRecordInfo(*r, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr);
}

// The 0x5A fill exposes settings that InitFlightSettings leaves unset, and the mostly distinct
// numbers expose arguments stored in the wrong field. The call also replaces the global button
// map, so the default argument sets it to null.
FlightSettings MakeSettings(int32_t detail, int32_t runRequest, int32_t networkFlags,
                            UnitTable* table = nullptr, uint16_t* buttons = nullptr) {
  FlightSettings s;
  std::memset(&s, 0x5A, sizeof s);
  InitFlightSettings(&s, table, 1, 1, detail, 2, 3, 4, 5, 6, 7, 8, runRequest, 9, 10, 11,
                     networkFlags, 12, 2, buttons);
  return s;
}

TEST(FlightSettings, InitFlightSettings) {
  struct Detail {
    int32_t detail, level, objects;
  };
  // Details 0 to 2 are kept as the level and select 12, 14 or 18 objects. Values outside that
  // range, tested on both sides, give level -1 and 1 object.
  for (const Detail& d : {Detail{0, 0, 12}, Detail{1, 1, 14}, Detail{2, 2, 18},
                          Detail{3, -1, 1}, Detail{-1, -1, 1}}) {
    const FlightSettings s = MakeSettings(d.detail, 0, 0);
    EXPECT_EQ(s.detailLevel, d.level) << d.detail;
    EXPECT_EQ(s.objectDetail, d.objects) << d.detail;
  }
  struct Run {
    int32_t request, mode, repeat;
  };
  // Any of the nonzero requests tested gives run mode 1; only request 3 also turns on replay
  // repeat.
  for (const Run& r : {Run{0, 0, 0}, Run{1, 1, 0}, Run{2, 1, 0}, Run{3, 1, 1}}) {
    const FlightSettings s = MakeSettings(0, r.request, 0);
    EXPECT_EQ(s.runMode, r.mode) << r.request;
    EXPECT_EQ(s.replayRepeat, r.repeat) << r.request;
  }
  struct Network {
    int32_t flags, interval, flag;
  };
  // The flags are read as bits: bit 0 shortens the send interval from 2 to 1 and bit 1 sets the
  // network flag. -4 has both bits clear and so behaves like 0, which a test for nonzero would get
  // wrong.
  for (const Network& n : {Network{0, 2, 0}, Network{1, 1, 0}, Network{2, 2, 1},
                           Network{3, 1, 1}, Network{-4, 2, 0}}) {
    const FlightSettings s = MakeSettings(0, 0, n.flags);
    EXPECT_EQ(s.networkSendInterval, n.interval) << n.flags;
    EXPECT_EQ(s.networkFlag, n.flag) << n.flags;
  }

  auto table = std::make_unique<UnitTable>();
  uint16_t buttons[32] = {};
  const FlightSettings s = MakeSettings(1, 0, 0, table.get(), buttons);
  EXPECT_EQ(s.preloadedUnitTable, table.get());
  EXPECT_EQ(gJoystickButtonMap, buttons);
  EXPECT_EQ(s.card3d, 1);
  EXPECT_EQ(s.groundClutter, 2);
  EXPECT_EQ(s.shadows, 3);
  EXPECT_EQ(s.cloudsAndStars, 4);
  EXPECT_EQ(s.atmospherics, 5);
  EXPECT_EQ(s.stickSensitivity, 6);
  EXPECT_EQ(s.frameStep, 7);
  EXPECT_EQ(s.inputDevice, 8);
  EXPECT_EQ(s.soundRange2to29, 9);
  EXPECT_EQ(s.soundRange0to1, 10);
  EXPECT_EQ(s.soundRange30to159, 11);
  EXPECT_EQ(s.networkAircraft, 12);
  EXPECT_EQ(s.renderer, 2);
  EXPECT_EQ(s.replayState, 0);
  EXPECT_EQ(s.displayWidth, 800);  // screen size 1
  // The global still points at the local array, so it is cleared before that array goes out of
  // scope.
  gJoystickButtonMap = nullptr;
}

// An unknown size such as 7 gets the same layout as size 0. The pane sizes are not size 0 scaled
// up: 121 * 800 / 640 is about 151, but 152 is expected. A change to the layout therefore has to
// be checked at each size.
TEST(FlightSettings, LayoutCockpitDisplays) {
  struct Case {
    int32_t size, width, height, panel, large;
    CockpitPane weapons, radar, situation;
    int32_t clear[9];
  };
  const Case cases[] = {
      {0, 640, 480, 140, 0, {336, 72, 121, 121}, {336, 443, 121, 121}, {520, 0, 155, 640},
       {281, 480, 480, 480, 360, 480, 480, 480, 50}},
      {1, 800, 600, 175, 0, {420, 90, 152, 152}, {420, 554, 152, 152}, {650, 0, 193, 800},
       {351, 600, 600, 600, 450, 600, 600, 600, 62}},
      {2, 1024, 768, 224, 1, {538, 116, 195, 195}, {538, 710, 195, 195}, {832, 0, 248, 1024},
       {450, 768, 768, 768, 576, 768, 768, 768, 80}},
      {7, 640, 480, 140, 0, {336, 72, 121, 121}, {336, 443, 121, 121}, {520, 0, 155, 640},
       {281, 480, 480, 480, 360, 480, 480, 480, 50}},
  };
  // Compares the panes member by member, so a failure tells which pane is wrong but not which of
  // its four values.
  auto same = [](const CockpitPane& a, const CockpitPane& b) {
    return a.top == b.top && a.left == b.left && a.height == b.height && a.width == b.width;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    FlightSettings s;
    // Filling first shows that the layout call sets these fields by itself, with no earlier
    // InitFlightSettings.
    std::memset(&s, 0x5A, sizeof s);
    LayoutCockpitDisplays(&s, c.size);
    EXPECT_EQ(s.displayWidth, c.width);
    EXPECT_EQ(s.displayHeight, c.height);
    EXPECT_EQ(s.panelHeight, c.panel);
    EXPECT_EQ(s.largeInstruments, c.large);
    EXPECT_TRUE(same(s.weaponsPane, c.weapons));
    EXPECT_TRUE(same(s.radarPane, c.radar));
    EXPECT_TRUE(same(s.situationPane, c.situation));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s.clearLimits[i], c.clear[i]) << i;
  }
}

// The setter, the getter and the global share one value. Two different colours are used so that a
// fixed return value could not pass, and 242 stays in the global after the test.
TEST(FlightSettings, HudColourTravelsThroughTheFlight) {
  SetHudColour(250);
  EXPECT_EQ(GetHudColour(), 250);
  SetHudColour(242);
  EXPECT_EQ(gHudColour, 242);
}

}  // namespace
