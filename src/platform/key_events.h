// Keys, mouse, cursor and menu sounds of the shell and the editor. Key presses that reach the
// window while the shell runs are queued as KeyEvents in a ring of 64; the screen manager takes
// one per pass. The mouse is read directly when needed.
#pragma once

#include <cstdint>

struct KeyEvent {
  uint32_t keyCode;     // virtual-key code
  uint32_t virtualKey;  // the same value
  uint32_t keyData;     // repeat count (bits 0-15), scan code (16-23), bit 30 already down
  uint8_t shift, control, alt;
  uint8_t autoRepeat;  // bit 30 of keyData
};

constexpr int32_t kKeyEventSlots = 64;
constexpr uint32_t kKeyDataRepeatBit = 1u << 30;

// Key data of a key-down message: repeat count 1, the scan code, bit 30 for a repeat.
uint32_t MakeKeyData(uint16_t scan, bool repeat);

// Sounds: WAVE resources played asynchronously, a new one interrupting the last.
constexpr uint32_t kBeepSound = 1029;
void PlayWaveResource(uint32_t id);
void PlayWaveById(uint32_t id);
void StopWaveSound();
void PlayBeep();
// The menu sound player: the WAVE resource on the host's menu channel (a missing or damaged one
// stays silent). Tests may put their own in gMenuSoundCalls; null plays nothing.
void PlayMenuWave(uint32_t id);
void StopMenuWave();
// Forgets the sounds held in memory (they are loaded again when played).
void FlushMenuSounds();
struct MenuSoundCalls {
  void (*play)(uint32_t id) = PlayMenuWave;
  void (*stop)() = StopMenuWave;
};
extern MenuSoundCalls gMenuSoundCalls;

// Called by the window for key presses while the shell runs. Tab focuses the first visible edit
// field instead when there is one; a full ring and mouse-button codes are dropped.
void QueueKeyEvent(uint32_t keyCode, uint32_t keyData);
bool TakeKeyEvent(KeyEvent* event);
void FlushKeyEvents();
int32_t QueuedKeyEventCount();
uint32_t GetEventKeyCode(const KeyEvent* event);
bool GetEventControlFlag(const KeyEvent* event);
bool GetEventRepeatFlag(const KeyEvent* event);
// The character a US keyboard gives for the event's key with the Shift state of the event; 0
// for none or a null event.
char KeyEventToChar(const KeyEvent* event);
// Tab's edit-field focus: true when it focused a visible field (FocusFirstVisibleEditField;
// tests may put their own).
extern bool (*gFocusFirstVisibleEditField)();

bool IsKeyDown(uint32_t virtualKey);
bool IsShiftDown();
bool IsControlDown();
bool IsAltDown();

struct MousePoint {
  int32_t x, y;
};
MousePoint GetMousePosition();
bool IsMouseButtonDown();
void WaitForMouseDown();
void WaitForMouseUp();

// Cursor. Ids of the system's standard cursors (32512-32516, 32640-32646, 32648, 32650) name
// those; any other id is a cursor resource of the game. The game's own cursor resource of a
// standard id, when it has one, is shown in place of the desktop's shape, so the shell looks
// alike on every desktop. The cursor is shown while the show count is 0 or more.
constexpr uint32_t kArrowCursor = 32512;
constexpr uint32_t kWaitCursor = 32514;
void ShowMouseCursor();
void HideMouseCursor();
bool IsMouseCursorHidden();
bool SetCursorById(uint32_t id);
void SetArrowCursor();
void SetWaitCursor();
uint32_t GetCurrentCursorId();
int32_t GetCursorShowCount();
