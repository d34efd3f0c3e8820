/*
 * Drives picture buttons, popup menus, control panes and the zoom box with scripted mouse and key
 * events on a headless window. The fixture writes pictures of one flat colour each, so a single
 * pixel tells which state was drawn. In the click tests buttons go on the screen and its pane, the
 * screen is opened, events are queued, and Run passes them through the shell until ControlScreen
 * has noted the resulting ids. Buttons are placed in the centred port's coordinates but events and
 * pixels use the window's, so tests add the port's origin.
 */
#include "platform/widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/keys.h"
#include "picture_writer.h"
#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/containers.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/text_fonts.h"

namespace {

// A screen that notes the controls it is handed.
class ControlScreen : public ScreenBase {
 public:
  void HandleControl(uint32_t id) override { clicks.push_back(id); }
  // Ids in order of arrival, one entry for each call, so a repeated click shows as a repeated id.
  std::vector<uint32_t> clicks;
};

void WritePicture(const fixtures::TempFolder& folder, uint32_t id, int32_t w, int32_t h,
                  PaletteColour colour) {
  // Every pixel has index 1, the second palette entry, which makes the picture one flat colour.
  const auto dib = EncodeDib8(std::vector<uint8_t>(size_t(w) * size_t(h), 1), w, h,
                              {{0, 0, 0}, colour});
  // A failed assertion leaves only this helper; SetUp would carry on and the tests would fail
  // later on missing pictures.
  ASSERT_TRUE(folder.WriteFile("Resources/BITMAP/" + std::to_string(id) + ".bmp",
                               std::string(dib.begin(), dib.end())));
}

class WidgetsTest : public fixtures::HeadlessShellTest {
 protected:
  void SetUp() override {
    fixtures::HeadlessShellTest::SetUp();
    UpdateShellPorts();
    SetDrawPort(&gCentredPort);
    // Pictures are asked for by number, so any kept from an earlier test must go before the files
    // are written anew.
    FlushPictureCache();
    WritePicture(folder_, 1032, 4, 4, {9, 9, 9});
    WritePicture(folder_, 10, 40, 20, {200, 0, 0});   // normal
    WritePicture(folder_, 11, 40, 20, {0, 200, 0});   // pressed
    WritePicture(folder_, 12, 40, 20, {0, 0, 200});   // hover
    WritePicture(folder_, 13, 44, 24, {90, 90, 90});  // dimmed, a little larger
    screen_ = new ControlScreen;
  }
  void TearDown() override {
    // The screen is closed before it is deleted, also in tests that never opened it. The caches
    // are emptied after that, while the base fixture is still up.
    screen_->Close();
    delete screen_;
    FlushPictureCache();
    DeleteCachedFonts();
    fixtures::HeadlessShellTest::TearDown();
  }
  // The button has no dimmed picture, so it spans 40 by 20: one placed at (10, 10) reaches (50,
  // 30). Tests don't delete buttons made here, only those they make with NewPictureButton
  // themselves.
  PictureButton* Add(uint32_t id, int32_t x, int32_t y, uint8_t kind) {
    PictureButton* b = NewPictureButton(id, x, y, kind, 10, 11, 12, 0);
    screen_->AddScreenControl(b);
    PaneAddButton(b, screen_->pane);
    return b;
  }
  // Runs shell passes until the scripted events are taken and `extraMs` more have passed.
  void Run(uint64_t extraMs = 0) {
    // The screens are ticked after every message, so the last event is also acted on before the
    // loop ends.
    while (host::headless::PendingEvents() > 0) {
      PumpOneMessage();
      TickScreens();
    }
    // Taken after the queue is empty, so the extra time runs from the last event. With 0 the
    // second loop does nothing.
    const uint64_t until = host::Milliseconds() + extraMs;
    while (host::Milliseconds() < until) {
      PumpOneMessage();
      TickScreens();
    }
  }
  // Takes window coordinates and gives the colour as 0xRRGGBB.
  static uint32_t Pixel(int32_t x, int32_t y) {
    const host::Surface32 s = host::LockSurface32();
    const uint32_t p = s.pixels[size_t(y) * size_t(s.pitch) + size_t(x)];
    host::UnlockSurface32(false);
    return p;
  }
  fixtures::TempFolder folder_;
  ControlScreen* screen_ = nullptr;
};

TEST_F(WidgetsTest, ButtonsSpanTheirLargestPictureAndDrawTheirState) {
  PictureButton* b = NewPictureButton(1, 100, 50, kButtonKindHighlight, 10, 11, 12, 13);
  // The dimmed picture is the largest at 44 by 24, which gives 100 + 44 = 144 and 50 + 24 = 74.
  EXPECT_EQ(b->bounds.right, 144);
  EXPECT_EQ(b->bounds.bottom, 74);
  EXPECT_EQ(b->state, kButtonNormal);
  EXPECT_TRUE(IsPointInButton(144, 74, b));  // the edges count
  EXPECT_FALSE(IsPointInButton(145, 60, b));
  // The hit rectangle is in port coordinates, not relative to the button: (5, 5) now hits although
  // the button is drawn at (100, 50).
  SetButtonHitRect(b, 0, 0, 10, 10);
  EXPECT_TRUE(IsPointInButton(5, 5, b));
  SetButtonHitRect(b, 200, 200, -1, 10);  // ignored
  EXPECT_TRUE(IsPointInButton(5, 5, b));
  const int32_t x = gCentredPort.originX + 100, y = gCentredPort.originY + 50;
  DrawPictureButton(b);
  EXPECT_EQ(Pixel(x, y), 0xC80000u);
  b->state = kButtonPressed;
  DrawPictureButton(b);
  EXPECT_EQ(Pixel(x, y), 0x00C800u);
  DimButton(b);
  DrawPictureButton(b);
  // This point lies outside the 40 by 20 pictures, so only the dimmed one can have coloured it.
  EXPECT_EQ(Pixel(x + 42, y + 22), 0x5A5A5Au);
  HideButton(b);
  b->state = kButtonHover;
  UndimButton(b);
  DrawPictureButton(b);
  EXPECT_EQ(Pixel(x, y), 0x5A5A5Au);  // invisible: nothing drawn over the dimmed picture
  DeletePictureButton(b);
}

TEST_F(WidgetsTest, AClickGoesToTheScreenAndTogglesFlip) {
  PictureButton* plain = Add(1, 10, 10, kButtonKindHighlight);
  PictureButton* toggle = Add(2, 100, 10, kButtonKindToggle);
  screen_->Open();
  const int32_t ox = gCentredPort.originX, oy = gCentredPort.originY;
  // Hovering highlights the plain button.
  host::headless::QueueMouseMove(ox + 20, oy + 15);
  Run();
  EXPECT_EQ(plain->state, kButtonHover);
  host::headless::QueueMouseMove(ox + 300, oy + 300);
  Run();
  EXPECT_EQ(plain->state, kButtonNormal);
  // A press is one click, however long it is held.
  host::headless::QueueMouseButton(true, host::kMouseLeft, ox + 20, oy + 15);
  Run(200);
  host::headless::QueueMouseButton(false, host::kMouseLeft, ox + 20, oy + 15);
  Run();
  // Looked at after the release, so neither the 200 ms hold nor the release may have added a
  // second entry.
  EXPECT_EQ(screen_->clicks, (std::vector<uint32_t>{1}));
  // A toggle clicked twice ends where it began.
  for (int i = 0; i < 2; ++i) {
    host::headless::QueueMouseButton(true, host::kMouseLeft, ox + 110, oy + 15);
    host::headless::QueueMouseButton(false, host::kMouseLeft, ox + 110, oy + 15);
    Run();
    // The toggle stays pressed after the mouse button is up; only the next click brings it back.
    EXPECT_EQ(toggle->state, i == 0 ? kButtonPressed : kButtonNormal);
  }
  // A toggle reports both clicks, whichever way it flips.
  EXPECT_EQ(screen_->clicks, (std::vector<uint32_t>{1, 2, 2}));
  // Disabled or hidden buttons take no clicks.
  DisableButton(toggle);
  host::headless::QueueMouseButton(true, host::kMouseLeft, ox + 110, oy + 15);
  host::headless::QueueMouseButton(false, host::kMouseLeft, ox + 110, oy + 15);
  Run();
  EXPECT_EQ(screen_->clicks.size(), 3u);
}

TEST_F(WidgetsTest, PushButtonsClickOnReleaseOverThemAndRepeatWhileHeld) {
  PictureButton* push = Add(7, 10, 10, kButtonKindPush);
  PictureButton* repeat = Add(8, 100, 10, kButtonKindPush);
  SetButtonAutoRepeat(repeat);
  screen_->Open();
  const int32_t ox = gCentredPort.originX, oy = gCentredPort.originY;
  // Pressed, moved off and released outside: nothing.
  host::headless::QueueMouseButton(true, host::kMouseLeft, ox + 20, oy + 15, host::Milliseconds());
  // The last argument is the event's time. Spacing the events lets the button be seen pressed
  // before the mouse leaves it.
  host::headless::QueueMouseMove(ox + 300, oy + 300, host::Milliseconds() + 50);
  host::headless::QueueMouseButton(false, host::kMouseLeft, ox + 300, oy + 300,
                                   host::Milliseconds() + 100);
  Run();
  EXPECT_TRUE(screen_->clicks.empty());
  EXPECT_EQ(push->state, kButtonNormal);
  // Released over it: one click.
  host::headless::QueueMouseButton(true, host::kMouseLeft, ox + 20, oy + 15, host::Milliseconds());
  // Held for 300 ms, but without auto-repeat that is still one click.
  host::headless::QueueMouseButton(false, host::kMouseLeft, ox + 20, oy + 15,
                                   host::Milliseconds() + 300);
  Run();
  EXPECT_EQ(screen_->clicks, (std::vector<uint32_t>{7}));
  // Held for a second: a click every 5 ticks (60 a second), and the release over it.
  screen_->clicks.clear();
  // One start time for both events keeps press and release exactly 1000 ms apart.
  const uint64_t start = host::Milliseconds();
  host::headless::QueueMouseButton(true, host::kMouseLeft, ox + 110, oy + 15, start);
  host::headless::QueueMouseButton(false, host::kMouseLeft, ox + 110, oy + 15, start + 1000);
  Run();
  // A second is 60 ticks, and 60 / 5 gives 12 repeats; the release adds one for 13. The lower
  // bound allows for one lost to timing.
  EXPECT_GE(screen_->clicks.size(), 12u);
  EXPECT_LE(screen_->clicks.size(), 13u);
  EXPECT_EQ(repeat->state, kButtonNormal);
  EXPECT_EQ(repeat->repeating, 0);
}

TEST_F(WidgetsTest, PopupMenusHaveColumnsOfTwentyAndReturnTheChosenLine) {
  StringList list;
  for (int i = 1; i <= 45; ++i) list.Add(("Item " + std::to_string(i)).c_str());
  int32_t columns[4] = {};
  // The 4 is the room in the array; the result is the number of columns used.
  EXPECT_EQ(PopupMenuColumns(&list, columns, 4), 3);
  EXPECT_EQ(columns[0], 20);
  EXPECT_EQ(columns[1], 20);
  EXPECT_EQ(columns[2], 5);
  // A flagged line starts a column; hidden lines take no place.
  list.SetFlag3(5, 1);
  list.SetFlag2(2, 0);
  EXPECT_EQ(PopupMenuColumns(&list, columns, 4), 4);
  EXPECT_EQ(columns[0], 3);
  StringList empty;
  // An empty list gives 0, which stands for no choice, without waiting for input.
  EXPECT_EQ(ShowPopupMenu(&empty, 0, 0), 0u);

  StringList menu;
  menu.Add("Red");
  menu.Add("Blue");
  menu.Add("Green");
  menu.SetFlag0(2, 0);  // greyed
  menu.Select(3, 1);    // checked
  PictureButton* b = Add(9, 10, 10, kButtonKindPopupMenu);
  SetButtonPopupMenu(b, &menu);
  SetButtonLabel(b, "Squadron");
  screen_->Open();
  const int32_t ox = gCentredPort.originX, oy = gCentredPort.originY;
  // The press opens the menu at the button; its release where nothing moved chooses nothing;
  // a click on the greyed line neither; a click on "Green" chooses it.
  host::headless::QueueMouseButton(true, host::kMouseLeft, ox + 15, oy + 15);
  host::headless::QueueMouseButton(false, host::kMouseLeft, ox + 15, oy + 15);
  // The items start 3 pixels below the menu's top, each about 18 pixels high.
  const int32_t rowY[] = {oy + 10 + 3 + 8, oy + 10 + 3 + 26, oy + 10 + 3 + 44};
  host::headless::QueueMouseMove(ox + 30, rowY[1]);
  host::headless::QueueMouseButton(true, host::kMouseLeft, ox + 30, rowY[1]);
  host::headless::QueueMouseButton(false, host::kMouseLeft, ox + 30, rowY[1]);
  host::headless::QueueMouseMove(ox + 30, rowY[2]);
  host::headless::QueueMouseButton(true, host::kMouseLeft, ox + 30, rowY[2]);
  host::headless::QueueMouseButton(false, host::kMouseLeft, ox + 30, rowY[2]);
  // All events are queued before this one call, so the open menu finds its next events waiting.
  Run();
  EXPECT_EQ(GetButtonMenuChoice(b), 3u);
  // Several presses went to the menu, but the screen hears of one click, with the button's id and
  // not the line number.
  EXPECT_EQ(screen_->clicks, (std::vector<uint32_t>{9}));
  EXPECT_EQ(b->state, kButtonNormal);
  // Escape leaves the menu: no click.
  host::headless::QueueMouseButton(true, host::kMouseLeft, ox + 15, oy + 15);
  host::headless::QueueKey(true, host::kVkEscape, 0x01);
  // This release comes after the menu has gone and must not count as a click on the button.
  host::headless::QueueMouseButton(false, host::kMouseLeft, ox + 15, oy + 15);
  Run();
  EXPECT_EQ(screen_->clicks.size(), 1u);
  // Leaving the menu keeps the earlier choice.
  EXPECT_EQ(GetButtonMenuChoice(b), 3u);
  // What the menu covered is back.
  EXPECT_EQ(Pixel(ox + 10 + 60, oy + 10 + 50), 0u);
}

TEST_F(WidgetsTest, OnlyFivePanesAreActiveAndPanesRedrawTheirButtons) {
  std::vector<ControlPane*> panes;
  for (int i = 0; i < 6; ++i) {
    panes.push_back(NewControlPane(screen_));
    ActivatePane(panes.back());
  }
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(IsPaneActive(panes[size_t(i)]));
  // When five are active a further pane is turned away; it does not push out an older one. It gets
  // in once a place is free.
  EXPECT_FALSE(IsPaneActive(panes[5]));
  DeactivatePane(panes[0]);
  ActivatePane(panes[5]);
  EXPECT_TRUE(IsPaneActive(panes[5]));
  PictureButton* b = NewPictureButton(3, 0, 0, kButtonKindHighlight, 10, 11, 12, 0);
  PaneAddButton(b, panes[5]);
  RedrawActivePanes();
  EXPECT_EQ(Pixel(gCentredPort.originX, gCentredPort.originY), 0xC80000u);
  // The panes go first because the last one still holds the button. Deleting a pane does not
  // delete its buttons, so the button is deleted separately.
  for (ControlPane* p : panes) DeleteControlPane(p);
  DeletePictureButton(b);
}

TEST_F(WidgetsTest, TheZoomBoxGrowsOverSixteenTicks) {
  const uint32_t before = GetTicks();
  AnimateZoomBox(true);
  // Only a lower bound, since a slow machine may take longer.
  EXPECT_GE(GetTicks() - before, 16u);
  // Both rectangles end white; the last outline is drawn over in white too.
  const int32_t ox = gCentredPort.originX, oy = gCentredPort.originY;
  EXPECT_EQ(Pixel(ox + 610, oy + 440), 0xFFFFFFu);
  EXPECT_EQ(Pixel(ox + 500, oy + 300), 0xFFFFFFu);
  // A point off the outlines stays black.
  EXPECT_EQ(Pixel(ox + 300, oy + 300), 0u);
}

}  // namespace
