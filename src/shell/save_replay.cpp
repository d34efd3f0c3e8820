/*
 * Copies the last flight's replay to a file the user names, with notes. Open fills the two edit
 * fields; Save cleans the name, checks the target, reads the record and unit table back from the
 * last replay, and writes them out with the notes. replacePrompt_ switches the dialog between the
 * fields and the replace question, whose button runs Save again without the check. A finished
 * save, or a last replay that can't be read, clears lastResult.replayWritten and returns to the
 * debriefing; a failed write leaves the dialog open for another try.
 */
#include "shell/save_replay.h"

#include <cctype>
#include <memory>

#include "editor/mission_document.h"
#include "flight/replay_file.h"
#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/edit_field.h"
#include "platform/mac_paths.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"
#include "shell/flight_launcher.h"

namespace {

constexpr uint32_t kDebriefBackground = 195, kSidePanel = 442;
constexpr uint32_t kDialog = 452, kReplaceDialog = 451;
constexpr uint32_t kCleanTicks = 60;
constexpr int32_t kDefaultNameLine = 16;
constexpr size_t kNotesChars = 255;
constexpr uint32_t kKeypadDivide = 111;

uint32_t gNextCleanTick = 0;
// What the last failed save told the player; empty after a save that succeeded.
std::string sToldProblem;

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool PlatformPath(const std::string& macPath, char (&out)[1024]) {
  return TranslateMacPath(out, sizeof out, macPath.c_str());
}

}  // namespace

std::string CleanReplayName(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < 255; ++i) {
    const char c = text[i];
    if (!IsTypableChar(c)) continue;
    // Drops spaces before the first kept character alone; inner and trailing ones stay.
    if (c == ' ' && out.empty()) continue;
    out.push_back(c);
  }
  return out;
}

std::string ReplayTargetPath(const std::string& name) {
  // The cut comes before the ending is looked at, so an ending beyond 64 characters is lost and a
  // new one added.
  const std::string cut = name.substr(0, kReplayNameChars);
  std::string path = std::string(kReplayFolderPath) + cut;
  const size_t dot = cut.rfind('.');
  // "flight.RPL" stays as it is, while "flight.v2" becomes "flight.v2.rpl". The npos test must
  // come first, since substr throws for a position past the end.
  if (dot == std::string::npos || Lower(cut.substr(dot)) != ".rpl") path += ".rpl";
  return path;
}

std::string LastReplayMissionName(uint32_t missionType, uint32_t missionNumber) {
  if (missionType != kMissionFile) return ReplayMissionName(missionType, missionNumber);
  // A mission file's flight: the name of the mission the briefing flew, else the file's own.
  if (gBriefingMission != nullptr) {
    char name[kMissionNameBytes] = "";
    GetMissionName(*gBriefingMission, name, sizeof name);
    if (name[0] != '\0') return name;
  }
  std::string file = gSettings.lastMissionPath;
  // Any of the three separators ends the folder part, so "A:B:Raid.x" gives "Raid".
  const size_t slash = file.find_last_of("/\\:");
  if (slash != std::string::npos) file.erase(0, slash + 1);
  const size_t dot = file.rfind('.');
  // A dot in first place is kept, otherwise a name such as ".x" would end up empty.
  if (dot != std::string::npos && dot > 0) file.resize(dot);
  return file;
}

void SetSaveReplayPicture(uint32_t id) {
  // The cast gives null for an empty slot or another kind of screen, and the call then does
  // nothing. The picture shows at the dialog's next Redraw.
  if (auto* dialog = dynamic_cast<SaveReplayScreen*>(GetScreen(kSaveReplaySlot))) {
    dialog->SetHeaderPicture(id);
  }
}

SaveReplayScreen::SaveReplayScreen() {
  AddScreenControl(NewPictureButton(kSaveReplayCancel, 206, 302, kButtonKindPush, 447, 448, 0, 0));
  AddScreenControl(NewPictureButton(kSaveReplaySave, 284, 302, kButtonKindPush, 445, 446, 0, 0));
  // Shares its place with the Save button; ShowPrompt keeps one of the two visible.
  AddScreenControl(NewPictureButton(kSaveReplayReplace, 284, 302, kButtonKindPush, 450, 449, 0, 0));
  RegisterScreenControls();
  name_ = NewEditField(208, 213, 230, 14, false, false);
  notes_ = NewEditField(208, 246, 230, 48, true, false);
  for (EditField* field : {name_, notes_}) {
    SetEditFont(field, 1, 10, false);
    PaneAddEditField(field, pane);
  }
  InstallFileNameFilter(name_);
  wantsIdle = 1;
}

// Switches the fields and buttons but not the dialog picture behind them, so a caller on the open
// screen follows it with Redraw.
void SaveReplayScreen::ShowPrompt(bool prompt) {
  replacePrompt_ = prompt ? 1 : 0;
  PictureButton* save = FindScreenControl(kSaveReplaySave);
  PictureButton* replace = FindScreenControl(kSaveReplayReplace);
  if (prompt) {
    HideEditField(name_);
    HideEditField(notes_);
    DisableButton(save);
    HideButton(save);
    EnableButton(replace);
    ShowButton(replace);
  } else {
    ShowEditField(name_);
    ShowEditField(notes_);
    EnableButton(save);
    ShowButton(save);
    DisableButton(replace);
    HideButton(replace);
  }
}

void SaveReplayScreen::Open() {
  // The automatic pane is held back during the base Open, and the pane is activated by hand below,
  // once both fields have their text.
  SetScreenAutoPane(false);
  ScreenBase::Open();
  SetScreenAutoPane(true);
  replacePrompt_ = 0;
  Redraw();
  // The press that led here is waited out before the dialog's controls go live.
  WaitForMouseUp();
  PumpOneMessage();
  char name[kReplayNameChars + 1] = "";
  GetStringLine(kDefaultNameLine, name, sizeof name);
  const MissionResult& result = gSettings.lastResult;
  const std::string notes = LastReplayMissionName(result.replayType, result.replayMission);
  SetEditText(name_, name);
  SetEditText(notes_, notes.c_str());
  ActivateScreenPane();
  ShowPrompt(false);
  RedrawActivePanes();
  FocusEditField(name_);
  gNextCleanTick = GetTicks() + kCleanTicks;
}

void SaveReplayScreen::Close() { ScreenBase::Close(); }

void SaveReplayScreen::Redraw() {
  if (!isOpen) return;
  SetDrawPort(&gCentredPort);
  RealizeCurrentPalette();
  DrawPicture(kDebriefBackground, 0, 0);
  DrawPicture(headerPicture_, 198, 0);
  DrawPicture(kSidePanel, 0, 74);
  DrawPicture(replacePrompt_ ? kReplaceDialog : kDialog, 202, 196);
  RedrawActivePanes();
}

void SaveReplayScreen::BackToDebriefing() {
  Close();
  SetArrowCursor();
  // Without a debriefing to return to, the main menu keeps the user from being left with no
  // screen.
  if (IsScreenBuilt(kDebriefSlot)) {
    OpenScreen(kDebriefSlot);
  } else {
    OpenScreen(kMainMenuSlot);
  }
}

void SaveReplayScreen::CleanNameField() {
  char text[256];
  GetEditText(name_, text, sizeof text);
  const std::string cleaned = CleanReplayName(text);
  // Idle calls this again and again, so an unchanged name must neither be set anew nor beep.
  if (cleaned == text) return;
  SetEditText(name_, cleaned.c_str());
  PlayBeep();
}

// True means written and closed. False covers four cases: an unusable name, a question now on
// show, a last replay that can't be read, which also closes the dialog, and a failed write.
bool SaveReplayScreen::Save(bool askFirst) {
  CleanNameField();
  char typed[256];
  GetEditText(name_, typed, sizeof typed);
  // The field can hold more than a name may have, so the text is cut here; the notes and the path
  // then agree on the same 64 characters.
  const std::string name = CleanReplayName(typed).substr(0, kReplayNameChars);
  // An empty name would write "Replays/.rpl"; the last replay's own name saves nothing.
  if (name.empty() || Lower(ReplayTargetPath(name)) == Lower(kLastReplayPath)) {
    PlayBeep();
    FocusEditField(name_);
    return false;
  }
  const std::string target = ReplayTargetPath(name);
  if (askFirst && FileExists(target.c_str())) {
    ShowPrompt(true);
    Redraw();
    return false;
  }
  // The replay library starts its search from this name, so it opens on the new replay.
  CopyFieldText(gSettings.lastReplayName, name.c_str(), sizeof gSettings.lastReplayName);
  char from[1024], to[1024];
  auto record = std::make_unique<FlightRecord>();
  if (!PlatformPath(kLastReplayPath, from) || ReadFlightRecord(record.get(), from) == 0) {
    // Nothing to copy: the offer ends, as it does after a save.
    PlayBeep();
    gSettings.lastResult.replayWritten = 0;
    BackToDebriefing();
    return false;
  }
  char notes[kNotesChars + 1];
  GetEditText(notes_, notes, sizeof notes);
  auto table = std::make_unique<UnitTable>();
  // The unit table is optional: when it can't be read, the replay is still written, with null in
  // its place.
  const bool haveTable = ReadReplayUnits(table.get(), from) != 0;
  const bool written = PlatformPath(target, to) &&
                       WriteReplayFile(record.get(), haveTable ? table.get() : nullptr, notes, to) != 0;
  if (!written) {
    // Said and kept: another name (or another try) may succeed. Why is told once, until a save
    // succeeds: the same folder in the way is not told at every try.
    PlayBeep();
    // The path is translated again to tell the two failures apart, since no write was tried if the
    // translation failed.
    const std::string why = PlatformPath(target, to) ? std::string(ReplayWriteProblem())
                                                     : std::string("the name is too long for a path");
    if (why != sToldProblem) {
      sToldProblem = why;
      TellPlayer(kGameBoxCaption, "The replay could not be saved as \"" + name + "\" (" + why + ")");
    }
    // Back to the fields, so that another name can be typed.
    if (replacePrompt_) ShowPrompt(false);
    Redraw();
    return false;
  }
  sToldProblem.clear();
  // Saved once: the debriefing offers it no more.
  gSettings.lastResult.replayWritten = 0;
  BackToDebriefing();
  return true;
}

void SaveReplayScreen::HandleControl(uint32_t id) {
  switch (id) {
    case kSaveReplayCancel:
      // Cancel leaves just the question and returns to the fields; Escape, in HandleEvent, goes to
      // the debriefing from either state.
      if (replacePrompt_) {
        ShowPrompt(false);
        Redraw();
      } else {
        BackToDebriefing();
      }
      return;
    case kSaveReplaySave: Save(true); return;
    case kSaveReplayReplace: Save(false); return;
    default: return;
  }
}

bool SaveReplayScreen::HandleEvent(KeyEvent event) {
  if (event.keyCode == host::kVkEscape) {
    BackToDebriefing();
    return true;
  }
  if (event.keyCode == kKeypadDivide) {
    PlayBeep();
    return true;
  }
  return false;
}

void SaveReplayScreen::Idle() {
  ScreenBase::Idle();
  if (!IsMouseOverEditField() && !IsEditClickPending()) SetArrowCursor();
  const uint32_t now = GetTicks();
  if (int32_t(now - gNextCleanTick) < 0) return;
  gNextCleanTick = now + kCleanTicks;
  // The hidden name is left alone while the question about it is on show.
  if (!replacePrompt_) CleanNameField();
}
