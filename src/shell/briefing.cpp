/*
 * Runs the two shell screens where a mission is read about, chosen and launched: the briefing,
 * which follows the pilot's mission type, and the single missions, which offer the 28 campaign
 * missions one by one. On opening, each screen copies the remembered choice from gSettings.pilot
 * into gMissionType and gCurrentMission; both screens write these globals, so they must be set
 * before the first Redraw. Side buttons and keys end in the same few methods, which store the
 * choice, go back to page 1 and redraw. Idle blinks the launch label and turns the page at the
 * curl. The pair list, the campaign page and the curl tracking are shared helpers.
 */
#include "shell/briefing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/editor_frame.h"
#include "editor/mission_document.h"
#include "editor/mission_file.h"
#include "host/host.h"
#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/mac_paths.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"
#include "shell/career_scoring.h"
#include "shell/flight_launcher.h"
#include "shell/pilot_record.h"
#include "shell/shell_frame.h"

namespace {

constexpr uint32_t kBriefingMenu = 297, kSingleMissionMenu = 357;
constexpr uint32_t kUpLabel = 403, kUpLabelDim = 404, kDownLabel = 401, kDownLabelDim = 402;
constexpr uint32_t kEditorLabel = 1391, kLoadMissionLabel = 1390;
// Each pair holds the two pictures of a blinking launch label, indexed by blinkPhase_ & 1.
constexpr uint32_t kPreflight[2] = {581, 582}, kNextMission[2] = {583, 584},
                   kResetPilot[2] = {682, 683};
constexpr uint32_t kPageCurl = 574, kPageCurlLit = 573;
constexpr uint32_t kPracticeStamp = 439;
constexpr uint32_t kNotesPage = 1043, kFileBriefingPage = 1446, kFileNotesPage = 1445;
constexpr uint32_t kOfThree[3] = {542, 543, 544}, kOfTwo[2] = {546, 547};
// The four rows lie 36 pixels apart; MarkRow computes its position from the same spacing, so the
// two must change together.
constexpr int32_t kLabelX = 232, kLabelRowY[4] = {310, 346, 382, 418};
constexpr int32_t kNoNotesLine = 18;
constexpr const char* kNoMissionText = "No mission loaded.";
constexpr uint32_t kBlinkTicks = 30;
constexpr int32_t kPairLast = 5;     // the last upper mission of a pair among six
// With 28 missions the last pair is 27 and 28.
constexpr int32_t kSinglePairLast = 27;

constexpr uint32_t kTrainingPages[6][2] = {{436, 420}, {421, 422}, {423, 424},
                                           {425, 426}, {427, 428}, {429, 430}};
constexpr uint32_t kNetworkPages[6] = {431, 432, 433, 434, 435, 419};
constexpr uint32_t kTrainingLabels[6] = {359, 360, 361, 362, 363, 364};
constexpr uint32_t kNetworkLabels[6] = {371, 366, 367, 368, 369, 370};

// The page-curl latch: one turn per press, shared by both screens and kept across openings.
uint8_t gCurlPressed = 0;

// The right and bottom edges are one less than position plus size because IsPointInRect counts its
// edges in: a picture 20 wide at x = 100 covers 100 to 119.
WidgetRect CurlRect() {
  const PictureSize size = GetPictureSize(kPageCurl);
  return WidgetRect{kPageCurlX, kPageCurlY, kPageCurlX + size.width - 1,
                    kPageCurlY + size.height - 1};
}

// The frame's background where the corner stood, so that the next sub-screen's page starts clean.
void PaintOverPageCurl() {
  const PictureSize size = GetPictureSize(kPageCurl);
  SetDrawPort(&gCentredPort);
  DrawPicturePart(kFrameBackground, kPageCurlX, kPageCurlY, kPageCurlX, kPageCurlY,
                  kPageCurlX + size.width, kPageCurlY + size.height);
}

// Rows count from 1. The mark starts one pixel left of and above the label: row 3 gives y = 309 +
// 72 = 381, for the label at 382.
void MarkRow(int32_t row) { DrawMenuSelection(231, 309 + 36 * (row - 1)); }

// The page's text: black, word-wrapped into the page's box and clipped to it.
void PageText(const char* text, int32_t points) {
  SetDrawPort(&gCentredPort);
  SetTextFontId(points == 8 ? 1 : 2);
  SetTextPointSize(points);
  ClearTextBold();
  SetTextClipRect(kNotesBoxLeft, kNotesBoxTop, kNotesBoxLeft + kNotesBoxWidth,
                  kNotesBoxTop + kNotesBoxHeight);
  DrawWrappedText(text, kNotesBoxLeft, kNotesBoxTop, kNotesBoxWidth, kNotesBoxHeight, true,
                  gColourBlack, gColourWhite);
  // The clip rectangle is drawing state, so it is lifted here lest it cut text drawn later outside
  // the page.
  ClearTextClipRect();
}

// The mission the pilot record holds for a type. A mission file has just the one mission, number
// 1; types not named here fall back to the campaign's mission.
int32_t RememberedMission(int32_t type) {
  const PilotRecord& pilot = gSettings.pilot;
  switch (type) {
    case kMissionTraining: return pilot.trainingChoice;
    case kMissionNetwork: return pilot.networkChoice;
    case kMissionRedFlag: return pilot.redFlagChoice;
    case kMissionFile: return 1;
    default: return pilot.campaignMission;
  }
}

// Only training and network choices are stored here; for other types the record stays as it is.
// The campaign's choice goes through ChooseStageMission instead.
void SetRememberedMission(int32_t type, int32_t mission) {
  PilotRecord& pilot = gSettings.pilot;
  if (type == kMissionTraining) pilot.trainingChoice = mission;
  if (type == kMissionNetwork) pilot.networkChoice = mission;
}

// Looks the file up on every call, so a file removed while the screen is open is noticed at the
// next blink, draw or launch.
bool MissionFileExists() {
  return gSettings.lastMissionPath[0] != '\0' && FileExists(gSettings.lastMissionPath);
}

bool IsTurnKey(const KeyEvent& event) {
  return event.keyCode == host::kVkUp || event.keyCode == host::kVkDown;
}

// The page curl of either screen: highlighted under the mouse; a new press turns the page.
// Answers the page to show, or 0 when nothing turned.
int32_t TrackPageCurl(const ScreenBase& screen, int32_t page, int32_t pages, bool* next) {
  // While mouseHeld is set the curl is neither drawn nor tracked, and the latch keeps its value.
  if (screen.mouseHeld) return 0;
  SetDrawPort(&gCentredPort);
  const MousePoint mouse = GetMousePosition();
  const PortPoint p = GlobalToPortLocal(mouse.x, mouse.y);
  const WidgetRect corner = CurlRect();
  const bool over = IsPointInRect(p.x, p.y, corner);
  DrawPicture(over ? kPageCurlLit : kPageCurl, kPageCurlX, kPageCurlY);
  if (!IsMouseButtonDown()) {
    gCurlPressed = 0;
    return 0;
  }
  // The latch is set only by a turn, so a press that starts elsewhere and slides onto the corner
  // still turns one page. After that nothing turns until a pass sees the button up.
  if (gCurlPressed || !over) return 0;
  gCurlPressed = 1;
  // *next tells whether the turn went forward, wrapping included: of three pages, 3 to 1 is
  // forward and 1 to 3 is back. With two pages both directions reach the same page, so it is true
  // either way.
  const int32_t turned = TurnedPage(page, pages, p.x, p.y, corner.right, corner.top);
  *next = turned == page % pages + 1;
  return turned;
}

}  // namespace

// Two consecutive pictures per mission: mission 1 has 301 and 302, mission 27 has 353 and 354.
// Mission 28 lies outside the formula, with its pages in reverse order. Page 3 is the same notes
// sheet for every mission, so it is answered before the range check; other values out of range
// give 0.
uint32_t CampaignPagePicture(int32_t mission, int32_t page) {
  if (page == 3) return kNotesPage;
  if (mission < 1 || mission > 28 || (page != 1 && page != 2)) return 0;
  if (mission == 28) return page == 1 ? 356 : 355;
  return uint32_t(299 + 2 * mission + (page - 1));
}

uint32_t TrainingPagePicture(int32_t mission, int32_t page) {
  if (mission < 1 || mission > 6 || page < 1 || page > 2) return 0;
  return kTrainingPages[mission - 1][page - 1];
}

uint32_t NetworkPagePicture(int32_t mission) {
  return mission >= 1 && mission <= 6 ? kNetworkPages[mission - 1] : 0;
}

// Missions 1 to 27 have labels 373 to 399; 28 has one of its own outside that run.
uint32_t CampaignMissionLabel(int32_t mission) {
  if (mission < 1 || mission > 28) return 0;
  return mission == 28 ? 358 : uint32_t(372 + mission);
}

uint32_t TrainingMissionLabel(int32_t mission) {
  return mission >= 1 && mission <= 6 ? kTrainingLabels[mission - 1] : 0;
}

uint32_t NetworkMissionLabel(int32_t mission) {
  return mission >= 1 && mission <= 6 ? kNetworkLabels[mission - 1] : 0;
}

int32_t BriefingPageCount(int32_t type) {
  switch (type) {
    case kMissionCampaign: return 3;
    case kMissionNetwork: return 1;
    default: return 2;
  }
}

// The diagonal from the corner's top right down to the left splits it. A click nearer the right
// edge than the top goes back, the rest, ties included, go forward, and both wrap round. With
// right 100 and top 50, a click at (90, 80) compares 10 < 30 and goes back; (60, 60) compares 40 <
// 10 and goes forward.
int32_t TurnedPage(int32_t page, int32_t pages, int32_t x, int32_t y, int32_t cornerRight,
                   int32_t cornerTop) {
  if (pages < 1) return 1;
  if (cornerRight - x < y - cornerTop) return page <= 1 ? pages : page - 1;
  return page >= pages ? 1 : page + 1;
}

// Fills the buffer with the mission's notes file, cut to fit and ended with a NUL, or with a stock
// line from the string table when the file can't be opened. A null or zero-sized buffer is left
// alone.
void ReadCampaignNotes(int32_t mission, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return;
  buffer[0] = '\0';
  CreateDataFolder("Notes");
  char name[64];
  // The number is padded to two digits by hand: mission 7 reads notes207.txt, mission 12
  // notes212.txt.
  std::snprintf(name, sizeof name,
                mission < 10 ? "TALVOR:Notes:notes20%d.txt" : "TALVOR:Notes:notes2%d.txt",
                int(mission));
  char path[1024];
  std::FILE* file = TranslateMacPath(path, sizeof path, name) ? OpenGameFile(path) : nullptr;
  if (file == nullptr) {
    GetStringLine(kNoNotesLine, buffer, size);
    return;
  }
  size_t n = 0;
  for (int c; (c = std::fgetc(file)) != EOF;) {
    // A bare line feed gets a carriage return put before it; one that already follows a carriage
    // return is copied as it is, so files with either line ending come out alike.
    if (c == '\n' && (n == 0 || buffer[n - 1] != '\r')) {
      if (n + 2 >= size) break;  // both halves of the line end, or neither
      buffer[n++] = '\r';
    }
    // One byte is kept back for the closing NUL.
    if (n + 1 >= size) break;
    buffer[n++] = char(c);
  }
  buffer[n] = '\0';
  std::fclose(file);
}

// Steps the choice by one arrow key. The pair slides only when the choice is already at the edge
// the key points to; otherwise the choice just moves to that edge. With last = 27, {5, 6} and up
// gives {5, 5}, up again {4, 4}; {5, 6} and down gives {6, 7}. A choice scrolled out of sight
// comes back to the shown pair: {5, 1} and up gives {5, 5}. At either end of the list the pair
// stays put.
PairChoice PairAfterKey(PairChoice now, bool up, int32_t last) {
  PairChoice next = now;
  if (up) {
    if (now.first > 1) {
      if (now.chosen == now.first) next.first = now.first - 1;
      next.chosen = next.first;
    } else {
      next.chosen = 1;
    }
  } else {
    if (now.first < last) {
      if (now.chosen == now.first + 1) next.first = now.first + 1;
      next.chosen = next.first + 1;
    } else {
      next.chosen = last + 1;
    }
  }
  return next;
}

// ---------------------------------------------------------------------------------------------
// What both screens draw

namespace {

// The up and down labels round a pair of missions (`first` and the one after it, of a list whose
// last pair starts at `last`), with the chosen one marked.
void DrawMissionPair(int32_t first, int32_t last, int32_t chosen, uint32_t (*label)(int32_t)) {
  DrawPicture(first == 1 ? kUpLabelDim : kUpLabel, kLabelX, kLabelRowY[0]);
  DrawPicture(label(first), kLabelX, kLabelRowY[1]);
  DrawPicture(label(first + 1), kLabelX, kLabelRowY[2]);
  DrawPicture(first == last ? kDownLabelDim : kDownLabel, kLabelX, kLabelRowY[3]);
  // The choice can lie outside the pair, as the scroll buttons move the pair alone; then no row is
  // marked.
  if (chosen == first) MarkRow(2);
  if (chosen == first + 1) MarkRow(3);
}

// A campaign mission's page of three: its picture (the practice stamp over the first page of a
// single mission), the page number and, on the third, the mission's notes in `notesPoints`.
void DrawCampaignPage(int32_t mission, int32_t notesMission, int32_t page, bool practice,
                      int32_t notesPoints) {
  DrawPicture(CampaignPagePicture(mission, page), kBriefingPageX, kBriefingPageY);
  if (practice && page == 1) DrawPicture(kPracticeStamp, 450, 404);
  DrawPicture(kOfThree[std::clamp(page, 1, 3) - 1], 486, 442);
  // The notes are read from disk each time the third page is drawn, so nothing has to be kept
  // between draws.
  if (page == 3) {
    char notes[kCampaignNotesBytes];
    ReadCampaignNotes(notesMission, notes, sizeof notes);
    PageText(notes, notesPoints);
  }
}

// Turns the page when the curl is pressed: *page becomes the turned page, `drawPage` draws it
// after the zoom, the training tab is ringed again on the first page where `ringFirstPage`, and
// the curl stays lit under the mouse.
template <typename DrawPage>
void TurnPageOnCurl(const ScreenBase& screen, int32_t* page, int32_t pages, bool ringFirstPage,
                    DrawPage drawPage) {
  bool next = true;
  const int32_t turned = TrackPageCurl(screen, *page, pages, &next);
  if (turned == 0) return;
  *page = turned;
  // The tab is set plain before the zoom runs, and ringed again only after the new page is drawn
  // and if that is page 1.
  ShowPlainTrainingTab();
  AnimateZoomBox(next);
  drawPage();
  if (ringFirstPage && *page == 1) ShowRingedTrainingTab();
  SetDrawPort(&gCentredPort);
  // Both screens' page drawing ends with the unlit curl, so the lit one has to be drawn after it;
  // the mouse is still over the corner.
  DrawPicture(kPageCurlLit, kPageCurlX, kPageCurlY);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The briefing

MissionBriefingScreen::MissionBriefingScreen() {
  RegisterScreenControls();
  // The blinking label and the page curl are both driven from Idle.
  wantsIdle = 1;
}

void MissionBriefingScreen::Open() {
  ScreenBase::Open();
  gLoadoutReturnScreen = kBriefingSlot;
  // Read afresh at each opening, since the single-mission screen sets gMissionType to the campaign
  // for itself.
  gMissionType = gSettings.pilot.missionType;
  // page_ survives closing, and the type may have changed meanwhile: page 3 of a campaign briefing
  // has no counterpart among two training pages.
  if (page_ > BriefingPageCount(gMissionType)) page_ = 1;
  if (page_ == 1 && (gMissionType == kMissionTraining || gMissionType == kMissionCampaign)) {
    ShowRingedTrainingTab();
  }
  if (gMissionType == kMissionFile) {
    firstShown_ = 1;
    gCurrentMission = 1;
    blinkPhase_ = 1;
  } else {
    gCurrentMission = RememberedMission(gMissionType);
    const int32_t last = gMissionType == kMissionCampaign ? kSinglePairLast : kPairLast;
    // Clamped to the last pair so that two missions can be shown: with training mission 6
    // remembered the pair starts at 5 and 6 is its second row.
    firstShown_ = std::clamp(gCurrentMission, 1, last);
  }
  nextBlink_ = GetTicks() + kBlinkTicks;
  DrawShellHeaderPictures();
  Redraw();
}

void MissionBriefingScreen::Close() {
  // Painted before the base class closes the screen, and only if it was open.
  if (isOpen) PaintOverPageCurl();
  ScreenBase::Close();
}

// An inactive pilot takes precedence over a finished stage. Redraw, Idle and Fly test in the same
// order, so the label shown matches what the launch button does.
uint32_t MissionBriefingScreen::LaunchLabel() const {
  if (gMissionType == kMissionCampaign) {
    if (gSettings.pilot.status != kPilotActive) return kResetPilot[blinkPhase_ & 1];
    if (gSettings.pilot.stageDone != 0) return kNextMission[blinkPhase_ & 1];
  }
  return kPreflight[blinkPhase_ & 1];
}

void MissionBriefingScreen::Redraw() {
  if (!isOpen) return;
  SetDrawPort(&gCentredPort);
  RealizeCurrentPalette();
  DrawPicture(kBriefingMenu, 109, 249);
  const uint32_t label = LaunchLabel();
  const bool campaign = gMissionType == kMissionCampaign;
  // Each label has its own x position, repeated in Idle for the blinking; the two sets must stay
  // equal. The mission rows are drawn only when a mission can be launched.
  if (campaign && gSettings.pilot.status != kPilotActive) {
    DrawPicture(label, 254, 277);
  } else if (campaign && gSettings.pilot.stageDone != 0) {
    DrawPicture(label, 226, 277);
  } else {
    DrawPicture(label, 264, 277);
    DrawChoices();
  }
  DrawBriefingPage();
  RedrawActivePanes();
}

void MissionBriefingScreen::DrawChoices() {
  SetDrawPort(&gCentredPort);
  switch (gMissionType) {
    case kMissionCampaign: {
      // Integer division finds the first mission of the stage of four: for mission 7, 6 / 4 * 4 +
      // 1 = 5, so the rows show 5 to 8 and the mark falls on row 6 % 4 + 1 = 3.
      const int32_t stageFirst = (gSettings.pilot.campaignMission - 1) / 4 * 4 + 1;
      for (int32_t k = 0; k < 4; ++k) {
        DrawPicture(CampaignMissionLabel(stageFirst + k), kLabelX, kLabelRowY[k]);
      }
      MarkRow((gSettings.pilot.campaignMission - 1) % 4 + 1);
      return;
    }
    case kMissionFile:
      DrawPicture(kEditorLabel, 238, 313);
      DrawPicture(kLoadMissionLabel, 238, 349);
      return;
    default:
      DrawMissionPair(firstShown_, kPairLast, gCurrentMission,
                      gMissionType == kMissionNetwork ? NetworkMissionLabel : TrainingMissionLabel);
      return;
  }
}

void MissionBriefingScreen::DrawBriefingPage() {
  SetDrawPort(&gCentredPort);
  switch (gMissionType) {
    case kMissionCampaign: {
      const int32_t m = gSettings.pilot.campaignMission;
      DrawCampaignPage(m, m, page_, false, 9);
      break;
    }
    case kMissionTraining:
      DrawPicture(TrainingPagePicture(gCurrentMission, std::clamp(page_, 1, 2)), kBriefingPageX,
                  kBriefingPageY);
      DrawPicture(kOfTwo[std::clamp(page_, 1, 2) - 1], 486, 442);
      break;
    case kMissionNetwork:
      DrawPicture(NetworkPagePicture(gCurrentMission), kBriefingPageX, kBriefingPageY);
      break;
    default: {
      DrawPicture(page_ == 2 ? kFileNotesPage : kFileBriefingPage, kBriefingPageX, kBriefingPageY);
      char text[2048] = "";
      // The file must still be there and its mission loaded; failing either, the page says that no
      // mission is loaded.
      if (MissionFileExists() && gBriefingMission != nullptr) {
        if (page_ == 2) {
          GetMissionNotes(*gBriefingMission, text, sizeof text);
        } else {
          char name[256] = "";
          GetMissionName(*gBriefingMission, name, sizeof name);
          SetTextFontId(2);
          SetTextPointSize(9);
          SetTextBold();
          DrawTextString(name, 490, 178, true, gColourBlack, gColourWhite);
          ClearTextBold();
          GetMissionBriefing(*gBriefingMission, text, sizeof text);
        }
      } else {
        std::snprintf(text, sizeof text, "%s", kNoMissionText);
      }
      PageText(text, 9);
      break;
    }
  }
  // A network briefing has a single page, so it gets no curl, and Idle skips the tracking for it
  // as well.
  if (gMissionType != kMissionNetwork) DrawPicture(kPageCurl, kPageCurlX, kPageCurlY);
}

void MissionBriefingScreen::Idle() {
  ScreenBase::Idle();
  if (!isOpen) return;
  const uint32_t now = GetTicks();
  // The signed difference keeps the test right when the tick counter wraps: with nextBlink_ = 5
  // just past the wrap and now = 0xFFFFFFF0, the result is negative and the blink is not yet due.
  if (int32_t(now - nextBlink_) >= 0) {
    nextBlink_ = now + kBlinkTicks;
    // Without a mission file there is nothing to launch, so the label stays still.
    if (gMissionType != kMissionFile || MissionFileExists()) {
      blinkPhase_ ^= 1;
      const bool campaign = gMissionType == kMissionCampaign;
      SetDrawPort(&gCentredPort);
      if (campaign && gSettings.pilot.status != kPilotActive) {
        DrawPicture(LaunchLabel(), 254, 277);
      } else if (campaign && gSettings.pilot.stageDone != 0) {
        DrawPicture(LaunchLabel(), 226, 277);
      } else {
        DrawPicture(LaunchLabel(), 264, 277);
      }
    }
  }
  if (gMissionType == kMissionNetwork) return;
  // page_ is changed through the pointer before the lambda runs, so DrawBriefingPage already sees
  // the turned page.
  TurnPageOnCurl(*this, &page_, BriefingPageCount(gMissionType), gMissionType != kMissionFile,
                 [this] { DrawBriefingPage(); });
}

// Does what the launch label says: an inactive pilot gets the pilot record notice, a finished
// stage is advanced and the screen stays, and otherwise the loadout screen opens. A missing
// mission file only beeps.
void MissionBriefingScreen::Fly() {
  if (gMissionType == kMissionCampaign) {
    if (gSettings.pilot.status != kPilotActive) {
      ShowPlainTrainingTab();
      HostPilotRecordNotice();
      return;
    }
    if (gSettings.pilot.stageDone != 0) {
      AdvanceCampaignStage();
      Redraw();
      return;
    }
  } else if (gMissionType == kMissionFile && !MissionFileExists()) {
    PlayBeep();
    return;
  }
  gLoadoutReturnScreen = kBriefingSlot;
  ShowPlainTrainingTab();
  HostLoadoutScreen();
}

void MissionBriefingScreen::ChoosePairMission(int32_t mission) {
  // Choosing the current mission again does nothing, so the page being read is kept.
  if (mission == gCurrentMission) return;
  SetRememberedMission(gMissionType, mission);
  gCurrentMission = mission;
  // Set before the redraw, so that the new mission starts on its first page.
  page_ = 1;
  if (gMissionType == kMissionTraining) ShowRingedTrainingTab();
  DrawShellHeaderPictures();
  Redraw();
}

// Leaves the shell for the editor. This screen and the shell frame are closed before the editor is
// tried, so a failure has to open the frame again.
void MissionBriefingScreen::OpenEditor() {
  Close();
  if (ShellFrameScreen* frame = GetShellFrame()) frame->Close();
  ScreenBase* editor = GetScreen(kMissionEditorSlot);
  const bool haveFile = MissionFileExists();
  const char* path = haveFile ? gSettings.lastMissionPath : nullptr;
  bool opened = OpenMissionEditor(editor, path);
  if (!opened) {
    // A file that could not be read is forgotten before the second try.
    gSettings.lastMissionPath[0] = '\0';
    // path points into lastMissionPath itself, so clearing that has also emptied the path passed
    // here; if there was no file it is null both times.
    opened = OpenMissionEditor(editor, path);
  }
  if (opened) {
    ClearScreenToBlack();
    OpenScreen(kMissionEditorSlot);
    return;
  }
  PlayBeep();
  // The frame is told to host this screen before it opens, which brings the player back to the
  // briefing.
  SetShellHostedScreen(kBriefingSlot);
  OpenScreen(kShellFrameSlot);
}

void MissionBriefingScreen::LoadMission() {
  // The old mission is released before the dialog is shown, so every way out of it has to load one
  // again.
  FreeBriefingMission();
  char path[kSettingsPathBytes];
  // path goes in holding the missions folder and comes back holding the file picked.
  const bool chosen = TranslateMacPath(path, sizeof path, "TALVOR:MISSIONS:") &&
                      AskMissionFileToLoad(path, sizeof path);
  if (chosen) CopyFieldText(gSettings.lastMissionPath, path, sizeof gSettings.lastMissionPath);
  std::string why;
  // The load stands first in the condition so that it also runs after a cancelled dialog, when
  // lastMissionPath is unchanged. A failure is reported only if a file was just picked.
  if (!LoadBriefingMission(&why) && chosen) {
    // The file chosen can't be used: refused as the editor refuses it, and said why.
    PlayBeep();
    TellMissionFileProblem(why);
  }
  Redraw();
}

// Ids 1 to 3 and 5 open other screens, 6 launches, and 7 to 10 are the four rows from top to
// bottom, whose meaning depends on the mission type.
void MissionBriefingScreen::OnSideButton(int32_t id) {
  switch (id) {
    case 1: ShowPlainTrainingTab(); HostPilotRecordScreen(); return;
    case 2: ShowPlainTrainingTab(); HostPreferencesScreen(); return;
    case 3: ShowPlainTrainingTab(); HostTheatreMapScreen(); return;
    case 5: ShowPlainTrainingTab(); HostSingleMissionScreen(); return;
    case 6: Fly(); return;
    default: break;
  }
  if (id < 7 || id > 10) return;
  switch (gMissionType) {
    case kMissionCampaign:
      // After a finished stage the rows are not drawn, so clicks on them do nothing.
      if (gSettings.pilot.stageDone != 0) return;
      ChooseStageMission(id - 6);
      Redraw();
      return;
    case kMissionFile:
      if (id == 7) OpenEditor();
      if (id == 8) LoadMission();
      return;
    default:
      // The outer rows scroll the pair without changing the choice; the inner two choose, 8 the
      // first shown mission and 9 the one after it.
      if (id == 7 && firstShown_ > 1) {
        --firstShown_;
        Redraw();
      } else if (id == 10 && firstShown_ < kPairLast) {
        ++firstShown_;
        Redraw();
      } else if (id == 8 || id == 9) {
        ChoosePairMission(firstShown_ + (id - 8));
      }
      return;
  }
}

bool MissionBriefingScreen::HandleEvent(KeyEvent event) {
  if (event.keyCode == host::kVkReturn) {
    Fly();
    return true;
  }
  if (IsTurnKey(event)) {
    const bool up = event.keyCode == host::kVkUp;
    if (gMissionType == kMissionCampaign) {
      if (gSettings.pilot.stageDone != 0) return true;
      const int32_t k = (gSettings.pilot.campaignMission - 1) % 4 + 1;
      // The choice stops at the ends of the stage: from row 4 a step down gives 5, clamped back to
      // 4, and nothing is redrawn.
      const int32_t to = std::clamp(up ? k - 1 : k + 1, 1, 4);
      if (to != k) {
        ChooseStageMission(to);
        Redraw();
      }
    } else if (gMissionType == kMissionTraining || gMissionType == kMissionNetwork) {
      const PairChoice next = PairAfterKey({firstShown_, gCurrentMission}, up, kPairLast);
      // Stored before ChoosePairMission, which redraws the pair from firstShown_.
      firstShown_ = next.first;
      if (next.chosen != gCurrentMission) {
        ChoosePairMission(next.chosen);
      } else {
        // Reached only at the ends of the list, where the key changes neither the pair nor the
        // choice.
        Redraw();
      }
    }
    return true;
  }
  switch (EventLetter(event)) {
    case 'P': OnSideButton(1); return true;
    case 'S': OnSideButton(2); return true;
    case 'T': OnSideButton(3); return true;
    case 'I': OnSideButton(5); return true;
    // E and L count as handled for every mission type, even where they do nothing; R is passed on
    // unless there is a pilot to reset.
    case 'E':
      if (gMissionType == kMissionFile) OpenEditor();
      return true;
    case 'L':
      if (gMissionType == kMissionFile) LoadMission();
      return true;
    case 'R':
      if (gMissionType == kMissionCampaign && gSettings.pilot.status != kPilotActive) {
        Fly();
        return true;
      }
      return false;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------------
// The single missions

SingleMissionScreen::SingleMissionScreen() {
  RegisterScreenControls();
  wantsIdle = 1;
}

void SingleMissionScreen::Open() {
  ScreenBase::Open();
  gLoadoutReturnScreen = kSingleMissionSlot;
  if (page_ == 1) ShowRingedTrainingTab();
  const int32_t pick = std::clamp(gSettings.pilot.singleChoice, 1, 28);
  // Mission 28 has no successor, so it is shown as the second row of the pair 27 and 28.
  firstShown_ = std::min(pick, kSinglePairLast);
  gCurrentMission = pick;
  // Single missions use the campaign's missions and so its type; the pilot's own missionType is
  // left alone, and the briefing restores from it.
  gMissionType = kMissionCampaign;
  nextBlink_ = GetTicks() + kBlinkTicks;
  DrawShellHeaderPictures();
  // Close takes the repeat off again, so it lasts only while this screen is open.
  SetShellArrowButtonsRepeat();
  Redraw();
}

void SingleMissionScreen::Close() {
  ClearShellArrowButtonsRepeat();
  if (isOpen) PaintOverPageCurl();
  ScreenBase::Close();
}

void SingleMissionScreen::Redraw() {
  if (!isOpen) return;
  SetDrawPort(&gCentredPort);
  RealizeCurrentPalette();
  DrawPicture(kSingleMissionMenu, 109, 249);
  DrawPicture(kPreflight[blinkPhase_ & 1], 264, 277);
  DrawChoices();
  DrawPage();
  RedrawActivePanes();
}

void SingleMissionScreen::DrawChoices() {
  SetDrawPort(&gCentredPort);
  DrawMissionPair(firstShown_, kSinglePairLast, gSettings.pilot.singleChoice, CampaignMissionLabel);
}

void SingleMissionScreen::DrawPage() {
  SetDrawPort(&gCentredPort);
  // The picture goes by singleChoice and the notes by gCurrentMission; Choose sets both, so that
  // they agree.
  DrawCampaignPage(gSettings.pilot.singleChoice, gCurrentMission, page_, true, 8);
  DrawPicture(kPageCurl, kPageCurlX, kPageCurlY);
}

void SingleMissionScreen::Idle() {
  ScreenBase::Idle();
  if (!isOpen) return;
  const uint32_t now = GetTicks();
  if (int32_t(now - nextBlink_) >= 0) {
    nextBlink_ = now + kBlinkTicks;
    blinkPhase_ ^= 1;
    SetDrawPort(&gCentredPort);
    DrawPicture(kPreflight[blinkPhase_ & 1], 264, 277);
  }
  TurnPageOnCurl(*this, &page_, 3, true, [this] { DrawPage(); });
}

// Leaves firstShown_ alone: callers pass a mission of the shown pair or move the pair first.
// Numbers outside 1 to 28 are ignored.
void SingleMissionScreen::Choose(int32_t mission) {
  if (mission < 1 || mission > 28) return;
  gSettings.pilot.singleChoice = mission;
  gMissionType = kMissionCampaign;
  gCurrentMission = mission;
  page_ = 1;
  ShowRingedTrainingTab();
  DrawShellHeaderPictures();
  Redraw();
}

void SingleMissionScreen::OnSideButton(int32_t id) {
  switch (id) {
    case 1: ShowPlainTrainingTab(); HostPilotRecordScreen(); return;
    case 2: ShowPlainTrainingTab(); HostPreferencesScreen(); return;
    case 3: ShowPlainTrainingTab(); HostTheatreMapScreen(); return;
    case 4: ShowPlainTrainingTab(); HostBriefingScreen(); return;
    case 6:
      gMissionType = kMissionCampaign;
      gCurrentMission = gSettings.pilot.singleChoice;
      // The mission is launched with the campaign's type and number, so this flag is what tells it
      // from a campaign flight.
      gFlyingOutsideCampaign = 1;
      gLoadoutReturnScreen = kSingleMissionSlot;
      ShowPlainTrainingTab();
      HostLoadoutScreen();
      return;
    case 7:
      if (firstShown_ > 1) {
        // Scrolling leaves the choice and its page as they were, so only the rows and the buttons
        // are drawn again.
        --firstShown_;
        DrawChoices();
        RedrawActivePanes();
      }
      return;
    case 10:
      if (firstShown_ < kSinglePairLast) {
        ++firstShown_;
        DrawChoices();
        RedrawActivePanes();
      }
      return;
    case 8: case 9: Choose(firstShown_ + (id - 8)); return;
    default: return;
  }
}

bool SingleMissionScreen::HandleEvent(KeyEvent event) {
  if (event.keyCode == host::kVkReturn) {
    OnSideButton(6);
    return true;
  }
  if (IsTurnKey(event)) {
    const PairChoice next = PairAfterKey({firstShown_, gSettings.pilot.singleChoice},
                                         event.keyCode == host::kVkUp, kSinglePairLast);
    // The pair is moved first because Choose redraws from it and does not set it.
    firstShown_ = next.first;
    if (next.chosen != gSettings.pilot.singleChoice) {
      Choose(next.chosen);
    } else {
      Redraw();
    }
    return true;
  }
  switch (EventLetter(event)) {
    case 'P': OnSideButton(1); return true;
    case 'S': OnSideButton(2); return true;
    case 'T': OnSideButton(3); return true;
    case 'M': OnSideButton(4); return true;
    default: return false;
  }
}

ScreenBase* ConstructMissionBriefingScreen() { return new MissionBriefingScreen; }
ScreenBase* ConstructSingleMissionScreen() { return new SingleMissionScreen; }
