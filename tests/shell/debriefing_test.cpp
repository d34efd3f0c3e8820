#include "shell/debriefing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "graphics/graphics_core.h"
#include "host/headless.h"
#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "platform/widgets.h"
#include "shell/career_scoring.h"
#include "shell/career_screens.h"
#include "shell/flight_launcher.h"
#include "shell/training.h"

namespace {

// Each slot has its own content, so the output shows which one was read. The numbers are two wide:
// slot 0 is " 1" with a leading blank, slot 4 is "41" and slot 9 is "91".
ReportSlots LetterSlots() {
  ReportSlots s;
  const char* strings[5] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"};
  for (int i = 0; i < 5; ++i) std::strcpy(s.strings[i], strings[i]);
  for (int i = 0; i < 10; ++i) std::snprintf(s.numbers[i], sizeof s.numbers[i], "%2d", 10 * i + 1);
  return s;
}

// The size counts the closing zero, so at most size - 1 characters come back, and the returned
// count must agree with that length.
std::string Expanded(const std::string& text, bool shiftJis = false, size_t size = kDebriefTextBytes) {
  // Sixteen bytes beyond the stated size keep their '#' unless the expansion writes too far.
  std::vector<char> out(size + 16, '#');
  const size_t n = ExpandReportTemplate(text.data(), text.size(), LetterSlots(), shiftJis, out.data(), size);
  EXPECT_EQ(n, std::strlen(out.data()));
  // Nothing past the field.
  for (size_t i = size; i < out.size(); ++i) EXPECT_EQ(out[i], '#') << "byte " << i << " written";
  return out.data();
}

// A caret takes one of five strings and a tilde one of ten numbers, chosen by the single character
// that follows; a marker with nothing after it vanishes.
TEST(ReportTemplate, MarkersLineEndsAndLeadBytes) {
  struct Case {
    const char* what;
    std::string text;
    bool shiftJis;
    std::string expected;
  };
  // The character's distance from '0' is reduced to the slot count, also when negative: 7 gives 2,
  // 'A' is 17 and gives 2, '/' is -1 and gives 4, and a blank after a tilde is -16 and gives 4.
  // With Shift-JIS on, a lead byte carries the next byte along unread, since that byte may look
  // like a caret.
  const Case cases[] = {
      {"plain text", "Report", false, "Report"},
      {"each string slot", "^0 ^1 ^2 ^3 ^4", false, "ALPHA BRAVO CHARLIE DELTA ECHO"},
      {"a caret and 7 is slot 2", "^7", false, "CHARLIE"},
      {"a tilde takes one digit", "~12", false, "112"},
      {"each number slot", "~0~9", false, " 191"},
      {"below the digits wraps into the slots", "^/~ ", false, "ECHO41"},
      {"letters too", "^A", false, "CHARLIE"},
      {"a caret at the end", "end^", false, "end"},
      {"a tilde at the end", "end~", false, "end"},
      {"a lone line feed", "a\nb\n", false, "a\r\nb\r\n"},
      {"a line feed first", "\nx", false, "\r\nx"},
      {"CR LF stays", "a\r\nb", false, "a\r\nb"},
      {"a lone CR stays", "a\rb", false, "a\rb"},
      {"a lead byte keeps the caret after it", std::string("\x82^0"), true, std::string("\x82^0")},
      {"without the code page the caret counts", std::string("\x82^0"), false, std::string("\x82") + "ALPHA"},
      {"a lead byte at the end", std::string("x\x82"), true, std::string("x\x82")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Expanded(c.text, c.shiftJis), c.expected);
  }
}

// The cut may fall inside a slot or a line end: size 8 leaves seven characters of the repeated
// ALPHA.
TEST(ReportTemplate, StopsWhenTheFieldIsFull) {
  EXPECT_EQ(Expanded("^0^0^0", false, 8), "ALPHAAL");
  // The line feed becomes two bytes, and only the carriage return still fits before the closing
  // zero.
  EXPECT_EQ(Expanded("ab\n", false, 4), "ab\r");
  EXPECT_EQ(Expanded("anything", false, 1), "");
  const std::string fits(kDebriefTextBytes - 1, 'x');
  EXPECT_EQ(Expanded(fits), fits);
  EXPECT_EQ(Expanded(fits + "y"), fits);
  // Slots that would carry the text far past the field.
  std::string many;
  // Each round adds CHARLIE and a two-byte line end, so 9000 bytes are asked for in all.
  for (int i = 0; i < 1000; ++i) many += "^2\n";
  EXPECT_EQ(Expanded(many).size(), kDebriefTextBytes - 1);
}

// For a career flight the status chooses the picture, and unhurt matters only while the pilot is
// active: 1023 against 1025.
TEST(ReportTemplate, ResultPictureByStatusAndPortrait) {
  struct Case {
    uint32_t kind;
    int32_t status, portrait;
    uint8_t unhurt;
    uint32_t picture;
  };
  // A missing pilot's picture goes by portrait: 1 gives 1195, while 2 and 9 give 1195 plus the
  // portrait, 1197 and 1204. Portraits 0 and 10 are out of range and share 1196.
  const Case cases[] = {
      {kResultCampaign, kPilotActive, 3, 1, 1023},  {kResultCampaign, kPilotActive, 3, 0, 1025},
      {kResultCampaign, kPilotRetired, 3, 1, 1024}, {kResultCampaign, kPilotDead, 3, 0, 1027},
      {kResultCampaign, kPilotCourtMartialled, 3, 1, 1028},
      {kResultCampaign, kPilotMissing, 1, 0, 1195}, {kResultCampaign, kPilotMissing, 2, 0, 1197},
      {kResultCampaign, kPilotMissing, 9, 0, 1204}, {kResultCampaign, kPilotMissing, 0, 0, 1196},
      {kResultCampaign, kPilotMissing, 10, 0, 1196},
      // Only a career flight shows the pilot's fate.
      {kResultTraining, kPilotDead, 3, 0, 1023},    {kResultSingleMission, kPilotActive, 3, 0, 1023},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.status << " " << c.portrait);
    MissionResult r{};
    r.kind = c.kind;
    r.status = c.status;
    r.portrait = c.portrait;
    r.unhurt = c.unhurt;
    EXPECT_EQ(DebriefResultPicture(r), c.picture);
  }
}

// The templates and slot files of a small game folder: every template names its kind and shows
// its slots, so a case sees which template was taken and what went into each slot.
class DebriefFolder : public fixtures::HeadlessShellTest {
 protected:
  // The working directory is saved before the change, because TearDown needs it to get back. The
  // text files must be in place before a test composes anything.
  void SetUp() override {
    HeadlessShellTest::SetUp();
    ResetSettings();
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_TRUE(folder_.MakeFolders("TEXT"));
    std::string strings;
    // Line n reads "Ln", so an error report spells out which lines it was built from; 88 is the
    // highest one a case expects.
    for (int i = 1; i <= 88; ++i) strings += "L" + std::to_string(i) + "\n";
    Write("strings.txt", strings);
    // The bars keep empty slots visible. Of the numbers only slots 0, 1 and 8 are shown, which
    // take in both ends of the nine counters.
    for (const char* t : {"dbfactiv", "dbfmia", "dbfret", "dbfdead", "dbfcrtms", "dbftrain",
                          "dbfpactv", "dbfabort"}) {
      Write(std::string(t) + ".txt", std::string(t) + ":^0|^1|^2|^3|^4|~0~1~8\n");
    }
    // The brackets make the padding of the names visible.
    Write("dbfnet.txt", "net:[^0][^1][^2][^3]~0~3~4");
    Write("nodebrf.txt", "nothing flown ^0\n");
    Write("dbfm5s.txt", "won five");
    Write("dbfm5f.txt", "lost five");
    Write("safe.txt", "safe");
    Write("rescue.txt", "rescued");
    Write("promote.txt", "promoted");
    Write("npromote.txt", "same rank");
    // The game's own pictures: a missing one would beep.
    ASSERT_EQ(symlink((fixtures::GameFolder() + "/Resources").c_str(), (folder_.path() + "/Resources").c_str()), 0);
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
  }
  // The working directory belongs to the whole process; without the way back, later tests would
  // start in this scratch folder.
  void TearDown() override {
    ASSERT_EQ(chdir(previous_), 0);
    HeadlessShellTest::TearDown();
  }
  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(folder_.WriteFile("TEXT/" + name, text));
  }
  // Squadron 1 with rank 2 reads "Capt.", and mission 5 leads to dbfm5s.txt or dbfm5f.txt.
  // Success, unhurt and promoted stay 0, so a case that sets nothing is a lost flight with a hurt
  // pilot and no promotion.
  static MissionResult Result(uint32_t kind, int32_t status) {
    MissionResult r{};
    r.kind = kind;
    r.status = status;
    std::strcpy(r.pilotName, "Dana Kell");
    r.squadron = 1;
    r.rank = 2;
    r.missionNumber = 5;
    // Counter i holds i + 1, so slots 0, 1 and 8 print " 1 2 9".
    for (int i = 0; i < 9; ++i) r.counters[i] = uint32_t(i + 1);
    return r;
  }
  static std::string Compose(const MissionResult& r, const char names[4][kNetworkNameBytes] = nullptr) {
    static const char kNone[4][kNetworkNameBytes] = {};
    char text[kDebriefTextBytes];
    // Filled beforehand so that the text must bring its own end; stale zeros cannot supply it.
    std::memset(text, '#', sizeof text);
    ComposeDebriefing(r, names != nullptr ? names : kNone, text, sizeof text);
    return text;
  }
  fixtures::TempFolder folder_;
  char previous_[4096] = {};
};

// The string slots are rank and name, mission outcome, rescue and promotion. Campaign flights fill
// all five, single missions and mission files the first three, training and aborted flights none,
// though the counters still appear.
TEST_F(DebriefFolder, EachResultKindTakesItsTemplateAndSlots) {
  struct Case {
    const char* what;
    MissionResult result;
    std::string expected;
  };
  MissionResult won = Result(kResultCampaign, kPilotActive);
  won.success = 1;
  won.unhurt = 1;
  won.promoted = 1;
  MissionResult hurt = Result(kResultCampaign, kPilotActive);
  MissionResult fileWon = Result(kResultMissionFile, kPilotActive);
  fileWon.success = 1;
  MissionResult outOfRange = Result(kResultCampaign, 9);
  // A mission file has no outcome text of its own and gets a fixed sentence. For the kinds without
  // a debriefing, nodebrf.txt is not expanded: ^0 stays as written and only the line end is
  // changed.
  const Case cases[] = {
      {"a campaign win", won, "dbfactiv:Capt.|Dana Kell|won five|safe|promoted| 1 2 9\r\n"},
      {"a campaign loss, hurt", hurt, "dbfactiv:Capt.|Dana Kell|lost five|rescued|same rank| 1 2 9\r\n"},
      {"missing", Result(kResultCampaign, kPilotMissing), "dbfmia:Capt.|Dana Kell|lost five|rescued|same rank| 1 2 9\r\n"},
      {"retired", Result(kResultCampaign, kPilotRetired), "dbfret:Capt.|Dana Kell|lost five|rescued|same rank| 1 2 9\r\n"},
      {"dead", Result(kResultCampaign, kPilotDead), "dbfdead:Capt.|Dana Kell|lost five|rescued|same rank| 1 2 9\r\n"},
      {"court-martialled", Result(kResultCampaign, kPilotCourtMartialled),
       "dbfcrtms:Capt.|Dana Kell|lost five|rescued|same rank| 1 2 9\r\n"},
      {"a status no pilot has reads as active", outOfRange,
       "dbfactiv:Capt.|Dana Kell|lost five|rescued|same rank| 1 2 9\r\n"},
      {"training", Result(kResultTraining, kPilotActive), "dbftrain:||||| 1 2 9\r\n"},
      {"a single mission", Result(kResultSingleMission, kPilotActive), "dbfpactv:Capt.|Dana Kell|lost five||| 1 2 9\r\n"},
      {"a mission file won", fileWon, "dbfpactv:Capt.|Dana Kell|Your mission was successful.||| 1 2 9\r\n"},
      {"a mission file lost", Result(kResultMissionFile, kPilotActive),
       "dbfpactv:Capt.|Dana Kell|Your mission was not successful.||| 1 2 9\r\n"},
      {"aborted", Result(kResultAborted, kPilotActive), "dbfabort:||||| 1 2 9\r\n"},
      {"nothing flown: the file as it stands", Result(kResultNothing, kPilotActive), "nothing flown ^0\r\n"},
      {"Red Flag has no debriefing", Result(kResultRedFlag, kPilotActive), "nothing flown ^0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Compose(c.result), c.expected);
  }
}

// Bertrand is the longest with eight letters, so the others are filled up with blanks to eight,
// the empty name included. Number slot 4 stays empty for this kind: the template asks for it, yet
// the text ends after the 4 of slot 3.
TEST_F(DebriefFolder, NetworkNamesArePaddedToTheLongest) {
  const char names[4][kNetworkNameBytes] = {"Al", "Bertrand", "", "Cy"};
  EXPECT_EQ(Compose(Result(kResultNetwork, kPilotActive), names),
            "net:[Al      ][Bertrand][        ][Cy      ] 1 4");
}

// A missing slot file costs only its slot, while a missing template leaves the whole text empty.
TEST_F(DebriefFolder, MissingOrOverlongFilesLeaveTheirPartEmptyOrCut) {
  MissionResult r = Result(kResultCampaign, kPilotActive);
  ASSERT_EQ(unlink("TEXT/dbfm5f.txt"), 0);
  ASSERT_EQ(unlink("TEXT/rescue.txt"), 0);
  // The 300 letters are more than a slot holds, so they are cut to kReportStringChars and the text
  // after them goes on.
  Write("npromote.txt", std::string(300, 'n'));
  EXPECT_EQ(Compose(r), "dbfactiv:Capt.|Dana Kell|||" + std::string(kReportStringChars, 'n') + "| 1 2 9\r\n");
  // A pilot name that fills its field without an end.
  std::memset(r.pilotName, 'P', sizeof r.pilotName);
  EXPECT_NE(Compose(r).find("|" + std::string(kPilotNameBytes - 1, 'P') + "|"), std::string::npos);
  ASSERT_EQ(unlink("TEXT/dbfactiv.txt"), 0);
  EXPECT_EQ(Compose(r), "");
  ASSERT_EQ(unlink("TEXT/nodebrf.txt"), 0);
  EXPECT_EQ(Compose(Result(kResultNothing, kPilotActive)), "");
}

// The report is pieced together from numbered lines: 22, the explanation, 34, the item, 35, the
// tag and 36.
TEST_F(DebriefFolder, ErrorReportNamesTheItemTheTagAndTheExplanation) {
  struct Case {
    int32_t code;
    uint32_t graphicsError;
    const char* explanation;
    const char* tag;
  };
  const Case cases[] = {
      {-1, 0, "L24", "cmd"},   {-2, 0, "L27", "db"},     {-3, 0, "L31", "ma"},
      {-4, 1, "L88", "3D Card"}, {-4, 2, "L83", "3D Card"}, {-4, 3, "L84", "3D Card"},
      {-4, 4, "L82", "3D Card"}, {-4, 5, "L85", "3D Card"}, {-4, 6, "L86", "3D Card"},
      {-4, 7, "L87", "3D Card"}, {-4, 0, "L31", "3D Card"}, {-5, 0, "L31", "ob"},
      {-6, 0, "L31", "vi"},    {-7, 0, "L31", "an"},     {-8, 0, "L31", "vie"},
      {-9, 0, "L31", "arm"},   {-10, 0, "L31", "ins"},   {-11, 0, "L31", "plist"},
      {-12, 0, "L32", "snd"},  {-13, 0, "L30", "rvm"},   {-14, 0, "L31", "qt"},
      {-15, 0, "L28", "dbvrs"}, {-16, 0, "L29", "ptvrs"},
  };
  // Both globals outlive the test and are put back after the loop. The checks in between are
  // EXPECTs, which do not return early and skip that.
  const uint32_t savedError = gGraphicsError;
  char savedName[sizeof gDisplayDeviceName];
  std::memcpy(savedName, gDisplayDeviceName, sizeof savedName);
  std::strcpy(gDisplayDeviceName, "3D Card");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    gGraphicsError = c.graphicsError;
    char text[kDebriefTextBytes];
    ComposeErrorReport(c.code, "SA-6 battery", text, sizeof text);
    EXPECT_EQ(std::string(text), std::string("L22") + c.explanation + "L34SA-6 batteryL35" + c.tag + "L36");
  }
  gGraphicsError = savedError;
  std::memcpy(gDisplayDeviceName, savedName, sizeof savedName);
  // A name from a damaged record: no end within its field, and control bytes.
  char damaged[kErrorItemBytes + 8];
  std::memset(damaged, 'Z', sizeof damaged);
  // A control byte inside the name is to come out as a question mark.
  damaged[3] = '\n';
  char text[kDebriefTextBytes];
  ComposeErrorReport(-11, damaged, text, sizeof text);
  // Three Z, the question mark and kErrorItemBytes - 5 more Z make kErrorItemBytes - 1 characters:
  // the field's length less one for the end.
  EXPECT_EQ(std::string(text), "L22L31L34ZZZ?" + std::string(kErrorItemBytes - 5, 'Z') + "L35plistL36");
  // A small field is never overrun.
  char small[12];
  std::memset(small, '#', sizeof small);
  // The array has 12 bytes but 8 are declared, so seven characters and the end are written and
  // byte 8 keeps its '#'.
  ComposeErrorReport(-11, "SA-6", small, 8);
  EXPECT_EQ(std::string(small), "L22L31L");
  EXPECT_EQ(small[8], '#');
}

// The screen itself: the printer's cycle, skipping it, the dead pilot's call, the buttons and the
// error path of the launchers.
std::vector<uint32_t> gSounds;

// The exit code the next flight gives back; a negative one leads to the error report.
int32_t gFlightAnswer = 0;
// Takes the flight's place: it leaves a unit's name in the record, where the launcher finds the
// item for its report, and returns the code at once.
int32_t AnsweringFlight(FlightSettings*, FlightRecord* record) {
  std::strcpy(record->names[0], "ZSU-23 site 4");
  return gFlightAnswer;
}

// Adds the career screens and recorded sounds to the text folder. The sound calls are global, so
// the former set is kept in saved_ and restored at the end.
class DebriefScreenTest : public DebriefFolder {
 protected:
  void SetUp() override {
    DebriefFolder::SetUp();
    gSounds.clear();
    saved_ = gMenuSoundCalls;
    gMenuSoundCalls.play = [](uint32_t id) { gSounds.push_back(id); };
    gMenuSoundCalls.stop = [] {};
    CreateCareerScreenObjects(gScreens);
    // A fixed start gives the tick arithmetic a known base; from here on RunPrinter moves the
    // clock.
    host::headless::SetClock(100000);
  }
  void TearDown() override {
    // Screens are closed while their objects still exist, and the recording sound calls stay in
    // place until both steps are done.
    CloseAllScreens();
    for (ScreenBase*& slot : gScreens) delete slot, slot = nullptr;
    gMenuSoundCalls = saved_;
    gRunFlightCall = nullptr;
    gLoadoutReturnScreen = 0;
    DebriefFolder::TearDown();
  }
  // The cast gives null if the slot holds another kind of screen.
  DebriefScreen* Debrief() { return dynamic_cast<DebriefScreen*>(GetScreen(kDebriefSlot)); }
  // Idles the screen tick by tick until it has printed or `ticks` have passed.
  void RunPrinter(uint32_t ticks, std::vector<std::pair<uint32_t, uint32_t>>* heard) {
    const uint32_t start = GetTicks();
    for (uint32_t t = 0; t <= ticks && Debrief()->printing(); ++t) {
      // Sixty ticks make a second, so a tick is 50/3 ms. The division rounds down, and the added
      // millisecond lifts the clock over the tick's edge: tick 1 would be 16 ms, still in tick 0,
      // but 17 ms is in tick 1.
      host::headless::SetClock(uint64_t(start + t) * 50 / 3 + 1);
      const size_t before = gSounds.size();
      Debrief()->Idle();
      // Only sounds made by this Idle call are noted, each with its tick counted from the start of
      // the run.
      for (size_t i = before; i < gSounds.size(); ++i) heard->push_back({GetTicks() - start, gSounds[i]});
    }
  }
  MenuSoundCalls saved_;
};

TEST_F(DebriefScreenTest, ThePrinterFeedsOneLineEveryThirtyFiveTicks) {
  gSettings.lastResult = Result(kResultTraining, kPilotActive);
  Debrief()->PrepareReport();
  OpenScreen(kDebriefSlot);
  ASSERT_TRUE(Debrief()->printing());
  EXPECT_EQ(Debrief()->text(), std::string("dbftrain:||||| 1 2 9\r\n"));
  const int32_t total = Debrief()->totalLines();
  // That is 15 + 1 = 16 lines, although the report's text has only one: the sheet is fed to its
  // full length.
  EXPECT_EQ(total, 255 / 16 + 1);
  std::vector<std::pair<uint32_t, uint32_t>> heard;
  // Forty ticks a line allow 640, more than the 555 at which the last line feed sounds, so a
  // printer that stalls ends the loop instead of hanging it.
  RunPrinter(40 * uint32_t(total), &heard);
  EXPECT_FALSE(Debrief()->printing());
  EXPECT_EQ(Debrief()->printedLines(), total);
  // Each line moves the sheet's top up by 16, so all 16 lines raise it by 256.
  EXPECT_EQ(Debrief()->sheetTop(), kSheetBottom - 16 * total);
  std::string all;
  for (auto& h : heard) all += std::to_string(h.first) + ":" + std::to_string(h.second) + " ";
  ASSERT_EQ(heard.size(), size_t(2 * total)) << all;
  for (int32_t line = 0; line < total; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(heard[2 * line], std::make_pair(uint32_t(35 * line), kPrinterMotorSound));
    EXPECT_EQ(heard[2 * line + 1], std::make_pair(uint32_t(35 * line + 30), kPrinterLineFeedSound));
  }
}

// Skipping prints the remaining lines at once with a single line feed. The call follows only when
// the flight was a campaign one and the pilot is dead; either alone is not enough.
TEST_F(DebriefScreenTest, SpaceFinishesAtOnceAndADeadPilotGetsHisCall) {
  struct Case {
    const char* what;
    uint32_t kind;
    int32_t status;
    std::vector<uint32_t> after;
  };
  const Case cases[] = {
      {"a dead career pilot", kResultCampaign, kPilotDead, {kPrinterLineFeedSound, kTapsSound}},
      {"a living one", kResultCampaign, kPilotActive, {kPrinterLineFeedSound}},
      {"a practice flight", kResultSingleMission, kPilotDead, {kPrinterLineFeedSound}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSettings.lastResult = Result(c.kind, c.status);
    Debrief()->PrepareReport();
    OpenScreen(kDebriefSlot);
    std::vector<std::pair<uint32_t, uint32_t>> heard;
    RunPrinter(40, &heard);  // the first line and a bit
    ASSERT_TRUE(Debrief()->printing());
    gSounds.clear();
    // The key is only queued here; the pump delivers it, and the following Idle acts on it.
    host::headless::QueueKey(true, 0x20, 0x39);
    PumpOneMessage();
    const uint32_t before = GetTicks();
    Debrief()->Idle();
    EXPECT_FALSE(Debrief()->printing());
    EXPECT_EQ(Debrief()->printedLines(), Debrief()->totalLines());
    EXPECT_EQ(gSounds, c.after);
    if (c.after.size() == 2) {
      // The pause before the call passes inside that one Idle, so the clock has moved on when it
      // returns.
      EXPECT_GE(GetTicks() - before, kDeadPilotPauseTicks);
    }
    // The release is delivered too, so that the next case does not start with the space bar held
    // down.
    host::headless::QueueKey(false, 0x20, 0x39);
    PumpOneMessage();
    CloseAllScreens();
  }
}

// The flag in the result and the file on disk must both be there; the button is otherwise hidden
// as well as disabled.
TEST_F(DebriefScreenTest, SaveReplayIsOfferedOnlyForAWrittenReplayThatIsStillThere) {
  ASSERT_TRUE(folder_.MakeFolders("Replays"));
  struct Case {
    const char* what;
    uint8_t written;
    bool file;
    bool offered;
  };
  const Case cases[] = {{"written and there", 1, true, true},
                        {"not written", 0, true, false},
                        {"written, since removed", 1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSettings.lastResult = Result(kResultCampaign, kPilotActive);
    gSettings.lastResult.replayWritten = c.written;
    // Clears away the file of the case before. The answer is not checked, since there may be none
    // to remove.
    unlink("Replays/__lastreplay__.rpl");
    if (c.file) {
      ASSERT_TRUE(folder_.WriteFile("Replays/__lastreplay__.rpl", "replay"));
    }
    OpenScreen(kDebriefSlot);
    PictureButton* save = Debrief()->FindScreenControl(kDebriefSaveReplay);
    EXPECT_EQ(save->enabled != 0, c.offered);
    EXPECT_EQ(save->visible != 0, c.offered);
    CloseAllScreens();
  }
  // The file gone between the opening and the click: a beep, and the debriefing stays.
  gSettings.lastResult.replayWritten = 1;
  ASSERT_TRUE(folder_.WriteFile("Replays/__lastreplay__.rpl", "replay"));
  OpenScreen(kDebriefSlot);
  ASSERT_EQ(unlink("Replays/__lastreplay__.rpl"), 0);
  gSounds.clear();
  // The file is looked for again at the click, so the state from the opening is not relied on.
  Debrief()->HandleControl(kDebriefSaveReplay);
  EXPECT_EQ(gSounds, std::vector<uint32_t>{kBeepSound});
  EXPECT_TRUE(Debrief()->isOpen);
  ASSERT_TRUE(folder_.WriteFile("Replays/__lastreplay__.rpl", "replay"));
  Debrief()->HandleControl(kDebriefSaveReplay);
  EXPECT_FALSE(Debrief()->isOpen);
}

// The way back is set per screen beforehand. Escape closes the debriefing, opens that target and
// clears gFlyingOutsideCampaign.
TEST_F(DebriefScreenTest, EscapeGoesBackToTheReturnTarget) {
  gSettings.lastResult = Result(kResultTraining, kPilotActive);
  SetScreenReturnTarget(kDebriefSlot, kTrainingSlot);
  gFlyingOutsideCampaign = 1;
  OpenScreen(kDebriefSlot);
  KeyEvent space{};
  space.keyCode = 0x20;
  // The event handler leaves the space bar unhandled; skipping the printer is done in Idle.
  EXPECT_FALSE(Debrief()->HandleEvent(space));
  KeyEvent escape{};
  escape.keyCode = 0x1B;
  EXPECT_TRUE(Debrief()->HandleEvent(escape));
  EXPECT_FALSE(Debrief()->isOpen);
  EXPECT_TRUE(GetScreen(kTrainingSlot)->IsScreenOpen());
  EXPECT_EQ(gFlyingOutsideCampaign, 0);
}

// A flight whose units cannot be created ends in the error report naming the unit, whichever
// launcher started it; the report's way back is the screen that sent the flight.
TEST_F(DebriefScreenTest, AFlightThatCannotStartEndsInTheErrorReport) {
  gRunFlightCall = AnsweringFlight;
  gFlightAnswer = -11;
  gSettings.lastResult = Result(kResultTraining, kPilotActive);
  // Kept for comparison: a flight that never started must leave the last result as it was, byte
  // for byte.
  const MissionResult before = gSettings.lastResult;
  FlyMission(kMissionTraining, 0);
  ASSERT_TRUE(Debrief()->isOpen);
  EXPECT_EQ(std::string(Debrief()->text()), "L22L31L34ZSU-23 site 4L35plistL36");
  // The error report shows the plain picture and offers no replay, whatever the last result holds.
  EXPECT_EQ(Debrief()->resultPicture(), kResultUnhurt);
  EXPECT_FALSE(Debrief()->FindScreenControl(kDebriefSaveReplay)->visible);
  EXPECT_EQ(std::memcmp(&before, &gSettings.lastResult, sizeof before), 0);
  CloseAllScreens();
  // The next opening shows the last flight's debriefing again.
  OpenScreen(kDebriefSlot);
  // The error text serves one opening only; after that the text is composed again from lastResult.
  EXPECT_EQ(std::string(Debrief()->text()), "dbftrain:||||| 1 2 9\r\n");
  CloseAllScreens();

  // A lesson sent from the whiteboard: the report, then back to the whiteboard.
  OpenScreen(kTrainingSlot);
  GetScreen(kTrainingSlot)->HandleControl(7);
  ASSERT_TRUE(Debrief()->isOpen);
  // The whiteboard closes when the lesson is sent, so it can be open at the end only because the
  // report's way back led there.
  EXPECT_FALSE(GetScreen(kTrainingSlot)->IsScreenOpen());
  EXPECT_NE(std::string(Debrief()->text()).find("ZSU-23 site 4"), std::string::npos);
  Debrief()->HandleControl(kDebriefBack);
  EXPECT_TRUE(GetScreen(kTrainingSlot)->IsScreenOpen());
}

// A flown flight: the launcher's result is what the sheet prints.
TEST_F(DebriefScreenTest, AFlownMissionIsDebriefedFromItsResult) {
  // Outcome 2 counts as a win, and counters 0 and 8 are set because they are the ends the
  // templates show.
  gRunFlightCall = [](FlightSettings*, FlightRecord* record) -> int32_t {
    record->outcome = 2;
    record->resultCounters[0] = 2;
    record->resultCounters[8] = 1;
    return kFlightExitDown;
  };
  gMissionType = kMissionCampaign;
  CopyFieldText(gSettings.pilot.name, "Dana Kell", sizeof gSettings.pilot.name);
  gSettings.pilot.squadron = 1;
  gSettings.pilot.rank = 2;
  FlyMission(kMissionCampaign, 5);
  ASSERT_TRUE(Debrief()->isOpen);
  EXPECT_TRUE(Debrief()->printing());
  // Flown through FlyMission, even a campaign mission is debriefed as a single one: the template
  // is dbfpactv, not the career's dbfactiv. The 34 characters end with the bar after the outcome.
  EXPECT_EQ(std::string(Debrief()->text()).substr(0, 34), "dbfpactv:Capt.|Dana Kell|won five|");
  // Counter 1 was left at 0, so the three numbers are 2, 0 and 1, each two characters wide.
  EXPECT_NE(std::string(Debrief()->text()).find(" 2 0 1"), std::string::npos);
}

}  // namespace
