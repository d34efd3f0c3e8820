/*
 * Runs two full-screen picture screens on one pattern: Open preloads pictures, loads the palette
 * and redraws, and a chosen button closes the screen before opening its return target. The credits
 * add an animation stepped from Idle, with its position held in windowTop_ and sourceOffset_. The
 * squadron chooser keeps no choice of its own but reads and writes gSettings.pilot.squadron.
 */
#include "shell/credits.h"

#include <algorithm>

#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"

namespace {

// The strip moves one row every this many ticks.
constexpr uint32_t kScrollTicks = 4;
uint32_t gNextScrollTick = 0;

struct Livery {
  uint32_t id;
  int32_t x, y;
  uint32_t normal, pressed;
};

// The ids are the squadron number plus one, which Open and HandleControl rely on.
constexpr Livery kLiveries[] = {
    {1, 467, 97, 1369, 1370},  {2, 23, 145, 1363, 1364},  {3, 323, 300, 1376, 1377},
    {4, 323, 145, 1378, 1379}, {5, 23, 300, 1374, 1375},  {6, 467, 242, 1367, 1368},
    {7, 167, 97, 1365, 1366},  {8, 167, 242, 1372, 1373},
};

}  // namespace

CreditsScreen::CreditsScreen() {
  AddScreenControl(NewPictureButton(kCreditsGoBack, 510, 42, kButtonKindPush, 1011, 1012, 0, 0));
  RegisterScreenControls();
  wantsIdle = 1;
}

void CreditsScreen::Open() {
  ScreenBase::Open();
  PreloadPicture(kCreditsTitle);
  PreloadPicture(kCreditsStrip);
  windowTop_ = kCreditsWindowBottom;
  sourceOffset_ = 0;
  const PictureSize size = GetPictureSize(kCreditsStrip);
  stripWidth_ = size.width;
  stripHeight_ = size.height;
  LoadPaletteResource(kCreditsPalette);
  Redraw();
}

void CreditsScreen::Close() { CloseMenuScreenAndRepaint(this); }

void CreditsScreen::Redraw() {
  if (!isOpen) return;
  ClearScreenToBlack();
  SetDrawPort(&gCentredPort);
  RealizeCurrentPalette();
  DrawPicture(kCreditsTitle, 0, 0);
  DrawStrip();
  SetTextFontId(2);
  SetTextPointSize(9);
  DrawTextString(kVersionText, 75, 20, true, gColourWhite, gColourBlack);
  RedrawActivePanes();
}

// The height is the least of the window's 140 rows, the picture rows left and the room below
// windowTop_. With windowTop_ at 240 and offset 0, at most 40 rows are drawn.
void CreditsScreen::DrawStrip() {
  const int32_t height = std::min({kCreditsWindowBottom - kCreditsWindowTop,
                                   stripHeight_ - sourceOffset_, kCreditsWindowBottom - windowTop_});
  if (height <= 0) return;
  SetDrawPort(&gCentredPort);
  DrawPicturePart(kCreditsStrip, kCreditsStripX, windowTop_, 0, sourceOffset_, stripWidth_,
                  sourceOffset_ + height);
}

// The strip's top first climbs from 280 to 140, then stays there while the source offset advances;
// past the last picture row both start over.
void CreditsScreen::Idle() {
  ScreenBase::Idle();
  const uint32_t now = GetTicks();
  // The signed difference keeps the test right when the tick count wraps round.
  if (int32_t(now - gNextScrollTick) < 0) return;
  gNextScrollTick = now + kScrollTicks;
  if (windowTop_ > kCreditsWindowTop) {
    --windowTop_;
  } else if (++sourceOffset_ >= stripHeight_) {
    sourceOffset_ = 0;
    windowTop_ = kCreditsWindowBottom;
  }
  DrawStrip();
}

void CreditsScreen::HandleControl(uint32_t id) {
  if (id != kCreditsGoBack) return;
  Close();
  OpenReturnTarget(this);
}

bool CreditsScreen::HandleEvent(KeyEvent event) { return CloseScreenOnEscape(this, event); }

SquadronChooserScreen::SquadronChooserScreen() {
  for (const Livery& l : kLiveries) {
    AddScreenControl(NewPictureButton(l.id, l.x, l.y, kButtonKindPush, l.normal, l.pressed, 0, 0));
  }
  RegisterScreenControls();
}

void SquadronChooserScreen::Open() {
  ScreenBase::Open();
  PreloadPicture(kSquadronAlbum);
  // Every button is released first, so that only the current squadron's shows pressed.
  for (int32_t i = 0; i < controlCount; ++i) {
    SetButtonState(controls[i], kButtonNormal);
    EnableButton(controls[i]);
  }
  SetButtonState(FindScreenControl(uint32_t(gSettings.pilot.squadron + 1)), kButtonPressed);
  returnTarget = kShellFrameSlot;
  LoadPaletteResource(kSquadronPalette);
  Redraw();
}

void SquadronChooserScreen::Close() { CloseMenuScreenAndRepaint(this); }

void SquadronChooserScreen::Redraw() {
  if (!isOpen) return;
  ClearScreenToBlack();
  SetDrawPort(&gCentredPort);
  RealizeCurrentPalette();
  DrawPicture(kSquadronAlbum, 0, 0);
  RedrawActivePanes();
}

void SquadronChooserScreen::HandleControl(uint32_t id) {
  // Only a livery button changes the squadron; leaving by Escape does not pass through here.
  if (id < 1 || id > 8) return;
  gSettings.pilot.squadron = int32_t(id) - 1;
  Close();
  OpenReturnTarget(this);
}

bool SquadronChooserScreen::HandleEvent(KeyEvent event) { return CloseScreenOnEscape(this, event); }
