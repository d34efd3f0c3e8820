// The save-replay dialog (screen 18), opened from the debriefing: stores the last flight's
// replay ("__lastreplay__.rpl") under a name of the user's in the Replays folder, with a line of
// notes as its description, asking before it replaces a replay of that name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/shell_screens.h"

struct EditField;

enum : uint32_t {
  kSaveReplayCancel = 1,
  kSaveReplaySave = 2,
  kSaveReplayReplace = 3,
};

constexpr uint32_t kDefaultDebriefHeader = 1023;
constexpr size_t kReplayNameChars = 64;

class SaveReplayScreen : public ShellScreen {
 public:
  SaveReplayScreen();
  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  bool HandleEvent(KeyEvent event) override;
  void Idle() override;
  void Redraw() override;

  void SetHeaderPicture(uint32_t id) { headerPicture_ = id; }
  bool InReplacePrompt() const { return replacePrompt_ != 0; }
  EditField* NameField() const { return name_; }
  EditField* NotesField() const { return notes_; }
  // The name field cleaned now (what the dialog does every second).
  void CleanNameField();

 private:
  void ShowPrompt(bool prompt);
  // Writes the replay to the cleaned name: false (and the dialog stays) when the name is empty
  // or the file can't be written.
  bool Save(bool askFirst);
  void BackToDebriefing();

  uint8_t replacePrompt_ = 0;
  EditField* name_ = nullptr;
  EditField* notes_ = nullptr;
  uint32_t headerPicture_ = kDefaultDebriefHeader;
};

// The debriefing's header picture for the dialog.
void SetSaveReplayPicture(uint32_t id);

// Only the characters a name can hold, without leading spaces.
std::string CleanReplayName(const std::string& text);
// "TALVOR:Replays:" + the name (at most 64 characters), with ".rpl" appended unless the name
// already ends in it (in any case).
std::string ReplayTargetPath(const std::string& name);
// The last replay's mission name for its notes, so that a saved replay says what was flown: a
// lesson's or a campaign mission's from the strings file (ReplayMissionName); for a mission
// file the name of the briefing's mission, or without one the file's name without its ending;
// empty outside the ranges.
std::string LastReplayMissionName(uint32_t missionType, uint32_t missionNumber);
