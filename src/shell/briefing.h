// The mission briefing (screen 16, the MISSION menu of the shell frame) and the single-mission
// screen (screen 17, INSTANT ACTION). The briefing works on the current mission type: it chooses
// the training or network mission, steps the campaign from stage to stage, shows a mission
// file's name, briefing and notes, and leads to the loadout. The single-mission screen flies any
// of the 28 campaign missions as practice, outside the career. Both show the mission on notebook
// pages that turn with a page-curl corner.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/shell_screens.h"

constexpr int32_t kBriefingPageX = 436, kBriefingPageY = 148;
constexpr int32_t kPageCurlX = 600, kPageCurlY = 429;
constexpr size_t kCampaignNotesBytes = 1000;
// The box the pages' texts are wrapped into and clipped to.
constexpr int32_t kNotesBoxLeft = 444, kNotesBoxTop = 194, kNotesBoxWidth = 172, kNotesBoxHeight = 236;

// The page picture of campaign mission 1..28: page 1 (identification, place, time, weather,
// target), page 2 (the briefing), page 3 (the notes page); 0 for anything else.
uint32_t CampaignPagePicture(int32_t mission, int32_t page);
// The page pictures of training and network missions 1..6 (0 where the type has no such page).
uint32_t TrainingPagePicture(int32_t mission, int32_t page);
uint32_t NetworkPagePicture(int32_t mission);
// The labels beside the display buttons.
uint32_t CampaignMissionLabel(int32_t mission);
uint32_t TrainingMissionLabel(int32_t mission);
uint32_t NetworkMissionLabel(int32_t mission);
// How many pages a type's briefing has (campaign 3, training and mission file 2, network 1).
int32_t BriefingPageCount(int32_t type);
// The page a click on the page-curl corner at (x, y) turns to: back when the click lies nearer
// the corner's right edge than its top edge, else on; wrapping round the pages.
int32_t TurnedPage(int32_t page, int32_t pages, int32_t x, int32_t y, int32_t cornerRight,
                   int32_t cornerTop);
// The notes of campaign mission m ("TALVOR:Notes:notes20%d.txt" below 10, "notes2%d.txt"
// otherwise) with every lone LF made CR LF, cut to fit size bytes with its NUL; line 18 of the
// strings file when there is no such file.
void ReadCampaignNotes(int32_t mission, char* buffer, size_t size);

// The briefing's list of two missions among six (training and network): the upper shown mission
// and the chosen one after the Up (up = true) or Down key.
struct PairChoice {
  int32_t first, chosen;
};
PairChoice PairAfterKey(PairChoice now, bool up, int32_t last);

class MissionBriefingScreen : public ShellSubScreen {
 public:
  MissionBriefingScreen();
  void Open() override;
  void Close() override;
  bool HandleEvent(KeyEvent event) override;
  void Idle() override;
  void Redraw() override;
  void OnSideButton(int32_t id) override;

  void DrawChoices();
  void DrawBriefingPage();
  void ShowFirstPage() { page_ = 1; }
  int32_t page() const { return page_; }
  int32_t firstShown() const { return firstShown_; }
  // The launch label now shown (PREFLIGHT, GET NEXT MISSION or RESET PILOT, in its phase).
  uint32_t LaunchLabel() const;

 private:
  void Fly();
  void ChoosePairMission(int32_t mission);
  void OpenEditor();
  void LoadMission();

  int32_t page_ = 1;
  int32_t firstShown_ = 1;
  uint8_t blinkPhase_ = 0;
  uint32_t nextBlink_ = 0;
};

class SingleMissionScreen : public ShellSubScreen {
 public:
  SingleMissionScreen();
  void Open() override;
  void Close() override;
  bool HandleEvent(KeyEvent event) override;
  void Idle() override;
  void Redraw() override;
  void OnSideButton(int32_t id) override;

  void DrawChoices();
  void DrawPage();
  int32_t page() const { return page_; }
  int32_t firstShown() const { return firstShown_; }

 private:
  void Choose(int32_t mission);

  int32_t page_ = 1;
  int32_t firstShown_ = 1;
  uint8_t blinkPhase_ = 0;
  uint32_t nextBlink_ = 0;
};

ScreenBase* ConstructMissionBriefingScreen();
ScreenBase* ConstructSingleMissionScreen();
