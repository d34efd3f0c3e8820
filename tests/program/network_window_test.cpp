// Network play as a player meets it: two copies of the game, each in its own window on its own
// display and in its own game folder with a fresh pilot, fly network mission 1 together from the
// menus, on a UDP port the test found free (a game hosting on the machine holds the default
// one). The joiner first tries the network card before anyone hosts and is told in words that
// no session answered; Enter closes the box. Then one hosts from the loadout and the other joins
// from the loadout; both fly. The host quits first, and the joiner is told so in words; both
// are debriefed. Every step waits for what it shows (a picture, the program's words), not for a
// time.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "fixtures/udp_port.h"
#include "fixtures/wait_for.h"
#include "net/network_play.h"
#include "platform/settings_file.h"
#include "private_display.h"
#include "scratch_game_folder.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using fixtures::RgbPicture;
using program_test::DifferingPixels;
using program_test::FakeKeyboard;
using program_test::PrivateDisplay;
using program_test::ScratchGameFolder;
using program_test::Settle;

constexpr unsigned long kKeysymShiftL = 0xffe1;

// One copy of the game: its display, its folder (with `settings` as its settings file, or none:
// a first start), the process, what it says on stderr (every error box's words among it) and the
// fake input.
class Game {
 public:
  explicit Game(const std::vector<uint8_t>& settings = {}) {
    if (display_.name().empty() || folder_.path().empty()) return;
    if (!settings.empty()) {
      std::ofstream(folder_.path() + "/Veska.cfg", std::ios::binary)
          .write(reinterpret_cast<const char*>(settings.data()), std::streamsize(settings.size()));
    }
    said_ = folder_.path() + "/said.txt";
    child_ = fork();
    if (child_ == 0) {
      if (chdir(folder_.path().c_str()) != 0) _exit(126);
      if (std::FILE* said = std::fopen(said_.c_str(), "w")) dup2(fileno(said), 2);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("DISPLAY", display_.name().c_str(), 1);
      execl(VESKA_BINARY, VESKA_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    input_ = std::make_unique<FakeKeyboard>(display_.name());
    if (input_->ok()) program_test::RestPointer(*input_);
  }
  ~Game() { Stop(); }
  bool ok() const { return child_ > 0 && input_ != nullptr && input_->ok(); }
  const std::string& folder() const { return folder_.path(); }
  FakeKeyboard& input() { return *input_; }

  // A click at (x, y) of the 640 x 480 screen, which the window shows at twice its size.
  void Click(int x, int y) {
    input_->MovePointer(2 * x, 32 + 2 * y);
    input_->Click();
  }
  void Keys(std::initializer_list<unsigned long> chord) { input_->Chord(chord); }
  void Type(const std::string& text) {
    for (char c : text) input_->Chord({static_cast<unsigned long>(static_cast<unsigned char>(c))});
  }
  RgbPicture Shot() {
    RgbPicture picture;
    program_test::CaptureShell(*input_, &picture);
    return picture;
  }
  // What the program has said on stderr so far.
  std::string Said() const {
    std::ifstream in(said_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Waits for the window's picture to hold what `wanted` looks for; `shown` gets it.
  ::testing::AssertionResult Await(const std::string& what,
                                   const std::function<bool(const RgbPicture&)>& wanted,
                                   RgbPicture* shown) {
    return program_test::AwaitShell(*input_, what, wanted, shown);
  }
  // Waits for the picture to differ from `before` in more than `pixels` pixels and settle.
  ::testing::AssertionResult AwaitChange(const std::string& what, const RgbPicture& before,
                                         int64_t pixels, RgbPicture* after,
                                         Settle settle = Settle::kStill) {
    return program_test::AwaitShellChange(*input_, what, before, pixels, after, settle);
  }
  // Does `act` and waits for the screen it leads to (the picture changed and settled).
  ::testing::AssertionResult Step(const std::string& what, const std::function<void()>& act,
                                  RgbPicture* after = nullptr, Settle settle = Settle::kStill) {
    const RgbPicture before = Shot();
    act();
    RgbPicture shown;
    return AwaitChange(what, before, kStepPixels, after != nullptr ? after : &shown, settle);
  }
  // Waits until the program has said `words` on stderr.
  ::testing::AssertionResult AwaitSaid(const std::string& what, const std::string& words) {
    return fixtures::WaitFor(what, [&] { return Said().find(words) != std::string::npos; })
           << "; it said: " << Said();
  }
  // The window's close (the window system's quit); the exit status, -1 when it did not end.
  int Stop() {
    if (child_ <= 0) return -1;
    const int status = program_test::StopProgram(child_);
    child_ = -1;
    return status;
  }
  // Still running (no crash, no sanitizer report).
  bool Running() {
    int status = 0;
    return child_ > 0 && waitpid(child_, &status, WNOHANG) == 0;
  }

  // A step's change: more than a button lighting up.
  static constexpr int64_t kStepPixels = 200;

 private:
  PrivateDisplay display_;
  ScratchGameFolder folder_;
  std::string said_;
  pid_t child_ = -1;
  std::unique_ptr<FakeKeyboard> input_;
};

// The screens' places (640 x 480) the players click.
constexpr int kTheater[2] = {150, 350}, kSettings[2] = {150, 316}, kMission[2] = {150, 386};
constexpr int kNetworkType[2] = {270, 318}, kPreflight[2] = {270, 282}, kNetworkCard[2] = {270, 388};
constexpr int kHost[2] = {128, 283}, kJoin[2] = {303, 283};
constexpr int kCardJoin[2] = {453, 208}, kCardPort[2] = {508, 264}, kCardOk[2] = {577, 460},
              kCardCancel[2] = {485, 460};

void Keep(const RgbPicture& picture, const std::string& name) {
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

// A settings file of the defaults (a fresh pilot, no start movies) whose network settings name
// `port`, as the network card would have left them.
std::vector<uint8_t> SettingsWithPort(uint16_t port) {
  ResetSettings();
  net::NetworkSettings s;
  s.role = net::kNetworkRoleHost;
  s.players = 2;
  s.port = port;
  net::EncodeNetworkSettings(s, gSettings.networkSettings);
  std::vector<uint8_t> bytes(kSettingsFileBytes);
  EXPECT_TRUE(EncodeSettings(gSettings, bytes.data(), bytes.size()));
  return bytes;
}

// More than a quarter of the picture lit: a flight or a screen, not the black between them.
bool Lit(const RgbPicture& p) { return program_test::LitPixels(p) > int64_t(p.pixels.size()) / 4; }

TEST(NetworkWindows, TwoFreshPilotsHostAndJoinFromTheLoadoutFlyTogetherAndAreDebriefed) {
  // The session's port, held by the test until the host is to bind it: the joiner's first try
  // finds nobody answering there.
  fixtures::HeldUdpPort held;
  ASSERT_NE(held.port(), 0) << "no free UDP port";
  const std::string port = std::to_string(held.port());
  // The host's settings name the port; the joiner starts for the first time and types it on
  // the network card.
  Game host(SettingsWithPort(held.port())), joiner;
  ASSERT_TRUE(host.ok() && joiner.ok()) << "no display server or X test extension of our own";
  RgbPicture shown;
  ASSERT_TRUE(program_test::AwaitFirstScreen(joiner.input(), &shown));
  ASSERT_TRUE(joiner.Step("the main menu after the start movies", [&] {
    joiner.Keys({program_test::kKeysymReturn});
  }));
  ASSERT_TRUE(program_test::AwaitFirstScreen(host.input(), &shown));
  for (Game* g : {&host, &joiner}) {
    ASSERT_TRUE(g->Step("the pilot record", [&] { g->Keys({program_test::kKeysymReturn}); }));
  }

  // The joiner tries the network card before anyone hosts.
  ASSERT_TRUE(joiner.Step("the preferences", [&] { joiner.Click(kSettings[0], kSettings[1]); }));
  ASSERT_TRUE(joiner.Step("the network card", [&] { joiner.Click(kNetworkCard[0], kNetworkCard[1]); }));
  ASSERT_TRUE(joiner.Step("the card's join", [&] { joiner.Click(kCardJoin[0], kCardJoin[1]); }));
  ASSERT_TRUE(joiner.Step("the address typed", [&] { joiner.Type("127.0.0.1"); }));
  RgbPicture card;
  ASSERT_TRUE(joiner.Step("the port typed", [&] {
    joiner.Click(kCardPort[0], kCardPort[1]);
    joiner.Keys({program_test::kKeysymEnd});
    for (int i = 0; i < 6; ++i) joiner.Keys({program_test::kKeysymBackSpace});
    joiner.Type(port);
  }, &card));
  // OK, and again while the card stands as it was: on a loaded machine the click can go unseen.
  const std::string noSession = "No session answered at 127.0.0.1, UDP port " + port + ".";
  const auto giveUp = std::chrono::steady_clock::now() + fixtures::kPatience;
  bool told = false;
  while (!told && std::chrono::steady_clock::now() < giveUp && joiner.Running()) {
    if (DifferingPixels(joiner.Shot(), card) < Game::kStepPixels) joiner.Click(kCardOk[0], kCardOk[1]);
    told = fixtures::WaitFor("the joiner to be told no session answered",
                             [&] { return joiner.Said().find(noSession) != std::string::npos; },
                             std::chrono::seconds(15));
  }
  ASSERT_TRUE(joiner.AwaitSaid("the joiner to be told no session answered", noSession));
  RgbPicture box;
  EXPECT_TRUE(joiner.AwaitChange("the error box", card, 20000, &box));
  RgbPicture after;
  EXPECT_TRUE(joiner.Step("Enter to close the error box", [&] {
    joiner.Keys({program_test::kKeysymReturn});
  }, &after));
  EXPECT_GT(DifferingPixels(after, box), 20000) << "Enter left the error box up";
  ASSERT_TRUE(joiner.Step("the preferences again", [&] { joiner.Click(kCardCancel[0], kCardCancel[1]); }));
  Keep(card, "joiner_card");
  Keep(box, "joiner_no_session");
  Keep(after, "joiner_card_again");

  // Both go to network mission 1's loadout; one hosts, the other joins.
  for (Game* g : {&host, &joiner}) {
    ASSERT_TRUE(g->Step("the theatre map", [&] { g->Click(kTheater[0], kTheater[1]); }));
    ASSERT_TRUE(g->Step("the network missions", [&] { g->Click(kNetworkType[0], kNetworkType[1]); }));
    ASSERT_TRUE(g->Step("the mission", [&] { g->Click(kMission[0], kMission[1]); }));
    ASSERT_TRUE(g->Step("the loadout", [&] { g->Click(kPreflight[0], kPreflight[1]); }));
  }
  const RgbPicture loadout = host.Shot();
  Keep(loadout, "host_loadout");
  const size_t hostSaid = host.Said().size(), joinerSaid = joiner.Said().size();
  held.Release();
  host.Click(kHost[0], kHost[1]);
  EXPECT_TRUE(fixtures::WaitFor("the host to listen on UDP port " + port,
                                [&] { return fixtures::UdpPortInUse(held.port()); }))
      << host.Said();
  joiner.Click(kJoin[0], kJoin[1]);
  // The flight: both windows leave the shell (or an error box says why not). The joiner, the red
  // wing, sees the leader on the runway ahead; the host looks at it in the chase view of its
  // wingman.
  const auto flying = [&](Game& g, size_t saidBefore) {
    return [&g, &loadout, saidBefore](const RgbPicture& p) {
      return g.Said().find("Network Error", saidBefore) != std::string::npos ||
             (DifferingPixels(p, loadout) > 100000 && Lit(p));
    };
  };
  RgbPicture joinerFlight, hostFlight;
  ASSERT_TRUE(joiner.Await("the joiner's flight", flying(joiner, joinerSaid), &joinerFlight));
  ASSERT_TRUE(host.Await("the host's flight", flying(host, hostSaid), &hostFlight));
  ASSERT_EQ(host.Said().find("Network Error", hostSaid), std::string::npos) << host.Said();
  ASSERT_EQ(joiner.Said().find("Network Error", joinerSaid), std::string::npos) << joiner.Said();
  EXPECT_TRUE(host.Step("the chase view of the wingman", [&] { host.Keys({kKeysymShiftL, '3'}); },
                        &hostFlight, Settle::kStillOrMoving));
  Keep(hostFlight, "host_flight");
  Keep(joinerFlight, "joiner_flight");
  EXPECT_GT(DifferingPixels(hostFlight, loadout), 100000) << "the host did not fly";
  EXPECT_GT(DifferingPixels(joinerFlight, loadout), 100000) << "the joiner did not fly";
  ASSERT_TRUE(host.Running() && joiner.Running());

  // The host quits its flight first: the joiner is told in words that the session ended, Enter
  // closes the box and its flight goes on until it quits too. Both are debriefed.
  const size_t joinerSaidInFlight = joiner.Said().size();
  host.Keys({program_test::kKeysymControlL, program_test::kKeysymQ});
  RgbPicture hostDebrief, joinerDebrief;
  EXPECT_TRUE(host.Await("the host's debriefing", program_test::ShowsTheDebriefing, &hostDebrief));
  EXPECT_TRUE(fixtures::WaitFor("the joiner to be told the session ended", [&] {
    return joiner.Said().find("(DPERR_NOCONNECTION)", joinerSaidInFlight) != std::string::npos;
  })) << joiner.Said();
  RgbPicture ended;
  EXPECT_TRUE(joiner.AwaitChange("the box over the joiner's flight", joinerFlight, 5000, &ended));
  Keep(ended, "joiner_session_ended");
  RgbPicture alone;
  EXPECT_TRUE(joiner.Step("Enter to close the box", [&] { joiner.Keys({program_test::kKeysymReturn}); },
                          &alone, Settle::kStillOrMoving));
  Keep(alone, "joiner_alone");
  EXPECT_GT(DifferingPixels(alone, ended), 5000) << "Enter left the error box up";
  joiner.Keys({program_test::kKeysymControlL, program_test::kKeysymQ});
  EXPECT_TRUE(joiner.Await("the joiner's debriefing", program_test::ShowsTheDebriefing, &joinerDebrief));
  Keep(hostDebrief, "host_debriefing");
  Keep(joinerDebrief, "joiner_debriefing");
  EXPECT_EQ(host.Stop(), 0);
  EXPECT_EQ(joiner.Stop(), 0);
  for (Game* g : {&host, &joiner}) {
    EXPECT_EQ(LastResult(g->folder()).kind, uint32_t(kResultNetwork)) << g->folder();
  }
}

}  // namespace
