/*
 * Keeps a sorted list of replay names and a typed search string in step, and draws both beside the
 * description of the selected replay. Keys arrive in HandleEvent and clicks are polled in Idle;
 * moves from either end in Select, which scrolls the range first_ to last_ until it holds
 * selected_ and repaints. The list must be built before the first Redraw, because drawing indexes
 * names_ by selected_. Two tick deadlines tested in Idle blink the cursor and drop the typed text
 * after a pause.
 */
#include "shell/replay_library.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "flight/replay_file.h"
#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/mac_paths.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"
#include "shell/flight_launcher.h"

namespace {

constexpr uint32_t kBlinkTicks = 30;
constexpr uint32_t kClearTicks = 90;
// Twice the usual pause, so the name filled in from the settings stays in the strip longer after
// opening than typed text does later.
constexpr uint32_t kFirstClearTicks = 180;
constexpr uint32_t kDoubleClickTicks = 16;
constexpr int32_t kTypeAheadX = 344, kTypeAheadY = 248;
constexpr DrawRect kTypeAheadErase{344, 249, 598, 264};
constexpr DrawRect kDescriptionBox{443, 82, 597, 241};
// These must agree with the box above: 597 - 443 = 154 and 241 - 82 = 159.
constexpr int32_t kDescriptionWidth = 154, kDescriptionHeight = 159;
constexpr int32_t kNoReplaysLine = 20, kUnreadableLine = 19;
constexpr const char* kLastReplayName = "__lastreplay__";
const RgbColour kListText{255, 255, 255};
const RgbColour kDescriptionBack{0, 0, 255};

std::string Lower(std::string s) {
  // The cast matters: std::tolower is undefined for a negative char, which accented letters give
  // where char is signed.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Cuts to 63 characters and fills up with spaces, so that a plain string compare ranks a prefix
// before the names that extend it: "ab" becomes "ab " and so on, and a space sorts before "c" in
// "abc".
std::string Padded(const std::string& s) {
  std::string out = Lower(s.substr(0, kTypeAheadChars));
  out.resize(kTypeAheadChars, ' ');
  return out;
}

void ListStyle() {
  SetTextFontId(1);
  SetTextPointSize(10);
  ClearTextBold();
}

// PlayReplayFile and DeleteMacFile take this path as it is; for ReadReplayText it has to go
// through TranslateMacPath first.
std::string ReplayPath(const std::string& name) { return kReplayFolderPath + name + ".rpl"; }

}  // namespace

std::vector<std::string> ListReplayNames() {
  std::vector<std::string> names;
  // The listing remembers its place between calls. It is ended here to start from the first file,
  // and again after the loop, which can stop at the name limit with files still to come.
  EndReplayFileListing();
  char name[256];
  while (int32_t(names.size()) < kReplayMaxNames && GetNextReplayFileName("rpl", name, sizeof name)) {
    std::string n = name;
    // Four characters, the dot and the extension, are cut below; without this test the unsigned
    // subtraction would wrap for a shorter name.
    if (n.size() < 4) continue;
    n.resize(n.size() - 4);
    if (Lower(n) == kLastReplayName) continue;
    names.push_back(n);
  }
  EndReplayFileListing();
  // MatchTypeAhead takes the first name that is not below its key, so the order has to rest on the
  // same lower-case compare. Names that differ in case alone keep the order of the listing.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  return names;
}

// With alpha, bravo and delta listed, "c" finds delta (2), "z" falls back to the last (2) and an
// empty string finds alpha (0). The result is always a usable index unless the list is empty,
// which callers must test.
int32_t MatchTypeAhead(const std::vector<std::string>& names, const std::string& typed) {
  if (names.empty()) return 0;
  const std::string key = Padded(typed);
  for (size_t i = 0; i < names.size(); ++i) {
    if (!(Padded(names[i]) < key)) return int32_t(i);
  }
  return int32_t(names.size()) - 1;
}

// With 30 names a wanted 25 becomes 19, so the page ends on the last name; with 5 names the upper
// bound is -6 and is lifted to 0.
int32_t ClampFirstRow(int32_t first, int32_t count) {
  // High first, then low: a list shorter than a page starts at its first name.
  first = std::min(first, count - kReplayVisibleRows);
  return std::max(first, 0);
}

ReplayLibraryScreen::ReplayLibraryScreen() {
  AddScreenControl(NewPictureButton(kReplayLibraryExit, 511, 297, kButtonKindHighlight, 460, 460, 461, 0));
  AddScreenControl(NewPictureButton(kReplayLibraryPlay, 57, 396, kButtonKindHighlight, 458, 458, 459, 0));
  RegisterScreenControls();
  // Blinking, clearing and mouse clicks all depend on Idle being called.
  wantsIdle = 1;
}

void ReplayLibraryScreen::Open() {
  ScreenBase::Open();
  // This sets where the debriefing leads back to, not where this screen's own Exit goes.
  SetScreenReturnTarget(kDebriefSlot, kReplayLibrarySlot);
  ClearScreenToBlack();
  PreloadPicture(kReplayLibraryBackground);
  BuildList();
  LoadPaletteResource(kReplayLibraryPalette);
  // Starting from the real button state keeps a press still held from the previous screen from
  // counting as a click on a row.
  buttonWasDown_ = IsMouseButtonDown();
  lastClickRow_ = -1;
  Redraw();
}

// The names go here, so a caller that still needs one must copy it before closing.
void ReplayLibraryScreen::Close() {
  names_.clear();
  names_.shrink_to_fit();
  ScreenBase::Close();
  ClearScreenToBlack();
}

void ReplayLibraryScreen::BuildList() {
  const uint32_t now = GetTicks();
  // Zero counts as already passed while the tick count is below 2^31, so the next Idle toggles the
  // cursor.
  blinkDeadline_ = 0;
  clearDeadline_ = now + kFirstClearTicks;
  typed_.clear();
  deletePending_ = false;
  names_ = ListReplayNames();
  first_ = selected_ = last_ = 0;
  PictureButton* play = FindScreenControl(kReplayLibraryPlay);
  SetButtonState(play, kButtonNormal);
  SetButtonState(FindScreenControl(kReplayLibraryExit), kButtonNormal);
  if (names_.empty()) {
    // An empty list leaves the three indices at 0, which name no entry; the methods that index
    // names_ test for this themselves.
    DisableButton(play);
    return;
  }
  // Playing or saving a replay stores its name in the settings, so the list opens on that one. If
  // it is gone, the match lands on the next name in order. The page moves only when the match lies
  // outside the first eleven rows.
  typed_ = std::string(gSettings.lastReplayName).substr(0, kTypeAheadChars);
  ScrollTo(0);
  selected_ = MatchTypeAhead(names_, typed_);
  if (selected_ < first_ || selected_ > last_) ScrollTo(selected_);
  EnableButton(play);
}

// last_ is inclusive: 30 names with 25 wanted give 19 to 29, and 5 names give 0 to 4.
void ReplayLibraryScreen::ScrollTo(int32_t first) {
  const int32_t count = int32_t(names_.size());
  first_ = ClampFirstRow(first, count);
  last_ = std::min(first_ + kReplayVisibleRows - 1, count - 1);
}

// Accepts any index and clamps it, so callers may step past either end. Going down, the page moves
// just far enough: with rows 0 to 10 shown, selecting 15 scrolls to 15 - 11 + 1 = 5. It also
// withdraws a pending delete question.
void ReplayLibraryScreen::Select(int32_t index) {
  if (names_.empty()) return;
  index = std::clamp(index, 0, int32_t(names_.size()) - 1);
  selected_ = index;
  if (selected_ < first_) ScrollTo(selected_);
  if (selected_ > last_) ScrollTo(selected_ - kReplayVisibleRows + 1);
  deletePending_ = false;
  if (isOpen) DrawList();
}

// Puts the selected name in the search strip, so that further typing or Backspace goes on from it.
// Type and Backspace must not call this: it would replace the few letters typed with the whole
// matched name.
void ReplayLibraryScreen::AfterMove() {
  if (names_.empty()) return;
  typed_ = names_[size_t(selected_)].substr(0, kTypeAheadChars);
  ShowCursor();
  clearDeadline_ = GetTicks() + kClearTicks;
}

void ReplayLibraryScreen::StepSelection(int32_t delta) {
  if (names_.empty()) return;
  Select(selected_ + delta);
  AfterMove();
}

void ReplayLibraryScreen::PageUp() {
  if (names_.empty()) return;
  // A page step is ten rows, not eleven, so the old top row stays in view as the new bottom one.
  ScrollTo(first_ - (kReplayVisibleRows - 1));
  Select(first_);
  AfterMove();
}

void ReplayLibraryScreen::PageDown() {
  if (names_.empty()) return;
  const int32_t count = int32_t(names_.size());
  // With 30 names and first_ at 15 the step gives 25, which the loop draws back to 19, the last
  // full page.
  int32_t first = first_ + (kReplayVisibleRows - 1);
  while (first > 0 && count - first < kReplayVisibleRows) --first;
  ScrollTo(first);
  Select(first_);
  AfterMove();
}

void ReplayLibraryScreen::Type(char c) {
  // Stopping at 62 leaves a place for the underscore that DrawTypeAhead adds below 63 characters.
  if (typed_.size() < kTypeAheadChars - 1) typed_.push_back(c);
  DrawTypeAhead(false);
  ShowCursor();
  clearDeadline_ = GetTicks() + kClearTicks;
  Select(MatchTypeAhead(names_, typed_));
}

void ReplayLibraryScreen::Backspace() {
  if (!typed_.empty()) typed_.pop_back();
  DrawTypeAhead(false);
  ShowCursor();
  clearDeadline_ = GetTicks() + kClearTicks;
  Select(MatchTypeAhead(names_, typed_));
}

// Restarting the blink here keeps the cursor visible for a full 30 ticks after each key or move.
void ReplayLibraryScreen::ShowCursor() {
  cursorShown_ = true;
  DrawTypeAhead(true);
  blinkDeadline_ = GetTicks() + kBlinkTicks;
}

void ReplayLibraryScreen::DrawTypeAhead(bool cursor) {
  if (!isOpen) return;
  SetDrawPort(&gCentredPort);
  // The background is drawn at 0, 0, so the same coordinates serve for the part taken and the
  // place it goes to.
  DrawPicturePart(kReplayLibraryBackground, kTypeAheadErase.left, kTypeAheadErase.top,
                  kTypeAheadErase.left, kTypeAheadErase.top, kTypeAheadErase.right,
                  kTypeAheadErase.bottom);
  std::string text = typed_;
  if (cursor && text.size() < kTypeAheadChars) text += "_";
  ListStyle();
  // Kept to the strip it is erased from: a long name would run over the terminal's frame and
  // stay there once the typing clears.
  SetTextClipRect(kTypeAheadErase.left, kTypeAheadErase.top, kTypeAheadErase.right,
                  kTypeAheadErase.bottom);
  DrawTextString(text.c_str(), kTypeAheadX, kTypeAheadY, true, kListText, gColourBlack);
  ClearTextClipRect();
}

void ReplayLibraryScreen::DrawList() {
  if (!isOpen) return;
  SetDrawPort(&gCentredPort);
  ListStyle();
  DrawPicturePart(kReplayLibraryBackground, kReplayListLeft, kReplayListTop, kReplayListLeft,
                  kReplayListTop, kReplayListRight, kReplayListTop + kReplayVisibleRows * kReplayRowHeight);
  for (int32_t row = 0; row < kReplayVisibleRows; ++row) {
    const int32_t index = first_ + row;
    if (index >= int32_t(names_.size())) break;
    const int32_t y = kReplayListTop + row * kReplayRowHeight;
    std::string name = names_[size_t(index)].substr(0, kTypeAheadChars);
    // Clipping row by row keeps a long name from running past the list's right edge.
    SetTextClipRect(kReplayListLeft, y, kReplayListRight, y + kReplayRowHeight);
    if (index == selected_) {
      PaintRect(DrawRect{kReplayListLeft, y, kReplayListRight, y + kReplayRowHeight}, kListText);
      DrawTextString(name.c_str(), kReplayListLeft + 2, y, true, gColourBlack, kListText);
    } else {
      DrawTextString(name.c_str(), kReplayListLeft + 2, y, true, kListText, gColourBlack);
    }
    ClearTextClipRect();
  }
  DrawDescription();
}

namespace {

std::string sProblemName, sProblemText;

}  // namespace

// Stores the text without drawing; it appears at the next DrawDescription. The name is compared
// exactly, case included, with the listed name, so it must come without ".rpl".
void SetReplayLibraryProblem(const std::string& name, const std::string& why) {
  sProblemName = name;
  sProblemText = name.empty() ? std::string() : why;
}

void ReplayLibraryScreen::DrawDescription() {
  SetDrawPort(&gCentredPort);
  char text[kReplayTextBytes] = "";
  if (names_.empty()) {
    GetStringLine(kNoReplaysLine, text, sizeof text);
  } else if (!deletePending_ && !sProblemName.empty() && names_[size_t(selected_)] == sProblemName) {
    // The replay is the one highlighted beside the box: its name, up to 64 characters, would
    // push the reason out of the box.
    std::snprintf(text, sizeof text, "This replay cannot be played: %s.",
                  sProblemText.substr(0, 600).c_str());
  } else if (deletePending_) {
    std::snprintf(text, sizeof text,
                  "Delete the replay \"%s\"?\r\n\r\nControl+X again deletes it; any other key "
                  "keeps it.", names_[size_t(selected_)].substr(0, 120).c_str());
  } else {
    char path[1024];
    // The order counts: the path is filled by the translation before ReadReplayText uses it.
    // Either failing puts the fixed line in the box.
    if (!TranslateMacPath(path, sizeof path, ReplayPath(names_[size_t(selected_)]).c_str()) ||
        ReadReplayText(text, path) == 0) {
      GetStringLine(kUnreadableLine, text, sizeof text);
    }
  }
  PaintRect(kDescriptionBox, kDescriptionBack);
  ListStyle();
  // Nothing is drawn past the box, over the terminal's frame and the FIND strip.
  SetTextClipRect(kDescriptionBox.left, kDescriptionBox.top, kDescriptionBox.right,
                  kDescriptionBox.bottom);
  DrawWrappedText(text, kDescriptionBox.left + 1, kDescriptionBox.top + 1, kDescriptionWidth,
                  kDescriptionHeight, true, kListText, kDescriptionBack);
  ClearTextClipRect();
}

void ReplayLibraryScreen::Redraw() {
  if (!isOpen) return;
  SetDrawPort(&gCentredPort);
  RealizeCurrentPalette();
  // The full background wipes everything, so the strip, list and buttons have to follow it.
  DrawPicture(kReplayLibraryBackground, 0, 0);
  DrawTypeAhead(cursorShown_);
  DrawList();
  RedrawActivePanes();
}

void ReplayLibraryScreen::PlaySelected() {
  if (names_.empty()) return;
  // A copy, not a reference: Close empties names_ before the path is built.
  const std::string name = names_[size_t(selected_)];
  CopyFieldText(gSettings.lastReplayName, name.c_str(), sizeof gSettings.lastReplayName);
  SaveSettings();
  Close();
  PlayReplayFile(ReplayPath(name).c_str());
}

void ReplayLibraryScreen::DeleteSelected() {
  if (names_.empty()) return;
  // Deleting loses the flight for good: the first Control+X asks, the second deletes.
  if (!deletePending_) {
    deletePending_ = true;
    DrawDescription();
    return;
  }
  deletePending_ = false;
  if (!DeleteMacFile(ReplayPath(names_[size_t(selected_)]).c_str())) PlayBeep();
  // BuildList puts the settings' name in typed_, so the old text is kept and matched again. While
  // it is still the deleted name, the selection falls on its successor: with bravo gone from
  // alpha, bravo, delta, it is delta at index 1.
  const std::string typed = typed_;
  BuildList();
  typed_ = typed;
  Select(MatchTypeAhead(names_, typed_));
  Redraw();
}

void ReplayLibraryScreen::HandleControl(uint32_t id) {
  if (id == kReplayLibraryPlay) {
    PlaySelected();
  } else if (id == kReplayLibraryExit) {
    Close();
    OpenReturnTarget(this);
  }
}

bool ReplayLibraryScreen::HandleEvent(KeyEvent event) {
  // Remembered before the flag is reset: a key that withdraws the question still does its usual
  // work, and counts as handled even if it has none.
  const bool confirming = deletePending_;
  if (confirming && !(EventLetter(event) == 'X' && event.control)) {
    deletePending_ = false;
    DrawDescription();
  }
  switch (event.keyCode) {
    case host::kVkBack:
    case host::kVkDelete: Backspace(); return true;
    case host::kVkReturn: PlaySelected(); return true;
    case host::kVkEscape: HandleControl(kReplayLibraryExit); return true;
    case host::kVkPrior: PageUp(); return true;
    case host::kVkNext: PageDown(); return true;
    case host::kVkUp: StepSelection(-1); return true;
    case host::kVkDown: StepSelection(1); return true;
    default: break;
  }
  if (EventLetter(event) == 'X') {
    // A held Control+X would otherwise answer its own question.
    if (event.autoRepeat) return true;
    if (event.control) {
      DeleteSelected();
      return true;
    }
  }
  const char c = KeyEventToChar(&event);
  if (c == 0 || event.control || event.alt) return confirming;
  if (IsForbiddenFileNameChar(c)) {
    PlayBeep();
    return true;
  }
  if (!IsTypableChar(c)) return confirming;
  Type(c);
  return true;
}

void ReplayLibraryScreen::Idle() {
  ScreenBase::Idle();
  if (mouseHeld) return;
  const uint32_t now = GetTicks();
  // The signed difference survives the wrap of the tick counter: now 5 against a deadline of
  // 0xFFFFFFFA gives 11, so it has passed.
  if (int32_t(now - blinkDeadline_) >= 0) {
    cursorShown_ = !cursorShown_;
    DrawTypeAhead(cursorShown_);
    blinkDeadline_ = now + kBlinkTicks;
  }
  // Clearing the text does not move the highlight; the next letter starts a new search.
  if (int32_t(now - clearDeadline_) >= 0) {
    typed_.clear();
    ShowCursor();
    clearDeadline_ = now + kClearTicks;
  }
  const bool down = IsMouseButtonDown();
  if (!down) {
    buttonWasDown_ = false;
    return;
  }
  // One press counts once, until a later Idle sees the button up.
  if (buttonWasDown_) return;
  buttonWasDown_ = true;
  SetDrawPort(&gCentredPort);
  const MousePoint mouse = GetMousePosition();
  const PortPoint p = GlobalToPortLocal(mouse.x, mouse.y);
  // Only the eleven rows shown answer: the strip under them is the type-ahead's.
  const bool inList = p.x >= kReplayListLeft && p.x <= kReplayListRight && p.y >= kReplayListTop &&
                      p.y < kReplayListTop + kReplayVisibleRows * kReplayRowHeight;
  // With first_ at 5, a click at y 120 gives (120 - 88) / 13 = 2, so index 7.
  const int32_t row = inList ? (p.y - kReplayListTop) / kReplayRowHeight + first_ : -1;
  if (row < 0 || row >= int32_t(names_.size())) {
    lastClickRow_ = -1;
    return;
  }
  // The first click has already selected the row, so the second one on it within 16 ticks can play
  // the selection at once.
  if (row == lastClickRow_ && now - lastClickTick_ <= kDoubleClickTicks) {
    lastClickRow_ = -1;
    PlaySelected();
    return;
  }
  Select(row);
  AfterMove();
  lastClickRow_ = row;
  lastClickTick_ = now;
}
