// The shell screens' own rules that stand apart from their pictures: the replay library's list
// (sorted, matched, scrolled, described and deleted), the save dialog's file names, the pilot
// record's built-in table and hidden portraits, and the frame's header pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/mission_document.h"
#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "sim/flight_record.h"
#include "flight/replay_file.h"
#include "host/keys.h"
#include "platform/key_events.h"
#include "platform/settings_file.h"
#include "shell/flight_launcher.h"
#include "shell/pilot_record.h"
#include "shell/replay_library.h"
#include "shell/save_replay.h"
#include "shell/shell_frame.h"

namespace {

class ReplayFolder : public fixtures::HeadlessShellTest {
 protected:
  void Write(const std::string& name, const char* description) {
    ASSERT_TRUE(folder_.MakeFolders("Replays"));
    auto record = std::make_unique<FlightRecord>();
    ASSERT_EQ(WriteReplayFile(record.get(), nullptr, description, ("Replays/" + name).c_str()), 1);
  }
  fixtures::TempFolder folder_;
};

TEST_F(ReplayFolder, TheListIsSortedWithoutRegardToCaseAndLeavesTheLastFlightOut) {
  for (const char* name : {"delta.rpl", "Alpha.RPL", "alpine.rpl", "__lastreplay__.rpl", "Bravo.rpl"}) {
    Write(name, "x");
  }
  ASSERT_TRUE(folder_.WriteFile("Replays/notes.txt", "not a replay"));
  EXPECT_EQ(ListReplayNames(), (std::vector<std::string>{"Alpha", "alpine", "Bravo", "delta"}));
}

TEST(ReplayLibraryRules, TypeAheadMatchesTheFirstNameNotLessAndScrollClampsHighThenLow) {
  const std::vector<std::string> names = {"Alpha", "alpine", "Bravo", "delta"};
  struct Case {
    const char* typed;
    int32_t index;
  };
  for (const Case& c : {Case{"", 0}, Case{"al", 0}, Case{"ALP", 0}, Case{"alpi", 1},
                        Case{"b", 2}, Case{"c", 3}, Case{"zulu", 3}}) {
    EXPECT_EQ(MatchTypeAhead(names, c.typed), c.index) << c.typed;
  }
  EXPECT_EQ(MatchTypeAhead({}, "a"), 0);
  // A list shorter than a page always starts at its first name.
  EXPECT_EQ(ClampFirstRow(3, 4), 0);
  EXPECT_EQ(ClampFirstRow(-5, 40), 0);
  EXPECT_EQ(ClampFirstRow(35, 40), 29);
  EXPECT_EQ(ClampFirstRow(10, 40), 10);
}

KeyEvent Key(uint32_t vk, bool control = false) {
  KeyEvent e{};
  e.keyCode = e.virtualKey = vk;
  e.control = control ? 1 : 0;
  return e;
}

// Control+X asks first, deletes on the second press, and the list is built again; any other key
// in between keeps the replay.
TEST_F(ReplayFolder, ControlXDeletesTheSelectedReplayOnlyWhenPressedTwice) {
  Write("Alpha.rpl", "first");
  Write("Bravo.rpl", "second");
  ReplayLibraryScreen screen;
  screen.Open();
  ASSERT_EQ(screen.Names().size(), 2u);
  EXPECT_TRUE(screen.HandleEvent(Key(host::kVkDown)));
  EXPECT_EQ(screen.Selected(), 1);
  EXPECT_TRUE(screen.HandleEvent(Key('X', true)));
  EXPECT_TRUE(screen.DeletePending());
  EXPECT_TRUE(screen.HandleEvent(Key(host::kVkUp)));
  EXPECT_FALSE(screen.DeletePending());
  EXPECT_TRUE(screen.HandleEvent(Key(host::kVkDown)));
  EXPECT_TRUE(screen.HandleEvent(Key('X', true)));
  EXPECT_TRUE(screen.HandleEvent(Key('X', true)));
  EXPECT_EQ(screen.Names(), (std::vector<std::string>{"Alpha"}));
  EXPECT_FALSE(std::ifstream("Replays/Bravo.rpl").good());
  // F9 shares the lower-case x's code: it deletes nothing.
  EXPECT_FALSE(screen.HandleEvent(Key(0x78, true)));
  EXPECT_EQ(screen.Names().size(), 1u);
  screen.Close();
}

TEST(SaveReplayNames, OnlyTypableCharactersAndRplOnceInAnyCase) {
  struct Case {
    const char* typed;
    const char* cleaned;
    const char* path;
  };
  const Case cases[] = {
      {"  My flight", "My flight", "TALVOR:Replays:My flight.rpl"},
      {"a/b:c*?d", "abcd", "TALVOR:Replays:abcd.rpl"},
      {"Strike.RPL", "Strike.RPL", "TALVOR:Replays:Strike.RPL"},
      {"x.rpl.bak", "x.rpl.bak", "TALVOR:Replays:x.rpl.bak.rpl"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CleanReplayName(c.typed), c.cleaned) << c.typed;
    EXPECT_EQ(ReplayTargetPath(CleanReplayName(c.typed)), c.path) << c.typed;
  }
  // A name the filter empties is still empty: the dialog refuses it.
  EXPECT_EQ(CleanReplayName("   "), "");
  EXPECT_EQ(CleanReplayName("<>|"), "");
}

// The notes' mission names: lessons 1..6 are lines 37..42 (the last lesson too), campaign
// missions 1..28 lines 51..78, nothing outside.
TEST(SaveReplayNames, TheNotesNameTheLessonOrMission) {
  fixtures::TempFolder folder;
  std::string strings;
  for (int line = 1; line <= 90; ++line) strings += "line " + std::to_string(line) + "\n";
  ASSERT_TRUE(folder.WriteFile("TEXT/strings.txt", strings));
  EXPECT_EQ(LastReplayMissionName(kMissionTraining, 1), "line 37");
  EXPECT_EQ(LastReplayMissionName(kMissionTraining, 6), "line 42");
  EXPECT_EQ(LastReplayMissionName(kMissionTraining, 7), "");
  EXPECT_EQ(LastReplayMissionName(kMissionTraining, 0), "");
  EXPECT_EQ(LastReplayMissionName(kMissionCampaign, 28), "line 78");
  EXPECT_EQ(LastReplayMissionName(kMissionFile, 1), "");
}

// A replay of a mission file's flight says what was flown, as the others do: the save dialog's
// notes start as the name of the briefing's mission, or, with none loaded, as the file's name.
TEST(WholeTexts, TheSaveDialogsNotesNameTheMissionFileFlown) {
  struct Case {
    const char* what;
    const char* missionName;  // the briefing's mission, null for none
    const char* path;         // the last mission file
    const char* notes;
  };
  const Case cases[] = {
      {"the briefing's mission", "Strait Sweep", "/game/Missions/sweep.msn", "Strait Sweep"},
      {"no mission loaded: the file", nullptr, "/game/Missions/night_approach.msn", "night_approach"},
      {"a mission without a name: the file", "", "C:\\Games\\Missions\\strike.MSN", "strike"},
      {"nothing at all", nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = std::make_unique<MissionDocument>();
    if (c.missionName != nullptr) SetMissionName(*doc, c.missionName);
    gBriefingMission = c.missionName != nullptr ? doc.get() : nullptr;
    std::snprintf(gSettings.lastMissionPath, sizeof gSettings.lastMissionPath, "%s", c.path);
    EXPECT_EQ(LastReplayMissionName(kMissionFile, 1), c.notes);
    gBriefingMission = nullptr;
  }
  gSettings.lastMissionPath[0] = '\0';
}

TEST(PilotTable, HiddenNamesGiveTheirPortraitsExactlyAndEveryNameIsWhole) {
  struct Case {
    const char* name;
    int32_t portrait;
  };
  for (const Case& c : {Case{"Tovi Lanck", 4}, Case{"Lorcan Beddy", 10}, Case{"tovi lanck", -1},
                        Case{"Tovi Lanck ", -1}, Case{"", -1}}) {
    EXPECT_EQ(HiddenPortraitFor(c.name), c.portrait) << c.name;
  }
  int32_t hidden = 0;
  for (const BuiltinPilotEntry& e : kBuiltinPilots) {
    ASSERT_NE(e.name, nullptr);
    EXPECT_LT(std::strlen(e.name), 64u) << e.name;
    EXPECT_LT(std::strlen(e.callsign), 64u) << e.name;
    hidden += HiddenPortraitFor(e.name) >= 0;
  }
  EXPECT_EQ(hidden, 7);
  char callsign[8], notes[16];
  ASSERT_TRUE(LookupBuiltinPilot(kBuiltinPilots[0].name, callsign, sizeof callsign, notes, sizeof notes));
  EXPECT_LT(std::strlen(notes), sizeof notes);
  EXPECT_FALSE(LookupBuiltinPilot("Nobody Atall", callsign, sizeof callsign, notes, sizeof notes));
}

TEST(ShellFrameHeader, PairsByMissionTypeAndNumber) {
  struct Case {
    int32_t type, mission;
    uint32_t left, right;
  };
  const Case cases[] = {{kMissionTraining, 4, 1503, 1499}, {kMissionTraining, 3, 1504, 1500},
                        {kMissionTraining, 1, 1501, 1502}, {kMissionCampaign, 6, 1503, 1499},
                        {kMissionCampaign, 21, 1504, 1500}, {kMissionCampaign, 1, 1501, 1502},
                        {kMissionFile, 6, 1501, 1502},     {1, 4, 1501, 1502}};
  for (const Case& c : cases) {
    const HeaderPictures p = ChooseShellHeaderPictures(c.type, c.mission);
    EXPECT_EQ(p.left, c.left) << c.type << " " << c.mission;
    EXPECT_EQ(p.right, c.right) << c.type << " " << c.mission;
  }
}

}  // namespace
