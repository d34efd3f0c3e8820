/*
 * Creates, fills, edits and empties missions, and keeps the editor's globals in step with the
 * units they point to. InitMissionDocument opens the unit list that AddMissionUnit needs, and
 * NewMission builds the standard units on top of it. The document owns its units, while the
 * selection and the target marker are bare pointers, so these are dropped before a unit is freed.
 * Adding a unit or changing its kind renumbers by id, whatever the list order. The text setters
 * mark the document modified themselves; those for time, weather, target area and required counts
 * leave that to SetMissionModified.
 */
#include "editor/mission_document.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/editor_frame.h"
#include "editor/editor_map.h"
#include "editor/place_table.h"
#include "platform/mac_paths.h"
#include "platform/text_fonts.h"

MissionDocument* gEditorMission = nullptr;
MissionUnit* gTargetMarkerUnit = nullptr;

namespace {

constexpr int32_t kStringMissionName = 79;
constexpr int32_t kStringMissionBriefing = 80;
constexpr int32_t kStringMissionNotes = 81;
constexpr MapPoint kPlayerStart{1200, 900};
constexpr MapPoint kCarrierStart{2300, 1000};

// Null is stored as an empty text. The "%s" format keeps percent signs in a user's text from being
// read as format codes.
void CopyText(char* field, size_t size, const char* text) {
  std::snprintf(field, size, "%s", text != nullptr ? text : "");
}

void SetText(MissionDocument& doc, char* field, size_t size, const char* text) {
  char cut[kBriefingBytes];
  // Cuts the text to the field before comparing, so only a difference that would be stored counts.
  // A 60-character name whose first 49 characters match the stored name changes nothing. The
  // separate buffer also allows text to point into the field itself.
  CopyText(cut, std::min(size, sizeof cut), text);
  if (std::strcmp(cut, field) == 0) return;
  doc.modified = 1;
  CopyText(field, size, cut);
}

// Kinds that share numbers are numbered as one group.
uint32_t NumberGroup(uint32_t kind) {
  // The result is the group's leading kind, which maps to itself; RenumberAllKinds relies on that.
  if (kind == kKindHawk) return kKindSam3;
  if (kind == kKindPatriot) return kKindSam5;
  if (kind >= kKindPlayer && kind <= kKindFriendlySv41) return kKindPlayer;
  return kind;
}

MissionUnit* AddBuiltInUnit(MissionDocument& doc, uint32_t category, MapPoint at, uint32_t kind,
                            uint8_t side) {
  // Set before the unit is created, so that it is in force while the unit is initialised. It stays
  // changed afterwards, and NewMission puts it back to 1.
  gNewUnitSide = side;
  MissionUnit* unit = AddMissionUnit(doc, category, at.x, at.y);
  if (unit == nullptr) return nullptr;
  // AddMissionUnit has numbered the unit under its initial kind, so the number is provisional
  // until NewMission renumbers everything. The armament text is set after the kind for the same
  // reason.
  unit->kind = kind;
  SetArmamentText(unit);
  return unit;
}

}  // namespace

MissionDocument::MissionDocument() = default;

// Goes through the clearing so that no global is left pointing at a freed unit.
MissionDocument::~MissionDocument() { ClearMissionDocument(*this); }

void ClearMissionDocument(MissionDocument& doc) {
  // Also true when no document is current. It is worked out first because gEditorMission is reset
  // before the last use.
  const bool current = gEditorMission == &doc || gEditorMission == nullptr;
  if (current || IsDocumentUnit(doc, gSelectedUnit)) ClearEditorSelection();
  // The ownership test searches doc.units, so it must run before the list is emptied.
  if (IsDocumentUnit(doc, gTargetMarkerUnit)) gTargetMarkerUnit = nullptr;
  doc.units.clear();
  doc.hasUnitList = false;
  if (gEditorMission == &doc) gEditorMission = nullptr;
  if (current) gNewUnitSide = 1;
  doc.modified = 0;
}

bool InitMissionDocument(MissionDocument& doc) {
  ClearMissionDocument(doc);
  doc.hasUnitList = true;
  doc.briefing[0] = doc.notes[0] = doc.name[0] = '\0';
  gEditorMission = &doc;
  gNewUnitSide = 1;
  // The clearing above spares a selection that belongs to another document; becoming current has
  // to drop that one too.
  ClearEditorSelection();
  doc.modified = 0;
  return true;
}

bool NewMission(MissionDocument& doc) {
  if (!InitMissionDocument(doc)) return false;
  doc.hour = 10;
  doc.minute = 0;
  doc.weather = 1;
  doc.targetArea = 0;
  for (uint32_t& count : doc.requiredCounts) count = 0;
  GetStringLine(kStringMissionBriefing, doc.briefing, sizeof doc.briefing);
  GetStringLine(kStringMissionNotes, doc.notes, sizeof doc.notes);
  GetStringLine(kStringMissionName, doc.name, sizeof doc.name);
  // Ids follow the order of adding: the player's aircraft gets 1, the airbases 2 to 8, the carrier
  // 9, the target marker 10 and the last four targets 11 to 14. Reordering the calls would take id
  // 10 from the marker.
  doc.nextUnitId = 1;
  doc.unitTable = UnitTable{};
  bool ok = AddBuiltInUnit(doc, kCategoryAirplane, kPlayerStart, kKindPlayer, 1) != nullptr;
  for (uint32_t place = 2; place <= 8; ++place) {
    // Once one unit has failed, ok skips the remaining airbases and the carrier; the marker and
    // the last four targets are still tried.
    ok = ok && AddBuiltInUnit(doc, kCategoryAirbase, PlaceMapPoint(place), kKindBase,
                              kTheatrePlaces[place].side) != nullptr;
  }
  ok = ok && AddBuiltInUnit(doc, kCategoryCarrier, kCarrierStart, kKindCarrier, 1) != nullptr;
  // The marker waits at (0, 0) until SetTargetArea gives it a place.
  MissionUnit* marker = AddBuiltInUnit(doc, kCategoryTarget, MapPoint{0, 0}, kKindTarget, 1);
  ok = ok && marker != nullptr;
  gTargetMarkerUnit = marker;
  for (uint32_t place = 9; place <= 12; ++place) {
    MissionUnit* bridge = AddBuiltInUnit(doc, kCategoryTarget, PlaceMapPoint(place), kKindTarget,
                                         kTheatrePlaces[place].side);
    ok = ok && bridge != nullptr;
    SetTargetPlace(bridge, place);
  }
  // Kinds and places are final only now, so the numbers are settled here and the icons updated
  // after them.
  RenumberAllKinds(doc);
  for (const auto& unit : doc.units) UpdateUnitIcon(unit.get(), false);
  // Each added unit was selected in turn, so a new mission would otherwise open with the last one
  // selected.
  ClearEditorSelection();
  gNewUnitSide = 1;
  doc.modified = 0;
  if (!TranslateMacPath(doc.path, sizeof doc.path, "TALVOR:MISSIONS:untitled.msn")) doc.path[0] = 0;
  // A mission can be built with no map open; the view is reset only where one is set up.
  if (EditorMapScreen* map = GetEditorMap(); map != nullptr && map->isSetUp) ResetMapView(map);
  UpdateAddUnitTools();
  return ok;
}

void GetMissionBriefing(const MissionDocument& doc, char* out, size_t size) {
  if (out != nullptr && size > 0) CopyText(out, size, doc.briefing);
}
void GetMissionNotes(const MissionDocument& doc, char* out, size_t size) {
  if (out != nullptr && size > 0) CopyText(out, size, doc.notes);
}
void GetMissionName(const MissionDocument& doc, char* out, size_t size) {
  if (out != nullptr && size > 0) CopyText(out, size, doc.name);
}
void SetMissionBriefing(MissionDocument& doc, const char* text) {
  SetText(doc, doc.briefing, sizeof doc.briefing, text);
}
void SetMissionNotes(MissionDocument& doc, const char* text) {
  SetText(doc, doc.notes, sizeof doc.notes, text);
}
void SetMissionName(MissionDocument& doc, const char* text) {
  SetText(doc, doc.name, sizeof doc.name, text);
}

void GetMissionStartTime(const MissionDocument& doc, uint32_t* hour, uint32_t* minute) {
  if (hour != nullptr) *hour = doc.hour;
  if (minute != nullptr) *minute = doc.minute;
}

void SetMissionStartTime(MissionDocument& doc, uint32_t hour, uint32_t minute) {
  // Both values are checked before either is stored, so 9:75 leaves the hour unchanged too.
  if (hour > 23 || minute > 59) return;
  doc.hour = hour;
  doc.minute = minute;
}

void SetMissionWeather(MissionDocument& doc, uint32_t weather) {
  if (weather >= 1 && weather <= kWeatherCount) doc.weather = weather;
}

uint32_t GetRequiredCount(const MissionDocument& doc, uint32_t objectiveClass) {
  return objectiveClass < kObjectiveClasses ? doc.requiredCounts[objectiveClass] : 0;
}

void SetRequiredCount(MissionDocument& doc, uint32_t objectiveClass, uint32_t count) {
  if (objectiveClass < kObjectiveClasses) doc.requiredCounts[objectiveClass] = count;
}

void SetTargetArea(MissionDocument& doc, uint32_t area) {
  if (area == doc.targetArea) return;
  // Places 1 to 12 are refused; NewMission puts its own airbases and targets on 2 to 12.
  if (area != 0 && (area < kFirstTargetArea || area >= uint32_t(kPlaceCount))) return;
  doc.targetArea = area;
  // The global marker may belong to another document; then the area is stored and no unit is
  // moved.
  MissionUnit* marker = IsDocumentUnit(doc, gTargetMarkerUnit) ? gTargetMarkerUnit : nullptr;
  if (marker == nullptr) return;
  SetTargetPlace(marker, area);
  if (area != 0) {
    const MapPoint point = PlaceMapPoint(area);
    SetWaypointPosition(GetUnitWaypoint(marker, 0), point.x, point.y);
    marker->side = kTheatrePlaces[area].side;
  }
}

void SetMissionModified(MissionDocument& doc, bool modified) { doc.modified = modified ? 1 : 0; }

MissionUnit* AddMissionUnit(MissionDocument& doc, uint32_t category, int32_t mapX, int32_t mapY) {
  if (!doc.hasUnitList) return nullptr;
  auto unit = std::make_unique<MissionUnit>();
  if (!InitMissionUnit(doc, unit.get(), category, mapX, mapY)) return nullptr;
  // Taken before the move empties the unique_ptr. The unit itself stays at its address when the
  // list grows or is reordered.
  MissionUnit* added = unit.get();
  doc.units.push_back(std::move(unit));
  RenumberKind(doc, added->kind);
  SelectUnit(doc, added);
  gSelectionLevel = kSelectUnit;
  UpdateAddUnitTools();
  return added;
}

bool RemoveMissionUnit(MissionDocument& doc, MissionUnit* unit) {
  auto it = std::find_if(doc.units.begin(), doc.units.end(),
                         [&](const std::unique_ptr<MissionUnit>& u) { return u.get() == unit; });
  if (it == doc.units.end()) return false;
  // Both globals are dropped before the erase frees the unit. The remaining units keep their
  // numbers until the next renumbering.
  if (gSelectedUnit == unit) ClearEditorSelection();
  if (gTargetMarkerUnit == unit) gTargetMarkerUnit = nullptr;
  doc.units.erase(it);
  UpdateAddUnitTools();
  return true;
}

MissionUnit* FindMissionUnitById(const MissionDocument& doc, uint32_t id) {
  for (const auto& unit : doc.units) {
    if (unit->id == id) return unit.get();
  }
  return nullptr;
}

// Returns the first match in drawing order, so with -1 for a value the result can change when a
// selection reorders the list.
MissionUnit* FindMissionUnit(const MissionDocument& doc, int32_t category, int32_t kind,
                             int32_t number) {
  for (const auto& unit : doc.units) {
    if ((category == -1 || unit->category == uint32_t(category)) &&
        (kind == -1 || unit->kind == uint32_t(kind)) && (number == -1 || unit->number == number)) {
      return unit.get();
    }
  }
  return nullptr;
}

int32_t CountMissionUnits(const MissionDocument& doc, int32_t category, int32_t kind) {
  int32_t count = 0;
  for (const auto& unit : doc.units) {
    if ((category == -1 || unit->category == uint32_t(category)) &&
        (kind == -1 || unit->kind == uint32_t(kind))) {
      ++count;
    }
  }
  return count;
}

uint32_t CountObjectiveItems(const MissionDocument& doc, uint32_t objectiveClass) {
  uint32_t count = 0;
  for (const auto& unit : doc.units) count += CountUnitObjectiveItems(unit.get(), objectiveClass);
  return count;
}

// Compares addresses only and never reads the unit, so a unit of another document simply gives
// false.
bool IsDocumentUnit(const MissionDocument& doc, const MissionUnit* unit) {
  if (unit == nullptr) return false;
  for (const auto& u : doc.units) {
    if (u.get() == unit) return true;
  }
  return false;
}

void SetMissionUnitKind(MissionDocument& doc, MissionUnit* unit, uint32_t kind) {
  if (unit == nullptr || kind >= kKindCount) return;
  unit->kind = kind;
  // The unit leaves one number group and joins another, so both need new numbers: if number 1 of
  // 0, 1, 2 changes kind, the old 2 becomes 1.
  RenumberAllKinds(doc);
}

void RenumberKind(MissionDocument& doc, uint32_t kind) {
  const uint32_t group = NumberGroup(kind);
  std::vector<MissionUnit*> members;
  for (const auto& unit : doc.units) {
    if (NumberGroup(unit->kind) == group) members.push_back(unit.get());
  }
  std::stable_sort(members.begin(), members.end(),
                   [](const MissionUnit* a, const MissionUnit* b) { return a->id < b->id; });
  if (group != kKindPlayer) {
    int32_t next = 0;
    for (MissionUnit* unit : members) {
      // Numbers start at 0 and leave no gaps: ids 2, 5 and 9 get 0, 1 and 2.
      unit->number = next++;
      // An airbase's place follows from its number, and with it the items its place holds.
      unit->placeItems = CountPlaceItems(unit);
    }
    return;
  }
  // The player's aircraft and the two wingmen hold 0, 1 and 2; every other S/V-41 follows.
  bool reserved[3] = {false, false, false};
  int32_t next = 3;
  for (MissionUnit* unit : members) {
    const uint32_t seat = unit->kind - kKindPlayer;
    // The lowest id of each of the three kinds takes its fixed number; a second unit of the same
    // kind is numbered from 3 like the others.
    if (seat < 3 && !reserved[seat]) {
      reserved[seat] = true;
      unit->number = int32_t(seat);
    } else {
      unit->number = next++;
    }
  }
}

void RenumberAllKinds(MissionDocument& doc) {
  for (uint32_t kind = 1; kind < kKindCount; ++kind) {
    // Only leading kinds start a renumbering, so a shared group is numbered once.
    if (NumberGroup(kind) == kind) RenumberKind(doc, kind);
  }
}

void DrawMissionUnits(const EditorMapScreen& map, const MissionDocument& doc, bool allRoutes) {
  for (const auto& unit : doc.units) {
    // A route lies under its own unit's icon but over the icons of units earlier in the list.
    if (allRoutes || unit.get() == gSelectedUnit) DrawUnitRoute(map, unit.get());
    DrawMissionUnit(map, unit.get(), unit.get() == gSelectedUnit && map.blinkOn);
  }
  DrawPlaceLabels(LayOutPlaceLabels(map, doc));
}
