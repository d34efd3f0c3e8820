/*
 * Fills, stores and checks the record of one flight, and fills the settings that accompany it on
 * this machine. The encoder and the decoder spell out the same field order by hand, so a field
 * moved in one has to move in the other. Decoding checks the size alone;
 * DescribeFlightRecordFields then tests the values. InitFlightRecord clears the log and the names
 * but leaves the description, the options from SetFlightOptions and the result counters untouched,
 * so a new record has to be zeroed before those calls.
 */
#include "sim/flight_record.h"

#include <cstring>
#include <iterator>
#include <string>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"

FlightRecord* gFlightRecord = nullptr;
FlightSettings* gFlightSettings = nullptr;
uint16_t* gJoystickButtonMap = nullptr;
int32_t gFlightExitCode = kFlightExitNone;
int32_t gHudColour = 0;

// The fields before the log take 1316 bytes and 27000 log entries of 4 bytes add 108000, which
// makes 109316. A field added to the struct without a matching change of the stored size stops the
// build here.
static_assert(sizeof(FlightRecord) == kFlightRecordBytes, "the record has no padding");

namespace {

// The radar and weapons options are the two words the file keeps in little-endian order.
void EncodeWord(ByteWriter& big, uint8_t* out, int32_t value, bool little) {
  // The four bytes are first reserved through the writer, which moves its position on and checks
  // the room. The value then goes straight over those zeros at the old position.
  if (little) {
    const size_t at = big.position();
    big.zeros(4);
    if (big.ok()) StoreLE32(out + at, uint32_t(value));
  } else {
    big.i32(value);
  }
}

int32_t DecodeWord(ByteReader& big, const uint8_t* data, bool little) {
  if (!little) return big.i32();
  // The skip moves the reader past the word and shows through ok() whether four bytes were there,
  // so the direct load cannot run past the data. A failed read gives 0 and leaves the reader
  // failed for the final check.
  const size_t at = big.position();
  big.skip(4);
  return big.ok() ? int32_t(LoadLE32(data + at)) : 0;
}

// Copies at most `limit` characters of `text` into `field` (fieldSize bytes) and zeroes the rest.
void CopyText(char* field, size_t fieldSize, const char* text, size_t limit) {
  if (text == field) return;  // a record's own text handed back in: nothing to copy
  size_t n = 0;
  while (n < limit && n < fieldSize && text[n] != '\0') ++n;
  // The buffer holds 1000 bytes and n can reach fieldSize, so a larger field must not be passed. A
  // limit one below the field size leaves a terminating zero; a limit equal to it lets a full
  // field go without one.
  char copy[kFlightDescriptionBytes];
  std::memcpy(copy, text, n);  // the text may overlap the field
  std::memset(field, 0, fieldSize);
  std::memcpy(field, copy, n);
}

}  // namespace

bool EncodeFlightRecord(const FlightRecord& r, uint8_t* out, size_t size) {
  // A larger buffer is accepted, and its bytes beyond the stored size are left alone.
  if (out == nullptr || size < kFlightRecordBytes) return false;
  ByteWriter w(out, size, ByteOrder::Big);
  w.bytes(r.description, sizeof(r.description));
  w.u32(r.version);
  w.bytes(r.callsign, sizeof(r.callsign));
  w.i32(r.crashOption);
  w.i32(r.storesOption);
  w.u32(r.damageMask);
  w.i32(r.enemySkillOffset);
  w.i32(r.samSkillOffset);
  w.i32(r.gunVehicleSkillOffset);
  w.i32(r.damageLevelClass23);
  w.i32(r.damageLevelClass1);
  EncodeWord(w, out, r.radarOption, true);
  EncodeWord(w, out, r.weaponsOption, true);
  w.i32(r.missionType);
  w.i32(r.missionNumber);
  w.u32(r.aircraftKind);
  w.i32(r.startTick);
  w.i32(r.unitNumber);
  w.i32(r.squadron);
  w.bytes(r.names, sizeof(r.names));
  w.bytes(r.loadout, sizeof(r.loadout));
  w.i32(r.landingPlace);
  w.i32(r.pilotState);
  w.i32(r.aircraftLost);
  w.i32(r.outcome);
  for (int32_t counter : r.resultCounters) w.i32(counter);
  for (const ControlFrame& frame : r.log) w.u32(ControlFrameToWord(frame));
  // The position test catches a field left out or written twice, which ok() by itself would not
  // notice.
  return w.ok() && w.position() == kFlightRecordBytes;
}

bool DecodeFlightRecord(const uint8_t* data, size_t size, FlightRecord* out) {
  // Zeroing comes before the argument test, so a refused call also leaves an empty record. The out
  // pointer itself must be valid.
  std::memset(out, 0, sizeof(*out));
  if (data == nullptr || size < kFlightRecordBytes) return false;
  ByteReader rd(data, size, ByteOrder::Big);
  FlightRecord& r = *out;
  rd.bytes(r.description, sizeof(r.description));
  r.version = rd.u32();
  rd.bytes(r.callsign, sizeof(r.callsign));
  r.crashOption = rd.i32();
  r.storesOption = rd.i32();
  r.damageMask = rd.u32();
  r.enemySkillOffset = rd.i32();
  r.samSkillOffset = rd.i32();
  r.gunVehicleSkillOffset = rd.i32();
  r.damageLevelClass23 = rd.i32();
  r.damageLevelClass1 = rd.i32();
  r.radarOption = DecodeWord(rd, data, true);
  r.weaponsOption = DecodeWord(rd, data, true);
  r.missionType = rd.i32();
  r.missionNumber = rd.i32();
  r.aircraftKind = rd.u32();
  r.startTick = rd.i32();
  r.unitNumber = rd.i32();
  r.squadron = rd.i32();
  rd.bytes(r.names, sizeof(r.names));
  rd.bytes(r.loadout, sizeof(r.loadout));
  r.landingPlace = rd.i32();
  r.pilotState = rd.i32();
  r.aircraftLost = rd.i32();
  r.outcome = rd.i32();
  for (int32_t& counter : r.resultCounters) counter = rd.i32();
  for (ControlFrame& frame : r.log) frame = ControlFrameFromWord(rd.u32());
  // A partly filled record is wiped again, so a caller that ignores the result finds zeros rather
  // than half a flight.
  if (!rd.ok() || rd.position() != kFlightRecordBytes) {
    std::memset(out, 0, sizeof(*out));
    return false;
  }
  return true;
}

std::string DescribeFlightRecordFields(const FlightRecord& r) {
  // The tests run in a fixed order and the first failure is the one reported: a record with
  // squadron 9 and an unterminated callsign is refused for its squadron.
  switch (r.missionType) {
    case 0: case 1: case 2: case 4: case 9: break;
    default: return "its mission type " + std::to_string(r.missionType) + " is none the game flies";
  }
  if (r.missionNumber < 0 || r.missionNumber > 99) {
    return "its mission number " + std::to_string(r.missionNumber) + " is outside 0 to 99";
  }
  if (r.unitNumber < 0 || r.unitNumber > 99) {
    return "its player's unit number " + std::to_string(r.unitNumber) + " is outside 0 to 99";
  }
  if (r.squadron < 0 || r.squadron > 7) {
    return "its squadron " + std::to_string(r.squadron) + " is outside 0 to 7";
  }
  // The callsign and the names are read as C strings (the loadout is ten letters read by count).
  auto terminated = [](const char* text) {
    // The search is bounded by the field size, so a text without an end is not read into the next
    // field.
    return std::memchr(text, '\0', size_t(kFlightNameBytes)) != nullptr;
  };
  if (!terminated(r.callsign)) return "its callsign has no end";
  for (size_t i = 0; i < std::size(r.names); ++i) {
    if (!terminated(r.names[i])) return "its name " + std::to_string(i + 1) + " has no end";
  }
  return std::string();
}

// Both functions share one set of tests, so the verdict and the message cannot disagree.
bool CheckFlightRecordFields(const FlightRecord& r) { return DescribeFlightRecordFields(r).empty(); }

void SetFlightOptions(FlightRecord* record, int16_t hydraulics, int16_t engine, int16_t radar,
                      int16_t avionics, int16_t weapons, int16_t other, int16_t radarOption,
                      int16_t weaponsOption, int16_t crashOption, int16_t storesOption,
                      int16_t enemySkill, int16_t samSkill, int16_t gunVehicleSkill,
                      int16_t damageLevelClass23, int16_t damageLevelClass1) {
  // The six groups have no bit in common and together fill bits 0 to 20, so a toggle never
  // switches part of another group. Engine and weapons alone give 0x180 | 0x3000 = 0x3180.
  uint32_t mask = 0;
  if (hydraulics != 0) mask |= 0x7;
  if (engine != 0) mask |= 0x180;
  if (radar != 0) mask |= 0x100800;
  if (avionics != 0) mask |= 0xFC000;
  if (weapons != 0) mask |= 0x3000;
  if (other != 0) mask |= 0x678;
  record->damageMask = mask;
  record->radarOption = radarOption;
  record->weaponsOption = weaponsOption;
  record->crashOption = crashOption;
  record->storesOption = storesOption;
  // Level 5 becomes 0, level 1 becomes -4 and level 9 becomes 4. Nothing is clamped here, so the
  // caller has to keep to 1..9.
  record->enemySkillOffset = enemySkill - 5;
  record->samSkillOffset = samSkill - 5;
  record->gunVehicleSkillOffset = gunVehicleSkill - 5;
  record->damageLevelClass23 = damageLevelClass23 - 5;
  record->damageLevelClass1 = damageLevelClass1 - 5;
}

void InitFlightRecord(FlightRecord* record, const char* callsign, const char* loadout,
                      uint32_t aircraftKind, int16_t unitNumber, int16_t squadron,
                      int8_t missionType, int8_t missionNumber) {
  record->version = kFlightRecordVersion;
  std::memset(record->log, 0, sizeof(record->log));
  if (callsign != nullptr) {
    // The limit of 31 characters keeps the last byte zero, which the string calls on the callsign
    // below depend on.
    CopyText(record->callsign, sizeof(record->callsign), callsign, kFlightNameBytes - 1);
  }
  // An empty first byte is enough for readers of C strings, but the bytes behind it stay and are
  // stored with the record, because the encoder writes the whole array.
  for (auto& name : record->names) name[0] = '\0';
  if (loadout != nullptr) {
    // All 32 bytes may be used, so a full loadout has no terminator and must be read by count.
    CopyText(record->loadout, sizeof(record->loadout), loadout, kFlightNameBytes);
  }
  record->aircraftKind = aircraftKind;
  // The tick keeps its low 16 bits with their sign: 40000 is stored as -25536.
  record->startTick = int16_t(GetTicks());
  record->missionNumber = missionNumber;
  record->missionType = missionType;
  record->unitNumber = unitNumber;
  record->squadron = squadron;
  record->outcome = 0;
  record->landingPlace = 0;
  record->pilotState = 0;
  record->aircraftLost = 0;

  // A network flight keeps the identity passed in, whatever the callsign says.
  if (record->missionType == 1) return;
  const char* c = record->callsign;
  if (std::strncmp(c, "zep:", 4) != 0 && std::strncmp(c, "vok:", 4) != 0) return;
  // Characters past the terminator are read as NUL, so a short callsign gives a kind with zero
  // bytes (which no kind has) rather than stale bytes of the field.
  char text[kFlightNameBytes + 1] = {};
  // The buffer is one byte longer than the field and starts as zeros, so the text is terminated
  // even when the callsign fills its field.
  std::strncpy(text, c, kFlightNameBytes);
  // The four characters are packed with the first in the highest byte: for "zep:F16C 3" the
  // letters F16C give 0x46313643.
  record->aircraftKind = uint32_t(uint8_t(text[4])) << 24 | uint32_t(uint8_t(text[5])) << 16 |
                         uint32_t(uint8_t(text[6])) << 8 | uint32_t(uint8_t(text[7]));
  // Character 8 is the separator and is not checked; the number starts at character 9. "zep:F16C
  // 3" is 10 long and gives unit 3, while "zep:F16C" gives unit 0.
  const size_t length = std::strlen(text);
  record->unitNumber = length > 9 ? int16_t(ParseInteger(text + 9)) : 0;
}

void GetFlightRecordInfo(const FlightRecord& record, char* name1, char* name2, char* name3,
                         char* name4, int16_t* landingPlace, int16_t* pilotState,
                         int16_t* aircraftLost, int16_t* outcome,
                         int16_t counters[kFlightResultCount]) {
  char* names[4] = {name1, name2, name3, name4};
  for (int i = 0; i < 4; ++i) {
    if (names[i] == nullptr) continue;
    size_t n = 0;
    while (n < size_t(kFlightNameBytes - 1) && record.names[i][n] != '\0') ++n;
    std::memcpy(names[i], record.names[i], n);
    names[i][n] = '\0';
  }
  if (landingPlace != nullptr) *landingPlace = int16_t(record.landingPlace);
  if (pilotState != nullptr) *pilotState = int16_t(record.pilotState);
  if (aircraftLost != nullptr) *aircraftLost = int16_t(record.aircraftLost);
  if (outcome != nullptr) *outcome = int16_t(record.outcome);
  if (counters != nullptr) {
    for (int i = 0; i < kFlightResultCount; ++i) counters[i] = int16_t(record.resultCounters[i]);
  }
}

void InitFlightSettings(FlightSettings* s, UnitTable* preloadedTable, int32_t screenSize,
                        int32_t card3d, int32_t detail, int32_t groundClutter, int32_t shadows,
                        int32_t cloudsAndStars, int32_t atmospherics, int32_t stickSensitivity,
                        int32_t frameStep, int32_t inputDevice, int32_t runRequest,
                        int32_t soundRange2to29, int32_t soundRange0to1,
                        int32_t soundRange30to159, int32_t networkFlags, int32_t networkAircraft,
                        int32_t renderer, uint16_t* buttonTable) {
  // Any other detail also drops objectDetail to 1, far below the 12 of the lowest regular level.
  if (detail >= 0 && detail <= 2) {
    static const int32_t kObjectDetail[3] = {12, 14, 18};
    s->detailLevel = detail;
    s->objectDetail = kObjectDetail[detail];
  } else {
    s->detailLevel = -1;
    s->objectDetail = 1;
  }
  gJoystickButtonMap = buttonTable;
  s->card3d = card3d;
  s->groundClutter = groundClutter;
  s->shadows = shadows;
  s->cloudsAndStars = cloudsAndStars;
  s->atmospherics = atmospherics;
  s->stickSensitivity = stickSensitivity;
  s->frameStep = frameStep;
  s->inputDevice = inputDevice;
  s->networkAircraft = networkAircraft;
  s->renderer = renderer;
  s->replayState = 0;
  // Flags of 3 give an interval of 1 and a network flag of 1; flags of 2 give an interval of 2
  // with the flag still 1.
  s->networkSendInterval = (networkFlags & 1) != 0 ? 1 : 2;
  s->networkFlag = (networkFlags >> 1) & 1;
  // This yields 0 or 1 only; the network mode 2 is not set here. Any non-zero request counts as a
  // replay, and 3 also makes it repeat.
  s->runMode = runRequest != 0 ? 1 : 0;
  s->replayRepeat = runRequest == 3 ? 1 : 0;
  s->soundRange2to29 = soundRange2to29;
  s->soundRange0to1 = soundRange0to1;
  s->soundRange30to159 = soundRange30to159;
  s->preloadedUnitTable = preloadedTable;
  LayoutCockpitDisplays(s, screenSize);
}

void LayoutCockpitDisplays(FlightSettings* s, int32_t screenSize) {
  static const int32_t kWidth[3] = {640, 800, 1024};
  static const int32_t kHeight[3] = {480, 600, 768};
  static const int32_t kPanel[3] = {140, 175, 224};
  static const int32_t kClear[9] = {450, 768, 768, 768, 576, 768, 768, 768, 80};
  const int32_t size = screenSize >= 0 && screenSize <= 2 ? screenSize : 0;
  const int32_t width = kWidth[size];
  s->displayWidth = width;
  s->displayHeight = kHeight[size];
  s->panelHeight = kPanel[size];
  s->largeInstruments = size == 2 ? 1 : 0;
  // Positions are laid out for a width of 1024 and scaled by width alone, which also suits the
  // heights because all three sizes are 4:3. The division drops the fraction: 538 becomes 336 at
  // 640 pixels, and 768 becomes exactly 480.
  auto scale = [width](int32_t k) { return width * k / 1024; };
  for (int i = 0; i < 9; ++i) s->clearLimits[i] = scale(kClear[i]);
  s->weaponsPane = {scale(538), scale(116), scale(195), scale(195)};
  s->radarPane = {scale(538), scale(710), scale(195), scale(195)};
  s->situationPane = {scale(832), scale(0), scale(248), scale(1024)};
}

void SetHudColour(int32_t index) { gHudColour = index; }
int32_t GetHudColour() { return gHudColour; }
