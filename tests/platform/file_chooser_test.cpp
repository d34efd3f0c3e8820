// The "Load Mission..." chooser, driven by scripted keys and clicks.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/keys.h"
#include "platform/draw_port.h"
#include "platform/edit_field.h"
#include "platform/key_events.h"
#include "platform/mac_paths.h"
#include "platform/text_fonts.h"

namespace {

// Where the chooser stands on a 640 x 480 screen.
constexpr int32_t kLeft = (640 - 424) / 2, kTop = (480 - 296) / 2;
constexpr int32_t kRowX = kLeft + 40;
int32_t RowY(int row) { return kTop + 60 + 16 * row + 8; }
constexpr int32_t kOpenX = kLeft + 374, kOpenY = kTop + 238;
constexpr int32_t kTypeX = kLeft + 200, kTypeY = kTop + 268;

void Click(int32_t x, int32_t y, int times = 1) {
  for (int i = 0; i < times; ++i) {
    host::headless::QueueMouseButton(true, host::kMouseLeft, x, y);
    host::headless::QueueMouseButton(false, host::kMouseLeft, x, y);
  }
}

void Key(uint16_t vk) {
  host::headless::QueueKey(true, vk, 0);
  host::headless::QueueKey(false, vk, 0);
}

class FileChooserTest : public fixtures::HeadlessShellTest {
 protected:
  void SetUp() override {
    fixtures::HeadlessShellTest::SetUp();
    UpdateShellPorts();
    ASSERT_TRUE(folder_.WriteFile("Missions/one.msn", "1"));
    ASSERT_TRUE(folder_.WriteFile("Missions/two.MSN", "2"));
    ASSERT_TRUE(folder_.WriteFile("Missions/notes.txt", "n"));
    ASSERT_TRUE(folder_.WriteFile("Missions/Campaign/deep.msn", "d"));
    gMenuSoundCalls.play = [](uint32_t id) { beeps_ += id == kBeepSound; };
    beeps_ = 0;
  }
  void TearDown() override {
    gMenuSoundCalls = MenuSoundCalls{};
    FreeAllEditFields();
    DeleteCachedFonts();
    fixtures::HeadlessShellTest::TearDown();
  }
  // The chooser as the main menu opens it: on the missions folder.
  bool Ask(std::string* chosen) {
    char path[256];
    EXPECT_TRUE(TranslateMacPath(path, sizeof path, "TALVOR:MISSIONS:"));
    const bool ok = AskMissionFileToLoad(path, sizeof path);
    *chosen = path;
    return ok;
  }
  fixtures::TempFolder folder_;
  static int beeps_;
};
int FileChooserTest::beeps_ = 0;

TEST_F(FileChooserTest, ATypedNameThatExistsIsChosen) {
  // A name that is not there is refused with the beep; the chooser stays until one is.
  host::headless::QueueText("three.msn");
  Key(host::kVkReturn);
  for (int i = 0; i < 9; ++i) Key(host::kVkBack);
  host::headless::QueueText("two.MSN");
  Key(host::kVkReturn);
  std::string chosen;
  EXPECT_TRUE(Ask(&chosen));
  EXPECT_EQ(chosen, "MISSIONS/two.MSN");
  EXPECT_EQ(beeps_, 1);
  EXPECT_TRUE(host::PathExists(chosen));
  // The chooser's field is gone with it.
  EXPECT_EQ(LiveEditFieldCount(), 0);
}

TEST_F(FileChooserTest, CancelLeavesThePathEmpty) {
  Key(host::kVkEscape);
  std::string chosen = "x";
  EXPECT_FALSE(Ask(&chosen));
  EXPECT_EQ(chosen, "");
}

TEST_F(FileChooserTest, DoubleClicksOpenFoldersAndTakeFiles) {
  // The rows: "..", "Campaign", then the mission files.
  Click(kRowX, RowY(1), 2);
  Click(kRowX, RowY(1), 2);  // in Campaign: "..", "deep.msn"
  std::string chosen;
  EXPECT_TRUE(Ask(&chosen));
  EXPECT_EQ(chosen, "MISSIONS/Campaign/deep.msn");
}

TEST_F(FileChooserTest, TheTypeChoosesWhichFilesAreListed) {
  // Mission files: row 2 is one.msn.
  Click(kRowX, RowY(2));
  Click(kOpenX, kOpenY);
  std::string chosen;
  EXPECT_TRUE(Ask(&chosen));
  EXPECT_EQ(chosen, "MISSIONS/one.msn");
  // All files: the type's menu, its second line, then row 2 is notes.txt.
  Click(kTypeX, kTypeY);
  Click(kTypeX, kTypeY + 10 + 3 + 18 + 9);
  Click(kRowX, RowY(2));
  Click(kOpenX, kOpenY);
  EXPECT_TRUE(Ask(&chosen));
  EXPECT_EQ(chosen, "MISSIONS/notes.txt");
}

}  // namespace
