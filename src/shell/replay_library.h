// The replay library (screen 19): the saved replays of the Replays folder in a list the user
// walks with the mouse, the arrow and page keys or by typing the start of a name; the chosen
// replay's description beside it; Play replays it (this screen opens again when it ends), and
// Control+X deletes it after a second Control+X confirms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/shell_screens.h"

enum : uint32_t {
  kReplayLibraryPlay = 2,
  kReplayLibraryExit = 8,
};

constexpr uint32_t kReplayLibraryPalette = 1021;
constexpr uint32_t kReplayLibraryBackground = 462;
constexpr int32_t kReplayMaxNames = 1000;
constexpr int32_t kReplayVisibleRows = 11;
constexpr int32_t kReplayRowHeight = 13;
constexpr int32_t kReplayListLeft = 281, kReplayListTop = 88, kReplayListRight = 408,
                  kReplayListBottom = 254;
constexpr size_t kTypeAheadChars = 63;  // of which 62 can be typed

// The names of the replays in the Replays folder ("*.rpl", the extension cut, the last replay
// "__lastreplay__" left out), at most 1000, sorted without regard to case.
std::vector<std::string> ListReplayNames();
// The index of the first name not less than `typed` (both padded with spaces to 63 characters
// and lower-cased); the last index when every name is less; 0 for an empty list.
int32_t MatchTypeAhead(const std::vector<std::string>& names, const std::string& typed);
// The first visible row for a wanted first row: never past the last full page, never below 0.
int32_t ClampFirstRow(int32_t first, int32_t count);

// A replay that could not be played: the library shows `why` in place of its description while
// that replay stays selected (the next time it opens, too). An empty `name` clears it.
void SetReplayLibraryProblem(const std::string& name, const std::string& why);

class ReplayLibraryScreen : public ShellScreen {
 public:
  ReplayLibraryScreen();
  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  bool HandleEvent(KeyEvent event) override;
  void Idle() override;
  void Redraw() override;

  const std::vector<std::string>& Names() const { return names_; }
  int32_t Selected() const { return selected_; }
  int32_t FirstRow() const { return first_; }
  const std::string& TypeAhead() const { return typed_; }
  bool DeletePending() const { return deletePending_; }

 private:
  void BuildList();
  void ScrollTo(int32_t first);
  void Select(int32_t index);
  void StepSelection(int32_t delta);
  void PageUp();
  void PageDown();
  void AfterMove();
  void Type(char c);
  void Backspace();
  void ShowCursor();
  void DrawTypeAhead(bool cursor);
  void DrawList();
  void DrawDescription();
  void PlaySelected();
  void DeleteSelected();

  std::vector<std::string> names_;
  std::string typed_;
  int32_t first_ = 0, selected_ = 0, last_ = 0;
  bool cursorShown_ = false;
  bool deletePending_ = false;
  uint32_t blinkDeadline_ = 0, clearDeadline_ = 0;
  int32_t lastClickRow_ = -1;
  uint32_t lastClickTick_ = 0;
  bool buttonWasDown_ = false;
};
