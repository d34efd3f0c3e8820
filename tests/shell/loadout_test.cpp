// The loadout's rules: which store each station carries and what the stores weigh, the
// mission's excluded-stores file, clicks on the grid up to its edge pixels, the refusal beep,
// the presets, and which flight the fly commands start with the chosen stores.
#include "shell/loadout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/keys.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "shell/career_scoring.h"
#include "shell/career_screens.h"
#include "shell/pilot_record.h"
#include "shell/shell_frame.h"

namespace {

// The stores each station carries, by store letter (A: empty), stations 1..9.
constexpr const char* kStationLetters[kLoadoutStations] = {
    "AB", "ACDEFOIKMGJLHNPT", "AEFIKMGJLHNTQ", "ADS", "AGJHNQ", "AD", "AEFIKMGJLHNTQ",
    "ACDEFOIKMGJLHNPT", "AB"};

uint32_t Mask(char letter) { return letter == 'A' ? 1u : StoreLetterToMask(letter); }

TEST(LoadoutRules, EachStationCarriesOnlyItsStores) {
  for (int32_t s = 0; s < kLoadoutStations; ++s) {
    for (int32_t row = 0; row < kStoreRows; ++row) {
      const char letter = kStoreRowTable[row].letter;
      const bool fits = std::strchr(kStationLetters[s], letter) != nullptr;
      EXPECT_EQ(StationTakes(s, RowToMask(row), 0), fits) << "station " << s + 1 << " " << letter;
    }
  }
  // Nothing but one store row fits anywhere; a station outside 1..9 takes nothing.
  for (uint32_t mask : {0u, 0x6u, 0x80000u, 0x80000000u}) {
    EXPECT_FALSE(StationTakes(1, mask, 0)) << std::hex << mask;
  }
  EXPECT_FALSE(StationTakes(9, 1, 0));
  EXPECT_FALSE(StationTakes(-1, 1, 0));
  // A forbidden store fits nowhere; empty always does.
  EXPECT_FALSE(StationTakes(4, Mask('Q'), Mask('Q')));
  EXPECT_TRUE(StationTakes(4, 1, 0xFFFFFFFEu));
}

TEST(LoadoutRules, RowsMasksLettersAndIcons) {
  struct Case {
    uint32_t mask;
    int32_t highest;
    char letter;
    uint32_t icon;
  };
  const Case cases[] = {{0, -1, 'A', 220},       {1, 0, 'A', 220},          {2, 1, 'B', 199},
                        {4, 2, 'C', 200},        {8, 3, 'D', 201},          {0x10, 4, 'E', 202},
                        {0x20, 5, 'F', 203},     {0x40, 6, 'O', 212},       {0x80, 7, 'I', 206},
                        {0x100, 8, 'K', 208},    {0x200, 9, 'M', 210},      {0x400, 10, 'G', 204},
                        {0x800, 11, 'J', 207},   {0x1000, 12, 'L', 209},    {0x2000, 13, 'H', 205},
                        {0x4000, 14, 'N', 211},  {0x8000, 15, 'P', 213},    {0x10000, 16, 'T', 129},
                        {0x20000, 17, 'Q', 214}, {0x40000, 18, 'S', 215},   {0x80000, 19, 'A', 220},
                        {0x6, 2, 'A', 220}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(HighestBitIndex(c.mask), c.highest);
    EXPECT_EQ(StationMaskToStoreLetter(c.mask), c.letter);
    EXPECT_EQ(StationIconPicture(c.mask), c.icon);
    if (c.letter != 'A' && c.mask != 0x6) {
      EXPECT_EQ(StoreLetterToMask(c.letter), c.mask);
    }
  }
  for (int letter : {int('A'), int('R'), int('U'), int('b'), 0, 255}) EXPECT_EQ(StoreLetterToMask(letter), 0u) << letter;
  EXPECT_EQ(RowToMask(0), 1u);
  EXPECT_EQ(RowToMask(18), 0x40000u);
  EXPECT_EQ(RowToMask(19), 1u);
  EXPECT_EQ(RowToMask(-1), 1u);
}

// The grid's cells, edge pixels included: one pixel past the last column or row is off the grid
// (it would name a tenth station and a twentieth row).
TEST(LoadoutRules, TheGridEndsAtItsLastPixels) {
  struct Case {
    int32_t x, y;
    bool on;
    int32_t station, row;
  };
  const Case cases[] = {{519, 214, false, 0, 0}, {520, 213, false, 0, 0}, {520, 214, true, 0, 0},
                        {530, 224, true, 0, 0},  {531, 225, true, 1, 1},  {618, 422, true, 8, 18},
                        {619, 300, false, 0, 0}, {600, 423, false, 0, 0}, {619, 423, false, 0, 0},
                        {607, 411, true, 7, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    int32_t station = -1, row = -1;
    ASSERT_EQ(LoadoutCellAt(c.x, c.y, &station, &row), c.on);
    if (c.on) {
      EXPECT_EQ(station, c.station);
      EXPECT_EQ(row, c.row);
    }
  }
}

TEST(LoadoutRules, WeightsAndTheLoadoutCode) {
  struct Case {
    const char* stations;  // letters of stations 1..9
    int32_t pounds;
    const char* code;
  };
  const Case cases[] = {
      {"AAAAAAAAA", 0, "AAAAAUAAAA"},
      {"BCFDQDFCB", 190 + 380 + 790 + 350 + 2500 + 350 + 790 + 380 + 190, "BCFDQUDFCB"},
      {"BFGDGDGFB", 190 + 790 + 1040 + 350 + 1040 + 350 + 1040 + 790 + 190, "BFGDGUDGFB"},
      {"BMLSJDLMB", 190 + 2100 + 1980 + 350 + 2130 + 350 + 1980 + 2100 + 190, "BMLSJUDLMB"},
      {"AOTAHAKPA", 1250 + 493 + 1160 + 1100 + 650, "AOTAHUAKPA"},
      {"AEINAAEIA", 645 + 600 + 490 + 645 + 600, "AEINAUAEIA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stations);
    uint32_t masks[kLoadoutStations];
    for (int32_t s = 0; s < kLoadoutStations; ++s) masks[s] = Mask(c.stations[s]);
    EXPECT_EQ(LoadoutWeight(masks), c.pounds);
    std::memcpy(gSettings.pilot.loadout, masks, sizeof masks);
    char code[11];
    EXPECT_STREQ(BuildLoadoutCode(code), c.code);
  }
  // A mask that is not one store row weighs nothing.
  const uint32_t odd[kLoadoutStations] = {0x6, 0, 0x80000, 1, 1, 1, 1, 1, 0x2};
  EXPECT_EQ(LoadoutWeight(odd), 190);
}

TEST(LoadoutRules, TheExcludedStoresFileOfAMission) {
  struct Name {
    int32_t type, mission;
    const char* path;
  };
  for (const Name& n : {Name{2, 5, "TALVOR:TEXT:weap205.txt"}, Name{2, 9, "TALVOR:TEXT:weap209.txt"},
                        Name{2, 10, "TALVOR:TEXT:weap210.txt"}, Name{2, 12, "TALVOR:TEXT:weap212.txt"},
                        Name{0, 3, "TALVOR:TEXT:weap003.txt"}, Name{1, 6, "TALVOR:TEXT:weap106.txt"}}) {
    char path[64];
    FormatExcludedStoresPath(path, sizeof path, n.type, n.mission);
    EXPECT_STREQ(path, n.path);
  }
  struct Parse {
    std::string bytes;
    const char* letters;  // the rows the bytes exclude
  };
  const Parse parses[] = {
      {"", ""},
      {"P", "P"},
      {"PQ\r\nT\n", "PQT"},
      {"A U R b q, p\n", ""},  // no store, lower case, punctuation
      {"BCDEFGHIJKLMNOPQST", "BCDEFGHIJKLMNOPQST"},
      {std::string("BC\xff") + "DE", "BC"},  // 255 ends the list
      {std::string("M\0L", 3), "ML"},       // a NUL does not
  };
  for (const Parse& p : parses) {
    uint32_t want = 0;
    for (const char* l = p.letters; *l != '\0'; ++l) want |= Mask(*l);
    EXPECT_EQ(ParseExcludedStores(reinterpret_cast<const uint8_t*>(p.bytes.data()), p.bytes.size()),
              want)
        << p.bytes;
  }
  fixtures::TempFolder folder;
  ASSERT_TRUE(folder.WriteFile("TEXT/weap212.txt", "PT\n"));
  EXPECT_EQ(ReadExcludedStores(2, 12), Mask('P') | Mask('T'));
  EXPECT_EQ(ReadExcludedStores(2, 2), 0u);  // no file: nothing is forbidden
}

// ---------------------------------------------------------------------------------------------
// The screen in the frame.

struct Flown {
  int calls = 0;
  int32_t type = -1, number = -1;
  std::string loadout;
  int32_t result = 0;
} gFlown;

int32_t StandInFlight(FlightSettings*, FlightRecord* record) {
  ++gFlown.calls;
  gFlown.type = record->missionType;
  gFlown.number = record->missionNumber;
  gFlown.loadout = record->loadout;
  return gFlown.result;
}

std::vector<uint32_t> gSounds;
void RecordSound(uint32_t id) { gSounds.push_back(id); }
int Beeps() {
  int n = 0;
  for (uint32_t id : gSounds) n += id == kBeepSound;
  return n;
}

KeyEvent Key(uint32_t vk) {
  KeyEvent e{};
  e.keyCode = e.virtualKey = vk;
  return e;
}

class LoadoutScreenTest : public fixtures::HeadlessShellTest {
 protected:
  void SetUp() override {
    HeadlessShellTest::SetUp();
    ResetSettings();
    gMissionType = kMissionTraining;
    gCurrentMission = 1;
    gFlyingOutsideCampaign = 0;
    gLoadoutReturnScreen = 0;
    gFlown = Flown{};
    gRunFlightCall = StandInFlight;
    gSounds.clear();
    gMenuSoundCalls.play = RecordSound;
    // The game's pictures (a missing one is drawn as a beep), and a TEXT folder of the test's own.
    std::filesystem::create_symlink(fixtures::GameFolder() + "/Resources", folder_.path() + "/Resources");
    gScreens[kShellFrameSlot] = new ShellFrameScreen;
    gScreens[kPilotRecordSlot] = new PilotRecordScreen;
    CreateCareerScreenObjects(gScreens);
  }
  void TearDown() override {
    CloseAllScreens();
    for (ScreenBase*& slot : gScreens) delete slot, slot = nullptr;
    gRunFlightCall = nullptr;
    gMenuSoundCalls = MenuSoundCalls{};
    HeadlessShellTest::TearDown();
  }
  LoadoutScreen* Loadout() { return dynamic_cast<LoadoutScreen*>(GetScreen(kLoadoutSlot)); }
  ShellFrameScreen* Frame() { return GetShellFrame(); }
  void OpenInFrame() {
    Frame()->SetHostedScreen(kLoadoutSlot, false);
    OpenScreen(kShellFrameSlot);
    ASSERT_TRUE(Loadout()->isOpen);
  }
  // The left button at (x, y) of the screen, as the next Idle sees it.
  static void Button(bool down, int32_t x, int32_t y) {
    host::headless::QueueMouseMove(x, y);
    host::headless::QueueMouseButton(down, host::kMouseLeft, x, y);
    host::Event event;
    while (host::PollEvent(&event)) {
    }
  }
  static void Shift(bool down) {
    host::headless::QueueKey(down, host::kVkShift, 0x2A, down ? host::kModShift : 0);
    host::Event event;
    while (host::PollEvent(&event)) {
    }
  }
  void Click(int32_t x, int32_t y) {
    Button(true, x, y);
    Loadout()->Idle();
    Button(false, x, y);
    Loadout()->Idle();
  }
  static void SetPilot(const char* letters) {
    for (int32_t s = 0; s < kLoadoutStations; ++s) gSettings.pilot.loadout[s] = Mask(letters[s]);
  }
  static std::string Letters(const uint32_t* masks) {
    std::string s;
    for (int32_t i = 0; i < kLoadoutStations; ++i) s += StationMaskToStoreLetter(masks[i]);
    return s;
  }
  fixtures::TempFolder folder_;
};

// Clicks from an empty loadout, the grid's four edges among them: a pixel beyond the last column
// or row is off the grid (it once named a tenth station).
TEST_F(LoadoutScreenTest, AClickOnACellLoadsItsStationAndTheEdgesEndTheGrid) {
  struct Case {
    int32_t x, y;
    const char* after;
    int beeps;
  };
  const Case cases[] = {
      {519, 225, "AAAAAAAAA", 0},  // left of station 1
      {520, 225, "BAAAAAAAA", 0},  // station 1, AIM-9Mx1
      {530, 235, "BAAAAAAAA", 0},  // its last pixel
      {618, 225, "AAAAAAAAB", 0},  // station 9's last column
      {619, 225, "AAAAAAAAA", 0},  // right of the grid
      {575, 213, "AAAAAAAAA", 0},  // above row 0
      {575, 247, "AAAAADAAA", 0},  // station 6, AIM-120
      {553, 422, "AAASAAAAA", 0},  // station 4, FLIR: the last row's last pixel
      {553, 423, "AAAAAAAAA", 0},  // below the grid
      {575, 422, "AAAAAAAAA", 1},  // station 6 can't carry the FLIR
      {520, 236, "AAAAAAAAA", 1},  // nor station 1 two AIM-9s
      {575, 214, "AAAAAAAAA", 0},  // EMPTY on an empty station
  };
  OpenInFrame();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    SetPilot("AAAAAAAAA");
    Loadout()->Open();
    gSounds.clear();
    Click(c.x, c.y);
    EXPECT_EQ(Letters(Loadout()->edited()), c.after);
    EXPECT_EQ(Letters(gSettings.pilot.loadout), c.after);  // the pilot follows at once
    EXPECT_EQ(Beeps(), c.beeps);
  }
}

TEST_F(LoadoutScreenTest, ChoosingAgainOrEmptyClearsAStationAndGreyCellsAreRefused) {
  ASSERT_TRUE(folder_.WriteFile("TEXT/weap001.txt", "PQ"));
  SetPilot("BCFDQDFCB");  // the fuel tank is forbidden in this mission
  OpenInFrame();
  EXPECT_EQ(Loadout()->excluded(), Mask('P') | Mask('Q'));
  EXPECT_EQ(Letters(Loadout()->edited()), "BCFDADFCB");
  LoadoutScreen* screen = Loadout();
  EXPECT_TRUE(screen->ChooseCell(1, 2));   // station 2's marked row: empty
  EXPECT_TRUE(screen->ChooseCell(2, 0));   // EMPTY on station 3
  EXPECT_TRUE(screen->ChooseCell(4, 10));  // MK-82 LDx2 on station 5
  EXPECT_TRUE(screen->ChooseCell(6, 9));   // MK-84 LGB on station 7
  EXPECT_EQ(Beeps(), 0);
  EXPECT_FALSE(screen->ChooseCell(4, 17));  // the forbidden fuel tank
  EXPECT_FALSE(screen->ChooseCell(1, 15));  // the forbidden B-57
  EXPECT_FALSE(screen->ChooseCell(5, 4));   // station 6: only the AIM-120
  EXPECT_FALSE(screen->ChooseCell(0, 2));   // the wingtip: a single AIM-9
  EXPECT_FALSE(screen->ChooseCell(9, 1));   // no tenth station
  EXPECT_EQ(Beeps(), 4);
  EXPECT_EQ(Letters(gSettings.pilot.loadout), "BAADGDMCB");
  // The forbidden tank stays off when the screen opens again; a new choice is needed.
  screen->Open();
  EXPECT_EQ(screen->edited()[4], Mask('G'));
}

// A pilot's masks the stations can't carry (a damaged settings file) come up empty.
TEST_F(LoadoutScreenTest, OpeningEmptiesWhatAStationCannotCarry) {
  const uint32_t stored[kLoadoutStations] = {4, 2, 0x10000, 0x20000, 0x40000, 0x10, 0x6, 0x40000, 2};
  std::memcpy(gSettings.pilot.loadout, stored, sizeof stored);
  OpenInFrame();
  EXPECT_EQ(Letters(Loadout()->edited()), "AATAAAAAB");
}

// The click that opened the screen is still held: it loads nothing; a held button acts once.
TEST_F(LoadoutScreenTest, AHeldButtonActsOnce) {
  Button(true, 575, 247);
  OpenInFrame();
  Loadout()->Idle();
  EXPECT_EQ(Loadout()->edited()[5], 1u);
  Button(false, 575, 247);
  Loadout()->Idle();
  Button(true, 575, 247);
  for (int i = 0; i < 5; ++i) Loadout()->Idle();
  EXPECT_EQ(Loadout()->edited()[5], Mask('D'));
  Button(false, 575, 247);
  Loadout()->Idle();
  EXPECT_EQ(Loadout()->edited()[5], Mask('D'));
}

// With Shift a preset takes the loadout; without it the preset comes back, less what the
// mission forbids (refused with the beep).
TEST_F(LoadoutScreenTest, PresetsStoreWithShiftAndRecallWithout) {
  SetPilot("BFGDGDGFB");
  OpenInFrame();
  Shift(true);
  Frame()->ForwardSideButton(10);
  Shift(false);
  EXPECT_EQ(Letters(gSettings.pilot.preset2), "BFGDGDGFB");
  Loadout()->ChooseCell(4, 17);
  Shift(true);
  Frame()->ForwardSideButton(9);
  Shift(false);
  EXPECT_EQ(Letters(gSettings.pilot.preset1), "BFGDQDGFB");
  EXPECT_EQ(Letters(gSettings.pilot.loadout), "BFGDQDGFB");

  Frame()->ForwardSideButton(10);
  EXPECT_EQ(Letters(Loadout()->edited()), "BFGDGDGFB");
  EXPECT_EQ(Letters(gSettings.pilot.loadout), "BFGDGDGFB");
  EXPECT_EQ(Beeps(), 0);

  ASSERT_TRUE(folder_.WriteFile("TEXT/weap001.txt", "Q"));
  Loadout()->Open();
  Frame()->ForwardSideButton(9);
  EXPECT_EQ(Letters(Loadout()->edited()), "BFGDADGFB");
  EXPECT_EQ(Letters(gSettings.pilot.preset1), "BFGDQDGFB");  // the preset itself is kept
  EXPECT_EQ(Beeps(), 1);
}

// CANCEL and Escape keep the choices and go back to the screen that led here, or the pilot
// record; the frame stays open.
TEST_F(LoadoutScreenTest, CancelAndEscapeKeepTheLoadoutAndGoBack) {
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape);
    SetPilot("AAAAAAAAA");
    OpenInFrame();
    Loadout()->ChooseCell(4, 17);
    if (escape) {
      EXPECT_TRUE(Loadout()->HandleEvent(Key(host::kVkEscape)));
    } else {
      Frame()->ForwardSideButton(5);
    }
    EXPECT_FALSE(Loadout()->isOpen);
    EXPECT_TRUE(Frame()->isOpen);
    EXPECT_EQ(Frame()->HostedScreen(), kPilotRecordSlot);
    EXPECT_TRUE(GetScreen(kPilotRecordSlot)->isOpen);
    EXPECT_EQ(Letters(gSettings.pilot.loadout), "AAAAQAAAA");
    CloseAllScreens();
  }
  // The frame's own Escape (back to the main menu) waits while the loadout is open.
  OpenInFrame();
  EXPECT_FALSE(Frame()->HandleEvent(Key(host::kVkEscape)));
}

// Which flight the fly commands start, with the stores chosen on the grid; a mission file has
// none, and the frame comes back with the refusal beep rather than a black screen.
TEST_F(LoadoutScreenTest, TheFlyCommandsStartTheMissionTypesFlightWithTheChosenStores) {
  struct Case {
    const char* what;
    int32_t type, mission;
    uint8_t outside;
    uint32_t key;     // 0: the FLY display button
    bool consumed;
    int flights;
    int32_t recordType;
  };
  const Case cases[] = {
      {"training, Enter", kMissionTraining, 3, 0, host::kVkReturn, true, 1, kMissionTraining},
      {"training, F", kMissionTraining, 2, 0, 'F', true, 1, kMissionTraining},
      {"training, button", kMissionTraining, 4, 0, 0, true, 1, kMissionTraining},
      {"career", kMissionCampaign, 7, 0, 0, true, 1, kMissionCampaign},
      {"single mission", kMissionCampaign, 19, 1, host::kVkReturn, true, 1, kMissionCampaign},
      {"Red Flag", kMissionRedFlag, 2, 0, 'F', true, 1, 9},
      {"mission file", kMissionFile, 1, 0, host::kVkReturn, true, 0, -1},
      {"network, Enter", kMissionNetwork, 1, 0, host::kVkReturn, false, 0, -1},
      {"network, H without a session", kMissionNetwork, 1, 0, 'H', true, 0, -1},
      {"training, H", kMissionTraining, 1, 0, 'H', false, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gFlown = Flown{};
    gSounds.clear();
    gMissionType = c.type;
    gCurrentMission = c.mission;
    gFlyingOutsideCampaign = c.outside;
    SetPilot("AAAAAAAAA");
    OpenInFrame();
    Loadout()->ChooseCell(4, 17);
    Loadout()->ChooseCell(0, 1);
    if (c.key == 0) {
      Frame()->ForwardSideButton(6);
    } else {
      EXPECT_EQ(Loadout()->HandleEvent(Key(c.key)), c.consumed);
    }
    EXPECT_EQ(gFlown.calls, c.flights);
    if (c.flights > 0) {
      EXPECT_EQ(gFlown.type, c.recordType);
      // A campaign mission's record carries the campaign mission itself: 7 flies table 207.
      EXPECT_EQ(gFlown.number, c.mission);
      EXPECT_EQ(gFlown.loadout, "BAAAQUAAAA");
    }
    if (c.consumed) {
      // Back in the frame after a flight that was not flown (or none at all).
      EXPECT_TRUE(Frame()->isOpen);
      EXPECT_EQ(Beeps(), c.type == kMissionFile ? 1 : 0);
    } else {
      EXPECT_TRUE(Loadout()->isOpen);
    }
    EXPECT_EQ(Letters(gSettings.pilot.loadout), "BAAAQAAAA");
    CloseAllScreens();
  }
}

// A flight that was flown, or that could not start, ends in the debriefing (its report or the
// error report), with the loadout and the frame closed behind it.
TEST_F(LoadoutScreenTest, AFlightEndsInTheDebriefing) {
  for (int32_t result : {int32_t(kFlightExitEnd), int32_t(kFlightExitDown), -5}) {
    SCOPED_TRACE(result);
    gFlown = Flown{};
    gFlown.result = result;
    for (int32_t type : {kMissionTraining, kMissionCampaign}) {
      gMissionType = type;
      OpenInFrame();
      EXPECT_TRUE(Loadout()->HandleEvent(Key('F')));
      ASSERT_NE(GetScreen(kDebriefSlot), nullptr);
      EXPECT_TRUE(GetScreen(kDebriefSlot)->isOpen);
      EXPECT_FALSE(Loadout()->isOpen);
      CloseAllScreens();
    }
    EXPECT_EQ(gFlown.calls, 2);
  }
}

// The launch label changes its phase every 30 ticks.
TEST_F(LoadoutScreenTest, TheLaunchLabelBlinksEveryThirtyTicks) {
  host::headless::SetClock(10000);
  OpenInFrame();
  EXPECT_EQ(Loadout()->blinkPhase(), 0);
  const uint64_t start = 10000;
  host::headless::SetClock(start + 480);  // 28.8 ticks
  Loadout()->Idle();
  EXPECT_EQ(Loadout()->blinkPhase(), 0);
  host::headless::SetClock(start + 510);
  Loadout()->Idle();
  EXPECT_EQ(Loadout()->blinkPhase(), 1);
  host::headless::SetClock(start + 1020);
  Loadout()->Idle();
  EXPECT_EQ(Loadout()->blinkPhase(), 0);
}

// The screen gives its loadout to the pilot it was taken from when the game ends, never to the
// pilot who took his place on the roster.
TEST_F(LoadoutScreenTest, TheEndOfTheGameGivesTheLoadoutOnlyToItsOwnPilot) {
  SetPilot("BCFDQDFCB");
  OpenInFrame();
  CloseAllScreens();
  const uint32_t own = gSettings.pilot.serial;
  gSettings.pilot.serial = own + 1;
  SetPilot("AAAAAAAAA");
  delete gScreens[kLoadoutSlot];
  gScreens[kLoadoutSlot] = nullptr;
  EXPECT_EQ(Letters(gSettings.pilot.loadout), "AAAAAAAAA");
}

}  // namespace
