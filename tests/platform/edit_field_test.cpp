#include "platform/edit_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/headless_window.h"
#include "host/fonts.h"
#include "host/headless.h"
#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/key_events.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"

namespace {

host::Event Key(uint16_t vk, uint8_t mods = 0) {
  host::Event e;
  e.type = host::EventType::KeyDown;
  e.key.vk = vk;
  e.key.mods = mods;
  return e;
}

host::Event Text(const char* utf8) {
  host::Event e;
  e.type = host::EventType::TextInput;
  std::snprintf(e.text, sizeof e.text, "%s", utf8);
  return e;
}

class EditFieldTest : public fixtures::HeadlessShellTest {
 protected:
  void SetUp() override {
    fixtures::HeadlessShellTest::SetUp();
    UpdateShellPorts();
    SetDrawPort(&gCentredPort);
    gFocusFirstVisibleEditField = FocusFirstVisibleEditField;
    gMenuSoundCalls.play = [](uint32_t id) { beeps_ += id == kBeepSound; };
    beeps_ = 0;
  }
  void TearDown() override {
    FreeAllEditFields();
    DeleteCachedFonts();
    gMenuSoundCalls = MenuSoundCalls{};
    fixtures::HeadlessShellTest::TearDown();
  }
  static std::string TextOf(const EditField* f) {
    char buffer[256];
    GetEditText(f, buffer, sizeof buffer);
    return buffer;
  }
  static int beeps_;
};
int EditFieldTest::beeps_ = 0;

TEST_F(EditFieldTest, KeysOfASingleLineField) {
  struct Case {
    const char* text;
    size_t caret, anchor;
    host::Event event;
    const char* expected;
    size_t caretAfter, anchorAfter;
  };
  const uint8_t shift = host::kModShift;
  const Case cases[] = {
      {"pilot", 5, 5, Text("s"), "pilots", 6, 6},
      {"pilot", 0, 0, Text("A"), "Apilot", 1, 1},
      {"pilot", 2, 2, Key(host::kVkBack), "plot", 1, 1},
      {"pilot", 0, 0, Key(host::kVkBack), "pilot", 0, 0},
      {"pilot", 2, 2, Key(host::kVkDelete), "piot", 2, 2},
      {"pilot", 5, 5, Key(host::kVkDelete), "pilot", 5, 5},
      {"pilot", 3, 3, Key(host::kVkHome), "pilot", 0, 0},
      {"pilot", 1, 1, Key(host::kVkEnd), "pilot", 5, 5},
      {"pilot", 3, 3, Key(host::kVkLeft), "pilot", 2, 2},
      {"pilot", 0, 0, Key(host::kVkLeft), "pilot", 0, 0},
      {"pilot", 3, 3, Key(host::kVkRight), "pilot", 4, 4},
      {"pilot", 5, 5, Key(host::kVkRight), "pilot", 5, 5},
      // Shift extends the selection from the anchor.
      {"pilot", 3, 3, Key(host::kVkLeft, shift), "pilot", 2, 3},
      {"pilot", 3, 3, Key(host::kVkEnd, shift), "pilot", 5, 3},
      // A selection: collapsed by the arrows, replaced by typing, removed by Backspace/Delete.
      {"pilot", 1, 4, Key(host::kVkLeft), "pilot", 1, 1},
      {"pilot", 1, 4, Key(host::kVkRight), "pilot", 4, 4},
      {"pilot", 4, 1, Text("X"), "pXt", 2, 2},
      {"pilot", 0, 5, Key(host::kVkBack), "", 0, 0},
      {"pilot", 1, 3, Key(host::kVkDelete), "pot", 1, 1},
      // Enter is no text in a single-line field; control characters are keys, not text.
      {"pilot", 5, 5, Key(host::kVkReturn), "pilot", 5, 5},
      {"pilot", 5, 5, Text("\t"), "pilot", 5, 5},
      // Typed text in the game's character set: Latin-1 and the euro sign; others left out.
      {"", 0, 0, Text("\xC3\xA9"), "\xE9", 1, 1},
      {"", 0, 0, Text("\xE2\x82\xAC"), "\x80", 1, 1},
      {"", 0, 0, Text("\xE4\xB8\xAD"), "", 0, 0},
  };
  EditField* f = NewEditField(10, 10, 200, 16, false, false);
  ShowEditField(f);
  for (const Case& c : cases) {
    SetEditText(f, c.text);
    FocusEditField(f);
    f->caret = c.caret;
    f->anchor = c.anchor;
    EXPECT_TRUE(EditFieldsTakeEvent(c.event));
    EXPECT_EQ(TextOf(f), c.expected) << c.text << " " << int(c.event.key.vk) << c.event.text;
    EXPECT_EQ(f->caret, c.caretAfter) << c.text << " " << int(c.event.key.vk) << c.event.text;
    EXPECT_EQ(f->anchor, c.anchorAfter) << c.text << " " << int(c.event.key.vk);
  }
}

TEST_F(EditFieldTest, MultiLineFieldsWrapAndMoveByLines) {
  EditField* f = NewEditField(0, 0, 100, 60, true, false);
  SetEditFont(f, 1, 9, false);
  const int font = FindOrCreateFont(1, -12, false);
  const int32_t c = host::MeasureText(font, "x", 1);
  f->rect.right = f->rect.left + 8 * c + 2 * kEditTextMargin;  // eight characters a line
  ShowEditField(f);
  SetEditText(f, "first line here");
  EXPECT_EQ(GetEditLineCount(f), 3);  // "first ", "line ", "here"
  char line[128];
  EXPECT_EQ(GetEditLine(f, 1, line, sizeof line), 5u);
  EXPECT_STREQ(line, "line ");
  EXPECT_EQ(GetEditLine(f, 7, line, sizeof line), 0u);
  FocusEditField(f);
  // Enter starts a line; Backspace takes the CR LF as one.
  f->caret = f->anchor = 5;
  EditFieldsTakeEvent(Key(host::kVkReturn));
  EXPECT_EQ(TextOf(f), "first\r\n line here");
  EXPECT_EQ(f->caret, 7u);
  EditFieldsTakeEvent(Key(host::kVkBack));
  EXPECT_EQ(TextOf(f), "first line here");
  EXPECT_EQ(f->caret, 5u);
  // Down and up keep the column; Home and End work on the wrapped line.
  f->caret = f->anchor = 2;
  EditFieldsTakeEvent(Key(host::kVkDown));
  EXPECT_EQ(f->caret, 8u);
  EditFieldsTakeEvent(Key(host::kVkEnd));
  EXPECT_EQ(f->caret, 11u);
  EditFieldsTakeEvent(Key(host::kVkUp));
  EXPECT_EQ(f->caret, 5u);
  EditFieldsTakeEvent(Key(host::kVkHome));
  EXPECT_EQ(f->caret, 0u);
}

TEST_F(EditFieldTest, TabMovesThroughTheShownFieldsAndTheFocusedFieldTakesTheKeys) {
  EditField* a = NewEditField(0, 0, 100, 16, false, false);
  EditField* b = NewEditField(0, 20, 100, 16, false, false);
  EditField* hidden = NewEditField(0, 40, 100, 16, false, false);
  EditField* c = NewEditField(0, 60, 100, 16, false, false);
  ShowEditField(a);
  ShowEditField(b);
  ShowEditField(c);
  (void)hidden;
  SetEditText(b, "callsign");
  // Tab in the main window focuses the first shown field and is not queued.
  HandleWindowEvent(Key(host::kVkTab));
  EXPECT_EQ(KeyboardFocusField(), a);
  EXPECT_EQ(QueuedKeyEventCount(), 0);
  // A key for the screens is not queued while a field has the focus.
  HandleWindowEvent(Key('R'));
  EXPECT_EQ(QueuedKeyEventCount(), 0);
  // Tab moves on, skipping the hidden field, and wraps; the new field's text is selected.
  HandleWindowEvent(Key(host::kVkTab));
  EXPECT_EQ(KeyboardFocusField(), b);
  EXPECT_EQ(b->anchor, 0u);
  EXPECT_EQ(b->caret, 8u);
  HandleWindowEvent(Key(host::kVkTab));
  EXPECT_EQ(KeyboardFocusField(), c);
  HandleWindowEvent(Key(host::kVkTab));
  EXPECT_EQ(KeyboardFocusField(), a);
  // Losing the focus collapses the selection.
  FocusEditField(b);
  FocusMainWindow();
  EXPECT_EQ(b->anchor, b->caret);
  EXPECT_EQ(KeyboardFocusField(), nullptr);
  HandleWindowEvent(Key('R'));
  EXPECT_EQ(QueuedKeyEventCount(), 1);
  // A field alone in the list keeps the focus on Tab.
  HideEditField(a);
  HideEditField(c);
  FocusEditField(b);
  HandleWindowEvent(Key(host::kVkTab));
  EXPECT_EQ(KeyboardFocusField(), b);
}

TEST_F(EditFieldTest, ClicksPlaceTheCaretAndClicksOutsideTakeTheFocusAway) {
  ControlPane* pane = NewControlPane(nullptr);
  EditField* f = NewEditField(100, 100, 200, 16, false, false);
  SetEditFont(f, 1, 9, false);
  PaneAddEditField(f, pane);
  f->visible = 1;
  ActivatePane(pane);
  ASSERT_TRUE(f->windowShown);
  SetEditText(f, "abcdef");
  const int font = FindOrCreateFont(1, -12, false);
  const int32_t c = host::MeasureText(font, "x", 1);
  const int32_t left = gCentredPort.originX + 100 + kEditTextMargin;
  const int32_t top = gCentredPort.originY + 100;
  // A click between the third and fourth letters.
  host::headless::QueueMouseButton(true, host::kMouseLeft, left + 3 * c + 1, top + 5);
  host::headless::QueueMouseButton(false, host::kMouseLeft, left + 3 * c + 1, top + 5);
  PumpOneMessage();
  EXPECT_EQ(KeyboardFocusField(), f);
  EXPECT_TRUE(HasFocusedEditField());
  EXPECT_EQ(f->caret, 3u);
  PumpOneMessage();
  // A press outside every field: the next pass of the controls gives the focus back.
  host::headless::QueueMouseButton(true, host::kMouseLeft, 5, 5);
  PumpOneMessage();
  EXPECT_FALSE(HasFocusedEditField());
  PollControls();
  EXPECT_EQ(KeyboardFocusField(), nullptr);
  host::headless::QueueMouseButton(false, host::kMouseLeft, 5, 5);
  PumpOneMessage();
  // Deactivating the pane hides the field and clears its flag: activating again leaves it
  // hidden until the screen shows it.
  DeactivatePane(pane);
  EXPECT_FALSE(f->windowShown);
  ActivatePane(pane);
  EXPECT_FALSE(f->windowShown);
  ShowPaneEditFields(pane);
  EXPECT_TRUE(f->windowShown);
  DeleteControlPane(pane);
}

TEST_F(EditFieldTest, TheFileNameFilterRefusesForbiddenCharactersWithTheBeep) {
  EditField* f = NewEditField(0, 0, 200, 16, false, false);
  InstallFileNameFilter(f);
  ShowEditField(f);
  FocusEditField(f);
  EditFieldsTakeEvent(Text("my/replay?"));
  EXPECT_EQ(TextOf(f), "myreplay");
  EXPECT_EQ(beeps_, 2);
}

TEST_F(EditFieldTest, TheFieldPaintsItsTextCaretAndSelection) {
  EditField* f = NewEditField(0, 0, 200, 16, false, false);
  SetEditFont(f, 2, 10, false);
  SetEditBackColour(f, RgbColour{255, 255, 0});
  ShowEditField(f);
  SetEditText(f, "Wing");
  auto count = [&](uint32_t rgb) {
    int n = 0;
    const host::Surface32 s = host::LockSurface32();
    for (int32_t y = f->rect.top; y < f->rect.bottom; ++y) {
      for (int32_t x = f->rect.left; x < f->rect.right; ++x) n += s.pixels[y * s.pitch + x] == rgb;
    }
    host::UnlockSurface32(false);
    return n;
  };
  EXPECT_GT(count(0xFFFF00u), 200 * 16 / 2);
  EXPECT_GT(count(0x000000u), 5);
  EXPECT_EQ(count(0x000080u), 0);
  FocusEditField(f);  // selects everything: white on navy
  EXPECT_GT(count(0x000080u), 20);
}

}  // namespace
