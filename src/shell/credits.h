// The credits (screen 14): the title picture with the credits strip rising through a window
// and the version; the main menu opens it, and the attract loop after a minute without input.
// The squadron chooser (screen 47, the frame's SQUADS tab): eight tail liveries, the chosen one
// stored as the current pilot's squadron.
#pragma once

#include <cstdint>

#include "shell/shell_screens.h"

constexpr uint32_t kCreditsPalette = 1019;
constexpr uint32_t kCreditsTitle = 281;
constexpr uint32_t kCreditsStrip = 1010;
constexpr uint32_t kCreditsGoBack = 8;
constexpr int32_t kCreditsStripX = 480;
constexpr int32_t kCreditsWindowBottom = 280, kCreditsWindowTop = 140;
// The version text under the title: 23 characters.
constexpr const char* kVersionText = "Veska  S/V-41  ver 1.04";

class CreditsScreen : public ShellScreen {
 public:
  CreditsScreen();
  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  bool HandleEvent(KeyEvent event) override;
  void Idle() override;
  void Redraw() override;

  void DrawStrip();
  int32_t WindowTop() const { return windowTop_; }
  int32_t SourceOffset() const { return sourceOffset_; }

 private:
  int32_t windowTop_ = kCreditsWindowBottom;
  int32_t sourceOffset_ = 0;
  int32_t stripHeight_ = 0, stripWidth_ = 0;
};

constexpr uint32_t kSquadronPalette = 1380;
constexpr uint32_t kSquadronAlbum = 1371;

class SquadronChooserScreen : public ShellScreen {
 public:
  SquadronChooserScreen();
  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  bool HandleEvent(KeyEvent event) override;
  void Redraw() override;
};
