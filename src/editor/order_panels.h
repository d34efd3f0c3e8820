// The panels of the order commands, what a unit does at a waypoint (screen slots 36 to 46):
// take off, land, explode, turn, change speed, altitude or aggressiveness, wait a while or until
// another unit comes near, bomb or shell the waypoint. Each edits only its command's parameters;
// the landing panel also moves its waypoint onto the base it lands at. The Bomb and Shell
// Waypoint panels show the airbase, target or carrier under their waypoint and follow it while
// the waypoint is dragged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/command_panel.h"

enum : int32_t {
  kTakeoffPanelSlot = 36,
  kLandPanelSlot = 37,
  kExplodePanelSlot = 38,
  kHeadingPanelSlot = 39,
  kSpeedPanelSlot = 40,
  kAltitudePanelSlot = 41,
  kTimerPanelSlot = 42,
  kWaitNearPanelSlot = 43,
  kBombWaypointPanelSlot = 44,
  kShellWaypointPanelSlot = 45,
  kAggressivenessPanelSlot = 46,
};

// Control ids of the panels.
enum : uint32_t {
  kTakeoffClearanceBox = 1,
  kLandBaseButton = 1,
  kLandPatternBox = 3,
  kExplodeSizeButton = 1,
  kRangeMinimumButton = 1,  // heading, speed and altitude
  kRangeMaximumButton = 2,
  kTimerMinimumMinutesButton = 1,
  kTimerMinimumSecondsButton = 2,
  kTimerMaximumMinutesButton = 3,
  kTimerMaximumSecondsButton = 4,
  kWaitNearUnitButton = 1,
  kWaitNearIdButton = 2,
  kWaitNearDistanceButton = 3,
  kBombWeaponButton = 1,
  kBombRippleButton = 2,
  kAggressivenessButton = 1,
};

// The Set Timer command's tables: minutes and seconds by index.
constexpr uint32_t kTimerMinuteCount = 15;
constexpr uint32_t kTimerSecondCount = 16;
uint32_t TimerMinutes(uint32_t index);  // 0 outside the table
uint32_t TimerSeconds(uint32_t index);
// The Wait Near command's distances by index (0 to 19), in feet; 0 outside.
constexpr uint32_t kWaitNearDistanceCount = 20;
uint32_t WaitNearDistanceFeet(uint32_t index);
// The name a Bomb Waypoint gives the weapon of a store letter (index 0 for A), in the own set
// below kind 20 and the enemy set from 20; "" for a letter no line shows.
const char* BombWeaponName(uint32_t kind, uint32_t letterIndex);

class TakeoffPanel : public CommandPanel {
 public:
  TakeoffPanel();
  void LoadCommand() override;
  void StoreCommand() override;
};

class LandPanel : public CommandPanel {
 public:
  LandPanel();
  void LoadCommand() override;
  void StoreCommand() override;
};

class ExplodePanel : public CommandPanel {
 public:
  ExplodePanel();
  void LoadCommand() override;
  void StoreCommand() override;
};

// A least and a most value in two menus: the most's menu starts with a line meaning "the same as
// the least", then the least's lines; lines at or below the least are greyed in it.
class RangePanel : public CommandPanel {
 public:
  void LoadCommand() override;
  void StoreCommand() override;

 protected:
  RangePanel(int32_t minX, int32_t maxX, const ControlPictures& set, uint32_t picture,
             const char* sameLine);
  // The least's menu for the selected unit: its lines' texts and the values they store.
  virtual void FillLines(StringList* menu, uint32_t* values, uint32_t* count) const = 0;

 private:
  const char* sameLine_;
};

class HeadingPanel : public RangePanel {
 public:
  HeadingPanel();

 protected:
  void FillLines(StringList* menu, uint32_t* values, uint32_t* count) const override;
};

class SpeedPanel : public RangePanel {
 public:
  SpeedPanel();

 protected:
  void FillLines(StringList* menu, uint32_t* values, uint32_t* count) const override;
};

class AltitudePanel : public RangePanel {
 public:
  AltitudePanel();

 protected:
  void FillLines(StringList* menu, uint32_t* values, uint32_t* count) const override;
};

class TimerPanel : public CommandPanel {
 public:
  TimerPanel();
  void LoadCommand() override;
  void StoreCommand() override;
  void OnPopupChoice(uint32_t id, uint32_t k, bool redraw) override;
};

class WaitNearPanel : public CommandPanel {
 public:
  WaitNearPanel();
  void LoadCommand() override;
  void StoreCommand() override;
};

// A panel that shows the airbase, target or carrier under its waypoint, and follows it.
class UnitPickPanel : public CommandPanel {
 public:
  // The unit under the selected waypoint (FindPlaceUnitNear), or null.
  MissionUnit* FindTarget() const;
  // IdleUnitPickPanel: while open, a redraw when the unit under the waypoint changed.
  void Idle() override;
  void Redraw() override;

  // The unit last shown as the waypoint's target; only ever compared, never followed.
  const MissionUnit* pickedUnit = nullptr;
  uint32_t pickedId = 0;

 protected:
  UnitPickPanel(uint32_t plainPicture, uint32_t targetPicture);

 private:
  uint32_t plainPicture_, targetPicture_;
};

class BombWaypointPanel : public UnitPickPanel {
 public:
  BombWaypointPanel();
  void LoadCommand() override;
  void StoreCommand() override;
};

class ShellWaypointPanel : public UnitPickPanel {
 public:
  ShellWaypointPanel();
};

class AggressivenessPanel : public CommandPanel {
 public:
  AggressivenessPanel();
  void LoadCommand() override;
  void StoreCommand() override;
};

// Fills slots 36 to 46 of the screen table.
void CreateOrderPanels(ScreenBase* slots[kScreenSlots]);
// The waypoint drag's call on every pass: the Bomb and Shell Waypoint panels follow the unit
// under the waypoint.
void RunUnitPickPanelIdle();
