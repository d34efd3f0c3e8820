// The idle time that brings the credits counts only the shell's own time: a campaign flight of 70 s
// (longer than the shell's idle minute), started with the loadout's FLY button and ended with
// Ctrl+Q, ends in the debriefing, which stays up, and no credits come. The same script runs in
// veska-shell on the headless back end and in the program's own window, its keys and clicks sent
// through the X test extension; both end on the report of the flight as the career test has it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "private_display.h"
#include "scratch_game_folder.h"
#include "shell_script.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using program_test::FakeKeyboard;
using program_test::PrivateDisplay;
using shell_script::InOrder;
using shell_script::Joined;
using shell_script::StartsWithWords;

// A new pilot named on the pilot record, the campaign chosen on the theatre map, its first
// mission's briefing, the loadout's FLY button; 70 s of flight, Ctrl+Q; then the report: the
// printer finished with Space and the report left up for 8 s. The two times are what the test
// is about: the flight outlasts the idle minute, and the report stays up long enough for credits
// that should not come to come.
const std::string kToTheDebriefing =
    "wait 200\nkey enter\nwait 1200\n"
    "click 500 200\nkey end\nkey backspace x12\ntype Mara Veldt\nwait 300\n"
    "click 150 350\nwait 400\nclick 270 352\nwait 400\n"
    "click 150 386\nwait 400\nclick 250 318\nwait 400\n"
    "key enter\nwait 800\n"
    "click 337 283\nwait 70000\nkey q ctrl\n";
const std::string kTheReport = "wait 3000\nkey space\nwait 400\nshot after_flight\nwait 8000\n";
const std::string kScript = kToTheDebriefing + kTheReport;

std::string GoldenShellFolder() { return fixtures::GoldenFolder(__FILE__) + "/shell"; }

TEST(AttractAfterFlight, TheHeadlessShellKeepsTheDebriefingAfterALongFlight) {
  fixtures::TempFolder folder;
  ASSERT_TRUE(program_test::WriteDefaultSettings(folder.path()));
  int status = -1;
  const auto events = shell_script::RunShell(
      kScript, folder.path(), "--settings '" + folder.path() + "/Veska.cfg'", &status);
  ASSERT_EQ(status, 0) << Joined(events);
  std::string missing;
  EXPECT_TRUE(InOrder(events, {"flight live 2 1", "landed 4", "open 10 debriefing",
                               "shot after_flight.png", "close 10 debriefing", "quit"},
                      &missing))
      << missing << " is missing or out of order in\n" << Joined(events);
  // From the landing to the quit at the end nothing but the report is shown: the debriefing
  // closes only as the program quits.
  bool landed = false;
  for (size_t i = 0; i < events.size(); ++i) {
    landed = landed || StartsWithWords(events[i], "landed");
    if (!landed) continue;
    EXPECT_FALSE(StartsWithWords(events[i], "open 14 credits")) << Joined(events);
    if (StartsWithWords(events[i], "close 10 debriefing")) {
      EXPECT_TRUE(i + 1 < events.size() && events[i + 1] == "quit") << Joined(events);
    }
  }
  fixtures::RgbPicture report;
  ASSERT_TRUE(fixtures::ReadRgbPng(folder.path() + "/after_flight.png", &report));
  fixtures::ExpectMatchesGoldenRgbPng(report, GoldenShellFolder(), "career_debriefing");
}

TEST(AttractAfterFlight, TheProgramsWindowKeepsTheDebriefingAfterALongFlight) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own (Xvfb)";
  // The game folder's files seen through links; a settings file of the defaults of its own (a
  // first start without the movies).
  program_test::ScratchGameFolder folder;
  ASSERT_FALSE(folder.path().empty());
  ASSERT_TRUE(program_test::WriteDefaultSettings(folder.path()));
  const pid_t child = program_test::StartProgramOnDisplay(VESKA_BINARY, folder.path(), display.name());
  ASSERT_GE(child, 0);
  FakeKeyboard keyboard(display.name());
  ASSERT_TRUE(program_test::KeyboardReadyOrKill(keyboard, child));
  // The report is played once the debriefing shows, however long the flight took to end.
  program_test::WindowPlayer player(keyboard);
  fixtures::RgbPicture shown;
  ::testing::AssertionResult played = player.Play(kToTheDebriefing);
  if (played) played = program_test::AwaitShell(keyboard, "the debriefing", program_test::ShowsTheDebriefing, &shown);
  if (played) played = player.Play(kTheReport);
  const bool captured = program_test::CaptureShell(keyboard, &shown);
  program_test::StopProgram(child);
  ASSERT_TRUE(played);
  ASSERT_TRUE(captured);
  // The flight ran in real time, so how it went (and so the report's text and picture) depends on
  // the machine; what must hold is that the debriefing's room is what the window shows, not the
  // credits: its desk and printer and its left column, as the headless run's report has them.
  fixtures::RgbPicture golden;  // kept at half size
  ASSERT_TRUE(fixtures::ReadRgbPng(GoldenShellFolder() + "/career_debriefing.png", &golden));
  const fixtures::RgbPicture half = fixtures::HalveRgbPicture(shown);
  ASSERT_EQ(golden.width, half.width);
  ASSERT_EQ(golden.height, half.height);
  int differing = 0, compared = 0;
  for (int y = 0; y < half.height; ++y) {
    for (int x = 0; x < half.width; ++x) {
      if (y < 2 * half.height / 3 && x >= half.width / 7) continue;
      const uint32_t a = half.pixels[size_t(y) * size_t(half.width) + size_t(x)];
      const uint32_t b = golden.pixels[size_t(y) * size_t(golden.width) + size_t(x)];
      int most = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
      }
      ++compared;
      differing += most > 24;
    }
  }
  EXPECT_LT(differing, compared / 50) << differing << " of " << compared
                                      << " pixels of the debriefing's room differ";
}

}  // namespace
