// The key scripts of veska-fly: a text of timed key events, one a line, that stand for a pilot
// (or a replay's viewer) at the keyboard.
//
//   key MS down|up SCAN    a key goes down or up MS milliseconds into the flight (0 .. 2^40);
//                          SCAN its scan code 1..255 (decimal, or hexadecimal with 0x)
//   stop STEP              the flight ends after STEP steps (1 .. 1,000,000)
// '#' starts a comment; blank lines are skipped. Events may stand in any order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptKey {
  uint64_t ms;
  bool down;
  uint16_t scan;
};

// The events in the order of their times (events of one time keep the script's order) and the
// stop step (left as it was when the script has none). False with `error` ("line N: not an
// event: ...", the line's text with control characters shown as \xNN) for any other line.
bool ParseFlightScript(const std::string& text, std::vector<ScriptKey>* keys, int64_t* stopStep,
                       std::string* error);

// A whole number in [lo, hi], decimal or hexadecimal with 0x, with nothing after it.
bool ParseWholeNumber(const std::string& text, int64_t lo, int64_t hi, int64_t* out);
