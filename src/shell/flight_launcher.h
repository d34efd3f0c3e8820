// The flight launchers: every flight of the game starts here. Each turns the shell's current
// choices (the current pilot, the preferences, the mission type and number) into a FlightRecord
// and FlightSettings, runs the flight, and afterwards turns its results into the saved result of
// the last mission, the pilot's career, the last replay file and the next screen.
#pragma once

#include <cstdint>
#include <string>

struct FlightRecord;
struct MissionDocument;
struct UnitTable;

// Screens the launchers open.
enum : int32_t {
  kFrameScreen = 1,
  kTrainingScreen = 2,
  kDebriefScreen = 10,
  kReplayLibraryScreen = 19,
};

constexpr const char* kReplayFolderPath = "TALVOR:Replays:";
constexpr const char* kLastReplayPath = "TALVOR:Replays:__lastreplay__.rpl";

// The current campaign mission as a career flight.
void FlyCampaignMission();
// Any mission outside the career and the network: training (type 0), lessons (type 0 with the
// lesson number), a campaign mission flown as practice (type 2), Red Flag (3), a mission file
// (4).
void FlyMission(int32_t missionType, int32_t missionNumber);
// A network mission; variant 0 hosts, 1 joins (also the unit number of the record).
void FlyNetworkMission(int32_t variant);
// The callsign of a network flight: the pilot's, or "Talvor One" (variant 0) or "Talvor" when
// the pilot has none.
void NetworkCallsign(int32_t variant, char out[64]);
// Replays a replay file (a Mac-style path) from the replay library.
void PlayReplayFile(const char* path);
// Replays one of the demonstration replays Demo1..Demo6, chosen at random. False when the flight
// could not start and its error report is shown instead.
bool PlayIdleDemo();
// The debriefing's error report for a negative flight result, over a black screen; the error is
// also said in one line on stderr and kept in gLastFlightStartError (1..16; 0 none yet).
// `damagedReplay`, when not empty, is what is wrong with the replay that could not be started
// (DescribeReplayDamage): the report then blames the replay, not the game's installation.
void ShowFlightError(int32_t code, const char* name, const std::string& damagedReplay = std::string());
extern int32_t gLastFlightStartError;
// Start-up: removes what saves cut short left in the replay folder and of the screenshots in the
// game folder (Veska.cfg's own leftover goes when the settings are loaded).
void RemoveUnfinishedSaves();

// The mission document of the mission-file briefing page: a fully read mission or none. False
// when none could be read, with what is wrong in `why` (when given), in the player's words.
bool LoadBriefingMission(std::string* why = nullptr);
void FreeBriefingMission();
extern MissionDocument* gBriefingMission;

// The shell screens and modules the launchers drive (the frame, debriefing and mission editor
// modules); a null call does nothing, a null answer is the neutral one.
struct LauncherCalls {
  void (*setHostedScreen)(int32_t slot) = nullptr;          // the frame's sub-screen, no redraw
  void (*showLoadingBanner)() = nullptr;
  void (*prepareDebriefReport)() = nullptr;
  // Opens the debriefing on the error report; `damagedReplay` as for ShowFlightError.
  void (*showErrorReport)(int32_t code, const char* name, const char* damagedReplay) = nullptr;
  void (*setNetworkNames)(const char names[4][32]) = nullptr;
  // The network session: opened with the 16 bytes of network settings; false: no session.
  bool (*openNetworkSession)(const uint32_t settings[4], int32_t mode) = nullptr;
  // The mission document: a read mission file, or null with what is wrong with the file in
  // `why` (naming it).
  MissionDocument* (*loadMissionDocument)(const char* path, std::string* why) = nullptr;
  void (*freeMissionDocument)(MissionDocument* document) = nullptr;
  // A mission document's units as the table a flight starts from, its header's start time and
  // weather in the table's head; false, with `why` said in words, when it cannot be flown.
  bool (*missionFileUnits)(const MissionDocument* document, UnitTable* table,
                           std::string* why) = nullptr;
};
extern LauncherCalls gLauncherCalls;
