/*
 * Feeds mission scripts held in memory to AssembleMissionText and checks the unit table, the error
 * text and the briefing it gives back. One complete mission is compared byte by byte with
 * instruction code written out by hand, then sent through EncodeUnitTable and DecodeUnitTable to
 * show that the stored form keeps it. Small faulty scripts each provoke a refusal, matched by a
 * fragment of its message. Further cases pin how the briefing words of the head are joined and the
 * exact sizes at which a program or a table is full.
 */
#include "mission_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace {

// The coordinates mix two notations: 1000ft is stored as 1000 * 120 = 120000, while a bare number
// such as -7 is stored as it stands. The label top follows four instructions of 2 + 2 + 2 + 11
// bytes, so goto top must assemble to position 17.
const char kMission[] = R"(# a small mission
time 09:30
sky overcast
visibility haze

unit SV41-00
  wp 0 1000ft 5000ft -200ft
  wp 23 -7 8 9
  side 1
  startwp 0
  airstart 7
  loadout BCAAAUAACB
top:
  flyto 1
  wait 5 20          # random form
  waitunit 3 F16C??
  waitinside RUNW00A SV41-01
  goto top
end

unit F16C-01
  appear 40
  flags 0x0001
  side 0
  sound 159
  bytes 0x29 3
  select W
end
)";

TEST(MissionText, AssemblesHeadUnitsAndPrograms) {
  UnitTable table;
  std::string error;
  ASSERT_TRUE(AssembleMissionText(kMission, &table, &error)) << error;
  EXPECT_EQ(table.hour, 9);
  EXPECT_EQ(table.minute, 30);
  EXPECT_EQ(table.skyFlag, 1);
  EXPECT_EQ(table.visibility, 1);

  const UnitRecord& player = table.units[0];
  EXPECT_EQ(player.kind, MakeKindCode("SV41"));
  EXPECT_EQ(player.number, 0);
  EXPECT_EQ(player.appearance, 0u);
  EXPECT_EQ(player.waypoints[0].x, 120000);
  EXPECT_EQ(player.waypoints[0].y, 600000);
  EXPECT_EQ(player.waypoints[0].z, -24000);
  EXPECT_EQ(player.waypoints[23].x, -7);
  // Each instruction is an opcode byte followed by its operands. The wp lines add no bytes here,
  // since they fill the waypoint array instead.
  std::vector<uint8_t> expected = {0x0d, 1, 0x11, 0, 0x13, 7, 0x0e};
  for (char c : std::string("BCAAAUAACB")) expected.push_back(uint8_t(c));
  const uint8_t top = uint8_t(expected.size());
  expected.insert(expected.end(), {0x1c, 1, 0x30, 5, 20, 0x34, 3});
  for (char c : std::string("F16C?? ")) expected.push_back(uint8_t(c));
  expected.push_back(0x37);
  for (char c : std::string("RUNW00A")) expected.push_back(uint8_t(c));
  expected.push_back(0);
  for (char c : std::string("SV41-01")) expected.push_back(uint8_t(c));
  expected.push_back(0);
  expected.insert(expected.end(), {0x3a, top});
  ASSERT_LE(expected.size(), size_t(kUnitCommandBytes));
  EXPECT_EQ(std::vector<uint8_t>(player.commands, player.commands + expected.size()), expected);
  // The program takes 50 bytes. The rest must be zero, because an opcode of 0 is read as the end
  // of a program.
  for (size_t i = expected.size(); i < size_t(kUnitCommandBytes); ++i) {
    EXPECT_EQ(player.commands[i], 0) << i;
  }

  const UnitRecord& f16 = table.units[1];
  EXPECT_EQ(f16.kind, MakeKindCode("F16C"));
  EXPECT_EQ(f16.number, 1);
  EXPECT_EQ(f16.appearance, 40u);
  EXPECT_EQ(f16.flags, kUnitFriendly);
  // The zero after 0x0d is the operand of side 0 and ends nothing; only a zero where an opcode is
  // due does, like the last byte here. The bytes line puts 0x29 3 in unchanged.
  const uint8_t f16Program[] = {0x0d, 0, 0x39, 159, 0x29, 3, 0x28, 'W', 0};
  EXPECT_EQ(0, std::memcmp(f16.commands, f16Program, sizeof f16Program));
  // A kind of 0 marks the first unused record, where a walk over the table stops.
  EXPECT_EQ(table.units[2].kind, 0u);

  // What the archive member holds reads back as assembled.
  std::vector<uint8_t> bytes(kUnitTableBytes);
  ASSERT_TRUE(EncodeUnitTable(table, bytes.data(), bytes.size()));
  UnitTable back;
  ASSERT_TRUE(DecodeUnitTable(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(0, std::memcmp(back.units[0].commands, player.commands, kUnitCommandBytes));
  EXPECT_EQ(back.units[1].appearance, 40u);
}

TEST(MissionText, ErrorsNameTheLine) {
  struct Case { const char* text; const char* error; };
  // Several cases sit one step past a limit: hour 24, waypoint 24, appear 101, sound 160 (the
  // mission above uses 159) and position 201. The case of bytes 0x3a 250 shows that raw bytes are
  // checked too, for it spells a goto to position 250.
  const Case cases[] = {
      {"", "the mission has no units"},
      {"# a head alone\ntime 09:00\nsky clear\n", "the mission has no units"},
      {"time 24:00\n", "line 1: time"},
      {"time 9\n", "line 1: time"},
      {"sky pink\n", "line 1: sky"},
      {"weather bad\n", "line 1: unknown word"},
      {"unit SV41-00\n", "has no end"},
      {"unit SV41-0\nend\n", "line 1: unit name"},
      {"unit sv41-00\nend\n", "line 1: kind"},
      {"unit SV41-00\nend\nunit SV41-00\nend\n", "line 3: unit SV41-00 is listed twice"},
      {"unit SV41-00\n wp 24 0 0 0\nend\n", "line 2: wp"},
      {"unit SV41-00\n wp 0 0 0\nend\n", "line 2: wp"},
      {"unit SV41-00\n wp 0 99999999999 0 0\nend\n", "line 2: wp"},
      {"unit SV41-00\n appear 101\nend\n", "line 2: appear"},
      {"unit SV41-00\n flyto 24\nend\n", "line 2: '24' is not a waypoint"},
      {"unit SV41-00\n sound 160\nend\n", "line 2: '160' is not a sound"},
      {"unit SV41-00\n goto 201\nend\n", "line 2: '201' is not a position"},
      {"unit SV41-00\n goto nowhere\nend\n", "line 2: label 'nowhere' is not defined"},
      {"unit SV41-00\na:\na:\nend\n", "line 3: label 'a' twice"},
      {"unit SV41-00\n side 256\nend\n", "line 2: '256' is not a number"},
      {"unit SV41-00\n side -1\nend\n", "line 2: '-1' is not a number"},
      {"unit SV41-00\n wait 1 2 3\nend\n", "line 2: 'wait' does not take 3 operands"},
      {"unit SV41-00\n loop\nend\n", "line 2: unknown instruction 'loop'"},
      {"unit SV41-00\n select w\nend\n", "line 2: 'w' is not a store letter"},
      {"unit SV41-00\n loadout ABC\nend\n", "line 2: a loadout"},
      {"unit SV41-00\n waitunit 1 F16C-001\nend\n", "longer than 7"},
      {"unit SV41-00\n waitinside LONGNAME9 SV41-01\nend\n", "longer than 8"},
      {"unit SV41-00\n bytes 0x3a 250\nend\n", "out of range"},
      {"unit SV41-00\n unit F16C-01\n", "line 2: unit SV41-00 has no end"},
      {"unit F16C-01\n speedpct 50\n worth 10\nend\n", "line 3: 'worth' must come before"},
  };
  for (const Case& c : cases) {
    UnitTable table;
    std::string error;
    EXPECT_FALSE(AssembleMissionText(c.text, &table, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    // A refused text must leave no unit behind, even when the error follows a complete one, as in
    // the case that lists SV41-00 twice.
    EXPECT_EQ(table.units[0].kind, 0u);
  }
}

// The briefing's texts of the head are kept apart from the table: joined lines, paragraphs, and
// the table the same as without them.
TEST(MissionText, BriefingTextsOfTheHead) {
  const std::string head = "title Merrow   Railyard\n"
                           "place North of Merrow\n"
                           "target The engine sheds\n"
                           "briefing The enemy moves armour\n"
                           "briefing   south by rail.   # a comment\n"
                           "briefing\n"
                           "briefing Bomb the sheds.\n"
                           "briefing\n";
  const std::string units = "unit SV41-00\n side 1\nend\n";
  UnitTable with, without;
  std::string error;
  MissionBriefing briefing;
  EXPECT_FALSE(AssembleMissionText(head + units + "title\n", &with, &error, &briefing));
  EXPECT_NE(error.find("line 12: 'title' takes a text"), std::string::npos) << error;
  ASSERT_TRUE(AssembleMissionText(head + units, &with, &error, &briefing)) << error;
  EXPECT_EQ(briefing.title, "Merrow Railyard");
  EXPECT_EQ(briefing.place, "North of Merrow");
  EXPECT_EQ(briefing.target, "The engine sheds");
  EXPECT_EQ(briefing.text, "The enemy moves armour south by rail.\nBomb the sheds.");
  // The same briefing object goes in again, so the call has to clear the texts that the one before
  // it stored.
  ASSERT_TRUE(AssembleMissionText(units, &without, &error, &briefing)) << error;
  EXPECT_EQ(briefing.title, "");
  EXPECT_EQ(briefing.text, "");
  EXPECT_EQ(std::memcmp(&with.units[0], &without.units[0], sizeof with.units[0]), 0);

  // The long title has 31 characters, one over the limit. A paragraph break needs text before it
  // and may not follow another break.
  const struct { const char* text; const char* error; } cases[] = {
      {"title A\ntitle B\n", "line 2: 'title' is given twice"},
      {"title 1234567890123456789012345678901\n", "line 1: the title is longer than 30"},
      {"briefing\n", "line 1: a paragraph break"},
      {"briefing A\nbriefing\nbriefing\n", "line 3: a paragraph break"},
      {"target\n", "line 1: 'target' takes a text"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(AssembleMissionText(std::string(c.text) + units, &with, &error, &briefing))
        << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
  }
  // Inside a unit the words are no briefing: "place" there is an unknown instruction.
  EXPECT_FALSE(AssembleMissionText("unit SV41-00\n place X\nend\n", &with, &error));
  EXPECT_NE(error.find("unknown instruction 'place'"), std::string::npos) << error;
}

TEST(MissionText, ProgramAndTableLimits) {
  std::string full = "unit SV41-00\n";
  // Each nop 1 takes two bytes, so 100 of them fill positions 0 to 199 and the one-byte takeoff
  // lands on 200. Such a full program has no zero after it, so a reader must also stop at the end
  // of the array.
  for (int i = 0; i < 100; ++i) full += " nop 1\n";
  full += " takeoff\nend\n";  // 201 bytes exactly
  UnitTable table;
  std::string error;
  EXPECT_TRUE(AssembleMissionText(full, &table, &error)) << error;
  EXPECT_EQ(table.units[0].commands[200], 0x1a);

  std::string over = "unit SV41-00\n";
  // 101 instructions of two bytes make 202, one byte too many.
  for (int i = 0; i < 101; ++i) over += " nop 1\n";
  over += "end\n";
  EXPECT_FALSE(AssembleMissionText(over, &table, &error));
  EXPECT_NE(error.find("longer than 201 bytes"), std::string::npos) << error;

  std::string many;
  // Unit numbers have two digits, so F16C-00 to F16C-99 use up one kind. The 101st unit is
  // F14D-00, which avoids the listed-twice error and reaches the count limit.
  for (int i = 0; i < 101; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s-%02d", i < 100 ? "F16C" : "F14D", i % 100);
    many += std::string("unit ") + name + "\nend\n";
  }
  EXPECT_FALSE(AssembleMissionText(many, &table, &error));
  EXPECT_NE(error.find("more than 100 units"), std::string::npos) << error;
}

}  // namespace
