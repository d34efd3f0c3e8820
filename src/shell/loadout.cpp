/*
 * Lets the pilot arm nine stations and starts the flight with the result. Each station holds a
 * one-bit mask whose bit number is the row in the store table, the grid and the icon table alike.
 * Open filters the pilot's loadout through the station masks and the mission's excluded stores
 * into edited_; grid clicks, polled in Idle, and the presets change that copy and write it back to
 * the pilot. LaunchFlight then saves the settings, closes the screens and picks the launcher by
 * mission type.
 */
#include "shell/loadout.h"

#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/mac_paths.h"
#include "platform/settings_file.h"
#include "platform/widgets.h"
#include "shell/career_scoring.h"
#include "shell/flight_launcher.h"
#include "shell/shell_frame.h"

// Bit r allows table row r: 0x40009 has bits 0, 3 and 18, so the fourth station takes nothing,
// AIM-120 or FLIR. Bit 0 is set in every mask, so a station can always be emptied.
const uint32_t kStationAllowedMasks[kLoadoutStations] = {0x3,     0x1FFFD, 0x37FB1, 0x40009, 0x26C01,
                                                         0x9,     0x37FB1, 0x1FFFD, 0x3};

// The position is the row and bit number, and the letters are out of order ('O' is row 6, 'I' row
// 7). Moving an entry would change the meaning of kStationAllowedMasks, kRowIcons and every stored
// loadout.
const StoreRow kStoreRowTable[kStoreRows] = {
    {'A', "EMPTY", 0},         {'B', "AIM-9Mx1", 190},    {'C', "AIM-9Mx2", 380},
    {'D', "AIM-120", 350},     {'E', "AGM-65B", 645},     {'F', "AGM-88", 790},
    {'O', "AGM-62", 1250},     {'I', "MK-82 LGB", 600},   {'K', "MK-83 LGB", 1100},
    {'M', "MK-84 LGB", 2100},  {'G', "MK-82 LDx2", 1040}, {'J', "MK-83 LDx2", 2130},
    {'L', "MK-84 LD", 1980},   {'H', "MK-82 HDx2", 1160}, {'N', "CBU-59B", 490},
    {'P', "B-57", 650},        {'T', "BLU-107B", 493},    {'Q', "EXT FUEL", 2500},
    {'S', "FLIR", 350},
};

namespace {

// The plan's icon of each row (row 0: the empty pylon).
constexpr uint32_t kRowIcons[kStoreRows] = {kEmptyStationIcon, 199, 200, 201, 202, 203, 212,
                                            206, 208, 210, 204, 207, 209, 205, 211, 213, 129,
                                            214, 215};

struct IconPlace {
  int32_t x, y;
};
constexpr IconPlace kIconPlaces[kLoadoutStations] = {{110, 327}, {131, 309}, {152, 291},
                                                     {173, 274}, {203, 293}, {234, 274},
                                                     {253, 291}, {277, 309}, {299, 327}};
constexpr int32_t kFlyX = 296, kHostX = 114, kJoinX = 290, kLaunchY = 277;
constexpr int32_t kExcludedCellLeft = kGridLeft - 1;
constexpr uint8_t kExcludedFileEnd = 255;

// Shared by every opening: the next flip of the launch label and the latch of a held click.
uint32_t gLaunchBlinkDeadline = 0;
uint8_t gClickLatch = 0;

// mask & (mask - 1) drops the lowest set bit, so it is 0 only for a single bit: 0x6 & 0x5 leaves
// 0x4 and fails. This check guards the table lookups by HighestBitIndex, which gives -1 for 0.
bool IsStoreRowMask(uint32_t mask) {
  return mask != 0 && (mask & (mask - 1)) == 0 && HighestBitIndex(mask) < kStoreRows;
}

bool NetworkMission() { return gMissionType == kMissionNetwork; }

}  // namespace

int32_t HighestBitIndex(uint32_t mask) {
  int32_t index = -1;
  for (; mask != 0; mask >>= 1) ++index;
  return index;
}

uint32_t RowToMask(int32_t row) { return row >= 1 && row < kStoreRows ? 1u << row : 1u; }

// The search starts at row 1, so the letter 'A' names nothing and a mission's file can't forbid
// the empty station.
uint32_t StoreLetterToMask(int letter) {
  for (int32_t row = 1; row < kStoreRows; ++row) {
    if (kStoreRowTable[row].letter == letter) return 1u << row;
  }
  return 0;
}

uint32_t StationIconPicture(uint32_t mask) {
  return IsStoreRowMask(mask) ? kRowIcons[HighestBitIndex(mask)] : kEmptyStationIcon;
}

int32_t LoadoutWeight(const uint32_t masks[kLoadoutStations]) {
  int32_t pounds = 0;
  for (int32_t s = 0; s < kLoadoutStations; ++s) {
    if (IsStoreRowMask(masks[s])) pounds += kStoreRowTable[HighestBitIndex(masks[s])].pounds;
  }
  return pounds;
}

void FormatExcludedStoresPath(char* out, size_t size, int32_t missionType, int32_t mission) {
  std::snprintf(out, size, mission < 10 ? "TALVOR:TEXT:weap%d0%d.txt" : "TALVOR:TEXT:weap%d%d.txt",
                int(missionType), int(mission));
}

// The bytes "BE" give 0x2 | 0x10 = 0x12. Lower-case letters, blanks and line ends match no row and
// add nothing.
uint32_t ParseExcludedStores(const uint8_t* bytes, size_t count) {
  uint32_t excluded = 0;
  for (size_t i = 0; i < count && bytes[i] != kExcludedFileEnd; ++i) {
    excluded |= StoreLetterToMask(bytes[i]);
  }
  return excluded;
}

// A path that can't be translated or a file that can't be opened forbids nothing, so the mission
// allows all stores.
uint32_t ReadExcludedStores(int32_t missionType, int32_t mission) {
  char name[64], path[1024];
  FormatExcludedStoresPath(name, sizeof name, missionType, mission);
  if (!TranslateMacPath(path, sizeof path, name)) return 0;
  std::FILE* file = OpenGameFile(path);
  if (file == nullptr) return 0;
  // A store list is a few letters; nothing past the first kilobyte names anything new.
  uint8_t bytes[1024];
  const size_t got = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  return ParseExcludedStores(bytes, got);
}

// The station is checked before it indexes the masks. FLIR (0x40000) passes for station index 3,
// whose mask is 0x40009, but not for index 5, whose mask is 0x9.
bool StationTakes(int32_t station, uint32_t mask, uint32_t excluded) {
  if (station < 0 || station >= kLoadoutStations || !IsStoreRowMask(mask)) return false;
  return (kStationAllowedMasks[station] & mask) != 0 && (excluded & mask) == 0;
}

bool LoadoutCellAt(int32_t x, int32_t y, int32_t* station, int32_t* row) {
  if (x < kGridLeft || x > kGridRight || y < kGridTop || y > kGridBottom) return false;
  *station = (x - kGridLeft) / kGridStep;
  *row = (y - kGridTop) / kGridStep;
  return true;
}

// ---------------------------------------------------------------------------------------------

LoadoutScreen::LoadoutScreen() {
  std::memcpy(allowed_, kStationAllowedMasks, sizeof allowed_);
  std::memcpy(edited_, gSettings.pilot.loadout, sizeof edited_);
  pilotSerial_ = gSettings.pilot.serial;
  wantsIdle = 1;
}

LoadoutScreen::~LoadoutScreen() {
  // Only into the pilot it was taken from: after a pilot switch the edit is another's.
  if (gSettings.pilot.serial == pilotSerial_) CopyToPilot();
}

void LoadoutScreen::CopyToPilot() {
  std::memcpy(gSettings.pilot.loadout, edited_, sizeof edited_);
}

void LoadoutScreen::Open() {
  // Read first because the filter below needs it. The mask then holds until the next Open, even if
  // the mission globals change meanwhile.
  excluded_ = ReadExcludedStores(gMissionType, gCurrentMission);
  pilotSerial_ = gSettings.pilot.serial;
  for (int32_t s = 0; s < kLoadoutStations; ++s) {
    const uint32_t mask = gSettings.pilot.loadout[s];
    // A forbidden store, or one the station can't carry (a damaged settings file), leaves it
    // empty; it comes back only by a new choice.
    edited_[s] = StationTakes(s, mask, excluded_) ? mask : 1u;
  }
  blinkPhase_ = 0;
  gLaunchBlinkDeadline = GetTicks() + kLaunchBlinkTicks;
  // The click that opened the screen is not a click on the grid.
  gClickLatch = IsMouseButtonDown() ? 1 : 0;
  // Redraw returns at once while isOpen is not set, so the base class opens first.
  ScreenBase::Open();
  Redraw();
}

void LoadoutScreen::Redraw() {
  if (!isOpen) return;
  SetDrawPort(&gCentredPort);
  RealizeCurrentPalette();
  DrawPicture(kLoadoutPage, 436, 148);
  DrawPicture(kLoadoutDisplay, 109, 249);
  DrawLoadoutGrid();
  DrawLaunchLabels(blinkPhase_);
  RedrawActivePanes();
}

void LoadoutScreen::DrawLaunchLabels(uint8_t phase) {
  SetDrawPort(&gCentredPort);
  if (NetworkMission()) {
    DrawPicture(kHostLabel[phase & 1], kHostX, kLaunchY);
    DrawPicture(kJoinLabel[phase & 1], kJoinX, kLaunchY);
  } else {
    DrawPicture(kFlyLabel[phase & 1], kFlyX, kLaunchY);
  }
}

void LoadoutScreen::DrawStationIcon(int32_t station) {
  const IconPlace& at = kIconPlaces[station];
  DrawPicture(StationIconPicture(edited_[station]), at.x, at.y);
}

void LoadoutScreen::DrawLoadoutGrid() {
  SetDrawPort(&gCentredPort);
  for (int32_t s = 0; s < kLoadoutStations; ++s) {
    const int32_t row = HighestBitIndex(edited_[s]);
    DrawPicture(kLoadoutMark, kGridLeft + kGridStep * s, kGridTop + kGridStep * (row < 0 ? 0 : row));
  }
  // Row 0 is skipped, as empty is never forbidden. These cells cover no station's mark, because
  // Open, ChooseCell and Preset keep excluded stores out of edited_.
  for (int32_t row = 1; row < kStoreRows; ++row) {
    if ((excluded_ & (1u << row)) == 0) continue;
    for (int32_t s = 0; s < kLoadoutStations; ++s) {
      DrawPicture(kLoadoutExcludedCell, kExcludedCellLeft + kGridStep * s, kGridTop + kGridStep * row);
    }
  }
  for (int32_t s = 0; s < kLoadoutStations; ++s) DrawStationIcon(s);
}

bool LoadoutScreen::ChooseCell(int32_t station, int32_t row) {
  if (station < 0 || station >= kLoadoutStations || row < 0 || row >= kStoreRows) return false;
  const uint32_t bit = RowToMask(row);
  if ((allowed_[station] & bit) == 0 || (excluded_ & bit) != 0) {
    PlayBeep();
    return false;
  }
  SetDrawPort(&gCentredPort);
  const int32_t x = kGridLeft + kGridStep * station;
  const int32_t oldRow = HighestBitIndex(edited_[station]);
  // The old mark must be cleared before edited_ changes, since its row is found from the old mask.
  DrawPicture(kLoadoutClearMark, x, kGridTop + kGridStep * (oldRow < 0 ? 0 : oldRow));
  // A second click on the chosen row empties the station: with 0x8 set, row 3 gives bit 0x8 again
  // and the mask becomes 1.
  edited_[station] = edited_[station] == bit ? 1u : bit;
  DrawPicture(kLoadoutMark, x, kGridTop + kGridStep * HighestBitIndex(edited_[station]));
  DrawStationIcon(station);
  CopyToPilot();
  return true;
}

void LoadoutScreen::Idle() {
  ScreenBase::Idle();
  const uint32_t now = GetTicks();
  // The signed difference survives a wrap of the tick counter: now = 5 against a deadline of
  // 0xFFFFFFFB gives 10, so the flip is due. A plain comparison would wait almost a whole cycle.
  if (int32_t(now - gLaunchBlinkDeadline) >= 0) {
    blinkPhase_ ^= 1;
    DrawLaunchLabels(blinkPhase_);
    gLaunchBlinkDeadline = now + kLaunchBlinkTicks;
  }
  if (!IsMouseButtonDown()) {
    gClickLatch = 0;
    return;
  }
  if (gClickLatch != 0) return;
  // Latched before the hit test, so a press counts once, where it is first seen; dragging it onto
  // or across the grid chooses nothing more.
  gClickLatch = 1;
  SetDrawPort(&gCentredPort);
  const MousePoint mouse = GetMousePosition();
  const PortPoint p = GlobalToPortLocal(mouse.x, mouse.y);
  int32_t station = 0, row = 0;
  if (LoadoutCellAt(p.x, p.y, &station, &row)) ChooseCell(station, row);
}

void LoadoutScreen::LaunchFlight(int32_t variant) {
  // The launchers read the pilot from the settings, so the edit must be there before one runs.
  CopyToPilot();
  SaveSettings();
  CloseScreen(kShellFrameSlot);
  Close();
  ClearScreenToBlack();
  // The frame comes back on the briefing after the flight (the loadout while there is none).
  SetShellHostedScreen(IsScreenBuilt(kBriefingSlot) ? kBriefingSlot : kLoadoutSlot);
  // The outside-campaign flag is tested before the type, so a campaign mission flown as practice
  // goes to FlyMission and not to the career flight. The variant matters only in the last branch,
  // the network one.
  if (gFlyingOutsideCampaign != 0 || gMissionType == kMissionTraining ||
      gMissionType == kMissionRedFlag || gMissionType == kMissionFile) {
    // A mission file flies the briefing's mission document (the launcher says when it can't).
    FlyMission(gMissionType, gCurrentMission);
  } else if (gMissionType == kMissionCampaign) {
    FlyCampaignMission();
  } else {
    FlyNetworkMission(variant);
  }
}

void LoadoutScreen::Cancel() {
  int32_t target = gLoadoutReturnScreen != 0 ? gLoadoutReturnScreen : kPilotRecordSlot;
  // The return screen may not be built; the pilot record then takes its place.
  if (!IsScreenBuilt(target)) target = kPilotRecordSlot;
  Close();
  if (ShellFrameScreen* frame = GetShellFrame()) frame->SetHostedScreen(target, true);
}

// With Shift held the current loadout is stored into the preset; otherwise the preset is loaded.
// saveSettings matters only for storing, as loading always saves.
void LoadoutScreen::Preset(uint32_t* preset, bool saveSettings) {
  if (IsShiftDown()) {
    std::memcpy(preset, edited_, sizeof edited_);
    CopyToPilot();
    if (saveSettings) SaveSettings();
    return;
  }
  bool refused = false;
  for (int32_t s = 0; s < kLoadoutStations; ++s) {
    // A forbidden store (or one the station can't carry) is left off; the rest is loaded.
    const bool takes = preset[s] == 1u || StationTakes(s, preset[s], excluded_);
    // Refusals are gathered so that one beep covers them all. A preset mask of 0 is no store row:
    // it counts as refused and leaves the station empty.
    refused = refused || !takes;
    edited_[s] = takes ? preset[s] : 1u;
  }
  if (refused) PlayBeep();
  CopyToPilot();
  SaveSettings();
  Redraw();
}

void LoadoutScreen::OnSideButton(int32_t id) {
  switch (id) {
    case 1:
      if (NetworkMission()) LaunchFlight(0);
      return;
    case 5: Cancel(); return;
    // One button serves as FLY or, in a network mission, as JOIN (variant 1); hosting has button
    // 1.
    case 6: LaunchFlight(NetworkMission() ? 1 : 0); return;
    case 9: Preset(gSettings.pilot.preset1, false); return;
    case 10: Preset(gSettings.pilot.preset2, true); return;
    default: return;
  }
}

bool LoadoutScreen::HandleEvent(KeyEvent event) {
  if (event.keyCode == host::kVkEscape) {
    Cancel();
    return true;
  }
  const uint32_t letter = EventLetter(event);
  if (event.keyCode == host::kVkReturn || letter == 'F') {
    // A network flight needs the choice between H and J, so Return and F are left unhandled there.
    if (NetworkMission()) return false;
    LaunchFlight(0);
    return true;
  }
  if (letter == 'H' || letter == 'J') {
    if (!NetworkMission()) return false;
    LaunchFlight(letter == 'H' ? 0 : 1);
    return true;
  }
  return false;
}

ScreenBase* ConstructLoadoutScreen() { return new LoadoutScreen; }
