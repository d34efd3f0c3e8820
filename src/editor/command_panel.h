// The command panels of the editor's Unit tab (screen slots 27 to 46): one screen per command
// type that the user edits, shown below the route list from y = 223 for the selected command. A
// panel is a picture with popup-menu buttons and check boxes over it; LoadCommand fills its menus
// from the command (and some fields of the selected unit), and every choice is stored back at
// once. CommandPanel holds what all panels share: the menus of the popup buttons, the choice and
// button handling, the picture, and the menus several panels use (side, objective class,
// appearance chance).
//
// A panel only ever edits the selected command: `command` is set by the Unit tab, and a panel
// whose command is no longer gSelectedCommand (deleted, or another one selected since) neither
// loads nor stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/screen_manager.h"

class StringList;
struct MissionCommand;
struct MissionDocument;
struct MissionUnit;
struct PictureButton;

enum : int32_t {
  kFirstCommandPanelSlot = 27,
  kLastCommandPanelSlot = 46,
};

constexpr int32_t kCommandPanelTop = 223;
constexpr uint32_t kBasePanelPicture = 1303;

// The picture sets of popup buttons (normal, pressed, dimmed) and of check boxes.
struct ControlPictures {
  uint32_t normal, pressed, dimmed;
};
constexpr ControlPictures kPopupSetA{1191, 1192, 1193};
constexpr ControlPictures kPopupSetB{1206, 1207, 1208};
constexpr ControlPictures kPopupSetC{1209, 1210, 1211};
constexpr ControlPictures kPopupSetD{1218, 1217, 1216};
constexpr ControlPictures kPopupSetE{1319, 1318, 1317};
constexpr ControlPictures kCheckBoxPictures{1321, 1322, 1323};
// Where a popup button's label starts (the widget keeps its arrow's pixels clear).
constexpr int32_t kPopupLabelX = 2;
// The right edge of a panel's face: its bevel follows.
constexpr int32_t kPanelFaceRight = 185;

// Check box states (a check box is a toggle button).
enum : uint8_t { kCheckBoxChecked = 3, kCheckBoxClear = 4 };

// Lines of the shared menus.
extern const char* const kSideLines[2];  // "Friendly         ", "Enemy            "
extern const char* const kMaxSameLine;   // "     --": the maximum is the minimum

class CommandPanel : public ScreenBase {
 public:
  CommandPanel();
  ~CommandPanel() override;

  // Popup button → OnPopupChoice with the chosen line (no choice: nothing); any other control →
  // OnButton.
  void HandleControl(uint32_t id) override;
  // While open: LoadCommand, then the panel picture and the controls.
  void Redraw() override;

  // Makes one empty menu per popup button and attaches it; false (and nothing left made) when
  // they can't be made.
  virtual bool BuildPopups();
  virtual void FreePopups();
  // Labels and selects line k, marks the document modified, StoreCommand, LoadCommand; with
  // `redraw` the active panes are drawn after the label changed.
  virtual void OnPopupChoice(uint32_t id, uint32_t k, bool redraw);
  // Marks the document modified and stores (a check box has already toggled).
  virtual void OnButton(uint32_t id);
  virtual void StoreCommand();
  virtual void LoadCommand();

  // The menu of popup button `id` (1 to popupCount), or null.
  StringList* Menu(uint32_t id) const;
  // True when the panel may load and store: a document, a selected unit, and `command` is the
  // selected command.
  bool HasUnitAndCommand() const;
  bool IsChecked(uint32_t id) const;

  MissionCommand* command = nullptr;  // not owned
  // popupMenus[i] is the menu of popup button i (index 0 unused); empty while not built.
  std::vector<std::unique_ptr<StringList>> popupMenus;
  int32_t popupCount = -1;
  uint32_t panelPicture = kBasePanelPicture;

 protected:
  // Controls, made by the panels' constructors in id order.
  void AddPopup(uint32_t id, int32_t x, int32_t y, const ControlPictures& set);
  // A check box at (x, y) whose label also counts as the box (the rectangle x, y, w, h).
  void AddCheckBox(uint32_t id, int32_t x, int32_t y, int32_t hitX, int32_t hitY, int32_t hitW,
                   int32_t hitH);

  // LoadCommand's first steps: every menu emptied; with a selected unit and command every popup
  // button enabled, undimmed and unlabelled. Returns HasUnitAndCommand().
  bool BeginLoad();
  // Selects line n of the menu of `id` and makes it the button's label (or `label` when given).
  void ChooseLine(uint32_t id, uint32_t n, const char* label = nullptr);
  // The selected line of the menu of `id` (0 none).
  uint32_t ChosenLine(uint32_t id) const;
  void SetCheckBox(uint32_t id, bool checked);
  // Disabled and dimmed with a fixed label (a field the unit can't change).
  void FixButton(uint32_t id, const char* label);
  void ShowControl(uint32_t id, bool shown);
  bool IsControlShown(uint32_t id) const;
  // Marks the document modified; nothing without one.
  static void MarkModified();
};

// ---------------------------------------------------------------------------------------------
// Shared menus. Line numbers count from 1 as the popup menus do.

// Side: line 1 friendly (side 1), line 2 enemy (side 0).
void FillSideMenu(StringList* menu);
uint32_t SideLine(uint8_t side);
uint8_t SideOfLine(uint32_t line);
// Objective class 0 to 4 ("None", "Primary", "Secondary", "Ancillary", "Friendly"), line class +
// 1; lines 2 to 4 hidden for a friendly unit, line 5 for an enemy one.
void FillObjectiveMenu(StringList* menu, uint8_t side);
uint32_t ObjectiveLine(uint32_t objectiveClass);
// Appearance chance: "100%", "80%" ... "20%"; line k is (6 - k) * 20 percent. A chance between
// the steps shows the step above it; one outside 20..100 the nearest end.
void FillAppearanceMenu(StringList* menu);
uint32_t AppearanceLine(uint32_t appearance);
uint32_t AppearanceOfLine(uint32_t line);

// Marks the map view for redrawing and has the Unit tab redraw its header (after a change of a
// unit's side, kind or place).
void RedrawUnitViews();

// The panel the Unit tab shows loads its command again and redraws (after the command was
// changed from outside the panel, as a drag off a base makes an air start).
void RefreshShownCommandPanel();
// Every command panel of the screen table: set-up and tear-down of the Unit tab.
bool BuildCommandPanelPopups();
void FreeCommandPanelPopups();

// The panels in the screen table: the Initialize panels in slots 27 to 35, the order panels in
// 36 to 46 (the frame's screen maker calls both).
void CreateInitializePanels(ScreenBase* slots[kScreenSlots]);
void CreateOrderPanels(ScreenBase* slots[kScreenSlots]);
