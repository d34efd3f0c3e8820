// The preferences' CALIBRATE page: the first joystick's stick, throttle, twist and buttons shown
// live on the notebook page, so the player sees that the device answers and where its centre
// lies (the device's own calibration comes from SDL's game-controller data). A click or Escape
// ends it.
#pragma once

#include <cstdint>

// Where the stick stands on the page's square for an axis value -127..127 (`size` pixels wide).
int32_t CalibrationMarkOffset(int32_t axis, int32_t size);
// Runs the page until the player leaves it; with no joystick the refusal beep and line 24 of the
// strings file ("no joystick") on the page for a moment.
void RunJoystickCalibration();
