// SDL scan codes (USB HID usage ids, a key's position) to virtual-key codes and DirectInput
// scan codes, for a US keyboard.
#include "host/keys.h"

#include <SDL2/SDL_scancode.h>

#include <array>

namespace host {
namespace {

// Answers a key lookup with one array read, so the cost is the same for each key. The rows pair a
// key with its two codes, BuildTable spreads them into an array indexed by SDL scan code while
// compiling, and MapScancode checks the range and reads that array. Nothing here changes at run
// time, so no set-up call is needed and lookups share no mutable state. To support another key,
// add a row; the rest follows from it.
struct Row {
  // Becomes the index into the table, so it must lie below SDL_NUM_SCANCODES; a row outside that
  // range would stop the build, because the table is filled in a constant expression.
  SDL_Scancode sdl;
  // Sums such as kVkF1 + 11 = 0x7B are computed as int and narrowed here, which the braces allow
  // only for constants that fit 16 bits.
  uint16_t vk;
  uint16_t scan;
};

// Row order does not affect lookups, but if a scan code were listed twice the later row would win.
// Virtual keys may repeat: both Enter keys give kVkReturn, and only the scan codes 0x1C and 0x9C
// tell them apart. Several extended keys use the code of a related key plus 0x80, for example left
// Ctrl 0x1D and right Ctrl 0x9D, or keypad 7 0x47 and Home 0xC7.
constexpr Row kRows[] = {
    // Letters: virtual keys are the ASCII capitals; DirectInput codes follow the rows of keys.
    {SDL_SCANCODE_A, 'A', 0x1E}, {SDL_SCANCODE_B, 'B', 0x30}, {SDL_SCANCODE_C, 'C', 0x2E},
    {SDL_SCANCODE_D, 'D', 0x20}, {SDL_SCANCODE_E, 'E', 0x12}, {SDL_SCANCODE_F, 'F', 0x21},
    {SDL_SCANCODE_G, 'G', 0x22}, {SDL_SCANCODE_H, 'H', 0x23}, {SDL_SCANCODE_I, 'I', 0x17},
    {SDL_SCANCODE_J, 'J', 0x24}, {SDL_SCANCODE_K, 'K', 0x25}, {SDL_SCANCODE_L, 'L', 0x26},
    {SDL_SCANCODE_M, 'M', 0x32}, {SDL_SCANCODE_N, 'N', 0x31}, {SDL_SCANCODE_O, 'O', 0x18},
    {SDL_SCANCODE_P, 'P', 0x19}, {SDL_SCANCODE_Q, 'Q', 0x10}, {SDL_SCANCODE_R, 'R', 0x13},
    {SDL_SCANCODE_S, 'S', 0x1F}, {SDL_SCANCODE_T, 'T', 0x14}, {SDL_SCANCODE_U, 'U', 0x16},
    {SDL_SCANCODE_V, 'V', 0x2F}, {SDL_SCANCODE_W, 'W', 0x11}, {SDL_SCANCODE_X, 'X', 0x2D},
    {SDL_SCANCODE_Y, 'Y', 0x15}, {SDL_SCANCODE_Z, 'Z', 0x2C},

    // The digit row.
    {SDL_SCANCODE_1, '1', 0x02}, {SDL_SCANCODE_2, '2', 0x03}, {SDL_SCANCODE_3, '3', 0x04},
    {SDL_SCANCODE_4, '4', 0x05}, {SDL_SCANCODE_5, '5', 0x06}, {SDL_SCANCODE_6, '6', 0x07},
    {SDL_SCANCODE_7, '7', 0x08}, {SDL_SCANCODE_8, '8', 0x09}, {SDL_SCANCODE_9, '9', 0x0A},
    {SDL_SCANCODE_0, '0', 0x0B},

    {SDL_SCANCODE_RETURN, kVkReturn, 0x1C},
    {SDL_SCANCODE_ESCAPE, kVkEscape, 0x01},
    {SDL_SCANCODE_BACKSPACE, kVkBack, 0x0E},
    {SDL_SCANCODE_TAB, kVkTab, 0x0F},
    {SDL_SCANCODE_SPACE, kVkSpace, 0x39},

    // Punctuation.
    {SDL_SCANCODE_MINUS, kVkOemMinus, 0x0C},
    {SDL_SCANCODE_EQUALS, kVkOemPlus, 0x0D},
    {SDL_SCANCODE_LEFTBRACKET, kVkOemLBracket, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, kVkOemRBracket, 0x1B},
    {SDL_SCANCODE_BACKSLASH, kVkOemBackslash, 0x2B},
    // The ISO key left of Enter sits where the US backslash does and reports the same code.
    {SDL_SCANCODE_NONUSHASH, kVkOemBackslash, 0x2B},
    {SDL_SCANCODE_SEMICOLON, kVkOemSemicolon, 0x27},
    {SDL_SCANCODE_APOSTROPHE, kVkOemQuote, 0x28},
    {SDL_SCANCODE_GRAVE, kVkOemGrave, 0x29},
    {SDL_SCANCODE_COMMA, kVkOemComma, 0x33},
    {SDL_SCANCODE_PERIOD, kVkOemPeriod, 0x34},
    {SDL_SCANCODE_SLASH, kVkOemSlash, 0x35},
    {SDL_SCANCODE_NONUSBACKSLASH, kVkOem102, 0x56},

    {SDL_SCANCODE_CAPSLOCK, kVkCapital, 0x3A},

    // Function keys: F11 and F12 came later to the keyboard and sit apart from F1-F10.
    {SDL_SCANCODE_F1, kVkF1 + 0, 0x3B}, {SDL_SCANCODE_F2, kVkF1 + 1, 0x3C},
    {SDL_SCANCODE_F3, kVkF1 + 2, 0x3D}, {SDL_SCANCODE_F4, kVkF1 + 3, 0x3E},
    {SDL_SCANCODE_F5, kVkF1 + 4, 0x3F}, {SDL_SCANCODE_F6, kVkF1 + 5, 0x40},
    {SDL_SCANCODE_F7, kVkF1 + 6, 0x41}, {SDL_SCANCODE_F8, kVkF1 + 7, 0x42},
    {SDL_SCANCODE_F9, kVkF1 + 8, 0x43}, {SDL_SCANCODE_F10, kVkF1 + 9, 0x44},
    {SDL_SCANCODE_F11, kVkF1 + 10, 0x57}, {SDL_SCANCODE_F12, kVkF1 + 11, 0x58},

    {SDL_SCANCODE_PRINTSCREEN, kVkSnapshot, 0xB7},
    {SDL_SCANCODE_SCROLLLOCK, kVkScroll, 0x46},
    {SDL_SCANCODE_PAUSE, kVkPause, 0xC5},

    // The editing and cursor blocks (extended keys).
    {SDL_SCANCODE_INSERT, kVkInsert, 0xD2},
    {SDL_SCANCODE_DELETE, kVkDelete, 0xD3},
    {SDL_SCANCODE_HOME, kVkHome, 0xC7},
    {SDL_SCANCODE_END, kVkEnd, 0xCF},
    {SDL_SCANCODE_PAGEUP, kVkPrior, 0xC9},
    {SDL_SCANCODE_PAGEDOWN, kVkNext, 0xD1},
    {SDL_SCANCODE_UP, kVkUp, 0xC8},
    {SDL_SCANCODE_DOWN, kVkDown, 0xD0},
    {SDL_SCANCODE_LEFT, kVkLeft, 0xCB},
    {SDL_SCANCODE_RIGHT, kVkRight, 0xCD},

    // The numeric pad.
    {SDL_SCANCODE_NUMLOCKCLEAR, kVkNumLock, 0x45},
    {SDL_SCANCODE_KP_DIVIDE, kVkDivide, 0xB5},
    {SDL_SCANCODE_KP_MULTIPLY, kVkMultiply, 0x37},
    {SDL_SCANCODE_KP_MINUS, kVkSubtract, 0x4A},
    {SDL_SCANCODE_KP_PLUS, kVkAdd, 0x4E},
    {SDL_SCANCODE_KP_ENTER, kVkReturn, 0x9C},
    {SDL_SCANCODE_KP_1, kVkNumpad0 + 1, 0x4F}, {SDL_SCANCODE_KP_2, kVkNumpad0 + 2, 0x50},
    {SDL_SCANCODE_KP_3, kVkNumpad0 + 3, 0x51}, {SDL_SCANCODE_KP_4, kVkNumpad0 + 4, 0x4B},
    {SDL_SCANCODE_KP_5, kVkNumpad0 + 5, 0x4C}, {SDL_SCANCODE_KP_6, kVkNumpad0 + 6, 0x4D},
    {SDL_SCANCODE_KP_7, kVkNumpad0 + 7, 0x47}, {SDL_SCANCODE_KP_8, kVkNumpad0 + 8, 0x48},
    {SDL_SCANCODE_KP_9, kVkNumpad0 + 9, 0x49}, {SDL_SCANCODE_KP_0, kVkNumpad0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, kVkDecimal, 0x53},

    {SDL_SCANCODE_APPLICATION, kVkApps, 0xDD},

    // Modifiers: one virtual key for both sides, a scan code for each.
    {SDL_SCANCODE_LSHIFT, kVkShift, 0x2A},
    {SDL_SCANCODE_RSHIFT, kVkShift, 0x36},
    {SDL_SCANCODE_LCTRL, kVkControl, 0x1D},
    {SDL_SCANCODE_RCTRL, kVkControl, 0x9D},
    {SDL_SCANCODE_LALT, kVkMenu, 0x38},
    {SDL_SCANCODE_RALT, kVkMenu, 0xB8},
    {SDL_SCANCODE_LGUI, kVkLWin, 0xDB},
    {SDL_SCANCODE_RGUI, kVkRWin, 0xDC},
};

constexpr std::array<KeyCodes, SDL_NUM_SCANCODES> BuildTable() {
  // The empty braces zero each entry, which is what makes a scan code without a row read as {0,
  // 0}.
  std::array<KeyCodes, SDL_NUM_SCANCODES> table{};
  // The Escape row, for example, lands at index 41 as {0x1B, 0x01}.
  for (const Row& row : kRows) table[row.sdl] = KeyCodes{row.vk, row.scan};
  return table;
}

// Being constexpr, it is complete before any code runs, so even the constructors of static objects
// may call MapScancode.
constexpr std::array<KeyCodes, SDL_NUM_SCANCODES> kTable = BuildTable();

}  // namespace

KeyCodes MapScancode(int sdlScancode) {
  // The test is made on the signed value, before the cast below: a negative code cast to size_t
  // would become a huge index. SDL_NUM_SCANCODES itself is refused too, as the last valid index is
  // one less.
  if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return KeyCodes{0, 0};
  // Keypad Enter, scan code 88, gives {0x0D, 0x9C} here.
  return kTable[static_cast<size_t>(sdlScancode)];
}

}  // namespace host
