// The settings file "Veska.cfg": every lasting fact of the game except replays and screenshots.
// It holds the current pilot, the six best pilots, the preferences, the joystick bindings, the
// result of the last flight, the network session settings, the roster of eight pilots and the
// last chosen mission file. In memory it is gSettings; on disk it is the block's image of 13,812
// bytes in little-endian order (EncodeSettings / DecodeSettings, the one codec).
//
// Use: LoadSettings once at start before anything reads gSettings; SaveSettings whenever
// something worth keeping changed and at shut-down. Screens read and change the fields directly;
// only this module restructures the block (defaults, repair, pilot switch).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kSettingsFileBytes = 13812;
constexpr size_t kPilotRecordBytes = 1392;
constexpr size_t kCurrentPilotBytes = 1390;  // the current pilot's head of the block
constexpr const char* kSettingsFileName = "Veska.cfg";
// The settings are written to "Veska.cfg.new" and renamed into place when whole.
constexpr const char* kSettingsTemporarySuffix = ".new";

constexpr int32_t kPilotNameBytes = 64;
constexpr int32_t kPilotNotesBytes = 1000;
constexpr int32_t kCareerTotals = 9;
constexpr int32_t kMedalSlots = 14;
constexpr int32_t kStations = 9;
constexpr int32_t kRosterPilots = 8;
constexpr int32_t kTopPilots = 6;
constexpr int32_t kButtonBindings = 32;
constexpr int32_t kSettingsPathBytes = 256;
constexpr uint32_t kFirstPilotSerial = 104239700;
constexpr uint32_t kBindingMarker = 0x55550001;
constexpr uint32_t kMaxStationMask = 0x40000;

// Mission types (the pilot's stored type and gMissionType).
enum : int32_t {
  kMissionTraining = 0,
  kMissionNetwork = 1,
  kMissionCampaign = 2,
  kMissionRedFlag = 3,
  kMissionFile = 4,
};

// Pilot status.
enum : int32_t {
  kPilotActive = 0,
  kPilotMissing = 1,
  kPilotRetired = 2,
  kPilotDead = 3,
  kPilotCourtMartialled = 4,
};

// One pilot. The current pilot and the roster records share this form; in the file the squadron
// and the score trade places between the two, and the HUD colour of the current pilot is kept in
// the preferences (hudColour here is the roster record's own).
struct PilotRecord {
  char name[kPilotNameBytes];
  int32_t rank;  // 0..5
  uint32_t serial;
  char callsign[kPilotNameBytes];
  int32_t status;         // kPilot*
  int32_t missionsFlown;  // >= 0
  int32_t standing;       // position in the top-pilot table + 1; 0 none
  char notes[kPilotNotesBytes];
  int32_t portrait;                // 0..10
  uint32_t totals[kCareerTotals];  // kills by class
  int32_t squadron;                // 0..7
  int32_t score;                   // >= 0
  int32_t medalCount;              // 0..14
  uint32_t medals[kMedalSlots];    // mission numbers 1..28
  int32_t campaignMission;         // 1..28
  int32_t missionType;             // kMission*
  uint8_t stageDone;
  uint8_t reserved;
  int32_t networkChoice;   // 1..6
  int32_t trainingChoice;  // 1..6
  int32_t singleChoice;    // 1..28
  int32_t redFlagChoice;   // 1..8
  uint32_t loadout[kStations];
  uint32_t preset1[kStations];
  uint32_t preset2[kStations];
  uint16_t hudColour;  // roster records only
};

struct TopPilotTable {
  int32_t count;  // 0..6
  char names[kTopPilots][kPilotNameBytes];
  uint32_t serials[kTopPilots];
  uint32_t ranks[kTopPilots];
  uint32_t squadrons[kTopPilots];
  int32_t scores[kTopPilots];
};

struct Preferences {
  uint8_t groundClutter;
  uint8_t atmospherics;
  uint8_t shadows;
  uint8_t cloudsAndStars;
  int32_t visibility;  // 0 low, 1 medium, 2 high
  uint8_t crashEnable;
  uint8_t limitedRounds;
  uint8_t radarDamage, hydraulicsDamage, avionicsDamage, engineDamage, weaponsDamage, otherDamage;
  uint8_t airStartInNetwork;
  uint8_t highFidelityRadar;
  uint8_t realisticMissiles;
  uint8_t reserved1;
  int32_t friendlyLethality, enemyLethality, enemyPilotSkill, enemyAaaSkill, enemySamSkill;  // 1..9
  uint8_t radioVoice;
  uint8_t cockpitSounds;
  uint8_t engineSounds;
  uint8_t joystick;              // input device: joystick flag
  uint8_t programmableJoystick;  // input device: programmable-joystick flag
  uint8_t normalSensitivity;     // 1 normal, 0 low
  uint8_t normalFrameRate;       // 1 normal (20 a second), 0 low (10)
  uint8_t reserved2;
  uint16_t buttonBindings[kButtonBindings];
  uint32_t bindingMarker;
  int32_t videoMode;  // 0 640x480, 1 800x600, 2 1024x768
  uint8_t autoSetResolution;
  uint8_t renderMode;  // 0 software, 1 Glide, 2 OpenGL
  uint16_t hudColour;  // the current pilot's
};

// Kinds of the last flight's result.
enum : uint32_t {
  kResultNothing = 0,
  kResultCampaign = 1,
  kResultNetwork = 2,
  kResultTraining = 3,
  kResultSingleMission = 4,
  kResultAborted = 5,
  kResultMissionFile = 6,
  kResultRedFlag = 7,
};

struct MissionResult {
  uint32_t kind;  // kResult*
  char pilotName[kPilotNameBytes];
  int32_t status;
  int32_t portrait;
  uint32_t unused;
  int32_t rank;
  int32_t squadron;
  uint32_t counters[kCareerTotals];
  uint8_t promoted;
  uint8_t unhurt;
  uint32_t missionNumber;
  uint8_t success;
  uint8_t replayWritten;
  uint32_t replayMission;
  uint32_t replayType;
};

struct SettingsBlock {
  PilotRecord pilot;  // the current pilot (hudColour unused: see prefs.hudColour)
  TopPilotTable topPilots;
  Preferences prefs;
  MissionResult lastResult;
  char lastReplayName[kSettingsPathBytes];
  uint32_t networkSettings[4];  // opaque here: the network session the shell opens
  uint8_t reserved1;            // cleared with the current pilot
  uint8_t reserved2;
  uint32_t serialCounter;
  int32_t currentPilotNumber;  // 1..8
  PilotRecord roster[kRosterPilots];
  char lastMissionPath[kSettingsPathBytes];
};

extern SettingsBlock gSettings;
extern int32_t gMissionType;        // the current mission type, kMission*
extern int32_t gCurrentMission;     // the current mission number
extern bool gSettingsFileMissing;  // the file was absent at start

// The codec. Encoding needs kSettingsFileBytes; decoding takes exactly that many bytes (false
// otherwise, *out untouched). Decoding repairs nothing: ValidateSettings does.
bool EncodeSettings(const SettingsBlock& block, uint8_t* out, size_t size);
bool DecodeSettings(const uint8_t* data, size_t size, SettingsBlock* out);
// One roster record in its stored form (kPilotRecordBytes).
void EncodePilotRecord(const PilotRecord& pilot, uint8_t* out);
void DecodePilotRecord(const uint8_t* data, PilotRecord* out);

// Reads "Veska.cfg" (or builds the defaults when it is missing), repairs it, derives the mission
// and switches the display to 640 x 480 when the auto-set preference asks for it. Only a regular
// file is read, and at most one byte more than a settings file: a file whose first 13,812 bytes
// are a sound block is taken as that block. Any other file (cut short, damaged, longer and
// damaged, unreadable, not a file) is renamed to "Veska.cfg.damaged" (".damaged.2", ... when
// that exists) before anything can overwrite it, and the player is told in one line; when it
// cannot be renamed, or "Veska.cfg" is a folder, nothing is saved while it is there. A
// "Veska.cfg.new" left by a cut-short save is removed.
void LoadSettings();
// Writes the block to "Veska.cfg" through host::ReplaceFile: whatever happens, the file is
// afterwards the old one or the new one. False on failure, which the player is told once (until
// a save succeeds again).
bool SaveSettings();
// Builds the defaults of a new file into gSettings.
void ResetSettings();
void ResetCurrentPilot();
void ResetOptions();
// Repairs out-of-range fields of gSettings; always true.
bool ValidateSettings();
void ClampPilotFields();
// Stores the current pilot into its roster slot; for n in 1..8 then makes pilot n current.
void SelectPilot(int32_t n);
// Copies a text into a field of `size` bytes: at most size - 1 characters, the rest cleared.
void CopyFieldText(char* to, const char* from, size_t size);
// gMissionType and gCurrentMission from the current pilot.
void DeriveCurrentMission();

// Calls into later parts of the game, installed by them; a null one answers the neutral value.
struct SettingsCalls {
  bool (*isGlideAvailable)() = nullptr;    // the Glide driver library can be loaded
  bool (*isOpenGlAvailable)() = nullptr;   // OpenGL can be used
  bool (*isOpenGlOnHardware)() = nullptr;  // OpenGL runs on graphics hardware, not a software one
  bool (*isRedFlagAvailable)() = nullptr;  // the Red Flag missions are offered (never, here)
  void (*setTheatreMapType)(int32_t type) = nullptr;  // the theatre map screen's mission type
  void (*drawShellHeaderPictures)() = nullptr;        // the shell frame's header
};
extern SettingsCalls gSettingsCalls;

bool IsRedFlagAvailable();

// The render modes the preferences offer: 0 (software) always, 1 (Glide) and 2 (OpenGL) only
// while the graphics layer finds their device present (gSettingsCalls).
bool IsRenderModeOffered(int32_t mode);
// Sets the render mode the next flight starts in (gSettings.prefs.renderMode); false, and
// nothing changed, for a mode that is not offered. Called by the preferences screen.
bool SetRenderModePreference(int32_t mode);
