// Replay files (".rpl"): one flight kept so that it can be flown again exactly. A file holds the
// stored FlightRecord (pilot, mission, options, random seed, results and the input log), and
// optionally the stored UnitTable the flight started from right after it.
//
//   offset 0        109,316 bytes  the flight record (EncodeFlightRecord); the first 1000 bytes
//                                  are the description text the replay library shows
//   offset 109,316   51,408 bytes  the unit table (EncodeUnitTable), when there is one
//
// Paths are platform paths (the callers translate the game's "TALVOR:Replays:..." names first).
// The callers own the record and the table; nothing here keeps either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/flight_record.h"
#include "sim/unit_table.h"

constexpr size_t kReplayUnitTableOffset = kFlightRecordBytes;
constexpr size_t kReplayFileBytes = kFlightRecordBytes + kUnitTableBytes;  // with a unit table
// The description as ReadReplayText gives it: the 1000 stored bytes and a terminator.
constexpr size_t kReplayTextBytes = kFlightDescriptionBytes + 1;
// A replay is written under its name with this ending and renamed into place when whole.
constexpr const char* kReplayTemporarySuffix = ".tmp";

// Writes a replay file. The description (null: empty) first becomes the record's description
// with at most 1000 characters, NUL-padded; a text of 1000 characters or more fills the field
// without a NUL. The file replaces the target as host::ReplaceFile does: whatever happens, the
// target is afterwards the old file or the new one.
// Returns 1 when the file was written, 0 otherwise (the record then differs only in its
// description). The caller's record and table are never changed otherwise.
int32_t WriteReplayFile(FlightRecord* record, const UnitTable* table, const char* description,
                        const char* path);
// Why the last WriteReplayFile wrote nothing, naming what is in the way ("Replays is a file, not
// a folder", "Replays/__lastreplay__.rpl is a folder, not a replay file", or the system's reason);
// empty after one that wrote its file.
const char* ReplayWriteProblem();

// Reads the flight record of a replay file into *record. Returns 0, with *record unchanged, when
// the file can't be opened or is no regular file, is shorter than a record, or holds a record
// whose fields are out of the ranges the system writes (CheckFlightRecordFields); 1 otherwise. The version is not checked
// here: the flight start refuses another version with its own error.
int32_t ReadFlightRecord(FlightRecord* record, const char* path);
// Why the last ReadFlightRecord refused its file, in words ("it is cut short: 512 bytes of the
// 109316 of a flight record"); empty after one it read.
const char* ReplayFileProblem();

// Reads the unit table that follows the record into *table. Returns 1 when the whole table is
// there; 0, with *table unchanged, when the file can't be opened or has no complete table (a
// replay without one: the flight then takes its units from the data archive). The run-time words
// of every record read are cleared.
int32_t ReadReplayUnits(UnitTable* table, const char* path);

// Reads the description of a replay file into text: the 1000 stored bytes, always terminated
// (text ends at the first NUL of the field, or after its 1000th byte). Returns 0, with text
// empty, when the file can't be opened or is shorter than a record; 1 otherwise.
int32_t ReadReplayText(char (&text)[kReplayTextBytes], const char* path);

// The name of the mission a replay of this type and number flew, as the strings file of the
// current folder gives it: a lesson's (type 0, missions 1..6, lines 37..42) or a campaign
// mission's (other types, 1..28, lines 51..78), at most 30 characters. Empty for a mission
// file (which carries its own name) and outside the ranges.
std::string ReplayMissionName(uint32_t missionType, uint32_t missionNumber);

// Start-up: removes the temporaries (".rpl.tmp") a save cut short left in the folder.
void RemoveUnfinishedReplays(const char* folder);
