// The theatre map's rules: the zoom and drag arithmetic of the close view and its edges, which
// mission types the menu offers and what choosing one sets, and the zoom and unzoom by clicks.
#include "shell/theatre_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "host/headless.h"
#include "host/keys.h"
#include "picture_writer.h"
#include "platform/app_frame.h"
#include "platform/draw_port.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "shell/career_scoring.h"
#include "shell/shell_frame.h"
#include "shell/shell_screens.h"

bool operator==(const MapWindow& a, const MapWindow& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::ostream& operator<<(std::ostream& os, const MapWindow& w) {
  return os << "(" << w.left << ", " << w.top << ")-(" << w.right << ", " << w.bottom << ")";
}

namespace {

KeyEvent Key(uint32_t vk) { return KeyEvent{vk, vk, 0, 0, 0, 0, 0}; }

TEST(TheatreMapArithmetic, AClickOnTheSmallMapZoomsAroundItsPlaceKeptInsideTheMap) {
  struct Case {
    int32_t x, y, width, height;
    MapWindow want;
  };
  const Case cases[] = {
      // The left and top edges: the window starts at 0.
      {440, 187, 1000, 808, {0, 0, 179, 213}},
      {441, 200, 1000, 808, {0, 0, 179, 213}},
      // The right and bottom edges: the window ends at the map's size.
      {621, 331, 1000, 808, {821, 595, 1000, 808}},
      {620, 330, 1000, 796, {821, 583, 1000, 796}},
      // Inside: centred on the place (truncated), 89 left and 106 above it.
      {530, 259, 1000, 808, {408, 298, 587, 511}},
      {500, 220, 1000, 796, {242, 76, 421, 289}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZoomWindowAt(c.x, c.y, c.width, c.height), c.want) << c.x << ", " << c.y;
  }
}

TEST(TheatreMapArithmetic, DraggingMovesAgainstThePointerAndStopsAtTheEdges) {
  struct Case {
    int32_t pointerX, pointerY;
    MapWindow want;
  };
  // Pressed at (500, 250) with the window's top-left at (400, 300) of a 1000 x 796 map.
  const Case cases[] = {
      {500, 250, {400, 300, 579, 513}},   // not moved
      {490, 250, {410, 300, 589, 513}},   // pointer left: the map shows more of the east
      {500, 270, {400, 280, 579, 493}},   // pointer down: more of the north
      {-200, 250, {821, 300, 1000, 513}},  // far left: stops at the east edge
      {900, 250, {0, 300, 179, 513}},     // far right: stops at the west edge
      {500, 900, {400, 0, 579, 213}},     // far down: stops at the top
      {500, -400, {400, 583, 579, 796}},  // far up: stops at the bottom
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DraggedWindow(400, 300, 500, 250, c.pointerX, c.pointerY, 1000, 796), c.want)
        << c.pointerX << ", " << c.pointerY;
  }
}

TEST(TheatreMapTypes, TheKeysSkipRedFlagWhileItIsNotOffered) {
  struct Case {
    int32_t from;
    bool up, redFlag;
    int32_t want;
  };
  const Case cases[] = {
      {kMissionTraining, true, false, kMissionTraining}, {kMissionNetwork, true, false, kMissionTraining},
      {kMissionCampaign, true, false, kMissionNetwork},  {kMissionFile, true, false, kMissionCampaign},
      {kMissionTraining, false, false, kMissionNetwork}, {kMissionCampaign, false, false, kMissionFile},
      {kMissionFile, false, false, kMissionFile},
      // Were Red Flag offered, it would stand between the campaign and the mission file.
      {kMissionCampaign, false, true, kMissionRedFlag},  {kMissionRedFlag, false, true, kMissionRedFlag},
      {kMissionFile, true, true, kMissionRedFlag},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TheatreTypeAfterKey(c.from, c.up, c.redFlag), c.want)
        << c.from << (c.up ? " up" : " down") << (c.redFlag ? " with Red Flag" : "");
  }
  EXPECT_EQ(TheatrePicturesOfType(kMissionTraining).largeMap, 479u);
  EXPECT_EQ(TheatrePicturesOfType(kMissionNetwork).smallMapPage, 482u);
  EXPECT_EQ(TheatrePicturesOfType(kMissionFile).largeMap, 285u);
}

class TheatreMapScreenTest : public fixtures::HeadlessShellTest {
 protected:
  void SetUp() override {
    HeadlessShellTest::SetUp();
    // A large map of the campaign's size, so that the zoom has a picture to measure, and the
    // close view's page.
    const std::vector<uint8_t> pixels(size_t(1000) * 796, 1);
    const std::vector<PaletteColour> colours = {{0, 0, 0}, {90, 140, 200}};
    ASSERT_TRUE(folder_.MakeFolders("Resources/BITMAP"));
    std::vector<uint8_t> bmp = EncodeDib8(pixels, 1000, 796, colours);
    ASSERT_TRUE(folder_.WriteFile("Resources/BITMAP/285.bmp", std::string(bmp.begin(), bmp.end())));
    bmp = EncodeDib8(std::vector<uint8_t>(size_t(190) * 308, 0), 190, 308, colours);
    ASSERT_TRUE(folder_.WriteFile("Resources/BITMAP/284.bmp", std::string(bmp.begin(), bmp.end())));
    FlushPictureCache();
    ResetSettings();
    gSettingsCalls = SettingsCalls{};
    gSettings.pilot.trainingChoice = 3;
    gSettings.pilot.networkChoice = 5;
    gSettings.pilot.campaignMission = 9;
    gMissionType = kMissionCampaign;
    CreateShellScreenObjects(gScreens);
  }
  void TearDown() override {
    CloseAllScreens();
    for (ScreenBase*& slot : gScreens) delete slot, slot = nullptr;
    FlushPictureCache();
    HeadlessShellTest::TearDown();
  }
  TheatreMapScreen* Map() { return dynamic_cast<TheatreMapScreen*>(GetScreen(kTheatreMapSlot)); }
  // A press at (x, y) of the screen seen by an idle pass, with its release waiting behind it (a
  // drag pumps it), then an idle pass after the release.
  void Click(int32_t x, int32_t y) {
    const PortPoint origin = GetPortOrigin(&gCentredPort);
    host::headless::QueueMouseButton(true, 1, x + origin.x, y + origin.y);
    while (host::headless::PendingEvents() > 0) PumpOneMessage();
    host::headless::QueueMouseButton(false, 1, x + origin.x, y + origin.y);
    Map()->Idle();
    while (host::headless::PendingEvents() > 0) PumpOneMessage();
    Map()->Idle();
  }
  fixtures::TempFolder folder_;
};

TEST_F(TheatreMapScreenTest, ChoosingATypeSetsTheMissionItTakes) {
  OpenScreen(kShellFrameSlot);
  ASSERT_TRUE(HostTheatreMapScreen());
  TheatreMapScreen* map = Map();
  ASSERT_TRUE(map->IsScreenOpen());
  EXPECT_EQ(gMissionType, kMissionCampaign);
  EXPECT_EQ(gCurrentMission, 9);
  struct Step {
    int32_t button;
    int32_t wantType, wantMission;
  };
  const Step steps[] = {{7, kMissionNetwork, 5}, {6, kMissionTraining, 3}, {9, kMissionFile, 1},
                        {8, kMissionCampaign, 9}};
  for (const Step& s : steps) {
    map->OnSideButton(s.button);
    EXPECT_EQ(map->shownType(), s.wantType) << s.button;
    EXPECT_EQ(gMissionType, s.wantType) << s.button;
    EXPECT_EQ(gSettings.pilot.missionType, s.wantType) << s.button;
    EXPECT_EQ(gCurrentMission, s.wantMission) << s.button;
  }
  // The keys: Down from the campaign reaches the mission file, never Red Flag.
  EXPECT_TRUE(map->HandleEvent(Key(host::kVkDown)));
  EXPECT_EQ(gMissionType, kMissionFile);
  EXPECT_TRUE(map->HandleEvent(Key(host::kVkDown)));
  EXPECT_EQ(gMissionType, kMissionFile);
  EXPECT_TRUE(map->HandleEvent(Key(host::kVkUp)));
  EXPECT_EQ(gMissionType, kMissionCampaign);
  EXPECT_EQ(gCurrentMission, 9);
  // Set from outside (the pilot switch): the next opening shows it.
  SetTheatreMapType(kMissionNetwork);
  SetTheatreMapType(7);
  EXPECT_EQ(map->shownType(), kMissionNetwork);
}

TEST_F(TheatreMapScreenTest, AClickZoomsAClickBesideTheViewComesBack) {
  OpenScreen(kShellFrameSlot);
  ASSERT_TRUE(HostTheatreMapScreen());
  TheatreMapScreen* map = Map();
  map->mouseHeld = 0;
  Click(621, 331);  // the small map's bottom-right corner
  ASSERT_TRUE(map->zoomed());
  EXPECT_EQ(map->source(), (MapWindow{821, 583, 1000, 796}));
  Click(500, 250);  // inside the view: a drag that did not move
  EXPECT_TRUE(map->zoomed());
  EXPECT_EQ(map->source(), (MapWindow{821, 583, 1000, 796}));
  Click(450, 420);  // on the page below the view
  EXPECT_FALSE(map->zoomed());
  Click(300, 300);  // off the page and the small map: nothing
  EXPECT_FALSE(map->zoomed());
  // Choosing another type leaves the close view.
  Click(440, 187);
  ASSERT_TRUE(map->zoomed());
  EXPECT_EQ(map->source(), (MapWindow{0, 0, 179, 213}));
  map->OnSideButton(9);
  EXPECT_FALSE(map->zoomed());
}

}  // namespace
