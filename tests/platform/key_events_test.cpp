/*
 * Drives the key queue, key-to-character conversion, cursor switching and menu sounds against a
 * headless host. Key events enter the ring either straight through QueueKeyEvent or as scripted
 * host events that PumpAll hands to HandleWindowEvent, and TakeKeyEvent takes them out oldest
 * first. Window handling, Tab and sounds also depend on process-wide globals that tests set by
 * hand, so a changed value outlives the statement that set it.
 */
#include "platform/key_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "host/cursors.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/keys.h"
#include "picture_writer.h"
#include "platform/app_frame.h"

namespace {

class KeyEventsTest : public fixtures::HeadlessShellTest {
 protected:
  // Takes every scripted event through the window's handling.
  static void PumpAll() {
    host::Event event;
    while (host::PollEvent(&event)) HandleWindowEvent(event);
  }
  fixtures::TempFolder folder_;
};

TEST_F(KeyEventsTest, TheRingKeepsSixtyFourEventsInOrder) {
  // The event with i = 64 meets a full ring and is dropped; keyData 0 to 63 come out below, so the
  // oldest events are not overwritten. The remainder keeps codes within A to Z: i = 27 gives 0x42.
  for (uint32_t i = 0; i < 65; ++i) QueueKeyEvent(0x41 + i % 26, i);
  EXPECT_EQ(QueuedKeyEventCount(), 64);
  KeyEvent event;
  for (uint32_t i = 0; i < 64; ++i) {
    ASSERT_TRUE(TakeKeyEvent(&event));
    EXPECT_EQ(event.keyData, i);
    EXPECT_EQ(event.keyCode, 0x41 + i % 26);
    EXPECT_EQ(event.virtualKey, event.keyCode);
  }
  EXPECT_FALSE(TakeKeyEvent(&event));
  // The ring wraps.
  for (uint32_t i = 0; i < 100; ++i) {
    // One event in and one out, 100 times, passes the end of the 64 slots without ever filling
    // them.
    QueueKeyEvent('Z', i);
    ASSERT_TRUE(TakeKeyEvent(&event));
    EXPECT_EQ(event.keyData, i);
  }
}

TEST_F(KeyEventsTest, MouseButtonCodesAreNotQueued) {
  for (uint32_t code : {1u, 2u, 4u}) QueueKeyEvent(code, 0);
  // Code 3 lies between the button codes but is a key, so the filter can't be a plain range check.
  QueueKeyEvent(3, 0);
  EXPECT_EQ(QueuedKeyEventCount(), 1);
}

TEST_F(KeyEventsTest, TheWindowQueuesShellKeysWithTheirModifiersAndRepeats) {
  // No modifier is passed with the Shift press itself, yet its event must also report shift as 1.
  host::headless::QueueKey(true, host::kVkShift, 0x2A);
  host::headless::QueueKey(true, 'A', 0x1E, host::kModShift);
  host::Event repeat{};
  repeat.type = host::EventType::KeyDown;
  repeat.key = host::KeyInfo{'A', 0x1E, 1, host::kModShift};
  host::headless::QueueEvent(repeat);
  // Held Escape and Shift repeat; those repeats are dropped.
  repeat.key = host::KeyInfo{host::kVkEscape, 0x01, 1, 0};
  host::headless::QueueEvent(repeat);
  repeat.key = host::KeyInfo{host::kVkShift, 0x2A, 1, host::kModShift};
  host::headless::QueueEvent(repeat);
  host::headless::QueueKey(true, host::kVkEscape, 0x01, host::kModShift);
  PumpAll();
  struct Want {
    uint32_t code;
    uint8_t repeat;
  };
  // Six events were scripted and four remain. The last is the fresh Escape press, not the dropped
  // repeat, so its autoRepeat is 0.
  const Want wants[] = {{host::kVkShift, 0}, {'A', 0}, {'A', 1}, {host::kVkEscape, 0}};
  for (const Want& want : wants) {
    KeyEvent event;
    ASSERT_TRUE(TakeKeyEvent(&event));
    EXPECT_EQ(event.keyCode, want.code);
    EXPECT_EQ(event.autoRepeat, want.repeat);
    EXPECT_EQ(GetEventRepeatFlag(&event), want.repeat != 0);
    EXPECT_EQ(event.shift, 1);
    EXPECT_EQ(event.control, 0);
  }
  EXPECT_EQ(QueuedKeyEventCount(), 0);

  // During a flight the window queues nothing.
  gInShell = 0;
  host::headless::QueueKey(true, 'B', 0x30);
  PumpAll();
  EXPECT_EQ(QueuedKeyEventCount(), 0);
  // The flag is global, so it is put back for whatever runs next.
  gInShell = 1;
}

TEST_F(KeyEventsTest, TabFocusesAVisibleEditFieldInsteadOfQueueing) {
  QueueKeyEvent(host::kVkTab, 0);
  EXPECT_EQ(QueuedKeyEventCount(), 1);
  // Static so that the lambda can read it without a capture.
  static bool fieldVisible;
  fieldVisible = true;
  gFocusFirstVisibleEditField = [] { return fieldVisible; };
  // The hook returns true, which uses up the Tab, and the count stays at 1.
  QueueKeyEvent(host::kVkTab, 0);
  EXPECT_EQ(QueuedKeyEventCount(), 1);
  fieldVisible = false;
  QueueKeyEvent(host::kVkTab, 0);
  EXPECT_EQ(QueuedKeyEventCount(), 2);
}

TEST_F(KeyEventsTest, KeysBecomeCharacters) {
  struct Case {
    uint32_t vk;
    uint8_t shift;
    char want;
  };
  const Case cases[] = {
      {'A', 0, 'a'},  {'A', 1, 'A'},  {'7', 0, '7'},  {'7', 1, '&'},  {'0', 1, ')'},
      {host::kVkSpace, 0, ' '},       {host::kVkOemMinus, 1, '_'},    {host::kVkOemQuote, 1, '"'},
      {host::kVkNumpad0 + 4, 0, '4'}, {host::kVkReturn, 0, '\r'},     {host::kVkF1, 0, 0},
      {host::kVkLeft, 1, 0},
  };
  for (const Case& c : cases) {
    // Both code fields get the same value; the fourth field is shift.
    KeyEvent event{c.vk, c.vk, 0, c.shift, 0, 0, 0};
    EXPECT_EQ(KeyEventToChar(&event), c.want) << c.vk;
  }
  EXPECT_EQ(KeyEventToChar(nullptr), 0);
}

TEST_F(KeyEventsTest, CursorsComeFromTheSystemOrTheResources) {
  SetArrowCursor();
  EXPECT_TRUE(SetCursorById(kWaitCursor));
  EXPECT_EQ(GetCurrentCursorId(), kWaitCursor);
  // No cursor resource 292 here: the cursor stays.
  EXPECT_FALSE(SetCursorById(292));
  EXPECT_EQ(GetCurrentCursorId(), kWaitCursor);
  // A damaged one neither.
  ASSERT_TRUE(folder_.WriteFile("Resources/CURSOR/293.cur", std::string(326, '\0')));
  EXPECT_FALSE(SetCursorById(293));
  EXPECT_EQ(GetCurrentCursorId(), kWaitCursor);
  std::vector<uint32_t> pixels(16 * 16, 0xFF0000FFu);
  const std::vector<uint8_t> file = EncodeCursorFile(pixels, 16, 16, 3, 4);
  ASSERT_TRUE(folder_.WriteFile("Resources/CURSOR/292.cur", std::string(file.begin(), file.end())));
  // The same id failed before the file was written, so a failed lookup must not be remembered.
  EXPECT_TRUE(SetCursorById(292));
  EXPECT_EQ(GetCurrentCursorId(), 292u);
  EXPECT_TRUE(host::CurrentCursor().picture);
  EXPECT_EQ(host::CurrentCursor().key, 292u);
  // The show count: hidden below 0, shown again at 0.
  HideMouseCursor();
  HideMouseCursor();
  EXPECT_TRUE(IsMouseCursorHidden());
  EXPECT_FALSE(host::IsCursorShown());
  // Two hides took the count from 0 to -2; this show only reaches -1, so a second is needed.
  ShowMouseCursor();
  EXPECT_FALSE(host::IsCursorShown());
  ShowMouseCursor();
  EXPECT_FALSE(IsMouseCursorHidden());
  EXPECT_TRUE(host::IsCursorShown());
}

TEST_F(KeyEventsTest, MenuSoundsGoToTheSoundPlayer) {
  static std::vector<uint32_t> played;
  static int stops;
  // Statics keep their values if the test is repeated in one process.
  played.clear();
  stops = 0;
  gMenuSoundCalls.play = [](uint32_t id) { played.push_back(id); };
  gMenuSoundCalls.stop = [] { ++stops; };
  PlayWaveResource(455);
  PlayBeep();
  PrepareShellForFlight();
  // The beep goes through the same play hook as id 1029, and preparing for flight adds one stop
  // but no sound.
  EXPECT_EQ(played, (std::vector<uint32_t>{455, 1029}));
  EXPECT_EQ(stops, 1);
  gMenuSoundCalls = MenuSoundCalls{};
}

}  // namespace
