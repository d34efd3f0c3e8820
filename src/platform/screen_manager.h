// Screens and the screen manager. Every full-screen menu of the shell, every screen of the
// mission editor and every editor command panel is a ScreenBase, created once at start into a
// table of 48 slots and kept until shut-down; screens open and close each other by slot number,
// and several may be open at once (a frame screen and the sub-screen it hosts).
//
// Each main-loop pass (TickScreens) polls the active buttons, offers one queued key event to the
// open screens in slot order until one takes it, gives idle calls to the screens that want them
// and, after 60 seconds without keys or mouse, runs the attract loop (credits, then a
// demonstration flight).
#pragma once

#include <cstdint>

#include "platform/key_events.h"

struct ControlPane;
struct PictureButton;

constexpr int32_t kScreenSlots = 48;
constexpr int32_t kMaxScreenControls = 40;
constexpr uint32_t kIdleDeadlineTicks = 3600;  // 60 seconds

// The slots of the table and the screens they hold.
enum : int32_t {
  kShellFrameSlot = 1,
  kTrainingSlot = 2,
  kFirstLessonClipsSlot = 3,  // lessons 0..5 in slots 3..8
  kMoviePlayerSlot = 9,
  kDebriefSlot = 10,
  kLoadoutSlot = 11,
  kPilotRecordSlot = 12,
  kPreferencesSlot = 13,
  kCreditsSlot = 14,
  kTheatreMapSlot = 15,
  kBriefingSlot = 16,
  kSingleMissionSlot = 17,
  kSaveReplaySlot = 18,
  kReplayLibrarySlot = 19,
  kMainMenuSlot = 20,
  kMissionEditorSlot = 21,  // the editor's screens and command panels in 21..46
  kSquadronChooserSlot = 47,
};

class ScreenBase {
 public:
  ScreenBase();
  virtual ~ScreenBase();
  ScreenBase(const ScreenBase&) = delete;
  ScreenBase& operator=(const ScreenBase&) = delete;

  virtual void Open();
  virtual void Close();
  virtual void HandleControl(uint32_t id);
  virtual bool HandleEvent(KeyEvent event);
  virtual void Idle();
  virtual void Redraw();
  virtual void CommitEdits();

  // Appends a button (owned by the screen from then on) unless it is null or 40 are held.
  void AddScreenControl(PictureButton* button);
  PictureButton* FindScreenControl(uint32_t id) const;
  void RegisterScreenControls();
  void SetScreenAutoPane(bool on) { autoActivatePane = on; }
  void ActivateScreenPane();
  bool IsScreenOpen() const { return isOpen != 0; }
  bool ScreenWantsIdle() const { return wantsIdle != 0; }

  ControlPane* pane = nullptr;
  uint8_t isOpen = 0;
  uint8_t wantsIdle = 0;
  PictureButton* controls[kMaxScreenControls] = {};
  int32_t controlCount = 0;
  uint8_t mouseHeld = 0;
  uint8_t autoActivatePane = 1;
};

// A screen of the shell: closing returns to another screen.
class ShellScreen : public ScreenBase {
 public:
  int32_t returnTarget = 0;
};

extern ScreenBase* gScreens[kScreenSlots];

void CreateScreens();
void DestroyScreens();
void TickScreens();
void RepaintAllScreens();
void OpenScreen(int32_t n);
void CloseScreen(int32_t n);
void CloseAllScreens();
ScreenBase* GetScreen(int32_t n);
void SetScreenReturnTarget(int32_t n, int32_t target);
void SuspendShellFlight();
void ResumeShellFlight();
// The shell's idle time starts again from now (the mouse as it is now). A flight, a replay or a
// modal box that ran inside a pass calls it as it ends: their time is not the shell's, and the
// screen they return to must not be taken for one left idle. Safe in the middle of a pass.
void ResetAttractLoop();
// The slot that holds `screen`; 0 when none does.
int32_t ScreenSlotOf(const ScreenBase* screen);
// Told of every screen of the table as it opens and closes (its slot); a scripted runner prints
// them. Null: no one is told.
extern void (*gScreenObserver)(int32_t slot, bool open);

// The parts of the game that fill and drive the table; each is installed by its module, and a
// null one does nothing (answers false or null).
struct ScreenManagerCalls {
  // Fills slots 1 to 47 with the shell's and the editor's screens.
  void (*createScreenObjects)(ScreenBase* slots[kScreenSlots]) = nullptr;
  // Start movies: true when the logo movie was cut short.
  bool (*playLogoMovie)() = nullptr;
  void (*playIntroMovie)() = nullptr;
  // The attract loop: a demonstration flight, then the credits again. False when the flight
  // could not start and its error report is on the screen: the credits stay away from it.
  bool (*playIdleDemo)() = nullptr;
  void (*showIdleCreditsScreen)() = nullptr;
};
extern ScreenManagerCalls gScreenManagerCalls;
