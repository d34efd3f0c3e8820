/*
 * Reads lesson clip sources into ClipFlight records. ReadClipFolder takes the .txt files of a
 * folder in name order and hands each text to ParseClipFlight, which goes through it line by line
 * and stops at the first error. Key and stop lines are only copied into a script that
 * ParseFlightScript reads after the loop; the other lines are handled at once. Keys from view and
 * press lines stay in lists of their own until they have been compared with the pilot's keys, and
 * only then are all merged in time order.
 */
#include "lesson_clips.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "flight/start_errors.h"

namespace {

constexpr int64_t kMsPerStep = 50;
constexpr uint16_t kShiftScan = 0x2A, kCtrlScan = 0x1D;

struct ViewKey {
  const char* name;
  uint16_t scan;
};
constexpr ViewKey kViewKeys[] = {{"cockpit", 0x02}, {"panel", 0x03},   {"chase", 0x04},
                                 {"padlock", 0x05}, {"target", 0x06},  {"next", 0x07},
                                 {"weapon", 0x08},  {"ride", 0x09},    {"zoomin", 0x0A},
                                 {"zoomout", 0x0B}};

// A key pressed at the step's time and let go three steps later, with its modifier held around
// it.
void Press(std::vector<ScriptKey>* keys, int64_t step, uint16_t scan, uint16_t modifier) {
  // Step 10 with a modifier gives modifier down at 500 ms, key down at 502, key up at 650 and
  // modifier up at 652. The 2 ms gaps keep the modifier outermost once the events are sorted by
  // time. A modifier of 0 means none.
  const uint64_t t = uint64_t(step * kMsPerStep);
  if (modifier != 0) keys->push_back({t, true, modifier});
  keys->push_back({t + 2, true, scan});
  keys->push_back({t + 150, false, scan});
  if (modifier != 0) keys->push_back({t + 152, false, modifier});
}

// The rest of the line after the verb and `skip` words, without its leading blanks.
std::string Rest(std::istringstream& words) {
  std::string rest;
  std::getline(words, rest);
  const size_t first = rest.find_first_not_of(" \t");
  // A blank rest gives an empty string, which a title line refuses but a caption line accepts.
  if (first == std::string::npos) return "";
  rest.erase(0, first);
  const size_t last = rest.find_last_not_of(" \t\r");
  rest.erase(last + 1);
  return rest;
}

bool ParseName(const std::string& name, LessonClip* clip) {
  if (name.size() != 4 || (name[0] != 'A' && name[0] != 'B')) return false;
  for (size_t i = 1; i < 4; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  // A105 gives kind A, lesson 1, topic 5. The fields are filled before their ranges are checked,
  // so after a false return the clip must not be used.
  clip->kind = name[0];
  clip->lesson = name[1] - '0';
  clip->topic = (name[2] - '0') * 10 + (name[3] - '0');
  return clip->lesson >= 1 && clip->lesson <= 6 && clip->topic >= 1 && clip->topic <= 15;
}

}  // namespace

bool ParseClipFlight(const std::string& text, const std::string& folder, ClipFlight* flight,
                     std::string* error) {
  *flight = ClipFlight{};
  std::string script;  // the key and stop lines, for the flight script's own reader
  std::vector<ScriptKey> pressed, pilot;
  std::vector<ScriptKey> viewKeys;  // the first event of every view or press line
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool haveFlight = false;
  auto fail = [&](const std::string& what) {
    *error = "line " + std::to_string(number) + ": " + what + ": " +
             PrintableText(line.c_str(), line.size());
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The cut comes before the words are read, so a title or caption can't contain a '#'.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb)) {
      // Every source line adds exactly one line to the script, empty when it isn't a key or stop
      // line, so a line has the same number in both.
      script += '\n';
      continue;
    }
    std::string a, b, c, d, extra;
    int64_t v[4] = {};
    // Looked up again for each line, because adding a clip can move the vector's elements and
    // leave an older pointer dangling.
    LessonClip* clip = flight->clips.empty() ? nullptr : &flight->clips.back();
    if (verb == "key" || verb == "stop") {
      script += line + '\n';
      continue;
    }
    script += '\n';
    if (verb == "keys") {
      // A plain name: the file stays inside keys/.
      if (!(words >> a) || (words >> extra) || a.find('/') != std::string::npos || a[0] == '.') {
        return fail("not a keys file of the keys folder");
      }
      std::ifstream keys(folder + "/keys/" + a, std::ios::binary);
      std::stringstream keyText;
      keyText << keys.rdbuf();
      // A failed open leaves the stream in its failed state, so one test after the copy is enough.
      // An empty file passes here: copying nothing marks only keyText as failed, and its text is
      // still empty.
      if (!keys) return fail("the keys file can't be read");
      std::vector<ScriptKey> read;
      std::string why;
      // This file's script and the flight's own are given the same stop field, so the test for a
      // missing stop has to wait until both have been read.
      if (!ParseFlightScript(keyText.str(), &read, &flight->stop, &why)) {
        return fail("keys/" + a + ": " + why);
      }
      // Kept aside until the flight's own script has been read into flight->keys. Several keys
      // lines add up.
      pilot.insert(pilot.end(), read.begin(), read.end());
    } else if (verb == "flight") {
      if (haveFlight || !(words >> a >> b) || !ParseWholeNumber(a, 0, 9, &v[0]) ||
          !ParseWholeNumber(b, 0, 99, &v[1])) {
        return fail("not a flight");
      }
      if (words >> c) {
        if (c.size() != 10 || !std::all_of(c.begin(), c.end(), [](char x) { return x >= 'A' && x <= 'Z'; }) ||
            (words >> extra)) {
          return fail("the stores are not ten letters A to Z");
        }
        flight->stores = c;
      }
      flight->type = int32_t(v[0]);
      flight->mission = int32_t(v[1]);
      haveFlight = true;
    } else if (verb == "clip") {
      LessonClip next;
      // The clip is filled in a local and joins the flight only when the whole line is good. FROM
      // may equal TO, which gives a clip of one frame.
      if (!(words >> a >> b >> c) || (words >> extra) || !ParseName(a, &next) ||
          !ParseWholeNumber(b, 1, 1000000, &v[0]) || !ParseWholeNumber(c, 1, 1000000, &v[1]) ||
          v[1] < v[0]) {
        return fail("not a clip (A or B, lesson 1-6, topic 01-15, steps from and to)");
      }
      next.name = a;
      next.from = v[0];
      next.to = v[1];
      flight->clips.push_back(next);
    } else if (verb == "title" && clip != nullptr) {
      clip->title = Rest(words);
      if (clip->title.empty()) return fail("no title");
    } else if (verb == "crop" && clip != nullptr) {
      // Each number is bounded first, then the far edges: X 600 with W 40 ends at 640 and passes,
      // W 41 does not.
      if (!(words >> a >> b >> c >> d) || (words >> extra) ||
          !ParseWholeNumber(a, 0, kClipSourceWidth - 1, &v[0]) ||
          !ParseWholeNumber(b, 0, kClipSourceHeight - 1, &v[1]) ||
          !ParseWholeNumber(c, 16, kClipSourceWidth, &v[2]) ||
          !ParseWholeNumber(d, 12, kClipSourceHeight, &v[3]) || v[0] + v[2] > kClipSourceWidth ||
          v[1] + v[3] > kClipSourceHeight) {
        return fail("the crop is not inside the 640 x 480 picture");
      }
      clip->cropX = int32_t(v[0]);
      clip->cropY = int32_t(v[1]);
      clip->cropW = int32_t(v[2]);
      clip->cropH = int32_t(v[3]);
    } else if (verb == "caption" && clip != nullptr) {
      if (!(words >> a) || !ParseWholeNumber(a, 1, 1000000, &v[0])) return fail("not a caption");
      const std::string caption = Rest(words);
      if (v[0] < clip->from || v[0] > clip->to) return fail("the caption is outside its clip");
      // Two captions may share a step; only going back is refused.
      if (!clip->captions.empty() && v[0] < clip->captions.back().step) {
        return fail("the captions are not in step order");
      }
      clip->captions.push_back({v[0], caption});
    } else if (verb == "view") {
      if (!(words >> a >> b) || (words >> extra) || !ParseWholeNumber(a, 0, 1000000, &v[0])) {
        return fail("not a view");
      }
      const ViewKey* key = nullptr;
      for (const ViewKey& k : kViewKeys) {
        if (b == k.name) key = &k;
      }
      if (key == nullptr) return fail("no such view");
      // Only the step's start time matters here: the spacing check after the loop works out the
      // held span from it.
      viewKeys.push_back({uint64_t(v[0] * kMsPerStep), true, key->scan});
      Press(&pressed, v[0], key->scan, 0);
    } else if (verb == "press") {
      if (!(words >> a >> b) || !ParseWholeNumber(a, 0, 1000000, &v[0]) ||
          !ParseWholeNumber(b, 1, 255, &v[1])) {
        return fail("not a key press");
      }
      uint16_t modifier = 0;
      if (words >> c) {
        if (c == "shift") {
          modifier = kShiftScan;
        } else if (c == "ctrl") {
          modifier = kCtrlScan;
        } else {
          return fail("the modifier is not shift or ctrl");
        }
        if (words >> extra) return fail("not a key press");
      }
      viewKeys.push_back({uint64_t(v[0] * kMsPerStep), true, uint16_t(v[1])});
      Press(&pressed, v[0], uint16_t(v[1]), modifier);
    } else {
      // Title, crop and caption lines with no clip yet fail their own branch conditions and end up
      // here, so they get the more exact message.
      return fail(clip == nullptr && (verb == "title" || verb == "crop" || verb == "caption")
                      ? "no clip above this line"
                      : "not a line of a clip flight");
    }
  }
  if (!haveFlight) {
    *error = "no flight line";
    return false;
  }
  std::string scriptError;
  if (!ParseFlightScript(script, &flight->keys, &flight->stop, &scriptError)) {
    *error = scriptError;
    return false;
  }
  // The view and press keys are still left out, so the spacing check below compares them with the
  // pilot's keys and not with each other.
  flight->keys.insert(flight->keys.end(), pilot.begin(), pilot.end());
  if (flight->stop == 0) {
    *error = "no stop line";
    return false;
  }
  for (const LessonClip& clip : flight->clips) {
    // Tested after the loop because the stop and title lines may come later than the clip line. A
    // clip may end on the stop step itself.
    if (clip.to > flight->stop) {
      *error = "the clip " + clip.name + " ends after the flight's stop";
      return false;
    }
    if (clip.title.empty()) {
      *error = "the clip " + clip.name + " has no title";
      return false;
    }
  }
  // A view key held together with one of the pilot's keys would turn it into another key
  // (Shift+A with a view key held is no longer the autopilot's): they keep apart.
  for (size_t i = 0; i < viewKeys.size(); ++i) {
    for (const ScriptKey& k : flight->keys) {
      // A press at step 100 starts at 5000 ms and refuses pilot events, down or up, from 4980 to
      // 5170 ms; that covers the last release at 5152. The 20 is added to the pilot's time rather
      // than taken from the unsigned press time, which would wrap below zero at step 0.
      if (k.ms + 20 >= viewKeys[i].ms && k.ms <= viewKeys[i].ms + 170) {
        *error = "the key pressed at step " + std::to_string(viewKeys[i].ms / kMsPerStep) +
                 " comes too near the pilot's key at " + std::to_string(k.ms) + " ms";
        return false;
      }
    }
  }
  flight->keys.insert(flight->keys.end(), pressed.begin(), pressed.end());
  // Stable, so events with equal times keep the order in which they were added, such as a release
  // written before a press.
  std::stable_sort(flight->keys.begin(), flight->keys.end(),
                   [](const ScriptKey& x, const ScriptKey& y) { return x.ms < y.ms; });
  return true;
}

bool ReadClipFolder(const std::string& folder, std::vector<ClipFlight>* flights,
                    std::vector<std::string>* files, std::string* error) {
  // Both lists are emptied first and grow together, so files[i] names the source of flights[i].
  // After a failure they hold the flights read before the bad file.
  flights->clear();
  files->clear();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    *error = "no folder " + folder;
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    // The length test keeps the offset from wrapping on short names and passes over a file called
    // just ".txt".
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order; sorting makes the result, and which error is met first, the same on
  // every machine.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ClipFlight flight;
    std::string why;
    // The stream is tested before parsing, so an unreadable file is reported as such and not as a
    // text without a flight line.
    if (!in || !ParseClipFlight(text.str(), folder, &flight, &why)) {
      *error = name + ": " + (in ? why : "can't be read");
      return false;
    }
    flights->push_back(std::move(flight));
    files->push_back(name);
  }
  return true;
}
