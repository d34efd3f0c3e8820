// What a failed flight start says, in words: the step that failed and, where it is known, the
// member of the archive or the unit. The game prints it until the debriefing's error report
// shows it; the headless tools print it as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One line (no newline) for start error `code` (1..16, as StartFlight answers it); `unitName`,
// when not null or empty, is the unit that could not be created (error 11), as the record
// keeps it: at most 31 bytes, shown with PrintableText.
std::string DescribeStartError(int32_t code, const char* unitName);

// While a flight starts from a unit table of its own rather than the archive's (a replay that
// carries the table its flight started from), what holds that table, e.g. "the replay
// \"Dogfight\"": a unit that cannot be created (error 11) is then blamed on it, not on the
// archive. Empty otherwise; the replay launchers set it around the start.
extern std::string gStartUnitTableSource;

// When a start failed because of the replay's own data rather than the game's (its unit table
// refused while gStartUnitTableSource names it), what is wrong with it in words ("its unit table
// holds unit \"SAM2-03\", which cannot be created"); empty when the fault is not the replay's.
std::string DescribeReplayDamage(int32_t code, const char* unitName);

// Text that came from a file, fit to print: the bytes up to the first NUL or `length`,
// whichever comes first, with every control character and every byte above 126 written as \xNN
// (and a backslash as \\), so a damaged name can neither garble a terminal nor hide.
std::string PrintableText(const char* text, size_t length);
