// The Initialize-command panels (slots 27 to 35): the first command of every unit describes the
// unit itself, and its panel edits both the command's parameters and the selected unit's side,
// kind, objective class and appearance chance. Aircraft and helicopters also choose their
// pilots' aggressiveness (aircraft), loadout (aircraft), a start at a base's parking place or in
// the air, and the ranges of altitude, speed and heading an air start begins with.
#pragma once

#include <cstdint>

#include "editor/command_panel.h"
#include "editor/mission_units.h"

enum : int32_t {
  kAirplanePanelSlot = 27,
  kHelicopterPanelSlot = 28,
  kColumnPanelSlot = 29,
  kShipPanelSlot = 30,
  kSamPanelSlot = 31,
  kAaaPanelSlot = 32,
  kTargetPanelSlot = 33,
  kAirbasePanelSlot = 34,
  kCarrierPanelSlot = 35,
};

// Pictures of the lower part of the aircraft and helicopter panels, at (0, 406).
constexpr uint32_t kAirStartPicture = 1320;
constexpr uint32_t kBaseStartPicture = 1324;
constexpr int32_t kStartPictureTop = 406;

// The names of the start and landing bases 1 (the carrier) to 8.
const char* StartBaseName(uint32_t base);

// Where a start at base 1..8 stands on the map: the document's carrier unit (false when there is
// none) or the airbase place's map point.
bool BaseStartPoint(const MissionDocument& doc, uint32_t base, MapPoint* point);
// Settles a start of the unit at (base, place) on a parking place that is free with the unit
// itself not counted: the place when free, else the base's first free place, else the first of
// bases 2 to 8 with room; with no room anywhere an air start (0, 0).
void SettleBaseStart(const MissionDocument& doc, const MissionUnit* unit, uint32_t* base,
                     uint32_t* place);

// Aircraft and helicopters share one panel class; the layout of its controls and the ranges of
// its menus differ.
class FlyerPanel : public CommandPanel {
 public:
  explicit FlyerPanel(bool helicopter);

  void OnPopupChoice(uint32_t id, uint32_t k, bool redraw) override;
  void OnButton(uint32_t id) override;
  void StoreCommand() override;
  void LoadCommand() override;
  void Redraw() override;

  struct Layout {
    uint32_t side, type, objective, aggressiveness, base, place, loadout, appearance;
    uint32_t altitudeMin, altitudeMax, speedMin, speedMax, headingMin, headingMax, airStart;
    // Parameter slots of the command.
    uint32_t baseParam, placeParam, aggressivenessParam, loadoutParam;
    uint32_t altitudeParam, speedParam, headingParam;  // minimum; the maximum follows
    uint32_t firstKind, lastKind;
  };
  const bool helicopter;
  const Layout& layout;

 private:
  bool IsAirStart() const;
  // Moves the unit's position to where a start at base stands (and with `centre` the map
  // there); false when it can't.
  bool MoveToBase(uint32_t base, bool centre);
  void DrawStartPicture();
  // The air start's least and most of altitude, speed and heading, ids first to first + 5.
  void AddRangePopups(uint32_t first);
};

class AirplanePanel : public FlyerPanel {
 public:
  AirplanePanel() : FlyerPanel(false) {}
};
class HelicopterPanel : public FlyerPanel {
 public:
  HelicopterPanel() : FlyerPanel(true) {}
};

class ColumnPanel : public CommandPanel {
 public:
  ColumnPanel();
  void OnPopupChoice(uint32_t id, uint32_t k, bool redraw) override;
  void StoreCommand() override;
  void LoadCommand() override;
};

// Ships, SAM sites and AAA sites: side, type (not for AAA), objective class, appearance, and for
// SAM sites the experienced-crews check box.
class SiteUnitPanel : public CommandPanel {
 public:
  SiteUnitPanel(uint32_t category, uint32_t picture);
  void OnPopupChoice(uint32_t id, uint32_t k, bool redraw) override;
  void StoreCommand() override;
  void LoadCommand() override;

  const uint32_t category;
  uint32_t sideId = 1, typeId = 0, objectiveId = 0, appearanceId = 0, crewsId = 0;
  uint32_t firstKind = 0, lastKind = 0;
};
class ShipPanel : public SiteUnitPanel {
 public:
  ShipPanel();
};
class SamPanel : public SiteUnitPanel {
 public:
  SamPanel();
};
class AaaPanel : public SiteUnitPanel {
 public:
  AaaPanel();
};

// Targets, airbases and the carrier: only the objective class, over the place's picture or name.
class PlacePanel : public CommandPanel {
 public:
  explicit PlacePanel(uint32_t category);
  void StoreCommand() override;
  void LoadCommand() override;
  void Redraw() override;

  const uint32_t category;
};
class TargetPanel : public PlacePanel {
 public:
  TargetPanel() : PlacePanel(kCategoryTarget) {}
};
class AirbasePanel : public PlacePanel {
 public:
  AirbasePanel() : PlacePanel(kCategoryAirbase) {}
};
class CarrierPanel : public PlacePanel {
 public:
  CarrierPanel() : PlacePanel(kCategoryCarrier) {}
};
