// Controls of the headless back end, for tests. Everything here acts on the back end started
// with host::Init(host::Backend::Headless); Init resets it (clock 0, idle step 1 ms, no events,
// no presents).
//
// The virtual clock starts at 0 and moves only when a test sets it, when host::Delay is called,
// when host::WaitEvent waits, or when a poll finds no event due (by the idle step), so a loop
// that waits for the clock ends without waiting in real time. Scripted events carry the time at
// which they become due.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host::headless {

// Sets the virtual clock (host::Milliseconds) to `ms`.
void SetClock(uint64_t ms);
// How far a poll that finds nothing moves the clock (default 1 ms; 0 freezes it).
void SetIdleStep(uint32_t ms);
// Called with the new time whenever the virtual clock moves, also inside the game's nested
// loops (a scripted runner takes its pictures at their times so). Null: none. Init keeps it.
void SetClockObserver(void (*observer)(uint64_t ms));

// Queues an event that host::PollEvent returns once the clock has reached `atMs`. Events come
// out in the order they were queued: one that is not due yet holds back those behind it. The
// event's timeMs is set when it is taken.
void QueueEvent(const Event& event, uint64_t atMs = 0);
// A key press or release (repeat 0).
void QueueKey(bool down, uint16_t vk, uint16_t scan, uint8_t mods = 0, uint64_t atMs = 0);
// Text input; longer texts than an event holds are cut at a character boundary.
void QueueText(const char* utf8, uint64_t atMs = 0);
// A move to (x, y); dx, dy are the motion from the position of the mouse event queued before.
void QueueMouseMove(int32_t x, int32_t y, uint64_t atMs = 0);
void QueueMouseButton(bool down, uint8_t button, int32_t x, int32_t y, uint64_t atMs = 0);
void QueueClose(uint64_t atMs = 0);
// Events still waiting.
int PendingEvents();

// How often the screen was presented since Init (tests check that drawing becomes visible).
int PresentCount();
// The size host::GetDesktopSize answers (1024x768 after Init).
void SetDesktopSize(int width, int height);

// ---------------------------------------------------------------------------------------------
// Audio: the headless machine has no audio device, so the voices play silently and their play
// cursors move with the virtual clock at each voice's rate.

// How often the audio device was asked to open since Init.
int AudioDeviceOpens();
// Puts the play cursor of a voice at byte `offset` of its ring (taken modulo the ring's size).
void SetVoicePlayCursor(int voice, uint32_t offset);
// A copy of the voice's ring; false (and empty) for a voice that does not exist.
bool ReadVoiceBuffer(int voice, std::vector<uint8_t>* bytes);
// Records what the mixer makes of the voices and of the menu and movie channels, mono signed
// 16-bit at `rate` Hz (8,000..200,000), from now on as the virtual clock moves: the mixer reads
// the voices as a device would, so the sound driver's refills are heard as a listener would
// hear them. False (and nothing recorded) before Init or for a bad rate. Used by veska-fly's
// --audio and the sound tests.
bool StartAudioCapture(uint32_t rate);
// Ends the recording and hands over what it holds (empty when none was running).
std::vector<int16_t> StopAudioCapture();

// ---------------------------------------------------------------------------------------------
// Joystick: none is attached after Init.

// Attaches a joystick with these capabilities, centred, hats centred, no button pressed.
void AttachJoystick(const JoystickCaps& caps);
void DetachJoystick();
// The state the next reads return.
void SetJoystickState(const JoystickState& state);
// While false, reads of the attached joystick fail (as when it is unplugged).
void SetJoystickReadable(bool readable);
// A centred state: axes and sliders 0, hats 0xFFFF, buttons up.
JoystickState CentredJoystickState();

}  // namespace host::headless
