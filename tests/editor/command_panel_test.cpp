// The command panels below the Unit tab's route list, on the headless back end in the game
// folder the build made: the base's handling of choices, buttons and a command that is no longer
// selected; the shared menus; and the Initialize panels' rules (side, kind, objective class,
// appearance, loadout by kind, start base by side and room) as tables of choices and the fields
// they leave in the command and the unit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/command_panel.h"
#include "editor/editor_frame.h"
#include "editor/editor_map.h"
#include "editor/editor_unit_tab.h"
#include "editor/mission_document.h"
#include "editor_test_support.h"
#include "fixtures/game_folder.h"
#include "fixtures/temp_folder.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "platform/containers.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "platform/widgets.h"

namespace {

class PanelTest : public editor_tests::EditorModelTest {
 protected:
  void SetUp() override {
    EditorModelTest::SetUp();
    folder_ = std::make_unique<fixtures::TempFolder>();
    for (const char* part : {"Resources", "TEXT", "Missions"}) {
      ASSERT_EQ(symlink((fixtures::GameFolder() + "/" + part).c_str(), part), 0) << part;
    }
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    host::headless::SetIdleStep(1);
    ASSERT_TRUE(host::OpenWindow("panels", 640, 480, false));
    FlushKeyEvents();
    gInShell = 1;
    gAppActive = 1;
    gQuitRequested = 0;
    gSettings = SettingsBlock{};
    UpdateShellPorts();
    SetDrawPort(&gScreenPort);
    for (ScreenBase*& slot : gScreens) slot = nullptr;
    CreateEditorScreens(gScreens);
    frame = dynamic_cast<MissionEditorScreen*>(gScreens[kMissionEditorSlot]);
  }
  void TearDown() override {
    if (frame != nullptr && frame->IsScreenOpen()) frame->Close();
    CloseMissionEditor(frame);
    for (ScreenBase*& slot : gScreens) {
      delete slot;
      slot = nullptr;
    }
    host::Shutdown();
    folder_.reset();
    EditorModelTest::TearDown();
  }

  void Run(uint64_t ms = 50) {
    const uint64_t until = host::Milliseconds() + ms;
    while (host::headless::PendingEvents() > 0 || host::Milliseconds() < until) {
      PumpOneMessage();
      TickScreens();
    }
  }
  void OpenEditor(const char* path) {
    ASSERT_TRUE(OpenMissionEditor(frame, path));
    OpenScreen(kMissionEditorSlot);
    Run();
  }
  EditorUnitTabScreen* UnitTab() {
    return dynamic_cast<EditorUnitTabScreen*>(GetScreen(kUnitTabSlot));
  }
  // Selects the unit as a click on the map does and lets the Unit tab show its panel.
  CommandPanel* ShowUnit(MissionUnit* unit) {
    SelectUnit(*gEditorMission, unit);
    gSelectionLevel = kSelectUnit;
    Run();
    return dynamic_cast<CommandPanel*>(UnitTab()->currentPanel);
  }
  MissionUnit* UnitOfKind(uint32_t kind, int skip = 0) {
    for (const auto& u : gEditorMission->units) {
      if (u->kind == kind && skip-- == 0) return u.get();
    }
    return nullptr;
  }

  MissionEditorScreen* frame = nullptr;
  std::unique_ptr<fixtures::TempFolder> folder_;
};

// The choice a popup menu returns, handed to the panel as the widget layer does.
void Choose(CommandPanel* panel, uint32_t id, uint32_t line) {
  PictureButton* button = panel->FindScreenControl(id);
  ASSERT_NE(button, nullptr) << id;
  ASSERT_NE(GetButtonPopupMenu(button), nullptr) << id;
  button->menuChoice = line;
  panel->HandleControl(id);
}

std::vector<std::string> Lines(const StringList* menu) {
  std::vector<std::string> lines;
  for (uint32_t n = 1; menu != nullptr && n <= menu->Count(); ++n) lines.emplace_back(menu->Line(n));
  return lines;
}
std::vector<uint32_t> Flags(const StringList* menu, uint8_t (StringList::*flag)(uint32_t) const) {
  std::vector<uint32_t> flags;
  for (uint32_t n = 1; menu != nullptr && n <= menu->Count(); ++n) flags.push_back((menu->*flag)(n));
  return flags;
}

// ---------------------------------------------------------------------------------------------
// The base

// A panel of one popup and one check box that counts its loads and stores.
class ProbePanel : public CommandPanel {
 public:
  ProbePanel() {
    AddPopup(1, 100, 245, kPopupSetA);
    AddCheckBox(2, 53, 387, 53, 387, 111, 13);
    popupCount = 1;
    RegisterScreenControls();
  }
  void LoadCommand() override {
    ++loads;
    if (!BeginLoad()) return;
    Menu(1)->Add("one");
    Menu(1)->Add("two");
    ChooseLine(1, command->params[1] + 1);
    SetCheckBox(2, command->params[2] != 0);
  }
  void StoreCommand() override {
    ++stores;
    if (!HasUnitAndCommand()) return;
    command->params[1] = ChosenLine(1) - 1;
    command->params[2] = IsChecked(2) ? 1 : 0;
  }
  int loads = 0, stores = 0;
};

TEST_F(PanelTest, BaseStoresEveryChoiceAndLoadsOnlyTheSelectedCommand) {
  OpenEditor(nullptr);
  MissionDocument& doc = *gEditorMission;
  MissionUnit* unit = AddMissionUnit(doc, kCategoryAirplane, 900, 900);
  ASSERT_NE(unit, nullptr);
  MissionCommand* init = InitializeCommand(unit);
  SelectUnit(doc, unit);

  ProbePanel panel;
  ASSERT_TRUE(panel.BuildPopups());
  ASSERT_NE(panel.Menu(1), nullptr);
  EXPECT_EQ(GetButtonPopupMenu(panel.FindScreenControl(1)), panel.Menu(1));
  EXPECT_EQ(panel.Menu(2), nullptr);  // the check box has none
  init->params[1] = 1;
  init->params[2] = 0;
  panel.command = init;
  panel.LoadCommand();
  EXPECT_STREQ(panel.FindScreenControl(1)->label, "two");
  EXPECT_EQ(panel.Menu(1)->Selected(), 2u);

  // A choice labels, selects, marks the document, stores and reloads; choosing the line that is
  // selected already does all of it again.
  for (uint32_t line : {1u, 1u}) {
    doc.modified = 0;
    const int loads = panel.loads, stores = panel.stores;
    Choose(&panel, 1, line);
    EXPECT_EQ(init->params[1], line - 1);
    EXPECT_STREQ(panel.FindScreenControl(1)->label, "one");
    EXPECT_EQ(doc.modified, 1);
    EXPECT_EQ(panel.stores, stores + 1);
    EXPECT_EQ(panel.loads, loads + 1);
  }
  // The menu left without a choice does nothing.
  doc.modified = 0;
  Choose(&panel, 1, 0);
  EXPECT_EQ(doc.modified, 0);

  // The check box has toggled when its click arrives: the click stores it.
  SetButtonState(panel.FindScreenControl(2), kCheckBoxChecked);
  panel.HandleControl(2);
  EXPECT_EQ(init->params[2], 1u);
  EXPECT_EQ(doc.modified, 1);

  // A command that is not the selected one any more (another selected, or it was deleted) is
  // neither loaded nor stored: the menus stay empty and the buttons as they were.
  SelectUnit(doc, UnitOfKind(kKindPlayer));
  panel.LoadCommand();
  EXPECT_EQ(panel.Menu(1)->Count(), 0u);
  EXPECT_STREQ(panel.FindScreenControl(1)->label, "one");
  init->params[1] = 7;
  panel.StoreCommand();
  EXPECT_EQ(init->params[1], 7u);
  // Without a selected unit the same.
  ClearEditorSelection();
  panel.LoadCommand();
  EXPECT_EQ(panel.Menu(1)->Count(), 0u);

  panel.FreePopups();
  EXPECT_EQ(GetButtonPopupMenu(panel.FindScreenControl(1)), nullptr);
  EXPECT_EQ(panel.Menu(1), nullptr);
}

TEST(SharedPanelMenus, SideObjectiveAndAppearanceLines) {
  StringList side;
  FillSideMenu(&side);
  EXPECT_EQ(Lines(&side), (std::vector<std::string>{"Friendly         ", "Enemy            "}));
  EXPECT_EQ(SideLine(1), 1u);
  EXPECT_EQ(SideLine(0), 2u);
  EXPECT_EQ(SideOfLine(1), 1);
  EXPECT_EQ(SideOfLine(2), 0);

  // A friendly unit can't be an enemy's objective, an enemy unit no friendly one.
  struct {
    uint8_t side;
    std::vector<uint32_t> shown;
  } const objectives[] = {{1, {1, 0, 0, 0, 1}}, {0, {1, 1, 1, 1, 0}}};
  for (const auto& c : objectives) {
    StringList menu;
    FillObjectiveMenu(&menu, c.side);
    EXPECT_EQ(Lines(&menu),
              (std::vector<std::string>{"None", "Primary", "Secondary", "Ancillary", "Friendly"}));
    EXPECT_EQ(Flags(&menu, &StringList::Flag2), c.shown) << int(c.side);
  }

  StringList appearance;
  FillAppearanceMenu(&appearance);
  EXPECT_EQ(Lines(&appearance), (std::vector<std::string>{"100%", "80%", "60%", "40%", "20%"}));
  // A chance read from a file between or beyond the steps still selects a line.
  struct {
    uint32_t appearance, line;
  } const chances[] = {{100, 1}, {80, 2}, {60, 3}, {40, 4}, {20, 5}, {90, 1}, {0, 5}, {250, 1}};
  for (const auto& c : chances) EXPECT_EQ(AppearanceLine(c.appearance), c.line) << c.appearance;
  for (uint32_t line = 1; line <= 5; ++line) EXPECT_EQ(AppearanceLine(AppearanceOfLine(line)), line);
}

}  // namespace
