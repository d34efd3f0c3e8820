// The career: scoring of a campaign flight (points, rank, status, medals, the table of the six
// best pilots), the campaign's stage moves, the loadout code and the rank names.
//
// A career runs through 7 stages of 4 missions; stage s (from 0) holds missions 4s+1 .. 4s+4.
// The pilot's campaign mission is the chosen mission of the current stage; the stage-done flag
// says a flight of it has been completed.
#pragma once

#include <cstddef>
#include <cstdint>

struct FlightRecord;

constexpr int32_t kScoreWeights[9] = {1500, 2500, 2500, 1000, 2500, 700, 150, 500, 2500};
constexpr int32_t kPromotionThresholds[5] = {5000, 12000, 25000, 45000, 75000};
constexpr int32_t kWinBonus = 4000;
constexpr int32_t kCleanWinBonus = 2500;
constexpr int32_t kAircraftLostPenalty = 2500;
constexpr int32_t kCampaignMissions = 28;

// What a career flight brought back, as GetFlightRecordInfo gives it.
struct FlightOutcome {
  int16_t landingPlace;  // 0 carrier or home base, 1 other base, 2 elsewhere
  int16_t pilotState;    // 0 unhurt, 1 down, 2 killed
  int16_t aircraftLost;
  int16_t outcome;       // 2 won
  int16_t counters[10];  // kills by class; the tenth brings a court-martial
};

// The career update after a campaign flight of the current pilot, with the clock reading
// `ticks` (missing in action is decided by it). Writes the result's rank, squadron, status,
// promoted and unhurt fields; a pilot whose career ended is sent to the pilot record screen.
void ScoreCareerOutcome(const FlightOutcome& flight, uint32_t ticks);
void ScoreCareerFlight(const FlightRecord& record);
// Writes the current pilot into the top-pilot table by his score.
void UpdateTopPilotTable();

// The store letter of one station mask ("A" for anything but exactly one of bits 1..18).
char StationMaskToStoreLetter(uint32_t mask);
// The current pilot's ten store letters and a NUL; buffer of at least 11.
char* BuildLoadoutCode(char* buffer);
// The rank's name for the squadron, at most size - 1 characters.
void GetRankName(int32_t squadron, int32_t rank, char* buffer, size_t size);

// The briefing screen's campaign moves.
void AdvanceCampaignStage();
void AdvanceCampaignStageAt(uint32_t ticks);
void ChooseStageMission(int32_t k);

// The shell screens the campaign moves drive (the shell frame and briefing screens); a null
// call does nothing.
struct CareerScreenCalls {
  void (*drawShellHeaderPictures)() = nullptr;
  void (*showRingedTrainingTab)() = nullptr;
  void (*briefingFirstPage)() = nullptr;
  void (*closeBriefingShowPilotRecord)() = nullptr;
};
extern CareerScreenCalls gCareerScreenCalls;
extern int32_t gLoadoutReturnScreen;  // the sub-screen the frame shows after a flight; 0 none
extern uint8_t gFlyingOutsideCampaign;
