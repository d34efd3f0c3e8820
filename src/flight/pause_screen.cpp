// The pause screen and the joystick-programming screen: a full-screen picture of the display's
// width, then input is read until the same key comes again with no flight key held.
#include <cstdio>
#include <cstring>

#include "flight/cockpit_display.h"
#include "flight/flight_start.h"
#include "flight/in_flight_commands.h"
#include "graphics/graphics_core.h"
#include "graphics/viewport.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"
#include "platform/flight_input.h"
#include "platform/sound_bank.h"
#include "platform/sound_driver.h"

namespace {

constexpr uint8_t kPauseCommand = 145;
constexpr uint8_t kProgrammingCommand = 153;
constexpr int32_t kRefusalSound = 22;
constexpr uint8_t kBoxColour = 246;
constexpr uint8_t kTextColour = 245;
constexpr int32_t kBoxWidth = 225;
constexpr int32_t kBoxHeight = 90;

struct BoxLine {
  int32_t x, y;
  const char* text;
};
constexpr BoxLine kProgrammingLines[] = {
    {10, 10, "To program joystick buttons..."},
    {15, 30, "1. Press and hold a joystick button."},
    {15, 40, "2. Hit a key on the keyboard."},
    {15, 50, "   (may include Shift or Ctrl)"},
    {15, 60, "3. Release the joystick button."},
    {15, 70, "4. Repeat for remaining buttons."},
    {10, 90, "Press Ctl-J when done"},
};

// Draws the member "<width><suffix>" over the whole screen; a missing picture leaves the screen
// as it is.
void DrawScreenPicture(const char* suffix) {
  char name[16];
  std::snprintf(name, sizeof name, "%u%s", unsigned(gDisplayWidth), suffix);
  const uint32_t size = GetArchiveMemberSize(name);
  void* picture = size != 0 ? LoadArchiveMember(name) : nullptr;
  if (picture == nullptr) return;
  DrawRleSprite(static_cast<const uint8_t*>(picture), 0, int32_t(size));
  FreeBlock(picture);
}

void ShowWholeScreen() {
  if (gRenderMode == 0) return;
  AddOverlayRect(nullptr, 0);
  ClearOverlay();
  FlushOverlay();
}

// Reads input until `command` comes with no flight key held. An exit code set meanwhile (the
// window closed) ends the wait too, so a flight can always be left.
void WaitForCommand(uint8_t command) {
  for (;;) {
    ControlFrame frame{};
    ReadControlFrame(&frame);
    if (frame.command == command && GetHeldKeyCount() == 0) return;
    if (frame.command == kControlCommandEndOfFlight || gFlightExitCode != kFlightExitNone) return;
  }
}

void PumpWhileSuspended() {
  while (gFlightSuspended != 0) PumpFlightMessages();
}

void RepaintMainView(int32_t panelRaised, int32_t viewState) {
  if (gMainViewport != nullptr) ClearViewport(gMainViewport, kBoxColour);
  RestoreCockpitViewState(panelRaised, viewState);
}

}  // namespace

void PauseFlight() {
  if (GetHeldKeyCount() != 0) return;
  PauseAllVoices();
  int32_t panelRaised = 0, viewState = 0;
  SaveCockpitViewState(&panelRaised, &viewState);
  DrawScreenPicture("8P");
  ShowWholeScreen();
  WaitForCommand(kPauseCommand);
  PumpWhileSuspended();
  RepaintMainView(panelRaised, viewState);
  ResumeAllVoices();
}

void RunJoystickProgramming() {
  if (gFlightSettings == nullptr || gFlightSettings->inputDevice == 0) {
    PlaySoundEffect(kRefusalSound);
    return;
  }
  PauseSounds();
  int32_t panelRaised = 0, viewState = 0;
  SaveCockpitViewState(&panelRaised, &viewState);
  DrawScreenPicture("8J");
  int32_t x0 = 205, y0 = 100;
  if (gDisplayWidth == 800) {
    x0 = 285;
    y0 = 175;
  } else if (gDisplayWidth == 1024) {
    x0 = 395;
    y0 = 205;
  }
  FillBufferRect(x0, y0, x0 + kBoxWidth, y0 + kBoxHeight, kBoxColour);
  for (const BoxLine& line : kProgrammingLines) {
    DrawBufferText(line.text, x0 + line.x, y0 + line.y, kTextColour,
                   int32_t(std::strlen(line.text)));
  }
  ShowWholeScreen();
  SetInputSuspendedAndPump(true);
  WaitForCommand(kProgrammingCommand);
  PumpWhileSuspended();
  SetInputSuspendedAndPump(false);
  RepaintMainView(panelRaised, viewState);
  ResumeSounds();
}
