/*
 * Turns the host's key, mouse and joystick events into one ControlFrame per call: a command byte
 * and a stick position. PumpRawInput sorts events into the simulated devices in gInput and a
 * separate queue of window events, which waits for PumpFlightMessages. ReadControlFrame takes one
 * key through ReadNextKey and ReadKeyCommand, then updates the stick from the mouse and keypad or
 * from the joystick. Buttons and the hat come back as synthetic keys in the same key buffer, so
 * they act on a later key read. InitFlightInput must have succeeded first, or key reads give
 * nothing.
 */
#include "platform/flight_input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "host/host.h"
#include "platform/app_frame.h"

// Indexed by scan code. An unlisted scan also holds 0, which is a real key code, so the listed
// flags in Tables have to be asked first.
uint8_t gKeyCodeTable[256];
// Indexed by key code, then by column: plain, Shift, Ctrl, held. The table changes during a
// flight: ReadKeyCommand stores the last press of a hold key in its plain column, and
// PatchKeypadRows rewrites four held entries.
uint8_t gKeyCommandRows[kKeyCodeCount][4];
// Any of these callbacks may be unset. Each use tests for that first and falls back to 0, false or
// doing nothing.
FlightInputCalls gFlightInputCalls;

namespace {

// ---------------------------------------------------------------------------------------------
// The key table: scan code, key code, commands plain, Shift, Ctrl, held.

struct KeyRow {
  uint8_t scan, keyCode, plain, shift, ctrl, held;
};

// A non-zero last column makes a hold key, which reports its command on the press and again on the
// release; the others report on the press only. Scan 0x05, for example, gives 106 plain, 116 with
// Shift and 124 with Ctrl, while scan 0x33 gives 5 when it goes down and 5 when it comes up.
constexpr KeyRow kKeyRows[] = {
    {0x01, 53, 146, 148, 0, 0},   {0x02, 18, 103, 113, 0, 0},   {0x03, 19, 104, 114, 0, 0},
    {0x04, 20, 105, 115, 0, 0},   {0x05, 21, 106, 116, 124, 0}, {0x06, 23, 107, 117, 0, 0},
    {0x07, 22, 108, 118, 0, 0},   {0x08, 26, 109, 119, 0, 0},   {0x09, 28, 110, 120, 0, 0},
    {0x0A, 25, 111, 121, 0, 0},   {0x0B, 29, 112, 122, 0, 0},   {0x0C, 27, 0, 135, 34, 12},
    {0x0D, 24, 0, 134, 33, 11},   {0x0E, 51, 13, 123, 0, 0},    {0x0F, 48, 52, 51, 0, 0},
    {0x10, 12, 50, 27, 151, 0},   {0x11, 13, 60, 0, 0, 0},      {0x12, 14, 31, 98, 149, 0},
    {0x13, 15, 49, 28, 48, 0},    {0x14, 17, 59, 66, 0, 0},     {0x15, 16, 0, 0, 97, 0},
    {0x16, 32, 30, 0, 152, 0},    {0x17, 34, 61, 0, 138, 0},    {0x18, 31, 41, 70, 0, 0},
    {0x19, 35, 145, 145, 145, 0}, {0x1A, 33, 17, 29, 0, 0},     {0x1B, 30, 18, 26, 0, 0},
    {0x1C, 36, 0, 24, 22, 25},    {0x1D, 59, 0, 0, 0, 0},       {0x1E, 0, 57, 58, 136, 0},
    {0x1F, 1, 32, 101, 96, 0},    {0x20, 2, 46, 99, 137, 0},    {0x21, 3, 8, 100, 143, 0},
    {0x22, 5, 15, 68, 154, 0},    {0x23, 4, 14, 0, 140, 0},     {0x24, 38, 19, 0, 153, 0},
    {0x25, 40, 0, 0, 0, 0},       {0x26, 37, 62, 69, 150, 0},   {0x27, 41, 64, 0, 0, 0},
    {0x28, 39, 63, 71, 71, 0},    {0x29, 50, 0, 0, 148, 0},     {0x2B, 42, 20, 21, 23, 0},
    {0x2C, 6, 54, 53, 0, 0},      {0x2D, 7, 56, 55, 0, 0},      {0x2E, 8, 65, 67, 141, 0},
    {0x2F, 9, 0, 0, 0, 0},        {0x30, 11, 47, 0, 142, 0},    {0x31, 45, 40, 0, 139, 0},
    {0x32, 46, 39, 0, 0, 0},      {0x33, 43, 0, 0, 0, 5},       {0x34, 47, 0, 0, 0, 7},
    {0x35, 44, 6, 0, 0, 0},       {0x37, 67, 13, 0, 0, 0},      {0x39, 49, 0, 0, 0, 16},
    {0x3A, 57, 0, 0, 0, 0},       {0x3B, 122, 72, 84, 0, 0},    {0x3C, 120, 73, 85, 0, 0},
    {0x3D, 99, 74, 86, 0, 0},     {0x3E, 118, 75, 87, 0, 0},    {0x3F, 96, 76, 88, 0, 0},
    {0x40, 97, 77, 89, 0, 0},     {0x41, 98, 78, 90, 0, 0},     {0x42, 100, 79, 91, 0, 0},
    {0x43, 101, 80, 92, 0, 0},    {0x44, 109, 81, 93, 0, 0},    {0x45, 113, 0, 0, 0, 0},
    {0x46, 107, 0, 0, 0, 0},      {0x47, 89, 0, 0, 0, 131},     {0x48, 91, 0, 0, 0, 1},
    {0x49, 92, 0, 0, 0, 130},     {0x4A, 78, 0, 0, 0, 12},      {0x4B, 86, 0, 0, 0, 3},
    {0x4C, 87, 0, 0, 0, 2},       {0x4D, 88, 0, 0, 0, 4},       {0x4E, 69, 0, 0, 0, 11},
    {0x4F, 83, 0, 0, 0, 133},     {0x50, 84, 0, 0, 0, 125},     {0x51, 85, 0, 0, 0, 132},
    {0x52, 82, 64, 0, 0, 0},      {0x53, 65, 63, 0, 0, 0},      {0x57, 103, 82, 94, 0, 0},
    {0x58, 111, 83, 95, 0, 0},    {0x9C, 76, 0, 0, 0, 25},      {0xB5, 81, 17, 0, 0, 0},
    {0xB7, 105, 0, 0, 0, 0},      {0xC5, 71, 20, 0, 0, 0},      {0xC7, 115, 0, 0, 0, 0},
    {0xC8, 126, 0, 44, 37, 126},  {0xC9, 116, 0, 0, 0, 0},      {0xCB, 123, 0, 43, 36, 128},
    {0xCD, 124, 0, 42, 35, 127},  {0xCF, 119, 0, 0, 0, 0},      {0xD0, 125, 0, 45, 38, 125},
    {0xD1, 121, 0, 0, 0, 0},      {0xD2, 114, 0, 0, 0, 0},      {0xD3, 117, 13, 123, 0, 0},
};

// Row 75 has a command but no key reaches it.
constexpr uint8_t kUnreachableRow = 75, kUnreachableRowCommand = 18;

// Key codes of keypad 8, 5, 4 and 6, whose held column depends on the input mode.
constexpr uint8_t kKeypadRows[4] = {91, 87, 86, 88};
// Same order as kKeypadRows. These four values are the ones ReadKeyboardMouseFrame switches on to
// move the stick, so the two must change together.
constexpr uint8_t kKeypadStickCommands[4] = {1, 2, 3, 4};
constexpr uint8_t kKeypadJoystickCommands[4] = {126, 129, 128, 127};

// A binding holds a scan code in its low byte and an optional modifier's scan code in its high
// byte. These defaults have no modifier, and they fill only bindings that are still 0.
constexpr uint16_t kDefaultBindings[8] = {0x1C, 0x2B, 0x1A, 0x1B, 0x27, 0x28, 0x27, 0x28};

constexpr uint8_t kScanLeftShift = 0x2A, kScanRightShift = 0x36;
constexpr uint8_t kScanLeftCtrl = 0x1D, kScanRightCtrl = 0x9D;
constexpr uint8_t kScanLeftAlt = 0x38, kScanRightAlt = 0xB8;
constexpr uint8_t kScanNumLock = 0x45, kScanScrollLock = 0x46;
constexpr uint8_t kScanUp = 0xC8, kScanDown = 0xD0, kScanLeft = 0xCB, kScanRight = 0xCD;

// In run mode 2 this command opens the chat line; in the other modes it starts the prefix
// countdown in ReadKeyCommand.
constexpr uint8_t kPrefixCommand = 71;
// Counted in reads that yield no command, not in time, so the prefix lasts longer when the loop
// runs slowly.
constexpr int kPrefixReads = 30;
constexpr int kChatOpenSteps = 80;

// The characters of a US keyboard for scan codes 0..63, unshifted and shifted.
constexpr char kPlainChars[65] =
    "\0\x1b"
    "1234567890-=\b\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'#\0\\"
    "zxcvbnm,./\0*\0 \0\0\0\0\0\0";
// Must stay position for position in step with kPlainChars, since ReadKeyChar indexes either one
// with the same scan code: entry 0x1E is 'a' there and 'A' here. A zero entry means the key gives
// no character.
constexpr char kShiftedChars[65] =
    "\0\x1b"
    "!@#$%^&*()_+\b\t"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 \0\0\0\0\0\0";

// A scan of 0 marks a record cancelled by CancelQuickTaps; readers skip it. NoteInputEvent refuses
// scan 0, so no device key can be mistaken for one.
struct KeyRecord {
  uint8_t scan;
  uint8_t state;  // 0x80 pressed
};

// InitFlightInput replaces the whole object, so a field added here starts each flight at its
// default value.
struct InputState {
  bool started = false;
  bool mouse = false;
  bool joystick = false;
  host::JoystickCaps caps{};

  // The keyboard device: what the machine delivered since the last refill (at most a buffer's
  // worth, like the device's own buffer), and whether input was lost with the focus.
  std::deque<KeyRecord> deviceKeys;
  // Stays set until a key read happens with the focus back, so that read still forgets the keys
  // held before the loss.
  bool keyboardLost = false;
  bool focused = true;
  int32_t mouseDx = 0, mouseDy = 0;
  bool mouseButtons[3] = {};  // left, right, middle as the machine reports them now

  // The records from read up to count are waiting. Synthetic keys are appended at count, and
  // device keys are moved in only when nothing is waiting.
  KeyRecord buffer[kKeyEventBufferSize] = {};
  int count = 0, read = 0;

  bool leftShift = false, rightShift = false, leftCtrl = false, rightCtrl = false;
  bool leftAlt = false, rightAlt = false;
  bool pressed = false;
  uint8_t lastScan = 0;
  // The modifiers as they stood when the last key was returned. The live flags above can move on
  // when a later read meets nothing but modifier changes.
  bool shiftLatched = false, ctrlLatched = false, altLatched = false;
  // Keys pressed in this flight and not yet released: a release without its press (a key held
  // since before the flight or across a focus loss) is no key stroke of this flight.
  bool scanDown[256] = {};

  int32_t heldKeys = 0;
  int prefixCountdown = 0;
  bool suspended = false;

  int8_t stickX = 0, stickY = 0;
  int32_t mouseX = 0, mouseY = 0, lastMouseX = 0, lastMouseY = 0;
  // Direction bits plus kKeypadInUse. The latter keeps the value non-zero after the direction keys
  // are up, so the stick goes on returning to the centre.
  uint16_t keypadFlags = 0;

  int32_t lastThrottle = 0;
  // The throttle command in progress: 0 for none, otherwise 11, 12 or 13. While it is non-zero
  // JoystickThrottleCommand keeps working even if the lever rests.
  uint8_t throttleSequence = 0;

  uint8_t lastMouseState[3] = {};
  uint8_t lastButtons[32] = {};
  // Sectors 0 to 7 run clockwise from up; 8 is the centred hat.
  int lastHatDirection = 8;
  bool hatUp = false, hatRight = false, hatDown = false, hatLeft = false;

  char chat[kChatLineMax + 1] = {};
  bool chatOpen = false;
  uint32_t chatClosingStep = 0;
};

InputState gInput;
uint16_t gPrivateBindings[kButtonBindingCount];
// Points at the caller's array when one is given, and is not owned. Default bindings and buttons
// programmed in the pause are written through it, so that array must outlive the flight's input
// and hold kButtonBindingCount entries.
uint16_t* gBindings = gPrivateBindings;

// Built once: the listed scan codes (the others are ignored) and the rows as the table gives them.
struct Tables {
  bool listed[256] = {};
  uint8_t codes[256] = {};
  uint8_t rows[kKeyCodeCount][4] = {};
};

Tables BuildTables() {
  Tables t;
  for (const KeyRow& r : kKeyRows) {
    t.listed[r.scan] = true;
    t.codes[r.scan] = r.keyCode;
    t.rows[r.keyCode][0] = r.plain;
    t.rows[r.keyCode][1] = r.shift;
    t.rows[r.keyCode][2] = r.ctrl;
    t.rows[r.keyCode][3] = r.held;
  }
  t.rows[kUnreachableRow][0] = kUnreachableRowCommand;
  return t;
}

// Built on first use, so the static initialiser below can call it before main without depending on
// initialisation order.
const Tables& DefaultTables() {
  static const Tables tables = BuildTables();
  return tables;
}

// gKeyCodeTable and the rows hold their values from program start, not only from the first
// InitFlightInput.
[[maybe_unused]] const bool gTablesFilled = [] {
  std::memcpy(gKeyCodeTable, DefaultTables().codes, sizeof(gKeyCodeTable));
  std::memcpy(gKeyCommandRows, DefaultTables().rows, sizeof(gKeyCommandRows));
  return true;
}();

int32_t InputMode() { return gFlightInputCalls.inputMode ? gFlightInputCalls.inputMode() : 0; }
int32_t RunMode() { return gFlightInputCalls.runMode ? gFlightInputCalls.runMode() : 0; }
bool Reduced() {
  return gFlightInputCalls.reducedSensitivity && gFlightInputCalls.reducedSensitivity();
}
uint32_t SimStep() { return gFlightInputCalls.simStep ? gFlightInputCalls.simStep() : 0; }
void ShowMessage(const char* text) {
  if (gFlightInputCalls.showCockpitMessage) gFlightInputCalls.showCockpitMessage(text);
}

bool ShiftHeld() { return gInput.leftShift || gInput.rightShift; }
bool CtrlHeld() { return gInput.leftCtrl || gInput.rightCtrl; }
bool AltHeld() { return gInput.leftAlt || gInput.rightAlt; }

void ClearModifiers() {
  gInput.leftShift = gInput.rightShift = gInput.leftCtrl = gInput.rightCtrl = false;
  gInput.leftAlt = gInput.rightAlt = false;
  gInput.pressed = false;
}

// The symmetric range keeps full left and full right equal and always fits the int8_t stick
// fields; -128 is never produced.
int32_t Clamp127(int32_t v) { return std::clamp(v, -127, 127); }

// ---------------------------------------------------------------------------------------------
// The machine's events: keys, mouse motion and buttons go to the devices; everything else is
// the window's, handed on by PumpFlightMessages (never from inside a frame's reading, where a
// focus change would restart the input being read).

std::deque<host::Event> gWindowEvents;

void NoteInputEvent(const host::Event& e) {
  switch (e.type) {
    case host::EventType::KeyDown:
    case host::EventType::KeyUp:
      // The device reports changes of state, not the typematic repeats.
      if (e.key.repeat != 0 || e.key.scan == 0 || e.key.scan > 0xFF) return;
      // A full device drops the newest event and keeps the older ones, so the order of what
      // remains is unchanged.
      if (gInput.deviceKeys.size() >= size_t(kKeyEventBufferSize)) return;  // overflow
      gInput.deviceKeys.push_back(
          KeyRecord{uint8_t(e.key.scan), uint8_t(e.type == host::EventType::KeyDown ? 0x80 : 0)});
      return;
    case host::EventType::MouseMove:
      // Motion adds up over all events until ReadMouse takes it, so several moves between two
      // frames are not lost.
      gInput.mouseDx += e.mouse.dx;
      gInput.mouseDy += e.mouse.dy;
      return;
    case host::EventType::MouseDown:
    case host::EventType::MouseUp: {
      const bool down = e.type == host::EventType::MouseDown;
      if (e.mouse.button == host::kMouseLeft) gInput.mouseButtons[0] = down;
      if (e.mouse.button == host::kMouseRight) gInput.mouseButtons[1] = down;
      if (e.mouse.button == host::kMouseMiddle) gInput.mouseButtons[2] = down;
      return;
    }
    case host::EventType::FocusLost:
      // What the device held goes with the focus.
      gInput.deviceKeys.clear();
      gInput.focused = false;
      gInput.keyboardLost = true;
      break;
    case host::EventType::FocusGained:
      gInput.focused = true;
      break;
    default:
      break;
  }
  // Focus changes get here as well: the device state is updated at once, while the window's own
  // handling waits for PumpFlightMessages.
  gWindowEvents.push_back(e);
}

void PumpRawInput() {
  host::Event e;
  while (host::PollEvent(&e)) NoteInputEvent(e);
}

// ---------------------------------------------------------------------------------------------
// The key event buffer

void RefillKeyBuffer() {
  // Throws away the old contents, so it may be called only once every record has been read;
  // ReadNextKey checks that first.
  gInput.count = 0;
  gInput.read = 0;
  while (gInput.count < kKeyEventBufferSize && !gInput.deviceKeys.empty()) {
    gInput.buffer[gInput.count++] = gInput.deviceKeys.front();
    gInput.deviceKeys.pop_front();
  }
}

// With more than four events waiting the loop is behind: a key pressed and released among
// them is dropped as a whole.
void CancelQuickTaps() {
  // Walks from the newest record back and pairs each with the nearest earlier one of the same key
  // and opposite state. With A down, B down, A up, C down, D down, both A records go and B, C, D
  // stay. A release followed by a press cancels too, which leaves the key's state as it was before
  // the pair.
  for (int i = gInput.count - 1; i > gInput.read; --i) {
    KeyRecord& later = gInput.buffer[i];
    if (later.scan == 0) continue;
    for (int j = i - 1; j >= gInput.read; --j) {
      KeyRecord& earlier = gInput.buffer[j];
      if (earlier.scan == later.scan && (earlier.state & 0x80) != (later.state & 0x80)) {
        earlier.scan = 0;
        later.scan = 0;
        break;
      }
    }
  }
}

// Moves the unread records to the front so that QueueSyntheticKey has room to append at the end,
// and drops cancelled ones on the way.
void CompactKeyBuffer() {
  int to = 0;
  for (int from = gInput.read; from < gInput.count; ++from) {
    if (gInput.buffer[from].scan != 0) gInput.buffer[to++] = gInput.buffer[from];
  }
  gInput.count = to;
  gInput.read = 0;
}

// The modifier goes first so that it already counts as held when the key itself is read. On
// release this order does no harm, because a hold key's release repeats the stored command
// whatever the modifiers are.
void QueueBindingKeys(uint16_t binding, bool pressed) {
  const uint8_t high = uint8_t(binding >> 8), low = uint8_t(binding);
  if (high != 0) QueueSyntheticKey(high, pressed);
  if (low != 0) QueueSyntheticKey(low, pressed);
}

// ---------------------------------------------------------------------------------------------
// Chat line

void CloseChatLine() {
  // A hold key still down keeps the line open, so its release is still read as chat input and does
  // not act as a flight command.
  if (gInput.heldKeys != 0) return;
  gInput.chat[0] = '\0';
  gInput.chatOpen = false;
  ShowMessage(gInput.chat);
}

void OpenChatLine() {
  static const char* const kPrefixes[4] = {"RL:", "RW:", "BL:", "BW:"};
  const int32_t slot = gFlightInputCalls.ownPlayerSlot ? gFlightInputCalls.ownPlayerSlot() : 0;
  // Each prefix is three characters long, the length ChatLineKey protects from the backspace. A
  // slot outside 0 to 3 gets an empty line.
  std::strcpy(gInput.chat, slot >= 0 && slot < 4 ? kPrefixes[slot] : "");
  gInput.chatOpen = true;
  gInput.chatClosingStep = SimStep() + kChatOpenSteps;
  ShowMessage(gInput.chat);
}

void ChatLineKey(uint8_t c) {
  // Any key fed to the line, even one that adds no character, puts the automatic closing off by
  // another kChatOpenSteps.
  gInput.chatClosingStep = SimStep() + kChatOpenSteps;
  const size_t length = std::strlen(gInput.chat);
  if (c == 8) {
    if (!gInput.pressed) return;
    // The first three characters are the prefix and can't be erased; a backspace with nothing
    // typed after them closes the line instead.
    if (length > 3) {
      gInput.chat[length - 1] = '\0';
      ShowMessage(gInput.chat);
    } else {
      CloseChatLine();
    }
    return;
  }
  if (c == 13) {
    // Enter is a hold key: its press raises heldKeys and returns here, and its release brings the
    // count back to 0 and sends the line. Ctrl therefore counts as it stands at the release.
    if (gInput.heldKeys != 0) return;
    int32_t target = 4;
    if (gInput.ctrlLatched) {
      const int32_t slot = gFlightInputCalls.ownPlayerSlot ? gFlightInputCalls.ownPlayerSlot() : 0;
      // Flips the lowest bit to reach the other slot of the pair: 0 and 1 address each other, and
      // so do 2 and 3. In every other case the target stays 4.
      if (slot >= 0 && slot < 4) target = slot ^ 1;
    }
    if (gFlightInputCalls.scrollCockpitMessages)
      gFlightInputCalls.scrollCockpitMessages(gInput.chat);
    if (gFlightInputCalls.sendTextLine) gFlightInputCalls.sendTextLine(gInput.chat, target);
    CloseChatLine();
    return;
  }
  // Only printable characters go to the other players: function keys, arrows, Escape and Tab
  // give none.
  if (!gInput.pressed || c < 32 || c > 126) return;
  // The array has one byte more than kChatLineMax, so the character and its NUL both fit below
  // this limit.
  if (length >= size_t(kChatLineMax)) return;
  gInput.chat[length] = char(c);
  gInput.chat[length + 1] = '\0';
  ShowMessage(gInput.chat);
}

// ---------------------------------------------------------------------------------------------
// Mouse and joystick

void ReadMouse(int32_t* dx, int32_t* dy) {
  PumpRawInput();
  *dx = gInput.mouseDx;
  *dy = gInput.mouseDy;
  gInput.mouseDx = gInput.mouseDy = 0;
  // Motion gathered in the background is discarded. Button changes are not compared here either,
  // so they show up as keys on the first read with the focus back.
  if (!gInput.focused) {  // the device can't be acquired in the background
    *dx = *dy = 0;
    return;
  }
  for (int b = 0; b < 3; ++b) {
    const uint8_t state = gInput.mouseButtons[b] ? 0x80 : 0;
    if (state == gInput.lastMouseState[b]) continue;
    gInput.lastMouseState[b] = state;
    // Queued after this frame's command has been read, so the bound key takes effect at a
    // following key read.
    QueueBindingKeys(gBindings[b], state != 0);
  }
}

void ReadKeyboardMouseFrame(ControlFrame* frame) {
  int32_t x = gInput.stickX, y = gInput.stickY;
  int32_t dx = 0, dy = 0;
  ReadMouse(&dx, &dy);
  // Motion is halved, or quartered with reduced sensitivity: a move of 20 shifts the position by
  // 10 or by 5.
  const int shift = Reduced() ? 2 : 1;
  gInput.mouseX = Clamp127(gInput.mouseX + (dx >> shift));
  gInput.mouseY = Clamp127(gInput.mouseY + (dy >> shift));
  switch (frame->command) {
    case 1:
      // Toggled, not set: the keypad's hold keys report the same command on press and release, so
      // the first switches the direction on and the second switches it off.
      gInput.keypadFlags ^= kKeypadForward;
      gInput.keypadFlags |= kKeypadInUse;
      break;
    case 2:
      gInput.keypadFlags ^= kKeypadBack;
      gInput.keypadFlags |= kKeypadInUse;
      break;
    case 3:
      gInput.keypadFlags ^= kKeypadLeft;
      gInput.keypadFlags |= kKeypadInUse;
      break;
    case 4:
      gInput.keypadFlags ^= kKeypadRight;
      gInput.keypadFlags |= kKeypadInUse;
      break;
    default:
      break;
  }
  // A mouse that moved takes the stick over with its absolute position and ends the keypad's
  // recentring. A mouse pushed further at the 127 limit does not change its position and so does
  // not count as moved.
  if (gInput.mouseX != gInput.lastMouseX || gInput.mouseY != gInput.lastMouseY) {
    gInput.keypadFlags &= uint16_t(~kKeypadInUse);
    x = gInput.mouseX;
    y = gInput.mouseY;
    gInput.lastMouseX = gInput.mouseX;
    gInput.lastMouseY = gInput.mouseY;
  }
  // Each frame moves an axis 8 towards a held direction, or 8 back towards the centre if none is
  // held. Without a direction x = 20 goes 12, 4, 0, and x = -20 goes -12, -4, 0. Right wins over
  // left and forward over back when both are held.
  if (gInput.keypadFlags != 0) {
    if (gInput.keypadFlags & kKeypadRight) {
      x += 8;
    } else if (gInput.keypadFlags & kKeypadLeft) {
      x -= 8;
    } else if (x < -8) {
      x += 8;
    } else if (x <= 8) {
      x = 0;
    } else {
      x -= 8;
    }
    if (gInput.keypadFlags & kKeypadForward) {
      y -= 8;
    } else if (gInput.keypadFlags & kKeypadBack) {
      y += 8;
    } else if (y < 0) {
      y += 8;  // -7..-1 overshoot to 1..7 for one frame
    } else if (y <= 8) {
      y = 0;
    } else {
      y -= 8;
    }
  }
  // The steps above can reach 135, which would not fit an int8_t, hence the clamp before the cast.
  gInput.stickX = int8_t(Clamp127(x));
  gInput.stickY = int8_t(Clamp127(y));
  frame->stickX = gInput.stickX;
  frame->stickY = gInput.stickY;
}

// The hat reports hundredths of a degree, with a low word of 0xFFFF when centred. Adding half a
// sector rounds to the nearest of eight: 9000 gives 11250 / 4500 = 2, and 35000 gives 37250 / 4500
// = 8, which wraps to 0.
int HatDirection(uint32_t value) {
  if ((value & 0xFFFF) == 0xFFFF) return 8;
  return int(((value + 2250) / 4500) % 8);
}

void NoteHat(uint32_t value) {
  const int direction = HatDirection(value);
  if (direction == gInput.lastHatDirection) return;
  gInput.lastHatDirection = direction;
  // A diagonal holds two arrows at once. Moving from up (0) to up-right (1) therefore queues only
  // the press of the right arrow, as the up arrow stays held.
  const bool up = direction == 7 || direction == 0 || direction == 1;
  const bool right = direction >= 1 && direction <= 3;
  const bool down = direction >= 3 && direction <= 5;
  const bool left = direction >= 5 && direction <= 7;
  if (up != gInput.hatUp) QueueSyntheticKey(kScanUp, up);
  if (right != gInput.hatRight) QueueSyntheticKey(kScanRight, right);
  if (down != gInput.hatDown) QueueSyntheticKey(kScanDown, down);
  if (left != gInput.hatLeft) QueueSyntheticKey(kScanLeft, left);
  gInput.hatUp = up;
  gInput.hatRight = right;
  gInput.hatDown = down;
  gInput.hatLeft = left;
}

// False leaves x and y untouched. On success it also queues the keys for hat and button changes,
// so it should run once per frame; SliderValue and TwistValue read the device without these
// effects.
bool ReadJoystickDevice(int32_t* x, int32_t* y) {
  host::JoystickState state{};
  if (!gInput.joystick || !host::ReadJoystick(&state)) return false;
  *x = int8_t(uint8_t(state.x));
  *y = int8_t(uint8_t(state.y));
  NoteHat(state.hats[0]);
  if (InputMode() != 2) {
    for (int b = 0; b < kButtonBindingCount; ++b) {
      const uint8_t now = state.buttons[b] & 0x80;
      if (now == gInput.lastButtons[b]) continue;
      gInput.lastButtons[b] = now;
      QueueBindingKeys(gBindings[b], now != 0);
      // During the pause the player programs a button: its release takes the last key pressed,
      // with the modifier held.
      if (gInput.suspended && now == 0) {
        const uint8_t high = ShiftHeld() ? kScanLeftShift
                             : CtrlHeld() ? kScanLeftCtrl
                             : AltHeld()  ? kScanLeftAlt
                                          : 0;
        // Shift held and a last scan of 0x21 give 0x2A21, which QueueBindingKeys later splits into
        // the two keys again. Shift comes before Ctrl and Ctrl before Alt when several are held.
        // Nothing is queued during the pause, so the button does not also act as its old key.
        gBindings[b] = uint16_t(high << 8 | gInput.lastScan);
      }
    }
  }
  return true;
}

int32_t SliderValue() {
  host::JoystickState state{};
  if (!gInput.joystick || !host::ReadJoystick(&state)) return 0;
  return state.sliders[0];
}

int32_t TwistValue() {
  host::JoystickState state{};
  if (!gInput.joystick || !host::ReadJoystick(&state)) return 0;
  return state.rz;
}

uint8_t JoystickTrimCommand() { return uint8_t(AlwaysFalse()); }

void ReadJoystickFrame(ControlFrame* frame) {
  int32_t x = gInput.stickX, y = gInput.stickY;
  // Only a fresh reading is halved: a joystick that can't be read leaves the stick as it was.
  if (ReadJoystickDevice(&x, &y) && Reduced()) {
    x >>= 1;
    y >>= 1;
  }
  // A frame carries one command, so a key wins and the lever and twist are asked only when there
  // is none. Asking JoystickThrottleCommand advances its sequence; a result that was then dropped
  // would lose a step.
  if (frame->command == 0) {
    uint8_t command = JoystickThrottleCommand();
    if (command == 0) command = JoystickTrimCommand();
    if (command == 0) command = JoystickRudderCommand();
    frame->command = command;
  }
  gInput.stickX = int8_t(Clamp127(x));
  gInput.stickY = int8_t(Clamp127(y));
  frame->stickX = gInput.stickX;
  frame->stickY = gInput.stickY;
}

// Has to follow the copying of the default rows in InitFlightInput, which would overwrite these
// entries.
void PatchKeypadRows(int32_t mode) {
  const uint8_t* commands = mode == 0 ? kKeypadStickCommands : kKeypadJoystickCommands;
  for (int i = 0; i < 4; ++i) gKeyCommandRows[kKeypadRows[i]][kKeyColumnHeld] = commands[i];
}

bool InitDirectInput(uint16_t* bindings) {
  gBindings = bindings != nullptr ? bindings : gPrivateBindings;
  // Without a caller's array every start goes back to the defaults, and buttons programmed in an
  // earlier flight are forgotten.
  if (bindings == nullptr) std::memset(gPrivateBindings, 0, sizeof(gPrivateBindings));
  for (int i = 0; i < 8; ++i) {
    if (gBindings[i] == 0) gBindings[i] = kDefaultBindings[i];
  }
  const int32_t mode = InputMode();
  gInput.mouse = false;
  gInput.joystick = false;
  if (mode == 0) {
    host::SetRelativeMouse(true);
    gInput.mouse = true;
  } else {
    host::JoystickCaps caps{};
    if (!host::OpenJoystick(&caps)) return false;
    gInput.joystick = true;
    gInput.caps = caps;
  }
  return true;
}

// The flags say what was opened, so a second call, or one after a failed start, releases nothing
// twice.
void ReleaseDevices() {
  if (gInput.joystick) host::CloseJoystick();
  if (gInput.mouse) host::SetRelativeMouse(false);
  gInput.joystick = false;
  gInput.mouse = false;
}

// Hands waiting window events on first, so HandleWindowEvent may run from here; InitFlightInput
// calls ReleaseDevices directly to avoid that.
void ReleaseDirectInput() {
  DrainMessageQueue();
  ReleaseDevices();
}

bool gPumping = false;

}  // namespace

int32_t AlwaysFalse(...) { return 0; }

bool InitFlightInput(uint16_t* bindings) {
  // Called again on resume, possibly from the window's handling of the focus event inside
  // PumpFlightMessages: the devices are released without pumping, and window events still
  // waiting stay queued.
  if (gInput.started) ReleaseDevices();
  // This also clears started, so after a failed device start ReadNextKey keeps returning -1.
  gInput = InputState{};
  // A fresh table for each flight: the plain columns of hold keys hold the command of the last
  // press, which must not leak into this flight.
  std::memcpy(gKeyCommandRows, DefaultTables().rows, sizeof(gKeyCommandRows));
  std::memcpy(gKeyCodeTable, DefaultTables().codes, sizeof(gKeyCodeTable));
  if (!InitDirectInput(bindings)) {
    ReleaseDevices();
    return false;
  }
  gInput.started = true;
  // The lever's position at the start is the reference, so a resting lever gives no command until
  // it has moved by at least 6. The joystick must already be open for this reading.
  gInput.lastThrottle = -SliderValue();
  PatchKeypadRows(InputMode());
  return true;
}

void ShutdownFlightInput() {
  if (!gInput.started) return;
  ReleaseDirectInput();
  gInput.started = false;
}

void ResetStickState() {
  gInput.lastMouseX = gInput.lastMouseY = 0;
  gInput.mouseX = gInput.mouseY = 0;
  gInput.stickX = gInput.stickY = 0;
}

// Returns the key code of the next press or release, or -1 when there is none. Modifier keys only
// update their flags and are never returned; gInput.pressed tells the caller which of the two it
// was.
int32_t ReadNextKey() {
  if (!gInput.started) return -1;
  if (gInput.read >= gInput.count) {
    PumpRawInput();
    if (gInput.keyboardLost) {
      // Input was lost with the focus: whatever was held is forgotten.
      ClearModifiers();
      std::memset(gInput.scanDown, 0, sizeof(gInput.scanDown));
      gInput.heldKeys = 0;
      // keyboardLost stays set here, so each read in the background clears the held state again.
      if (!gInput.focused) return -1;  // acquiring fails in the background
      gInput.keyboardLost = false;
    }
    RefillKeyBuffer();
  }
  if (gInput.count - gInput.read > 4) CancelQuickTaps();
  if (gInput.read > 0) CompactKeyBuffer();
  const Tables& tables = DefaultTables();
  while (gInput.read < gInput.count) {
    const KeyRecord record = gInput.buffer[gInput.read++];
    const uint8_t scan = record.scan;
    const bool pressed = (record.state & 0x80) != 0;
    if (scan == 0 || scan == kScanNumLock || scan == kScanScrollLock) continue;
    switch (scan) {
      case kScanLeftShift:
        gInput.leftShift = pressed;
        continue;
      case kScanRightShift:
        gInput.rightShift = pressed;
        continue;
      case kScanLeftCtrl:
        gInput.leftCtrl = pressed;
        continue;
      case kScanRightCtrl:
        gInput.rightCtrl = pressed;
        continue;
      case kScanLeftAlt:
        gInput.leftAlt = pressed;
        continue;
      case kScanRightAlt:
        gInput.rightAlt = pressed;
        continue;
      default:
        break;
    }
    // A key the table does not list has no command (it would otherwise read as A, key code 0).
    if (!tables.listed[scan]) continue;
    // This also swallows a second press of a key already down, for example when two buttons are
    // bound to the same key.
    if (pressed == gInput.scanDown[scan]) continue;  // a release without its press
    gInput.scanDown[scan] = pressed;
    gInput.pressed = pressed;
    gInput.lastScan = scan;
    gInput.shiftLatched = ShiftHeld();
    gInput.ctrlLatched = CtrlHeld();
    gInput.altLatched = AltHeld();
    return gKeyCodeTable[scan];
  }
  return -1;
}

// Reads at most one key and gives its command, 0 for none. A modifier whose column is 0 gives no
// command and does not fall back to the plain one; Shift wins over Ctrl.
uint8_t ReadKeyCommand() {
  uint8_t command = 0;
  const int32_t key = ReadNextKey();
  if (key >= 0 && key < kKeyCodeCount) {
    uint8_t* row = gKeyCommandRows[key];
    const uint8_t modified = gInput.shiftLatched  ? row[kKeyColumnShift]
                             : gInput.ctrlLatched ? row[kKeyColumnCtrl]
                                                  : 0;
    const bool anyModifier = gInput.shiftLatched || gInput.ctrlLatched;
    if (row[kKeyColumnHeld] == 0) {
      if (gInput.pressed) command = anyModifier ? modified : row[kKeyColumnPlain];
    } else if (gInput.pressed) {
      command = anyModifier ? modified : row[kKeyColumnHeld];
      ++gInput.heldKeys;
      // Remembers what this press gave so that the release reports the same. Enter pressed plain
      // gives 25 and its release gives 25, even if Shift has gone down in between.
      row[kKeyColumnPlain] = command;
    } else {
      command = row[kKeyColumnPlain];
      if (gInput.heldKeys > 0) --gInput.heldKeys;
    }
  }
  if (RunMode() == 2) return command;
  if (command == kPrefixCommand) {
    gInput.prefixCountdown = kPrefixReads;
    return command;
  }
  // While the prefix lasts, the number row stands in for the function keys: 105 becomes 105 - 103
  // + 72 = 74, the plain command of scan 0x3D, and 115 becomes 86, its Shift command. A translated
  // command leaves the countdown running; one that has no translation ends it and passes through
  // unchanged.
  if (gInput.prefixCountdown > 0) {
    if (command == 0) {
      --gInput.prefixCountdown;
      return 0;
    }
    if (command == 13) return 83;
    if (command == 20) return 82;
    if (command == 21) return 94;
    if (command >= 103 && command <= 112) return uint8_t(command - 103 + 72);
    if (command >= 113 && command <= 122) return uint8_t(command - 113 + 84);
    if (command == 123) return 95;
    gInput.prefixCountdown = 0;
  }
  return command;
}

// Describes the key last returned by ReadNextKey, whether pressed or released, so it must be
// called before the next key is read.
uint8_t ReadKeyChar() {
  const uint8_t scan = gInput.lastScan;
  if (scan >= 64) return 0;
  return uint8_t(gInput.shiftLatched ? kShiftedChars[scan] : kPlainChars[scan]);
}

void QueueSyntheticKey(uint8_t scan, bool pressed) {
  // Dropped while suspended or with at most one place left in the buffer; the caller is not told.
  if (gInput.suspended || gInput.count >= kKeyEventBufferSize - 1) return;
  gInput.buffer[gInput.count++] = KeyRecord{scan, uint8_t(pressed ? 0x80 : 0)};
}

// Maps the lever to 60..100 percent: -100 gives 60, 0 gives 4000 / 170 + 60 = 83, and 70 gives
// 100. Below -100 the result is 60 or 0, depending on airborne.
int32_t ThrottleTarget(int32_t t, bool airborne) {
  if (t >= 70) return 100;
  if (t >= -100) return std::clamp(((5 * t + 500) * 8) / 170 + 60, 0, 100);
  return airborne ? 60 : 0;
}

int32_t RudderTarget(int32_t r) {
  // Integer division cuts towards zero in steps of 728, which makes a dead zone in the middle: r =
  // 15 gives 725 and so 0, while r = 16 gives 773 and so 728. The limit of 5824 is eight steps.
  const int32_t q = ((r * 6188) / 128 / 728) * 728;
  return std::clamp(q, -5824, 5824);
}

uint8_t JoystickThrottleCommand() {
  if (!gInput.joystick || !gInput.caps.hasSlider) return 0;
  const int32_t t = -SliderValue();
  // Small jitter of the lever is ignored, but only between sequences; one that has begun must go
  // on to its closing command with the lever at rest.
  if (gInput.throttleSequence == 0 && std::abs(t - gInput.lastThrottle) < 6) return 0;
  gInput.lastThrottle = t;
  PlayerControls aircraft{};
  if (!gFlightInputCalls.playerControls || !gFlightInputCalls.playerControls(&aircraft)) return 0;
  const int32_t T = aircraft.throttle, A = aircraft.afterburner;
  // From 110 up the goal stays 10 above the present afterburner value until that reaches 60; below
  // 110 the goal is 0.
  const int32_t a = t >= 110 ? (A < 60 ? A + 10 : A) : 0;
  const int32_t p = ThrottleTarget(t, (aircraft.aircraftFlags & 0x2) != 0);
  switch (gInput.throttleSequence) {
    // 11 and 12 are hold commands, so they are sent twice like a press and a release: once to
    // begin, then nothing until the throttle has reached the target, then once more to end. With T
    // = 70 and p = 80, 11 is sent now and again when T is at least 80.
    case 11:
      if (p > T) return 0;
      gInput.throttleSequence = a > A ? 13 : 0;
      return 11;
    case 12:
      if (T > p) return 0;
      gInput.throttleSequence = 0;
      return 12;
    default:
      break;
  }
  if (T < p) {
    gInput.throttleSequence = 11;
    return 11;
  }
  if (p < T) {
    gInput.throttleSequence = 12;
    return 12;
  }
  if (a < A && a < 10) {
    // The throttle is already at its target here, so the next call that gets this far sends the
    // closing 11 at once unless the target has risen.
    gInput.throttleSequence = 11;
    return 11;
  }
  if (A < a) {
    gInput.throttleSequence = 13;
    return 13;
  }
  gInput.throttleSequence = 0;
  return 0;
}

uint8_t JoystickRudderCommand() {
  if (!gInput.joystick || !gInput.caps.hasTwist) return 0;
  PlayerControls aircraft{};
  if (!gFlightInputCalls.playerControls || !gFlightInputCalls.playerControls(&aircraft)) return 0;
  const int32_t q = RudderTarget(TwistValue());
  const int32_t c = aircraft.rudder;
  // With either flag set, the matching command is repeated only once the rudder has reached or
  // passed the target; until then nothing is sent. With neither flag set, the comparisons below
  // choose the direction.
  if (aircraft.stateFlags & 0x800) return c <= q ? 5 : 0;
  if (aircraft.stateFlags & 0x1000) return q <= c ? 7 : 0;
  if (c < q) return 7;
  if (q < c) return 5;
  return 0;
}

// Keys are read before the stick, because the stick readers act on frame->command. Returns true
// for commands above 102.
bool ReadControlFrame(ControlFrame* frame) {
  if (frame == nullptr) return false;
  frame->command = ReadKeyCommand();
  const int32_t runMode = RunMode();
  if (runMode == 2) {
    // The signed difference of the unsigned counters keeps the comparison right when the step
    // counter wraps around. Closing fails while a key is held and is tried again next frame.
    if (gInput.chatOpen && int32_t(SimStep() - gInput.chatClosingStep) > 0) CloseChatLine();
    if (gInput.chatOpen) {
      if (frame->command != 0) {
        // Only keys with a command for the modifiers held reach the line: feeding stops at the
        // first read without one.
        uint8_t command = frame->command;
        while (command != 0) {
          ChatLineKey(ReadKeyChar());
          command = ReadKeyCommand();
        }
        frame->command = 0;
      }
    } else if (frame->command == kPrefixCommand) {
      if (gInput.heldKeys > 0) {
        // The line can't be opened with a hold key down, as its release would then arrive as chat
        // input; the command is swallowed.
        frame->command = 0;
      } else {
        OpenChatLine();
      }
    }
  }
  if (InputMode() == 0) {
    ReadKeyboardMouseFrame(frame);
  } else {
    ReadJoystickFrame(frame);
  }
  const int32_t exitCode = gFlightInputCalls.exitCode ? gFlightInputCalls.exitCode() : 0;
  // Replaces whatever the keys or the joystick gave, after the input state has been brought up to
  // date as usual.
  if (exitCode != 0 && runMode != 1) frame->command = kControlCommandEndOfFlight;
  return frame->command > 102;
}

void PumpFlightMessages() {
  PumpRawInput();
  // The window's handling of an event may pump again (suspend and resume release and restart
  // the input): the outer pass goes on with the events left.
  if (gPumping) return;
  gPumping = true;
  while (!gWindowEvents.empty()) {
    const host::Event e = gWindowEvents.front();
    // Copied and removed before it is handled, since the handler may pump again and add events to
    // this queue.
    gWindowEvents.pop_front();
    HandleWindowEvent(e);
  }
  gPumping = false;
}

void DrainMessageQueue() { PumpFlightMessages(); }

void SetInputSuspendedAndPump(bool suspended) {
  DrainMessageQueue();
  // Set between two pumps: events already waiting are handled under the old state, those that
  // arrive afterwards under the new one.
  gInput.suspended = suspended;
  DrainMessageQueue();
}

int32_t GetHeldKeyCount() { return gInput.heldKeys; }

bool IsAltHeld() { return AltHeld(); }

bool IsFlightAltHeld() { return AltHeld(); }

bool IsChatLineOpen() { return gInput.chatOpen; }

// Points into the live input state, so the text changes as the player types and is emptied when
// the line closes.
const char* GetChatLine() { return gInput.chat; }

int8_t GetStickX() { return gInput.stickX; }
int8_t GetStickY() { return gInput.stickY; }
uint16_t GetKeypadStickFlags() { return gInput.keypadFlags; }
