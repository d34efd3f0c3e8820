// A mission as the editor and the shell's briefing page hold it: the mission-wide header (start
// time, weather, target area, required kills), three texts, the editor's units with their
// waypoints and commands, and the reduced unit table a mission file carries.
//
// At most one document is current: the one last initialised (gEditorMission). The editor owns
// its document from opening to closing; the briefing page owns its own. A document hands the
// globals (current document, selection, target marker) back only when they are its own, so
// clearing one document never takes them from another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/mission_units.h"
#include "platform/draw_port.h"
#include "sim/unit_table.h"

constexpr size_t kBriefingBytes = 1000;
constexpr size_t kNotesBytes = 1000;
constexpr size_t kMissionNameBytes = 50;
constexpr size_t kMissionPathBytes = 256;
constexpr uint32_t kWeatherCount = 5;  // "Clear" to "Obscured"
constexpr uint32_t kFirstTargetArea = 13;
constexpr uint32_t kTargetMarkerId = 10;
constexpr uint32_t kBuiltInUnits = 14;  // ids 1 to 14 come with a new mission

struct MissionDocument {
  MissionDocument();
  ~MissionDocument();
  MissionDocument(const MissionDocument&) = delete;
  MissionDocument& operator=(const MissionDocument&) = delete;

  bool hasUnitList = false;  // false while cleared
  std::vector<std::unique_ptr<MissionUnit>> units;  // in drawing order
  uint32_t hour = 0;        // 0..23
  uint32_t minute = 0;      // 0..59 (the editor offers 0..50 by 10)
  uint32_t weather = 0;     // 1..5
  uint32_t targetArea = 0;  // 0 none, else place 13..33
  uint32_t requiredCounts[kObjectiveClasses] = {};
  char briefing[kBriefingBytes] = {};
  char notes[kNotesBytes] = {};
  char name[kMissionNameBytes] = {};
  uint8_t modified = 0;
  uint32_t nextUnitId = 1;
  char path[kMissionPathBytes] = {};  // the platform path of its file
  UnitTable unitTable{};              // filled by the reader; the editor does not use it
};

extern MissionDocument* gEditorMission;  // the current document
extern MissionUnit* gTargetMarkerUnit;   // the target area's marker (a target of id 10)

void ClearMissionDocument(MissionDocument& doc);
// Clears, creates an empty unit list, empties the texts and becomes the current document.
bool InitMissionDocument(MissionDocument& doc);
// The built-in new mission (below the editor map it also recentres the view).
bool NewMission(MissionDocument& doc);

void GetMissionBriefing(const MissionDocument& doc, char* out, size_t size);
void GetMissionNotes(const MissionDocument& doc, char* out, size_t size);
void GetMissionName(const MissionDocument& doc, char* out, size_t size);
// A change sets `modified`; the text is cut to its field, always terminated.
void SetMissionBriefing(MissionDocument& doc, const char* text);
void SetMissionNotes(MissionDocument& doc, const char* text);
void SetMissionName(MissionDocument& doc, const char* text);
void GetMissionStartTime(const MissionDocument& doc, uint32_t* hour, uint32_t* minute);
void SetMissionStartTime(MissionDocument& doc, uint32_t hour, uint32_t minute);
void SetMissionWeather(MissionDocument& doc, uint32_t weather);
// 0 for a class outside 0..4 (set: ignored).
uint32_t GetRequiredCount(const MissionDocument& doc, uint32_t objectiveClass);
void SetRequiredCount(MissionDocument& doc, uint32_t objectiveClass, uint32_t count);
// 0 or a place 13..33 (other values are ignored): moves the marker to the place and gives it the
// place's side; 0 leaves it where it is.
void SetTargetArea(MissionDocument& doc, uint32_t area);
void SetMissionModified(MissionDocument& doc, bool modified);

// Creates, initialises and appends a unit of the category at the map point, renumbers its kind
// and selects it (level 1). Null when it can't be initialised.
MissionUnit* AddMissionUnit(MissionDocument& doc, uint32_t category, int32_t mapX, int32_t mapY);
// Removes and frees the unit; false when it is not the document's.
bool RemoveMissionUnit(MissionDocument& doc, MissionUnit* unit);
MissionUnit* FindMissionUnitById(const MissionDocument& doc, uint32_t id);
// -1 matches any value.
MissionUnit* FindMissionUnit(const MissionDocument& doc, int32_t category, int32_t kind,
                             int32_t number);
int32_t CountMissionUnits(const MissionDocument& doc, int32_t category, int32_t kind);
uint32_t CountObjectiveItems(const MissionDocument& doc, uint32_t objectiveClass);
bool IsDocumentUnit(const MissionDocument& doc, const MissionUnit* unit);
void SetMissionUnitKind(MissionDocument& doc, MissionUnit* unit, uint32_t kind);

// Units are numbered within their kind in the order they were added (by id), so that selecting
// a unit, which moves it to the end of the drawing order, never changes a number. Kinds 45 and
// 46 share numbers with 42 and 44; the player's aircraft and the wingmen hold 0, 1 and 2 and
// other friendly S/V-41s follow from 3.
void RenumberKind(MissionDocument& doc, uint32_t kind);
void RenumberAllKinds(MissionDocument& doc);

// Every unit's route (all routes, or only the selected unit's) and icon, in drawing order, and
// over them the names of the airbases, targets and carrier (LayOutPlaceLabels).
void DrawMissionUnits(const EditorMapScreen& map, const MissionDocument& doc, bool allRoutes);

// A place's name on the editor map and the box (screen pixels) its text and shadow cover.
struct PlaceLabel {
  const MissionUnit* unit;
  const char* name;
  DrawRect box;
};
// The names of the airbases, targets and carrier whose icons are in the view, laid out so that
// none covers another or leaves the view: centred below the icon where that place is free of
// the other names and icons; else the nearest free place round the icon (one that covers no
// icon where there is such); a name with no room near its icon is left out until the view is
// zoomed in. The selected unit's name is placed first.
std::vector<PlaceLabel> LayOutPlaceLabels(const EditorMapScreen& map, const MissionDocument& doc);
void DrawPlaceLabels(const std::vector<PlaceLabel>& labels);
