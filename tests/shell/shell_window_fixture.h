// The career screens in a real SDL window of 640 x 480, run in the game folder: the set-up and
// tear-down the shell's window tests share, and a pump of the shell's messages and ticks.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fixtures/game_folder.h"
#include "fixtures/window_pump.h"
#include "host/host.h"
#include "host/sdl/sdl_test_hooks.h"
#include "platform/app_frame.h"
#include "platform/draw_port.h"
#include "platform/edit_field.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "shell/career_screens.h"

namespace shell_window {

class ShellWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: ctest runs every test program on one of its own";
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
  void Run(uint64_t ms) { fixtures::PumpShellFor(ms, keepFocus_); }

  bool resetSettings_ = false;  // start from the default settings block
  bool keepFocus_ = true;       // the focus a desktop gives the window; false to test losing it

 private:
  bool up_ = false;
  std::string previous_;
};

}  // namespace shell_window
