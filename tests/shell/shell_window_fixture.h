// The career screens in a real SDL window of 640 x 480, run in the game folder: the set-up and
// tear-down the shell's window tests share, and a pump of the shell's messages and ticks.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fixtures/game_folder.h"
#include "host/host.h"
#include "host/sdl/sdl_test_hooks.h"
#include "platform/app_frame.h"
#include "platform/draw_port.h"
#include "platform/edit_field.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "shell/career_screen_hooks.h"

namespace shell_window {

class ShellWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previous_ = cwd;
    ASSERT_EQ(chdir(fixtures::GameFolder().c_str()), 0);
    ASSERT_TRUE(host::Init(host::Backend::Sdl));
    up_ = true;
    ASSERT_TRUE(host::OpenWindow("Veska shell", 640, 480, false));
    gInShell = 1;
    gQuitRequested = 0;
    SetArrowCursor();
    InitShell();
    UpdateShellPorts();
    if (resetSettings_) ResetSettings();
    CreateCareerScreenObjects(gScreens);
  }
  void TearDown() override {
    CloseAllScreens();
    for (ScreenBase*& slot : gScreens) delete slot, slot = nullptr;
    FreeAllEditFields();
    DeleteCachedFonts();
    DeleteShellPalettes();
    DeleteBackBuffer();
    FlushPictureCache();
    if (up_) host::Shutdown();
    if (!previous_.empty()) {
      EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
  }
  void Run(uint64_t ms) {
    const uint64_t until = host::Milliseconds() + ms;
    while (host::Milliseconds() < until) {
      // Other tests' windows share the display and may take the focus; an inactive shell waits
      // for the next event before it goes on. Tests of what losing the focus does keep it lost.
      if (keepFocus_ && !IsAppActive()) {
        host::sdl::InjectWindowEventForTest(host::sdl::WindowEventForTest::FocusGained);
      }
      PumpOneMessage();
      TickScreens();
      host::Delay(2);
    }
  }

  bool resetSettings_ = false;  // start from the default settings block
  bool keepFocus_ = false;      // give the focus back whenever another window took it

 private:
  bool up_ = false;
  std::string previous_;
};

}  // namespace shell_window
