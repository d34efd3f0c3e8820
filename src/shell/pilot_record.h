// The pilot record (screen 12), the sub-screen the frame hosts after start-up: four notebook
// pages (dossier, kill tally, mission awards, top tours), the choice among the eight roster
// pilots, the pilot's name, callsign and notes, his portrait, and the reset of a pilot whose
// career is over. Also the built-in pilot table the name field looks names up in, and the
// selection outline of the display menus the settings share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/shell_screens.h"

struct EditField;

enum : uint32_t {
  kClearScoresButton = 1,
  kFirstPilotSlotButton = 2,  // slots 1..8 are buttons 2..9
};

enum : int32_t {
  kDossierPage = 0,
  kKillTallyPage = 1,
  kAwardsPage = 2,
  kTopToursPage = 3,
};

constexpr int32_t kPortraitX = 546, kPortraitY = 209;
constexpr int32_t kBuiltinPilotCount = 137;

class PilotRecordScreen : public ShellSubScreen {
 public:
  PilotRecordScreen();
  ~PilotRecordScreen() override;
  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  bool HandleEvent(KeyEvent event) override;
  void Idle() override;
  void Redraw() override;
  void CommitEdits() override;
  void OnSideButton(int32_t id) override;

  void DrawPage();
  void DrawPortrait();
  void EnterResetConfirm();
  bool InResetConfirm() const { return resetConfirm_ != 0; }
  int32_t Page() const { return page_; }
  EditField* NameField() const { return name_; }
  EditField* CallsignField() const { return callsign_; }
  EditField* NotesField() const { return notes_; }

 private:
  void SwitchPage(int32_t page, bool commit);
  void SetPageControls();
  void FillFields();
  void ChooseSlot(int32_t n);
  void LeaveResetConfirm();

  int32_t page_ = kDossierPage;
  EditField* name_ = nullptr;
  EditField* callsign_ = nullptr;
  EditField* notes_ = nullptr;
  uint8_t resetConfirm_ = 0;
  uint8_t blinkPhase_ = 0;
};

// One pilot of the built-in table.
struct BuiltinPilotEntry {
  const char* name;
  const char* callsign;
  const char* remark;
};
extern const BuiltinPilotEntry kBuiltinPilots[kBuiltinPilotCount];

// The name field's lookup (after every letter typed): true when `name` is a pilot of the
// built-in table (exact, case-sensitive); his callsign and remark are copied out, terminated
// and cut to the sizes. One of the seven hidden names also sets the current pilot's portrait.
bool LookupBuiltinPilot(const char* name, char* callsign, size_t callsignSize, char* notes,
                        size_t notesSize);
// The portrait a hidden name gives (4..10), -1 for any other name.
int32_t HiddenPortraitFor(const char* name);
// The award ribbon of mission 1..28; 0 outside.
uint32_t RibbonPictureForMission(int32_t mission);
uint32_t PortraitPicture(int32_t portrait);

// The 83 x 17 outline round the chosen label of a display menu, and its removal (at the place
// drawn last).
void DrawMenuSelection(int32_t x, int32_t y);
void EraseMenuSelection();

// The frame's questions and its notice: the reset prompt is shown (the frame keeps Escape out
// of it), and the pilot record shows it.
bool IsPilotResetPromptShown();
void ShowPilotResetPrompt();
