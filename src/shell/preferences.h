// The preferences (screen 13), the frame's SETTINGS sub-screen: three notebook pages (detail,
// difficulty, preferences) whose 34 controls write the option bytes of the settings block at
// once: graphic detail with its preview, realism and damage, five skill and lethality scales,
// sound, frame rate, stick and input device, screen size and renderer.
#pragma once

#include <cstdint>

#include "shell/network_dialog.h"
#include "shell/shell_screens.h"

struct ControlPane;

enum : int32_t {
  kDetailPage = 0,
  kDifficultyPage = 1,
  kPreferencesPage = 2,
};

constexpr uint32_t kCalibrateButton = 35;

// The level scales: rows of nine marks 11 pixels apart from x 516.
enum : int32_t {
  kFriendlyLethalityRow = 0,
  kEnemyLethalityRow = 1,
  kEnemyPilotRow = 2,
  kEnemyAaaRow = 3,
  kEnemySamRow = 4,
};
constexpr int32_t kLevelRowY[5] = {350, 361, 390, 401, 412};
constexpr int32_t kLevelColumnX = 516, kLevelStep = 11;
// The level of a row in the settings block.
int32_t* LevelOfRow(int32_t row);
// The scale and level under a point of the difficulty page: false outside both scales.
bool LevelAt(int32_t x, int32_t y, int32_t* row, int32_t* level);

class PreferencesScreen : public ShellSubScreen {
 public:
  PreferencesScreen();
  ~PreferencesScreen() override;
  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  bool HandleEvent(KeyEvent event) override;
  void Idle() override;
  void Redraw() override;
  void OnSideButton(int32_t id) override;

  void SyncControls();
  void DrawPage();
  int32_t Page() const { return page_; }
  // The network session dialog over the screen (the NETWORK button's), its fields from `words`.
  void ShowNetworkDialog(const uint32_t words[4]);
  NetworkDialog& Network() { return network_; }

 private:
  void SwitchPage(int32_t page, bool deactivateAll);
  void DrawLevelMarks(int32_t row);
  void EditNetworkSettings();

  int32_t page_ = kDetailPage;
  ControlPane* pages_[3] = {};
  NetworkDialog network_{this};
};

// The three preview strips of the detail page, by the detail options.
void DrawDetailPreview();
