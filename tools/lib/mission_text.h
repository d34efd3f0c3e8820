// The text form of a mission's unit table, and its assembler into the stored table (the "PDBnnn"
// members of the data archive).
//
// A mission text is a sequence of lines; '#' starts a comment, blank lines are ignored, words are
// separated by blanks. The head gives the start of the mission and its weather:
//
//   time 09:30                  hour 0..23 and minute 0..59 of the mission start
//   sky clear | overcast
//   visibility clear | haze | fog
//
// and, for the briefing (the table does not keep them; the shell's briefing pages are made from
// them), free texts running to the end of the line:
//
//   title Merrow Railyard       the mission's name (at most 30 characters)
//   place The railyard ...      where the mission goes
//   target Engine sheds ...     what it must destroy or defend
//   briefing The enemy ...      the briefing; its lines join with blanks, and a "briefing" line
//   briefing                    with no text between two others starts a new paragraph
//
// Then up to 100 units, each from "unit" to "end", in table order:
//
//   unit SV41-00                the kind's four characters and the unit's number 0..99
//     appear 80                 appearance percentage 1..100 (omitted or 0: always)
//     flags 0x0000              unit flags (usually left 0: they are set while flying)
//     wp 0 1000ft 5000ft -200ft waypoint 0..23: x, height y, z in world units, or feet with "ft"
//     side 1                    the program: one instruction per line, the mnemonic of the
//     startwp 0                 opcode table of the command byte code and its operands
//   loop:                       a label: the position of the next instruction (for goto/reset)
//     wait 5 20                 a random form: the same word with lo and hi
//     goto loop
//     bytes 0x29 3              raw program bytes, for opcodes a family reads its own way
//   end
//
// Operands: numbers are decimal or 0x hexadecimal bytes; waypoints below 24, sounds below 160,
// positions inside the 201 command bytes (a number or a label); a store letter; ten loadout
// letters; a unit reference of at most 7 characters ("F16C-01", "F16C??", "FRND", "ENMY",
// padded with blanks); a model or unit name of at most 8 characters (padded with zeros).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/unit_table.h"

// Assembles a mission text into a table. False with `error` set to "line N: what is wrong" (the
// table is then cleared) for any word, operand or unit that is not as described above, a program
// longer than the 201 command bytes, a label defined twice or never defined, two units of the
// same name, more than 100 units, or none at all ("the mission has no units").
bool AssembleMissionText(const std::string& text, UnitTable* out, std::string* error);

// The briefing texts of a mission text's head ("" where a key is not given); paragraphs of the
// briefing are separated by "\n".
struct MissionBriefing {
  std::string title;
  std::string place;
  std::string target;
  std::string text;
};
// As above, and the briefing texts into *briefing. A title longer than 30 characters, a key given
// twice (but "briefing") or a briefing key without text where none is due fails as a bad line.
bool AssembleMissionText(const std::string& text, UnitTable* out, std::string* error,
                         MissionBriefing* briefing);

// The stored object database of a mission that has no models of its own (the header alone, no
// first model): the "MDBnnn" member of missions whose objects all come from the theatre database
// and the unit kinds.
std::vector<uint8_t> EmptyMissionDatabase();
