// The Unit tab of the editor's side panel (slot 25): the selected unit's header (icon, side,
// number, kind, armament), its route as a scrolling list of six rows (one per waypoint and one
// per command), the buttons that add a command, delete the selection, scroll and move the
// selected command, and below them the panel or picture of the selected command. It follows the
// shared selection on every idle pass.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/editor_frame.h"

class StringList;
struct MissionCommand;
struct MissionUnit;
struct MissionWaypoint;

enum : uint32_t {
  kUnitAddCommandButton = 31,
  kUnitDeleteButton = 32,
  kUnitScrollUpButton = 33,
  kUnitScrollDownButton = 34,
  kUnitMoveUpButton = 35,
  kUnitMoveDownButton = 36,
};
constexpr int32_t kUnitTabRows = 6;
// The header card's kind and armament lines: from x 91 to inside the card's white face.
constexpr int32_t kUnitHeaderTextX = 91;
constexpr int32_t kUnitHeaderTextWidth = 92;
constexpr uint32_t kNoPanelPicture = 1303;
constexpr uint32_t kWaypointPanelPicture = 1316;

// A row of the route list: a waypoint's own row (command 0) or one of its commands (from 1).
struct UnitTabRow {
  MissionWaypoint* waypoint = nullptr;
  MissionCommand* command = nullptr;
  int32_t waypointIndex = 0;
  int32_t commandIndex = 0;
};

class EditorUnitTabScreen : public EditorTabScreen {
 public:
  EditorUnitTabScreen();
  ~EditorUnitTabScreen() override;

  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  void Idle() override;
  void Redraw() override;

  bool SetUp();
  void TearDown();

  void BuildRows();
  // The text of a row as the list shows it.
  static void RowText(const UnitTabRow& row, char* out, size_t size);
  bool CanScrollUp() const;
  bool CanScrollDown() const;
  void ScrollUp();
  void ScrollDown();
  void KeepSelectionVisible();
  bool CanMoveUp() const;
  bool CanMoveDown() const;
  void UpdateButtons();
  // Shows the lines of the add-command menu that the selected unit and waypoint allow.
  void PrepareCommandMenu();
  void ShowSelectedCommandPanel();
  void ClickRow(int32_t n);
  // The rows shown in slots 1 to 6 (fewer at the end of the list).
  std::vector<const UnitTabRow*> VisibleRows() const;

  uint8_t isSetUp = 0;
  StringList* commandMenu = nullptr;
  std::vector<UnitTabRow> rows;
  int32_t scrollWaypoint = 0, scrollCommand = 1;
  int32_t selectedRowWaypoint = 0, selectedRowCommand = 0;
  ScreenBase* currentPanel = nullptr;
  uint32_t panelPicture = kNoPanelPicture;
  const MissionUnit* seenUnit = nullptr;
  const MissionWaypoint* seenWaypoint = nullptr;
  const MissionCommand* seenCommand = nullptr;
  int32_t seenLevel = -1;
  uint8_t seenAny = 0;  // the seen values hold a selection once seen
  uint8_t shownSide = 0;
  uint32_t shownIcon = 0;
  char shownArmament[100] = {};
  char shownKindName[40] = {};
  int32_t shownNumber = 0;

 private:
  int32_t RowPosition(int32_t waypoint, int32_t command) const;  // -1 when not a row
  bool HeaderChanged();
  void DrawHeader();
  void DrawRows();
};

// The picture shown below the list for a command type without a panel.
uint32_t CommandPanelPicture(uint32_t type);
