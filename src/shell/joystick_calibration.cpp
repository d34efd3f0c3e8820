/*
 * Shows a live test card of the joystick until the player leaves the page. RunJoystickCalibration
 * uses the device if it is already open or opens it itself, then loops: read the state, hand it to
 * DrawCard, look for a key or a click. DrawCard paints from that state alone, and
 * CalibrationMarkOffset turns axis values into pixels. No setting is changed.
 */
#include "shell/joystick_calibration.h"

#include <algorithm>
#include <cstdio>

#include "host/host.h"
#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/text_fonts.h"

namespace {

// The notebook page (436,148)-(626,456) and the parts of the test card on it.
constexpr DrawRect kPage{440, 152, 622, 452};
constexpr DrawRect kStickBox{466, 200, 596, 330};
constexpr DrawRect kThrottleBar{450, 200, 460, 330};
constexpr DrawRect kTwistBar{466, 340, 596, 350};
constexpr int32_t kButtonsTop = 372;
constexpr int32_t kNoJoystickLine = 24;
constexpr uint32_t kNoticeTicks = 120;
const RgbColour kPaper{236, 232, 214};
const RgbColour kInk{40, 44, 60};
const RgbColour kGrid{170, 170, 160};
const RgbColour kMark{200, 30, 30};

void Label(const char* text, int32_t x, int32_t y) {
  DrawTextString(text, x, y, true, kInk, kPaper);
}

void DrawCard(const host::JoystickState& s, int buttons) {
  SetDrawPort(&gCentredPort);
  PaintRect(kPage, kPaper);
  SetTextFontId(1);
  SetTextPointSize(10);
  SetTextBold();
  Label("JOYSTICK CHECK", 470, 160);
  ClearTextBold();
  SetTextPointSize(8);
  Label("Move the stick, throttle", 452, 176);
  Label("and rudder; click to end.", 452, 187);
  PaintRect(kStickBox, gColourWhite);
  FrameRectangle(kStickBox, 1, kInk);
  const int32_t cx = (kStickBox.left + kStickBox.right) / 2, cy = (kStickBox.top + kStickBox.bottom) / 2;
  StrokeLine(kStickBox.left, cy, kStickBox.right - 1, cy, 0, 1, kGrid);
  StrokeLine(cx, kStickBox.top, cx, kStickBox.bottom - 1, 0, 1, kGrid);
  const int32_t size = kStickBox.right - kStickBox.left - 8;
  const int32_t mx = cx + CalibrationMarkOffset(s.x, size), my = cy + CalibrationMarkOffset(s.y, size);
  PaintOval(DrawRect{mx - 4, my - 4, mx + 5, my + 5}, kMark);
  PaintRect(kThrottleBar, gColourWhite);
  FrameRectangle(kThrottleBar, 1, kInk);
  const int32_t th = kThrottleBar.bottom - kThrottleBar.top - 2;
  // The bar fills upward as the slider value falls: with th = 128, a value of 127 gives level 0, 0
  // gives 127 * 128 / 254 = 64, and -127 fills all 128 rows.
  const int32_t level = (127 - std::clamp(s.sliders[0], -127, 127)) * th / 254;
  PaintRect(DrawRect{kThrottleBar.left + 1, kThrottleBar.bottom - 1 - level, kThrottleBar.right - 1,
                     kThrottleBar.bottom - 1}, kInk);
  PaintRect(kTwistBar, gColourWhite);
  FrameRectangle(kTwistBar, 1, kInk);
  const int32_t tx = (kTwistBar.left + kTwistBar.right) / 2 +
                     CalibrationMarkOffset(s.rz, kTwistBar.right - kTwistBar.left - 6);
  PaintRect(DrawRect{tx - 2, kTwistBar.top + 1, tx + 3, kTwistBar.bottom - 1}, kMark);
  Label("THR", 446, 334);
  Label("RUDDER", 506, 353);
  // The card has room for two rows of eight, so further buttons are not drawn. Button 9 (b = 8)
  // starts the second row at (452, 396).
  const int32_t shown = std::clamp(buttons, 0, 16);
  for (int32_t b = 0; b < shown; ++b) {
    const int32_t x = 452 + (b % 8) * 21, y = kButtonsTop + (b / 8) * 24;
    const DrawRect r{x, y, x + 16, y + 16};
    PaintOval(r, s.buttons[b] & 0x80 ? kMark : gColourWhite);
    FrameOval(r, 1, kInk);
    char n[12];
    std::snprintf(n, sizeof n, "%d", int(b + 1));
    Label(n, x + (b + 1 < 10 ? 5 : 2), y + 17);
  }
  FlushPort();
}

}  // namespace

// Clamping first stops an out-of-range reading at the edge. For the stick's size of 122, 127 gives
// 61, 64 gives 64 * 61 / 127 = 30 and -64 gives -30, since the division truncates toward zero.
int32_t CalibrationMarkOffset(int32_t axis, int32_t size) {
  return std::clamp(axis, -127, 127) * (size / 2) / 127;
}

void RunJoystickCalibration() {
  const bool wasOpen = host::IsJoystickOpen();
  host::JoystickCaps caps{};
  if (!wasOpen && !host::OpenJoystick(&caps)) {
    PlayBeep();
    char text[256] = "No joystick was found.";
    GetStringLine(kNoJoystickLine, text, sizeof text);
    SetDrawPort(&gCentredPort);
    PaintRect(kPage, kPaper);
    SetTextFontId(1);
    SetTextPointSize(10);
    DrawWrappedText(text, 448, 200, 170, 200, true, kInk, kPaper);
    FlushPort();
    DelayWithEvents(kNoticeTicks);
    return;
  }
  // OpenJoystick was skipped, so caps is still all zero; without a count here no button would be
  // drawn.
  if (wasOpen) caps.buttonCount = 12;
  // The click that opened the page must be over, or the loop would take it as the click that ends
  // it.
  WaitForMouseUp();
  FlushKeyEvents();
  host::JoystickState state{};
  for (uint32_t& h : state.hats) h = 0xFFFF;
  while (!IsQuitRequested() && !IsCloseRequested()) {
    host::ReadJoystick(&state);
    DrawCard(state, caps.buttonCount);
    KeyEvent event;
    if (TakeKeyEvent(&event) && (event.keyCode == host::kVkEscape || event.keyCode == host::kVkReturn)) {
      break;
    }
    if (IsMouseButtonDown()) {
      // Waiting for the release keeps this click from reaching the screen that comes back.
      WaitForMouseUp();
      break;
    }
    DelayWithEvents(2);
  }
  // A device that was open before the page stays open for its earlier user.
  if (!wasOpen) host::CloseJoystick();
}
