/*
 * Reads a key script line by line into a list sorted by time. ParseFlightScript strips the
 * comment, splits the rest into words and has ParseWholeNumber check each number; the first bad
 * line empties the list and ends the parse.
 */
#include "flight_script.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "flight/start_errors.h"

bool ParseWholeNumber(const std::string& text, int64_t lo, int64_t hi, int64_t* out) {
  if (text.empty()) return false;
  // strtoll reports overflow through errno and does not clear it on success, so an older error
  // would spoil the test below.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ParseFlightScript(const std::string& text, std::vector<ScriptKey>* keys, int64_t* stopStep,
                       std::string* error) {
  keys->clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb)) continue;
    std::string a, b, c, extra;
    bool ok = false;
    int64_t ms = 0, scan = 0, step = 0;
    // The read of `extra` must fail: a word left over after the scan code makes the line an error.
    if (verb == "key" && (words >> a >> b >> c) && !(words >> extra) &&
        ParseWholeNumber(a, 0, INT64_C(1) << 40, &ms) && (b == "down" || b == "up") &&
        ParseWholeNumber(c, 1, 255, &scan)) {
      keys->push_back(ScriptKey{uint64_t(ms), b == "down", uint16_t(scan)});
      ok = true;
    } else if (verb == "stop" && (words >> a) && !(words >> extra) &&
               ParseWholeNumber(a, 1, 1000000, &step)) {
      *stopStep = step;
      ok = true;
    }
    if (!ok) {
      *error = "line " + std::to_string(number) + ": not an event: " +
               PrintableText(line.c_str(), line.size());
      keys->clear();
      return false;
    }
  }
  // A stable sort keeps a down and an up of the same millisecond in script order.
  std::stable_sort(keys->begin(), keys->end(),
                   [](const ScriptKey& x, const ScriptKey& y) { return x.ms < y.ms; });
  return true;
}
