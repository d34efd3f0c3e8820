/*
 * Keeps the shell's screens in a table of numbered slots and opens, closes, repaints and ticks
 * them. CreateScreens has a callback fill the table and opens the main menu; TickScreens then
 * passes on keys and idle time, and DestroyScreens deletes the screens and saves the settings.
 * Keys, mouse movement and button changes push back a shared deadline, and once it passes the
 * credits or the demo are started through callbacks. Each screen owns a control pane and the
 * buttons added to it.
 */
#include "platform/screen_manager.h"

#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/mac_paths.h"
#include "platform/movies.h"
#include "platform/settings_file.h"
#include "platform/widgets.h"

// Slot 0 stays null, which lets ScreenSlotOf return 0 for a screen that is not in the table.
ScreenBase* gScreens[kScreenSlots] = {};
ScreenManagerCalls gScreenManagerCalls;
void (*gScreenObserver)(int32_t slot, bool open) = nullptr;

namespace {

// The last mouse position and button state seen, so that a tick can tell a change from a mouse at
// rest.
struct AttractState {
  bool started = false;
  uint32_t deadline = 0;
  MousePoint mouse{0, 0};
  bool button = false;
};
AttractState gAttract;

bool ValidSlot(int32_t n) { return n >= 1 && n < kScreenSlots; }

void ExtendDeadline() { gAttract.deadline = GetTicks() + kIdleDeadlineTicks; }

// A screen outside the table has no number to report and is passed over.
void TellObserver(const ScreenBase* screen, bool open) {
  if (gScreenObserver == nullptr) return;
  const int32_t slot = ScreenSlotOf(screen);
  if (slot != 0) gScreenObserver(slot, open);
}

}  // namespace

ScreenBase::ScreenBase() { pane = NewControlPane(this); }

// The pane may refer to these same buttons, so it goes before them.
ScreenBase::~ScreenBase() {
  DeleteControlPane(pane);
  for (int32_t i = 0; i < controlCount; ++i) DeletePictureButton(controls[i]);
}

void ScreenBase::Open() {
  if (autoActivatePane) ActivateScreenPane();
  isOpen = 1;
  // A click that opened the screen is not a click on it.
  mouseHeld = IsMouseButtonDown() ? 1 : 0;
  // Told last, so the observer already finds the screen marked open.
  TellObserver(this, true);
}

void ScreenBase::Close() {
  DeactivatePane(pane);
  isOpen = 0;
  TellObserver(this, false);
}

void ScreenBase::HandleControl(uint32_t) {}
bool ScreenBase::HandleEvent(KeyEvent) { return false; }

void ScreenBase::Idle() {
  if (mouseHeld && !IsMouseButtonDown()) mouseHeld = 0;
}

void ScreenBase::Redraw() {}
void ScreenBase::CommitEdits() {}

// A null button or one beyond the limit is ignored, and the screen's destructor will not delete
// it.
void ScreenBase::AddScreenControl(PictureButton* button) {
  if (button == nullptr || controlCount >= kMaxScreenControls) return;
  controls[controlCount++] = button;
}

PictureButton* ScreenBase::FindScreenControl(uint32_t id) const {
  for (int32_t i = 0; i < controlCount; ++i) {
    if (controls[i]->id == id) return controls[i];
  }
  return nullptr;
}

void ScreenBase::RegisterScreenControls() {
  for (int32_t i = 0; i < controlCount; ++i) PaneAddButton(controls[i], pane);
}

void ScreenBase::ActivateScreenPane() { ActivatePane(pane); }

void CreateScreens() {
  UpdateShellPorts();
  SetDrawPort(&gCentredPort);
  // Only clears the pointers; screens from an earlier call must have gone through DestroyScreens
  // first.
  for (ScreenBase*& slot : gScreens) slot = nullptr;
  if (gScreenManagerCalls.createScreenObjects != nullptr) {
    gScreenManagerCalls.createScreenObjects(gScreens);
  }
  // The callback received the whole array, so slot 0 is cleared again in case it was filled.
  gScreens[0] = nullptr;
  FlushKeyEvents();
  HideMouseCursor();
  // Movies play only when the settings file is missing, and cutting the logo short skips the intro
  // as well.
  if (gSettingsFileMissing && gScreenManagerCalls.playLogoMovie != nullptr) {
    const bool cutShort = gScreenManagerCalls.playLogoMovie();
    if (!cutShort && gScreenManagerCalls.playIntroMovie != nullptr) {
      gScreenManagerCalls.playIntroMovie();
    }
  }
  ShowMouseCursor();
  OpenScreen(kMainMenuSlot);
}

void DestroyScreens() {
  ShowMouseCursor();
  CloseMovie();
  for (ScreenBase*& slot : gScreens) {
    delete slot;
    slot = nullptr;
  }
  // Saved after the screens' destructors have run, so settings changed there are included.
  SaveSettings();
}

void ResetAttractLoop() {
  gAttract.started = true;
  ExtendDeadline();
  gAttract.mouse = GetMousePosition();
  gAttract.button = IsMouseButtonDown();
}

void TickScreens() {
  // Without this the deadline would still be 0 on the first tick and could count as passed.
  if (!gAttract.started) ResetAttractLoop();
  if (IsQuitRequested()) return;
  PollControls();

  KeyEvent event;
  // Takes at most one key per tick. Open screens are asked in slot order until one accepts it; the
  // deadline moves even if none does.
  if (TakeKeyEvent(&event)) {
    for (ScreenBase* screen : gScreens) {
      if (screen != nullptr && screen->IsScreenOpen() && screen->HandleEvent(event)) break;
    }
    ExtendDeadline();
  }
  // Asked again because a key handler may just have requested the quit.
  if (!IsQuitRequested()) {
    for (ScreenBase* screen : gScreens) {
      if (screen != nullptr && screen->IsScreenOpen() && screen->ScreenWantsIdle()) screen->Idle();
    }
  }

  const MousePoint mouse = GetMousePosition();
  if (mouse.x != gAttract.mouse.x || mouse.y != gAttract.mouse.y) {
    gAttract.mouse = mouse;
    ExtendDeadline();
  }
  const bool button = IsMouseButtonDown();
  if (button != gAttract.button) {
    gAttract.button = button;
    ExtendDeadline();
  }
  // The signed difference survives a wrap of the tick counter: at 0xFFFFFFF0 with a deadline of
  // 0x10 it is -32, so there is still time.
  if (int32_t(GetTicks() - gAttract.deadline) <= 0) return;

  ScreenBase* credits = gScreens[kCreditsSlot];
  if (credits != nullptr && credits->IsScreenOpen()) {
    CloseAllScreens();
    // A missing demo callback counts as a demo flown, so the credits still follow.
    const bool flown = gScreenManagerCalls.playIdleDemo == nullptr || gScreenManagerCalls.playIdleDemo();
    if (flown && gScreenManagerCalls.showIdleCreditsScreen != nullptr) {
      gScreenManagerCalls.showIdleCreditsScreen();
    }
  } else if (FolderExists("Demo") && gScreenManagerCalls.showIdleCreditsScreen != nullptr) {
    gScreenManagerCalls.showIdleCreditsScreen();
  }
  // Set after the callbacks return, so time spent in them does not use up the next wait.
  ExtendDeadline();
}

void RepaintAllScreens() {
  SetDrawPort(&gScreenPort);
  FillPortWithColour(gColourBlack);
  // Closed screens are called too, and the screen port remains the current one afterwards.
  for (ScreenBase* screen : gScreens) {
    if (screen != nullptr) screen->Redraw();
  }
}

// An empty or invalid slot is ignored, as is a screen already open, so Open does not run twice.
void OpenScreen(int32_t n) {
  ScreenBase* screen = GetScreen(n);
  if (screen != nullptr && !screen->IsScreenOpen()) screen->Open();
}

void CloseScreen(int32_t n) {
  ScreenBase* screen = GetScreen(n);
  if (screen != nullptr && screen->IsScreenOpen()) screen->Close();
}

void CloseAllScreens() {
  for (ScreenBase* screen : gScreens) {
    if (screen != nullptr && screen->IsScreenOpen()) screen->Close();
  }
}

ScreenBase* GetScreen(int32_t n) { return ValidSlot(n) ? gScreens[n] : nullptr; }

int32_t ScreenSlotOf(const ScreenBase* screen) {
  if (screen == nullptr) return 0;
  for (int32_t n = 1; n < kScreenSlots; ++n) {
    if (gScreens[n] == screen) return n;
  }
  return 0;
}

void SetScreenReturnTarget(int32_t n, int32_t target) {
  // The cast gives null for an empty slot or another kind of screen, and nothing is set then.
  if (auto* screen = dynamic_cast<ShellScreen*>(GetScreen(n))) screen->returnTarget = target;
}

void SuspendShellFlight() {
  if (gAppFrameCalls.suspendFlight != nullptr) gAppFrameCalls.suspendFlight();
}

void ResumeShellFlight() {
  if (gAppFrameCalls.resumeFlight != nullptr) gAppFrameCalls.resumeFlight();
}
