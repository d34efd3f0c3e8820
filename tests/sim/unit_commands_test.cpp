/*
 * Pins down the byte format of unit programs: how long each instruction is, which operands are
 * acceptable, and how the walks over a program move and stop. Each case writes raw bytes into a
 * unit's command array, sets commandPosition as the cursor, runs one decoder or walk, then checks
 * the result together with where the cursor ended. Instruction length underlies everything,
 * because a wrong length makes a walk read operands as opcodes. Random operands advance the global
 * gRandomSeed, so several tests compare the seed before and after a call to show whether a draw
 * took place.
 */
#include "sim/unit_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/fixed_math.h"

namespace {

// A unit whose program is `bytes` (the rest zero), at `position`.
UnitRecord Program(std::initializer_list<int> bytes, int position = 0) {
  // The zeroed remainder matters: 0x00 has no row in the opcode table, so a walk that runs past
  // the given bytes ends there.
  UnitRecord unit{};
  int i = 0;
  for (int b : bytes) unit.commands[i++] = uint8_t(b);
  // The cursor is one byte, so a test can place it as far as 255, beyond the 201 bytes of the
  // program.
  unit.commandPosition = uint8_t(position);
  return unit;
}

// Overwrites part of a program in place and leaves commandPosition alone. Nothing is
// bounds-checked, so a caller keeps at plus the byte count within kUnitCommandBytes.
void Put(UnitRecord* unit, int at, std::initializer_list<int> bytes) {
  for (int b : bytes) unit->commands[at++] = uint8_t(b);
}

TEST(UnitCommands, InstructionLengths) {
  struct Case {
    uint8_t opcode;
    int32_t length;
  };
  // Opcodes that have no meaning still report two bytes, so a length by itself does not show that
  // an opcode exists; FindUnitOpcode does.
  const Case cases[] = {
      {0x1a, 1}, {0x24, 1}, {0x2b, 1}, {0x2c, 1}, {0x35, 1}, {0x36, 1}, {0x38, 1},
      {0x10, 3}, {0x12, 3}, {0x14, 3}, {0x16, 3}, {0x1d, 3}, {0x1f, 3}, {0x21, 3},
      {0x30, 3}, {0x32, 3}, {0x45, 3},
      {0x34, 9}, {0x0e, 11}, {0x3f, 12}, {0x37, 17},
      // Fixed forms, the two-byte start and jump opcodes, and opcodes without a meaning.
      {0x0c, 2}, {0x0d, 2}, {0x0f, 2}, {0x11, 2}, {0x1c, 2}, {0x2f, 2}, {0x3a, 2}, {0x3b, 2},
      {0x44, 2}, {0x00, 2}, {0x0b, 2}, {0x1b, 2}, {0x33, 2}, {0x47, 2}, {0xff, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnitInstructionLength(c.opcode), c.length) << "opcode " << int(c.opcode);
  }
}

// The opcode table is what the mission assembler and the executors read: its operand layout has
// to fill exactly the length that the program walk uses, and a random form has to follow its
// fixed form under the same word.
TEST(UnitCommands, OpcodeTableAgreesWithLengths) {
  std::set<uint8_t> seen;
  for (size_t i = 0; i < kUnitOpcodeCount; ++i) {
    const UnitOpcodeInfo& row = kUnitOpcodes[i];
    SCOPED_TRACE(row.mnemonic);
    // insert reports false for a value already in the set, so two rows with the same opcode fail
    // here.
    EXPECT_TRUE(seen.insert(row.opcode).second);
    // The count starts at 1 for the opcode byte itself; a 17-byte instruction such as 0x37
    // therefore needs operands that add up to 16.
    int32_t width = 1;
    for (int k = 0; k < row.operandCount; ++k) width += UnitOperandWidth(row.operands[k]);
    EXPECT_EQ(width, row.length);
    EXPECT_EQ(row.length, UnitInstructionLength(row.opcode));
    EXPECT_EQ(row.start, IsStartOpcode(row.opcode));
    EXPECT_EQ(FindUnitOpcode(row.opcode), &row);
    // A random form sits one opcode above its fixed form, as 0x30 does above 0x2f, and takes two
    // bounds of the same operand type where the fixed form takes one value.
    if (row.random) {
      const UnitOpcodeInfo* fixed = FindUnitOpcode(uint8_t(row.opcode - 1));
      ASSERT_NE(fixed, nullptr);
      EXPECT_STREQ(fixed->mnemonic, row.mnemonic);
      EXPECT_EQ(fixed->operandCount, 1);
      EXPECT_EQ(fixed->operands[0], row.operands[0]);
    }
    // Both forms share a mnemonic, so the operand count has to be part of the lookup: "wait" with
    // one operand is 0x2f, with two it is 0x30.
    EXPECT_EQ(FindUnitOpcodeByMnemonic(row.mnemonic, row.operandCount), &row);
  }
  for (uint8_t stop : {0x00, 0x0b, 0x1b, 0x33, 0x47, 0xff}) {
    EXPECT_EQ(FindUnitOpcode(stop), nullptr) << int(stop);
  }
  EXPECT_EQ(FindUnitOpcodeByMnemonic("wait", 1)->opcode, 0x2f);
  EXPECT_EQ(FindUnitOpcodeByMnemonic("wait", 2)->opcode, 0x30);
  EXPECT_EQ(FindUnitOpcodeByMnemonic("wait", 3), nullptr);
  EXPECT_EQ(FindUnitOpcodeByMnemonic(nullptr, 1), nullptr);
}

// Operands that index something are checked before anything uses them, and an instruction must
// lie wholly inside the 201 command bytes; an unsound instruction decodes as a stop.
TEST(UnitCommands, CheckedOperands) {
  struct Case {
    const char* what;
    int at;
    std::vector<int> bytes;
    bool sound;
  };
  // The end cases turn on position plus length being at most 201: 184 + 17 = 201 fits, 185 + 17 =
  // 202 does not. A stop opcode counts as two bytes, so 199 is its last sound position.
  const Case cases[] = {
      {"last waypoint", 0, {0x1c, 23}, true},
      {"waypoint 24", 0, {0x1c, 24}, false},
      {"taxi waypoint 255", 0, {0x19, 255}, false},
      {"random waypoint, high bound out", 0, {0x1d, 3, 24}, false},
      {"random waypoint, low bound out", 0, {0x1d, 200, 3}, false},
      {"random waypoints in either order", 0, {0x1d, 9, 2}, true},
      {"start waypoint 24", 0, {0x11, 24}, false},
      {"vertex waypoint 24", 0, {0x3f, 24, 1, 2, 'B', 'A', 'S', 'E', 0, 0, 0, 0}, false},
      {"vertex waypoint 23", 0, {0x3f, 23, 1, 2, 'B', 'A', 'S', 'E', 0, 0, 0, 0}, true},
      {"sound 159", 0, {0x39, 159}, true},
      {"sound 160", 0, {0x39, 160}, false},
      {"goto 200", 0, {0x3a, 200}, true},
      {"goto 201", 0, {0x3a, 201}, false},
      {"reset 255", 0, {0x3b, 255}, false},
      {"store letter Z", 0, {0x28, 'Z'}, true},
      {"store letter z", 0, {0x28, 'z'}, false},
      {"store letter 0", 0, {0x28, 0}, false},
      {"numbers are any byte", 0, {0x2f, 255}, true},
      {"17 bytes ending at the last byte", 184, {0x37}, true},
      {"17 bytes past the end", 185, {0x37}, false},
      {"operand past the end", 200, {0x1c}, false},
      {"one-byte opcode at the last byte", 200, {0x24}, true},
      {"stop opcode at the last byte", 199, {0x00}, true},
      {"unknown opcode past the end", 200, {0x47}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitRecord unit{};
    int at = c.at;
    for (int b : c.bytes) unit.commands[at++] = uint8_t(b);
    // The check takes an explicit offset while the decoder reads commandPosition; both must give
    // the same verdict for the same bytes.
    EXPECT_EQ(CheckUnitInstruction(unit.commands, c.at), c.sound);
    unit.commandPosition = uint8_t(c.at);
    UnitInstruction instruction;
    EXPECT_EQ(DecodeUnitInstruction(unit, &instruction), c.sound);
    if (c.sound) {
      EXPECT_EQ(instruction.opcode, unit.commands[c.at]);
      EXPECT_EQ(instruction.length, UnitInstructionLength(instruction.opcode));
      // The operands point into the unit's own command array and are not a copy, so a decoded
      // instruction must not outlive its unit. For a one-byte opcode at byte 200 this is the
      // address just past the array, which may be compared but not read.
      EXPECT_EQ(instruction.operands, &unit.commands[c.at + 1]);
    } else {
      // A refused decode leaves both pointers null, so a caller has to test the return value
      // before touching either.
      EXPECT_EQ(instruction.info, nullptr);
      EXPECT_EQ(instruction.operands, nullptr);
    }
  }
  // Positions are bytes: every value from 201 up lies outside the program.
  for (int position : {201, 210, 255}) {
    UnitRecord unit{};
    unit.commandPosition = uint8_t(position);
    UnitInstruction instruction;
    EXPECT_FALSE(DecodeUnitInstruction(unit, &instruction)) << position;
    EXPECT_FALSE(CheckUnitInstruction(unit.commands, position));
  }
  EXPECT_FALSE(CheckUnitInstruction(Program({0x1c, 1}).commands, -1));
}

TEST(UnitCommands, FixedAndRandomOperandForms) {
  struct Case {
    std::vector<int> bytes;
    int lo, hi;  // the fixed form: lo == hi == n
  };
  // The bounds of a random form may come in either order: 8 3 draws from 3 to 8, just as 3 8 does.
  // Equal bounds are allowed and give that one value.
  const Case cases[] = {
      {{0x2f, 7}, 7, 7},       {{0x30, 3, 8}, 3, 8},    {{0x30, 8, 3}, 3, 8},
      {{0x1d, 5, 5}, 5, 5},    {{0x45, 0, 255}, 0, 255}, {{0x20, 255}, 255, 255},
      {{0x1c, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes[0]);
    UnitRecord unit{};
    for (size_t i = 0; i < c.bytes.size(); ++i) unit.commands[i] = uint8_t(c.bytes[i]);
    UnitInstruction instruction;
    ASSERT_TRUE(DecodeUnitInstruction(unit, &instruction));
    // In this table the byte count tells the forms apart: opcode plus two bounds is random, opcode
    // plus one value is fixed.
    const bool random = c.bytes.size() == 3;
    ASSERT_EQ(instruction.info->random, random);
    std::set<int32_t> values;
    for (int draw = 0; draw < 400; ++draw) {
      // The seed has to move for a random form even when its bounds are equal, as in 5 5. Skipping
      // that draw would shift the later random choices of a replay.
      const uint32_t before = gRandomSeed;
      const int32_t value = DrawUnitOperand(instruction);
      EXPECT_GE(value, c.lo);
      EXPECT_LE(value, c.hi);
      // Only the random form draws; a replay with the same seed repeats the choice.
      EXPECT_EQ(gRandomSeed != before, random);
      if (random) {
        const uint32_t after = gRandomSeed;
        // Winding the seed back and drawing again must give the same value and leave the seed
        // where the first draw left it, so the loop carries on to fresh values.
        gRandomSeed = before;
        EXPECT_EQ(DrawUnitOperand(instruction), value);
        EXPECT_EQ(gRandomSeed, after);
      }
      values.insert(value);
    }
    // Both bounds are included.
    if (c.hi - c.lo < 10) {
      EXPECT_EQ(*values.begin(), c.lo);
      EXPECT_EQ(*values.rbegin(), c.hi);
    }
  }
}

TEST(UnitCommands, HeightsAndHeadings) {
  struct Airborne {
    int32_t n, height;
    bool aboveTerrain;
  };
  // From 1 to 99 the height is n x 120000. From 100 up it is measured above the terrain as (n -
  // 100) x 120000, so 255 gives 155 x 120000 = 18600000. The two zero points, 0 and 100, have
  // heights of their own instead of 0.
  const Airborne starts[] = {
      {0, 30000, false},  {1, 120000, false},  {7, 840000, false}, {99, 11880000, false},
      {100, 18000, true}, {101, 120000, true}, {255, 18600000, true},
  };
  for (const Airborne& s : starts) {
    const AirborneStart start = DecodeAirborneStart(s.n);
    EXPECT_EQ(start.height, s.height) << s.n;
    EXPECT_EQ(start.aboveTerrain, s.aboveTerrain) << s.n;
    // The held altitude does not follow the split at 100: it stays n x 120000, so 101 starts at
    // 120000 above the terrain but holds 12120000.
    EXPECT_EQ(start.heldAltitude, s.n * 120000) << s.n;
  }
  EXPECT_EQ(CommandHeading(0), 0);
  EXPECT_EQ(CommandHeading(9), 16380);
  EXPECT_EQ(CommandHeading(36), 65520);
  // Headings are n x 1820 in 16 bits: 36 gives 65520, just short of 65536, and 37 x 1820 = 67340
  // wraps round to 1804.
  EXPECT_EQ(CommandHeading(37), uint16_t(37 * 1820));

  // 0x21 1 3 draws among 10..30 thousand feet: 120000 to 360000 in steps of 12000.
  std::set<int32_t> held;
  for (int i = 0; i < 2000; ++i) {
    const int32_t h = DrawHeldAltitude(1, 3);
    ASSERT_GE(h, 120000);
    ASSERT_LE(h, 360000);
    ASSERT_EQ(h % 12000, 0);
    held.insert(h);
  }
  // Both ends count: (360000 - 120000) / 12000 + 1 = 21 different altitudes, and 2000 draws are
  // ample to meet each of them.
  EXPECT_EQ(held.size(), 21u);
}

// Records what a family's create handler is handed, and answers with a chosen verdict.
struct StartLog {
  std::vector<StartInstruction> seen;
  // Zero serves as "not set" for both verdict fields, since 0x00 is no opcode of the table.
  uint8_t endAt = 0;   // opcode answered with kEnd
  uint8_t failAt = 0;  // opcode answered with kFailed
  std::vector<int32_t> drawn;
};

// The order of the checks decides what is logged: an instruction answered with kEnd is neither
// recorded nor drawn, while one answered with kFailed is recorded but not drawn.
StartResult LogStart(void* context, UnitRecord*, const StartInstruction& start) {
  auto* log = static_cast<StartLog*>(context);
  if (start.opcode == log->endAt) return StartResult::kEnd;
  log->seen.push_back(start);
  if (start.opcode == log->failAt) return StartResult::kFailed;
  // The loadout (0x0e) carries letters and 0x3f a waypoint, vertex, group and name, so neither has
  // a single value to draw.
  if (start.opcode != 0x0e && start.opcode != 0x3f) log->drawn.push_back(DrawStartValue(start));
  return StartResult::kApplied;
}

// The program a player's template starts with: class, side, skill, start waypoint, airborne,
// loadout, then the first run-time instruction.
UnitRecord TemplateStart() {
  // The offsets matter to the tests: five two-byte instructions fill bytes 0 to 9, with 0x13 at 8,
  // the 11-byte loadout starts at 10, and 0x22 follows at 21.
  return Program({0x0c, 21, 0x0d, 1, 0x0f, 5, 0x11, 0, 0x13, 7, 0x0e, 'B', 'C', 'A', 'A', 'A',
                  'U', 'A', 'A', 'C', 'B', 0x22, 90, 0x27, 1});
}

TEST(UnitCommands, StartOpcodesRunUpToTheFirstRunTimeInstruction) {
  UnitRecord unit = TemplateStart();
  StartLog log;
  ASSERT_TRUE(RunStartOpcodes(&unit, LogStart, &log));
  EXPECT_EQ(unit.commandPosition, 21);  // on 0x22
  ASSERT_EQ(log.seen.size(), 6u);
  EXPECT_EQ(log.seen[0].fixedOpcode, 0x0c);
  EXPECT_EQ(log.seen[0].n, 21);
  EXPECT_EQ(log.seen[4].n, 7);
  EXPECT_STREQ(log.seen[5].letters, "BCAAAUAACB");
  EXPECT_EQ(log.drawn, (std::vector<int32_t>{21, 1, 5, 0, 7}));
  // LogStart ignores the unit it is handed, so the side flag here was set by RunStartOpcodes
  // itself.
  EXPECT_EQ(unit.flags, kUnitFriendly);
}

TEST(UnitCommands, StartOpcodeForms) {
  // Side: 0 is the enemy, any other value friendly.
  UnitRecord enemy = Program({0x0d, 0});
  // The handler may be null: the side is still applied and the cursor still moves past the
  // instruction.
  ASSERT_TRUE(RunStartOpcodes(&enemy, nullptr, nullptr));
  EXPECT_EQ(enemy.flags, kUnitEnemy);
  EXPECT_EQ(enemy.commandPosition, 2);
  UnitRecord friendly = Program({0x0d, 200});
  ASSERT_TRUE(RunStartOpcodes(&friendly, nullptr, nullptr));
  EXPECT_EQ(friendly.flags, kUnitFriendly);

  // A random form reaches the family as lo hi under its fixed opcode; its value is drawn only
  // when the family asks.
  UnitRecord random = Program({0x10, 4, 1, 0x16, 3, 3, 0x3f, 5, 7, 9, 'H', 'A', 'N', 'G', 'A',
                               'R', '0', '1', 0x1a});
  StartLog log;
  ASSERT_TRUE(RunStartOpcodes(&random, LogStart, &log));
  // 3 + 3 + 12 bytes of start instructions put the cursor on 0x1a at byte 18.
  EXPECT_EQ(random.commandPosition, 18);
  ASSERT_EQ(log.seen.size(), 3u);
  EXPECT_EQ(log.seen[0].opcode, 0x10);
  EXPECT_EQ(log.seen[0].fixedOpcode, 0x0f);
  EXPECT_TRUE(log.seen[0].random);
  // The handler sees the bounds in program order, 4 then 1, and not sorted; code that reads lo and
  // hi directly must not assume lo <= hi.
  EXPECT_EQ(log.seen[0].lo, 4);
  EXPECT_EQ(log.seen[0].hi, 1);
  EXPECT_GE(log.drawn[0], 1);
  EXPECT_LE(log.drawn[0], 4);
  EXPECT_EQ(log.drawn[1], 3);
  EXPECT_EQ(log.seen[2].waypoint, 5);
  EXPECT_EQ(log.seen[2].vertex, 7);
  EXPECT_EQ(log.seen[2].group, 9);
  EXPECT_STREQ(log.seen[2].modelName, "HANGAR01");  // eight bytes, no terminator in the program
  // Ending at 0x10 returns before the handler draws, so an unchanged seed shows that
  // RunStartOpcodes draws nothing on its own.
  const uint32_t seed = gRandomSeed;
  StartLog skipping;
  skipping.endAt = 0x10;
  UnitRecord skipped = Program({0x10, 4, 1});
  ASSERT_TRUE(RunStartOpcodes(&skipped, LogStart, &skipping));
  EXPECT_EQ(gRandomSeed, seed);
}

TEST(UnitCommands, StartEndsWhereTheFamilyOrTheProgramSaysSo) {
  struct Case {
    const char* what;
    UnitRecord unit;
    uint8_t endAt, failAt;
    bool result;
    int position;
  };
  UnitRecord cut = Program({});
  // The instruction at byte 0 is sound but must not run, because the walk begins at
  // commandPosition and not at the start of the array.
  Put(&cut, 0, {0x0f, 2});
  Put(&cut, 191, {0x0e});  // ten letters do not fit after byte 191
  cut.commandPosition = 191;
  // Only a kFailed answer makes the result false. A family's kEnd, a run-time opcode, an unsound
  // instruction and a cursor outside the program all count as a normal end. In each case the
  // cursor stays on the instruction that stopped the walk, so the failing loadout leaves it at 10.
  const Case cases[] = {
      {"all zeros", Program({}), 0, 0, true, 0},
      {"a family without airborne starts", TemplateStart(), 0x13, 0, true, 8},
      {"a failing loadout", TemplateStart(), 0, 0x0e, false, 10},
      {"a run-time opcode first", Program({0x1c, 1, 0x0f, 3}), 0, 0, true, 0},
      {"a start opcode after a run-time one", Program({0x0f, 3, 0x1a, 0x0f, 4}), 0, 0, true, 2},
      {"an unsound start instruction", Program({0x0f, 1, 0x11, 30, 0x0f, 2}), 0, 0, true, 2},
      {"an instruction cut by the end", cut, 0, 0, true, 191},
      {"a position outside the program", Program({0x0f, 1}, 230), 0, 0, true, 230},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitRecord unit = c.unit;
    StartLog log;
    log.endAt = c.endAt;
    log.failAt = c.failAt;
    EXPECT_EQ(RunStartOpcodes(&unit, LogStart, &log), c.result);
    EXPECT_EQ(unit.commandPosition, c.position);
  }
}

TEST(UnitCommands, DroppedUnitScoresItsFirstInstruction) {
  struct Case {
    UnitRecord unit;
    int32_t success, failure;
  };
  // The score is read from byte 0 whatever the cursor says, hence the case with position 2, and a
  // score placed behind another instruction counts for nothing.
  const Case cases[] = {
      {Program({0x17, 30}), 30, 0},
      {Program({0x18, 40}), 0, 40},
      {Program({0x17, 30}, 2), 30, 0},
      {Program({0x0c, 5, 0x17, 30}), 0, 0},
      {Program({}), 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that both outputs are written, including the zeros of a program
    // without a score.
    int32_t success = -1, failure = -1;
    DroppedUnitScore(c.unit, &success, &failure);
    EXPECT_EQ(success, c.success);
    EXPECT_EQ(failure, c.failure);
  }
}

TEST(UnitCommands, UnitReferences) {
  using F = UnitReference::Form;
  struct Case {
    const char* bytes;  // seven bytes
    bool valid;
    F form;
    const char* kind;
    int16_t number;
  };
  const Case cases[] = {
      {"F16C-03", true, F::kUnit, "F16C", 3},
      {"SV41-00", true, F::kUnit, "SV41", 0},
      {"T72A-??", true, F::kAnyOfKind, "T72A", 0},
      {"FRND   ", true, F::kAnyFriendly, nullptr, 0},
      {"ENMY\0\0\0", true, F::kAnyEnemy, nullptr, 0},
      {"FRND-01", true, F::kUnit, "FRND", 1},
      {"FRNDX  ", false, F::kUnit, nullptr, 0},
      {"F16C 03", false, F::kUnit, nullptr, 0},
      {"F16C-3 ", false, F::kUnit, nullptr, 0},
      {"F16C-?3", false, F::kUnit, nullptr, 0},
      {"F1\0C-03", false, F::kUnit, nullptr, 0},
      {"\0\0\0\0\0\0\0", false, F::kUnit, nullptr, 0},
  };
  for (const Case& c : cases) {
    // The explicit length keeps the zero bytes inside some references, which would otherwise cut
    // the text short.
    SCOPED_TRACE(std::string(c.bytes, 7));
    uint8_t bytes[kUnitReferenceBytes];
    std::memcpy(bytes, c.bytes, sizeof bytes);
    UnitReference ref;
    ASSERT_EQ(DecodeUnitReference(bytes, &ref), c.valid);
    // A refused reference also reads as kUnit, with kind 0 and number 0, so the return value is
    // what tells it from a valid one.
    EXPECT_EQ(ref.form, c.form);
    // The kind is the four letters packed with the first in the highest byte, so "F16C" becomes
    // 0x46313643.
    const uint32_t kind = c.kind == nullptr ? 0u : LoadBE32(reinterpret_cast<const uint8_t*>(c.kind));
    EXPECT_EQ(ref.kind, kind);
    EXPECT_EQ(ref.number, c.number);
  }
}

TEST(UnitCommands, ResetTargets) {
  UnitRecord unit = Program({0x3b, 4, 0x1a, 0, 0x3a, 9});
  Put(&unit, 199, {0x3a, 250});
  // The offset names the jump instruction and the result is the operand behind it. Jumps are not
  // chained: offset 0 gives 4 even though another jump waits at 4.
  EXPECT_EQ(UnitResetTarget(unit.commands, 4), 9);
  EXPECT_EQ(UnitResetTarget(unit.commands, 0), 4);
  EXPECT_EQ(UnitResetTarget(unit.commands, 199), -1);  // its operand points outside
  EXPECT_EQ(UnitResetTarget(unit.commands, 200), -1);  // its operand is outside
  EXPECT_EQ(UnitResetTarget(unit.commands, -3), -1);
}

TEST(UnitCommands, RejoinFindsTheLastWaypointBeforeTheLanding) {
  struct Case {
    const char* what;
    UnitRecord unit;
    int16_t result;
    int position;  // after the walk
  };
  UnitRecord full = Program({});
  // Two-byte waypoints fill bytes 0 to 199 and a one-byte opcode takes byte 200, so the walk steps
  // exactly to the end without meeting a stop or a landing.
  for (int i = 0; i + 1 < kUnitCommandBytes; i += 2) Put(&full, i, {0x1c, 1});
  Put(&full, 200, {0x2c});
  // Name operands are not terminated and may hold any byte: '$' is 0x24, the landing opcode.
  UnitRecord names = Program({0x1c, 3, 0x37, '$', '$', '$', '$', '$', '$', '$', '$', 'F', '1',
                              '6', 'C', '-', '0', '1', 0, 0x1c, 4, 0x24}, 0);
  // A landing or a stop opcode ends the walk and the last waypoint met wins. A loop, an unsound
  // instruction or running off the end gives 0, even when a waypoint was already passed. A goto is
  // followed, so the waypoint at byte 4 in that case is never seen; a reset is stepped over.
  const Case cases[] = {
      {"template route", Program({0x1c, 1, 0x2d, 1, 0x1c, 0, 0x2d, 1, 0x24, 0}), 1, 4},
      {"from the middle", Program({0x1c, 1, 0x2d, 1, 0x1c, 0, 0x2d, 1, 0x24}, 6), 0, 6},
      {"from a waypoint", Program({0x2d, 1, 0x1c, 0, 0x2d, 1, 0x24}, 2), 1, 2},
      {"ends at a zero", Program({0x1c, 6, 0x2f, 5, 0x1c, 7, 0x2f, 5}), 1, 4},
      {"random forms are three bytes",
       Program({0x1c, 2, 0x1f, 0x24, 0x1c, 0x1c, 3, 0x24}), 1, 5},
      {"follows a goto", Program({0x1c, 5, 0x3a, 8, 0x1c, 9, 0x24, 0, 0x2f, 1, 0x24}), 1, 0},
      {"reset is two bytes", Program({0x1c, 1, 0x3b, 0x24, 0x1c, 2, 0x24}), 1, 4},
      {"names are skipped whole", names, 1, 19},
      {"empty program", Program({}), 0, 0},
      {"landing now", Program({0x1c, 1, 0x24}, 2), 0, 2},
      {"no waypoint before the end", Program({0x2f, 5, 0x1a, 0x24}), 0, 0},
      {"goto loop", Program({0x1c, 1, 0x2f, 5, 0x3a, 0}), 0, 0},
      {"goto self", Program({0x3a, 0}), 0, 0},
      {"unsound instruction", Program({0x1c, 1, 0x39, 200, 0x24}), 0, 0},
      {"a full program without an end", full, 0, 0},
      {"position outside the program", Program({0x1c, 1, 0x24}, 220), 0, 220},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitRecord unit = c.unit;
    const int start = unit.commandPosition;
    int16_t saved = -1;
    EXPECT_EQ(RejoinCommandList(&unit, &saved), c.result);
    EXPECT_EQ(unit.commandPosition, c.position);
    // The old cursor is handed back only on success; otherwise saved keeps the -1 it was given and
    // the unit stays where it was.
    EXPECT_EQ(saved, c.result ? start : -1);
    EXPECT_EQ(std::memcmp(unit.commands, c.unit.commands, sizeof unit.commands), 0);
  }
}

// Any program walks to its end within the record and never reports an instruction that reaches
// outside it: the property the executors rely on.
TEST(UnitCommands, WalkingAnyProgramStaysInside) {
  // A fixed seed gives the same 2000 programs on each run, so a failing trial can be repeated.
  LibrarySeedRandom(7);
  for (int trial = 0; trial < 2000; ++trial) {
    UnitRecord unit{};
    // Masking to 7 bits keeps every goto target below 128 and so inside the program, which gives
    // the walk real jumps and loops to deal with. Waypoint operands of 24 and more still occur, so
    // unsound instructions are covered too.
    for (uint8_t& b : unit.commands) b = uint8_t(LibraryRandom() & 0x7f);
    unit.commandPosition = uint8_t(LibraryRandom() % 256);
    // Both walks move the cursor, so each works on its own copy of the same starting unit.
    UnitRecord copy = unit;
    RunStartOpcodes(&copy, nullptr, nullptr);
    UnitInstruction instruction;
    if (DecodeUnitInstruction(copy, &instruction)) {
      ASSERT_LE(copy.commandPosition + instruction.length, kUnitCommandBytes);
    }
    int16_t saved = 0;
    UnitRecord rejoin = unit;
    if (RejoinCommandList(&rejoin, &saved)) {
      ASSERT_LT(rejoin.commandPosition, kUnitCommandBytes);
      // A successful rejoin must leave the cursor on a waypoint instruction, 0x1c, and not on an
      // operand byte that happens to lie in the program.
      ASSERT_EQ(rejoin.commands[rejoin.commandPosition], 0x1c);
    }
  }
}

}  // namespace
