#include "shell/career_screen_hooks.h"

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
// none when it can't be read.
MissionDocument* ReadBriefingDocument(const char* path) {
  auto* document = new MissionDocument;
  std::string error;
  if (!ReadMissionFile(path, document, &error)) {
    delete document;
    return nullptr;
  }
  return document;
}

void FreeBriefingDocument(MissionDocument* document) { delete document; }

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
  gCareerScreenCalls.briefingFirstPage = BriefingFirstPage;
  gCareerScreenCalls.closeBriefingShowPilotRecord = CloseBriefingShowPilotRecord;
}
