// The editing half of the map view: selecting units and waypoints with the mouse, placing new
// ones with the add tools, dragging them and moving the selection with the arrow keys. The drags
// are modal loops inside the map's idle pass that handle one window message a pass until the
// button is released.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "editor/command_panel.h"
#include "editor/editor_frame.h"
#include "editor/editor_map.h"
#include "editor/mission_document.h"
#include "editor/order_panels.h"
#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/containers.h"
#include "platform/key_events.h"
#include "platform/widgets.h"

namespace {

constexpr uint32_t kCursorPanning = 292;
// A difference of exactly 10 on either axis still counts as holding still; 11 counts as a move.
constexpr int32_t kHoldPixels = 10;
constexpr uint32_t kHoldTicks = 30;

// A quit or close request counts as a release, so no modal loop can keep the program from ending.
bool StillHeld() { return IsMouseButtonDown() && !IsQuitRequested() && !IsCloseRequested(); }

// The pickers open their chooser only on Held; the drags give up only on Released, so both Moved
// and Held start a drag.
enum class Hold { Released, Moved, Held };

// Waits while the button stays down near the press point, for at most half a second.
Hold WaitForHold(MousePoint press) {
  const uint32_t start = GetTicks();
  while (true) {
    // The release is tested before the distance, so a quick click that also moved the pointer
    // never starts a drag.
    if (!StillHeld()) return Hold::Released;
    const MousePoint p = GetMousePosition();
    if (std::abs(p.x - press.x) > kHoldPixels || std::abs(p.y - press.y) > kHoldPixels) {
      return Hold::Moved;
    }
    if (GetTicks() - start >= kHoldTicks) return Hold::Held;
    PumpOneMessage();
  }
}

// Does nothing without a current document, so callers need no check of their own.
void Modified() {
  if (gEditorMission != nullptr) SetMissionModified(*gEditorMission, true);
}

// The chooser of several candidates under the pointer: the chosen line, 0 for none.
uint32_t ShowChooser(const StringList& list, MousePoint at) {
  SetDrawPort(&gScreenPort);
  return ShowPopupMenu(&list, at.x, at.y);
}

// Takes off the distance between the pointer and the item's own point at the press, so the item
// doesn't jump under the pointer. With the pointer at (210, 150) and an offset of (4, -3) the item
// goes to (206, 153).
ScreenPoint PointerMinus(const ScreenPoint& offset) {
  const MousePoint p = GetMousePosition();
  return ScreenPoint{p.x - offset.x, p.y - offset.y};
}

bool RoutesShownFor(const MissionUnit* unit) { return gShowAllRoutes || unit == gSelectedUnit; }

}  // namespace

// Yields the wanted point, a point pushed away from one neighbour, or the waypoint's present place
// when neither will do. Callers can therefore store the result without testing for failure.
MapPoint SpacedWaypointPoint(const MissionUnit* unit, const MissionWaypoint* waypoint,
                             MapPoint wanted) {
  const int32_t index = WaypointIndex(unit, waypoint);
  const MapPoint own{waypoint != nullptr ? waypoint->mapX : 0,
                     waypoint != nullptr ? waypoint->mapY : 0};
  if (index < 0) return own;
  const MissionWaypoint* prev = GetUnitWaypoint(unit, index - 1);
  const MissionWaypoint* next = GetUnitWaypoint(unit, index + 1);
  // At the end of a route a neighbour is null and its point is a plain (0, 0); the null tests
  // below keep that point out of the distance checks.
  const MapPoint p{prev != nullptr ? prev->mapX : 0, prev != nullptr ? prev->mapY : 0};
  const MapPoint n{next != nullptr ? next->mapX : 0, next != nullptr ? next->mapY : 0};
  const bool nearP = prev != nullptr && MapDistance(wanted, p) < kWaypointSpacing;
  const bool nearN = next != nullptr && MapDistance(wanted, n) < kWaypointSpacing;
  // A column's route stays on land, as the column does.
  if (!nearP && !nearN) return CanStandOnMap(unit->category, wanted) ? wanted : own;
  // Pushing away from one neighbour can't be relied on to clear the other as well, so the waypoint
  // stays put.
  if (nearP && nearN) return own;
  // Keeps the direction from the crowded neighbour to the pointer but asks for the full spacing,
  // so the waypoint slides round its neighbour during a drag.
  const MapPoint q = PointTowards(nearP ? p : n, wanted, kWaypointSpacing);
  // The pushed point is checked against both neighbours: the push may have brought it too near the
  // other one, and a pointer exactly on the neighbour gives no direction to push in.
  if (prev != nullptr && !IsAtLeastSpacingApart(q, p)) return own;
  if (next != nullptr && !IsAtLeastSpacingApart(q, n)) return own;
  return CanStandOnMap(unit->category, q) ? q : own;
}

// A unit's position is its waypoint 0, so moving the unit moves that waypoint. True means the
// position changed and the mission was marked modified; false means nothing was touched.
bool MoveUnitTo(MissionDocument& doc, MissionUnit* unit, MapPoint wanted) {
  MissionWaypoint* first = GetUnitWaypoint(unit, 0);
  if (first == nullptr || unit->fixed) return false;
  MapPoint target = wanted;
  // Waypoint 0 has no predecessor, so only the distance to the second waypoint matters.
  if (const MissionWaypoint* second = GetUnitWaypoint(unit, 1)) {
    const MapPoint w2{second->mapX, second->mapY};
    if (MapDistance(wanted, w2) < kWaypointSpacing) {
      target = PointTowards(w2, wanted, kWaypointSpacing);
      if (!IsAtLeastSpacingApart(w2, target)) return false;
    }
  }
  // Comes before any change, so holding the pointer still during a drag neither marks the mission
  // modified nor turns a base start into an air start.
  if (target.x == first->mapX && target.y == first->mapY) return false;
  // Tests the final target, since the push away from the second waypoint can carry it past the
  // zero edge even when the wanted point was inside.
  if (target.x < 0 || target.y < 0) return false;
  // A ship keeps to the water, a ground unit to the land: it stops at the shore.
  if (!CanStandOnMap(unit->category, target)) return false;
  SetWaypointPosition(first, target.x, target.y);
  // Runs after the waypoint is set and reads the position back from it, so the aircraft starts
  // follow the carrier's new place.
  if (unit->category == kCategoryCarrier) MoveCarrierStarts(doc, first->mapX, first->mapY);
  if (unit->category == kCategoryAirplane || unit->category == kCategoryHelicopter) {
    MissionCommand* init = InitializeCommand(unit);
    // Moved off its base, the unit starts in the air where it now is.
    if (init != nullptr && init->params[1] != 0) {
      init->params[1] = 0;
      RunUnitTabIdle();
      // Its panel shows the air start, so that the panel's next store keeps it.
      RefreshShownCommandPanel();
    }
  }
  SetMissionModified(doc, true);
  return true;
}

void MoveSelectionByStep(EditorMapScreen* map, int32_t dx, int32_t dy) {
  if (map == nullptr || gEditorMission == nullptr) return;
  MissionUnit* unit = gSelectedUnit;
  MissionWaypoint* waypoint = gSelectedWaypoint;
  if (unit == nullptr || waypoint == nullptr) return;
  // Waypoint 0 is the unit's position, so selecting it and selecting the unit both go through
  // MoveUnitTo.
  if (gSelectionLevel == kSelectUnit || WaypointIndex(unit, waypoint) == 0) {
    if (gSelectionLevel != kSelectUnit && gSelectionLevel != kSelectWaypoint) return;
    // The unit's position moves as a drag moves it: spacing, the carrier's aircraft, the air
    // start.
    const MapPoint p = GetUnitPosition(unit);
    if (MoveUnitTo(*gEditorMission, unit, MapPoint{p.x + dx, p.y + dy})) map->needsRedraw = 1;
    return;
  }
  const MapPoint wanted{waypoint->mapX + dx, waypoint->mapY + dy};
  if (gSelectionLevel != kSelectWaypoint) return;
  if (!IsLandingWaypoint(waypoint)) {
    // A refused step returns the present place, and storing that changes nothing.
    const MapPoint to = SpacedWaypointPoint(unit, waypoint, wanted);
    SetWaypointPosition(waypoint, to.x, to.y);
  }
  // The keys move the waypoint and not the pointer, so the scroll gets the waypoint's screen
  // place, taken after the move; the drags pass null here.
  const ScreenPoint at = MapToScreenPoint(*map, waypoint->mapX, waypoint->mapY);
  ScrollMapAtEdge(map, &at);
  Modified();
  map->needsRedraw = 1;
}

void AddWaypointAtClick(EditorMapScreen* map, MapPoint point) {
  MissionUnit* unit = gSelectedUnit;
  if (map == nullptr || unit == nullptr || unit->waypoints.empty()) return;
  // Only the selected waypoint is tested here. The drag below applies the spacing to both route
  // neighbours while the button stays down.
  if (const MissionWaypoint* selected = gSelectedWaypoint) {
    const MapPoint s{selected->mapX, selected->mapY};
    if (MapDistance(s, point) < kWaypointSpacing) {
      point = PointTowards(s, point, kWaypointSpacing);
      if (!IsAtLeastSpacingApart(s, point)) {
        PlayBeep();
        return;
      }
    }
  }
  if (!CanStandOnMap(unit->category, point)) {
    PlayBeep();
    return;
  }
  if (InsertWaypoint(unit, point.x, point.y, -2) == nullptr) return;
  gSelectionLevel = kSelectWaypoint;
  RunUnitTabIdle();
  // The press that placed the waypoint also drags it: atOnce skips the hold wait, and the null
  // offset has the grab measured by a hit test. The drag works on gSelectedWaypoint, so the
  // insertion must have selected the new waypoint.
  DragSelectedWaypoint(map, nullptr, true);
  map->needsRedraw = 1;
  Modified();
}

void AddUnitAtClick(EditorMapScreen* map, uint32_t category, MapPoint point) {
  if (map == nullptr || gEditorMission == nullptr) return;
  // A ship is placed on the water only, a vehicle column, SAM or AAA site on land only.
  if (!CanStandOnMap(category, point)) {
    PlayBeep();
    return;
  }
  if (AddMissionUnit(*gEditorMission, category, point.x, point.y) == nullptr) return;
  gSelectionLevel = kSelectUnit;
  // AddMissionUnit has selected the new unit, which is what the drag moves; the same press carries
  // on without a hold wait.
  DragSelectedUnit(map, nullptr, true);
  Modified();
  map->needsRedraw = 1;
}

// True means the click was used up, even if the chooser was dismissed or nothing was dragged;
// SelectOnMap then looks no further.
bool PickUnitWaypoint(EditorMapScreen* map, MissionUnit* unit) {
  if (map == nullptr || unit == nullptr || unit->waypoints.empty() || gEditorMission == nullptr) {
    return false;
  }
  const MousePoint press = GetMousePosition();
  struct Hit {
    MissionWaypoint* waypoint;
    int32_t index;
    ScreenPoint offset;
  };
  std::vector<Hit> hits;
  // Starts at 1 because waypoint 0 is the unit's own position and is picked by its icon.
  for (size_t i = 1; i < unit->waypoints.size(); ++i) {
    ScreenPoint offset{0, 0};
    if (HitTestWaypoint(*map, unit->waypoints[i].get(), ScreenPoint{press.x, press.y}, &offset)) {
      hits.push_back(Hit{unit->waypoints[i].get(), int32_t(i), offset});
    }
  }
  if (hits.empty()) return false;
  Hit taken = hits.front();
  if (hits.size() > 1) {
    if (WaitForHold(press) == Hold::Held) {
      StringList list;
      for (const Hit& h : hits) {
        char line[StringList::kTextSize];
        std::snprintf(line, sizeof line, "Waypoint %d", int(h.index));
        list.Add(line);
      }
      const uint32_t choice = ShowChooser(list, press);
      // Menu lines count from 1, so choice 1 is hits[0]; 0 means the chooser was dismissed.
      if (choice == 0 || choice > hits.size()) return true;
      taken = hits[choice - 1];
    } else {
      // Without a hold the selected waypoint wins, so it can be dragged out of a pile; otherwise
      // the last hit is taken. With hits 2, 3 and 5, a selected 3 is kept, else 5 is taken.
      taken = hits.back();
      for (const Hit& h : hits) {
        if (h.waypoint == gSelectedWaypoint) taken = h;
      }
    }
  }
  // Unit first, then waypoint: the drag reads both globals, and they must belong to the same
  // route.
  if (unit != gSelectedUnit) SelectUnit(*gEditorMission, unit);
  SelectWaypoint(taken.waypoint);
  gSelectionLevel = kSelectWaypoint;
  map->Redraw();
  // The offset dates from the press, so pointer movement during the hold wait doesn't shift the
  // grab.
  DragSelectedWaypoint(map, &taken.offset, false);
  RunUnitTabIdle();
  map->needsRedraw = 1;
  return true;
}

void SelectOnMap(EditorMapScreen* map) {
  MissionDocument* doc = gEditorMission;
  if (map == nullptr || doc == nullptr) return;
  // Waypoints first (only those of routes on show), the selected unit's before the others'.
  if (gSelectedUnit != nullptr && PickUnitWaypoint(map, gSelectedUnit)) return;
  // The loop runs over a copy because SelectUnit, called during a pick, reorders doc->units.
  std::vector<MissionUnit*> units;
  for (const auto& u : doc->units) units.push_back(u.get());
  for (MissionUnit* unit : units) {
    if (unit == gSelectedUnit || !RoutesShownFor(unit)) continue;
    if (PickUnitWaypoint(map, unit)) return;
  }

  const MousePoint press = GetMousePosition();
  struct Hit {
    MissionUnit* unit;
    ScreenPoint offset;
  };
  std::vector<Hit> hits;
  // Runs against the drawing order, so the first hit is the icon drawn last, the one on top.
  for (auto it = doc->units.rbegin(); it != doc->units.rend(); ++it) {
    ScreenPoint offset{0, 0};
    if (HitTestUnitIcon(*map, it->get(), ScreenPoint{press.x, press.y}, &offset)) {
      hits.push_back(Hit{it->get(), offset});
    }
  }
  if (hits.empty()) {
    // A click on empty map drops the selection.
    SelectUnit(*doc, nullptr);
    gSelectionLevel = kSelectNothing;
    map->needsRedraw = 1;
    RunUnitTabIdle();
    return;
  }
  Hit taken = hits.front();
  // A quick click or an early move takes the topmost icon; only a hold over several icons asks.
  if (hits.size() > 1 && WaitForHold(press) == Hold::Held) {
    StringList list;
    for (const Hit& h : hits) {
      char line[StringList::kTextSize];
      const uint32_t kind = h.unit->kind;
      // The player's aircraft and the wingmen are listed by name alone; other units need their
      // number to be told apart.
      if (kind >= kKindPlayer && kind <= kKindWingman2) {
        std::snprintf(line, sizeof line, "%s", KindLongName(kind));
      } else {
        std::snprintf(line, sizeof line, "%s %d", KindLongName(kind), int(h.unit->number));
      }
      list.Add(line);
    }
    const uint32_t choice = ShowChooser(list, press);
    if (choice == 0 || choice > hits.size()) return;
    taken = hits[choice - 1];
  }
  SelectUnit(*doc, taken.unit);
  gSelectionLevel = kSelectUnit;
  DragSelectedUnit(map, &taken.offset, false);
  RunUnitTabIdle();
  map->needsRedraw = 1;
  SetArrowCursor();
}

void DragSelectedUnit(EditorMapScreen* map, const ScreenPoint* offset, bool atOnce) {
  MissionUnit* unit = gSelectedUnit;
  if (map == nullptr || unit == nullptr || gEditorMission == nullptr) return;
  ScreenPoint grab{0, 0};
  const MousePoint press = GetMousePosition();
  if (offset != nullptr) {
    grab = *offset;
  } else if (!HitTestUnitIcon(*map, unit, ScreenPoint{press.x, press.y}, &grab)) {
    return;
  }
  // A fixed unit can be selected but not dragged.
  if (unit->fixed) return;
  if (!atOnce && WaitForHold(press) == Hold::Released) return;
  bool first = true;
  while (StillHeld()) {
    // Runs once before the first move, because this loop holds up the regular idle pass that would
    // bring the tab up to date.
    if (first) RunUnitTabIdle();
    first = false;
    SetCursorById(kCursorPanning);
    // Scrolls before the pointer is converted, since the conversion depends on the view; the other
    // way round the unit would trail the pointer by one scroll step.
    ScrollMapAtEdge(map, nullptr);
    const ScreenPoint at = PointerMinus(grab);
    // A refused place leaves the unit at its last good one, and the drag goes on.
    MoveUnitTo(*gEditorMission, unit, ScreenToMapPoint(*map, at.x, at.y));
    map->Redraw();
    PumpOneMessage();
  }
  SetArrowCursor();
}

void DragSelectedWaypoint(EditorMapScreen* map, const ScreenPoint* offset, bool atOnce) {
  MissionUnit* unit = gSelectedUnit;
  MissionWaypoint* waypoint = gSelectedWaypoint;
  // The button is tested on entry because it may have been let go while a chooser was open.
  if (map == nullptr || unit == nullptr || waypoint == nullptr || !IsMouseButtonDown()) return;
  ScreenPoint grab{0, 0};
  const MousePoint press = GetMousePosition();
  if (offset != nullptr) {
    grab = *offset;
  } else if (!HitTestWaypoint(*map, waypoint, ScreenPoint{press.x, press.y}, &grab)) {
    return;
  }
  // Landing waypoints can be selected but not dragged, just as the arrow keys leave them in place.
  if (IsLandingWaypoint(waypoint)) return;
  if (!atOnce && WaitForHold(press) == Hold::Released) return;
  bool first = true;
  while (StillHeld()) {
    SetCursorById(kCursorPanning);
    if (first) RunUnitTabIdle();
    first = false;
    ScrollMapAtEdge(map, nullptr);
    const ScreenPoint at = PointerMinus(grab);
    const MapPoint to = SpacedWaypointPoint(unit, waypoint, ScreenToMapPoint(*map, at.x, at.y));
    // Only a real change marks the mission modified; holding the waypoint still does not.
    if (to.x != waypoint->mapX || to.y != waypoint->mapY) {
      SetWaypointPosition(waypoint, to.x, to.y);
      Modified();
    }
    // A Bomb or Shell Waypoint panel shows what lies under the waypoint as it moves.
    RunUnitPickPanelIdle();
    map->Redraw();
    PumpOneMessage();
  }
  SetArrowCursor();
}
