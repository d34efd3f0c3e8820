// Shared by the editor's tests: a beep counter in place of the menu sounds, and the globals of
// the editor put back between tests.
#pragma once

#include <gtest/gtest.h>

#include "editor/mission_document.h"
#include "platform/key_events.h"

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

}  // namespace editor_tests
