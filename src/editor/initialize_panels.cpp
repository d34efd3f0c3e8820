/*
 * Fills the panels that set a unit's starting state and writes their choices back. LoadCommand
 * builds the menus from the selected unit and its command's parameters, StoreCommand turns chosen
 * lines into values again, and OnPopupChoice and OnButton do what follows from a change, such as
 * moving, renumbering or redrawing. Loading and storing mirror each other, so a menu's line order
 * must change in both. The panels work directly on gSelectedUnit, gEditorMission and the command
 * the Unit tab gave them. Airplane starts go through SettleBaseStart, which looks for a free
 * parking place.
 */
#include "editor/initialize_panels.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "editor/editor_geometry.h"
#include "editor/editor_map.h"
#include "editor/editor_tabs.h"
#include "editor/editor_unit_tab.h"
#include "editor/loadout_table.h"
#include "editor/mission_document.h"
#include "editor/mission_units.h"
#include "editor/place_table.h"
#include "host/host.h"
#include "platform/containers.h"
#include "platform/draw_port.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"

namespace {

// Bases count from 1, so base b has the name at b - 1; base 1 is the carrier.
const char* const kBaseNames[8] = {"USS Enterprise", "Tarsley",      "Brennick",
                                   "Ostmar International", "Varro Ridge", "Pellith",
                                   "Dunmere",        "Astel Ford"};
// Parking place s has the name at s - 1, which makes places 4 and 8 the helipads, in step with
// kHelipad and kCarrierHelipad.
const char* const kPlaceNames[kParkingSlots] = {"Runway",     "Taxiway",    "Ramp",
                                                "Helipad",    "Catapult 1", "Catapult 2",
                                                "Catapult 3", "Helipad"};
const char* const kAggressivenessLines[4] = {"High", "Medium", "Low", "None"};
// Speed parameters hold an index into these tables, not knots: 3 means 300 for an airplane and 60
// for a helicopter. Inserting or reordering a speed would change the meaning of parameters already
// stored.
constexpr uint32_t kAirplaneSpeeds[10] = {150, 200, 250, 300, 350, 400, 500, 600, 700, 800};
constexpr uint32_t kHelicopterSpeeds[7] = {0, 20, 40, 60, 80, 100, 150};
constexpr uint32_t kAirplaneAltitudeSteps = 18;   // "NOE" and steps 2 to 18
constexpr uint32_t kHelicopterAltitudeSteps = 2;  // "NOE" and 1000 feet
constexpr uint32_t kHeadings = 12;                // 0 to 330 by 30 degrees
constexpr uint32_t kHelipad = 4, kCarrierHelipad = 8;

// Control ids and parameter indexes by role, so that one class serves airplanes and helicopters.
// Altitude, speed and heading each name the first of two neighbouring parameters, minimum then
// maximum; here those pairs start at 5, 7 and 9.
constexpr FlyerPanel::Layout kAirplaneLayout{
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,  // controls
    1, 2, 3, 4, 5, 7, 9,                                 // parameters
    kKindWingman1, 24};
// A 0 marks what a helicopter lacks, aggressiveness and loadout. Those menus are filled and stored
// for airplanes only.
constexpr FlyerPanel::Layout kHelicopterLayout{
    1, 2, 3, 0, 4, 5, 0, 6, 7, 8, 9, 10, 11, 12, 13,
    1, 2, 0, 0, 3, 5, 7,
    kKindBlackhawk, 39};

// May be called only while a mission is loaded.
MissionDocument& Doc() { return *gEditorMission; }

// Null when the slot does not hold a Unit tab, so the caller tests the result.
EditorUnitTabScreen* UnitTab() {
  return dynamic_cast<EditorUnitTabScreen*>(GetScreen(kUnitTabSlot));
}

// Whether the game's pictures hold `id` (drawing a missing one shows the fallback square).
bool HasPicture(uint32_t id) {
  std::vector<uint8_t> bytes;
  return id != 0 && host::LoadResource("BITMAP", id, &bytes);
}

// The line of a value in a menu of `count` lines from 1; a value outside shows line 1.
uint32_t LineOf(uint32_t value, uint32_t first, uint32_t count) {
  return value >= first && value < first + count ? value - first + 1 : 1;
}

void AddKindLines(StringList* menu, uint32_t firstKind, uint32_t lastKind) {
  for (uint32_t kind = firstKind; kind <= lastKind; ++kind) menu->Add(KindLongName(kind));
}

// Whether a unit of the document other than `unit` has the kind.
bool OtherUnitHasKind(const MissionUnit* unit, uint32_t kind) {
  for (const auto& other : Doc().units) {
    if (other.get() != unit && other->kind == kind) return true;
  }
  return false;
}

// A minimum's line n and its maximum's line m back into (minimum, maximum) values: line 1 of the
// maximum is the minimum itself, and a maximum below the minimum becomes the minimum too.
void StoreRange(uint32_t minimum, uint32_t maximumOrSame, bool same, uint32_t* minOut,
                uint32_t* maxOut) {
  *minOut = minimum;
  *maxOut = same || maximumOrSame < minimum ? minimum : maximumOrSame;
}

}  // namespace

const char* StartBaseName(uint32_t base) {
  return base >= 1 && base <= 8 ? kBaseNames[base - 1] : "";
}

// Base 1 is wherever the carrier unit stands now, so it needs one in the mission; bases 2 to 8
// take their point from PlaceMapPoint. When the result is false, point is left as it was.
bool BaseStartPoint(const MissionDocument& doc, uint32_t base, MapPoint* point) {
  if (base == 1) {
    const MissionUnit* carrier = FindMissionUnit(doc, kCategoryCarrier, -1, -1);
    if (carrier == nullptr) return false;
    *point = GetUnitPosition(carrier);
    return true;
  }
  if (base < 2 || base > 8) return false;
  *point = PlaceMapPoint(base);
  return true;
}

// Tries in turn the wanted place, another place at the same base, the first base from 2 to 8 with
// room, and at last an air start, 0 and 0. With base 3 full and base 2 free, the unit ends at base
// 2. The loop starts at 2, so a unit is not moved onto the carrier from elsewhere. Base 0 is
// already an air start and is returned unchanged.
void SettleBaseStart(const MissionDocument& doc, const MissionUnit* unit, uint32_t* base,
                     uint32_t* place) {
  if (unit == nullptr || *base == 0) return;
  const uint32_t kind = unit->kind;
  if (BaseSlotStatus(doc, kind, *base, *place, unit) == kBaseFree) return;
  uint32_t slot = 0;
  if (FindFreeSlot(doc, kind, *base, unit, &slot) == kBaseFree) {
    *place = slot;
    return;
  }
  for (uint32_t b = 2; b <= 8; ++b) {
    if (FindFreeSlot(doc, kind, b, unit, &slot) == kBaseFree) {
      *base = b;
      *place = slot;
      return;
    }
  }
  // No parking place left anywhere: the unit starts in the air where it stands.
  *base = 0;
  *place = 0;
}

// ---------------------------------------------------------------------------------------------
// Aircraft and helicopters

void FlyerPanel::AddRangePopups(uint32_t first) {
  // Makes six popups with ids in a row, minimum and maximum side by side: from first = 9 the three
  // rows hold 9 and 10, 11 and 12, 13 and 14. LoadCommand shows and hides them as one run of ids,
  // so they must stay consecutive.
  for (uint32_t row = 0; row < 3; ++row) {
    AddPopup(first + 2 * row, 23, 419 + 21 * int32_t(row), kPopupSetA);
    AddPopup(first + 2 * row + 1, 104, 419 + 21 * int32_t(row), kPopupSetA);
  }
}

// Popups take ids 1 to popupCount and the check box takes the next one; all must agree with the
// layout constants. The base and place popups lie in the same area as the range popups, and
// LoadCommand shows only one of the two groups.
FlyerPanel::FlyerPanel(bool heli)
    : helicopter(heli), layout(heli ? kHelicopterLayout : kAirplaneLayout) {
  if (!helicopter) {
    AddPopup(1, 100, 245, kPopupSetA);
    AddPopup(2, 100, 266, kPopupSetA);
    AddPopup(3, 100, 287, kPopupSetA);
    AddPopup(4, 100, 307, kPopupSetA);
    AddPopup(5, 47, 418, kPopupSetC);
    AddPopup(6, 103, 439, kPopupSetA);
    AddPopup(7, 6, 342, kPopupSetD);
    AddPopup(8, 72, 365, kPopupSetE);
    AddRangePopups(9);
    AddCheckBox(15, 53, 387, 53, 387, 111, 13);
    popupCount = 14;
    panelPicture = 1295;
  } else {
    AddPopup(1, 100, 245, kPopupSetA);
    AddPopup(2, 100, 266, kPopupSetA);
    AddPopup(3, 100, 287, kPopupSetA);
    AddPopup(4, 47, 418, kPopupSetC);
    AddPopup(5, 103, 439, kPopupSetA);
    AddPopup(6, 74, 333, kPopupSetE);
    AddRangePopups(7);
    AddCheckBox(13, 53, 382, 53, 382, 111, 13);
    popupCount = 12;
    panelPicture = 1297;
  }
  RegisterScreenControls();
}

// The stored base decides, with 0 for a start in the air; without a unit and command the check box
// does.
bool FlyerPanel::IsAirStart() const {
  if (HasUnitAndCommand()) return command->params[layout.baseParam] == 0;
  return IsChecked(layout.airStart);
}

// Puts the unit's first waypoint at the base, and needs a selected unit. For base 1 without a
// carrier it uses the unit's own position, so the call can still succeed. The result is false for
// a base outside 1 to 8 or a unit without waypoints.
bool FlyerPanel::MoveToBase(uint32_t base, bool centre) {
  MissionUnit* unit = gSelectedUnit;
  MapPoint at{0, 0};
  if (base == 1 && FindMissionUnit(Doc(), kCategoryCarrier, -1, -1) == nullptr) {
    at = GetUnitPosition(unit);
  } else if (!BaseStartPoint(Doc(), base, &at)) {
    return false;
  }
  MissionWaypoint* first = GetUnitWaypoint(unit, 0);
  if (first == nullptr) return false;
  // An unchanged position is not written, so that the mission is not marked modified for nothing.
  if (first->mapX != at.x || first->mapY != at.y) {
    SetWaypointPosition(first, at.x, at.y);
    MarkModified();
  }
  if (EditorMapScreen* map = GetEditorMap()) {
    if (centre) CentreMapOn(map, at.x, at.y);
    map->needsRedraw = 1;
  }
  return true;
}

// Rebuilds the menus from the unit and the command. Loading can also write: a loadout the kind is
// not offered, a base number above 8 or an airplane's taken parking place is corrected in the
// parameters here.
void FlyerPanel::LoadCommand() {
  if (!BeginLoad()) return;
  MissionDocument& doc = Doc();
  MissionUnit* unit = gSelectedUnit;
  uint32_t* p = command->params;
  const Layout& l = layout;
  const bool player = unit->kind == kKindPlayer;
  char text[StringList::kTextSize];

  // The player's aircraft gets fixed labels for these settings, and StoreCommand leaves them alone
  // for kKindPlayer.
  if (player) {
    FixButton(l.side, kSideLines[0]);
    FixButton(l.type, KindLongName(kKindPlayer));
    FixButton(l.aggressiveness, "--");
    FixButton(l.loadout, "--");
    FixButton(l.appearance, "100%");
  } else {
    FillSideMenu(Menu(l.side));
    ChooseLine(l.side, SideLine(unit->side));
    StringList* types = Menu(l.type);
    AddKindLines(types, l.firstKind, l.lastKind);
    if (!helicopter) {
      // Each wingman is one aircraft of the mission.
      for (uint32_t kind : {kKindWingman1, kKindWingman2}) {
        // A wingman kind is greyed when another unit has it. This unit is not counted, so its own
        // kind stays open.
        if (OtherUnitHasKind(unit, kind)) types->SetFlag0(kind - l.firstKind + 1, 0);
      }
    }
    if (unit->kind >= l.firstKind && unit->kind <= l.lastKind) {
      ChooseLine(l.type, unit->kind - l.firstKind + 1, KindShortName(unit->kind));
    }
    if (!helicopter) {
      for (const char* line : kAggressivenessLines) Menu(l.aggressiveness)->Add(line);
      ChooseLine(l.aggressiveness, 4 - std::min<uint32_t>(p[l.aggressivenessParam], 3));
      StringList* loadouts = Menu(l.loadout);
      for (uint32_t n = 0; n < kLoadoutCount; ++n) {
        LoadoutLineText(unit->kind, n, text, sizeof text);
        loadouts->Add(text);
        // A hidden line still counts, so loadout n is on line n + 1 whichever loadouts are
        // offered.
        if (!IsLoadoutOffered(unit->kind, n)) loadouts->SetFlag2(n + 1, 0);
      }
      // A change of kind can leave a loadout that the new kind is not offered; it falls back to 0,
      // and the armament text is made again to match.
      if (!IsLoadoutOffered(unit->kind, p[l.loadoutParam])) {
        p[l.loadoutParam] = 0;
        SetArmamentText(unit);
      }
      ChooseLine(l.loadout, p[l.loadoutParam] + 1);
    }
    FillAppearanceMenu(Menu(l.appearance));
    ChooseLine(l.appearance, AppearanceLine(unit->appearance));
  }
  FillObjectiveMenu(Menu(l.objective), unit->side);
  ChooseLine(l.objective, ObjectiveLine(unit->objectiveClass));

  // Altitude steps: "NOE" is step 1; the maximum's line 1 is "the same as the minimum", and
  // every step not above the minimum is greyed there.
  const uint32_t steps = helicopter ? kHelicopterAltitudeSteps : kAirplaneAltitudeSteps;
  StringList* altMin = Menu(l.altitudeMin);
  StringList* altMax = Menu(l.altitudeMax);
  altMax->Add(kMaxSameLine);
  for (uint32_t step = 1; step <= steps; ++step) {
    if (step == 1) {
      std::snprintf(text, sizeof text, "NOE");
    } else if (helicopter) {
      std::snprintf(text, sizeof text, "%d RALT", 1000);
    } else {
      FormatAltitude(step, text, sizeof text);
    }
    altMin->Add(text);
    altMax->Add(text);
  }
  uint32_t& altLow = p[l.altitudeParam];
  uint32_t& altHigh = p[l.altitudeParam + 1];
  const uint32_t altLine = LineOf(altLow, 1, steps);
  ChooseLine(l.altitudeMin, altLine);
  for (uint32_t step = 1; step <= altLine; ++step) altMax->SetFlag0(step + 1, 0);
  ChooseLine(l.altitudeMax, altHigh > altLow && altHigh <= steps ? altHigh + 1 : 1);

  const uint32_t* speeds = helicopter ? kHelicopterSpeeds : kAirplaneSpeeds;
  const uint32_t speedCount = helicopter ? 7 : 10;
  StringList* speedMin = Menu(l.speedMin);
  StringList* speedMax = Menu(l.speedMax);
  speedMax->Add(kMaxSameLine);
  for (uint32_t i = 0; i < speedCount; ++i) {
    if (helicopter) std::snprintf(text, sizeof text, "%u kts", speeds[i]);
    else std::snprintf(text, sizeof text, "%u", speeds[i]);
    speedMin->Add(text);
    speedMax->Add(text);
  }
  const uint32_t speedLow = p[l.speedParam], speedHigh = p[l.speedParam + 1];
  const uint32_t speedLine = LineOf(speedLow, 0, speedCount);
  ChooseLine(l.speedMin, speedLine);
  for (uint32_t i = 1; i <= speedLine; ++i) speedMax->SetFlag0(i + 1, 0);
  ChooseLine(l.speedMax, speedHigh > speedLow && speedHigh < speedCount ? speedHigh + 2 : 1);

  // Headings: a maximum at or below the minimum would show as "the same", so those lines are
  // greyed as the other ranges' are.
  StringList* headMin = Menu(l.headingMin);
  StringList* headMax = Menu(l.headingMax);
  headMax->Add(kMaxSameLine);
  for (uint32_t i = 0; i < kHeadings; ++i) {
    std::snprintf(text, sizeof text, "%u", 30 * i);
    headMin->Add(text);
    headMax->Add(text);
  }
  const uint32_t headLow = p[l.headingParam], headHigh = p[l.headingParam + 1];
  const uint32_t headLine = headLow <= 330 ? headLow / 30 + 1 : 1;
  ChooseLine(l.headingMin, headLine);
  for (uint32_t i = 1; i <= headLine; ++i) headMax->SetFlag0(i + 1, 0);
  ChooseLine(l.headingMax, headHigh > headLow && headHigh <= 330 ? headHigh / 30 + 2 : 1);

  // The start: at a base's parking place, re-checked with this unit not counted, or in the air.
  uint32_t& base = p[l.baseParam];
  uint32_t& place = p[l.placeParam];
  // Base numbers beyond the eight known ones become an air start before they are used for a
  // lookup.
  if (base > 8) base = 0;
  if (base != 0 && !helicopter) {
    // A start the re-check moves to another base stands there (the map stays where it is).
    const uint32_t stored = base;
    SettleBaseStart(doc, unit, &base, &place);
    if (base != 0 && base != stored) MoveToBase(base, false);
  }
  // Helicopters skip the parking check: their place follows from the base, 8 on the carrier and 4
  // elsewhere.
  if (base != 0 && helicopter) place = base == 1 ? kCarrierHelipad : kHelipad;
  const bool air = base == 0;
  // The six range popups fill the ids from altitudeMin to headingMax without a gap. An air start
  // shows them, and a base start shows base and place instead.
  for (uint32_t id = l.altitudeMin; id <= l.headingMax; ++id) ShowControl(id, air);
  ShowControl(l.base, !air);
  ShowControl(l.place, !air);
  SetCheckBox(l.airStart, air);
  if (!air) {
    StringList* bases = Menu(l.base);
    for (uint32_t b = 1; b <= 8; ++b) {
      bases->Add(kBaseNames[b - 1]);
      if (helicopter) continue;
      // The unit's own base stays open even when it is full, or the current choice would be
      // greyed.
      if (b != base && BaseAvailability(doc, unit->kind, b, unit) != kBaseFree) bases->SetFlag0(b, 0);
    }
    if (!CanUseCarrier(unit->kind)) {
      if (helicopter) bases->SetFlag2(1, 0); else bases->SetFlag0(1, 0);
    }
    ChooseLine(l.base, base);
    StringList* places = Menu(l.place);
    if (helicopter) {
      places->Add("Helipad");
      ChooseLine(l.place, 1);
    } else {
      for (uint32_t s = 1; s <= kParkingSlots; ++s) {
        places->Add(kPlaceNames[s - 1]);
        const int32_t status = BaseSlotStatus(doc, unit->kind, base, s, unit);
        // A taken place is greyed and one the kind may not use is hidden. Both keep their line, so
        // line s remains place s.
        if (status == kBaseFull) places->SetFlag0(s, 0);
        if (status == kBaseNotAllowed) places->SetFlag2(s, 0);
      }
      ChooseLine(l.place, place);
    }
  }
  // Whether the menu enables Takeoff depends on the start just loaded.
  if (EditorUnitTabScreen* tab = UnitTab()) tab->PrepareCommandMenu();
}

void FlyerPanel::StoreCommand() {
  if (!HasUnitAndCommand()) return;
  MissionDocument& doc = Doc();
  MissionUnit* unit = gSelectedUnit;
  uint32_t* p = command->params;
  const Layout& l = layout;
  if (unit->kind != kKindPlayer) {
    if (const uint32_t n = ChosenLine(l.side)) SetUnitSide(unit, SideOfLine(n));
    if (const uint32_t n = ChosenLine(l.type)) unit->kind = l.firstKind + n - 1;
    if (!helicopter) {
      if (const uint32_t n = ChosenLine(l.aggressiveness)) p[l.aggressivenessParam] = 4 - n;
      if (const uint32_t n = ChosenLine(l.loadout)) p[l.loadoutParam] = n - 1;
    }
    if (const uint32_t n = ChosenLine(l.appearance)) unit->appearance = AppearanceOfLine(n);
  }
  if (const uint32_t n = ChosenLine(l.objective)) SetObjectiveClass(unit, n - 1);

  const uint32_t altMin = ChosenLine(l.altitudeMin), altMax = ChosenLine(l.altitudeMax);
  if (altMin != 0 && altMax != 0) {
    StoreRange(altMin, altMax - 1, altMax == 1, &p[l.altitudeParam], &p[l.altitudeParam + 1]);
  }
  const uint32_t speedMin = ChosenLine(l.speedMin), speedMax = ChosenLine(l.speedMax);
  if (speedMin != 0 && speedMax != 0) {
    StoreRange(speedMin - 1, speedMax - 2, speedMax == 1, &p[l.speedParam], &p[l.speedParam + 1]);
  }
  const uint32_t headMin = ChosenLine(l.headingMin), headMax = ChosenLine(l.headingMax);
  if (headMin != 0 && headMax != 0) {
    StoreRange(30 * (headMin - 1), 30 * (headMax - 2), headMax == 1, &p[l.headingParam],
               &p[l.headingParam + 1]);
  }

  const uint32_t oldBase = p[l.baseParam];
  // LoadCommand hides the base popup for an air start, so a hidden popup is stored as base 0.
  if (IsControlShown(l.base) && ChosenLine(l.base) != 0) {
    uint32_t base = ChosenLine(l.base);
    if (helicopter) {
      // No helicopter lands on the carrier's deck: a carrier start becomes the side's first base.
      if (base == 1 && !CanUseCarrier(unit->kind)) base = unit->side != 0 ? 2 : 5;
      p[l.baseParam] = base;
      p[l.placeParam] = base == 1 ? kCarrierHelipad : kHelipad;
    } else {
      uint32_t place = IsControlShown(l.place) ? ChosenLine(l.place) : 0;
      // The chosen place may be taken, so both base and place can come back changed.
      SettleBaseStart(doc, unit, &base, &place);
      p[l.baseParam] = base;
      p[l.placeParam] = place;
    }
  } else {
    p[l.baseParam] = 0;
    p[l.placeParam] = 0;
  }
  // A start the re-check moved to another base stands there.
  if (p[l.baseParam] != 0 && p[l.baseParam] != oldBase && oldBase != 0) MoveToBase(p[l.baseParam], true);
  SetArmamentText(unit);
  UpdateUnitIcon(unit);
}

// The base class is told not to redraw, whatever the caller asked, so that the panes are repainted
// once, after the follow-up work below.
void FlyerPanel::OnPopupChoice(uint32_t id, uint32_t k, bool redraw) {
  CommandPanel::OnPopupChoice(id, k, false);
  (void)redraw;
  if (!HasUnitAndCommand()) return;
  MissionUnit* unit = gSelectedUnit;
  const Layout& l = layout;
  if (id == l.type) {
    SetButtonLabel(FindScreenControl(id), KindShortName(unit->kind));
    // The kind of one unit can affect the numbers of others, so the whole document is renumbered.
    RenumberAllKinds(Doc());
  } else if (id == l.side) {
    // The objective menu is made for one side, so a new side clears the objective and reloads the
    // panel.
    SetObjectiveClass(unit, 0);
    LoadCommand();
  } else if (id == l.base && !helicopter) {
    // A fixed unit is not moved, nor is one whose start has become an air start.
    if (!unit->fixed && command->params[l.baseParam] != 0) MoveToBase(command->params[l.baseParam], true);
  }
  // Redraw reloads the whole panel and ends with RedrawActivePanes itself, so the calls below are
  // skipped.
  if (helicopter && id == l.base) {
    Redraw();
    return;
  }
  if (id == l.side || id == l.type || id == l.base || (!helicopter && id == l.loadout)) {
    RedrawUnitViews();
  }
  RedrawActivePanes();
}

// Clearing the box puts the unit at a base, and ticking it stores base 0, a start in the air.
void FlyerPanel::OnButton(uint32_t id) {
  CommandPanel::OnButton(id);
  if (id != layout.airStart || !HasUnitAndCommand()) return;
  MissionDocument& doc = Doc();
  MissionUnit* unit = gSelectedUnit;
  uint32_t* p = command->params;
  uint32_t& base = p[layout.baseParam];
  uint32_t& place = p[layout.placeParam];
  if (!IsChecked(layout.airStart)) {
    // Down to the nearest base of the unit's side with room, else the side's first with room.
    const MapPoint at = GetUnitPosition(unit);
    const MissionUnit* near =
        FindNearestBaseUnit(doc, at.x, at.y, unit->side, CanUseCarrier(unit->kind));
    base = 0;
    place = 0;
    if (near != nullptr) {
      // The carrier is base 1; another base unit gives its number through GetTargetPlace, where 0
      // means none.
      const uint32_t b = near->category == kCategoryCarrier ? 1 : GetTargetPlace(near);
      if (b != 0 && BaseAvailability(doc, unit->kind, b, unit) == kBaseFree) {
        base = b;
      } else {
        // The search runs from base 2 or 5, by side, up to 8, and the first base with room ends
        // it.
        for (uint32_t other = unit->side != 0 ? 2 : 5; other <= 8 && base == 0; ++other) {
          if (BaseAvailability(doc, unit->kind, other, unit) == kBaseFree) base = other;
        }
      }
      // With no room found base is still 0: the start stays in the air, and LoadCommand below
      // ticks the box again.
      if (base != 0) FindFreeSlot(doc, unit->kind, base, unit, &place);
    } else {
      // No base unit was found, so the side's first base is assumed. An airplane asks for place 1
      // there and leaves the rest of the search to SettleBaseStart.
      base = unit->side != 0 ? 2 : 5;
      place = helicopter ? kHelipad : 1;
      if (!helicopter) SettleBaseStart(doc, unit, &base, &place);
    }
    // Replaces the place found above, since a helicopter uses the helipad only.
    if (helicopter && base != 0) place = base == 1 ? kCarrierHelipad : kHelipad;
  } else {
    base = 0;
    place = 0;
  }
  if (base != 0) MoveToBase(base, true);
  if (IsScreenOpen()) {
    LoadCommand();
    SetDrawPort(&gScreenPort);
    DrawStartPicture();
    RedrawActivePanes();
    if (EditorMapScreen* map = GetEditorMap()) map->needsRedraw = 1;
  }
}

void FlyerPanel::DrawStartPicture() {
  DrawPicture(IsAirStart() ? kAirStartPicture : kBaseStartPicture, 0, kStartPictureTop);
}

void FlyerPanel::Redraw() {
  if (!IsScreenOpen()) return;
  // Loading comes first because it can correct the base, and DrawStartPicture picks its picture by
  // the base.
  LoadCommand();
  SetDrawPort(&gScreenPort);
  RealizeCurrentPalette();
  DrawPicture(panelPicture, 0, kCommandPanelTop);
  DrawStartPicture();
  RedrawActivePanes();
}

// ---------------------------------------------------------------------------------------------
// Vehicle columns

namespace {
// The ids run without gaps: side 1, vehicles 2 to 9, objectives 10 to 17, appearance 18.
// OnPopupChoice works out a slot from these ranges, so they must stay in this order.
constexpr uint32_t kColumnSide = 1, kColumnFirstVehicle = 2, kColumnFirstObjective = 10,
                   kColumnAppearance = 18, kColumnVehicles = 8;
}  // namespace

ColumnPanel::ColumnPanel() {
  AddPopup(kColumnSide, 33, 252, kPopupSetA);
  for (int32_t i = 0; i < int32_t(kColumnVehicles); ++i) {
    AddPopup(kColumnFirstVehicle + uint32_t(i), 21, 287 + 21 * i, kPopupSetA);
  }
  for (int32_t i = 0; i < int32_t(kColumnVehicles); ++i) {
    AddPopup(kColumnFirstObjective + uint32_t(i), 104, 287 + 21 * i, kPopupSetA);
  }
  AddPopup(kColumnAppearance, 74, 457, kPopupSetE);
  popupCount = 18;
  panelPicture = 1296;
  RegisterScreenControls();
}

void ColumnPanel::LoadCommand() {
  if (!BeginLoad()) return;
  MissionUnit* unit = gSelectedUnit;
  // Parameters 1 to 8 hold the vehicle kinds and 9 to 16 their objectives, so slot 3 uses 3 and
  // 11.
  const uint32_t* p = command->params;
  FillSideMenu(Menu(kColumnSide));
  ChooseLine(kColumnSide, SideLine(unit->side));
  for (uint32_t i = 1; i <= kColumnVehicles; ++i) {
    const uint32_t vehicleId = kColumnFirstVehicle + i - 1, objectiveId = kColumnFirstObjective + i - 1;
    StringList* vehicles = Menu(vehicleId);
    vehicles->Add("  --");
    AddKindLines(vehicles, kKindFirstVehicle, kKindLastVehicle);
    const uint32_t kind = p[i];
    if (kind >= kKindFirstVehicle && kind <= kKindLastVehicle) {
      ChooseLine(vehicleId, kind - kKindFirstVehicle + 2, KindShortName(kind));
    } else {
      ChooseLine(vehicleId, 1);
    }
    FillObjectiveMenu(Menu(objectiveId), unit->side);
    ChooseLine(objectiveId, ObjectiveLine(p[8 + i]));
  }
  FillAppearanceMenu(Menu(kColumnAppearance));
  ChooseLine(kColumnAppearance, AppearanceLine(unit->appearance));
}

void ColumnPanel::StoreCommand() {
  if (!HasUnitAndCommand()) return;
  MissionUnit* unit = gSelectedUnit;
  uint32_t* p = command->params;
  if (const uint32_t n = ChosenLine(kColumnSide)) SetUnitSide(unit, SideOfLine(n));
  for (uint32_t i = 1; i <= kColumnVehicles; ++i) {
    const uint32_t v = ChosenLine(kColumnFirstVehicle + i - 1);
    if (v != 0) p[i] = v == 1 ? 0 : kKindFirstVehicle + v - 2;
    const uint32_t o = ChosenLine(kColumnFirstObjective + i - 1);
    if (o != 0) p[8 + i] = o - 1;
    // An empty slot is nobody's objective.
    if (p[i] == 0) p[8 + i] = 0;
  }
  if (const uint32_t n = ChosenLine(kColumnAppearance)) unit->appearance = AppearanceOfLine(n);
  UpdateUnitIcon(unit);
}

void ColumnPanel::OnPopupChoice(uint32_t id, uint32_t k, bool redraw) {
  CommandPanel::OnPopupChoice(id, k, false);
  (void)redraw;
  if (!HasUnitAndCommand()) return;
  uint32_t* p = command->params;
  if (id >= kColumnFirstVehicle && id < kColumnFirstObjective + kColumnVehicles) {
    // Both popups of a row give the same slot: ids 4 and 12 are both slot 3.
    const int32_t slot = int32_t(id >= kColumnFirstObjective ? id - kColumnFirstObjective + 1
                                                             : id - kColumnFirstVehicle + 1);
    gColumnPhotoSlot = slot;
    if (id < kColumnFirstObjective && k > 1) SetButtonLabel(FindScreenControl(id), KindShortName(p[slot]));
    // The photograph shows a vehicle: from an empty slot it goes up to the nearest filled one.
    while (gColumnPhotoSlot > 1 && p[gColumnPhotoSlot] == 0) --gColumnPhotoSlot;
  }
  if (id == kColumnSide) {
    // The objectives were chosen from the former side's menu, so all eight are cleared before the
    // reload.
    for (uint32_t i = 1; i <= kColumnVehicles; ++i) p[8 + i] = 0;
    LoadCommand();
    RedrawUnitViews();
  }
  RedrawActivePanes();
}

// ---------------------------------------------------------------------------------------------
// Ships, SAM sites, AAA sites

SiteUnitPanel::SiteUnitPanel(uint32_t cat, uint32_t picture) : category(cat) { panelPicture = picture; }

// The ship, SAM and AAA panels only place their controls and record which id has which role;
// loading, storing and choices are shared in SiteUnitPanel. There an id of 0 for type or crews
// means the panel has no such control.
ShipPanel::ShipPanel() : SiteUnitPanel(kCategoryShip, 1299) {
  AddPopup(1, 78, 266, kPopupSetA);
  AddPopup(2, 78, 287, kPopupSetA);
  AddPopup(3, 78, 308, kPopupSetA);
  AddPopup(4, 78, 329, kPopupSetE);
  typeId = 2;
  objectiveId = 3;
  appearanceId = 4;
  firstKind = kKindFreighter;
  lastKind = 36;
  popupCount = 4;
  RegisterScreenControls();
}

SamPanel::SamPanel() : SiteUnitPanel(kCategorySam, 1298) {
  AddPopup(1, 74, 266, kPopupSetA);
  AddPopup(2, 74, 287, kPopupSetA);
  AddPopup(3, 74, 308, kPopupSetA);
  AddPopup(4, 74, 329, kPopupSetE);
  // The check box takes the id after the four popups and is not part of popupCount.
  AddCheckBox(5, 42, 352, 55, 352, 115, 13);
  typeId = 2;
  objectiveId = 3;
  appearanceId = 4;
  crewsId = 5;
  firstKind = kKindFirstSam;
  lastKind = kKindPatriot;
  popupCount = 4;
  RegisterScreenControls();
}

AaaPanel::AaaPanel() : SiteUnitPanel(kCategoryAaa, 1294) {
  AddPopup(1, 78, 266, kPopupSetA);
  AddPopup(2, 78, 287, kPopupSetA);
  AddPopup(3, 78, 308, kPopupSetE);
  // With no type popup, objective and appearance have ids 2 and 3 here, one lower than on the ship
  // and SAM panels.
  objectiveId = 2;
  appearanceId = 3;
  popupCount = 3;
  RegisterScreenControls();
}

void SiteUnitPanel::LoadCommand() {
  if (!BeginLoad()) return;
  MissionUnit* unit = gSelectedUnit;
  FillSideMenu(Menu(sideId));
  ChooseLine(sideId, SideLine(unit->side));
  if (typeId != 0) {
    AddKindLines(Menu(typeId), firstKind, lastKind);
    // A kind outside the menu gets no chosen line, as the subtraction would give a line the menu
    // does not have.
    if (unit->kind >= firstKind && unit->kind <= lastKind) {
      ChooseLine(typeId, unit->kind - firstKind + 1, KindShortName(unit->kind));
    }
  }
  FillObjectiveMenu(Menu(objectiveId), unit->side);
  ChooseLine(objectiveId, ObjectiveLine(unit->objectiveClass));
  FillAppearanceMenu(Menu(appearanceId));
  ChooseLine(appearanceId, AppearanceLine(unit->appearance));
  if (crewsId != 0) SetCheckBox(crewsId, (command->params[1] & 0xFF) != 0);
}

void SiteUnitPanel::StoreCommand() {
  if (!HasUnitAndCommand()) return;
  MissionUnit* unit = gSelectedUnit;
  if (const uint32_t n = ChosenLine(sideId)) SetUnitSide(unit, SideOfLine(n));
  if (typeId != 0) {
    if (const uint32_t n = ChosenLine(typeId)) unit->kind = firstKind + n - 1;
  }
  if (const uint32_t n = ChosenLine(objectiveId)) SetObjectiveClass(unit, n - 1);
  if (const uint32_t n = ChosenLine(appearanceId)) unit->appearance = AppearanceOfLine(n);
  if (crewsId != 0) {
    // Only the low byte belongs to the check box and the other bits are kept: 0x1200 becomes
    // 0x1201 when the box is ticked. LoadCommand reads the same byte.
    command->params[1] = (command->params[1] & ~0xFFu) | (IsChecked(crewsId) ? 1u : 0u);
  }
  SetArmamentText(unit);
  UpdateUnitIcon(unit);
}

void SiteUnitPanel::OnPopupChoice(uint32_t id, uint32_t k, bool redraw) {
  CommandPanel::OnPopupChoice(id, k, false);
  (void)redraw;
  if (!HasUnitAndCommand()) return;
  if (id == sideId) {
    // The objective is cleared before the reload, so that the menu for the new side shows the
    // cleared value.
    SetObjectiveClass(gSelectedUnit, 0);
    LoadCommand();
    RedrawUnitViews();
  } else if (typeId != 0 && id == typeId) {
    // Renumbering comes before the views are redrawn, so that they show the new numbers.
    RenumberAllKinds(Doc());
    SetButtonLabel(FindScreenControl(id), KindShortName(gSelectedUnit->kind));
    RedrawUnitViews();
  }
  RedrawActivePanes();
}

// ---------------------------------------------------------------------------------------------
// Targets, airbases and the carrier

PlacePanel::PlacePanel(uint32_t cat) : category(cat) {
  // The objective is the only choice these panels offer, so loading and storing deal with nothing
  // else.
  AddPopup(1, 74, 266, kPopupSetA);
  popupCount = 1;
  panelPicture = 1385;
  RegisterScreenControls();
}

void PlacePanel::LoadCommand() {
  if (!BeginLoad()) return;
  FillObjectiveMenu(Menu(1), gSelectedUnit->side);
  ChooseLine(1, ObjectiveLine(gSelectedUnit->objectiveClass));
}

void PlacePanel::StoreCommand() {
  if (!HasUnitAndCommand()) return;
  if (const uint32_t n = ChosenLine(1)) SetObjectiveClass(gSelectedUnit, n - 1);
}

void PlacePanel::Redraw() {
  if (!IsScreenOpen()) return;
  // The base class draws the panel first; the place's own picture and text then go on top.
  CommandPanel::Redraw();
  const MissionUnit* unit = gSelectedUnit;
  if (!HasUnitAndCommand()) return;
  const uint32_t place = GetTargetPlace(unit);
  // Place 0 means none, and the upper limit keeps the index inside kTheatrePlaces.
  if (place == 0 || place >= uint32_t(kPlaceCount)) return;
  const TheatrePlace& record = kTheatrePlaces[place];
  SetTextFontId(2);
  SetTextPointSize(9);
  // When there is no picture the place's name is written instead. A target also gets the count of
  // its items, with or without a picture.
  const bool picture = HasPicture(record.picture);
  if (picture) DrawPicture(record.picture, 0, 324);
  if (category == kCategoryTarget) {
    if (!picture) {
      ClearTextBold();
      DrawTextString(record.name, 55, 289, true, gColourBlack, gColourWhite);
    }
    char text[40];
    std::snprintf(text, sizeof text, "(%u individual targets)", CountPlaceItems(unit));
    ClearTextBold();
    DrawTextString(text, 43, 304, true, gColourBlack, gColourWhite);
  } else if (!picture) {
    SetTextBold();
    DrawTextString(record.name, 55, 339, true, gColourBlack, gColourWhite);
    ClearTextBold();
  }
}

// ---------------------------------------------------------------------------------------------

void CreateInitializePanels(ScreenBase* slots[kScreenSlots]) {
  // The Unit tab gets a command's panel by its slot number, so each panel must go into the slot of
  // its own kind. No pointer is kept here; the objects belong to whoever holds slots.
  slots[kAirplanePanelSlot] = new AirplanePanel;
  slots[kHelicopterPanelSlot] = new HelicopterPanel;
  slots[kColumnPanelSlot] = new ColumnPanel;
  slots[kShipPanelSlot] = new ShipPanel;
  slots[kSamPanelSlot] = new SamPanel;
  slots[kAaaPanelSlot] = new AaaPanel;
  slots[kTargetPanelSlot] = new TargetPanel;
  slots[kAirbasePanelSlot] = new AirbasePanel;
  slots[kCarrierPanelSlot] = new CarrierPanel;
}
