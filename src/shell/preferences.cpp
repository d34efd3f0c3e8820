/*
 * Runs the three-page settings screen. A table of controls becomes buttons spread over one pane
 * for each page, and a click goes through HandleControl into the stored settings, after which
 * SyncControls sets the buttons from those values again. The difficulty scales have no buttons:
 * Idle polls the mouse, and LevelAt turns its position into a row and a level. While the network
 * dialog is up it is offered controls before the page, takes keys and idle time, and makes the
 * side buttons beep.
 */
#include "shell/preferences.h"

#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/settings_file.h"
#include "platform/widgets.h"
#include "shell/career_scoring.h"
#include "shell/flight_launcher.h"
#include "shell/joystick_calibration.h"
#include "shell/main_menu.h"
#include "shell/pilot_record.h"
#include "shell/shell_frame.h"

namespace {

constexpr uint32_t kSettingsMenu = 271;
constexpr uint32_t kPagePictures[3] = {272, 273, 274};
constexpr uint32_t kEmptyBox = 275, kTickedBox = 276;
constexpr uint32_t kEmptySquare = 219, kCrossedSquare = 217;
// A renderer the machine does not offer shows its box greyed.
constexpr uint32_t kUnavailableBox = 277;
constexpr int32_t kPageX = 436, kPageY = 148;

// Check stands for one stored byte and Radio for one value of a group. Renderer is one of two
// render modes, which may both be off, and Calibrate is a plain push button.
enum class Kind : uint8_t { Check, Radio, Renderer, Calibrate };

struct Control {
  uint32_t id;
  int32_t page;
  int32_t x, y;
  Kind kind;
  int32_t labelWidth;  // the label's hit area beside the box, 12 pixels high
};

// In the order they are made: page 0, page 1, page 2, CALIBRATE last.
constexpr Control kControls[] = {
    {1, 0, 444, 215, Kind::Check, 70},    {2, 0, 444, 231, Kind::Check, 70},
    {3, 0, 530, 215, Kind::Check, 80},    {4, 0, 530, 231, Kind::Check, 80},
    {5, 0, 447, 270, Kind::Radio, 60},    {6, 0, 447, 286, Kind::Radio, 60},
    {7, 0, 533, 270, Kind::Radio, 60},    {8, 1, 443, 215, Kind::Check, 68},
    {9, 1, 526, 215, Kind::Check, 84},    {18, 1, 443, 231, Kind::Check, 150},
    {10, 1, 443, 262, Kind::Check, 52},   {11, 1, 443, 278, Kind::Check, 52},
    {13, 1, 510, 262, Kind::Check, 50},   {14, 1, 510, 278, Kind::Check, 50},
    {12, 1, 573, 262, Kind::Check, 40},   {15, 1, 573, 278, Kind::Check, 40},
    {19, 1, 443, 428, Kind::Check, 165},  {16, 2, 443, 205, Kind::Check, 165},
    {20, 2, 443, 221, Kind::Check, 74},   {21, 2, 531, 221, Kind::Check, 80},
    {27, 2, 446, 269, Kind::Radio, 70},   {28, 2, 446, 285, Kind::Radio, 70},
    {25, 2, 534, 269, Kind::Radio, 70},   {26, 2, 534, 285, Kind::Radio, 70},
    {22, 2, 446, 315, Kind::Radio, 74},   {23, 2, 534, 315, Kind::Radio, 70},
    {24, 2, 446, 331, Kind::Radio, 160},  {29, 2, 446, 383, Kind::Radio, 44},
    {30, 2, 503, 383, Kind::Radio, 44},   {31, 2, 559, 383, Kind::Radio, 52},
    {33, 2, 443, 396, Kind::Renderer, 90}, {34, 2, 556, 396, Kind::Renderer, 50},
    {32, 2, 443, 412, Kind::Check, 165},  {17, 2, 443, 435, Kind::Check, 165},
    {kCalibrateButton, 2, 487, 344, Kind::Calibrate, 0},
};

// Null tells HandleControl that the id is no check box. SyncControls uses the result untested, so
// each Check row of the table needs a case here.
uint8_t* CheckByte(uint32_t id) {
  Preferences& o = gSettings.prefs;
  switch (id) {
    case 1: return &o.groundClutter;
    case 2: return &o.shadows;
    case 3: return &o.atmospherics;
    case 4: return &o.cloudsAndStars;
    case 8: return &o.crashEnable;
    case 9: return &o.limitedRounds;
    case 10: return &o.hydraulicsDamage;
    case 11: return &o.engineDamage;
    case 12: return &o.radarDamage;
    case 13: return &o.avionicsDamage;
    case 14: return &o.weaponsDamage;
    case 15: return &o.otherDamage;
    case 16: return &o.radioVoice;
    case 17: return &o.airStartInNetwork;
    case 18: return &o.highFidelityRadar;
    case 19: return &o.realisticMissiles;
    case 20: return &o.cockpitSounds;
    case 21: return &o.engineSounds;
    case 32: return &o.autoSetResolution;
    default: return nullptr;
  }
}

// The stored value of a radio group item's group and the item's own value.
int32_t InputDeviceValue() {
  const Preferences& o = gSettings.prefs;
  // Without a joystick the device is 0 whatever programmableJoystick holds; with one, that byte
  // decides between 1 and 2.
  if (o.joystick == 0) return 0;
  return o.programmableJoystick != 0 ? 2 : 1;
}
// Meant for radio ids only, since whatever isn't listed is taken for the video mode group, 29 to
// 31.
int32_t RadioGroupValue(uint32_t id) {
  const Preferences& o = gSettings.prefs;
  if (id >= 5 && id <= 7) return o.visibility;
  if (id >= 22 && id <= 24) return InputDeviceValue();
  // The byte is reduced to 0 or 1, so that any nonzero stored value matches the item whose value
  // is 1.
  if (id == 25 || id == 26) return o.normalSensitivity != 0 ? 1 : 0;
  if (id == 27 || id == 28) return o.normalFrameRate != 0 ? 1 : 0;
  return o.videoMode;
}
// Gives the number an item stands for in its own group. It is compared with RadioGroupValue to
// find the pressed item, and stored when the item is clicked.
int32_t RadioItemValue(uint32_t id) {
  switch (id) {
    case 5: case 22: case 29: return 0;
    case 6: case 23: case 30: return 1;
    case 7: case 24: case 31: return 2;
    case 25: case 27: return 1;  // Normal
    default: return 0;           // 26, 28: Low
  }
}

// The three options the detail preview reads. Shadows, id 2, don't appear in it.
bool ChecksRedrawPreview(uint32_t id) { return id == 1 || id == 3 || id == 4; }

}  // namespace

// Gives access to the stored level itself, so Idle can write through it. DrawLevelMarks and Idle
// use the pointer untested and must pass one of the five rows.
int32_t* LevelOfRow(int32_t row) {
  Preferences& o = gSettings.prefs;
  switch (row) {
    case kFriendlyLethalityRow: return &o.friendlyLethality;
    case kEnemyLethalityRow: return &o.enemyLethality;
    case kEnemyPilotRow: return &o.enemyPilotSkill;
    case kEnemyAaaRow: return &o.enemyAaaSkill;
    case kEnemySamRow: return &o.enemySamSkill;
    default: return nullptr;
  }
}

bool LevelAt(int32_t x, int32_t y, int32_t* row, int32_t* level) {
  // The two scales, edges included; columns and rows by division toward zero, as the marks lie.
  const WidgetRect lethality{515, 349, 614, 371};
  const WidgetRect skill{515, 389, 614, 422};
  int32_t r;
  if (IsPointInRect(x, y, lethality)) {
    // The area begins one pixel above 350. There the difference is -1, which division toward zero
    // turns into 0, so the top edge still belongs to the first row. The skill scale below works
    // the same way from 390.
    r = kFriendlyLethalityRow + (y - 350) / kLevelStep;
  } else if (IsPointInRect(x, y, skill)) {
    r = kEnemyPilotRow + (y - 390) / kLevelStep;
  } else {
    // Both outputs are left untouched outside the scales, so callers must look at the result
    // first.
    return false;
  }
  *row = r;
  *level = (x - kLevelColumnX) / kLevelStep + 1;
  return true;
}

void DrawDetailPreview() {
  // The first index is whether the option is on, the second the visibility. With atmospherics on
  // and visibility 0 the horizon is picture 560.
  static constexpr uint32_t kHorizon[2][3] = {{559, 567, 562}, {560, 568, 563}};
  static constexpr uint32_t kGround[2][3] = {{571, 570, 572}, {565, 566, 564}};
  const Preferences& o = gSettings.prefs;
  // Visibility is used as an array index, so a stored value outside 0 to 2 is drawn as 2.
  const int32_t v = o.visibility >= 0 && o.visibility <= 2 ? o.visibility : 2;
  SetDrawPort(&gCentredPort);
  DrawPicture(o.cloudsAndStars != 0 ? 561 : 569, 439, 314);
  DrawPicture(kHorizon[o.atmospherics != 0][v], 439, 328);
  DrawPicture(kGround[o.groundClutter != 0][v], 439, 351);
}

PreferencesScreen::PreferencesScreen() {
  // Page 0 uses the screen's own pane. The other two are made here and deleted by the destructor,
  // whose loop therefore starts at 1.
  pages_[0] = pane;
  pages_[1] = NewControlPane(this);
  pages_[2] = NewControlPane(this);
  for (const Control& c : kControls) {
    PictureButton* button;
    if (c.kind == Kind::Calibrate) {
      button = NewPictureButton(c.id, c.x, c.y, kButtonKindPush, 1038, 1037, 0, 0);
    } else if (c.kind == Kind::Radio) {
      button = NewPictureButton(c.id, c.x, c.y, kButtonKindToggle, kEmptySquare, kCrossedSquare,
                                kEmptySquare, 0);
    } else {
      button = NewPictureButton(c.id, c.x, c.y, kButtonKindToggle, kEmptyBox, kTickedBox,
                                kEmptyBox, c.kind == Kind::Renderer ? kUnavailableBox : 0);
    }
    if (c.labelWidth > 0) {
      // Widens the clickable area to the label, starting 2 pixels right of the box. CALIBRATE has
      // a width of 0 and gets no such area.
      SetButtonHitRect(button, button->bounds.right + 2, c.y, c.labelWidth, 12);
    }
    AddScreenControl(button);
    PaneAddButton(button, pages_[c.page]);
  }
  SetScreenAutoPane(false);
  wantsIdle = 1;
}

PreferencesScreen::~PreferencesScreen() {
  for (int32_t p = 1; p < 3; ++p) {
    // Deactivated first, so that a deleted pane is not left among the active ones.
    DeactivatePane(pages_[p]);
    DeleteControlPane(pages_[p]);
  }
}

void PreferencesScreen::Open() {
  gLoadoutReturnScreen = 0;
  ScreenBase::Open();
  ActivatePane(pages_[page_]);
  // Comes before the drawing, so the buttons already show the stored settings when they are first
  // painted.
  SyncControls();
  if (!gSkipFirstMenuBackground) Redraw();
}

void PreferencesScreen::Close() {
  // The dialog goes first, before the panes its page belongs to are taken down.
  network_.Hide(false);
  DeactivatePane(pages_[1]);
  DeactivatePane(pages_[2]);
  ScreenBase::Close();
}

// Sets each button from the stored settings, on hidden pages too, so a page is right when it is
// turned to. It has to follow any change of the settings made in code, such as the reset of the
// options.
void PreferencesScreen::SyncControls() {
  const Preferences& o = gSettings.prefs;
  for (const Control& c : kControls) {
    PictureButton* button = FindScreenControl(c.id);
    switch (c.kind) {
      case Kind::Check:
        SetButtonState(button, *CheckByte(c.id) != 0 ? kButtonPressed : kButtonNormal);
        break;
      case Kind::Radio:
        if (RadioGroupValue(c.id) == RadioItemValue(c.id)) {
          SetButtonState(button, kButtonPressed);
          // The chosen item is disabled so that a click can't switch it off and leave the group
          // without a choice; the others stay clickable.
          DisableButton(button);
        } else {
          SetButtonState(button, kButtonNormal);
          EnableButton(button);
        }
        break;
      case Kind::Renderer: {
        const int32_t mode = c.id == 33 ? 1 : 2;
        // With a render mode of 0 neither of the two boxes is ticked.
        SetButtonState(button, o.renderMode == mode ? kButtonPressed : kButtonNormal);
        // A render mode whose device is missing can't be chosen here.
        if (IsRenderModeOffered(mode)) {
          UndimButton(button);
          EnableButton(button);
        } else {
          DimButton(button);
          DisableButton(button);
        }
        break;
      }
      case Kind::Calibrate:
        if (InputDeviceValue() == 0) {
          HideButton(button);
          DisableButton(button);
          // Hiding the button doesn't take its picture off the page, so its place is painted
          // white, but only while that page is on the screen.
          if (isOpen && page_ == kPreferencesPage) {
            SetDrawPort(&gCentredPort);
            PaintRect(button->bounds, gColourWhite);
          }
        } else {
          ShowButton(button);
          EnableButton(button);
        }
        break;
    }
  }
}

void PreferencesScreen::Redraw() {
  if (!isOpen) return;
  SetDrawPort(&gCentredPort);
  RealizeCurrentPalette();
  DrawPicture(kSettingsMenu, 109, 249);
  DrawPage();
  network_.Redraw();
}

void PreferencesScreen::DrawLevelMarks(int32_t row) {
  const int32_t level = *LevelOfRow(row);
  // Levels run from 1 to 9, one square each. A stored value outside that range leaves all nine
  // empty.
  for (int32_t l = 1; l <= 9; ++l) {
    DrawPicture(l == level ? kCrossedSquare : kEmptySquare, kLevelColumnX + kLevelStep * (l - 1),
                kLevelRowY[row]);
  }
}

void PreferencesScreen::DrawPage() {
  SetDrawPort(&gCentredPort);
  DrawPicture(kPagePictures[page_], kPageX, kPageY);
  // While the network dialog is up its button is the chosen one.
  DrawMenuSelection(232, 273 + 36 * (network_.IsShown() ? 3 : page_));
  // The page picture has just covered these parts. They are painted again here because they aren't
  // buttons and RedrawActivePanes doesn't bring them back.
  if (page_ == kDetailPage) DrawDetailPreview();
  if (page_ == kDifficultyPage) {
    for (int32_t row = 0; row < 5; ++row) DrawLevelMarks(row);
  }
  RedrawActivePanes();
}

void PreferencesScreen::HandleControl(uint32_t id) {
  // The dialog is asked first, and an id it claims never reaches the page's settings.
  if (network_.HandleControl(id)) return;
  PictureButton* button = FindScreenControl(id);
  Preferences& o = gSettings.prefs;
  if (uint8_t* byte = CheckByte(id)) {
    *byte = GetButtonState(button) == kButtonPressed ? 1 : 0;
    SyncControls();
    if (ChecksRedrawPreview(id)) DrawDetailPreview();
    // This option acts at once: ticking it changes the display mode and clearing it brings the
    // desktop's mode back.
    if (id == 32) {
      if (o.autoSetResolution != 0) {
        SwitchDisplayTo640x480();
      } else {
        RestoreDesktopDisplayMode();
      }
    }
    RedrawActivePanes();
    return;
  }
  switch (id) {
    case 5: case 6: case 7:
      o.visibility = RadioItemValue(id);
      SyncControls();
      DrawDetailPreview();
      RedrawActivePanes();
      return;
    case 22: case 23: case 24: {
      const int32_t device = RadioItemValue(id);
      // Device 2 sets both bytes, device 1 only the first, and device 0 clears both. The
      // SyncControls call at the end then shows or hides CALIBRATE to match.
      o.joystick = device != 0 ? 1 : 0;
      o.programmableJoystick = device == 2 ? 1 : 0;
      break;
    }
    case 25: case 26: o.normalSensitivity = uint8_t(RadioItemValue(id)); break;
    case 27: case 28: o.normalFrameRate = uint8_t(RadioItemValue(id)); break;
    case 29: case 30: case 31: o.videoMode = RadioItemValue(id); break;
    case 33: case 34: {
      const int32_t mode = id == 33 ? 1 : 2;
      // Clicking the renderer already in use asks for mode 0, which unticks it. If the change is
      // refused, the beep is heard and SyncControls puts the box back to the stored mode.
      if (!SetRenderModePreference(o.renderMode == mode ? 0 : mode)) PlayBeep();
      break;
    }
    case kCalibrateButton:
      RunJoystickCalibration();
      Redraw();
      return;
    default: return;
  }
  SyncControls();
  RedrawActivePanes();
}

void PreferencesScreen::SwitchPage(int32_t page, bool deactivateAll) {
  // Clamping makes the arrow keys stop at both ends, since a page equal to the current one returns
  // before anything is drawn.
  if (page < kDetailPage) page = kDetailPage;
  if (page > kPreferencesPage) page = kPreferencesPage;
  if (page == page_) return;
  for (int32_t p = 0; p < 3; ++p) {
    // The pane being left is always deactivated; deactivateAll adds the one about to be activated.
    if (deactivateAll || p != page) DeactivatePane(pages_[p]);
  }
  ActivatePane(pages_[page]);
  // The old outline has to go before DrawPage draws the new one, which replaces the remembered
  // place.
  EraseMenuSelection();
  page_ = page;
  DrawPage();
}

void PreferencesScreen::EditNetworkSettings() {
  // The session layer edits the settings' session bytes in its dialog over this screen (its OK
  // stores and saves them); a refusal (no dialog) is heard.
  const bool edited = gLauncherCalls.openNetworkSession != nullptr &&
                      gLauncherCalls.openNetworkSession(gSettings.networkSettings, 0);
  // Heard both when no session call is installed and when the call returns false.
  if (!edited) PlayBeep();
}

void PreferencesScreen::ShowNetworkDialog(const uint32_t words[4]) {
  // The card is modal: the page's controls wait under it.
  network_.Show(words, pages_[page_]);
  // Moves the outline to the fourth label at y 381, the same place DrawPage uses while the dialog
  // is shown, so a later redraw agrees with it.
  EraseMenuSelection();
  DrawMenuSelection(232, 273 + 36 * 3);
}

void PreferencesScreen::OnSideButton(int32_t id) {
  if (network_.IsShown()) {
    PlayBeep();
    return;
  }
  switch (id) {
    case 1: HostPilotRecordScreen(); return;
    case 3: HostTheatreMapScreen(); return;
    case 4: HostBriefingScreen(); return;
    case 5: HostSingleMissionScreen(); return;
    // Side buttons 6 to 8 are pages 0 to 2.
    case 6: case 7: case 8: SwitchPage(id - 6, false); return;
    case 9: EditNetworkSettings(); return;
    case 10:
      ResetOptions();
      SyncControls();
      // SyncControls covers only the buttons; the level marks and the preview need the page drawn
      // again.
      DrawPage();
      return;
    default: return;
  }
}

bool PreferencesScreen::HandleEvent(KeyEvent event) {
  if (network_.IsShown()) {
    network_.HandleKey(event.keyCode);
    // Each key counts as handled while the dialog is up, whatever HandleKey made of it, so letters
    // typed there can't switch to another screen.
    return true;
  }
  switch (event.keyCode) {
    case host::kVkUp: SwitchPage(page_ - 1, true); return true;
    case host::kVkDown: SwitchPage(page_ + 1, true); return true;
    default: break;
  }
  switch (EventLetter(event)) {
    case 'I': HostSingleMissionScreen(); return true;
    case 'M': HostBriefingScreen(); return true;
    case 'P': HostPilotRecordScreen(); return true;
    case 'T': HostTheatreMapScreen(); return true;
    default: return false;
  }
}

void PreferencesScreen::Idle() {
  ScreenBase::Idle();
  if (network_.IsShown()) {
    if (!IsMouseOverEditField() && !IsEditClickPending()) SetArrowCursor();
    network_.Idle();
    return;
  }
  // The scales belong to the difficulty page alone, and the mouse position is only looked up while
  // the button is down.
  if (page_ != kDifficultyPage || !IsMouseButtonDown()) return;
  SetDrawPort(&gCentredPort);
  const MousePoint mouse = GetMousePosition();
  const PortPoint p = GlobalToPortLocal(mouse.x, mouse.y);
  int32_t row = 0, level = 0;
  if (!LevelAt(p.x, p.y, &row, &level)) return;
  int32_t* stored = LevelOfRow(row);
  // Pressing the level already set changes nothing and needs no drawing.
  if (*stored == level) return;
  // Only the two squares that differ are painted. The old one must be emptied before the new level
  // is stored, because its place is worked out from the stored value.
  DrawPicture(kEmptySquare, kLevelColumnX + kLevelStep * (*stored - 1), kLevelRowY[row]);
  *stored = level;
  DrawPicture(kCrossedSquare, kLevelColumnX + kLevelStep * (level - 1), kLevelRowY[row]);
  // Brings the new mark to the screen before the wait, which would otherwise hold it back until
  // the button is released. Because of the wait, one press sets one level and dragging along the
  // scale doesn't run through the others.
  FlushPort();
  WaitForMouseUp();
}
