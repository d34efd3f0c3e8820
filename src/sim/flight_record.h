// The two records of one flight. The FlightRecord says who flies what, carries the difficulty and
// realism options and the random seed, collects the results and holds the input log from which
// the flight can be replayed exactly; it is the body of a replay file, so its stored form is a
// file format (one codec below). The FlightSettings carry what shapes the flight on this machine
// but is not part of the replayed flight; they are never stored.
//
// Use: the launcher zeroes a FlightRecord, calls SetFlightOptions, InitFlightRecord,
// InitFlightSettings and SetHudColour, runs the flight, then reads GetHudColour and
// GetFlightRecordInfo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/control_frame.h"

struct UnitTable;

constexpr uint32_t kFlightRecordVersion = 770;
constexpr int32_t kFlightLogEntries = 27000;
constexpr int32_t kFlightDescriptionBytes = 1000;
constexpr int32_t kFlightNameBytes = 32;
constexpr int32_t kFlightResultCount = 10;
constexpr size_t kFlightRecordBytes = 109316;
constexpr size_t kFlightRecordLogOffset = 1316;

struct FlightRecord {
  char description[kFlightDescriptionBytes];  // replay notes; no NUL when all 1000 are used
  uint32_t version;                           // kFlightRecordVersion
  char callsign[kFlightNameBytes];            // NUL-terminated; prefixes select a hand-flown unit
  int32_t crashOption;                        // non-zero: a crash on the ground is fatal
  int32_t storesOption;                       // zero: unlimited stores for the player
  uint32_t damageMask;                        // damage bits hits may set on the player
  int32_t enemySkillOffset;                   // levels are stored minus 5 (-4..4)
  int32_t samSkillOffset;
  int32_t gunVehicleSkillOffset;
  int32_t damageLevelClass23;                 // hits of source classes 2 and 3, and on rotorcraft
  int32_t damageLevelClass1;                  // hits of source class 1
  int32_t radarOption;                        // stored little-endian
  int32_t weaponsOption;                      // stored little-endian
  int32_t missionType;                        // also the theatre: 0, 2, 4, 9, 1 network
  int32_t missionNumber;
  uint32_t aircraftKind;                      // kind code of the flown aircraft
  int32_t startTick;                          // seeds both generators of the flight
  int32_t unitNumber;                         // within its kind; network: own player slot
  int32_t squadron;                           // 0..7
  char names[4][kFlightNameBytes];            // network player names; else name 1 = failing unit
  char loadout[kFlightNameBytes];             // ten store letters
  int32_t landingPlace;                       // 0 carrier or RED base, 1 BLUE base, 2 elsewhere
  int32_t pilotState;                         // 0 unhurt, 1 down, 2 killed
  int32_t aircraftLost;
  int32_t outcome;                            // 0 not flown, 1 flying, 2 won, 3 lost
  int32_t resultCounters[kFlightResultCount];
  ControlFrame log[kFlightLogEntries];        // run-length coded input log
};

// The stored form of a record: kFlightRecordBytes in the field order above; numbers are
// big-endian 32-bit words except the radar and weapons options (little-endian); texts are bytes;
// each log entry is ControlFrameToWord written big-endian. Encoding fails when the buffer is
// smaller than the stored size, decoding when fewer bytes are given (*out is then zeroed).
bool EncodeFlightRecord(const FlightRecord& record, uint8_t* out, size_t size);
bool DecodeFlightRecord(const uint8_t* data, size_t size, FlightRecord* out);

// True when the fields of a record read from a file that name data or index tables are in the
// ranges the system itself writes: mission type 0, 1, 2, 4 or 9, mission number and unit number
// 0..99, squadron 0..7, and a NUL inside the callsign and each of the four names. The version is
// left to the flight start, which refuses other versions with its own error.
bool CheckFlightRecordFields(const FlightRecord& record);
// What CheckFlightRecordFields refuses, in words ("its squadron 9 is outside 0 to 7"); empty for
// a record it accepts.
std::string DescribeFlightRecordFields(const FlightRecord& record);

struct CockpitPane {
  int32_t top, left, height, width;
};

struct FlightSettings {
  int32_t detailLevel;          // 0..2, -1 for any other detail
  int32_t shadows;
  int32_t cloudsAndStars;
  int32_t groundClutter;
  int32_t atmospherics;
  int32_t objectDetail;         // 12, 14, 18 for detail 0, 1, 2, else 1
  int32_t soundRange0to1;
  int32_t soundRange2to29;
  int32_t displayWidth;
  int32_t displayHeight;
  int32_t panelHeight;
  int32_t card3d;
  int32_t renderer;             // 0 software, 1 Glide, 2 OpenGL
  int32_t runMode;              // 0 live, 1 replay, 2 network
  int32_t replayRepeat;
  int32_t stickSensitivity;
  int32_t inputDevice;          // 0, 1, 2
  int32_t frameStep;            // non-zero: the 3-tick loops
  int32_t soundRange30to159;
  int32_t networkSendInterval;  // 1 or 2 steps
  int32_t networkFlag;
  int32_t networkAircraft;      // network start airborne
  int32_t clearLimits[9];       // lines of the main view cleared per cockpit view state
  int32_t largeInstruments;     // 1 at 1024 pixels wide
  CockpitPane weaponsPane;
  CockpitPane radarPane;
  CockpitPane situationPane;
  int32_t replayState;
  UnitTable* preloadedUnitTable;  // a replay's table, or null; it stays with the caller
};

enum FlightExitCode : int32_t {
  kFlightExitNone = 0,     // also a replay that was skipped
  kFlightExitRestart = 1,
  kFlightExitDown = 2,     // the player's aircraft is down and the mission decided
  kFlightExitAbort = 3,    // also a failed restart
  kFlightExitEnd = 4,
};

// The flight's globals: set by the flight start for the length of a flight, null outside one.
extern FlightRecord* gFlightRecord;
extern FlightSettings* gFlightSettings;
extern uint16_t* gJoystickButtonMap;  // 32 button bindings handed to flight input
extern int32_t gFlightExitCode;
// The HUD colour as a flight palette index (242..254).
extern int32_t gHudColour;

// Damage toggles, options and levels as the launcher gets them from the preferences. The damage
// mask is the OR of one bit group per non-zero toggle, in parameter order (0x7, 0x180, 0x100800,
// 0xFC000, 0x3000, 0x678); levels 1..9 are stored minus 5.
void SetFlightOptions(FlightRecord* record, int16_t hydraulics, int16_t engine, int16_t radar,
                      int16_t avionics, int16_t weapons, int16_t other, int16_t radarOption,
                      int16_t weaponsOption, int16_t crashOption, int16_t storesOption,
                      int16_t enemySkill, int16_t samSkill, int16_t gunVehicleSkill,
                      int16_t damageLevelClass23, int16_t damageLevelClass1);

// Starts a record for a flight: version, empty log and names, the given identity, a fresh start
// tick, results cleared except the counters. A null callsign keeps the record's. Outside network
// flights a callsign "zep:" or "vok:" followed by a kind, one separator and a number flies that
// unit ("zep:F16C 3").
void InitFlightRecord(FlightRecord* record, const char* callsign, const char* loadout,
                      uint32_t aircraftKind, int16_t unitNumber, int16_t squadron,
                      int8_t missionType, int8_t missionNumber);

// Copies the results of a flight. Every out pointer may be null. Names are copied with at most
// 31 characters and always terminated (a name out holds kFlightNameBytes); the numbers are the
// low 16 bits of the record's words.
void GetFlightRecordInfo(const FlightRecord& record, char* name1, char* name2, char* name3,
                         char* name4, int16_t* landingPlace, int16_t* pilotState,
                         int16_t* aircraftLost, int16_t* outcome,
                         int16_t counters[kFlightResultCount]);

// Fills the settings of a flight. runRequest: 0 live, 2 replay, 3 replay that repeats. Bit 0 of
// networkFlags selects a send interval of 1 step (else 2), bit 1 is the network flag. The button
// table becomes gJoystickButtonMap.
void InitFlightSettings(FlightSettings* settings, UnitTable* preloadedTable, int32_t screenSize,
                        int32_t card3d, int32_t detail, int32_t groundClutter, int32_t shadows,
                        int32_t cloudsAndStars, int32_t atmospherics, int32_t stickSensitivity,
                        int32_t frameStep, int32_t inputDevice, int32_t runRequest,
                        int32_t soundRange2to29, int32_t soundRange0to1,
                        int32_t soundRange30to159, int32_t networkFlags, int32_t networkAircraft,
                        int32_t renderer, uint16_t* buttonTable);

// Display size and cockpit panes for screen size 0 (640 x 480), 1 (800 x 600) or 2 (1024 x 768);
// any other size is taken as 0.
void LayoutCockpitDisplays(FlightSettings* settings, int32_t screenSize);

void SetHudColour(int32_t index);
int32_t GetHudColour();
