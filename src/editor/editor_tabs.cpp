/*
 * Keeps the controls of two side-panel tabs and the open mission in step. Set-up builds the popup
 * menus and ties them to buttons; opening and redrawing then follow gEditorMission and
 * gSelectedUnit. A popup choice passes through HandleControl and takes effect at once, while typed
 * texts stay in their edit fields until CommitMissionTabEdits copies them, so that call must come
 * before the document's texts are used or ReloadMissionTab overwrites the fields. Menu lines count
 * from 1, with 0 for no choice, and short formulas turn them into document values. Choosing a
 * target area or a unit can also recentre the map.
 */
#include "editor/editor_tabs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/editor_map.h"
#include "editor/editor_unit_tab.h"
#include "editor/mission_document.h"
#include "editor/mission_units.h"
#include "editor/place_table.h"
#include "host/host.h"
#include "platform/containers.h"
#include "platform/edit_field.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"

int32_t gColumnPhotoSlot = 1;

namespace {

constexpr uint32_t kMissionPanel = 1188;
constexpr uint32_t kInfoPanel = 1189;
// The target areas run to the end of the place table, so a place appended there also becomes a
// line of the target menu.
constexpr uint32_t kLastTargetArea = kPlaceCount - 1;
// In the order of the document's weather value, which serves directly as the menu line: 1 is Clear
// and 5 is Obscured. Reordering the names would change how a stored value is shown.
const char* const kWeatherNames[kWeatherCount] = {"Clear", "Haze", "Overcast", "Fog", "Obscured"};

// Null when the slot holds no screen of this type, so callers test the result before using it.
EditorMissionTabScreen* MissionTab() {
  return dynamic_cast<EditorMissionTabScreen*>(GetScreen(kMissionTabSlot));
}
EditorInfoTabScreen* InfoTab() { return dynamic_cast<EditorInfoTabScreen*>(GetScreen(kInfoTabSlot)); }

// The interface face at 9 points, as the popup labels use it.
void TabFont(bool bold) {
  SetTextFontId(2);
  SetTextPointSize(9);
  // Bold carries over from earlier drawing, so it is cleared as explicitly as it is set.
  if (bold) {
    SetTextBold();
  } else {
    ClearTextBold();
  }
}

void Label(PictureButton* button, const StringList* menu, uint32_t line) {
  if (button == nullptr || menu == nullptr) return;
  const char* text = menu->Line(line);
  SetButtonLabel(button, text != nullptr ? text : "");
}

// Selects line n of a menu and makes it the label of its button.
void Choose(ScreenBase* screen, uint32_t id, StringList* menu, uint32_t n) {
  if (menu == nullptr) return;
  menu->Select(n, 1);
  Label(screen->FindScreenControl(id), menu, n);
}

uint32_t TargetAreaLine(uint32_t area) {
  return area >= kFirstTargetArea && area <= kLastTargetArea ? area - 11 : 1;
}
uint32_t AreaOfLine(uint32_t line) { return line > 1 ? line + 11 : 0; }

struct MissionControl {
  uint32_t id;
  int32_t x, y;
  uint8_t kind;
  uint32_t normal, pressed, dimmed;
};
// Ids 23 to 26 are the required-item menus of classes 1 to 4. Other code computes them as
// kMissionRequiredButton + class - 1, so they have to stay consecutive.
const MissionControl kMissionControls[] = {
    {kMissionBriefingButton, 7, 256, kButtonKindToggle, 1213, 1215, 0},
    {kMissionNotesButton, 95, 256, kButtonKindToggle, 1212, 1214, 0},
    {23, 49, 136, kButtonKindPopupMenu, 1206, 1207, 1208},
    {24, 49, 158, kButtonKindPopupMenu, 1206, 1207, 1208},
    {25, 49, 180, kButtonKindPopupMenu, 1206, 1207, 1208},
    {26, 49, 234, kButtonKindPopupMenu, 1206, 1207, 1208},
    {kMissionHourButton, 68, 70, kButtonKindPopupMenu, 1206, 1207, 1208},
    {kMissionMinuteButton, 126, 70, kButtonKindPopupMenu, 1206, 1207, 1208},
    {kMissionTargetButton, 45, 49, kButtonKindPopupMenu, 1209, 1210, 1211},
    {kMissionWeatherButton, 67, 92, kButtonKindPopupMenu, 1191, 1192, 1193},
};
// Indexed by class - 1. These heights go with the buttons at y 136, 158, 180 and 234 in the table
// above, so moving a button means changing both.
const int32_t kRequiredNumberY[4] = {138, 159, 180, 235};

// Whether the game's pictures hold `id` (drawing a missing one shows the fallback square).
bool HasPicture(uint32_t id) {
  // The whole picture is loaded just to learn whether it exists; the bytes are dropped on return.
  std::vector<uint8_t> bytes;
  return host::LoadResource("BITMAP", id, &bytes);
}

void CopyField(EditField* field, const char* text) {
  if (field != nullptr) SetEditText(field, text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Mission tab

EditorMissionTabScreen::EditorMissionTabScreen() : EditorTabScreen(kTabMission) {
  for (const MissionControl& c : kMissionControls) {
    AddScreenControl(NewPictureButton(c.id, c.x, c.y, c.kind, c.normal, c.pressed, 0, c.dimmed));
  }
  RegisterScreenControls();
}

EditorMissionTabScreen::~EditorMissionTabScreen() { TearDown(); }

// Returns false without changing anything when the tab is already set up, so callers test isSetUp
// first. The required-item menus are left empty here; RefreshRequiredMenu fills them when the tab
// is redrawn with a mission open.
bool EditorMissionTabScreen::SetUp() {
  if (isSetUp) return false;
  textGroup = new RadioGroup;
  for (StringList*& menu : requiredMenus) menu = new StringList;
  targetAreaMenu = new StringList;
  weatherMenu = new StringList;
  hourMenu = new StringList;
  minuteMenu = new StringList;
  for (uint32_t c = 0; c < 4; ++c) {
    SetButtonPopupMenu(FindScreenControl(kMissionRequiredButton + c), requiredMenus[c]);
  }
  SetButtonPopupMenu(FindScreenControl(kMissionHourButton), hourMenu);
  SetButtonPopupMenu(FindScreenControl(kMissionMinuteButton), minuteMenu);
  SetButtonPopupMenu(FindScreenControl(kMissionTargetButton), targetAreaMenu);
  SetButtonPopupMenu(FindScreenControl(kMissionWeatherButton), weatherMenu);

  const MissionDocument* doc = gEditorMission;
  targetAreaMenu->Add("No target");
  for (uint32_t area = kFirstTargetArea; area <= kLastTargetArea; ++area) {
    targetAreaMenu->Add(kTheatrePlaces[area].name);
  }
  for (const char* name : kWeatherNames) weatherMenu->Add(name);
  char text[8];
  for (int hour = 0; hour < 24; ++hour) {
    std::snprintf(text, sizeof text, "%d", hour);
    hourMenu->Add(text);
  }
  // Minutes in two digits, so that the start time reads as a time does ("12" : "00").
  for (int minute = 0; minute <= 50; minute += 10) {
    std::snprintf(text, sizeof text, "%02d", minute);
    minuteMenu->Add(text);
  }
  if (doc != nullptr) {
    Choose(this, kMissionTargetButton, targetAreaMenu, TargetAreaLine(doc->targetArea));
    Choose(this, kMissionWeatherButton, weatherMenu, doc->weather);
    Choose(this, kMissionHourButton, hourMenu, doc->hour + 1);
    // The menu goes in tens, so a minute in between is shown rounded down: 47 gives 47 / 10 + 1 =
    // 5, the line "40". The document keeps its 47 until a minute is chosen.
    Choose(this, kMissionMinuteButton, minuteMenu, doc->minute / 10 + 1);
  }

  PictureButton* briefing = FindScreenControl(kMissionBriefingButton);
  PictureButton* notes = FindScreenControl(kMissionNotesButton);
  SetButtonState(briefing, kButtonNormal);
  SetButtonState(notes, kButtonNormal);
  EnableButton(briefing);
  EnableButton(notes);
  textGroup->Add(briefing);
  textGroup->Add(notes);
  // Open and HandleControl read the pressed state of these two buttons to decide which text field
  // to show, so a selection is made before the tab opens, the briefing last.
  textGroup->Select(kMissionNotesButton);
  textGroup->Select(kMissionBriefingButton);

  // The fields are the pane's for the program's life: set-up after set-up reuses them.
  SetDrawPort(&gScreenPort);
  if (nameField == nullptr) {
    nameField = NewEditField(39, 29, 142, 15, false, false);
    // Notes and briefing occupy the same rectangle, so they must not be visible together; the
    // button pair decides which one is.
    notesField = NewEditField(9, 274, 173, 199, true, false);
    briefingField = NewEditField(9, 274, 173, 199, true, false);
    for (EditField* field : {nameField, notesField, briefingField}) {
      if (field == nullptr) continue;
      SetEditFont(field, 2, 9, false);
      PaneAddEditField(field, pane);
    }
  }
  // Reused fields still hold their earlier text, so it is replaced from the document at each
  // set-up that has one.
  if (doc != nullptr) {
    CopyField(nameField, doc->name);
    CopyField(notesField, doc->notes);
    CopyField(briefingField, doc->briefing);
  }
  isSetUp = 1;
  return true;
}

// Unlinks the menus before deleting them, so no button keeps a pointer to a freed menu; the loop
// relies on the menu ids being consecutive from 23 to 30. Resetting the pointers to null lets the
// destructor call this again after TearDownEditorTabs. The edit fields are left alone.
void EditorMissionTabScreen::TearDown() {
  for (uint32_t id = kMissionRequiredButton; id <= kMissionWeatherButton; ++id) {
    SetButtonPopupMenu(FindScreenControl(id), nullptr);
  }
  delete textGroup;
  textGroup = nullptr;
  for (StringList*& menu : requiredMenus) {
    delete menu;
    menu = nullptr;
  }
  for (StringList** menu : {&targetAreaMenu, &weatherMenu, &hourMenu, &minuteMenu}) {
    delete *menu;
    *menu = nullptr;
  }
  isSetUp = 0;
}

void EditorMissionTabScreen::Open() {
  if (!isSetUp && !SetUp()) return;
  ScreenBase::Open();
  PreloadPicture(kMissionPanel);
  ShowEditField(nameField);
  // Closing the tab does not change these button states, so it reopens on the text that was last
  // chosen.
  const bool notes = GetButtonState(FindScreenControl(kMissionNotesButton)) == kButtonPressed;
  const bool briefing = GetButtonState(FindScreenControl(kMissionBriefingButton)) == kButtonPressed;
  if (notes) ShowEditField(notesField);
  if (briefing) ShowEditField(briefingField);
  Redraw();
}

// Hiding the fields does not store their text: what was typed waits in them for
// CommitMissionTabEdits.
void EditorMissionTabScreen::Close() {
  HideEditField(nameField);
  HideEditField(notesField);
  HideEditField(briefingField);
  ScreenBase::Close();
}

// Lowers the class's required count to the number of items the units offer, and rebuilds the menu
// when its length no longer fits. It can therefore change the document even when called from
// Redraw: a required count of 5 becomes 3 once 3 items are left.
void EditorMissionTabScreen::RefreshRequiredMenu(uint32_t c) {
  if (c < 1 || c > 4 || gEditorMission == nullptr) return;
  MissionDocument& doc = *gEditorMission;
  StringList* menu = requiredMenus[c - 1];
  const uint32_t available = CountObjectiveItems(doc, c);
  if (GetRequiredCount(doc, c) > available) SetRequiredCount(doc, c, available);
  // A menu holds 100 lines; more items than that are offered from 99 down.
  const uint32_t shown = std::min<uint32_t>(available, StringList::kMaxLines - 1);
  // There is one line per number from shown down to 0, so the line count tells whether the menu
  // still fits. A new menu has 0 lines and shown + 1 is at least 1, so the first call fills it.
  if (menu == nullptr || menu->Count() == shown + 1) return;
  menu->Clear();
  char text[12];
  // Testing before decrementing lets the unsigned counter reach 0 and then stop: shown = 3 adds 3,
  // 2, 1, 0.
  for (uint32_t n = shown + 1; n-- > 0;) {
    std::snprintf(text, sizeof text, "%u", n);
    menu->Add(text);
  }
  const uint32_t required = std::min(GetRequiredCount(doc, c), shown);
  // The numbers fall from line to line: with 5 shown and 2 required, the line is 5 - 2 + 1 = 4, as
  // the lines read 5, 4, 3, 2. Capping required at shown keeps the unsigned subtraction from
  // wrapping.
  Choose(this, kMissionRequiredButton + c - 1, menu, shown - required + 1);
}

void EditorMissionTabScreen::Redraw() {
  needsRedraw = 0;
  if (!IsScreenOpen() || gEditorMission == nullptr) return;
  SetDrawPort(&gScreenPort);
  RealizeCurrentPalette();
  DrawPicture(kMissionPanel, 0, 26);
  // Refreshing comes before RedrawActivePanes because it can change the button labels drawn there.
  for (uint32_t c = 1; c <= 4; ++c) RefreshRequiredMenu(c);
  RedrawActivePanes();
  TabFont(true);
  char text[12];
  for (uint32_t c = 1; c <= 4; ++c) {
    const uint32_t available = CountObjectiveItems(*gEditorMission, c);
    std::snprintf(text, sizeof text, "%u", available);
    // A number of two digits starts 3 pixels further left than a single digit, which keeps it
    // roughly centred.
    DrawTextString(text, available > 9 ? 106 : 109, kRequiredNumberY[c - 1], true, gColourBlack,
                   gColourWhite);
  }
  ClearTextBold();
}

// The two text buttons swap the visible field. The others take the chosen menu line, label the
// button with it and store its value. A choice of 0 or past the menu's end is dropped before the
// document is marked modified.
void EditorMissionTabScreen::HandleControl(uint32_t id) {
  if (id == kMissionBriefingButton || id == kMissionNotesButton) {
    if (textGroup != nullptr) textGroup->Select(id);
    if (notesField != nullptr && briefingField != nullptr) {
      const bool notes = GetButtonState(FindScreenControl(kMissionNotesButton)) == kButtonPressed;
      const bool briefing =
          GetButtonState(FindScreenControl(kMissionBriefingButton)) == kButtonPressed;
      if (notes) ShowEditField(notesField); else HideEditField(notesField);
      if (briefing) ShowEditField(briefingField); else HideEditField(briefingField);
    }
    return;
  }
  if (id < kMissionRequiredButton || id > kMissionWeatherButton || gEditorMission == nullptr) return;
  PictureButton* button = FindScreenControl(id);
  StringList* menu = GetButtonPopupMenu(button);
  const uint32_t k = GetButtonMenuChoice(button);
  if (menu == nullptr || k == 0 || k > menu->Count()) return;
  MissionDocument& doc = *gEditorMission;
  Label(button, menu, k);
  RedrawActivePanes();
  menu->Select(k, 1);
  SetMissionModified(doc, true);
  if (id <= kMissionRequiredButton + 3) {
    const uint32_t c = id - kMissionRequiredButton + 1;
    const uint32_t available = menu->Count() - 1;
    SetRequiredCount(doc, c, available - k + 1);
  } else if (id == kMissionHourButton) {
    // Hour and minute are stored together, so the one not being chosen is passed back unchanged.
    SetMissionStartTime(doc, k - 1, doc.minute);
  } else if (id == kMissionMinuteButton) {
    SetMissionStartTime(doc, doc.hour, 10 * (k - 1));
  } else if (id == kMissionWeatherButton) {
    SetMissionWeather(doc, k);
  } else {
    // The target button is the one id left for this branch. The global marker pointer is used only
    // if the open document contains that unit; otherwise the area is stored without touching a
    // marker.
    MissionUnit* marker = IsDocumentUnit(doc, gTargetMarkerUnit) ? gTargetMarkerUnit : nullptr;
    const uint32_t area = AreaOfLine(k);
    SetTargetArea(doc, area);
    if (marker != nullptr) {
      // The marker loses its objective class on a change to "No target" as well. With an area it
      // also gets the place and becomes the selection, and its position is read after
      // SetTargetPlace so that the map follows a move made there.
      SetObjectiveClass(marker, 0);
      if (area != 0) {
        SetTargetPlace(marker, area);
        SelectUnit(doc, marker);
        if (EditorMapScreen* map = GetEditorMap()) {
          const MapPoint at = GetUnitPosition(marker);
          CentreMapOn(map, at.x, at.y);
        }
      }
    }
    for (uint32_t c = 1; c <= 4; ++c) RefreshRequiredMenu(c);
    Redraw();
    if (EditorMapScreen* map = GetEditorMap()) map->needsRedraw = 1;
  }
}

// Copies what HandleControl does not store: the three texts, and the target area once more from
// its menu. Time, weather and required counts are absent because they are stored when chosen.
void CommitMissionTabEdits() {
  EditorMissionTabScreen* tab = MissionTab();
  if (tab == nullptr || gEditorMission == nullptr) return;
  MissionDocument& doc = *gEditorMission;
  // One buffer serves the three texts in turn, so the name and notes limits must not exceed the
  // briefing's.
  char text[kBriefingBytes + 1];
  if (tab->nameField != nullptr) {
    GetEditText(tab->nameField, text, kMissionNameBytes);
    SetMissionName(doc, text);
  }
  if (tab->notesField != nullptr) {
    GetEditText(tab->notesField, text, kNotesBytes);
    SetMissionNotes(doc, text);
  }
  if (tab->briefingField != nullptr) {
    GetEditText(tab->briefingField, text, kBriefingBytes);
    SetMissionBriefing(doc, text);
  }
  if (tab->targetAreaMenu != nullptr && tab->targetAreaMenu->Selected() != 0) {
    SetTargetArea(doc, AreaOfLine(tab->targetAreaMenu->Selected()));
  }
}

// Text typed but not yet committed is overwritten here. After TearDown the menus are null and
// Choose skips them, so the texts alone are set.
void ReloadMissionTab() {
  EditorMissionTabScreen* tab = MissionTab();
  if (tab == nullptr || gEditorMission == nullptr) return;
  const MissionDocument& doc = *gEditorMission;
  CopyField(tab->nameField, doc.name);
  CopyField(tab->notesField, doc.notes);
  CopyField(tab->briefingField, doc.briefing);
  Choose(tab, kMissionTargetButton, tab->targetAreaMenu, TargetAreaLine(doc.targetArea));
  Choose(tab, kMissionHourButton, tab->hourMenu, doc.hour + 1);
  Choose(tab, kMissionMinuteButton, tab->minuteMenu, doc.minute / 10 + 1);
  Choose(tab, kMissionWeatherButton, tab->weatherMenu, doc.weather);
}

// ---------------------------------------------------------------------------------------------
// Info tab

EditorInfoTabScreen::EditorInfoTabScreen() : EditorTabScreen(kTabInfo) {
  // Idle is what answers a needsRedraw set by HandleControl, so this screen asks for idle calls.
  wantsIdle = 1;
  AddScreenControl(
      NewPictureButton(kInfoUnitButton, 46, 33, kButtonKindPopupMenu, 1209, 1210, 0, 1211));
  RegisterScreenControls();
}

EditorInfoTabScreen::~EditorInfoTabScreen() { TearDown(); }

bool EditorInfoTabScreen::SetUp() {
  if (isSetUp) return false;
  unitMenu = new StringList;
  SetButtonPopupMenu(FindScreenControl(kInfoUnitButton), unitMenu);
  // Holds unit addresses as plain numbers and does not own the units; they belong to the mission
  // document.
  unitChoices = new LinkedList;
  isSetUp = 1;
  return true;
}

void EditorInfoTabScreen::TearDown() {
  SetButtonPopupMenu(FindScreenControl(kInfoUnitButton), nullptr);
  delete unitMenu;
  unitMenu = nullptr;
  delete unitChoices;
  unitChoices = nullptr;
  isSetUp = 0;
}

void EditorInfoTabScreen::Open() {
  if (!isSetUp && !SetUp()) return;
  ScreenBase::Open();
  PreloadPicture(kInfoPanel);
  Redraw();
}

void EditorInfoTabScreen::Idle() {
  ScreenBase::Idle();
  if (needsRedraw) Redraw();
}

// Bases to carriers are named by their place, left blank when the place is 0 or outside the table.
// Player to wingman 2 need no number, and other kinds get one. The range tests depend on the order
// of the kind values. Text too long for the buffer is cut and still terminated.
void InfoUnitLineText(const MissionUnit* unit, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  out[0] = '\0';
  if (unit == nullptr) return;
  if (unit->kind >= kKindBase && unit->kind <= kKindCarrier) {
    const uint32_t place = GetTargetPlace(unit);
    std::snprintf(out, size, "%s", place > 0 && place < uint32_t(kPlaceCount) ? kTheatrePlaces[place].name : "");
  } else if (unit->kind >= kKindPlayer && unit->kind <= kKindWingman2) {
    std::snprintf(out, size, "%s", KindLongName(unit->kind));
  } else {
    std::snprintf(out, size, "%s %d", KindLongName(unit->kind), unit->number);
  }
}

// Builds the menu and unitChoices in parallel, so that line n of one belongs to entry n of the
// other and HandleControl can turn a line into a unit. Two friendly units and one enemy give five
// lines: heading, unit, unit, heading, unit.
void EditorInfoTabScreen::RebuildUnitList() {
  if (unitMenu == nullptr || unitChoices == nullptr) return;
  unitMenu->Clear();
  unitChoices->Clear();
  std::vector<MissionUnit*> friendly, enemy;
  if (gEditorMission != nullptr) {
    for (const auto& unit : gEditorMission->units) {
      // A target unit that has no place yet is left out, as its line would have no name.
      if (unit->category == kCategoryTarget && GetTargetPlace(unit.get()) == 0) continue;
      (unit->side != 0 ? friendly : enemy).push_back(unit.get());
    }
  }
  auto before = [](const MissionUnit* a, const MissionUnit* b) {
    return a->kind != b->kind ? a->kind < b->kind : a->number < b->number;
  };
  // An exchange sort: equal units keep their list order.
  for (std::vector<MissionUnit*>* group : {&friendly, &enemy}) {
    std::vector<MissionUnit*>& g = *group;
    for (size_t i = 0; i + 1 < g.size(); ++i) {
      for (size_t j = i + 1; j < g.size(); ++j) {
        if (before(g[j], g[i])) std::swap(g[i], g[j]);
      }
    }
  }
  unitChoices->PushBack(0);
  for (MissionUnit* unit : friendly) unitChoices->PushBack(reinterpret_cast<uintptr_t>(unit));
  unitChoices->PushBack(0);
  for (MissionUnit* unit : enemy) unitChoices->PushBack(reinterpret_cast<uintptr_t>(unit));

  unitMenu->Add("Friendly");
  unitMenu->SetFlag0(1, 0);
  uint32_t chosen = 0;
  char text[StringList::kTextSize];
  for (int32_t n = 2; n <= unitChoices->Count(); ++n) {
    const auto* unit = reinterpret_cast<const MissionUnit*>(unitChoices->At(n));
    if (unit == nullptr) {
      unitMenu->Add("Enemy");
      unitMenu->SetFlag0(unitMenu->Count(), 0);
      unitMenu->SetFlag3(unitMenu->Count(), 1);
      continue;
    }
    InfoUnitLineText(unit, text, sizeof text);
    unitMenu->Add(text);
    if (unit == gSelectedUnit) chosen = unitMenu->Count();
  }
  PictureButton* button = FindScreenControl(kInfoUnitButton);
  if (chosen != 0) {
    Choose(this, kInfoUnitButton, unitMenu, chosen);
  } else {
    // The selected unit is not in the list, or there is none, so a remaining menu choice is taken
    // off and the button says so.
    if (unitMenu->Selected() != 0) unitMenu->Select(unitMenu->Selected(), 0);
    SetButtonLabel(button, "No unit selected");
  }
}

// The request is cleared even when the tab is closed; nothing is lost, since Open redraws anyway.
void EditorInfoTabScreen::Redraw() {
  needsRedraw = 0;
  if (!IsScreenOpen()) return;
  SetDrawPort(&gScreenPort);
  RealizeCurrentPalette();
  DrawPicture(kInfoPanel, 0, 26);
  if (MissionUnit* unit = gSelectedUnit; unit != nullptr) {
    // The icon is brought up to date before its size is read, because the size places it: centred
    // on (22, 80), a 32-pixel-wide icon starts at x 6.
    UpdateUnitIcon(unit);
    const PictureSize size = GetPictureSize(unit->icon);
    DrawPicture(unit->icon, 22 - size.width / 2, 80 - size.height / 2);
    TabFont(false);
    // A long kind name or armament takes the face's narrow cut to stay on the card.
    DrawTextString(unit->side == 0 ? "Enemy" : "Friendly", kInfoHeaderTextX, 62, true, gColourBlack,
                   gColourWhite);
    DrawTextFitted(KindLongName(unit->kind), kInfoHeaderTextX, 74, kInfoHeaderTextWidth, true,
                   gColourBlack, gColourWhite);
    DrawTextFitted(unit->text, kInfoHeaderTextX, 86, kInfoHeaderTextWidth, true, gColourBlack,
                   gColourWhite);
    const uint32_t photo = GetUnitPhoto(unit, gColumnPhotoSlot);
    const uint32_t place = GetTargetPlace(unit);
    // A photograph the game's pictures do not hold is left out.
    const uint32_t placePicture =
        place > 0 && place < uint32_t(kPlaceCount) ? kTheatrePlaces[place].picture : 0;
    // The unit's own photograph has priority. If it has a number but no picture, the place picture
    // is not tried instead.
    if (photo != 0) {
      if (HasPicture(photo)) DrawPicture(photo, 5, 136);
    } else if (placePicture != 0 && HasPicture(placePicture)) {
      DrawPicture(placePicture, 0, 224);
    }
  }
  // The list is rebuilt before the panes are drawn so that the button shows the current unit's
  // label.
  RebuildUnitList();
  RedrawActivePanes();
}

void EditorInfoTabScreen::HandleControl(uint32_t id) {
  if (id != kInfoUnitButton || unitChoices == nullptr || gEditorMission == nullptr) return;
  const uint32_t k = GetButtonMenuChoice(FindScreenControl(kInfoUnitButton));
  if (k == 0 || int32_t(k) > unitChoices->Count()) return;
  auto* unit = reinterpret_cast<MissionUnit*>(unitChoices->At(int32_t(k)));
  // Entry 0 is a heading. The list dates from the last redraw and its unit may have left the
  // mission since, so the address is checked against the document before it is used.
  if (unit == nullptr || unit == gSelectedUnit || !IsDocumentUnit(*gEditorMission, unit)) return;
  SelectUnit(*gEditorMission, unit);
  needsRedraw = 1;
  if (EditorMapScreen* map = GetEditorMap()) {
    const MapPoint at = GetUnitPosition(unit);
    CentreMapOn(map, at.x, at.y);
    map->needsRedraw = 1;
  }
}

// ---------------------------------------------------------------------------------------------

bool SetUpEditorTabs() {
  EditorMissionTabScreen* mission = MissionTab();
  EditorInfoTabScreen* info = InfoTab();
  // SetUp also returns false for a tab that is already set up, so isSetUp is tested first to keep
  // that from counting as a failure. A missing tab is skipped. On failure, tabs set up earlier
  // stay so until TearDownEditorTabs.
  if (mission != nullptr && !mission->isSetUp && !mission->SetUp()) return false;
  if (info != nullptr && !info->isSetUp && !info->SetUp()) return false;
  auto* unit = dynamic_cast<EditorUnitTabScreen*>(GetScreen(kUnitTabSlot));
  if (unit != nullptr && !unit->isSetUp && !unit->SetUp()) return false;
  return true;
}

void TearDownEditorTabs() {
  if (EditorMissionTabScreen* mission = MissionTab()) mission->TearDown();
  if (EditorInfoTabScreen* info = InfoTab()) info->TearDown();
  if (auto* unit = dynamic_cast<EditorUnitTabScreen*>(GetScreen(kUnitTabSlot))) unit->TearDown();
}
