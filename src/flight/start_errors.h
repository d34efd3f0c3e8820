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

// Text that came from a file, fit to print: the bytes up to the first NUL or `length`,
// whichever comes first, with every control character and every byte above 126 written as \xNN
// (and a backslash as \\), so a damaged name can neither garble a terminal nor hide.
std::string PrintableText(const char* text, size_t length);
