// Network play as a player meets it: two copies of the game, each in its own window on its own
// display and in its own game folder with a fresh pilot, fly network mission 1 together from the
// menus. The joiner first tries the network card before anyone hosts and is told in words that
// no session answered; Enter closes the box. Then one hosts from the loadout and the other joins
// from the loadout; both fly. The host quits first, and the joiner is told so in words; both
// are debriefed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "platform/settings_file.h"
#include "private_display.h"
#include "scratch_game_folder.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using program_test::FakeKeyboard;
using program_test::PrivateDisplay;
using program_test::ScratchGameFolder;

constexpr unsigned long kKeysymShiftL = 0xffe1;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One copy of the game: its display, its folder, the process and the fake input.
class Game {
 public:
  Game() {
    if (display_.name().empty() || folder_.path().empty()) return;
    child_ = fork();
    if (child_ == 0) {
      if (chdir(folder_.path().c_str()) != 0) _exit(126);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("DISPLAY", display_.name().c_str(), 1);
      execl(VESKA_BINARY, VESKA_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    input_ = std::make_unique<FakeKeyboard>(display_.name());
    if (input_->ok()) program_test::RestPointerWhileStarting(*input_, 0);
  }
  ~Game() { Stop(); }
  bool ok() const { return child_ > 0 && input_ != nullptr && input_->ok(); }
  const std::string& folder() const { return folder_.path(); }

  // A click at (x, y) of the 640 x 480 screen, which the window shows at twice its size.
  void Click(int x, int y, int settle = 700) {
    input_->MovePointer(2 * x, 32 + 2 * y);
    Sleep(100);
    input_->Click();
    Sleep(settle);
  }
  void Keys(std::initializer_list<unsigned long> chord, int settle = 700) {
    input_->Chord(chord);
    Sleep(settle);
  }
  void Type(const std::string& text) {
    for (char c : text) input_->Chord({static_cast<unsigned long>(static_cast<unsigned char>(c))});
    Sleep(300);
  }
  fixtures::RgbPicture Shot() {
    fixtures::RgbPicture picture;
    program_test::CaptureShell(*input_, &picture);
    return picture;
  }
  // The window's close (the window system's quit); the exit status, -1 when it did not end.
  int Stop() {
    if (child_ <= 0) return -1;
    kill(child_, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
      ended = waitpid(child_, &status, WNOHANG) == child_;
      if (!ended) Sleep(20);
    }
    if (!ended) kill(child_, SIGKILL), waitpid(child_, &status, 0);
    child_ = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Still running (no crash, no sanitizer report).
  bool Running() {
    int status = 0;
    return child_ > 0 && waitpid(child_, &status, WNOHANG) == 0;
  }

 private:
  PrivateDisplay display_;
  ScratchGameFolder folder_;
  pid_t child_ = -1;
  std::unique_ptr<FakeKeyboard> input_;
};

// The screens' places (640 x 480) the players click.
constexpr int kTheater[2] = {150, 350}, kSettings[2] = {150, 316}, kMission[2] = {150, 386};
constexpr int kNetworkType[2] = {270, 318}, kPreflight[2] = {270, 282}, kNetworkCard[2] = {270, 388};
constexpr int kHost[2] = {128, 283}, kJoin[2] = {303, 283};
constexpr int kCardJoin[2] = {453, 208}, kCardOk[2] = {577, 460}, kCardCancel[2] = {485, 460};

// How many pixels two pictures differ in.
int64_t Differing(const fixtures::RgbPicture& a, const fixtures::RgbPicture& b) {
  if (a.pixels.size() != b.pixels.size()) return int64_t(a.pixels.size());
  int64_t n = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

void Keep(const fixtures::RgbPicture& picture, const std::string& name) {
  if (const char* folder = std::getenv("VESKA_KEEP_SHOTS")) {
    fixtures::WriteRgbPng(std::string(folder) + "/" + name + ".png", picture);
  }
}

MissionResult LastResult(const std::string& folder) {
  fixtures::TempFolder here;
  std::system(("cp '" + folder + "/Veska.cfg' '" + here.path() + "/Veska.cfg'").c_str());
  LoadSettings();
  return gSettings.lastResult;
}

TEST(NetworkWindows, TwoFreshPilotsHostAndJoinFromTheLoadoutFlyTogetherAndAreDebriefed) {
  Game host, joiner;
  ASSERT_TRUE(host.ok() && joiner.ok()) << "no display server or X test extension of our own";
  Sleep(4000);
  for (Game* g : {&host, &joiner}) {
    g->Keys({program_test::kKeysymReturn}, 2500);  // the start movies cut short
    g->Keys({program_test::kKeysymReturn}, 2500);  // the main menu: the pilot record
  }

  // The joiner tries the network card before anyone hosts.
  joiner.Click(kSettings[0], kSettings[1]);
  joiner.Click(kNetworkCard[0], kNetworkCard[1]);
  joiner.Click(kCardJoin[0], kCardJoin[1]);
  joiner.Type("127.0.0.1");
  const fixtures::RgbPicture card = joiner.Shot();
  joiner.Click(kCardOk[0], kCardOk[1], 8000);
  const fixtures::RgbPicture box = joiner.Shot();
  EXPECT_GT(Differing(box, card), 20000) << "no error box";
  joiner.Keys({program_test::kKeysymReturn}, 1500);
  const fixtures::RgbPicture after = joiner.Shot();
  EXPECT_GT(Differing(after, box), 20000) << "Enter left the error box up";
  joiner.Click(kCardCancel[0], kCardCancel[1]);
  Keep(card, "joiner_card");
  Keep(box, "joiner_no_session");
  Keep(after, "joiner_card_again");

  // Both go to network mission 1's loadout; one hosts, the other joins.
  for (Game* g : {&host, &joiner}) {
    g->Click(kTheater[0], kTheater[1]);
    g->Click(kNetworkType[0], kNetworkType[1]);
    g->Click(kMission[0], kMission[1]);
    g->Click(kPreflight[0], kPreflight[1], 1500);
  }
  const fixtures::RgbPicture loadout = host.Shot();
  Keep(loadout, "host_loadout");
  host.Click(kHost[0], kHost[1], 2000);
  joiner.Click(kJoin[0], kJoin[1], 1000);
  // The flight: both windows leave the shell. The joiner, the red wing, sees the leader on the
  // runway ahead; the host looks at it in the chase view of its wingman.
  Sleep(15000);
  const fixtures::RgbPicture joinerFlight = joiner.Shot();
  host.Keys({kKeysymShiftL, '3'}, 300);
  Sleep(1500);
  const fixtures::RgbPicture hostFlight = host.Shot();
  Keep(hostFlight, "host_flight");
  Keep(joinerFlight, "joiner_flight");
  EXPECT_GT(Differing(hostFlight, loadout), 100000) << "the host did not fly";
  EXPECT_GT(Differing(joinerFlight, loadout), 100000) << "the joiner did not fly";
  ASSERT_TRUE(host.Running() && joiner.Running());

  // The host quits its flight first: the joiner is told in words that the session ended, Enter
  // closes the box and its flight goes on until it quits too. Both are debriefed.
  host.Keys({program_test::kKeysymControlL, program_test::kKeysymQ}, 6000);
  const fixtures::RgbPicture ended = joiner.Shot();
  Keep(ended, "joiner_session_ended");
  joiner.Keys({program_test::kKeysymReturn}, 1500);
  const fixtures::RgbPicture alone = joiner.Shot();
  Keep(alone, "joiner_alone");
  EXPECT_GT(Differing(alone, ended), 5000) << "Enter left the error box up";
  joiner.Keys({program_test::kKeysymControlL, program_test::kKeysymQ}, 6000);
  const fixtures::RgbPicture hostDebrief = host.Shot(), joinerDebrief = joiner.Shot();
  Keep(hostDebrief, "host_debriefing");
  Keep(joinerDebrief, "joiner_debriefing");
  EXPECT_EQ(host.Stop(), 0);
  EXPECT_EQ(joiner.Stop(), 0);
  for (Game* g : {&host, &joiner}) {
    EXPECT_EQ(LastResult(g->folder()).kind, uint32_t(kResultNetwork)) << g->folder();
  }
}

}  // namespace
