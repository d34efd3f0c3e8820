// Mission files (".msn", normally in the Missions folder): a reduced unit table for the
// simulation, the mission header and texts, and the editor's units with their waypoints and
// commands. Every integer is big-endian; texts are fixed fields. The game only reads them.
//
// Layout: the unit table (49,708 bytes: four u16 head words, then 100 entries of 497 bytes), the
// header (2,094 bytes), then N units of 134 bytes, each followed by its W waypoints of 20
// bytes, each followed by its C commands (a u32 type and the type's parameters).
//
// Reading checks every value before the editor uses it as an index or relies on it: counts
// against what the file can hold, categories, kinds, sides, classes and places against their
// tables, every command parameter against the values its menus offer, and the shape the editor
// builds (one to the category's limit of waypoints, the first starting with the category's
// Initialize command). A file that breaks a rule is refused with a message saying where; the
// document it was to replace stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MissionDocument;
struct MissionCommand;

constexpr size_t kMissionTableEntryBytes = 497;
constexpr size_t kMissionUnitTableBytes = 8 + 100 * kMissionTableEntryBytes;  // 49,708
constexpr size_t kMissionHeaderBytes = 2094;
constexpr size_t kMissionUnitBytes = 134;
constexpr size_t kMissionWaypointBytes = 20;
constexpr size_t kSmallestMissionFile = kMissionUnitTableBytes + kMissionHeaderBytes;  // 51,802
// Larger files are not mission files the editor could have made.
constexpr size_t kLargestMissionFile = 16u << 20;
constexpr uint32_t kMaxMissionUnits = 100;

// Bytes of a command's parameters after its type (-1 for a type outside 1..26).
int32_t MissionCommandParameterBytes(uint32_t type);
// Whether a command's parameters are values its menus can hold; the first slot out of range goes
// to *slot.
bool AreCommandParametersValid(const MissionCommand& command, int32_t* slot);

// Decodes a whole file into `out`, a document that holds nothing yet (no globals are touched).
// False with `error` saying what is wrong; `out` is then to be thrown away.
bool DecodeMission(const uint8_t* data, size_t size, MissionDocument* out, std::string* error);
// Reads the file at a Mac-style or platform path into a fresh document.
bool ReadMissionFile(const char* path, MissionDocument* out, std::string* error);

// What is wrong with a mission file, in the words the player is told, naming the file: "the
// mission file "x.msn" can't be used: <why>" (`why` as ReadMissionFile gives it).
std::string MissionFileProblem(const char* path, const std::string& why);
// The caption of the boxes that tell of mission files.
constexpr const char* kMissionFileBoxCaption = "Mission file";
// Says a problem (as MissionFileProblem gives it) in the error box, as a sentence; on stderr too.
void TellMissionFileProblem(const std::string& problem);

// The editor's and the briefing page's load: an existing file at `path`; the "Load Mission..."
// chooser opened on a missing `path`, or on the document's own path when `path` is null. A
// cancelled chooser returns false with the document unchanged; a file that can't be read beeps,
// says what is wrong with it in the error box and returns false with the document unchanged. On success the document
// holds the mission and its path, becomes the current one, the path is remembered in the
// settings file and an open editor map recentres.
bool LoadMissionFile(MissionDocument& doc, const char* path);
