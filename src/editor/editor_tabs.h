// The Mission and Info tabs of the editor's side panel (slots 24 and 26). The Mission tab edits
// the mission-wide fields of the open document: name, briefing and notes (edit fields that reach
// the document only when the frame commits them), start time, weather, target area and the
// required kills of each objective class (popup menus, stored at once). The Info tab shows the
// selected unit with its icon, side, kind, armament and photograph, and lists every unit of the
// mission by side for choosing one.
#pragma once

#include <cstdint>

#include "editor/editor_frame.h"

class LinkedList;
class RadioGroup;
class StringList;
struct EditField;
struct MissionUnit;

// Mission tab controls.
enum : uint32_t {
  kMissionBriefingButton = 21,
  kMissionNotesButton = 22,
  kMissionRequiredButton = 23,  // 23 to 26 for objective classes 1 to 4
  kMissionHourButton = 27,
  kMissionMinuteButton = 28,
  kMissionTargetButton = 29,
  kMissionWeatherButton = 30,
};
constexpr uint32_t kInfoUnitButton = 20;
// The Info tab's header card: its texts start at x 91 and end inside the card's white face.
constexpr int32_t kInfoHeaderTextX = 91;
constexpr int32_t kInfoHeaderTextWidth = 90;

class EditorMissionTabScreen : public EditorTabScreen {
 public:
  EditorMissionTabScreen();
  ~EditorMissionTabScreen() override;

  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  void Redraw() override;

  // False when already set up or a menu can't be made (then nothing is left made).
  bool SetUp();
  void TearDown();
  // The required-item menu of objective class 1..4 follows the items the units now provide.
  void RefreshRequiredMenu(uint32_t objectiveClass);

  uint8_t isSetUp = 0;
  RadioGroup* textGroup = nullptr;
  StringList* requiredMenus[4] = {};
  StringList* targetAreaMenu = nullptr;
  StringList* weatherMenu = nullptr;
  StringList* hourMenu = nullptr;
  StringList* minuteMenu = nullptr;
  // Made once and kept by the screen's pane across set-ups.
  EditField* nameField = nullptr;
  EditField* notesField = nullptr;
  EditField* briefingField = nullptr;
};

class EditorInfoTabScreen : public EditorTabScreen {
 public:
  EditorInfoTabScreen();
  ~EditorInfoTabScreen() override;

  void Open() override;
  void HandleControl(uint32_t id) override;
  void Idle() override;
  void Redraw() override;

  bool SetUp();
  void TearDown();
  // The popup list: "Friendly", the friendly units, "Enemy", the enemy units, each side by kind
  // and number; the selected unit's line chosen and labelled.
  void RebuildUnitList();

  uint8_t isSetUp = 0;
  StringList* unitMenu = nullptr;
  LinkedList* unitChoices = nullptr;  // the unit of each line (0 for the two headings)
};

// Which vehicle of a selected column the Info tab's photograph shows (1 to 8).
extern int32_t gColumnPhotoSlot;

// The side panel's set-up and tear-down of the two tabs.
bool SetUpEditorTabs();
void TearDownEditorTabs();
// The Mission tab's texts and target area into the document.
void CommitMissionTabEdits();
// The Mission tab's fields and popup labels from the document.
void ReloadMissionTab();
// The line text of a unit in the Info tab's list.
void InfoUnitLineText(const MissionUnit* unit, char* out, size_t size);
