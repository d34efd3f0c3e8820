/*
 * Turns the outcome of a campaign flight into the pilot's lasting record and moves him from stage
 * to stage between flights. Scoring changes gSettings.pilot in place: points, promotion, status,
 * medals and totals come first, then the top-pilot table is refreshed from the finished record and
 * gSettings.lastResult is filled. The stage functions write one mission number to both
 * pilot.campaignMission and gCurrentMission before they tell the shell screens, through
 * gCareerScreenCalls, to redraw.
 */
#include "shell/career_scoring.h"

#include <cstring>

#include "sim/flight_record.h"
#include "platform/clock.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"

CareerScreenCalls gCareerScreenCalls;
int32_t gLoadoutReturnScreen = 0;
uint8_t gFlyingOutsideCampaign = 0;

namespace {

constexpr int32_t kPilotRecordScreen = 12;

void Call(void (*call)()) {
  if (call != nullptr) call();
}

}  // namespace

// The pilot's old row, found by serial, is taken out before the new place is sought, so he never
// stands in the table twice. With rows 900, 700 and 500, a pilot going from 700 to 800 leaves 900
// and 500 and is put between them.
void UpdateTopPilotTable() {
  TopPilotTable& top = gSettings.topPilots;
  PilotRecord& pilot = gSettings.pilot;
  if (top.count < 0 || top.count > kTopPilots) top.count = 0;
  // One table row is spread over five parallel arrays, which must move together.
  auto move = [&](int32_t to, int32_t from) {
    std::memcpy(top.names[to], top.names[from], kPilotNameBytes);
    top.serials[to] = top.serials[from];
    top.ranks[to] = top.ranks[from];
    top.squadrons[to] = top.squadrons[from];
    top.scores[to] = top.scores[from];
  };
  for (int32_t i = 0; i < top.count; ++i) {
    if (top.serials[i] != pilot.serial) continue;
    for (int32_t j = i; j + 1 < top.count; ++j) move(j, j + 1);
    --top.count;
    break;
  }
  int32_t p = top.count;
  for (int32_t i = 0; i < top.count; ++i) {
    // The strict comparison places a pilot below those with an equal score.
    if (top.scores[i] < pilot.score) {
      p = i;
      break;
    }
  }
  if (p >= kTopPilots) return;
  // In a full table the shift overwrites the last row, which drops out.
  const int32_t last = top.count < kTopPilots ? top.count : kTopPilots - 1;
  for (int32_t j = last; j > p; --j) move(j, j - 1);
  CopyFieldText(top.names[p], pilot.name, kPilotNameBytes);
  top.serials[p] = pilot.serial;
  top.ranks[p] = uint32_t(pilot.rank);
  top.squadrons[p] = uint32_t(pilot.squadron);
  top.scores[p] = pilot.score;
  if (top.count < kTopPilots) ++top.count;
  pilot.standing = p + 1;
}

// Two kills of the first class in a clean win give 2 * 1500 + 4000 + 2500 = 9500 points, enough
// for rank 0 to pass 5000. A flight raises the rank by one step at most, however high the score.
void ScoreCareerOutcome(const FlightOutcome& flight, uint32_t ticks) {
  PilotRecord& pilot = gSettings.pilot;
  int32_t score = pilot.score;
  for (int i = 0; i < 9; ++i) score += int32_t(flight.counters[i]) * kScoreWeights[i];
  if (flight.outcome == 2) {
    score += kWinBonus;
    if (flight.pilotState == 0 && flight.aircraftLost == 0) score += kCleanWinBonus;
  } else if (flight.aircraftLost == 1) {
    score -= kAircraftLostPenalty;
  }
  bool promote = pilot.rank >= 0 && pilot.rank <= 4 && score >= kPromotionThresholds[pilot.rank];

  // The order of the tests decides: a killed pilot is dead even when the tenth counter is set, and
  // keeps a promotion that a court-martial would cancel.
  if (flight.pilotState == 2) {
    pilot.status = kPilotDead;
  } else if (flight.counters[9] != 0) {
    pilot.status = kPilotCourtMartialled;
    promote = false;
  } else if (flight.landingPlace == 1 && ticks % 2 == 0) {
    pilot.status = kPilotMissing;
  } else if (flight.landingPlace == 2 && ticks % 8 == 0) {
    pilot.status = kPilotMissing;
  } else {
    // Missions 25 to 28 form the last stage, so a pilot who comes through one retires, won or not.
    pilot.status = gCurrentMission <= 24 ? kPilotActive : kPilotRetired;
  }
  if (promote) ++pilot.rank;
  ++pilot.missionsFlown;
  // The list holds 14 medals; wins beyond that are still scored but add no medal.
  if (flight.outcome == 2 && pilot.medalCount >= 0 && pilot.medalCount < kMedalSlots) {
    pilot.medals[pilot.medalCount++] = uint32_t(gCurrentMission);
  }
  for (int i = 0; i < 9; ++i) pilot.totals[i] += uint32_t(int32_t(flight.counters[i]));
  pilot.score = score < 0 ? 0 : score;
  // The table copies rank and score from the pilot, so both must be final here.
  UpdateTopPilotTable();

  MissionResult& result = gSettings.lastResult;
  result.rank = pilot.rank;
  result.squadron = pilot.squadron;
  result.status = pilot.status;
  result.promoted = promote ? 1 : 0;
  result.unhurt = flight.pilotState == 0 ? 1 : 0;
  if (pilot.status != kPilotActive) gLoadoutReturnScreen = kPilotRecordScreen;
}

void ScoreCareerFlight(const FlightRecord& record) {
  FlightOutcome flight{};
  GetFlightRecordInfo(record, nullptr, nullptr, nullptr, nullptr, &flight.landingPlace,
                      &flight.pilotState, &flight.aircraftLost, &flight.outcome, flight.counters);
  ScoreCareerOutcome(flight, GetTicks());
}

char StationMaskToStoreLetter(uint32_t mask) {
  static constexpr char kLetters[] = "?BCDEFOIKMGJLHNPTQS";
  // A zero mask must go no further, as the loop below would never find its bit. Mask 0x10 has bit
  // 4 alone and gives E; the question mark only fills index 0.
  if (mask == 0 || (mask & (mask - 1)) != 0) return 'A';
  int bit = 0;
  while ((mask >> bit) != 1) ++bit;
  return bit >= 1 && bit <= 18 ? kLetters[bit] : 'A';
}

char* BuildLoadoutCode(char* buffer) {
  const uint32_t* masks = gSettings.pilot.loadout;
  for (int i = 0; i < 5; ++i) buffer[i] = StationMaskToStoreLetter(masks[i]);
  buffer[5] = 'U';
  // The fixed U takes index 5, so the last four masks land one place later.
  for (int i = 5; i < 9; ++i) buffer[i + 1] = StationMaskToStoreLetter(masks[i]);
  buffer[10] = '\0';
  return buffer;
}

void GetRankName(int32_t squadron, int32_t rank, char* buffer, size_t size) {
  static constexpr const char* kNames[6] = {"2ndLt", "1stLt", "Capt.", "Maj.", "LtCol", "Col."};
  if (buffer == nullptr || size == 0) return;
  buffer[0] = '\0';
  if (rank < 0 || rank > 5) return;
  if (squadron >= 1 && squadron <= 3) {
    CopyFieldText(buffer, kNames[rank], size);
  } else {
    GetStringLine(rank + 1, buffer, size);
  }
}

// From mission 6, a tick remainder of 2 gives (5 / 4 + 1) * 4 + 1 + 2 = 11, in the next stage's 9
// to 12. From 25 to 28 the result is at least 29, which ends the career.
void AdvanceCampaignStageAt(uint32_t ticks) {
  PilotRecord& pilot = gSettings.pilot;
  // The tick count taken without sign: a negative remainder would move back a stage.
  const int32_t next = ((pilot.campaignMission - 1) / 4 + 1) * 4 + 1 + int32_t(ticks % 4);
  pilot.campaignMission = next;
  gCurrentMission = next;
  if (next <= kCampaignMissions) {
    Call(gCareerScreenCalls.drawShellHeaderPictures);
  } else {
    // The career is over: a new pilot takes the slot.
    ResetCurrentPilot();
    Call(gCareerScreenCalls.drawShellHeaderPictures);
    Call(gCareerScreenCalls.closeBriefingShowPilotRecord);
  }
  gSettings.pilot.stageDone = 0;
  Call(gCareerScreenCalls.briefingFirstPage);
  Call(gCareerScreenCalls.showRingedTrainingTab);
}

void AdvanceCampaignStage() { AdvanceCampaignStageAt(GetTicks()); }

void ChooseStageMission(int32_t k) {
  if (k < 1 || k > 4) return;
  PilotRecord& pilot = gSettings.pilot;
  // The integer division finds the stage's base: k = 3 with mission 10 gives 3 + 9 / 4 * 4 = 11.
  pilot.campaignMission = k + (pilot.campaignMission - 1) / 4 * 4;
  gCurrentMission = pilot.campaignMission;
  Call(gCareerScreenCalls.drawShellHeaderPictures);
  Call(gCareerScreenCalls.briefingFirstPage);
  if (gMissionType != kMissionNetwork) Call(gCareerScreenCalls.showRingedTrainingTab);
}
