// The cockpit's display control in real flights of the game folder on the headless back end:
// set-up and teardown with each instrument's content missing, the view state and what each view
// shows, the vision fade, the status word, the message lines and the pages the simulation picks.
#include "flight/cockpit_display.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "archive_writer.h"
#include "fixtures/game_folder.h"
#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "flight/cockpit_instruments.h"
#include "flight/cockpit_model.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "flight/hud.h"
#include "flight/in_flight_commands.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/viewport.h"
#include "platform/archive.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/unit_table.h"

namespace {

using fixtures::GameFolder;

int gSteps = 0;
void EndAfterThirtySteps(uint32_t step) {
  ++gSteps;
  if (step >= 30 && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

class CockpitTest : public fixtures::HeadlessFlightTest {
 protected:
  void SetUp() override {
    fixtures::HeadlessFlightTest::SetUp();
    gSteps = 0;
    SetFlightOptions(record_.get(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5);
    InitFlightRecord(record_.get(), "", "", MakeKindCode("SV41"), 0, 0, 0, 1);
    settings_ = FlightSettings{};
    InitFlightSettings(&settings_, nullptr, 2, 0, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                       buttons_);
  }
  void TearDown() override {
    EndFlight();
    fixtures::HeadlessFlightTest::TearDown();
  }
  void ExpectNoCockpit(const std::string& what) {
    EXPECT_EQ(gCockpit.hud, nullptr) << what;
    EXPECT_EQ(gCockpit.weapons, nullptr) << what;
    EXPECT_EQ(gCockpit.radar, nullptr) << what;
    EXPECT_EQ(gCockpit.situation, nullptr) << what;
    EXPECT_EQ(gCockpit.upFront, nullptr) << what;
    EXPECT_EQ(gCockpit.engine, nullptr) << what;
    EXPECT_EQ(gCockpit.lamps, nullptr) << what;
    for (int32_t n = 0; n < kCockpitOutlines; ++n) {
      EXPECT_EQ(gCockpitPictures.outlines[n], nullptr) << what;
      EXPECT_EQ(gCockpitPictures.panels[n], nullptr) << what;
    }
    EXPECT_EQ(gCockpitDisplayCalls.setSituationDisplayPage, nullptr) << what;
    EXPECT_EQ(gMainViewport, nullptr) << what;
    EXPECT_EQ(GetArchiveVersion(), 0u) << what;
  }
  FlightSettings settings_{};
};

// The game's archive copied into a folder of its own without the named members.
std::string ArchiveWithout(const fixtures::TempFolder& folder, const std::set<std::string>& left) {
  EXPECT_EQ(chdir(GameFolder().c_str()), 0);
  EXPECT_TRUE(OpenArchive("VeskaDemo.Dat"));
  ArchiveWriter writer;
  std::string error;
  for (uint32_t i = 0; i < gArchiveDirectory->count; ++i) {
    const ArchiveEntry& e = gArchiveDirectory->entries[i];
    const std::string name(e.name, strnlen(e.name, kArchiveNameLength));
    if (left.count(name)) continue;
    auto* bytes = static_cast<uint8_t*>(LoadArchiveMember(name.c_str()));
    std::vector<uint8_t> member(bytes, bytes + GetArchiveMemberSize(name.c_str()));
    FreeBlock(bytes);
    EXPECT_TRUE(writer.Add(name, std::move(member), &error)) << error;
  }
  CloseArchive();
  EXPECT_TRUE(writer.WriteFile(folder.path() + "/VeskaDemo.Dat", &error)) << error;
  return folder.path();
}

TEST_F(CockpitTest, AMissingInstrumentMemberStopsTheFlightWithNothingLeftOpen) {
  struct Case {
    const char* member;
    int32_t result;
  };
  // The glass of the head-up display, the displays' frames, the attitude ball, the theatre map
  // and the situation display's overlay are needed; frame outlines and panel pictures are not.
  const Case cases[] = {{"GLASS", -kStartErrorInstruments},  {"MMD80", -kStartErrorInstruments},
                        {"MFD80", -kStartErrorInstruments},  {"BALLDB", -kStartErrorInstruments},
                        {"MAP000", -kStartErrorInstruments}, {"HSI80", -kStartErrorInstruments},
                        {"INS80", kFlightExitEnd},           {"102480", kFlightExitEnd}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    fixtures::TempFolder folder;
    ASSERT_EQ(chdir(ArchiveWithout(folder, {c.member}).c_str()), 0);
    gSteps = 0;
    gFlightStepObserver = EndAfterThirtySteps;
    InitFlightRecord(record_.get(), "", "", MakeKindCode("SV41"), 0, 0, 0, 1);
    EXPECT_EQ(RunFlight(&settings_, record_.get()), c.result);
    EXPECT_EQ(gSteps, c.result < 0 ? 0 : 30);
    ExpectNoCockpit(c.member);
    ASSERT_EQ(chdir(GameFolder().c_str()), 0);
  }
}

TEST_F(CockpitTest, EachViewStateEnablesItsInstruments) {
  ASSERT_EQ(StartFlight(&settings_, record_.get()), 0);
  struct Case {
    int32_t view, raised, hidden;
    bool hud, glass, squares, lowerPanel, lamps, upFront;
    int32_t clearLines, shift;
  };
  // At 1024 x 768: the forward view clears 450 lines, the raised panel 80, the view back 576,
  // the side looks and the outside views all 768.
  const Case cases[] = {
      {0, 0, 0, true, true, true, false, true, true, 450, 0},
      {0, 1, 0, false, false, true, true, true, true, 80, 384},
      {0, 0, 1, true, false, true, false, true, true, 768, 0},
      {2, 0, 0, false, false, false, false, false, false, 768, 0},
      {4, 0, 0, false, false, false, false, false, false, 576, 0},
      {kCockpitStatePadlock, 0, 0, true, false, true, false, false, false, 768, 0},
      {kCockpitStateExternal, 0, 0, false, false, false, false, false, false, 768, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " raised " << c.raised << " hidden "
                                    << c.hidden);
    gCockpitInstrumentsHidden = c.hidden;
    gExternalInstrumentsHidden = 0;
    RestoreCockpitViewState(c.raised, c.view);
    EXPECT_EQ(gCockpitViewState, c.view);
    EXPECT_EQ(gCockpitFirstFrame, 1);
    EXPECT_EQ(gCockpitPanelShift, c.shift);
    EXPECT_EQ(gMainViewport->clearLines, c.clearLines);
    EXPECT_EQ(gCockpit.hud->enabled != 0, c.hud);
    EXPECT_EQ(gCockpit.hud->glass != 0, c.glass);
    EXPECT_EQ(gCockpit.weapons->enabled != 0, c.squares);
    EXPECT_EQ(gCockpit.radar->enabled != 0, c.squares);
    EXPECT_EQ(gCockpit.situation->enabled != 0, c.lowerPanel);
    EXPECT_EQ(gCockpit.engine->enabled != 0, c.lowerPanel);
    EXPECT_EQ(gCockpit.lamps->enabled != 0, c.lamps);
    EXPECT_EQ(gCockpit.upFront->redrawRequest != 0, c.upFront);
    // The panes move up with the panel.
    EXPECT_EQ(gWeaponsViewport->originY, settings_.weaponsPane.top - c.shift);
    EXPECT_EQ(gCockpit.weapons->screenRect.top, settings_.weaponsPane.top - c.shift);
  }
  gCockpitInstrumentsHidden = 0;
}

TEST_F(CockpitTest, TheCockpitAndOutsideViewsKeepTheirOwnHiddenFlags) {
  ASSERT_EQ(StartFlight(&settings_, record_.get()), 0);
  RestoreCockpitViewState(0, 0);
  ToggleInstrumentsHidden(-1);
  EXPECT_EQ(gInstrumentsHiddenNow, 1);
  RestoreCockpitViewState(0, kCockpitStateExternal);
  EXPECT_EQ(gInstrumentsHiddenNow, 0) << "the outside views' flag is its own";
  ToggleInstrumentsHidden(5);
  EXPECT_EQ(gExternalInstrumentsHidden, 5);
  RestoreCockpitViewState(0, 3);
  EXPECT_EQ(gInstrumentsHiddenNow, 1);
  ToggleInstrumentsHidden(-1);
  EXPECT_EQ(gInstrumentsHiddenNow, 0);
  // Without the own aircraft the view state stays as it was.
  AircraftState* player = gPlayerAircraft;
  gPlayerAircraft = nullptr;
  RestoreCockpitViewState(1, 0);
  EXPECT_EQ(gCockpitViewState, 3);
  gPlayerAircraft = player;
}

TEST(CockpitVisionFade, LevelAndColourFollowTheSmoothedG) {
  struct Case {
    int32_t g, level;
    uint32_t colour;
  };
  const uint32_t black = 0xFF000000u, red = 0xFF000080u;
  const Case cases[] = {{19712, 0, black}, {19713, 54, black}, {21514, 255, black},
                        {40000, 255, black}, {-4928, 0, black}, {-4929, 0, red},
                        {-7478, 255, red}, {2464, 0, black}};
  for (const Case& c : cases) {
    const VisionFade f = VisionFadeOfG(c.g);
    EXPECT_EQ(f.level, c.level) << c.g;
    EXPECT_EQ(f.colour, c.colour) << c.g;
  }
}

TEST_F(CockpitTest, TheFadeBuildsUpInFlightButNotInAReplay) {
  for (int32_t runMode : {0, 1}) {
    SCOPED_TRACE(runMode);
    ASSERT_EQ(StartFlight(&settings_, record_.get()), 0);
    settings_.runMode = runMode;
    ForceView(103);
    gPlayerAircraft->lift = 9 * 2464;
    for (int i = 0; i < 200; ++i) DrawCockpitOverlay();
    EXPECT_GT(gSmoothedG, 8 * 2464);
    EXPECT_EQ(gVisionFadeLevel > 0, runMode == 0);
    EndFlight();
  }
  settings_.runMode = 0;
}

// A push at -4 g reds the view out completely; the crash that ends it (or the ejection) clears the
// fade on the next frame, so that the view of the wreck is seen in its own colours.
TEST_F(CockpitTest, TheRedOutEndsWhenThePilotIsKilledOrEjects) {
  for (uint32_t end : {kAircraftKilled, kAircraftEjected}) {
    SCOPED_TRACE(end);
    ASSERT_EQ(StartFlight(&settings_, record_.get()), 0);
    settings_.runMode = 0;
    ForceView(103);
    gPlayerAircraft->lift = -4 * 2464;
    for (int i = 0; i < 200; ++i) DrawCockpitOverlay();
    EXPECT_EQ(gVisionFadeLevel, 255);
    EXPECT_EQ(gVisionFadeColour, 0xFF000080u);
    gPlayerAircraft->stateFlags |= end;
    DrawCockpitOverlay();
    EXPECT_EQ(gSmoothedG, 0);
    EXPECT_EQ(gVisionFadeLevel, 0);
    EndFlight();
  }
}

TEST(CockpitStatusWord, ByFastModeAndReplayState) {
  struct Case {
    int32_t fast, replay;
    const char* word;
  };
  const Case cases[] = {{0, 0, nullptr}, {1, 0, "FAST"}, {0, 3, "FAST"},
                        {0, 1, "STOP"},  {0, 2, "FILM"}, {1, 1, "FAST"}};
  for (const Case& c : cases) {
    const char* w = CockpitStatusWord(c.fast, c.replay);
    EXPECT_EQ(w == nullptr ? std::string("none") : std::string(w),
              c.word == nullptr ? std::string("none") : std::string(c.word))
        << c.fast << " " << c.replay;
  }
}

TEST(CockpitMessages, LinesScrollInUpperCaseAndKeepThirtyTwoCharacters) {
  const std::string spaces(32, ' ');
  ShowCockpitMessage("hello, wingman");
  EXPECT_EQ(std::string(gCockpitTopLine), "HELLO, WINGMAN" + spaces.substr(14));
  ShowCockpitMessage(nullptr);
  EXPECT_EQ(std::string(gCockpitTopLine), "HELLO, WINGMAN" + spaces.substr(14));
  for (const char* t : {"one", "two", "three", "four", "five"}) ScrollCockpitMessages(t);
  EXPECT_EQ(std::string(gCockpitMessages[0]), "TWO" + spaces.substr(3));
  EXPECT_EQ(std::string(gCockpitMessages[3]), "FIVE" + spaces.substr(4));
  // A network line of 64 characters keeps the first 32.
  const std::string longLine = "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz01";
  ScrollCockpitMessages(longLine.c_str());
  EXPECT_EQ(std::string(gCockpitMessages[3]), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  EXPECT_EQ(std::string(gCockpitMessages[2]), "FIVE" + spaces.substr(4));
}

TEST_F(CockpitTest, PagesTheSimulationChoosesReachTheInstruments) {
  ASSERT_EQ(StartFlight(&settings_, record_.get()), 0);
  SituationDisplay* d = gCockpit.situation;
  EXPECT_EQ(d->page, 1);
  EXPECT_EQ(d->mapScaleStep, 4);
  SetSituationDisplayPage(2);
  EXPECT_EQ(d->page, 2);
  for (int32_t step : {3, 2, 1, 0, 4}) {
    SetSituationDisplayPage(2);
    EXPECT_EQ(d->mapScaleStep, step);
  }
  SetWeaponsDisplayPage(3);
  EXPECT_EQ(gCockpit.weapons->pageWanted, 3);
  RestoreCockpitViewState(0, kCockpitStateExternal);
  SelectUpFrontPanelMode(4);
  EXPECT_EQ(gCockpit.upFront->mode, 4);
  EXPECT_EQ(gCockpit.upFront->redrawRequest, 0) << "only the forward view redraws the panel";
  RestoreCockpitViewState(0, 0);
  gCockpit.upFront->redrawRequest = 0;
  ResetUpFrontPanel();
  EXPECT_EQ(gCockpit.upFront->redrawRequest, 1);
  EXPECT_EQ(gCockpit.upFront->title.shown, kStaleValue);
  EndFlight();
  SetWeaponsDisplayPage(2);  // with the cockpit gone the page goes nowhere
}

// The overlay pass in the forward view: the first frame after a view change paints the panel
// picture below the view ahead and draws no head-up display; the next draws the HUD and the
// glass over the scene.
TEST_F(CockpitTest, TheFirstFrameOfAViewPaintsThePanelAndTheNextTheHud) {
  ASSERT_EQ(StartFlight(&settings_, record_.get()), 0);
  ForceView(103);
  ASSERT_EQ(gCockpitViewState, 0);
  ASSERT_EQ(gCockpitFirstFrame, 1);
  RenderFlightView();
  DrawCockpitOverlay();
  EXPECT_EQ(gCockpitFirstFrame, 0);
  // The glare shield under the view ahead is the panel picture's black, across the display.
  for (int x : {0, 200, 850, 1023}) EXPECT_EQ(ReadFramePixel(x, 470), 246) << x;
  auto hudPixels = [] {
    int n = 0;
    for (int y = 0; y < 340; ++y)
      for (int x = 364; x < 660; ++x) n += ReadFramePixel(x, y) == gCockpit.hud->colour;
    return n;
  };
  EXPECT_EQ(hudPixels(), 0);
  RenderFlightView();
  DrawCockpitOverlay();
  EXPECT_GT(hudPixels(), 200);
}

// The padlock view fills the two square displays' panes over the view and draws the displays in
// them: on the first frame and on the frames after, the weapons display's engine page shows its
// figures in its pane, not only the fill.
TEST_F(CockpitTest, ThePadlockViewShowsTheSquareDisplaysInTheirPanes) {
  ASSERT_EQ(StartFlight(&settings_, record_.get()), 0);
  ForceView(103);
  for (int i = 0; i < 3; ++i) RenderFlightView(), DrawCockpitOverlay();
  PadlockView(0);
  ASSERT_EQ(gCockpitViewState, kCockpitStatePadlock);
  const Viewport* pane = gWeaponsViewport;
  ASSERT_NE(pane, nullptr);
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    RenderFlightView();
    DrawCockpitOverlay();
    int figures = 0;
    for (int y = pane->originY; y < pane->originY + pane->height; ++y)
      for (int x = pane->originX; x < pane->originX + pane->width; ++x)
        figures += ReadFramePixel(x, y) != kInstrumentBackground;
    EXPECT_GT(figures, 200);
  }
}

}  // namespace
