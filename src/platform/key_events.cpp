/*
 * Keeps a queue of key presses for the menus, turns them into characters, and wraps the host's
 * mouse, cursor and menu sounds. QueueKeyEvent stores a key together with the modifier state at
 * that moment; TakeKeyEvent hands events back oldest first, and KeyEventToChar works from the
 * stored copy rather than the live keyboard. Cursor changes go through SetCursorById, which
 * prefers a decoded cursor resource and falls back to a desktop shape. The queue, the cursor show
 * count and the decoded cursors are file-wide state without locking.
 */
#include "platform/key_events.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/cursors.h"
#include "host/host.h"
#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/dib_picture.h"
#include "platform/edit_field.h"

MenuSoundCalls gMenuSoundCalls;
// Gets first refusal on Tab in QueueKeyEvent; when null, Tab is queued like other keys.
bool (*gFocusFirstVisibleEditField)() = FocusFirstVisibleEditField;

namespace {

// Ring buffer: gKeyOldest is the next event to take, and the gKeyCount events from there on,
// wrapping at the end, are the live ones.
KeyEvent gKeyRing[kKeyEventSlots];
int32_t gKeyOldest = 0;
int32_t gKeyCount = 0;

// Show and hide calls nest: the pointer is visible while this is 0 or more. After two hides (-2),
// one show gives -1 and the pointer stays off; the second brings it back.
int32_t gCursorShowCount = 0;
bool gCursorHidden = false;
uint32_t gCursorId = kArrowCursor;

// The desktop's shape for a standard cursor id; false for any other id.
bool SystemShapeOf(uint32_t id, host::SystemCursor* shape) {
  using host::SystemCursor;
  // These are the standard Windows cursor ids. For any other id `shape` is left untouched.
  switch (id) {
    case 32512: *shape = SystemCursor::Arrow; return true;
    case 32513: *shape = SystemCursor::IBeam; return true;
    case 32514: *shape = SystemCursor::Wait; return true;
    case 32515: *shape = SystemCursor::Crosshair; return true;
    case 32516: *shape = SystemCursor::UpArrow; return true;
    case 32640: *shape = SystemCursor::SizeAll; return true;  // the old "size" cursor
    case 32641: *shape = SystemCursor::Arrow; return true;    // the old "icon" cursor
    case 32642: *shape = SystemCursor::SizeNWSE; return true;
    case 32643: *shape = SystemCursor::SizeNESW; return true;
    case 32644: *shape = SystemCursor::SizeWE; return true;
    case 32645: *shape = SystemCursor::SizeNS; return true;
    case 32646: *shape = SystemCursor::SizeAll; return true;
    case 32648: *shape = SystemCursor::No; return true;
    case 32650: *shape = SystemCursor::WaitArrow; return true;
    default: return false;
  }
}

// Cursor resources decoded by id; null for a damaged one (a missing one is looked for again).
std::map<uint32_t, std::shared_ptr<CursorPicture>> gCursorPictures;

// The map owns the picture and entries are not erased, so the returned pointer stays valid.
const CursorPicture* CursorResource(uint32_t id) {
  auto it = gCursorPictures.find(id);
  if (it != gCursorPictures.end()) return it->second.get();
  std::shared_ptr<CursorPicture> picture;
  std::vector<uint8_t> bytes;
  // Returns before the map is written, so a failed load leaves no entry behind.
  if (!host::LoadResource("CURSOR", id, &bytes)) return nullptr;
  {
    auto decoded = std::make_shared<CursorPicture>();
    std::string error;
    if (DecodeCursorFile(bytes.data(), bytes.size(), decoded.get(), &error)) {
      picture = decoded;
    } else {
      std::fprintf(stderr, "veska: cursor %u is damaged (%s)\n", unsigned(id), error.c_str());
    }
  }
  // Stored even when decoding failed: the null entry keeps a damaged cursor from being decoded and
  // reported again on each request.
  gCursorPictures[id] = picture;
  return picture.get();
}

}  // namespace

// Packs the fields as in a Windows key message: repeat count 1 in the low word, scan code in bits
// 16 to 23. Scan 0x1E without repeat gives 0x001E0001.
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
  // The hook runs before the queue is touched, so a Tab that moved the focus never reaches
  // TakeKeyEvent, even when the queue is full.
  if (keyCode == host::kVkTab && gFocusFirstVisibleEditField != nullptr &&
      gFocusFirstVisibleEditField()) {
    return;
  }
  // A full queue drops the new key and keeps the older ones. Codes 1, 2 and 4 are the mouse
  // buttons in the Windows virtual-key numbering, so they are not queued as keys.
  if (gKeyCount >= kKeyEventSlots || keyCode == 1 || keyCode == 2 || keyCode == 4) return;
  KeyEvent& event = gKeyRing[(gKeyOldest + gKeyCount) % kKeyEventSlots];
  event.keyCode = keyCode;
  event.virtualKey = keyCode;
  event.keyData = keyData;
  // Modifiers are sampled now, because they may have been released by the time the event is taken.
  event.shift = IsShiftDown();
  event.control = IsControlDown();
  event.alt = IsAltDown();
  event.autoRepeat = (keyData & kKeyDataRepeatBit) != 0;
  ++gKeyCount;
}

// Copies the oldest event out and frees its slot. A null `event` returns false without consuming
// anything.
bool TakeKeyEvent(KeyEvent* event) {
  if (gKeyCount == 0 || event == nullptr) return false;
  *event = gKeyRing[gKeyOldest];
  gKeyOldest = (gKeyOldest + 1) % kKeyEventSlots;
  --gKeyCount;
  return true;
}

// Resetting the indices is enough; stale slots are overwritten before they can be read again.
void FlushKeyEvents() {
  gKeyOldest = 0;
  gKeyCount = 0;
}

int32_t QueuedKeyEventCount() { return gKeyCount; }

uint32_t GetEventKeyCode(const KeyEvent* event) { return event ? event->keyCode : 0; }
bool GetEventControlFlag(const KeyEvent* event) { return event && event->control; }
bool GetEventRepeatFlag(const KeyEvent* event) { return event && event->autoRepeat; }

// Maps by a US keyboard layout, using only the stored Shift flag; Control, Alt and Caps Lock have
// no effect. 0 means the key has no character.
char KeyEventToChar(const KeyEvent* event) {
  if (event == nullptr) return 0;
  const uint32_t vk = event->virtualKey;
  const bool shift = event->shift != 0;
  // Letter and digit key codes equal their ASCII values, so 'A' without Shift becomes 'a'.
  if (vk >= 'A' && vk <= 'Z') return char(shift ? vk : vk - 'A' + 'a');
  // The string is indexed by digit, starting at 0: Shift+2 picks '@' and Shift+0 picks ')'.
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

// Also returns on a quit or close request, so a return doesn't prove the button is down. Messages
// are pumped while waiting.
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
  host::ShowCursor(gCursorShowCount >= 0);
}

void HideMouseCursor() {
  --gCursorShowCount;
  gCursorHidden = true;
  host::ShowCursor(gCursorShowCount >= 0);
}

bool IsMouseCursorHidden() { return gCursorHidden; }
int32_t GetCursorShowCount() { return gCursorShowCount; }

// Returns false and keeps the previous gCursorId when neither a picture nor a desktop shape could
// be set.
bool SetCursorById(uint32_t id) {
  host::SystemCursor shape = host::SystemCursor::Arrow;
  const bool standard = SystemShapeOf(id, &shape);
  // Looked up even for standard ids, so a resource with the same id takes precedence over the
  // desktop's shape.
  const CursorPicture* picture = CursorResource(id);
  bool set = false;
  if (picture != nullptr) {
    set = host::SetPictureCursor(id, picture->rgba.data(), picture->width, picture->height,
                                 picture->hotX, picture->hotY);
  }
  // Reached with `set` still false when the resource is missing, damaged or refused by the host;
  // an id outside the standard table then has no fallback.
  if (!set && standard) set = host::SetSystemCursor(shape);
  if (!set) return false;
  gCursorId = id;
  return true;
}

void SetArrowCursor() { SetCursorById(kArrowCursor); }
void SetWaitCursor() { SetCursorById(kWaitCursor); }
uint32_t GetCurrentCursorId() { return gCursorId; }
