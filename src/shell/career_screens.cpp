#include "shell/career_screens.h"

#include <string>

#include "editor/mission_document.h"
#include "editor/mission_file.h"
#include "platform/settings_file.h"
#include "shell/briefing.h"
#include "shell/career_scoring.h"
#include "shell/debriefing.h"
#include "shell/flight_launcher.h"
#include "shell/loadout.h"
#include "shell/shell_frame.h"
#include "shell/theatre_map.h"
#include "shell/training.h"

namespace {

// The briefing page's mission document: the whole file through the mission-file reader, or
// none, with what is wrong with the file, when it can't be read.
MissionDocument* ReadBriefingDocument(const char* path, std::string* why) {
  auto* document = new MissionDocument;
  std::string error;
  if (!ReadMissionFile(path, document, &error)) {
    delete document;
    if (why != nullptr) *why = MissionFileProblem(path, error);
    return nullptr;
  }
  return document;
}

void FreeBriefingDocument(MissionDocument* document) { delete document; }

// A mission file flies its reduced unit table. The header is what the briefing showed, so its
// start time and weather stand in the table's head over the table's own; the player flies the
// first S/V-41 ("SV41-00"), which must be in the table and certain to appear.
bool MissionFileUnits(const MissionDocument* document, UnitTable* table, std::string* why) {
  if (document == nullptr || table == nullptr) return false;
  *table = document->unitTable;
  table->hour = uint16_t(document->hour);
  table->minute = uint16_t(document->minute);
  // The editor's weathers: Clear, Haze, Overcast, Fog, Obscured.
  static constexpr uint16_t kSky[6] = {0, 0, 0, 1, 0, 1};
  static constexpr uint16_t kVisibility[6] = {0, 0, 1, 0, 2, 2};
  const uint32_t weather = document->weather <= 5 ? document->weather : 0;
  table->skyFlag = kSky[weather];
  table->visibility = kVisibility[weather];
  const std::string name = document->name[0] != '\0' ? "\"" + std::string(document->name) + "\"" : "the mission";
  constexpr uint32_t kPlayerKind = MakeKindCode("SV41");
  int32_t units = 0;
  const UnitRecord* player = nullptr;
  for (const UnitRecord& unit : table->units) {
    if (unit.kind == 0) break;
    ++units;
    if (unit.kind == kPlayerKind && unit.number == 0 && player == nullptr) player = &unit;
  }
  if (units == 0) {
    // What is missing: everything, or the table the flight starts from.
    *why = document->units.empty()
               ? name + " has nothing to fly: it holds no units, not even your S/V-41 (unit SV41-00)"
               : name + " has no unit table for the flight: its " +
                     std::to_string(document->units.size()) +
                     " units are the mission editor's alone, and the flight's table is empty";
    return false;
  }
  if (player == nullptr) {
    *why = name + " has no S/V-41 for you to fly (unit SV41-00)";
    return false;
  }
  if (player->appearance != 0 && player->appearance < 100) {
    *why = name + " lets your S/V-41 appear in only " + std::to_string(player->appearance) +
           " flights in 100";
    return false;
  }
  return true;
}

void BriefingFirstPage() {
  if (auto* briefing = dynamic_cast<MissionBriefingScreen*>(GetScreen(kBriefingSlot))) {
    briefing->ShowFirstPage();
  }
}

void CloseBriefingShowPilotRecord() { HostPilotRecordScreen(); }

}  // namespace

void CreateCareerScreenObjects(ScreenBase* slots[kScreenSlots]) {
  slots[kTrainingSlot] = ConstructTrainingScreen();
  for (int32_t lesson = 0; lesson < kLessons; ++lesson) {
    slots[kFirstLessonClipsSlot + lesson] = ConstructLessonClipsScreen(lesson);
  }
  slots[kMoviePlayerSlot] = ConstructMoviePlayerScreen();
  slots[kDebriefSlot] = ConstructDebriefScreen();
  InstallDebriefCalls();
  slots[kLoadoutSlot] = ConstructLoadoutScreen();
  slots[kTheatreMapSlot] = ConstructTheatreMapScreen();
  slots[kBriefingSlot] = ConstructMissionBriefingScreen();
  slots[kSingleMissionSlot] = ConstructSingleMissionScreen();
  gSettingsCalls.setTheatreMapType = SetTheatreMapType;
  gLauncherCalls.loadMissionDocument = ReadBriefingDocument;
  gLauncherCalls.freeMissionDocument = FreeBriefingDocument;
  gLauncherCalls.missionFileUnits = MissionFileUnits;
  gCareerScreenCalls.briefingFirstPage = BriefingFirstPage;
  gCareerScreenCalls.closeBriefingShowPilotRecord = CloseBriefingShowPilotRecord;
}
