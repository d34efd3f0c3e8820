// The loadout (screen 11), the frame's sub-screen in which the pilot arms the aircraft before a
// flight and from which every live flight of the shell starts. Its notebook page is a grid of 19
// store rows by 9 stations; the cockpit display shows the aircraft's plan with the store on each
// station, the two presets (AIR - AIR, AIR - GRD) and the launch label.
//
// A station mask has exactly one bit: bit 0 empty, bits 1..18 the store rows (top to bottom of
// the grid). Each station carries only the rows of its allowed mask, and the current mission may
// forbid stores through its excluded-stores file "TEXT/weap<type><nn>.txt". The pilot's loadout
// follows every change at once, so leaving by CANCEL keeps it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/shell_screens.h"

constexpr int32_t kStoreRows = 19;
constexpr int32_t kLoadoutStations = 9;

// The grid: the mark of station s (1..9) and row r (0..18) is at (520 + 11 (s - 1), 214 + 11 r).
constexpr int32_t kGridLeft = 520, kGridTop = 214, kGridStep = 11;
// The last pixel of the ninth column and of the nineteenth row: a click beyond them is off the
// grid (one pixel further would name a tenth station and a twentieth row).
constexpr int32_t kGridRight = kGridLeft + kLoadoutStations * kGridStep - 1;   // 618
constexpr int32_t kGridBottom = kGridTop + kStoreRows * kGridStep - 1;         // 422

// Pictures.
constexpr uint32_t kLoadoutPage = 216;
constexpr uint32_t kLoadoutDisplay = 218;
constexpr uint32_t kLoadoutMark = 217;
constexpr uint32_t kLoadoutClearMark = 219;
constexpr uint32_t kLoadoutExcludedCell = 994;
constexpr uint32_t kFlyLabel[2] = {575, 576};
constexpr uint32_t kHostLabel[2] = {578, 577};
constexpr uint32_t kJoinLabel[2] = {579, 580};
constexpr uint32_t kEmptyStationIcon = 220;
constexpr uint32_t kLaunchBlinkTicks = 30;

// The allowed rows of each station 1..9 (index 0..8).
extern const uint32_t kStationAllowedMasks[kLoadoutStations];

// One row of the store table: its store letter, the label and weight printed on the page.
struct StoreRow {
  char letter;
  const char* label;
  int32_t pounds;  // 0 for the empty row
};
extern const StoreRow kStoreRowTable[kStoreRows];

// The index of the highest set bit, -1 for 0 (the row of a station mask).
int32_t HighestBitIndex(uint32_t mask);
// 1 << row for rows 1..18; any other row gives 1 (empty).
uint32_t RowToMask(int32_t row);
// The row bit of a store letter (B..T of the table), 0 for any other byte.
uint32_t StoreLetterToMask(int letter);
// The plan's icon of a station mask; the empty icon for anything but a store row.
uint32_t StationIconPicture(uint32_t mask);
// The weight of the stores of nine station masks, in pounds (a mask that is not one store row
// weighs nothing).
int32_t LoadoutWeight(const uint32_t masks[kLoadoutStations]);

// The excluded-stores file of a mission: "TALVOR:TEXT:weap%d0%d.txt" below mission 10, else
// "TALVOR:TEXT:weap%d%d.txt".
void FormatExcludedStoresPath(char* out, size_t size, int32_t missionType, int32_t mission);
// The row bits the letters of `bytes` name, up to a byte 255 or the end; other bytes are skipped.
uint32_t ParseExcludedStores(const uint8_t* bytes, size_t count);
// The excluded mask of a mission's file; 0 when there is none.
uint32_t ReadExcludedStores(int32_t missionType, int32_t mission);

// True when station (0..8) may take `mask` with `excluded` forbidden: a single store row the
// station carries and the mission allows, or empty.
bool StationTakes(int32_t station, uint32_t mask, uint32_t excluded);

// The grid cell under a point of the centred port: false off the grid.
bool LoadoutCellAt(int32_t x, int32_t y, int32_t* station, int32_t* row);

class LoadoutScreen : public ShellSubScreen {
 public:
  LoadoutScreen();
  ~LoadoutScreen() override;
  void Open() override;
  bool HandleEvent(KeyEvent event) override;
  void Idle() override;
  void Redraw() override;
  void OnSideButton(int32_t id) override;

  // The common start of a flight: variant 0 hosts, 1 joins a network mission.
  void LaunchFlight(int32_t variant);
  // A click on grid cell (station 0..8, row 0..18): true when the loadout took it, false (the
  // refusal beep) when the station can't carry the row or the mission forbids it.
  bool ChooseCell(int32_t station, int32_t row);
  void DrawLoadoutGrid();

  const uint32_t* edited() const { return edited_; }
  uint32_t excluded() const { return excluded_; }
  uint8_t blinkPhase() const { return blinkPhase_; }

 private:
  void DrawLaunchLabels(uint8_t phase);
  void DrawStationIcon(int32_t station);
  void CopyToPilot();
  void Cancel();
  void Preset(uint32_t* preset, bool saveSettings);

  uint32_t allowed_[kLoadoutStations];
  uint32_t edited_[kLoadoutStations];
  uint32_t excluded_ = 0;
  uint8_t blinkPhase_ = 0;
  // The pilot the edited loadout was taken from (the roster may switch pilots under it).
  uint32_t pilotSerial_ = 0;
};

ScreenBase* ConstructLoadoutScreen();
