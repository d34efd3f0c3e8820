// Shared by the editor's tests: a beep counter in place of the menu sounds, the globals of the
// editor put back between tests, and the editor's screens on a headless window.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "editor/editor_frame.h"
#include "editor/mission_document.h"
#include "fixtures/game_folder.h"
#include "fixtures/temp_folder.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"

namespace editor_tests {

inline int gBeeps = 0;

class EditorModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gBeeps = 0;
    saved_ = gMenuSoundCalls;
    gMenuSoundCalls.play = [](uint32_t id) {
      if (id == kBeepSound) ++gBeeps;
    };
    gMenuSoundCalls.stop = [] {};
    ClearEditorSelection();
    gTargetMarkerUnit = nullptr;
    gNewUnitSide = 1;
  }
  void TearDown() override {
    gMenuSoundCalls = saved_;
    ClearEditorSelection();
  }

 private:
  MenuSoundCalls saved_;
};

// The editor's screens in the screen table over a 640 x 480 headless window, in a folder of the
// test's own that sees the game folder's content: loading a mission saves the settings file,
// which must not land in the game folder.
class EditorScreensTest : public EditorModelTest {
 protected:
  void SetUp() override {
    EditorModelTest::SetUp();
    folder_ = std::make_unique<fixtures::TempFolder>();
    for (const char* part : {"Resources", "TEXT", "Missions"}) {
      ASSERT_EQ(symlink((fixtures::GameFolder() + "/" + part).c_str(), part), 0) << part;
    }
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    host::headless::SetIdleStep(1);
    ASSERT_TRUE(host::OpenWindow("editor", 640, 480, false));
    FlushKeyEvents();
    gInShell = 1;
    gAppActive = 1;
    gQuitRequested = 0;
    gSettings = SettingsBlock{};
    UpdateShellPorts();
    SetDrawPort(&gScreenPort);
    for (ScreenBase*& slot : gScreens) slot = nullptr;
    CreateEditorScreens(gScreens);
    frame = dynamic_cast<MissionEditorScreen*>(gScreens[kMissionEditorSlot]);
  }
  void TearDown() override {
    if (frame != nullptr && frame->IsScreenOpen()) frame->Close();
    CloseMissionEditor(frame);
    for (ScreenBase*& slot : gScreens) {
      delete slot;
      slot = nullptr;
    }
    host::Shutdown();
    folder_.reset();
    EditorModelTest::TearDown();
  }
  // Pumps the window's messages and the screens' ticks for a while, and until no event waits.
  void Run(uint64_t ms = 50) {
    const uint64_t until = host::Milliseconds() + ms;
    while (host::headless::PendingEvents() > 0 || host::Milliseconds() < until) {
      PumpOneMessage();
      TickScreens();
    }
  }

  MissionEditorScreen* frame = nullptr;
  std::unique_ptr<fixtures::TempFolder> folder_;
};

}  // namespace editor_tests
