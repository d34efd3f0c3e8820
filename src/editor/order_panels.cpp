/*
 * Builds the panels that edit a waypoint's orders, translating between a command's stored
 * parameters and the lines chosen in on-screen menus. A load starts with BeginLoad, fills the
 * menus and chooses the lines that match the parameters; a store reads the chosen lines back into
 * the same parameters. Menu lines count from 1 and table indexes from 0, so a panel's load and
 * store carry opposite offsets that must change together. The panels work on the command pointer
 * of their base class and on the shared selected unit, selected waypoint and mission. Constructors
 * add their controls first and register them last.
 */
#include "editor/order_panels.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "editor/editor_geometry.h"
#include "editor/editor_map.h"
#include "editor/initialize_panels.h"
#include "editor/loadout_table.h"
#include "editor/mission_document.h"
#include "editor/mission_units.h"
#include "editor/place_table.h"
#include "host/host.h"
#include "platform/containers.h"
#include "platform/draw_port.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"

namespace {

// The flag byte of Takeoff and Fly To Base and Land is the low byte of [1].
constexpr uint32_t kFlagByte = 0xFF;
// Bits above the low byte are ignored: 0x100 reads as 0, 0x102 as 2.
uint32_t FlagOf(const MissionCommand* c) { return c->params[1] & kFlagByte; }
// Keeps the upper 24 bits of the parameter: 0x1205 becomes 0x1201 when on and 0x1200 when off.
void SetFlag(MissionCommand* c, bool on) { c->params[1] = (c->params[1] & ~kFlagByte) | (on ? 1u : 0u); }

// Wait Near's "any" unit number, stored in an unsigned slot.
constexpr uint32_t kAnyUnitNumber = 0xFFFFFFFFu;

// The command stores the menu line itself, 1 to 4, so reordering these texts changes what stored
// commands mean.
const char* const kExplodeSizes[4] = {"Small     ", "Medium    ", "Large     ", "Nuke      "};
// Runs from high to low while the stored value runs from 3 down to 0; AggressivenessPanel converts
// with 4 minus the line, so both order and length matter.
const char* const kAggressivenessLines[4] = {"High", "Medium", "Low", "None"};
// Commands store the index, not the minutes: index 11 is 15 minutes. Moving or inserting an entry
// changes stored commands, and the values must ascend because TimerPanel compares minute indexes
// directly.
const uint32_t kMinuteTable[kTimerMinuteCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 25, 30};
const uint32_t kSecondTable[kTimerSecondCount] = {0, 1, 2, 3, 4, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55};
const uint32_t kDistanceFeet[kWaitNearDistanceCount] = {
    250,       1000,      2000,      3000,      4000,      5280,      2 * 5280,  3 * 5280,  4 * 5280, 5 * 5280,
    6 * 5280,  7 * 5280,  8 * 5280,  9 * 5280,  10 * 5280, 15 * 5280, 20 * 5280, 30 * 5280, 40 * 5280, 50 * 5280};
// Distances from one mile up are labelled by whole-number division, so such table entries must be
// exact multiples of this to show correctly.
constexpr uint32_t kFeetPerMile = 5280;

// Indexed by letter minus 'A'. Beyond entry 0, the filled entries are 6 to 13, 15 and 19, the same
// letters that IsBombLetter accepts; keep the two in step.
const char* const kOwnWeapons[26] = {
    "No weapon", "", "", "", "", "", "Mk82 GP bomb", "Mk82HD Snakeye", "Mk82 LGB", "Mk83 GP bomb",
    "Mk83 LGB", "Mk84 GP bomb", "Mk84 LGB", "CBU-59B Rockeye", "", "B-57 tactical nuke", "", "", "",
    "BLU-107B Durandal", "", "", "", "", "", ""};
// Uses the same letter positions as the own set, so one stored index works with either table.
const char* const kEnemyWeapons[26] = {
    "-", "", "", "", "", "", "250 kg. GP bomb x2", "250 kg. high-drag bomb x2", "250 kg. LGB",
    "500 kg. GP bomb x2", "500 kg. LGB", "1500 kg. GP bomb", "1500 kg. LGB", "RBK-500 cluster bomb", "",
    "Tactical nuke", "", "", "", "BetAB-500ShP concrete-piercing bomb", "", "", "", "", "", ""};
// Letters of bombs: the only ones a Bomb Waypoint offers beside "no weapon".
bool IsBombLetter(char letter) { return (letter >= 'G' && letter <= 'N') || letter == 'P' || letter == 'T'; }

// Wait Near's unit menu: two "any" lines, then these kinds.
constexpr uint32_t kWaitNearFirstKind = 8, kWaitNearLastKind = 25;
constexpr uint32_t kWaitNearFirstHelicopter = 37, kWaitNearLastHelicopter = 39;
// 2 + 18 + 3 = 23 lines, the upper bound StoreCommand accepts.
constexpr uint32_t kWaitNearUnitLines = 2 + (kWaitNearLastKind - kWaitNearFirstKind + 1) +
                                        (kWaitNearLastHelicopter - kWaitNearFirstHelicopter + 1);

// Needs lo <= hi; the cap is applied last, so hi would win otherwise.
uint32_t Clamp(uint32_t v, uint32_t lo, uint32_t hi) { return std::min(std::max(v, lo), hi); }

// Appends without clearing, so line numbers match the array only if the menu starts empty.
void Fill(StringList* menu, const char* const* texts, size_t count) {
  if (menu == nullptr) return;
  for (size_t i = 0; i < count; ++i) menu->Add(texts[i]);
}

void RedrawPanesIfOpen(const ScreenBase& panel) {
  if (panel.IsScreenOpen()) RedrawActivePanes();
}

// Finds out whether the bitmap exists by loading it; the bytes are dropped on return. Id 0 means
// no picture and skips the load.
bool HasPicture(uint32_t id) {
  std::vector<uint8_t> bytes;
  return id != 0 && host::LoadResource("BITMAP", id, &bytes);
}

}  // namespace

// An index past the table gives 0, which callers can't tell from the real entry at index 0.
uint32_t TimerMinutes(uint32_t index) { return index < kTimerMinuteCount ? kMinuteTable[index] : 0; }
uint32_t TimerSeconds(uint32_t index) { return index < kTimerSecondCount ? kSecondTable[index] : 0; }
uint32_t WaitNearDistanceFeet(uint32_t index) {
  return index < kWaitNearDistanceCount ? kDistanceFeet[index] : 0;
}

const char* BombWeaponName(uint32_t kind, uint32_t letterIndex) {
  if (letterIndex >= 26) return "";
  return kind < kKindMig21 ? kOwnWeapons[letterIndex] : kEnemyWeapons[letterIndex];
}

// ---------------------------------------------------------------------------------------------
// Takeoff

TakeoffPanel::TakeoffPanel() {
  AddCheckBox(kTakeoffClearanceBox, 54, 270, 56, 292, 106, 13);
  popupCount = 0;
  panelPicture = 1313;
  RegisterScreenControls();
}

void TakeoffPanel::LoadCommand() {
  if (!BeginLoad()) return;
  SetCheckBox(kTakeoffClearanceBox, FlagOf(command) != 0);
}

// The box holds only on or off, so a flag byte of 2 loads as checked and is stored back as 1.
void TakeoffPanel::StoreCommand() {
  if (!HasUnitAndCommand()) return;
  SetFlag(command, IsChecked(kTakeoffClearanceBox));
}

// ---------------------------------------------------------------------------------------------
// Fly To Base and Land

LandPanel::LandPanel() {
  AddPopup(kLandBaseButton, 47, 248, kPopupSetC);
  AddCheckBox(kLandPatternBox, 40, 269, 53, 269, 106, 13);
  popupCount = 1;
  panelPicture = 1300;
  RegisterScreenControls();
}

void LandPanel::LoadCommand() {
  if (!BeginLoad()) return;
  const MissionDocument& doc = *gEditorMission;
  const MissionUnit* unit = gSelectedUnit;
  StringList* menu = Menu(kLandBaseButton);
  // Base numbers 1 to 8 are also the line numbers, so landingBase needs no offset in either
  // direction.
  for (uint32_t b = 1; b <= 8; ++b) menu->Add(StartBaseName(b));
  // The unit's own landing never counts against the base it lands at.
  for (uint32_t b = 1; b <= 8; ++b) menu->SetFlag0(b, LandingStatus(doc, unit->kind, b, unit) == kBaseFree);
  // A stored base outside 1 to 8 chooses no line here.
  if (command->landingBase >= 1 && command->landingBase <= 8) ChooseLine(kLandBaseButton, command->landingBase);
  SetCheckBox(kLandPatternBox, FlagOf(command) != 0);
  RedrawPanesIfOpen(*this);
}

void LandPanel::StoreCommand() {
  // The waypoint is required too, because choosing a base moves it; without one, not even the
  // pattern flag is stored.
  if (!HasUnitAndCommand() || gSelectedWaypoint == nullptr) return;
  const uint32_t base = ChosenLine(kLandBaseButton);
  // With no valid line the stored base and the waypoint's position are kept, while the pattern
  // flag below is still written.
  if (base >= 1 && base <= 8) {
    command->landingBase = base;
    // Without a carrier in the mission the waypoint stays where it is.
    MapPoint at{0, 0};
    if (BaseStartPoint(*gEditorMission, base, &at)) SetWaypointPosition(gSelectedWaypoint, at.x, at.y);
    // Must follow the move, since the map is centred on the waypoint's own coordinates. The map
    // screen may be absent.
    if (EditorMapScreen* map = GetEditorMap()) {
      CentreMapOn(map, gSelectedWaypoint->mapX, gSelectedWaypoint->mapY);
      map->needsRedraw = 1;
    }
  }
  SetFlag(command, IsChecked(kLandPatternBox));
}

// ---------------------------------------------------------------------------------------------
// Explode

ExplodePanel::ExplodePanel() {
  AddPopup(kExplodeSizeButton, 97, 267, kPopupSetA);
  popupCount = 1;
  panelPicture = 1293;
  RegisterScreenControls();
}

void ExplodePanel::LoadCommand() {
  if (!BeginLoad()) return;
  Fill(Menu(kExplodeSizeButton), kExplodeSizes, 4);
  // Sizes are stored as 1 to 4, equal to the lines. Out-of-range values are clamped for display
  // only: 0 shows Small, 9 shows Nuke, and the command keeps its value until a store.
  ChooseLine(kExplodeSizeButton, Clamp(command->params[1], 1, 4));
}

void ExplodePanel::StoreCommand() {
  if (!HasUnitAndCommand()) return;
  if (const uint32_t k = ChosenLine(kExplodeSizeButton)) command->params[1] = k;
}

// ---------------------------------------------------------------------------------------------
// Heading, speed and altitude: a least and a most value

namespace {
// Capacity of the arrays given to FillLines, which is not told their size. Altitude is the longest
// list at 18 lines; a longer one needs this raised.
constexpr uint32_t kMaxRangeLines = 20;

// The line of the least's menu that stands for v: the line holding it, else the last line below
// it, else the first.
uint32_t LineOfValue(const uint32_t* values, uint32_t count, uint32_t v) {
  uint32_t line = 1;
  for (uint32_t i = 0; i < count; ++i) {
    if (values[i] <= v) line = i + 1;
    if (values[i] == v) return i + 1;
  }
  return line;
}
}  // namespace

RangePanel::RangePanel(int32_t minX, int32_t maxX, const ControlPictures& set, uint32_t picture,
                       const char* sameLine)
    : sameLine_(sameLine) {
  // Only the controls are set up here. The menus wait for LoadCommand, because a virtual FillLines
  // call during base construction would not reach the derived class.
  AddPopup(kRangeMinimumButton, minX, 267, set);
  AddPopup(kRangeMaximumButton, maxX, 267, set);
  popupCount = 2;
  panelPicture = picture;
  RegisterScreenControls();
}

void RangePanel::LoadCommand() {
  if (!BeginLoad()) return;
  StringList* least = Menu(kRangeMinimumButton);
  StringList* most = Menu(kRangeMaximumButton);
  uint32_t values[kMaxRangeLines] = {};
  uint32_t count = 0;
  FillLines(least, values, &count);
  most->Add(sameLine_);
  // Copying the texts keeps line i of the least at line i + 1 of the most, which the offsets here
  // and in StoreCommand depend on.
  for (uint32_t i = 1; i <= count; ++i) most->Add(least->Line(i));
  const uint32_t minLine = LineOfValue(values, count, command->params[1]);
  // LineOfValue returns at least 1, so the subtraction can't wrap.
  const uint32_t minimum = values[minLine - 1];
  // A most at or below the least would be the least again: those lines can't be chosen.
  for (uint32_t i = 0; i < count; ++i) most->SetFlag0(i + 2, values[i] > minimum);
  ChooseLine(kRangeMinimumButton, minLine);
  const uint32_t maximum = command->params[2];
  ChooseLine(kRangeMaximumButton, maximum > minimum ? LineOfValue(values, count, maximum) + 1 : 1);
}

void RangePanel::StoreCommand() {
  if (!HasUnitAndCommand()) return;
  uint32_t values[kMaxRangeLines] = {};
  uint32_t count = 0;
  StringList scratch;
  // The values are rebuilt, not read from the menu texts. FillLines must therefore give the same
  // list as at load time, which for speed and altitude depends on the selected unit's category.
  FillLines(&scratch, values, &count);
  const uint32_t minLine = ChosenLine(kRangeMinimumButton);
  const uint32_t maxLine = ChosenLine(kRangeMaximumButton);
  // Stored before the most, because the most's first line copies this new value.
  if (minLine >= 1 && minLine <= count) command->params[1] = values[minLine - 1];
  if (maxLine == 1) {
    command->params[2] = command->params[1];
  } else if (maxLine >= 2 && maxLine <= count + 1) {
    command->params[2] = values[maxLine - 2];
  }
  // A least raised past the most leaves "--" on show: the stored most follows it.
  if (command->params[2] < command->params[1]) command->params[2] = command->params[1];
}

HeadingPanel::HeadingPanel() : RangePanel(61, 111, kPopupSetB, 1305, " --") {}

void HeadingPanel::FillLines(StringList* menu, uint32_t* values, uint32_t* count) const {
  char text[12];
  *count = 0;
  // Twelve lines, 0 to 330. The degrees themselves are stored, unlike speed, which stores list
  // positions.
  for (uint32_t degrees = 0; degrees <= 330; degrees += 30) {
    std::snprintf(text, sizeof text, "%u", degrees);
    menu->Add(text);
    values[(*count)++] = degrees;
  }
}

SpeedPanel::SpeedPanel() : RangePanel(23, 104, kPopupSetA, 1307, kMaxSameLine) {}

// Stores the position in the category's list, not the speed, so the same number differs by unit: 3
// is 300 kts for an airplane, 60 kts for a helicopter and 30 mph for a column. Changing a list
// changes the meaning of stored commands.
void SpeedPanel::FillLines(StringList* menu, uint32_t* values, uint32_t* count) const {
  static const uint32_t kAircraft[] = {150, 200, 250, 300, 350, 400, 500, 600, 700, 800};
  static const uint32_t kColumn[] = {0, 10, 20, 30};
  static const uint32_t kHelicopter[] = {0, 20, 40, 60, 80, 100, 150};
  // With no unit selected the airplane list is used.
  const uint32_t category = gSelectedUnit != nullptr ? gSelectedUnit->category : kCategoryAirplane;
  const uint32_t* speeds = kAircraft;
  uint32_t n = std::size(kAircraft);
  const char* format = "%u kts";
  if (category == kCategoryColumn) {
    speeds = kColumn;
    n = std::size(kColumn);
    format = "%u mph";
  } else if (category == kCategoryHelicopter) {
    speeds = kHelicopter;
    n = std::size(kHelicopter);
  }
  char text[16];
  for (uint32_t i = 0; i < n; ++i) {
    std::snprintf(text, sizeof text, format, speeds[i]);
    menu->Add(text);
    values[i] = i;
  }
  *count = n;
}

AltitudePanel::AltitudePanel() : RangePanel(23, 104, kPopupSetA, 1304, kMaxSameLine) {}

void AltitudePanel::FillLines(StringList* menu, uint32_t* values, uint32_t* count) const {
  menu->Add("NOE");
  // Altitude values start at 1, so a stored 0 matches no line and LineOfValue falls back to this
  // first one.
  values[0] = 1;
  *count = 1;
  char text[24];
  if (gSelectedUnit != nullptr && gSelectedUnit->category == kCategoryAirplane) {
    // Steps 2 to 18 follow NOE, giving airplanes 18 lines whose stored value equals their line
    // number.
    for (uint32_t step = 2; step <= 18; ++step) {
      FormatAltitude(step, text, sizeof text);
      menu->Add(text);
      values[(*count)++] = step;
    }
  } else {
    // Other units, or no unit, get just one choice besides NOE, stored as 2.
    std::snprintf(text, sizeof text, "%d RALT", 1000);
    menu->Add(text);
    values[(*count)++] = 2;
  }
}

// ---------------------------------------------------------------------------------------------
// Set Timer: [1] least minutes, [2] most minutes, [3] least seconds, [4] most seconds (indexes)

namespace {
// Turns two indexes into seconds so that whole times can be compared: minute index 11 and second
// index 7 give 15 * 60 + 15 = 915.
uint32_t TimerTime(uint32_t minuteIndex, uint32_t secondIndex) {
  return TimerMinutes(minuteIndex) * 60 + TimerSeconds(secondIndex);
}
// Each of the maximum menus starts with this line: the same as the minimum.
const char* const kTimerSameLine = "  --";
}  // namespace

TimerPanel::TimerPanel() {
  AddPopup(kTimerMinimumMinutesButton, 38, 277, kPopupSetB);
  AddPopup(kTimerMinimumSecondsButton, 38, 308, kPopupSetB);
  AddPopup(kTimerMaximumMinutesButton, 122, 277, kPopupSetB);
  AddPopup(kTimerMaximumSecondsButton, 122, 308, kPopupSetB);
  popupCount = 4;
  panelPicture = 1314;
  RegisterScreenControls();
}

void TimerPanel::LoadCommand() {
  if (!BeginLoad()) return;
  // The limits below are written into the command itself, so loading can change a stored index.
  // Later table lookups and line choices depend on them.
  uint32_t* p = command->params;
  // Indexes from a file are kept inside the tables.
  p[1] = std::min(p[1], kTimerMinuteCount - 1);
  p[2] = std::min(p[2], kTimerMinuteCount - 1);
  p[3] = std::min(p[3], kTimerSecondCount - 1);
  p[4] = std::min(p[4], kTimerSecondCount - 1);
  StringList* minMinutes = Menu(kTimerMinimumMinutesButton);
  StringList* minSeconds = Menu(kTimerMinimumSecondsButton);
  StringList* maxMinutes = Menu(kTimerMaximumMinutesButton);
  StringList* maxSeconds = Menu(kTimerMaximumSecondsButton);
  // This extra first line puts table index i at line i + 2 in the maximum menus, against i + 1 in
  // the minimum menus.
  maxMinutes->Add(kTimerSameLine);
  maxSeconds->Add(kTimerSameLine);
  char text[8];
  for (uint32_t i = 0; i < kTimerMinuteCount; ++i) {
    std::snprintf(text, sizeof text, "%u", kMinuteTable[i]);
    minMinutes->Add(text);
    maxMinutes->Add(text);
  }
  for (uint32_t i = 0; i < kTimerSecondCount; ++i) {
    std::snprintf(text, sizeof text, "%u", kSecondTable[i]);
    minSeconds->Add(text);
    maxSeconds->Add(text);
  }
  // Second lines are enabled for the most's current minute. With a least of 5:10 and a most in
  // minute 5, only 15 seconds and up can be chosen; in minute 6 all of them can.
  const uint32_t least = TimerTime(p[1], p[3]);
  for (uint32_t i = 0; i < kTimerSecondCount; ++i) {
    maxSeconds->SetFlag0(i + 2, TimerTime(p[2], i) > least);
  }
  for (uint32_t i = 0; i < kTimerMinuteCount; ++i) {
    // In the least's own minute the most needs a second more, which 55 seconds does not leave.
    maxMinutes->SetFlag0(i + 2, !(i < p[1] || (i == p[1] && p[3] == kTimerSecondCount - 1)));
  }
  ChooseLine(kTimerMinimumMinutesButton, p[1] + 1);
  ChooseLine(kTimerMinimumSecondsButton, p[3] + 1);
  // "--" is shown only when both parts match, and then in both menus. A range of 5:10 to 5:15
  // shows 5 and 15, not "--" and 15.
  const bool same = p[3] == p[4] && p[1] == p[2];
  ChooseLine(kTimerMaximumMinutesButton, same ? 1 : p[2] + 2);
  ChooseLine(kTimerMaximumSecondsButton, same ? 1 : p[4] + 2);
}

void TimerPanel::StoreCommand() {
  if (!HasUnitAndCommand()) return;
  uint32_t* p = command->params;
  const uint32_t minMinutes = ChosenLine(kTimerMinimumMinutesButton);
  const uint32_t minSeconds = ChosenLine(kTimerMinimumSecondsButton);
  const uint32_t maxMinutes = ChosenLine(kTimerMaximumMinutesButton);
  const uint32_t maxSeconds = ChosenLine(kTimerMaximumSecondsButton);
  if (minSeconds >= 1) p[3] = std::min(minSeconds - 1, kTimerSecondCount - 1);
  if (minMinutes >= 1) p[1] = std::min(minMinutes - 1, kTimerMinuteCount - 1);
  // "--" stands for the minimum's own value: never an index before the tables.
  if (maxSeconds == 1) {
    p[4] = p[3];
  } else if (maxSeconds >= 2) {
    p[4] = std::min(maxSeconds - 2, kTimerSecondCount - 1);
  }
  if (maxMinutes == 1) {
    p[2] = p[1];
  } else if (maxMinutes >= 2) {
    p[2] = std::min(maxMinutes - 2, kTimerMinuteCount - 1);
  }
}

void TimerPanel::OnPopupChoice(uint32_t id, uint32_t k, bool redraw) {
  // Whether the other maximum menu showed "--" before this choice.
  const bool secondsWereSame = ChosenLine(kTimerMaximumSecondsButton) == 1;
  const bool minutesWereSame = ChosenLine(kTimerMaximumMinutesButton) == 1;
  // Redrawing is held back here and done once at the end, after the times have been made
  // consistent.
  CommandPanel::OnPopupChoice(id, k, false);
  if (!HasUnitAndCommand()) return;
  uint32_t* p = command->params;
  auto sameAsMinimum = [p] {
    p[2] = p[1];
    p[4] = p[3];
  };
  // With a least of 5:10 and the most at "--", picking minute 8 gives 8:00, and picking minute 5
  // gives 5:15, the next entry in the seconds table. Picking "--" resets both parts of the most.
  if (id == kTimerMaximumMinutesButton) {
    if (k == 1) {
      sameAsMinimum();
    } else if (secondsWereSame) {
      // A new most minute with the seconds still "--": the earliest time past the least.
      p[4] = p[2] != p[1] ? 0 : std::min(p[3] + 1, kTimerSecondCount - 1);
    }
    // Reloading puts the adjusted parameters into the menus. Without it, the StoreCommand below
    // would read the old lines and undo the adjustment.
    LoadCommand();
  } else if (id == kTimerMaximumSecondsButton) {
    // With a least of 5:10 and the most at "--", picking 30 seconds gives 5:30.
    if (k == 1) {
      sameAsMinimum();
    } else if (minutesWereSame) {
      // The seconds menu was greyed for the least's minute: the most stays in it.
      p[2] = p[1];
    }
    LoadCommand();
  }
  StoreCommand();
  // Covers a minimum raised to or past the maximum: the most collapses onto the least, and the
  // reload makes both maximum menus show "--".
  if (TimerTime(p[1], p[3]) >= TimerTime(p[2], p[4])) {
    sameAsMinimum();
    LoadCommand();
  }
  if (redraw) RedrawPanesIfOpen(*this);
}

// ---------------------------------------------------------------------------------------------
// Wait Near: [1] kind (0 any), [2] 0 any friendly, 1 any enemy, 2 of kind [1]; [3] unit number
// (any: all ones); [4] distance index

WaitNearPanel::WaitNearPanel() {
  AddPopup(kWaitNearUnitButton, 47, 267, kPopupSetC);
  AddPopup(kWaitNearIdButton, 130, 288, kPopupSetE);
  AddPopup(kWaitNearDistanceButton, 104, 309, kPopupSetA);
  popupCount = 3;
  panelPicture = 1315;
  RegisterScreenControls();
}

void WaitNearPanel::LoadCommand() {
  if (!BeginLoad()) return;
  const uint32_t* p = command->params;
  StringList* units = Menu(kWaitNearUnitButton);
  StringList* ids = Menu(kWaitNearIdButton);
  StringList* distances = Menu(kWaitNearDistanceButton);
  units->Add("Any Friendly");
  units->Add("Any Enemy");
  for (uint32_t kind = kWaitNearFirstKind; kind <= kWaitNearLastKind; ++kind) units->Add(KindLongName(kind));
  for (uint32_t kind = kWaitNearFirstHelicopter; kind <= kWaitNearLastHelicopter; ++kind) {
    units->Add(KindLongName(kind));
  }
  ids->Add("Any ID");
  char text[16];
  for (int n = 0; n <= 9; ++n) {
    std::snprintf(text, sizeof text, "%d", n);
    ids->Add(text);
  }
  for (uint32_t i = 0; i < kWaitNearDistanceCount; ++i) {
    const uint32_t feet = kDistanceFeet[i];
    if (feet < kFeetPerMile) {
      std::snprintf(text, sizeof text, "%u ft.", feet);
    } else {
      std::snprintf(text, sizeof text, "%u mi.", feet / kFeetPerMile);
    }
    distances->Add(text);
  }
  // Any friendly is also the fallback for a kind the menu does not list.
  uint32_t unitLine = 1;
  if (p[2] == 1) {
    unitLine = 2;
  } else if (p[2] == 2 && p[1] >= kWaitNearFirstKind && p[1] <= kWaitNearLastKind) {
    unitLine = p[1] - 5;
  } else if (p[2] == 2 && p[1] >= kWaitNearFirstHelicopter && p[1] <= kWaitNearLastHelicopter) {
    unitLine = p[1] - 16;
  }
  ChooseLine(kWaitNearUnitButton, unitLine);
  ChooseLine(kWaitNearIdButton, p[3] <= 9 ? p[3] + 2 : 1);
  ChooseLine(kWaitNearDistanceButton, std::min(p[4], kWaitNearDistanceCount - 1) + 1);
  // "Any friendly" and "any enemy" name no unit number.
  if (unitLine <= 2) FixButton(kWaitNearIdButton, "--");
}

void WaitNearPanel::StoreCommand() {
  if (!HasUnitAndCommand()) return;
  uint32_t* p = command->params;
  const uint32_t k = ChosenLine(kWaitNearUnitButton);
  if (k == 1 || k == 2) {
    p[1] = 0;
    p[2] = k - 1;
  } else if (k >= 3 && k <= 20) {
    p[1] = k + 5;
    p[2] = 2;
  } else if (k >= 21 && k <= kWaitNearUnitLines) {
    p[1] = k + 16;
    p[2] = 2;
  }
  const uint32_t id = ChosenLine(kWaitNearIdButton);
  p[3] = p[2] == 2 && id > 1 ? id - 2 : kAnyUnitNumber;
  if (const uint32_t d = ChosenLine(kWaitNearDistanceButton)) p[4] = d - 1;
}

// ---------------------------------------------------------------------------------------------
// Bomb and Shell Waypoint: the unit under the waypoint

UnitPickPanel::UnitPickPanel(uint32_t plainPicture, uint32_t targetPicture)
    : plainPicture_(plainPicture), targetPicture_(targetPicture) {
  // Controls are not registered here; the derived constructors do it once they have added their
  // own.
  wantsIdle = 1;
  panelPicture = plainPicture;
}

MissionUnit* UnitPickPanel::FindTarget() const {
  if (!HasUnitAndCommand() || gSelectedWaypoint == nullptr) return nullptr;
  return FindPlaceUnitNear(*gEditorMission, gSelectedWaypoint->mapX, gSelectedWaypoint->mapY);
}

void UnitPickPanel::Idle() {
  ScreenBase::Idle();
  if (!IsScreenOpen()) return;
  const MissionUnit* target = FindTarget();
  // The id is compared as well as the address, so a different unit at the same address still
  // causes a redraw.
  if (target != pickedUnit || (target != nullptr && target->id != pickedId)) Redraw();
}

void UnitPickPanel::Redraw() {
  if (!IsScreenOpen()) return;
  MissionUnit* target = FindTarget();
  // Chosen before the base class redraws, so that the panel is drawn with the picture for the
  // current target.
  panelPicture = target != nullptr ? targetPicture_ : plainPicture_;
  CommandPanel::Redraw();
  // Recorded even when there is no target; otherwise Idle would see a difference on each pass and
  // keep redrawing.
  pickedUnit = target;
  pickedId = target != nullptr ? target->id : 0;
  if (target == nullptr) return;
  const uint32_t place = GetTargetPlace(target);
  // A place number outside the table gets picture 0, which HasPicture rejects, so drawing falls
  // through to the icon and text.
  const uint32_t picture = place < uint32_t(kPlaceCount) ? kTheatrePlaces[place].picture : 0;
  if (place != 0 && HasPicture(picture)) {
    DrawPicture(picture, 0, 324);
    return;
  }
  const uint32_t icon = GetUnitIcon(target);
  const PictureSize size = GetPictureSize(icon);
  // Centres the icon on 70, 342: one 32 wide and 32 high starts at 54, 326.
  DrawPicture(icon, 70 - size.width / 2, 342 - size.height / 2);
  SetTextFontId(2);
  SetTextPointSize(9);
  ClearTextBold();
  DrawTextString(target->side != 0 ? "Friendly" : "Enemy", 91, 328, true, gColourBlack, gColourWhite);
  char text[64];
  std::snprintf(text, sizeof text, "%s %d", KindLongName(target->kind), int(target->number));
  DrawTextString(text, 91, 340, true, gColourBlack, gColourWhite);
}

BombWaypointPanel::BombWaypointPanel() : UnitPickPanel(1288, 1360) {
  AddPopup(kBombWeaponButton, 6, 267, kPopupSetD);
  AddPopup(kBombRippleButton, 130, 288, kPopupSetB);
  popupCount = 2;
  RegisterScreenControls();
}

void BombWaypointPanel::LoadCommand() {
  if (!BeginLoad()) return;
  uint32_t* p = command->params;
  const MissionUnit* unit = gSelectedUnit;
  // The player's aircraft and the wingmen carry the loadouts of the friendly S/V-41.
  const uint32_t kind = unit->kind >= kKindPlayer && unit->kind <= kKindWingman2 ? kKindFriendlySv41 : unit->kind;
  const MissionCommand* init = InitializeCommand(unit);
  // Only an airplane whose initialize command has the airplane type supplies a loadout; otherwise
  // just the "no weapon" line is flagged as shown.
  const bool loaded = unit->category == kCategoryAirplane && init != nullptr &&
                      init->type == kCommandInitAirplane;
  const uint32_t loadout = loaded ? init->params[4] : 0;
  StringList* weapons = Menu(kBombWeaponButton);
  // All 26 letters get a line, with flag 2 marking the ones to offer, so line number minus 1 is
  // always the stored letter index.
  for (uint32_t i = 0; i < 26; ++i) {
    const char letter = char('A' + i);
    const char* name = BombWeaponName(kind, i);
    char fallback[2] = {letter, 0};
    weapons->Add(name[0] != 0 ? name : fallback);
    const bool shown = i == 0 || (loaded && IsBombLetter(letter) && LoadoutHoldsLetter(kind, loadout, letter));
    weapons->SetFlag2(i + 1, shown ? 1 : 0);
  }
  StringList* ripple = Menu(kBombRippleButton);
  char text[8];
  for (int n = 0; n <= 4; ++n) {
    std::snprintf(text, sizeof text, "%d", n);
    ripple->Add(text);
  }
  ripple->Add("All");
  // A weapon the loadout no longer carries falls back to none.
  if (p[1] >= 26 || weapons->Flag2(p[1] + 1) == 0) p[1] = 0;
  ChooseLine(kBombWeaponButton, p[1] + 1);
  // Values 0 to 4 are the numbers shown and 5 is "All"; larger values also show "All".
  ChooseLine(kBombRippleButton, std::min<uint32_t>(p[2], 5) + 1);
}

void BombWaypointPanel::StoreCommand() {
  if (!HasUnitAndCommand()) return;
  if (const uint32_t k = ChosenLine(kBombWeaponButton)) command->params[1] = k - 1;
  if (const uint32_t k = ChosenLine(kBombRippleButton)) command->params[2] = k - 1;
}

ShellWaypointPanel::ShellWaypointPanel() : UnitPickPanel(1308, 1447) {
  // Has no controls of its own and so overrides neither load nor store; only the target display of
  // the base class is used.
  popupCount = 0;
  RegisterScreenControls();
}

// ---------------------------------------------------------------------------------------------
// Set Aggressiveness: [1] 3 high to 0 none

AggressivenessPanel::AggressivenessPanel() {
  AddPopup(kAggressivenessButton, 20, 284, kPopupSetC);
  popupCount = 1;
  panelPicture = 1306;
  RegisterScreenControls();
}

void AggressivenessPanel::LoadCommand() {
  if (!BeginLoad()) return;
  Fill(Menu(kAggressivenessButton), kAggressivenessLines, 4);
  ChooseLine(kAggressivenessButton, 4 - std::min<uint32_t>(command->params[1], 3));
}

void AggressivenessPanel::StoreCommand() {
  if (!HasUnitAndCommand()) return;
  if (const uint32_t k = ChosenLine(kAggressivenessButton)) command->params[1] = 4 - k;
}

// ---------------------------------------------------------------------------------------------

void CreateOrderPanels(ScreenBase* slots[kScreenSlots]) {
  // The panels are allocated here and only the table keeps their pointers. Each slot constant must
  // be below kScreenSlots.
  slots[kTakeoffPanelSlot] = new TakeoffPanel;
  slots[kLandPanelSlot] = new LandPanel;
  slots[kExplodePanelSlot] = new ExplodePanel;
  slots[kHeadingPanelSlot] = new HeadingPanel;
  slots[kSpeedPanelSlot] = new SpeedPanel;
  slots[kAltitudePanelSlot] = new AltitudePanel;
  slots[kTimerPanelSlot] = new TimerPanel;
  slots[kWaitNearPanelSlot] = new WaitNearPanel;
  slots[kBombWaypointPanelSlot] = new BombWaypointPanel;
  slots[kShellWaypointPanelSlot] = new ShellWaypointPanel;
  slots[kAggressivenessPanelSlot] = new AggressivenessPanel;
}

void RunUnitPickPanelIdle() {
  for (int32_t slot : {kBombWaypointPanelSlot, kShellWaypointPanelSlot}) {
    // An empty slot is skipped, and a panel that is not open returns from its own Idle without
    // searching for a target.
    if (ScreenBase* panel = GetScreen(slot)) panel->Idle();
  }
}
