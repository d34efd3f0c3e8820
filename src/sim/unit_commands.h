// The unit command byte code: the small program every unit carries in its UnitRecord (a position
// byte and 201 command bytes). This module owns the encoding that every unit family shares: the
// length of every opcode, the operand forms (fixed n, or random lo hi drawn when the instruction
// runs), the checks that keep a program read from a file inside its record, the start opcodes run
// once at creation, and the scan that finds a wingman's way back into its program.
//
// An instruction is one opcode byte (record byte 9 + position) and 0..16 operand bytes right after
// it. An instruction that completes adds its length to the position; one that waits leaves it; an
// opcode with no meaning for the unit's family leaves it for ever, so the program stops there (a
// zero byte ends every program this way). Programs come from mission and replay files, so an
// instruction that does not lie wholly inside the 201 bytes, or whose operand names a waypoint
// (24), sound (160), position (201) or store letter ('A'..'Z') that does not exist, stops the
// program the same way.
//
// Mission-text vocabulary (the mnemonic of each row of kUnitOpcodes; operands in order; a random
// form is written with the same word and two operands lo hi instead of one):
//
//   start opcodes (run once at creation, must come first)
//     class n            0x0c      target class (root polygon group id of the unit's model)
//     side n             0x0d      0 enemy, anything else friendly
//     loadout LETTERS    0x0e      ten store letters, one per station
//     skill n | lo hi    0x0f 0x10 skill level 0..5
//     startwp w | lo hi  0x11 0x12 start at waypoint w, its height above the terrain
//     airstart n | lo hi 0x13 0x14 start airborne (0: 250 ft, 1..99 thousand ft, 100 low, >100 AGL)
//     startheading n | lo hi 0x15 0x16 heading n x 10 degrees
//     worth n            0x17      success points when the unit is destroyed
//     cost n             0x18      failure points when the unit is destroyed
//     setwp w v g MODEL  0x3f      waypoint w := vertex v of polygon group g of model MODEL
//   run-time opcodes (one instruction per step; the meanings given are the aircraft's)
//     taxi w             0x19      taxi to waypoint w
//     takeoff            0x1a
//     flyto w | lo hi    0x1c 0x1d fly to waypoint w
//     heading n | lo hi  0x1e 0x1f fly heading n x 10 degrees
//     altitude n | lo hi 0x20 0x21 hold n thousand feet
//     speedpct n         0x22      wanted speed, percent of the type's maximum
//     nop n              0x23      does nothing
//     land               0x24      approach and landing
//     brake n            0x25      speed brake (0 in)
//     hook n             0x26      tail hook (1 down)
//     radar n            0x27      radar (0 off)
//     select LETTER      0x28      select a store type and designate the current waypoint
//     fire n             0x29      fire n times
//     destruct n         0x2a      self-destruct with blast n
//     waittarget         0x2b      wait until no target is designated or the waypoint is near
//     waitstop           0x2c      wait until stopped
//     waitwp n           0x2d      wait until the current waypoint is within n nautical miles
//     waitalt n          0x2e      wait until at n thousand feet
//     wait n | lo hi     0x2f 0x30 wait n seconds
//     waitmin n | lo hi  0x31 0x32 wait n minutes
//     waitunit d UNITREF 0x34      wait until the unit (7-byte reference) is within d miles
//     waitkilled         0x35
//     waitdamage         0x36
//     waitinside MODEL UNIT 0x37   wait until the named unit is inside the named model's polygon
//     claimbase          0x38      claim the nearest free base
//     sound s            0x39      play radio call s (below 160)
//     goto p             0x3a      continue at position p
//     reset p            0x3b      clear state and damage, continue where the operand at p points
//     success n          0x3c      success points + n, once
//     failure n          0x3d      failure points + n, once
//     setskill n         0x3e      skill level n
//     taxiroute g        0x40      taxi along polygon group g of the nearest base
//     taxihold g         0x41      the same, holding short until a base can be claimed
//     pattern n          0x42      landing pattern of the nearest base, then land
//     patternhold n      0x43      the same, circling until a base can be claimed
//     speed n | lo hi    0x44 0x45 wanted speed n x 101
//     attack n           0x46      attack mode bits
//
// A program ends at a zero byte (the record is zero-padded). Opcodes 0x1b and 0x33, any opcode
// below 0x0c and above 0x46 have no meaning for aircraft and stop the program; they are encoded
// with length 2 like every opcode the length table does not name. 0x3b is encoded with length 2
// (opcode and position) everywhere, in the executor and in the rejoin scan alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/unit_table.h"

// Limits of operands that index something.
constexpr int32_t kUnitSoundCount = 160;     // sound numbers are below this
constexpr int32_t kUnitReferenceBytes = 7;   // "KIND-NN", "KIND-??", "FRND", "ENMY" (padded)
constexpr int32_t kUnitModelNameBytes = 8;   // model and unit names of 0x37 and 0x3f
constexpr int32_t kUnitLoadoutLetters = 10;  // one store letter per station
constexpr int32_t kUnitMaxInstructionBytes = 17;

// Operand kinds of the opcode table. Every kind is one byte except the text kinds, whose width is
// given. Text operands are ASCII and not terminated in the program.
enum class UnitOperand : uint8_t {
  kNumber,       // unsigned byte
  kWaypoint,     // waypoint number, below kUnitWaypoints
  kSound,        // sound number, below kUnitSoundCount
  kPosition,     // position in the command bytes, below kUnitCommandBytes
  kLetter,       // one store letter 'A'..'Z'
  kLoadout,      // kUnitLoadoutLetters store letters
  kReference,    // kUnitReferenceBytes unit reference
  kName,         // kUnitModelNameBytes model or unit name
};

// Width in bytes of one operand of that kind.
int32_t UnitOperandWidth(UnitOperand kind);

struct UnitOpcodeInfo {
  uint8_t opcode;
  const char* mnemonic;    // the mission-text word; the random form shares it with its fixed form
  uint8_t length;          // opcode included
  bool start;              // a start opcode (run at creation)
  bool random;             // random form: two operands lo hi of the same kind, drawn when it runs
  uint8_t operandCount;
  UnitOperand operands[4];
};

// Every opcode that has a meaning, in opcode order. Lengths agree with UnitInstructionLength.
extern const UnitOpcodeInfo kUnitOpcodes[];
extern const size_t kUnitOpcodeCount;

// The row of an opcode, or null when the opcode has no meaning.
const UnitOpcodeInfo* FindUnitOpcode(uint8_t opcode);
// The row of a mnemonic with that many operands (so "wait 5" and "wait 3 8" find 0x2f and 0x30),
// or null. The mnemonic is matched exactly (lower case).
const UnitOpcodeInfo* FindUnitOpcodeByMnemonic(const char* mnemonic, int32_t operandCount);

// The length of an instruction, opcode included, for every opcode value (2 for the unnamed ones).
int32_t UnitInstructionLength(uint8_t opcode);

// True for the start opcodes 0x0c..0x18 and 0x3f.
bool IsStartOpcode(uint8_t opcode);

// Checks one instruction at `position` of a program: it must lie wholly inside the command bytes,
// and every operand that indexes something must be in range (both bounds of a random form). False
// for an instruction that is not sound; it then acts as a stop. An opcode without a row is checked
// only for fitting.
bool CheckUnitInstruction(const uint8_t* commands, int32_t position);

// The instruction at a unit's position, decoded and checked.
struct UnitInstruction {
  uint8_t opcode;
  uint8_t position;
  int32_t length;
  const UnitOpcodeInfo* info;  // null: no meaning for any family
  const uint8_t* operands;     // operand bytes inside the record
};
// False when the position or the instruction is outside the command bytes or an operand is out of
// range (see CheckUnitInstruction); *out is then cleared.
bool DecodeUnitInstruction(const UnitRecord& unit, UnitInstruction* out);

// The numeric value of a fixed or random instruction: the fixed form's operand, or
// SimRandomInRange(lo, hi) for a random form (drawn now: call it once when the instruction runs).
// 0x21 lo hi draws on a finer scale: use DrawHeldAltitude for it.
int32_t DrawUnitOperand(const UnitInstruction& instruction);

// Copies a text operand (width bytes at operand k's offset) and terminates it: out holds
// width + 1 bytes.
void CopyUnitTextOperand(const UnitInstruction& instruction, int32_t offset, int32_t width,
                         char* out);

// A start instruction, decoded. The family's create handler applies it (aircraft: skill, start
// waypoint, airborne start, heading, score, loadout, target class, side, vertex waypoint).
struct StartInstruction {
  uint8_t opcode;                           // as in the program
  uint8_t fixedOpcode;                      // the fixed form's opcode (0x10 is reported as 0x0f ...)
  bool random;                              // random form: lo hi, drawn by DrawStartValue
  int32_t n, lo, hi;                        // operands of the numeric forms
  char letters[kUnitLoadoutLetters + 1];    // 0x0e
  uint8_t waypoint, vertex, group;          // 0x3f
  char modelName[kUnitModelNameBytes + 1];  // 0x3f
};
// The value of a numeric start instruction: n, or SimRandomInRange(lo, hi) drawn now (so a
// family that skips an instruction draws nothing for it).
int32_t DrawStartValue(const StartInstruction& start);

// A family's verdict on one start instruction.
enum class StartResult : uint8_t {
  kApplied,  // done: the position moves past it
  kEnd,      // not a start opcode of this family: the start ends with the position on it
  kFailed,   // the unit's creation fails
};
using StartOpcodeSink = StartResult (*)(void* context, UnitRecord* unit,
                                        const StartInstruction& start);

// Runs the start opcodes from the unit's position up to the first instruction that is not a start
// opcode (IsStartOpcode, then the family's own set through the sink) or is not sound, and leaves
// the position there. The side (0x0d: unit flag 2 for n = 0, unit flag 1 otherwise) is set here
// once the sink has applied it. A null sink applies every start opcode and does nothing but the
// side. False when the sink failed (the position is then left at the failing instruction).
bool RunStartOpcodes(UnitRecord* unit, StartOpcodeSink sink, void* context);

// The airborne start of 0x13 n: the start height, whether it is above the terrain, and the held
// altitude of the autopilot (n x 120000).
struct AirborneStart {
  int32_t height;
  bool aboveTerrain;
  int32_t heldAltitude;
};
AirborneStart DecodeAirborneStart(int32_t n);
// Heading of 0x15 / 0x1e n: n x 1820 binary angle units.
uint16_t CommandHeading(int32_t n);
// Held altitude of 0x21 lo hi: a draw among lo x 10 .. hi x 10, times 12000.
int32_t DrawHeldAltitude(int32_t lo, int32_t hi);

// The first instruction of a unit dropped by its appearance roll adds its score at once: the
// success (0x17 n) or failure (0x18 n) points; both 0 for any other first instruction.
void DroppedUnitScore(const UnitRecord& unit, int32_t* successPoints, int32_t* failurePoints);

// A seven-byte unit reference (0x34): a unit name "KIND-NN", any unit of a kind "KIND-??", or
// "FRND" / "ENMY" (any friendly or enemy unit), padded with spaces or NUL bytes. The bytes carry
// no terminator.
struct UnitReference {
  enum class Form : uint8_t { kUnit, kAnyOfKind, kAnyFriendly, kAnyEnemy };
  Form form;
  uint32_t kind;   // kUnit, kAnyOfKind
  int16_t number;  // kUnit: 0..99
};
// False (and *out cleared) for bytes of none of these shapes: the reference names no unit.
bool DecodeUnitReference(const uint8_t* bytes, UnitReference* out);

// Where 0x3b p continues: the operand of the instruction at p, or -1 when p or that operand does
// not lie inside the command bytes (the program then stops).
int32_t UnitResetTarget(const uint8_t* commands, int32_t p);

// The wingman's way back into its program (order "rejoin"): walks from the position, at most one
// full pass, remembering the last 0x1c; at the first 0 or 0x24 the position moves to that 0x1c.
// A 0x3a is followed to its target. Returns 1 when the position was moved (*savedPosition then
// holds where the program was, for the return), 0 when the wingman refuses (empty program, current
// opcode 0x24, no waypoint instruction before the end, or an instruction that is not sound).
int16_t RejoinCommandList(UnitRecord* unit, int16_t* savedPosition);
