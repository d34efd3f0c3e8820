#include "platform/key_events.h"

#include <vector>

#include "host/host.h"
#include "host/keys.h"
#include "platform/app_frame.h"

MenuSoundCalls gMenuSoundCalls;
bool (*gFocusFirstVisibleEditField)() = nullptr;

namespace {

KeyEvent gKeyRing[kKeyEventSlots];
int32_t gKeyOldest = 0;
int32_t gKeyCount = 0;

int32_t gCursorShowCount = 0;
bool gCursorHidden = false;
uint32_t gCursorId = kArrowCursor;

bool IsSystemCursor(uint32_t id) {
  return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32646) || id == 32648 ||
         id == 32650;
}

}  // namespace

uint32_t MakeKeyData(uint16_t scan, bool repeat) {
  return 1u | uint32_t(scan & 0xFF) << 16 | (repeat ? kKeyDataRepeatBit : 0u);
}

void PlayWaveResource(uint32_t id) {
  if (gMenuSoundCalls.play != nullptr) gMenuSoundCalls.play(id);
}
void PlayWaveById(uint32_t id) { PlayWaveResource(id); }
void StopWaveSound() {
  if (gMenuSoundCalls.stop != nullptr) gMenuSoundCalls.stop();
}
void PlayBeep() { PlayWaveResource(kBeepSound); }

void QueueKeyEvent(uint32_t keyCode, uint32_t keyData) {
  if (keyCode == host::kVkTab && gFocusFirstVisibleEditField != nullptr &&
      gFocusFirstVisibleEditField()) {
    return;
  }
  if (gKeyCount >= kKeyEventSlots || keyCode == 1 || keyCode == 2 || keyCode == 4) return;
  KeyEvent& event = gKeyRing[(gKeyOldest + gKeyCount) % kKeyEventSlots];
  event.keyCode = keyCode;
  event.virtualKey = keyCode;
  event.keyData = keyData;
  event.shift = IsShiftDown();
  event.control = IsControlDown();
  event.alt = IsAltDown();
  event.autoRepeat = (keyData & kKeyDataRepeatBit) != 0;
  ++gKeyCount;
}

bool TakeKeyEvent(KeyEvent* event) {
  if (gKeyCount == 0 || event == nullptr) return false;
  *event = gKeyRing[gKeyOldest];
  gKeyOldest = (gKeyOldest + 1) % kKeyEventSlots;
  --gKeyCount;
  return true;
}

void FlushKeyEvents() {
  gKeyOldest = 0;
  gKeyCount = 0;
}

int32_t QueuedKeyEventCount() { return gKeyCount; }

uint32_t GetEventKeyCode(const KeyEvent* event) { return event ? event->keyCode : 0; }
bool GetEventControlFlag(const KeyEvent* event) { return event && event->control; }
bool GetEventRepeatFlag(const KeyEvent* event) { return event && event->autoRepeat; }

char KeyEventToChar(const KeyEvent* event) {
  if (event == nullptr) return 0;
  const uint32_t vk = event->virtualKey;
  const bool shift = event->shift != 0;
  if (vk >= 'A' && vk <= 'Z') return char(shift ? vk : vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : char(vk);
  if (vk >= host::kVkNumpad0 && vk <= host::kVkNumpad0 + 9) return char('0' + vk - host::kVkNumpad0);
  switch (vk) {
    case host::kVkSpace: return ' ';
    case host::kVkReturn: return '\r';
    case host::kVkBack: return '\b';
    case host::kVkTab: return '\t';
    case host::kVkEscape: return 27;
    case host::kVkMultiply: return '*';
    case host::kVkAdd: return '+';
    case host::kVkSubtract: return '-';
    case host::kVkDecimal: return '.';
    case host::kVkDivide: return '/';
    case host::kVkOemSemicolon: return shift ? ':' : ';';
    case host::kVkOemPlus: return shift ? '+' : '=';
    case host::kVkOemComma: return shift ? '<' : ',';
    case host::kVkOemMinus: return shift ? '_' : '-';
    case host::kVkOemPeriod: return shift ? '>' : '.';
    case host::kVkOemSlash: return shift ? '?' : '/';
    case host::kVkOemGrave: return shift ? '~' : '`';
    case host::kVkOemLBracket: return shift ? '{' : '[';
    case host::kVkOemBackslash: return shift ? '|' : '\\';
    case host::kVkOemRBracket: return shift ? '}' : ']';
    case host::kVkOemQuote: return shift ? '"' : '\'';
    default: return 0;
  }
}

bool IsKeyDown(uint32_t virtualKey) { return host::IsVirtualKeyDown(uint16_t(virtualKey)); }
bool IsShiftDown() { return IsKeyDown(host::kVkShift); }
bool IsControlDown() { return IsKeyDown(host::kVkControl); }
bool IsAltDown() { return IsKeyDown(host::kVkMenu); }

MousePoint GetMousePosition() {
  MousePoint point{0, 0};
  host::GetMousePosition(&point.x, &point.y);
  return point;
}

bool IsMouseButtonDown() { return host::IsMouseButtonDown(host::kMouseLeft); }

void WaitForMouseDown() {
  while (!IsMouseButtonDown() && !IsQuitRequested() && !IsCloseRequested()) {
    PumpOneMessage();
  }
}

void WaitForMouseUp() {
  while (IsMouseButtonDown() && !IsQuitRequested() && !IsCloseRequested()) {
    PumpOneMessage();
  }
}

void ShowMouseCursor() {
  ++gCursorShowCount;
  gCursorHidden = false;
}

void HideMouseCursor() {
  --gCursorShowCount;
  gCursorHidden = true;
}

bool IsMouseCursorHidden() { return gCursorHidden; }

bool SetCursorById(uint32_t id) {
  if (!IsSystemCursor(id)) {
    std::vector<uint8_t> bytes;
    if (!host::LoadResource("CURSOR", id, &bytes)) return false;
  }
  gCursorId = id;
  return true;
}

void SetArrowCursor() { SetCursorById(kArrowCursor); }
void SetWaitCursor() { SetCursorById(kWaitCursor); }
uint32_t GetCurrentCursorId() { return gCursorId; }
