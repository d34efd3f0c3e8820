/*
 * Turns the command bytes in a unit's record into checked instructions and works out the values
 * they carry. One table gives each known opcode its word and operand kinds; the check walks those
 * kinds, and the decoder runs the check before it hands out a pointer into the record. The start
 * loop and the rejoin scan rest on that check, so a bad byte stops a program instead of sending a
 * read past its end. Apart from the opcode index, which is built once, the code keeps no state:
 * the position lives in the unit, and random values are drawn at the moment of the call.
 */
#include "sim/unit_commands.h"

#include <cstring>

#include "platform/fixed_math.h"

namespace {

using O = UnitOperand;

constexpr UnitOpcodeInfo Op0(uint8_t code, const char* word, bool start = false) {
  return {code, word, 1, start, false, 0, {}};
}
constexpr UnitOpcodeInfo Op1(uint8_t code, const char* word, O a, bool start = false) {
  return {code, word, 2, start, false, 1, {a}};
}
// Both bounds get the same operand kind, so the check tests lo and hi alike. It does not compare
// them with each other.
constexpr UnitOpcodeInfo Rnd(uint8_t code, const char* word, O a, bool start = false) {
  return {code, word, 3, start, true, 2, {a, a}};
}

}  // namespace

// The decoder takes lengths from UnitInstructionLength and start status from IsStartOpcode, not
// from these rows. A new or changed opcode must therefore be entered in those functions too, or
// operand offsets and the step to the next instruction will disagree.
const UnitOpcodeInfo kUnitOpcodes[] = {
    Op1(0x0c, "class", O::kNumber, true),
    Op1(0x0d, "side", O::kNumber, true),
    {0x0e, "loadout", 11, true, false, 1, {O::kLoadout}},
    Op1(0x0f, "skill", O::kNumber, true),
    Rnd(0x10, "skill", O::kNumber, true),
    Op1(0x11, "startwp", O::kWaypoint, true),
    Rnd(0x12, "startwp", O::kWaypoint, true),
    Op1(0x13, "airstart", O::kNumber, true),
    Rnd(0x14, "airstart", O::kNumber, true),
    Op1(0x15, "startheading", O::kNumber, true),
    Rnd(0x16, "startheading", O::kNumber, true),
    Op1(0x17, "worth", O::kNumber, true),
    Op1(0x18, "cost", O::kNumber, true),
    Op1(0x19, "taxi", O::kWaypoint),
    Op0(0x1a, "takeoff"),
    Op1(0x1c, "flyto", O::kWaypoint),
    Rnd(0x1d, "flyto", O::kWaypoint),
    Op1(0x1e, "heading", O::kNumber),
    Rnd(0x1f, "heading", O::kNumber),
    Op1(0x20, "altitude", O::kNumber),
    Rnd(0x21, "altitude", O::kNumber),
    Op1(0x22, "speedpct", O::kNumber),
    Op1(0x23, "nop", O::kNumber),
    Op0(0x24, "land"),
    Op1(0x25, "brake", O::kNumber),
    Op1(0x26, "hook", O::kNumber),
    Op1(0x27, "radar", O::kNumber),
    Op1(0x28, "select", O::kLetter),
    Op1(0x29, "fire", O::kNumber),
    Op1(0x2a, "destruct", O::kNumber),
    Op0(0x2b, "waittarget"),
    Op0(0x2c, "waitstop"),
    Op1(0x2d, "waitwp", O::kNumber),
    Op1(0x2e, "waitalt", O::kNumber),
    Op1(0x2f, "wait", O::kNumber),
    Rnd(0x30, "wait", O::kNumber),
    Op1(0x31, "waitmin", O::kNumber),
    Rnd(0x32, "waitmin", O::kNumber),
    {0x34, "waitunit", 9, false, false, 2, {O::kNumber, O::kReference}},
    Op0(0x35, "waitkilled"),
    Op0(0x36, "waitdamage"),
    {0x37, "waitinside", 17, false, false, 2, {O::kName, O::kName}},
    Op0(0x38, "claimbase"),
    Op1(0x39, "sound", O::kSound),
    Op1(0x3a, "goto", O::kPosition),
    Op1(0x3b, "reset", O::kPosition),
    Op1(0x3c, "success", O::kNumber),
    Op1(0x3d, "failure", O::kNumber),
    Op1(0x3e, "setskill", O::kNumber),
    {0x3f, "setwp", 12, true, false, 4, {O::kWaypoint, O::kNumber, O::kNumber, O::kName}},
    Op1(0x40, "taxiroute", O::kNumber),
    Op1(0x41, "taxihold", O::kNumber),
    Op1(0x42, "pattern", O::kNumber),
    Op1(0x43, "patternhold", O::kNumber),
    Op1(0x44, "speed", O::kNumber),
    Rnd(0x45, "speed", O::kNumber),
    Op1(0x46, "attack", O::kNumber),
};
const size_t kUnitOpcodeCount = sizeof(kUnitOpcodes) / sizeof(kUnitOpcodes[0]);

// One plus the widths of a row's operands must equal the instruction's length: for 0x3f that is 1
// + 1 + 1 + 1 + 8 = 12.
int32_t UnitOperandWidth(UnitOperand kind) {
  switch (kind) {
    case UnitOperand::kLoadout: return kUnitLoadoutLetters;
    case UnitOperand::kReference: return kUnitReferenceBytes;
    case UnitOperand::kName: return kUnitModelNameBytes;
    default: return 1;
  }
}

const UnitOpcodeInfo* FindUnitOpcode(uint8_t opcode) {
  // Every unit decodes its next instruction every step: the table's first row of each opcode,
  // found once.
  struct ByOpcode {
    // Opcodes without a row stay null, which callers read as "no meaning". With 256 entries, no
    // opcode byte can index outside the array.
    const UnitOpcodeInfo* rows[256] = {};
    ByOpcode() {
      // Runs from the last row to the first, so if an opcode were listed twice the earlier row
      // would overwrite the later one.
      for (size_t i = kUnitOpcodeCount; i-- > 0;) rows[kUnitOpcodes[i].opcode] = &kUnitOpcodes[i];
    }
  };
  static const ByOpcode byOpcode;
  return byOpcode.rows[opcode];
}

// A text operand counts as one whatever its width: "loadout" is found with 1 and "setwp" with 4.
const UnitOpcodeInfo* FindUnitOpcodeByMnemonic(const char* mnemonic, int32_t operandCount) {
  if (mnemonic == nullptr) return nullptr;
  for (size_t i = 0; i < kUnitOpcodeCount; ++i) {
    if (kUnitOpcodes[i].operandCount == operandCount &&
        std::strcmp(kUnitOpcodes[i].mnemonic, mnemonic) == 0) {
      return &kUnitOpcodes[i];
    }
  }
  return nullptr;
}

// Defined for all 256 byte values, so a walk can always move on. The zero byte counts as 2 like
// other unnamed opcodes.
int32_t UnitInstructionLength(uint8_t opcode) {
  switch (opcode) {
    case 0x1a: case 0x24: case 0x2b: case 0x2c: case 0x35: case 0x36: case 0x38:
      return 1;
    case 0x10: case 0x12: case 0x14: case 0x16: case 0x1d: case 0x1f: case 0x21: case 0x30:
    case 0x32: case 0x45:
      return 3;
    case 0x34: return 9;
    case 0x0e: return 11;
    case 0x3f: return 12;
    case 0x37: return 17;
    default: return 2;
  }
}

bool IsStartOpcode(uint8_t opcode) {
  return (opcode >= 0x0c && opcode <= 0x18) || opcode == 0x3f;
}

// The order matters: the position is tested before the opcode is read, and the whole length before
// any operand is.
bool CheckUnitInstruction(const uint8_t* commands, int32_t position) {
  if (position < 0 || position >= kUnitCommandBytes) return false;
  const uint8_t opcode = commands[position];
  const int32_t length = UnitInstructionLength(opcode);
  if (position + length > kUnitCommandBytes) return false;
  const UnitOpcodeInfo* info = FindUnitOpcode(opcode);
  if (info == nullptr) return true;
  int32_t offset = position + 1;
  for (int32_t k = 0; k < info->operandCount; ++k) {
    const UnitOperand kind = info->operands[k];
    // For the text kinds this is just the first character, which the default case leaves
    // unexamined.
    const uint8_t value = commands[offset];
    switch (kind) {
      case UnitOperand::kWaypoint:
        if (value >= kUnitWaypoints) return false;
        break;
      case UnitOperand::kSound:
        if (value >= kUnitSoundCount) return false;
        break;
      case UnitOperand::kPosition:
        // This tests the range alone; whether an instruction begins at that position is not looked
        // at.
        if (value >= kUnitCommandBytes) return false;
        break;
      case UnitOperand::kLetter:
        if (value < 'A' || value > 'Z') return false;
        break;
      default:
        break;
    }
    offset += UnitOperandWidth(kind);
  }
  return true;
}

// On failure the cleared result has null operands and length 0, which makes DrawUnitOperand return
// 0 and CopyUnitTextOperand return an empty string.
bool DecodeUnitInstruction(const UnitRecord& unit, UnitInstruction* out) {
  std::memset(out, 0, sizeof(*out));
  const int32_t position = unit.commandPosition;
  if (!CheckUnitInstruction(unit.commands, position)) return false;
  out->opcode = unit.commands[position];
  out->position = uint8_t(position);
  out->length = UnitInstructionLength(out->opcode);
  out->info = FindUnitOpcode(out->opcode);
  // Points into the unit's own record, so it is valid only as long as the record and shows later
  // changes to the bytes. For a one-byte instruction it already points past the end of that
  // instruction.
  out->operands = &unit.commands[position + 1];
  return true;
}

int32_t DrawUnitOperand(const UnitInstruction& instruction) {
  // The length test keeps an opcode without operands, such as 0x1a, from returning the next
  // instruction's opcode as its value.
  if (instruction.operands == nullptr || instruction.length < 2) return 0;
  if (instruction.info != nullptr && instruction.info->random) {
    return SimRandomInRange(instruction.operands[0], instruction.operands[1]);
  }
  return instruction.operands[0];
}

// The offset counts from the first operand byte, not from the opcode. The name of 0x3f has offset
// 3 and width 8, and 1 + 3 + 8 = 12 just fits its length.
void CopyUnitTextOperand(const UnitInstruction& instruction, int32_t offset, int32_t width,
                         char* out) {
  // The instruction was checked to lie inside the record, so offset + width stays inside it when
  // the caller names an operand of the instruction's own layout.
  if (instruction.operands == nullptr || offset < 0 || width < 0 ||
      1 + offset + width > instruction.length) {
    out[0] = '\0';
    return;
  }
  std::memcpy(out, instruction.operands + offset, size_t(width));
  out[width] = '\0';
}

int32_t DrawStartValue(const StartInstruction& start) {
  return start.random ? SimRandomInRange(start.lo, start.hi) : start.n;
}

bool RunStartOpcodes(UnitRecord* unit, StartOpcodeSink sink, void* context) {
  // Each start instruction is at least 2 bytes long, so this ends within the record; the bound
  // makes that plain.
  for (int32_t guard = 0; guard < kUnitCommandBytes; ++guard) {
    UnitInstruction instruction;
    // An instruction that fails the check ends the start phase normally; creation fails only when
    // the sink says so.
    if (!DecodeUnitInstruction(*unit, &instruction)) return true;
    if (!IsStartOpcode(instruction.opcode)) return true;

    StartInstruction start;
    std::memset(&start, 0, sizeof(start));
    start.opcode = instruction.opcode;
    // The row cannot be null here, because each opcode that IsStartOpcode accepts has one in the
    // table.
    start.random = instruction.info->random;
    // Each random start form directly follows its fixed form, so 0x12 is reported as 0x11 and a
    // sink needs one case for both.
    start.fixedOpcode = start.random ? uint8_t(instruction.opcode - 1) : instruction.opcode;
    switch (instruction.opcode) {
      case 0x0e:
        CopyUnitTextOperand(instruction, 0, kUnitLoadoutLetters, start.letters);
        break;
      case 0x3f:
        start.waypoint = instruction.operands[0];
        start.vertex = instruction.operands[1];
        start.group = instruction.operands[2];
        CopyUnitTextOperand(instruction, 3, kUnitModelNameBytes, start.modelName);
        break;
      default:
        if (start.random) {
          start.lo = instruction.operands[0];
          start.hi = instruction.operands[1];
        } else {
          start.n = instruction.operands[0];
        }
        break;
    }
    // The position still stands on this instruction while the sink runs, which is why kEnd and
    // kFailed leave it there.
    const StartResult result =
        sink != nullptr ? sink(context, unit, start) : StartResult::kApplied;
    if (result == StartResult::kEnd) return true;
    if (result == StartResult::kFailed) return false;
    if (start.fixedOpcode == 0x0d) {
      unit->flags = uint16_t(unit->flags | (start.n == 0 ? kUnitEnemy : kUnitFriendly));
    }
    // A checked instruction ends at 201 at the latest, which still fits the byte; the next decode
    // then rejects that position and the loop ends.
    unit->commandPosition = uint8_t(unit->commandPosition + instruction.length);
  }
  return true;
}

// A thousand feet is 120000 height units. So 5 gives 600000, 100 gives 18000 above the terrain,
// and 103 gives 3 x 120000 = 360000 above the terrain.
AirborneStart DecodeAirborneStart(int32_t n) {
  AirborneStart start{};
  start.heldAltitude = n * 120000;
  if (n <= 0) {
    start.height = 30000;
  } else if (n < 100) {
    start.height = n * 120000;
  } else if (n == 100) {
    start.height = 18000;
    start.aboveTerrain = true;
  } else {
    start.height = (n - 100) * 120000;
    start.aboveTerrain = true;
  }
  return start;
}

// Ten degrees are about 1820 of the 65536 units in a circle. 36 gives 65520, just short of a full
// turn, and 37 wraps to 1804.
uint16_t CommandHeading(int32_t n) { return uint16_t(uint32_t(n) * 1820u); }

// Draws in tenths of a thousand feet: 5 and 6 draw from 50 to 60, giving 600000 to 720000 in steps
// of 12000.
int32_t DrawHeldAltitude(int32_t lo, int32_t hi) {
  return int32_t(SimRandomInRange(lo * 10, hi * 10)) * 12000;
}

// RollAppearance adds these points for a record it drops. At most one of the two is nonzero, since
// a single opcode is looked at.
void DroppedUnitScore(const UnitRecord& unit, int32_t* successPoints, int32_t* failurePoints) {
  *successPoints = 0;
  *failurePoints = 0;
  // Only the first instruction of the program counts, wherever the position stands.
  if (!CheckUnitInstruction(unit.commands, 0)) return;
  if (unit.commands[0] == 0x17) *successPoints = unit.commands[1];
  if (unit.commands[0] == 0x18) *failurePoints = unit.commands[1];
}

// Needs seven readable bytes. The cleared result has the same form value as kUnit, so callers must
// go by the return value.
bool DecodeUnitReference(const uint8_t* bytes, UnitReference* out) {
  *out = UnitReference{};
  auto isPad = [](uint8_t c) { return c == ' ' || c == '\0'; };
  auto isPadFrom = [&](int32_t from) {
    for (int32_t i = from; i < kUnitReferenceBytes; ++i) {
      if (!isPad(bytes[i])) return false;
    }
    return true;
  };
  // The word must be followed by padding alone. "FRND-03" falls through and is read as number 3 of
  // kind FRND.
  if (std::memcmp(bytes, "FRND", 4) == 0 && isPadFrom(4)) {
    out->form = UnitReference::Form::kAnyFriendly;
    return true;
  }
  if (std::memcmp(bytes, "ENMY", 4) == 0 && isPadFrom(4)) {
    out->form = UnitReference::Form::kAnyEnemy;
    return true;
  }
  // A kind code is four printable characters; the name then has its fixed shape.
  for (int32_t i = 0; i < 4; ++i) {
    if (bytes[i] <= ' ' || bytes[i] > '~') return false;
  }
  if (bytes[4] != '-') return false;
  // The first character goes in the top byte, as in ParseUnitName, so the value can be compared
  // with a record's kind.
  const uint32_t kind = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
                        uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
  // Both digits must be question marks; a mix such as "?3" fails the digit test below.
  if (bytes[5] == '?' && bytes[6] == '?') {
    out->form = UnitReference::Form::kAnyOfKind;
    out->kind = kind;
    return true;
  }
  auto isDigit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  if (!isDigit(bytes[5]) || !isDigit(bytes[6])) return false;
  out->form = UnitReference::Form::kUnit;
  out->kind = kind;
  out->number = int16_t((bytes[5] - '0') * 10 + (bytes[6] - '0'));
  return true;
}

// Goes through two steps: p names an instruction, and the byte after its opcode is the answer.
// With p = 20 and 40 in byte 21 the result is 40. The opcode at p is not examined.
int32_t UnitResetTarget(const uint8_t* commands, int32_t p) {
  if (p < 0 || p + 1 >= kUnitCommandBytes) return -1;
  const int32_t target = commands[p + 1];
  return target < kUnitCommandBytes ? target : -1;
}

// Example: flyto at 0, wait at 2, flyto at 4, land at 6. From position 2 the walk meets the flyto
// at 4 and then the land, so 2 is saved and the unit continues at 4. The saved position is written
// only on success.
int16_t RejoinCommandList(UnitRecord* unit, int16_t* savedPosition) {
  const int32_t start = unit->commandPosition;
  if (start >= kUnitCommandBytes) return 0;
  const uint8_t current = unit->commands[start];
  if (current == 0 || current == 0x24) return 0;

  // One full pass: every position is visited at most once, so a loop of gotos ends the walk.
  bool visited[kUnitCommandBytes] = {};
  int32_t lastWaypoint = -1;
  int32_t position = start;
  while (position >= 0 && position < kUnitCommandBytes && !visited[position]) {
    visited[position] = true;
    // Must come before the opcode is used: it guarantees that a goto's operand lies inside the
    // record and names a position in range.
    if (!CheckUnitInstruction(unit->commands, position)) return 0;
    const uint8_t opcode = unit->commands[position];
    if (opcode == 0 || opcode == 0x24) {
      if (lastWaypoint < 0) return 0;
      *savedPosition = int16_t(start);
      unit->commandPosition = uint8_t(lastWaypoint);
      return 1;
    }
    // The random form 0x1d is not remembered, so a program whose remaining waypoints all use it is
    // refused.
    if (opcode == 0x1c) lastWaypoint = position;
    if (opcode == 0x3a) {
      position = unit->commands[position + 1];
    } else {
      position += UnitInstructionLength(opcode);
    }
  }
  // Reached when the walk comes back to a visited position or runs off the end. It refuses even if
  // a flyto was seen, and the unit is left unchanged.
  return 0;
}
