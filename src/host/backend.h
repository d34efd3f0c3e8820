// The back-end interface of the host layer: what differs between the real window and the
// headless machine, as one table of functions per back end. host.cpp chooses the table in Init
// and keeps everything the back ends share (surfaces, palette, key and button state, the
// present rule); a back end keeps only the machine's side. Only src/host/ includes this.
//
// Rules for a back end:
// - Init is called first and Shutdown last; Init may follow Shutdown again.
// - OpenWindow, SetLogicalSize and Present receive sizes host.cpp has checked (1 to
//   kMaxLogicalSize); Present and SetLogicalSize are called only while a window is open.
// - TakeEvent translates the machine's events into host::Event and skips those the game has no
//   use for; it does not touch the shared key state (host.cpp does, for every event taken) and
//   leaves timeMs to host.cpp.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace host::backend {

// TakeEvent's wait for "without limit".
constexpr uint32_t kWaitForever = UINT32_MAX;

// The picture to show: the surface of the current screen mode.
struct Frame {
  ScreenMode mode;
  int width, height, pitch;   // logical size; pitch in pixels
  const uint32_t* pixels32;   // Colour32: 0x00RRGGBB
  const uint8_t* pixels8;     // Indexed8: palette indices
  const uint32_t* palette;    // Indexed8: 256 entries, 0x00RRGGBB
};

struct Table {
  // Starts the machine's side (Sdl: the video and event subsystems). False when it can't.
  bool (*Init)();
  // Closes the window if open and releases the machine's side.
  void (*Shutdown)();

  bool (*OpenWindow)(const char* title, int width, int height, bool fullscreen);
  void (*CloseWindow)();
  // The logical size changed (the window is open).
  void (*SetLogicalSize)(int width, int height);
  // The size of the display the window is on (the first display without a window); 0x0 when
  // the machine cannot tell.
  void (*DesktopSize)(int* width, int* height);
  // rgba has width * height pixels (checked by host.cpp); it need not outlive the call.
  void (*SetWindowIcon)(const uint32_t* rgba, int width, int height);

  // Takes the next event the game uses. waitMs 0 only looks (headless: a look that finds
  // nothing due moves the clock by the idle step); otherwise waits up to waitMs, or without
  // limit for kWaitForever. False when nothing came.
  bool (*TakeEvent)(Event* event, uint32_t waitMs);
  void (*SetRelativeMouse)(bool on);
  void (*SetTextInput)(bool on);

  uint64_t (*Milliseconds)();
  void (*Delay)(uint32_t ms);

  // Shows the frame in the window. Not called while a GL context is open.
  void (*Present)(const Frame& frame);

  // The OpenGL render mode (host.h). OpenGl makes the open window an OpenGL window with a
  // context current on this thread; false leaves the window as it was and says why in `why`.
  // CloseGl gives the window back to Present. SwapGl and GlArea are called only while the
  // context is open.
  bool (*OpenGl)(std::string* why);
  void (*CloseGl)();
  void (*SwapGl)();
  GlScreenArea (*GlArea)();
  // The GL_RENDERER of the display's OpenGL, into `name`; false when the display has no direct
  // rendering (then no driver is loaded) or no context can be made. Called with a window open.
  bool (*GlRenderer)(char* name, int size);

  // Opens the audio device: its mixer calls MixVoices (below) from its own thread. False when
  // there is none; the voices then move with the clock. Called with the voices made.
  bool (*OpenAudio)();
  void (*CloseAudio)();
  // Around every change of the voices while the device is open (the mixer runs meanwhile).
  void (*LockAudio)();
  void (*UnlockAudio)();

  // The first joystick; see host.h. Read fills the whole state.
  bool (*OpenJoystick)(JoystickCaps* caps);
  void (*CloseJoystick)();
  bool (*ReadJoystick)(JoystickState* state);
};

const Table& SdlTable();
const Table& HeadlessTable();

// Mixes every playing voice into `frames` frames of signed 16-bit samples with `channels`
// interleaved channels at `deviceRate` Hz, moving their cursors. Called by the audio device's
// thread with the audio lock held.
void MixVoices(int16_t* out, int frames, int channels, int deviceRate);

// Converts one row of palette indices into 0x00RRGGBB pixels.
void ConvertIndexedRow(const uint8_t* indices, const uint32_t* palette, int count, uint32_t* out);

}  // namespace host::backend
