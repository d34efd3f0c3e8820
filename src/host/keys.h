// Key codes of the host layer.
//
// Every key event carries two codes for one physical key, taken from its position on a US
// keyboard (not from the layout the desktop has set):
// - a Windows virtual-key code, which the shell and the editor compare against (the numeric
//   pad gives 96-111 whatever the Num Lock state; both Shift keys give 16, both Ctrl keys 17 and
//   both Alt keys 18);
// - a DirectInput scan code, which the flight's key table is indexed by (the keys of the
//   extended block have bit 0x80 set: keypad Enter 0x9C, right Ctrl 0x9D, the arrows 0xC8...).
// The names below are for the code that compares virtual keys; the back ends map keys with
// MapScancode.
#pragma once

#include <cstdint>

namespace host {

// Windows virtual-key codes. Letters and digits are their upper-case ASCII codes ('A', '0').
enum : uint16_t {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkClear = 0x0C,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,  // Alt
  kVkPause = 0x13,
  kVkCapital = 0x14,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,  // Page Up
  kVkNext = 0x22,   // Page Down
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkSnapshot = 0x2C,  // Print Screen
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkLWin = 0x5B,
  kVkRWin = 0x5C,
  kVkApps = 0x5D,
  kVkNumpad0 = 0x60,  // ... kVkNumpad9 = 0x69
  kVkMultiply = 0x6A,
  kVkAdd = 0x6B,
  kVkSubtract = 0x6D,
  kVkDecimal = 0x6E,
  kVkDivide = 0x6F,
  kVkF1 = 0x70,  // ... kVkF12 = 0x7B
  kVkNumLock = 0x90,
  kVkScroll = 0x91,
  kVkOemSemicolon = 0xBA,  // ; :
  kVkOemPlus = 0xBB,       // = +
  kVkOemComma = 0xBC,      // , <
  kVkOemMinus = 0xBD,      // - _
  kVkOemPeriod = 0xBE,     // . >
  kVkOemSlash = 0xBF,      // / ?
  kVkOemGrave = 0xC0,      // ` ~
  kVkOemLBracket = 0xDB,   // [ {
  kVkOemBackslash = 0xDC,  // \ |
  kVkOemRBracket = 0xDD,   // ] }
  kVkOemQuote = 0xDE,      // ' "
  kVkOem102 = 0xE2,        // the extra key beside left Shift on ISO keyboards
};

struct KeyCodes {
  uint16_t vk;    // 0 when the key has no virtual-key code here
  uint16_t scan;  // 0 when the key has no DirectInput scan code here
};

// The codes of a key given by its SDL scan code (a USB HID keyboard usage id: 4 is A, 41
// Escape, 88 keypad Enter, 224 left Ctrl...). Keys the game does not know give {0, 0}.
// Called by the SDL back end for every key event it takes.
KeyCodes MapScancode(int sdlScancode);

}  // namespace host
