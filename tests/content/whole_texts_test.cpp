// Texts of the game's content as the player reads them: whole and in their places. The mission
// files' briefings and notes break only between paragraphs (the page wraps the lines itself)
// and fit their page; the demonstration replays' notes name what they fly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/mission_document.h"
#include "editor/mission_file.h"
#include "fixtures/game_folder.h"
#include "flight/replay_file.h"
#include "host/host.h"
#include "platform/text_fonts.h"
#include "platform/text_wrap.h"
#include "shell/briefing.h"

namespace {

using fixtures::GameFolder;

// The game folder's mission files, by name.
std::vector<std::string> MissionFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(GameFolder() + "/Missions")) {
    if (entry.path().extension() == ".msn") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// What is wrong with a text's line ends ("" nothing): it may break only between paragraphs, by
// an empty line (CR LF CR LF), and no paragraph is empty or starts or ends with a blank. An
// empty text is none.
std::string LineEndFault(const std::string& text) {
  if (text.empty()) return "";
  for (size_t at = 0;;) {
    const size_t next = text.find("\r\n\r\n", at);
    const std::string p = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
    if (p.find_first_of("\r\n") != std::string::npos) return "a line end inside \"" + p + "\"";
    if (p.empty() || p.front() == ' ' || p.back() == ' ') return "an empty or padded paragraph \"" + p + "\"";
    if (next == std::string::npos) return "";
    at = next + 4;
  }
}

// Each mission file's briefing and notes are paragraphs with no line end inside them, and each
// fits the briefing page's box (font 2 at 9 points), which clips what runs past its bottom.
TEST(WholeTexts, MissionFilesBreakOnlyBetweenParagraphsAndFitTheirPage) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(GameFolder().c_str()), 0) << GameFolder();
  ASSERT_TRUE(host::Init(host::Backend::Headless));
  SetTextFontId(2);
  SetTextPointSize(9);
  ClearTextBold();
  const int font = CurrentStyleFont();
  ASSERT_NE(font, 0);
  const std::vector<std::string> files = MissionFiles();
  EXPECT_GE(files.size(), 6u);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    auto doc = std::make_unique<MissionDocument>();
    std::string error;
    ASSERT_TRUE(ReadMissionFile(path.c_str(), doc.get(), &error)) << error;
    for (const char* text : {doc->briefing, doc->notes}) {
      EXPECT_EQ(LineEndFault(text), "");
      const size_t lines =
          WrapText(font, text, std::strlen(text), kNotesBoxWidth - 2 * kEditTextMargin).size();
      EXPECT_LE(int32_t(lines) * GetTextLineHeight(), kNotesBoxHeight)
          << lines << " lines of \"" << text << "\"";
    }
  }
  DeleteCachedFonts();
  host::Shutdown();
  ASSERT_EQ(chdir(cwd), 0);
}

// The replay library lists the demonstrations with their notes: each names the mission it
// flies, as a saved replay's notes do, and never the tool that recorded it.
TEST(WholeTexts, DemonstrationReplaysNameTheMissionTheyFly) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(GameFolder().c_str()), 0) << GameFolder();
  for (int n = 1; n <= 6; ++n) {
    const std::string path = "Demo/Demo" + std::to_string(n) + ".rpl";
    SCOPED_TRACE(path);
    auto record = std::make_unique<FlightRecord>();
    ASSERT_EQ(ReadFlightRecord(record.get(), path.c_str()), 1) << ReplayFileProblem();
    char notes[kReplayTextBytes];
    ASSERT_EQ(ReadReplayText(notes, path.c_str()), 1);
    const std::string flown =
        ReplayMissionName(uint32_t(record->missionType), uint32_t(record->missionNumber));
    EXPECT_FALSE(flown.empty()) << "type " << record->missionType << " mission " << record->missionNumber;
    EXPECT_EQ(std::string(notes), flown);
  }
  ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
