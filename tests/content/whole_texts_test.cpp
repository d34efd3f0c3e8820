// Texts of the game's content as the player reads them: whole and in their places. The mission
// files' briefings and notes break only between paragraphs (the page wraps the lines itself)
// and fit their page; the demonstration replays' notes name what they fly; every label printed
// on the cockpit's panel stands whole in a view at every display size, and every name on the
// theatre charts and the briefings' chart cuts stands whole inside its chart.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "editor/mission_document.h"
#include "editor/mission_file.h"
#include "fixtures/game_folder.h"
#include "flight/cockpit_instruments.h"
#include "flight/replay_file.h"
#include "host/fonts.h"
#include "host/host.h"
#include "platform/text_fonts.h"
#include "platform/text_wrap.h"
#include "shell/briefing.h"
#include "sim/flight_record.h"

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

// A source picture of the game's content (data/...), from this file's place in the tree.
std::string ContentSource(const std::string& relative) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/tests/")) + "/data/" + relative;
}

// A text drawn on a picture: where its baseline starts, its em size, anchor, face, weight and
// text.
struct SvgLabel {
  double x = 0, y = 0, size = 0;
  std::string anchor = "start", text;
  bool bold = false;
  host::FontFamily family = host::FontFamily::Default;
};

// The picture's <text> elements, with the weight of the group around them when they give none.
std::vector<SvgLabel> ReadSvgLabels(const std::string& path) {
  std::ifstream in(path);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string svg = whole.str();
  const bool groupBold = svg.find("<g font-family=\"DejaVu Sans\" font-weight=\"bold\">") != std::string::npos;
  const std::regex element("<text ([^>]*)>([^<]*)</text>"), attribute("([a-z-]+)=\"([^\"]*)\"");
  std::vector<SvgLabel> labels;
  for (auto e = std::sregex_iterator(svg.begin(), svg.end(), element); e != std::sregex_iterator(); ++e) {
    SvgLabel label;
    label.text = (*e)[2];
    label.bold = groupBold;
    const std::string attributes = (*e)[1];
    for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute);
         a != std::sregex_iterator(); ++a) {
      const std::string name = (*a)[1], value = (*a)[2];
      if (name == "x") label.x = std::stod(value);
      if (name == "y") label.y = std::stod(value);
      if (name == "font-size") label.size = std::stod(value);
      if (name == "text-anchor") label.anchor = value;
      if (name == "font-weight") label.bold = value == "bold";
    }
    labels.push_back(label);
  }
  return labels;
}

// Where a label's ink lies in the picture's own units: its advance across, and from the top of
// its highest to the bottom of its lowest inked row, measured in the face the picture names.
struct InkBox {
  double left, top, right, bottom;
};
InkBox MeasureLabel(const SvgLabel& l) {
  const int em = int(std::lround(l.size));
  const int font = host::OpenFont(l.family, em, l.bold);
  host::FontMetrics metrics{};
  host::TextMask mask;
  EXPECT_TRUE(font != 0 && host::GetFontMetrics(font, &metrics) &&
              host::RenderText(font, l.text.c_str(), l.text.size(), false, &mask))
      << l.text;
  int first = mask.height, last = -1;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      if (mask.coverage[size_t(y) * size_t(mask.width) + size_t(x)] == 0) continue;
      first = std::min(first, y);
      last = std::max(last, y);
    }
  }
  const double scale = l.size / em, width = mask.width * scale;
  const double left = l.anchor == "middle" ? l.x - width / 2 : l.anchor == "end" ? l.x - width : l.x;
  return InkBox{left, l.y + (first - metrics.ascent) * scale, left + width,
                l.y + (last + 1 - metrics.ascent) * scale};
}

// Every label printed on the forward panel (one and a half screens tall: the forward view shows
// its top screen, the raised panel its lower screen from half a screen down) lies wholly in one
// of the views at 640, 800 and 1024 pixels: inside the picture, across neither the forward view's
// bottom edge nor the raised view's top edge, and under none of the instruments drawn over the
// panel (the three displays' panes and the lamps).
TEST(WholeTexts, EveryCockpitLabelStandsWholeInItsViewAtEveryDisplaySize) {
  const std::vector<SvgLabel> labels = ReadSvgLabels(ContentSource("cockpit/panel_forward.svg"));
  ASSERT_GE(labels.size(), 20u);
  struct Area {
    const char* what;
    int32_t left, top, right, bottom;
  };
  for (int32_t size = 0; size < 3; ++size) {
    static constexpr int32_t kWidths[3] = {640, 800, 1024};
    const int32_t width = kWidths[size], height = width * 3 / 4;
    SCOPED_TRACE(width);
    FlightSettings layout{};
    LayoutCockpitDisplays(&layout, size);
    std::vector<Area> covered;
    for (const auto& [what, pane] : {std::pair<const char*, CockpitPane>{"weapons display", layout.weaponsPane},
                                     {"radar display", layout.radarPane}}) {
      covered.push_back(Area{what, pane.left, pane.top, pane.left + pane.width, pane.top + pane.height});
    }
    // The situation display's pane is a strip across the panel; its map is the square of 232
    // (of 1024) in the middle.
    const CockpitPane& map = layout.situationPane;
    const int32_t half = width * 232 / 1024 / 2;
    covered.push_back(Area{"situation display", width / 2 - half, map.top, width / 2 + half, map.top + map.height});
    for (const LampRow& lamp : kLampTable) {
      const int16_t* at = lamp.at[size];
      covered.push_back(Area{"a lamp", at[0], at[1], at[0] + at[2], at[1] + at[3]});
    }
    const double scale = width / 1024.0;
    for (const SvgLabel& l : labels) {
      const InkBox ink = MeasureLabel(l);
      // The pixels the label touches at this width.
      const int32_t left = int32_t(std::floor(ink.left * scale)), top = int32_t(std::floor(ink.top * scale));
      const int32_t right = int32_t(std::ceil(ink.right * scale)), bottom = int32_t(std::ceil(ink.bottom * scale));
      const std::string where = "\"" + l.text + "\" at " + std::to_string(left) + "," +
                                std::to_string(top) + " - " + std::to_string(right) + "," +
                                std::to_string(bottom);
      EXPECT_TRUE(left >= 0 && right <= width && top >= 0 && bottom <= height * 3 / 2)
          << where << " runs out of the panel";
      EXPECT_TRUE(bottom <= height || top >= height) << where << " is cut by the forward view's bottom edge";
      EXPECT_TRUE(bottom <= height / 2 || top >= height / 2) << where << " is cut by the raised view's top edge";
      for (const Area& a : covered) {
        EXPECT_FALSE(left < a.right && a.left < right && top < a.bottom && a.top < bottom)
            << where << " lies under " << a.what;
      }
    }
  }
}

// Every name the content tool drew on the large theatre charts and on each briefing's cut of
// them (its list beside the pictures: each name's face, size and baseline, and the area of its
// picture the names must keep to), measured in its face: each lies whole inside its chart.
TEST(WholeTexts, EveryChartNameStandsWholeInsideItsChart) {
  std::ifstream in(std::string(VESKA_BUILD_FOLDER) + "/data/shell/briefing/chart_names.txt");
  ASSERT_TRUE(in.good()) << "no list of the charts' names";
  struct Chart {
    std::string picture;
    double left, top, right, bottom;
    std::vector<SvgLabel> names;
  };
  std::vector<Chart> charts;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "chart") {
      Chart c;
      words >> c.picture >> c.left >> c.top >> c.right >> c.bottom;
      charts.push_back(c);
    } else if (key == "name") {
      ASSERT_FALSE(charts.empty()) << line;
      SvgLabel l;
      std::string face;
      words >> face >> l.size >> l.x >> l.y;
      std::getline(words >> std::ws, l.text);
      l.bold = true;
      l.family = face == "narrow" ? host::FontFamily::NarrowSans : host::FontFamily::Default;
      EXPECT_TRUE(face == "chart" || face == "narrow") << line;
      charts.back().names.push_back(l);
    }
  }
  // The three theatres' charts and the first page of every briefing with a target.
  std::vector<std::string> pictures = {"large_0.png", "large_1.png", "large_2.png", "cut_356.png"};
  for (int page = 301; page <= 353; page += 2) pictures.push_back("cut_" + std::to_string(page) + ".png");
  for (int page : {436, 421, 423, 425, 427, 429}) pictures.push_back("cut_" + std::to_string(page) + ".png");
  for (const std::string& picture : pictures) {
    EXPECT_TRUE(std::any_of(charts.begin(), charts.end(), [&](const Chart& c) { return c.picture == picture; }))
        << picture << " is not in the list";
  }
  for (const Chart& c : charts) {
    SCOPED_TRACE(c.picture);
    // A cut over open sea has no names; a whole theatre has.
    if (c.picture.rfind("large_", 0) == 0) EXPECT_FALSE(c.names.empty());
    for (const SvgLabel& l : c.names) {
      const InkBox ink = MeasureLabel(l);
      EXPECT_TRUE(ink.left >= c.left && ink.top >= c.top && ink.right <= c.right && ink.bottom <= c.bottom)
          << "\"" << l.text << "\" at " << ink.left << "," << ink.top << " - " << ink.right << ","
          << ink.bottom << " leaves " << c.left << "," << c.top << " - " << c.right << "," << c.bottom;
    }
  }
}

}  // namespace
