/*
 * Runs the shared part of the panels that edit a mission command through popup menus and check
 * boxes. A popup choice goes from HandleControl to OnPopupChoice, which labels the button, selects
 * the line, stores the command and loads it again; other controls go to OnButton, which stores
 * without reloading. Button ids double as indexes into popupMenus, so popup buttons must be
 * numbered from 1 without gaps. BuildPopups has to succeed before a load can fill menus. The free
 * functions at the end turn stored values into menu line numbers and back.
 */
#include "editor/command_panel.h"

#include <cstdio>

#include "editor/editor_map.h"
#include "editor/editor_unit_tab.h"
#include "editor/mission_document.h"
#include "editor/mission_units.h"
#include "platform/containers.h"
#include "platform/draw_port.h"
#include "platform/widgets.h"

const char* const kSideLines[2] = {"Friendly         ", "Enemy            "};
const char* const kMaxSameLine = "     --";

namespace {

// Indexed by objective class, so line n of the menu is entry n - 1. The line numbers that
// FillObjectiveMenu hides depend on this order.
const char* const kObjectiveLines[kObjectiveClasses] = {"None", "Primary", "Secondary",
                                                        "Ancillary", "Friendly"};

}  // namespace

CommandPanel::CommandPanel() = default;

// In a destructor the virtual call reaches CommandPanel's own FreePopups; what a derived panel
// adds in an override does not run here.
CommandPanel::~CommandPanel() { FreePopups(); }

StringList* CommandPanel::Menu(uint32_t id) const {
  return id >= 1 && id < popupMenus.size() ? popupMenus[id].get() : nullptr;
}

bool CommandPanel::HasUnitAndCommand() const {
  // The command is compared by address and not read, so the test also works on a pointer to a
  // deleted command.
  return gEditorMission != nullptr && gSelectedUnit != nullptr && command != nullptr &&
         command == gSelectedCommand && IsDocumentUnit(*gEditorMission, gSelectedUnit);
}

bool CommandPanel::IsChecked(uint32_t id) const {
  return GetButtonState(FindScreenControl(id)) == kCheckBoxChecked;
}

bool CommandPanel::BuildPopups() {
  command = nullptr;
  FreePopups();
  // The default count of -1 makes the build fail until a panel sets its count; a count of 0
  // succeeds without making a menu.
  if (popupCount < 0) return false;
  popupMenus.resize(size_t(popupCount) + 1);
  for (int32_t i = 1; i <= popupCount; ++i) {
    PictureButton* button = FindScreenControl(uint32_t(i));
    // One missing or wrong button undoes the whole build, so menus exist for the full range of ids
    // or not at all.
    if (button == nullptr || button->kind != kButtonKindPopupMenu) {
      FreePopups();
      return false;
    }
    popupMenus[size_t(i)] = std::make_unique<StringList>();
    // The button gets a plain pointer; popupMenus remains the owner.
    SetButtonPopupMenu(button, popupMenus[size_t(i)].get());
  }
  return true;
}

// Buttons are detached before their menus are destroyed, so none keeps a pointer to a freed list.
// With nothing built the loop does not run, and a repeated call changes nothing.
void CommandPanel::FreePopups() {
  for (size_t i = 1; i < popupMenus.size(); ++i) {
    SetButtonPopupMenu(FindScreenControl(uint32_t(i)), nullptr);
  }
  popupMenus.clear();
}

void CommandPanel::HandleControl(uint32_t id) {
  PictureButton* button = FindScreenControl(id);
  if (button == nullptr) return;
  if (button->kind == kButtonKindPopupMenu) {
    StringList* menu = Menu(id);
    const uint32_t k = GetButtonMenuChoice(button);
    // Lines count from 1, so 0 means that no line was chosen.
    if (menu == nullptr || k == 0 || k > menu->Count()) return;
    OnPopupChoice(id, k, true);
    return;
  }
  OnButton(id);
}

void CommandPanel::OnPopupChoice(uint32_t id, uint32_t k, bool redraw) {
  StringList* menu = Menu(id);
  if (menu == nullptr || k == 0 || k > menu->Count()) return;
  const char* line = menu->Line(k);
  SetButtonLabel(FindScreenControl(id), line != nullptr ? line : "");
  if (redraw) RedrawActivePanes();
  // The selection has to be set before StoreCommand, because ChosenLine reads it from the menu.
  // The LoadCommand that follows lets menus that depend on the new value be filled again.
  menu->Select(k, 1);
  MarkModified();
  StoreCommand();
  LoadCommand();
}

void CommandPanel::OnButton(uint32_t) {
  MarkModified();
  StoreCommand();
}

// The empty bodies let the shared handling run for a panel that has nothing to store or load.
void CommandPanel::StoreCommand() {}
void CommandPanel::LoadCommand() {}

void CommandPanel::Redraw() {
  if (!IsScreenOpen()) return;
  // Loading comes before drawing so that the labels and button states drawn below match the
  // command.
  LoadCommand();
  SetDrawPort(&gScreenPort);
  RealizeCurrentPalette();
  DrawPicture(panelPicture, 0, kCommandPanelTop);
  RedrawActivePanes();
}

void CommandPanel::AddPopup(uint32_t id, int32_t x, int32_t y, const ControlPictures& set) {
  PictureButton* button =
      NewPictureButton(id, x, y, kButtonKindPopupMenu, set.normal, set.pressed, 0, set.dimmed);
  // The label starts just inside the card's edge: the narrow buttons need every pixel of it.
  button->labelX = kPopupLabelX;
  AddScreenControl(button);
}

void CommandPanel::AddCheckBox(uint32_t id, int32_t x, int32_t y, int32_t hitX, int32_t hitY,
                               int32_t hitW, int32_t hitH) {
  PictureButton* box = NewPictureButton(id, x, y, kButtonKindToggle, kCheckBoxPictures.normal,
                                        kCheckBoxPictures.pressed, 0, kCheckBoxPictures.dimmed);
  SetButtonHitRect(box, hitX, hitY, hitW, hitH);
  AddScreenControl(box);
}

bool CommandPanel::BeginLoad() {
  // Menus are emptied even when the load is then refused. A panel without a valid command so has
  // no lines, and HandleControl drops a choice because k exceeds a count of 0.
  for (size_t i = 1; i < popupMenus.size(); ++i) {
    if (popupMenus[i] != nullptr) popupMenus[i]->Clear();
  }
  if (!HasUnitAndCommand()) return false;
  for (size_t i = 1; i < popupMenus.size(); ++i) {
    PictureButton* button = FindScreenControl(uint32_t(i));
    // Takes back what FixButton did during an earlier load, perhaps for another unit.
    EnableButton(button);
    UndimButton(button);
    SetButtonLabel(button, "");
  }
  return true;
}

// A line out of range, such as the 0 of ChosenLine, leaves both the selection and the label as
// they were. A given label changes just the button's text; the selected line is still n.
void CommandPanel::ChooseLine(uint32_t id, uint32_t n, const char* label) {
  StringList* menu = Menu(id);
  if (menu == nullptr || n < 1 || n > menu->Count()) return;
  menu->Select(n, 1);
  SetButtonLabel(FindScreenControl(id), label != nullptr ? label : menu->Line(n));
}

uint32_t CommandPanel::ChosenLine(uint32_t id) const {
  // A menu emptied and refilled keeps the number of its old selection: only a line that is
  // selected counts.
  const StringList* menu = Menu(id);
  if (menu == nullptr) return 0;
  const uint32_t n = menu->Selected();
  return n >= 1 && n <= menu->Count() && menu->Flag1(n) != 0 ? n : 0;
}

void CommandPanel::SetCheckBox(uint32_t id, bool checked) {
  SetButtonState(FindScreenControl(id), checked ? kCheckBoxChecked : kCheckBoxClear);
}

// Lasts until the next successful BeginLoad, so a LoadCommand has to fix the button again each
// time.
void CommandPanel::FixButton(uint32_t id, const char* label) {
  PictureButton* button = FindScreenControl(id);
  DisableButton(button);
  DimButton(button);
  SetButtonLabel(button, label);
}

void CommandPanel::ShowControl(uint32_t id, bool shown) {
  PictureButton* button = FindScreenControl(id);
  if (shown) ShowButton(button); else HideButton(button);
}

bool CommandPanel::IsControlShown(uint32_t id) const {
  const PictureButton* button = FindScreenControl(id);
  return button != nullptr && button->visible != 0;
}

void CommandPanel::MarkModified() {
  if (gEditorMission != nullptr) SetMissionModified(*gEditorMission, true);
}

// ---------------------------------------------------------------------------------------------
// Shared menus

void FillSideMenu(StringList* menu) {
  if (menu == nullptr) return;
  for (const char* line : kSideLines) menu->Add(line);
}

uint32_t SideLine(uint8_t side) { return side != 0 ? 1 : 2; }
uint8_t SideOfLine(uint32_t line) { return line == 1 ? 1 : 0; }

void FillObjectiveMenu(StringList* menu, uint8_t side) {
  if (menu == nullptr) return;
  for (const char* line : kObjectiveLines) menu->Add(line);
  if (side != 0) {
    for (uint32_t n = 2; n <= 4; ++n) menu->SetFlag2(n, 0);
  } else {
    menu->SetFlag2(5, 0);
  }
}

uint32_t ObjectiveLine(uint32_t objectiveClass) {
  return objectiveClass < kObjectiveClasses ? objectiveClass + 1 : 1;
}

void FillAppearanceMenu(StringList* menu) {
  if (menu == nullptr) return;
  char text[8];
  // The counter is unsigned, but the last step goes from 20 to 0 and ends the loop without
  // wrapping.
  for (uint32_t chance = 100; chance >= 20; chance -= 20) {
    std::snprintf(text, sizeof text, "%u%%", chance);
    menu->Add(text);
  }
}

uint32_t AppearanceLine(uint32_t appearance) {
  if (appearance >= 100) return 1;
  if (appearance <= 20) return 5;
  return (100 - appearance) / 20 + 1;
}

uint32_t AppearanceOfLine(uint32_t line) {
  return line >= 1 && line <= 5 ? (6 - line) * 20 : 100;
}

void RedrawUnitViews() {
  if (EditorMapScreen* map = GetEditorMap()) map->needsRedraw = 1;
  if (auto* tab = dynamic_cast<EditorUnitTabScreen*>(GetScreen(kUnitTabSlot))) tab->needsRedraw = 1;
}

void RefreshShownCommandPanel() {
  auto* tab = dynamic_cast<EditorUnitTabScreen*>(GetScreen(kUnitTabSlot));
  auto* panel = tab != nullptr ? dynamic_cast<CommandPanel*>(tab->currentPanel) : nullptr;
  if (panel == nullptr) return;
  // Redraw loads the command itself but does nothing on a closed screen, so a closed panel is
  // loaded directly.
  if (panel->IsScreenOpen()) {
    panel->Redraw();
  } else {
    panel->LoadCommand();
  }
}

bool BuildCommandPanelPopups() {
  for (int32_t slot = kFirstCommandPanelSlot; slot <= kLastCommandPanelSlot; ++slot) {
    auto* panel = dynamic_cast<CommandPanel*>(GetScreen(slot));
    if (panel != nullptr && !panel->BuildPopups()) {
      // A failure frees the menus of panels built earlier in the loop too, so the set is complete
      // or empty.
      FreeCommandPanelPopups();
      return false;
    }
  }
  return true;
}

void FreeCommandPanelPopups() {
  for (int32_t slot = kFirstCommandPanelSlot; slot <= kLastCommandPanelSlot; ++slot) {
    if (auto* panel = dynamic_cast<CommandPanel*>(GetScreen(slot))) {
      panel->FreePopups();
      // The command belongs to the document, so the pointer is dropped here before it can outlive
      // it.
      panel->command = nullptr;
    }
  }
}
