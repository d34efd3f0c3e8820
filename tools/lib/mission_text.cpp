/*
 * Assembles the text form of a mission into a UnitTable and its briefing texts, and builds the
 * header-only object database of a mission without models. One pass over the lines drives the
 * work: outside a unit a line is a briefing key, a head setting or the start of a unit; inside one
 * it adds to the current record or to its command bytes. A label may be used before it is defined,
 * so its byte is written as 0 and filled in at the unit's end, just before the whole program is
 * checked. The first failure stores a message with its line number and ends the pass, and the
 * public function then clears the table.
 */
#include "mission_text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "graphics/object_database.h"
#include "platform/bytes.h"
#include "sim/unit_commands.h"

namespace {

// One use of a label in the current unit. The line is kept so that an undefined label is reported
// where it was used and not at the unit's end.
struct Fixup {
  int32_t line;
  int32_t offset;  // byte of the command area that receives the label's position
  std::string label;
};

// One object assembles one text. The line number, unit count and name set run through the whole
// text, while length_, runTime_, labels_ and fixups_ start afresh in BeginUnit. A non-null unit_
// means the pass stands between "unit" and "end". The error and briefing pointers are used without
// a test, so the caller must supply both.
class Assembler {
 public:
  Assembler(UnitTable* out, std::string* error, MissionBriefing* briefing)
      : table_(out), error_(error), briefing_(briefing) {}

  bool Run(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      ++lineNumber_;
      // The comment is cut before the words are looked at, so a '#' inside a title or briefing
      // text ends that text as well.
      const size_t hash = line.find('#');
      if (hash != std::string::npos) line.erase(hash);
      std::vector<std::string> words = Split(line);
      if (words.empty()) continue;
      // Briefing keys count only outside a unit; inside one, a word such as "target" goes on to
      // UnitLine and is looked up as a mnemonic.
      if (!unit_ && IsBriefingKey(words[0])) {
        if (!BriefingLine(words)) return false;
        continue;
      }
      if (!(unit_ ? UnitLine(words) : HeadLine(words))) return false;
    }
    // Only EndUnit fills in the label bytes and checks the program, so a text that stops inside a
    // unit must fail here.
    if (unit_) return Fail("unit " + unitName_ + " has no end");
    while (!briefing_->text.empty() && briefing_->text.back() == '\n') briefing_->text.pop_back();
    return true;
  }

 private:
  static bool IsBriefingKey(const std::string& key) {
    return key == "title" || key == "place" || key == "target" || key == "briefing";
  }

  // The words after the key, joined by single blanks.
  static std::string Rest(const std::vector<std::string>& words) {
    std::string out;
    for (size_t i = 1; i < words.size(); ++i) {
      if (i > 1) out += ' ';
      out += words[i];
    }
    return out;
  }

  // The last character of the text tells where a paragraph stands: an empty "briefing" adds '\n',
  // and the line after it joins without a blank. The lines "The enemy", "holds it.", an empty one
  // and "Go." give "The enemy holds it.\nGo.". A break left at the very end is taken off by Run.
  bool BriefingLine(const std::vector<std::string>& w) {
    const std::string& key = w[0];
    const std::string rest = Rest(w);
    if (key == "briefing") {
      std::string& text = briefing_->text;
      if (rest.empty()) {
        if (text.empty() || text.back() == '\n') {
          return Fail("a paragraph break must stand between two briefing lines");
        }
        text += '\n';
      } else {
        if (!text.empty() && text.back() != '\n') text += ' ';
        text += rest;
      }
      return true;
    }
    std::string& field = key == "title"   ? briefing_->title
                         : key == "place" ? briefing_->place
                                          : briefing_->target;
    // Empty text is refused first, which lets an empty field mean "not given yet" in the test for
    // a second use.
    if (rest.empty()) return Fail("'" + key + "' takes a text");
    if (!field.empty()) return Fail("'" + key + "' is given twice");
    if (key == "title" && rest.size() > 30) return Fail("the title is longer than 30 characters");
    field = rest;
    return true;
  }

  // Extraction skips whitespace of any kind, so tabs and the '\r' of a CRLF line do not end up in
  // a word.
  static std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
  }

  // Returns false so that callers can fail in one statement. The message takes the current
  // lineNumber_, which EndUnit moves back before it reports a label.
  bool Fail(const std::string& message) {
    *error_ = "line " + std::to_string(lineNumber_) + ": " + message;
    return false;
  }

  // A whole-word integer in [lo, hi]; decimal, or hexadecimal with 0x.
  bool Integer(const std::string& word, int64_t lo, int64_t hi, int64_t* out) {
    if (word.empty()) return false;
    // strtoll reports overflow through errno and leaves it alone on success, so an old value would
    // make a good number fail.
    errno = 0;
    char* end = nullptr;
    // Decimal, so that "09" is nine; hexadecimal only with the 0x prefix.
    const size_t sign = word[0] == '-' ? 1 : 0;
    // The prefix is looked for behind an optional minus: "-0x10" is -16, while a bare "0x" is read
    // as decimal and fails on the 'x'.
    const bool hex = word.size() > sign + 2 && word[sign] == '0' &&
                     (word[sign + 1] == 'x' || word[sign + 1] == 'X');
    const long long v = std::strtoll(word.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || end == word.c_str() || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
  }

  // A coordinate in world units, or in feet with the suffix "ft" (120 units to the foot).
  bool Coordinate(const std::string& word, int32_t* out) {
    int64_t v;
    if (word.size() > 2 && word.compare(word.size() - 2, 2, "ft") == 0) {
      // The limits are divided by 120 so that the product still fits 32 bits: 17895697ft is the
      // largest value taken and gives 2147483640.
      if (!Integer(word.substr(0, word.size() - 2), INT32_MIN / 120, INT32_MAX / 120, &v)) {
        return false;
      }
      *out = int32_t(v * 120);
      return true;
    }
    if (!Integer(word, INT32_MIN, INT32_MAX, &v)) return false;
    *out = int32_t(v);
    return true;
  }

  // Settings go straight into the table, so a repeated key replaces the earlier value and one left
  // out keeps that of the fresh table. These lines are also accepted between two units.
  bool HeadLine(const std::vector<std::string>& w) {
    const std::string& key = w[0];
    if (key == "unit") return BeginUnit(w);
    if (w.size() != 2) return Fail("'" + key + "' takes one value");
    if (key == "time") {
      const size_t colon = w[1].find(':');
      int64_t h, m;
      if (colon == std::string::npos || !Integer(w[1].substr(0, colon), 0, 23, &h) ||
          !Integer(w[1].substr(colon + 1), 0, 59, &m)) {
        return Fail("time must be HH:MM with hours 0..23 and minutes 0..59");
      }
      table_->hour = uint16_t(h);
      table_->minute = uint16_t(m);
      return true;
    }
    if (key == "sky") {
      if (w[1] == "clear") table_->skyFlag = 0;
      else if (w[1] == "overcast") table_->skyFlag = 1;
      else return Fail("sky is clear or overcast");
      return true;
    }
    if (key == "visibility") {
      if (w[1] == "clear") table_->visibility = 0;
      else if (w[1] == "haze") table_->visibility = 1;
      else if (w[1] == "fog") table_->visibility = 2;
      else return Fail("visibility is clear, haze or fog");
      return true;
    }
    return Fail("unknown word '" + key + "'");
  }

  // Opens the next record in table order and resets the state of the unit. names_ is not reset,
  // because a name must be unique in the whole mission.
  bool BeginUnit(const std::vector<std::string>& w) {
    if (w.size() != 2) return Fail("unit takes a name KIND-NN");
    const std::string& name = w[1];
    if (name.size() != 7 || name[4] != '-') return Fail("unit name must be KIND-NN");
    for (int i = 0; i < 4; ++i) {
      const char c = name[i];
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
        return Fail("kind characters are capital letters and digits");
      }
    }
    int64_t number;
    // Integer alone would take "+5" as a number, so both characters must be digits first.
    if (!std::isdigit(uint8_t(name[5])) || !std::isdigit(uint8_t(name[6])) ||
        !Integer(name.substr(5), 0, 99, &number)) {
      return Fail("unit number must be two digits");
    }
    if (!names_.insert(name).second) return Fail("unit " + name + " is listed twice");
    if (count_ >= kUnitTableRecords) return Fail("more than 100 units");
    unit_ = &table_->units[count_++];
    unitName_ = name;
    // The first character goes into the highest byte: "SV41" becomes 0x53563431. Capitals and
    // digits are nonzero, so a kind of 0 marks a record that was not used, which
    // AssembleMissionText relies on.
    unit_->kind = uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
                  uint32_t(uint8_t(name[2])) << 8 | uint32_t(uint8_t(name[3]));
    unit_->number = int16_t(number);
    length_ = 0;
    runTime_ = false;
    labels_.clear();
    fixups_.clear();
    return true;
  }

  // Labels are resolved before the check, because CheckUnitInstruction must see the final
  // positions and not the zeros written in their place.
  bool EndUnit() {
    for (const Fixup& f : fixups_) {
      auto it = labels_.find(f.label);
      if (it == labels_.end()) {
        lineNumber_ = f.line;
        return Fail("label '" + f.label + "' is not defined");
      }
      // The position fits a byte, since UnitLine refuses a label at or past the end of the 201
      // command bytes.
      unit_->commands[f.offset] = uint8_t(it->second);
    }
    // Walks from opcode to opcode by instruction length, so bytes written with "bytes" are read
    // and checked like assembled ones.
    for (int32_t p = 0; p < length_;) {
      if (!CheckUnitInstruction(unit_->commands, p)) {
        return Fail("unit " + unitName_ + ": instruction at position " + std::to_string(p) +
                    " is out of range");
      }
      p += UnitInstructionLength(unit_->commands[p]);
    }
    unit_ = nullptr;
    return true;
  }

  // The fixed words are tested first and everything else is taken as an instruction, so they win
  // over a mnemonic spelled the same.
  bool UnitLine(const std::vector<std::string>& w) {
    const std::string& key = w[0];
    if (key == "end") {
      if (w.size() != 1) return Fail("end takes nothing");
      return EndUnit();
    }
    if (key == "unit") return Fail("unit " + unitName_ + " has no end");
    // A label must stand alone on its line. Its value is length_, the position of the byte written
    // next.
    if (key.back() == ':' && w.size() == 1) {
      const std::string label = key.substr(0, key.size() - 1);
      if (label.empty()) return Fail("empty label");
      if (!labels_.emplace(label, length_).second) return Fail("label '" + label + "' twice");
      if (length_ >= kUnitCommandBytes) return Fail("label past the end of the program");
      return true;
    }
    if (key == "appear") {
      int64_t v;
      if (w.size() != 2 || !Integer(w[1], 0, 100, &v)) return Fail("appear takes 0..100");
      unit_->appearance = uint32_t(v);
      return true;
    }
    if (key == "flags") {
      int64_t v;
      if (w.size() != 2 || !Integer(w[1], 0, 0xFFFF, &v)) return Fail("flags takes 0..0xFFFF");
      unit_->flags = uint16_t(v);
      return true;
    }
    if (key == "wp") {
      int64_t n;
      Vector3 p;
      if (w.size() != 5 || !Integer(w[1], 0, kUnitWaypoints - 1, &n) ||
          !Coordinate(w[2], &p.x) || !Coordinate(w[3], &p.y) || !Coordinate(w[4], &p.z)) {
        return Fail("wp takes a number 0..23 and three coordinates");
      }
      unit_->waypoints[n] = p;
      return true;
    }
    // Raw bytes leave runTime_ as it is, so a start instruction may still follow them.
    if (key == "bytes") {
      if (w.size() < 2) return Fail("bytes takes at least one byte");
      for (size_t i = 1; i < w.size(); ++i) {
        int64_t v;
        if (!Integer(w[i], 0, 255, &v)) return Fail("'" + w[i] + "' is not a byte");
        if (!Emit(uint8_t(v))) return false;
      }
      return true;
    }
    return Instruction(w);
  }

  // The only place that lengthens the program, so this one bound keeps all operands inside the
  // command area.
  bool Emit(uint8_t byte) {
    if (length_ >= kUnitCommandBytes) {
      return Fail("program of " + unitName_ + " is longer than 201 bytes");
    }
    unit_->commands[length_++] = byte;
    return true;
  }

  bool EmitText(const std::string& text, int32_t width, char pad) {
    if (int32_t(text.size()) > width) {
      return Fail("'" + text + "' is longer than " + std::to_string(width) + " characters");
    }
    for (int32_t i = 0; i < width; ++i) {
      const char c = i < int32_t(text.size()) ? text[i] : pad;
      if (!Emit(uint8_t(c))) return false;
    }
    return true;
  }

  bool Operand(UnitOperand kind, const std::string& word) {
    int64_t v;
    switch (kind) {
      case UnitOperand::kNumber:
        if (!Integer(word, 0, 255, &v)) return Fail("'" + word + "' is not a number 0..255");
        return Emit(uint8_t(v));
      case UnitOperand::kWaypoint:
        if (!Integer(word, 0, kUnitWaypoints - 1, &v)) {
          return Fail("'" + word + "' is not a waypoint 0..23");
        }
        return Emit(uint8_t(v));
      case UnitOperand::kSound:
        if (!Integer(word, 0, kUnitSoundCount - 1, &v)) {
          return Fail("'" + word + "' is not a sound 0..159");
        }
        return Emit(uint8_t(v));
      // A number is tried first, then a label. A word that starts with a digit is not taken as a
      // label, so 300 is reported as a bad position and not as an undefined label.
      case UnitOperand::kPosition:
        if (Integer(word, 0, kUnitCommandBytes - 1, &v)) return Emit(uint8_t(v));
        if (std::isdigit(uint8_t(word[0]))) {
          return Fail("'" + word + "' is not a position 0..200");
        }
        // Recorded before Emit moves length_, because the offset must be that of the placeholder
        // byte.
        fixups_.push_back({lineNumber_, length_, word});
        return Emit(0);
      case UnitOperand::kLetter:
        if (word.size() != 1 || word[0] < 'A' || word[0] > 'Z') {
          return Fail("'" + word + "' is not a store letter A..Z");
        }
        return Emit(uint8_t(word[0]));
      case UnitOperand::kLoadout:
        if (word.size() != size_t(kUnitLoadoutLetters)) {
          return Fail("a loadout is ten store letters");
        }
        for (char c : word) {
          if (c < 'A' || c > 'Z') return Fail("a loadout is ten store letters A..Z");
        }
        return EmitText(word, kUnitLoadoutLetters, ' ');
      case UnitOperand::kReference:
        return EmitText(word, kUnitReferenceBytes, ' ');
      case UnitOperand::kName:
        return EmitText(word, kUnitModelNameBytes, '\0');
    }
    return Fail("unknown operand kind");
  }

  // The operand count is part of the lookup, so one word can stand for several opcodes, as with
  // "wait 5" and "wait 5 20". The scan after a failed lookup only chooses between the two
  // messages.
  bool Instruction(const std::vector<std::string>& w) {
    const int32_t operands = int32_t(w.size()) - 1;
    const UnitOpcodeInfo* info = FindUnitOpcodeByMnemonic(w[0].c_str(), operands);
    if (!info) {
      bool known = false;
      for (size_t i = 0; i < kUnitOpcodeCount; ++i) {
        if (w[0] == kUnitOpcodes[i].mnemonic) known = true;
      }
      if (known) return Fail("'" + w[0] + "' does not take " + std::to_string(operands) + " operands");
      return Fail("unknown instruction '" + w[0] + "'");
    }
    // The start instructions are read at creation up to the first run-time one; one that came
    // after it would be met at run time, where it stops the program.
    if (info->start && runTime_) {
      return Fail("'" + w[0] + "' must come before the unit's first run-time instruction");
    }
    if (!info->start) runTime_ = true;
    const int32_t start = length_;
    if (!Emit(info->opcode)) return false;
    for (int32_t k = 0; k < info->operandCount; ++k) {
      if (!Operand(info->operands[k], w[size_t(k) + 1])) return false;
    }
    // Holds the opcode table to its own length: EndUnit steps by instruction length and would lose
    // its place if the operands wrote more or fewer bytes.
    if (length_ - start != info->length) return Fail("operands do not fill the instruction");
    return true;
  }

  UnitTable* table_;
  std::string* error_;
  MissionBriefing* briefing_;
  int32_t lineNumber_ = 0;
  int32_t count_ = 0;
  // Points into the table's units; null outside a unit.
  UnitRecord* unit_ = nullptr;
  std::string unitName_;
  // Bytes written so far in this unit, and so the position of the next instruction.
  int32_t length_ = 0;
  bool runTime_ = false;  // a run-time instruction of this unit has been written
  std::map<std::string, int32_t> labels_;
  std::vector<Fixup> fixups_;
  std::set<std::string> names_;
};

}  // namespace

bool AssembleMissionText(const std::string& text, UnitTable* out, std::string* error) {
  return AssembleMissionText(text, out, error, nullptr);
}

// Replaces a null error by a local string, since the assembler writes through the pointer. The
// briefing is gathered locally and copied only on success, so a failure leaves the caller's texts
// as they were.
bool AssembleMissionText(const std::string& text, UnitTable* out, std::string* error,
                         MissionBriefing* briefing) {
  *out = UnitTable{};
  std::string scratch;
  MissionBriefing texts;
  Assembler assembler(out, error ? error : &scratch, &texts);
  if (!assembler.Run(text)) {
    *out = UnitTable{};
    return false;
  }
  // A text with no unit (empty, or only comments and the head) is no mission: a flight of it
  // would have no aircraft for the player.
  if (out->units[0].kind == 0) {
    *out = UnitTable{};
    if (error) *error = "the mission has no units";
    return false;
  }
  if (briefing) *briefing = texts;
  return true;
}

// The header starts as zeros and only the magic and the two links are set. The last store covers
// bytes 28 to 31, so the header must have at least 32 bytes.
std::vector<uint8_t> EmptyMissionDatabase() {
  std::vector<uint8_t> bytes(kDatabaseHeaderBytes, 0);
  StoreBE32(bytes.data(), kObjectDatabaseMagic);
  StoreBE32(bytes.data() + 24, kNoOffset);  // next database: set at load
  StoreBE32(bytes.data() + 28, kNoOffset);  // no first model
  return bytes;
}
