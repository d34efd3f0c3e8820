// mkmission <mission text> <unit table out> [<mission database out>]: assembles a mission text
// into the stored unit table of an archive member "PDBnnn". With a third path it also writes the
// mission's object database "MDBnnn" with no models, for missions whose objects all come from
// the theatre database.
//
// mkmission --mission-file <mission text> <header text> <mission file out>: assembles the
// mission text into the reduced unit table of a mission file (".msn") that the briefing loads
// and the game flies. The header text gives what the briefing shows, one key a line:
//   name TEXT           the mission's name (at most 49 characters)
//   weather 1..5        Clear, Haze, Overcast, Fog, Obscured (default: from the mission text's
//                       sky and visibility)
//   target N            the target area, a place 13..33 (default none)
//   required CLASS N    N objectives of class 0..4 to destroy
//   briefing TEXT       a line of the briefing; the lines of a paragraph are joined by blanks
//                       into one text that the page wraps at its own width, and a "briefing"
//                       line with no text between two paragraphs puts an empty line there
//   notes TEXT          a line of the notes, joined the same way
// '#' starts a comment line. Beside the flight's table the file holds the editor's view of its
// units (mission_editor_units.h), so the mission editor shows them where they start.
//
// mkmission --empty-database <mission database out>: the object database with no models alone.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "editor/mission_document.h"
#include "file_output.h"
#include "mission_editor_units.h"
#include "mission_file_writer.h"
#include "mission_text.h"
#include "obj_reader.h"

namespace {

bool ReadText(const char* path, std::string* out) {
  if (ReadTextFile(path, out)) return true;
  std::fprintf(stderr, "mkmission: cannot read %s\n", path);
  return false;
}

bool Assemble(const char* path, UnitTable* table) {
  std::string text, error;
  if (!ReadText(path, &text)) return false;
  if (!AssembleMissionText(text, table, &error)) {
    std::fprintf(stderr, "%s: %s\n", path, error.c_str());
    return false;
  }
  return true;
}

// The weather the briefing names for a table's sky and visibility.
uint32_t WeatherOfTable(const UnitTable& table) {
  if (table.visibility == 2) return table.skyFlag != 0 ? 5 : 4;
  if (table.skyFlag != 0) return 3;
  return table.visibility == 1 ? 2 : 1;
}

// A paragraph break in a mission file's text: an empty line, as the edit fields write one.
constexpr char kParagraphBreak[] = "\r\n\r\n";

// Adds a header line to a briefing or notes text: a line with text continues the paragraph
// (after a blank) or starts the next one; an empty line ends the paragraph before it. False
// when the text would not fit the field or an empty line stands where no paragraph ends.
bool AppendLine(char* field, size_t size, const std::string& line, std::string* why) {
  std::string text = field;
  const bool broken = text.size() >= 4 && text.compare(text.size() - 4, 4, kParagraphBreak) == 0;
  if (line.empty()) {
    if (text.empty() || broken) {
      *why = "an empty line must stand between two paragraphs";
      return false;
    }
    text += kParagraphBreak;
  } else {
    if (!text.empty() && !broken) text += ' ';
    text += line;
  }
  if (text.size() >= size) {
    *why = "is longer than its " + std::to_string(size - 1) + " characters";
    return false;
  }
  std::snprintf(field, size, "%s", text.c_str());
  return true;
}

bool Fail(const char* path, int line, const std::string& why) {
  std::fprintf(stderr, "%s:%d: %s\n", path, line, why.c_str());
  return false;
}

bool ReadHeader(const char* path, MissionDocument* doc) {
  std::string text;
  if (!ReadText(path, &text)) return false;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    std::istringstream values(rest);
    if (key == "name") {
      if (rest.empty() || rest.size() >= kMissionNameBytes) return Fail(path, number, "name takes 1..49 characters");
      SetMissionName(*doc, rest.c_str());
    } else if (key == "weather") {
      uint32_t w = 0;
      if (!(values >> w) || w < 1 || w > kWeatherCount) return Fail(path, number, "weather takes 1..5");
      doc->weather = w;
    } else if (key == "target") {
      uint32_t area = 0;
      if (!(values >> area) || area < kFirstTargetArea || area > 33) return Fail(path, number, "target takes a place 13..33");
      SetTargetArea(*doc, area);
    } else if (key == "required") {
      uint32_t objectiveClass = 0, count = 0;
      if (!(values >> objectiveClass >> count) || objectiveClass >= kObjectiveClasses || count > 99) {
        return Fail(path, number, "required takes a class 0..4 and a count 0..99");
      }
      doc->requiredCounts[objectiveClass] = count;
    } else if (key == "briefing" || key == "notes") {
      char* field = key == "briefing" ? doc->briefing : doc->notes;
      const size_t size = key == "briefing" ? sizeof doc->briefing : sizeof doc->notes;
      std::string why;
      if (!AppendLine(field, size, rest, &why)) return Fail(path, number, key + ": " + why);
    } else {
      return Fail(path, number, "unknown key \"" + key + "\"");
    }
  }
  if (doc->name[0] == '\0') return Fail(path, number, "the mission has no name");
  for (const char* text : {doc->briefing, doc->notes}) {
    const size_t n = std::strlen(text);
    if (n >= 4 && std::strcmp(text + n - 4, kParagraphBreak) == 0) {
      return Fail(path, number, "an empty line must stand between two paragraphs, not at the end");
    }
  }
  return true;
}

int WriteMissionFile(const char* missionText, const char* headerText, const char* out) {
  static UnitTable table;
  if (!Assemble(missionText, &table)) return 1;
  static MissionDocument doc;
  std::string error;
  if (!BuildEditorUnits(table, &doc, &error)) {
    std::fprintf(stderr, "%s: %s\n", missionText, error.c_str());
    return 1;
  }
  doc.unitTable = table;
  // A mission file keeps no flags and the last two command bytes of a record: a mission that
  // needs them can't be carried by one.
  for (const UnitRecord& unit : doc.unitTable.units) {
    if (unit.kind == 0) break;
    if (unit.flags != 0 || unit.commands[kUnitCommandBytes - 2] != 0 ||
        unit.commands[kUnitCommandBytes - 1] != 0) {
      char name[8];
      FormatUnitName(unit.kind, unit.number, name);
      std::fprintf(stderr, "%s: unit %s has flags or a program longer than a mission file keeps\n",
                   missionText, name);
      return 1;
    }
  }
  doc.hour = doc.unitTable.hour;
  doc.minute = doc.unitTable.minute;
  doc.weather = WeatherOfTable(doc.unitTable);
  if (!ReadHeader(headerText, &doc)) return 1;
  doc.modified = 0;
  if (!WriteBinaryFile(out, EncodeMissionFile(doc), &error)) {
    std::fprintf(stderr, "mkmission: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--mission-file") == 0) {
    return WriteMissionFile(argv[2], argv[3], argv[4]);
  }
  if (argc == 3 && std::strcmp(argv[1], "--empty-database") == 0) {
    if (WriteBinaryFile(argv[2], EmptyMissionDatabase())) return 0;
    std::fprintf(stderr, "mkmission: cannot write %s\n", argv[2]);
    return 1;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr,
                 "usage: mkmission <mission text> <unit table out> [<database out>]\n"
                 "       mkmission --mission-file <mission text> <header text> <mission file out>\n"
                 "       mkmission --empty-database <database out>\n");
    return 2;
  }
  static UnitTable table;
  if (!Assemble(argv[1], &table)) return 1;
  std::vector<uint8_t> bytes(kUnitTableBytes);
  if (!EncodeUnitTable(table, bytes.data(), bytes.size()) || !WriteBinaryFile(argv[2], bytes)) {
    std::fprintf(stderr, "mkmission: cannot write %s\n", argv[2]);
    return 1;
  }
  if (argc == 4 && !WriteBinaryFile(argv[3], EmptyMissionDatabase())) {
    std::fprintf(stderr, "mkmission: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
