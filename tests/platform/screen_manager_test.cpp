#include "platform/screen_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/temp_folder.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/settings_file.h"

namespace {

std::vector<std::string> gLog;

// A screen that writes what is done to it into the log and takes the keys it is told to.
class RecordingScreen : public ShellScreen {
 public:
  RecordingScreen(int32_t slot, bool idle, bool takesKeys) : slot_(slot), takesKeys_(takesKeys) {
    wantsIdle = idle ? 1 : 0;
  }
  void Open() override {
    ScreenBase::Open();
    Note("open");
  }
  void Close() override {
    ScreenBase::Close();
    Note("close");
  }
  bool HandleEvent(KeyEvent event) override {
    Note("key" + std::to_string(event.keyCode));
    return takesKeys_;
  }
  void Idle() override { Note("idle"); }
  void Redraw() override { Note("redraw"); }

 private:
  void Note(const std::string& what) { gLog.push_back(std::to_string(slot_) + ":" + what); }
  int32_t slot_;
  bool takesKeys_;
};

struct SlotSpec {
  int32_t slot;
  bool idle;
  bool takesKeys;
};
// The creation hook captures nothing, so it finds the wanted slots here; they must be set before
// CreateScreens runs.
std::vector<SlotSpec> gSlotSpecs;
int gDemos = 0, gCredits = 0, gLogo = 0, gIntro = 0;
bool gDemoFlies = true;
bool gLogoCutShort = false;

class ScreenManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    host::headless::SetIdleStep(0);
    ASSERT_TRUE(host::OpenWindow("test", 640, 480, false));
    gLog.clear();
    gDemos = gCredits = gLogo = gIntro = 0;
    gDemoFlies = true;
    gLogoCutShort = false;
    gSettingsFileMissing = false;
    gQuitRequested = 0;
    gScreenManagerCalls = ScreenManagerCalls{};
    gScreenManagerCalls.createScreenObjects = [](ScreenBase* slots[kScreenSlots]) {
      for (const SlotSpec& spec : gSlotSpecs) {
        slots[spec.slot] = new RecordingScreen(spec.slot, spec.idle, spec.takesKeys);
      }
    };
    // The comma operator logs and counts first and yields gDemoFlies last, so the hook's answer is
    // whether the demonstration could start.
    gScreenManagerCalls.playIdleDemo = [] { return gLog.push_back("demo"), ++gDemos, gDemoFlies; };
    gScreenManagerCalls.showIdleCreditsScreen = [] {
      gLog.push_back("credits"), ++gCredits;
      OpenScreen(kCreditsSlot);
    };
    gScreenManagerCalls.playLogoMovie = [] { return ++gLogo, gLogoCutShort; };
    gScreenManagerCalls.playIntroMovie = [] { ++gIntro; };
    // The idle timing and the key queue live outside the screens, so they are cleared here or one
    // test's input would reach the next.
    ResetAttractLoop();
    FlushKeyEvents();
  }
  void TearDown() override {
    // The delete binds tighter than the comma: each screen is freed and its slot nulled, leaving
    // no stale pointer for the next test's table.
    for (ScreenBase*& slot : gScreens) delete slot, slot = nullptr;
    host::Shutdown();
  }
  // Creation opens the main menu when the table has one. The log is cleared afterwards, so
  // "20:open" does not appear in what a test compares.
  void Create(std::vector<SlotSpec> specs) {
    gSlotSpecs = std::move(specs);
    CreateScreens();
    gLog.clear();
  }
  // Moves the clock to `seconds` and runs one shell pass.
  static void TickAt(double seconds) {
    host::headless::SetClock(uint64_t(seconds * 1000));
    TickScreens();
  }
  fixtures::TempFolder folder_;
};

TEST_F(ScreenManagerTest, CreationOpensTheMainMenuAndPlaysTheStartMoviesForANewFile) {
  struct Case {
    bool fileMissing, cutShort;
    int logo, intro;
  };
  // In order: a settings file exists and no movie plays; the file is new and both play; the file
  // is new but the logo is cut short, which skips the intro.
  for (const Case& c : {Case{false, false, 0, 0}, Case{true, false, 1, 1}, Case{true, true, 1, 0}}) {
    for (ScreenBase*& slot : gScreens) delete slot, slot = nullptr;
    gLogo = gIntro = 0;
    gSettingsFileMissing = c.fileMissing;
    gLogoCutShort = c.cutShort;
    gSlotSpecs = {{kMainMenuSlot, false, false}};
    gLog.clear();
    CreateScreens();
    EXPECT_EQ(gLogo, c.logo);
    EXPECT_EQ(gIntro, c.intro);
    EXPECT_EQ(gLog, std::vector<std::string>{"20:open"});
    EXPECT_FALSE(IsMouseCursorHidden());
  }
}

TEST_F(ScreenManagerTest, KeysGoToOpenScreensInSlotOrderUntilOneTakesThem) {
  Create({{kMainMenuSlot, false, true}});
  QueueKeyEvent('A', 0);
  TickAt(0);
  EXPECT_EQ(gLog, std::vector<std::string>{"20:key65"});

  // A frame screen hosting a sub-screen: the frame is asked first.
  for (ScreenBase*& slot : gScreens) delete slot, slot = nullptr;
  // Slot 20 would take keys but is closed, and 17 is open but comes after 16, which takes the key.
  // One pass handles one key, so C waits for the second tick.
  Create({{1, false, false}, {16, false, true}, {17, false, true}, {20, false, true}});
  CloseScreen(20);
  OpenScreen(1);
  OpenScreen(16);
  OpenScreen(17);
  gLog.clear();
  QueueKeyEvent('B', 0);
  QueueKeyEvent('C', 0);
  TickAt(0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"1:key66", "16:key66"}));
  gLog.clear();
  TickAt(0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"1:key67", "16:key67"}));
}

TEST_F(ScreenManagerTest, IdleCallsGoToOpenScreensThatWantThem) {
  // Slot 3 wants idle calls but is never opened, 9 is opened but does not want them, and 20 was
  // opened by creation. That leaves 12 and 20.
  Create({{3, true, false}, {9, false, false}, {12, true, false}, {20, true, false}});
  OpenScreen(12);
  OpenScreen(9);
  gLog.clear();
  TickAt(0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"12:idle", "20:idle"}));
}

TEST_F(ScreenManagerTest, OpeningAndClosingActOnlyOnce) {
  Create({{5, false, false}});
  OpenScreen(5);
  OpenScreen(5);
  CloseScreen(5);
  CloseScreen(5);
  EXPECT_EQ(gLog, (std::vector<std::string>{"5:open", "5:close"}));
  // Numbers outside the table reach nothing.
  for (int32_t n : {-1, 0, 48, 1000}) {
    OpenScreen(n);
    CloseScreen(n);
    EXPECT_EQ(GetScreen(n), nullptr);
    SetScreenReturnTarget(n, 3);
  }
  SetScreenReturnTarget(5, 12);
  EXPECT_EQ(static_cast<ShellScreen*>(GetScreen(5))->returnTarget, 12);
  EXPECT_EQ(gLog.size(), 2u);
}

TEST_F(ScreenManagerTest, AttractLoopBringsCreditsThenADemonstration) {
  ASSERT_TRUE(folder_.MakeFolders("Demo"));
  Create({{kCreditsSlot, false, false}, {kMainMenuSlot, false, false}});
  TickAt(0);
  TickAt(59.9);
  EXPECT_EQ(gCredits, 0);
  // The minute starts again when the credits appear: 119.9 is 59.8 seconds after this pass and
  // brings nothing, 120.2 is 60.1 seconds after it and starts the demonstration.
  TickAt(60.1);
  EXPECT_EQ(gCredits, 1);
  EXPECT_EQ(gDemos, 0);
  gLog.clear();
  TickAt(119.9);
  EXPECT_EQ(gDemos, 0);
  TickAt(120.2);
  // Every screen is closed for the demonstration, then the credits come back.
  EXPECT_EQ(gLog, (std::vector<std::string>{"14:close", "20:close", "demo", "credits", "14:open"}));

  // A demonstration that cannot start leaves its error report on the screen, not the credits.
  gLog.clear();
  // The main menu was closed for the first demonstration and not reopened, so only slot 14 is left
  // to close here.
  gDemoFlies = false;
  TickAt(180.4);
  EXPECT_EQ(gLog, (std::vector<std::string>{"14:close", "demo"}));
}

TEST_F(ScreenManagerTest, WithoutADemoFolderOnlyTheCreditsScreenStartsADemonstration) {
  Create({{kCreditsSlot, false, false}, {kMainMenuSlot, false, false}});
  TickAt(0);
  TickAt(61);
  TickAt(122);
  EXPECT_EQ(gCredits, 0);
  EXPECT_EQ(gDemos, 0);
  OpenScreen(kCreditsSlot);
  TickAt(183.5);
  EXPECT_EQ(gDemos, 1);
}

TEST_F(ScreenManagerTest, KeysAndTheMouseKeepTheAttractLoopAway) {
  ASSERT_TRUE(folder_.MakeFolders("Demo"));
  Create({{kMainMenuSlot, false, false}});
  TickAt(0);
  host::Event event;
  for (int minute = 1; minute <= 5; ++minute) {
    const double at = minute * 59.0;
    host::headless::SetClock(uint64_t(at * 1000));
    host::headless::QueueMouseMove(minute * 10, minute * 5);
    ASSERT_TRUE(host::PollEvent(&event));
    TickAt(at);
  }
  // A key no screen takes counts as input too.
  QueueKeyEvent('Q', 0);
  TickAt(5 * 59.0 + 50);
  TickAt(5 * 59.0 + 50 + 59.5);
  // The press is at 50,25, where the last move left the pointer, so only the button can count as
  // input. The pass at 404.9 sees it: 464.8 is still too early and 465.1 brings the credits.
  host::headless::QueueMouseButton(true, host::kMouseLeft, 50, 25);
  ASSERT_TRUE(host::PollEvent(&event));
  TickAt(5 * 59.0 + 50 + 59.9);
  TickAt(5 * 59.0 + 50 + 59.9 + 59.9);
  EXPECT_EQ(gCredits, 0);
  TickAt(5 * 59.0 + 50 + 59.9 + 60.2);
  EXPECT_EQ(gCredits, 1);
}

TEST_F(ScreenManagerTest, APassDoesNothingOnceTheQuitFlagIsSet) {
  // The screen is open, wants idle calls and takes keys, so an empty log and a key still queued
  // show that the pass stopped before any of that.
  Create({{kMainMenuSlot, true, true}});
  QueueKeyEvent('A', 0);
  gQuitRequested = 1;
  TickAt(0);
  TickAt(100);
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(QueuedKeyEventCount(), 1);
  gQuitRequested = 0;
}

TEST_F(ScreenManagerTest, DestroyingTheScreensSavesTheSettings) {
  ResetSettings();
  Create({{kMainMenuSlot, false, false}, {kSquadronChooserSlot, false, false}});
  DestroyScreens();
  for (ScreenBase* slot : gScreens) EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(std::filesystem::file_size(kSettingsFileName), kSettingsFileBytes);
}

}  // namespace
