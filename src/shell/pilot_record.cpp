/*
 * Paints and runs the four-page pilot notebook over the settings block. What the pages show comes
 * mostly from gSettings, and typed text goes back there through CommitEdits on a page or slot
 * change, on closing and on destruction. A page change removes the old menu outline, sets the
 * controls for the new page and draws it. The reset prompt, held in resetConfirm_, takes the place
 * of the page and turns other input away until it is answered. The outline's place is file-scope
 * state, shared with the settings screen, which draws its own menu with the same two functions.
 */
#include "shell/pilot_record.h"

#include <cstdio>
#include <cstring>

#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/edit_field.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"
#include "shell/career_scoring.h"
#include "shell/shell_frame.h"

namespace {

constexpr uint32_t kPilotMenu = 222;
constexpr uint32_t kResetPrompt = 485, kHandbookCover = 454;
// Indexed by page_, so the order must follow the page constants.
constexpr uint32_t kPagePictures[4] = {221, 227, 228, 229};
constexpr uint32_t kWarningDim = 683, kWarningBright = 682;
constexpr int32_t kWarningX = 254, kWarningY = 421;
constexpr uint32_t kBlinkTicks = 30;
constexpr int32_t kDisplayX = 109, kDisplayY = 249;
constexpr int32_t kPageX = 436, kPageY = 148;
constexpr int32_t kMenuSelectionX = 232;

// Pictures of the slot buttons: normal, pressed, hover (the digits 1..8).
constexpr uint32_t kSlotPictures[8][3] = {{1100, 1077, 1085}, {1094, 1078, 1086},
                                          {1095, 1079, 1087}, {1096, 1080, 1088},
                                          {1097, 1081, 1089}, {1098, 1082, 1090},
                                          {1099, 1083, 1091}, {1093, 1084, 1092}};

struct HiddenName {
  const char* name;
  int32_t portrait;
};
constexpr HiddenName kHiddenNames[] = {{"Tovi Lanck", 4},   {"Ivor Dunk", 5},
                                       {"Pell Yorin", 6},   {"Kai Fost", 7},
                                       {"Una Perriwel", 8}, {"Rab Dostiel", 9},
                                       {"Lorcan Beddy", 10}};

// Tick at which the warning picture changes next; Idle moves it on by kBlinkTicks at each change.
uint32_t gBlinkDeadline = 0;
// Set during a press of the mouse button so that one press steps the portrait at most once; Idle
// clears it when it sees the button up.
uint8_t gPortraitClickLatch = 0;
// Whether an outline is on the screen, and its top left corner. Only one place is remembered.
bool gSelectionShown = false;
int32_t gSelectionX = 0, gSelectionY = 0;

PilotRecordScreen* RecordScreen() {
  // The cast gives null both when the slot is empty and when it holds another kind of screen, so
  // callers test the result before using it.
  return dynamic_cast<PilotRecordScreen*>(GetScreen(kPilotRecordSlot));
}

void TextStyle() {
  SetTextFontId(1);
  SetTextPointSize(10);
  ClearTextBold();
}

void Text(const char* text, int32_t x, int32_t y, RgbColour colour = gColourBlack) {
  DrawTextString(text, x, y, false, colour, gColourWhite);
}

void Number(const char* format, int32_t value, int32_t x, int32_t y) {
  char text[32];
  std::snprintf(text, sizeof text, format, int(value));
  Text(text, x, y);
}

void RankText(int32_t squadron, int32_t rank, char* out, size_t size) {
  GetRankName(squadron, rank, out, size);
}

EditField* NewPilotField(int32_t x, int32_t y, int32_t w, int32_t h, bool multiLine) {
  EditField* field = NewEditField(x, y, w, h, multiLine, false);
  SetEditFont(field, 1, 10, false);
  SetEditTextColour(field, gColourBlack);
  SetEditBackColour(field, gColourWhite);
  return field;
}

}  // namespace

// Missions map straight onto a run of pictures: mission 1 gives 241 and mission 28 gives 268. The
// 0 for anything else means no ribbon, and DrawPage then draws nothing in that row.
uint32_t RibbonPictureForMission(int32_t mission) {
  return mission >= 1 && mission <= 28 ? 240u + uint32_t(mission) : 0u;
}

// Portraits 0 to 9 are pictures 231 to 240. Portrait 10 can't follow on, because 241 is already
// the ribbon of mission 1, so it has a number of its own. A value out of range falls back to
// portrait 0.
uint32_t PortraitPicture(int32_t portrait) {
  if (portrait == 10) return 1071;
  return 231u + uint32_t(portrait >= 0 && portrait <= 9 ? portrait : 0);
}

int32_t HiddenPortraitFor(const char* name) {
  if (name == nullptr) return -1;
  for (const HiddenName& h : kHiddenNames) {
    if (std::strcmp(h.name, name) == 0) return h.portrait;
  }
  return -1;
}

bool LookupBuiltinPilot(const char* name, char* callsign, size_t callsignSize, char* notes,
                        size_t notesSize) {
  if (name == nullptr) return false;
  for (const BuiltinPilotEntry& entry : kBuiltinPilots) {
    if (std::strcmp(entry.name, name) != 0) continue;
    // Either output may be left out with a null pointer or a zero size; the portrait below is set
    // regardless.
    if (callsign != nullptr && callsignSize > 0) CopyFieldText(callsign, entry.callsign, callsignSize);
    if (notes != nullptr && notesSize > 0) CopyFieldText(notes, entry.remark, notesSize);
    // Reached only for a name found in the built-in table, so a hidden name needs an entry there
    // too for its portrait to take effect.
    const int32_t portrait = HiddenPortraitFor(name);
    if (portrait >= 0) {
      gSettings.pilot.portrait = portrait;
      // The new portrait is stored whatever is on the screen, but painted at once only if the
      // dossier is showing. On another page or under the reset prompt it would be drawn over
      // foreign content, and DrawPage paints it later anyway.
      PilotRecordScreen* screen = RecordScreen();
      if (screen != nullptr && screen->IsScreenOpen() && screen->Page() == kDossierPage &&
          !screen->InResetConfirm()) {
        screen->DrawPortrait();
      }
    }
    return true;
  }
  return false;
}

// Draws the top, bottom, left and right edges; the bottom and right ones are set back by their
// picture's own thickness to stay within 83 x 17. The place is overwritten at each call, so an
// outline elsewhere has to be erased before a new one is drawn.
void DrawMenuSelection(int32_t x, int32_t y) {
  SetDrawPort(&gCentredPort);
  const PictureSize h = GetPictureSize(223), v = GetPictureSize(224);
  DrawPicture(223, x, y);
  DrawPicture(223, x, y + 17 - h.height);
  DrawPicture(224, x, y);
  DrawPicture(224, x + 83 - v.width, y);
  gSelectionShown = true;
  gSelectionX = x;
  gSelectionY = y;
}

// Covers the same four edges with the erasing pictures 225 and 226. Without an outline on the
// screen it does nothing, so calling it twice in a row is harmless.
void EraseMenuSelection() {
  if (!gSelectionShown) return;
  SetDrawPort(&gCentredPort);
  const int32_t x = gSelectionX, y = gSelectionY;
  const PictureSize h = GetPictureSize(225), v = GetPictureSize(226);
  DrawPicture(225, x, y);
  DrawPicture(225, x, y + 17 - h.height);
  DrawPicture(226, x, y);
  DrawPicture(226, x + 83 - v.width, y);
  gSelectionShown = false;
}

bool IsPilotResetPromptShown() {
  PilotRecordScreen* screen = RecordScreen();
  return screen != nullptr && screen->IsScreenOpen() && screen->InResetConfirm();
}

void ShowPilotResetPrompt() {
  if (PilotRecordScreen* screen = RecordScreen()) screen->EnterResetConfirm();
}

PilotRecordScreen::PilotRecordScreen() {
  AddScreenControl(NewPictureButton(kClearScoresButton, 439, 429, kButtonKindPush, 270, 269, 0, 0));
  for (int32_t k = 0; k < 8; ++k) {
    // Slot buttons stand 17 pixels apart: k = 0 is button 2 at x 488, and k = 7 is button 9 at x
    // 607.
    AddScreenControl(NewPictureButton(kFirstPilotSlotButton + uint32_t(k), 488 + 17 * k, 429,
                                      kButtonKindHighlight, kSlotPictures[k][0],
                                      kSlotPictures[k][1], kSlotPictures[k][2], 0));
  }
  RegisterScreenControls();
  name_ = NewPilotField(444, 194, 125, 12, false);
  callsign_ = NewPilotField(444, 238, 96, 12, false);
  notes_ = NewPilotField(444, 307, 163, 95, true);
  for (EditField* field : {name_, callsign_, notes_}) PaneAddEditField(field, pane);
  // Under a Japanese code page the name field gets no lookup, so typing a built-in name fills in
  // nothing there.
  if (!IsJapaneseCodePage()) InstallPilotNameLookup(name_, callsign_, notes_);
  // Idle drives both the blinking warning and the clicks on the portrait.
  wantsIdle = 1;
}

PilotRecordScreen::~PilotRecordScreen() { CommitEdits(); }

// Replaces what the fields show with the stored record. Text not yet committed is lost, so
// ChooseSlot commits before it gets here.
void PilotRecordScreen::FillFields() {
  SetEditText(name_, gSettings.pilot.name);
  SetEditText(callsign_, gSettings.pilot.callsign);
  SetEditText(notes_, gSettings.pilot.notes);
}

// The controls of the page shown (outside the reset prompt).
void PilotRecordScreen::SetPageControls() {
  // The edit fields and the slot buttons belong to the dossier, and the clear button to the top
  // tours page. Buttons of other pages are disabled as well as hidden, so they can't be used
  // unseen.
  const bool dossier = page_ == kDossierPage;
  for (EditField* field : {name_, callsign_, notes_}) {
    if (dossier) {
      ShowEditField(field);
    } else {
      HideEditField(field);
    }
  }
  PictureButton* clear = FindScreenControl(kClearScoresButton);
  if (page_ == kTopToursPage) {
    ShowButton(clear);
    EnableButton(clear);
  } else {
    HideButton(clear);
    DisableButton(clear);
  }
  for (int32_t k = 0; k < 8; ++k) {
    PictureButton* slot = FindScreenControl(kFirstPilotSlotButton + uint32_t(k));
    if (dossier) {
      ShowButton(slot);
      // The current pilot's button stays pressed and disabled, so it can't be clicked again. Slots
      // count from 1 while k counts from 0.
      if (k + 1 == gSettings.currentPilotNumber) {
        SetButtonState(slot, kButtonPressed);
        DisableButton(slot);
      } else {
        SetButtonState(slot, kButtonNormal);
        EnableButton(slot);
      }
    } else {
      HideButton(slot);
      DisableButton(slot);
    }
  }
}

void PilotRecordScreen::Open() {
  gLoadoutReturnScreen = 0;
  ScreenBase::Open();
  FillFields();
  if (resetConfirm_) {
    // The prompt stays until it is answered, also over a new opening of the frame.
    EnterResetConfirm();
    return;
  }
  SetPageControls();
  // Idle flips the phase before it draws, so the first warning picture after opening is the bright
  // one.
  blinkPhase_ = 0;
  Redraw();
}

void PilotRecordScreen::Close() {
  SetArrowCursor();
  CommitEdits();
  ScreenBase::Close();
}

// Copies the three fields into the current pilot's record. An empty field leaves the stored text
// as it was, so clearing the name does not blank it in the record. The buffer is sized for the
// notes and has to hold the largest of the three fields, because each is read with the size of its
// own destination.
void PilotRecordScreen::CommitEdits() {
  struct Edit {
    EditField* field;
    char* to;
    size_t size;
  };
  PilotRecord& pilot = gSettings.pilot;
  const Edit edits[] = {{name_, pilot.name, sizeof pilot.name},
                        {callsign_, pilot.callsign, sizeof pilot.callsign},
                        {notes_, pilot.notes, sizeof pilot.notes}};
  for (const Edit& e : edits) {
    if (e.field == nullptr) continue;
    char text[kPilotNotesBytes];
    GetEditText(e.field, text, e.size);  // at most size - 1 characters and the NUL
    if (text[0] != '\0') CopyFieldText(e.to, text, e.size);
  }
}

// Draws either the prompt or the menu with its page. The pictures come first and the panes last,
// so the controls are not covered by them.
void PilotRecordScreen::Redraw() {
  if (!isOpen) return;
  SetDrawPort(&gCentredPort);
  RealizeCurrentPalette();
  if (resetConfirm_) {
    DrawPicture(kResetPrompt, kDisplayX, kDisplayY);
    DrawPicture(kHandbookCover, kPageX, kPageY);
    RedrawActivePanes();
    return;
  }
  DrawPicture(kPilotMenu, kDisplayX, kDisplayY);
  DrawPage();
  RedrawActivePanes();
}

void PilotRecordScreen::DrawPortrait() {
  SetDrawPort(&gCentredPort);
  DrawPicture(PortraitPicture(gSettings.pilot.portrait), kPortraitX, kPortraitY);
}

void PilotRecordScreen::DrawPage() {
  SetDrawPort(&gCentredPort);
  const PilotRecord& pilot = gSettings.pilot;
  DrawPicture(kPagePictures[page_], kPageX, kPageY);
  // Menu labels lie 36 pixels apart, so page 0 is outlined at y 273 and page 3 at 381.
  DrawMenuSelection(kMenuSelectionX, 273 + 36 * page_);
  TextStyle();
  char rank[64];
  RankText(pilot.squadron, pilot.rank, rank, sizeof rank);
  switch (page_) {
    case kDossierPage: {
      Text(rank, 575, 194);
      Number("%9d", int32_t(pilot.serial), 444, 216);
      char status[64] = "";
      // Status texts are consecutive string lines starting at 7, so the status value must match
      // their order.
      GetStringLine(7 + pilot.status, status, sizeof status);
      Text(status, 444, 260);
      Number("%3d", pilot.missionsFlown, 449, 282);
      // A standing of 0 means there is none to show, and string 17 is written in place of the
      // number.
      if (pilot.standing == 0) {
        char na[32] = "";
        GetStringLine(17, na, sizeof na);
        Text(na, 482, 282);
      } else {
        Number("%3d", pilot.standing, 482, 282);
      }
      DrawPortrait();
      break;
    }
    case kKillTallyPage:
      // A name longer than its box takes a smaller size before it is cut at the box's edge,
      // short of the rank beside it.
      DrawTextFitted(pilot.name, 442, 192, 545 - 442, false, gColourBlack, gColourWhite);
      Text(rank, 553, 192);
      for (int32_t k = 0; k < kCareerTotals; ++k) {
        Number("%d", int32_t(pilot.totals[k]), 560, 220 + 22 * k);
      }
      Number("%d", pilot.score, 560, 423);
      break;
    case kAwardsPage:
      // Bounded by the array's size as well as by the stored count. An entry without a ribbon
      // leaves its row empty, and later ones don't move up.
      for (int32_t k = 0; k < pilot.medalCount && k < kMedalSlots; ++k) {
        const uint32_t ribbon = RibbonPictureForMission(int32_t(pilot.medals[k]));
        if (ribbon != 0) DrawPicture(ribbon, 443, 190 + 18 * k);
      }
      break;
    case kTopToursPage: {
      const TopPilotTable& top = gSettings.topPilots;
      SetTextClipRect(445, 200, 615, 410);
      // Each entry takes 36 pixels: the name on one line, and the rank and score 18 pixels below
      // it.
      for (int32_t i = 0; i < top.count && i < kTopPilots; ++i) {
        const int32_t y = 216 + 36 * i;
        // The current pilot's entry is found by serial number and not by name. It is written in
        // red with the name from his record, so a new name shows here even if the table still
        // holds the old one.
        const bool current = top.serials[i] == pilot.serial;
        const RgbColour colour = current ? gColourRed : gColourBlack;
        char name[kPilotNameBytes];
        CopyFieldText(name, current ? pilot.name : top.names[i], sizeof name);
        Text(name, 445, y - 18, colour);
        char entryRank[64];
        RankText(int32_t(top.squadrons[i]), int32_t(top.ranks[i]), entryRank, sizeof entryRank);
        Text(entryRank, 505, y, colour);
        char score[32];
        std::snprintf(score, sizeof score, "%d", int(top.scores[i]));
        Text(score, 560, y, colour);
      }
      // The clip rectangle outlasts the loop unless it is lifted, and text drawn afterwards would
      // be cut to this list's area.
      ClearTextClipRect();
      break;
    }
    default: break;
  }
  RedrawActivePanes();
}

void PilotRecordScreen::SwitchPage(int32_t page, bool commit) {
  // Commits before the range check, so pressing Up on the first page still stores the typed text
  // although the page stays.
  if (commit) CommitEdits();
  // Clamping stops the arrow keys at both ends: Up on page 0 asks for -1, becomes 0, equals page_
  // and returns without drawing.
  if (page < kDossierPage) page = kDossierPage;
  if (page > kTopToursPage) page = kTopToursPage;
  if (page == page_) return;
  // Has to come before DrawPage, which records the new outline's place and so forgets where the
  // old one is.
  EraseMenuSelection();
  page_ = page;
  SetPageControls();
  DrawPage();
}

// The order matters. The typed text is stored while the old pilot is still selected, then the
// fields are filled from the new one. The slot number has to be set before SetPageControls, which
// presses the button that matches it.
void PilotRecordScreen::ChooseSlot(int32_t n) {
  CommitEdits();
  SelectPilot(n);
  gSettings.currentPilotNumber = n;
  FillFields();
  SetPageControls();
  Redraw();
}

// Takes over the screen by hiding and disabling its buttons and edit fields and switching off the
// shell's tabs. It may run again while the prompt is already up, as Open does. Nothing is
// committed here, and typed text stays in the fields.
void PilotRecordScreen::EnterResetConfirm() {
  resetConfirm_ = 1;
  for (int32_t i = 0; i < controlCount; ++i) {
    HideButton(controls[i]);
    DisableButton(controls[i]);
  }
  HidePaneEditFields(pane);
  DisableShellTabs();
  Redraw();
}

// Clears only the flag and gives the tabs back. The caller still has to set the page's controls
// and redraw, or the prompt stays on the screen.
void PilotRecordScreen::LeaveResetConfirm() {
  resetConfirm_ = 0;
  EnableShellTabs();
}

void PilotRecordScreen::HandleControl(uint32_t id) {
  if (resetConfirm_) return;
  if (id == kClearScoresButton) {
    // Only the count is reset. The page draws no entry beyond it, so the list is empty at the next
    // DrawPage.
    gSettings.topPilots.count = 0;
    DrawPage();
    return;
  }
  if (id >= kFirstPilotSlotButton && id < kFirstPilotSlotButton + 8) {
    // Turns a button number into a slot number, so button 5 gives 5 - 2 + 1 = slot 4.
    ChooseSlot(int32_t(id - kFirstPilotSlotButton) + 1);
  }
}

void PilotRecordScreen::OnSideButton(int32_t id) {
  if (resetConfirm_) {
    // Under the prompt the same side buttons mean something else: 5 declines and returns to the
    // page left, 10 carries out the reset.
    if (id == 5) {
      LeaveResetConfirm();
      SetPageControls();
      Redraw();
    } else if (id == 10) {
      LeaveResetConfirm();
      ResetCurrentPilot();
      DrawShellHeaderPictures();
      // Refilled after the reset so that a later commit can't write the old pilot's text into the
      // new record.
      FillFields();
      EraseMenuSelection();
      // Set directly because SwitchPage returns early when the dossier is already chosen, and
      // because the whole display has to be redrawn after the prompt, not just the page.
      page_ = kDossierPage;
      SetPageControls();
      Redraw();
    }
    return;
  }
  switch (id) {
    case 2: HostPreferencesScreen(); return;
    case 3: HostTheatreMapScreen(); return;
    case 4: HostBriefingScreen(); return;
    case 5: HostSingleMissionScreen(); return;
    // Side buttons 6 to 9 are pages 0 to 3.
    case 6: case 7: case 8: case 9: SwitchPage(id - 6, true); return;
    case 10: EnterResetConfirm(); return;
    default: return;
  }
}

bool PilotRecordScreen::HandleEvent(KeyEvent event) {
  if (resetConfirm_) {
    // Escape answers the prompt like side button 5. Other keys are reported as not handled.
    if (event.keyCode != host::kVkEscape) return false;
    OnSideButton(5);
    return true;
  }
  switch (event.keyCode) {
    case host::kVkReturn:
      // Return opens the prompt only for a pilot who is no longer active; otherwise the key is
      // left to the caller.
      if (gSettings.pilot.status == kPilotActive) return false;
      EnterResetConfirm();
      return true;
    case host::kVkUp: SwitchPage(page_ - 1, true); return true;
    case host::kVkDown: SwitchPage(page_ + 1, true); return true;
    default: break;
  }
  switch (EventLetter(event)) {
    case 'I': HostSingleMissionScreen(); return true;
    case 'M': HostBriefingScreen(); return true;
    case 'S': HostPreferencesScreen(); return true;
    case 'T': HostTheatreMapScreen(); return true;
    case 'R': EnterResetConfirm(); return true;
    default: return false;
  }
}

void PilotRecordScreen::Idle() {
  ScreenBase::Idle();
  if (!IsMouseOverEditField() && !IsEditClickPending()) SetArrowCursor();
  const uint32_t now = GetTicks();
  // The signed difference keeps the test right when the tick counter wraps. With a deadline of 10
  // just past the wrap and now at 0xFFFFFFF0 it gives -26, which is not yet due.
  if (gSettings.pilot.status != kPilotActive && !resetConfirm_ &&
      int32_t(now - gBlinkDeadline) >= 0) {
    gBlinkDeadline = now + kBlinkTicks;
    blinkPhase_ ^= 1;
    SetDrawPort(&gCentredPort);
    DrawPicture(blinkPhase_ ? kWarningBright : kWarningDim, kWarningX, kWarningY);
  }
  if (mouseHeld) return;
  if (!IsMouseButtonDown()) {
    gPortraitClickLatch = 0;
    return;
  }
  if (gPortraitClickLatch || resetConfirm_) return;
  // Taken before the page and the position are checked, so a press that began elsewhere doesn't
  // count when it is dragged onto the portrait.
  gPortraitClickLatch = 1;
  if (page_ != kDossierPage) return;
  SetDrawPort(&gCentredPort);
  const MousePoint mouse = GetMousePosition();
  const PortPoint p = GlobalToPortLocal(mouse.x, mouse.y);
  const PictureSize size = GetPictureSize(PortraitPicture(0));
  const WidgetRect portrait{549, kPortraitY, 549 + size.width - 1, kPortraitY + size.height - 1};
  if (!IsPointInRect(p.x, p.y, portrait)) return;
  PilotRecord& pilot = gSettings.pilot;
  // Clicks go round portraits 0 to 9. Portrait 10 comes only from a hidden name, and a click on it
  // leads back to 0.
  pilot.portrait = pilot.portrait >= 9 ? 0 : pilot.portrait + 1;
  DrawPortrait();
}
