/*
 * Turns host events into flag changes, queued keys and repaints, and starts up and tears down the
 * shell around them. PumpOneMessage fetches an event and hands it to HandleWindowEvent, which lets
 * the edit fields have it first while the shell runs. Closing the window only raises a flag that
 * loops can ask for; the teardown itself runs through QuitFromOutside and ShutdownShell. Centring,
 * the display mode and the tracking of size changes all rest on the logical size from
 * GetScreenSize.
 */
#include "platform/app_frame.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/keys.h"
#include "host/message_box.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/edit_field.h"
#include "platform/fixed_math.h"
#include "platform/key_events.h"
#include "platform/mac_paths.h"
#include "platform/movies.h"
#include "platform/screen_manager.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"

uint8_t gInShell = 1;
uint8_t gAppActive = 1;
uint8_t gQuitRequested = 0;
AppFrameCalls gAppFrameCalls;

namespace {

// How long the pump waits for an event while the application is active: short enough for the
// shell's tick-paced effects, long enough not to spin a core.
constexpr uint32_t kActivePumpWaitMs = 5;

// Stays raised until QuitFromOutside lowers it, so waits that ask IsCloseRequested keep ending
// early until the close is acted on.
bool gCloseRequested = false;
// True from the switch to 640 x 480 until the restore; the saved size counts only while this is
// true.
bool gDesktopModeSaved = false;
int32_t gSavedWidth = 0, gSavedHeight = 0;
int32_t gTrackedWidth = 0, gTrackedHeight = 0;

}  // namespace

void TellPlayer(const char* caption, const std::string& text) {
  // The line goes out first because the box then holds up the program until it is closed.
  std::fprintf(stderr, "veska: %s\n", text.c_str());
  host::ShowMessageBoxOnly(caption, text.c_str());
}

bool IsAppActive() { return gAppActive != 0; }
bool IsQuitRequested() { return gQuitRequested != 0; }
bool IsCloseRequested() { return gCloseRequested; }

void HandleWindowEvent(const host::Event& event) {
  // A focused edit field takes the keys and typed text; a click in a field is the field's.
  if (gInShell && EditFieldsTakeEvent(event)) return;
  switch (event.type) {
    case host::EventType::CloseRequested:
      gCloseRequested = true;
      break;
    case host::EventType::FocusGained:
    case host::EventType::FocusLost: {
      const bool active = event.type == host::EventType::FocusGained;
      gAppActive = active ? 1 : 0;
      // In the shell a focus change only sets gAppActive, which also chooses the wait in
      // PumpOneMessage.
      if (!gInShell) {
        void (*call)() = active ? gAppFrameCalls.resumeFlight : gAppFrameCalls.suspendFlight;
        if (call != nullptr) call();
      }
      break;
    }
    case host::EventType::Exposed:
      // A flight with the cursor hidden draws its own picture; otherwise every screen redraws.
      if (gInShell || !IsMouseCursorHidden()) RepaintFromBackBuffer(nullptr);
      break;
    case host::EventType::KeyDown: {
      const uint16_t vk = event.key.vk;
      // Holding Escape or Shift counts as one press; other keys queue their repeats too.
      if (event.key.repeat && (vk == host::kVkEscape || vk == host::kVkShift)) break;
      if (gInShell && vk != 0) QueueKeyEvent(vk, MakeKeyData(event.key.scan, event.key.repeat));
      break;
    }
    case host::EventType::MouseDown:
      if (event.mouse.button == host::kMouseLeft) ClearEditFieldFocusNote();
      break;
    default:
      break;
  }
}

int32_t PumpOneMessage() {
  host::Event event;
  bool got = host::PollEvent(&event);
  // Reached only when the queue is empty. For an inactive application the 0 means waiting until an
  // event comes, not returning at once.
  if (!got) got = host::WaitEvent(&event, IsAppActive() ? kActivePumpWaitMs : 0);
  if (got) HandleWindowEvent(event);
  // Runs even when the wait ended without an event, so the shell's windows do not depend on input.
  if (gInShell) ServiceShellWindows();
  return 0;
}

void DelayWithEvents(uint32_t ticks) {
  if (ticks == 0) return;
  const uint32_t until = GetTicks() + ticks;
  // The signed difference survives a wrap of the tick counter. From 0xFFFFFFF0 with 0x20 ticks,
  // until is 0x10; at 0xFFFFFFF8 the difference is -24 and the wait goes on, where a plain
  // comparison would end it.
  while (int32_t(GetTicks() - until) < 0 && !IsQuitRequested() && !IsCloseRequested()) {
    PumpOneMessage();
  }
}

void GetScreenSize(int32_t* width, int32_t* height) {
  int w = 0, h = 0;
  host::GetLogicalSize(&w, &h);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
}

CentredArea GetCentredArea() {
  int32_t w = 0, h = 0;
  GetScreenSize(&w, &h);
  // A 1024 x 768 screen gives (192, 144); a screen smaller than the area gives negative corners.
  return CentredArea{(w - 640) / 2, (h - 480) / 2};
}

void ClearScreenToBlack() {
  SetDrawPort(&gScreenPort);
  FillPortWithColour(gColourBlack);
}

void SwitchDisplayTo640x480() {
  // A second switch would record 640 x 480 as the desktop size and lose the real one.
  if (gDesktopModeSaved) return;
  GetScreenSize(&gSavedWidth, &gSavedHeight);
  gDesktopModeSaved = true;
  if (gSavedWidth != 640 || gSavedHeight != 480) host::SetLogicalSize(640, 480);
}

void RestoreDesktopDisplayMode() {
  if (!gDesktopModeSaved) return;
  gDesktopModeSaved = false;
  int32_t w = 0, h = 0;
  GetScreenSize(&w, &h);
  if ((w != gSavedWidth || h != gSavedHeight) && gSavedWidth > 0 && gSavedHeight > 0) {
    host::SetLogicalSize(gSavedWidth, gSavedHeight);
  }
}

void PrepareShellForFlight() { StopWaveSound(); }

void RestoreShellAfterFlight() {
  CreateDataFolder("Replays");
  ResetAttractLoop();
}

void TrackDisplayChanges() {
  int32_t w = 0, h = 0;
  GetScreenSize(&w, &h);
  // No size recorded yet: take the current one as the baseline and move nothing. InitShell
  // normally fills it in beforehand.
  if (gTrackedWidth == 0 && gTrackedHeight == 0) {
    gTrackedWidth = w;
    gTrackedHeight = h;
    return;
  }
  if (w == gTrackedWidth && h == gTrackedHeight) return;
  // A centred area moves by half the growth: from 640 x 480 to 1024 x 768 the shift is (192, 144),
  // the same as the change in GetCentredArea.
  const int32_t dx = (w - gTrackedWidth) / 2;
  const int32_t dy = (h - gTrackedHeight) / 2;
  gTrackedWidth = w;
  gTrackedHeight = h;
  // The repaint comes last, once the ports, fields and movie window have their new places.
  UpdateShellPorts();
  MoveAllEditFields(dx, dy);
  ShiftMovieWindow(dx, dy);
  RepaintFromBackBuffer(nullptr);
}

bool IsTypableChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ') {
    return true;
  }
  // strchr also finds the terminating NUL, so 0 has to be ruled out first. The list holds none of
  // the characters that IsForbiddenFileNameChar rejects.
  return u != 0 && std::strchr("`~!@#$%^&()-_=+{}[];',.", u) != nullptr;
}

bool IsForbiddenFileNameChar(char c) {
  return c != 0 && std::strchr("\\/:*?\"<>|", c) != nullptr;
}

bool IsJapaneseCodePage() { return false; }

// False for every byte as long as IsJapaneseCodePage answers false, so text is then taken one byte
// at a time.
bool IsShiftJisLeadByte(uint8_t b) {
  return IsJapaneseCodePage() && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
}

// Setting the lowest bit keeps the seed from being 0; 1000 and 1001 milliseconds both seed with
// 1001.
void SeedLibraryRandom() { LibrarySeedRandom(uint32_t(host::Milliseconds()) | 1u); }

int32_t LibraryRandomBetween(int32_t lo, int32_t hi) { return LibraryRandomInRange(0, lo, hi); }

void InitShell() {
  UpdateShellPorts();
  ClearScreenToBlack();
  CreateBackBuffer();
  // Sets the baseline, so the first TrackDisplayChanges reacts only to changes made after
  // start-up.
  GetScreenSize(&gTrackedWidth, &gTrackedHeight);
  SeedLibraryRandom();
  CreateDataFolder("Missions");
}

// The window goes last, after the steps that set its size and draw to it. The display call does
// nothing if no mode was kept.
void ShutdownShell() {
  RestoreDesktopDisplayMode();
  gQuitRequested = 1;
  ClearScreenToBlack();
  DeleteBackBuffer();
  DestroyScreens();
  FreeAllEditFields();
  DeleteCachedFonts();
  DeleteShellPalettes();
  host::CloseWindow();
}

void QuitFromOutside() {
  // Lowered first, so code that runs while the screens close no longer sees a pending close.
  gCloseRequested = false;
  CloseAllScreens();
  ShutdownShell();
}
