// Network play as players meet it, and as a hostile peer attacks it, between real processes on one
// machine, each on a UDP port found free:
// - two copies of the game in their own windows: the host's and the joiner's waits show the
//   lobby's card (what it is doing, who holds which slot, that Escape gives up, the time left),
//   the network card's red hint says what the last attempt did and goes when a field changes;
//   and a second flight starts with empty message lines;
// - veska-fly processes with a pilot of the test's own: one player's missiles shoot down another
//   player's aircraft and every process counts that kill the same; a fifth player finds the
//   session full and is told so;
// - a hostile player of the test's own that says its aircraft left or was killed and then names
//   its victims' positions, firing and claiming hits and kills there: neither the host nor the
//   joiner believes any of it.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "fixtures/udp_port.h"
#include "fixtures/wait_for.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "fly_tool.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/message_box.h"
#include "host/net_session.h"
#include "net/network_messages.h"
#include "net/network_play.h"
#include "net/network_player.h"
#include "net/network_session.h"
#include "platform/app_frame.h"
#include "private_display.h"
#include "scratch_game_folder.h"
#include "sim/aircraft_state.h"
#include "sim/flight_context.h"
#include "sim/flight_record.h"
#include "sim/radar.h"
#include "sim/remote_aircraft.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using Clock = std::chrono::steady_clock;
using fixtures::RgbPicture;
using program_test::FakeKeyboard;
using program_test::FlyScript;
using program_test::FlyToolCommand;
using program_test::NetworkReport;
using program_test::ParseNetworkReport;
using program_test::PrivateDisplay;
using program_test::ScratchGameFolder;
using program_test::ToolRun;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The longest a test waits for one thing, in the milliseconds the session calls take.
constexpr int kPatienceMs = int(fixtures::kPatience.count());

// Waits for the host to listen on the port (a socket of this machine bound to it).
::testing::AssertionResult AwaitListening(uint16_t port) {
  return fixtures::WaitFor("the host to listen on UDP port " + std::to_string(port),
                           [&] { return fixtures::UdpPortInUse(port); });
}

// --- Pictures --------------------------------------------------------------------------------

struct Box {
  int x, y, w, h;
};

RgbPicture Crop(const RgbPicture& p, const Box& b) {
  RgbPicture out{b.w, b.h, std::vector<uint32_t>(size_t(b.w) * size_t(b.h), 0)};
  for (int y = 0; y < b.h; ++y) {
    for (int x = 0; x < b.w; ++x) {
      const int sx = b.x + x, sy = b.y + y;
      if (sx >= 0 && sy >= 0 && sx < p.width && sy < p.height) {
        out.pixels[size_t(y) * size_t(b.w) + size_t(x)] = p.pixels[size_t(sy) * size_t(p.width) + size_t(sx)];
      }
    }
  }
  return out;
}

// Paints a box of the picture one colour: a part that differs from run to run (a port found
// free, a clock) is left out of a golden picture.
void Mask(RgbPicture* p, const Box& b) {
  for (int y = b.y; y < b.y + b.h && y < p->height; ++y) {
    for (int x = b.x; x < b.x + b.w && x < p->width; ++x) p->pixels[size_t(y) * size_t(p->width) + size_t(x)] = 0x808080;
  }
}

bool Near(uint32_t a, uint32_t b, int tolerance = 24) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
  }
  return true;
}

// How many pixels of the box are of about that colour.
int CountColour(const RgbPicture& p, const Box& b, uint32_t colour, int tolerance = 40) {
  int n = 0;
  for (int y = b.y; y < b.y + b.h; ++y) {
    for (int x = b.x; x < b.x + b.w; ++x) n += Near(p.pixels[size_t(y) * size_t(p.width) + size_t(x)], colour, tolerance);
  }
  return n;
}

// What ExpectMatchesGoldenRgbPng accepts, without failing: the golden file holds the picture at
// half its size, and at most 5 per mille of its pixels differ by more than 24 in a channel.
bool MatchesGolden(const RgbPicture& picture, const std::string& name) {
  RgbPicture golden;
  if (!fixtures::ReadRgbPng(fixtures::GoldenFolder(__FILE__) + "/" + name + ".png", &golden)) return false;
  const RgbPicture half = fixtures::HalveRgbPicture(picture);
  if (half.width != golden.width || half.height != golden.height) return false;
  size_t differing = 0;
  for (size_t i = 0; i < half.pixels.size(); ++i) differing += !Near(half.pixels[i], golden.pixels[i]);
  return differing * 1000 <= half.pixels.size() * 5;
}

bool Updating() { return std::getenv("VESKA_UPDATE_GOLDEN") != nullptr; }

void Keep(const RgbPicture& picture, const std::string& name) {
  if (const char* folder = std::getenv("VESKA_KEEP_SHOTS")) {
    fixtures::WriteRgbPng(std::string(folder) + "/" + name + ".png", picture);
  }
}

// --- Two copies of the game in windows ---------------------------------------------------------

// The places (640 x 480) the players click: the frame's SETTINGS and the settings' NETWORK, the
// card's role, port, players, slots, OK and CANCEL, and the debriefing's BACK.
constexpr int kSettings[2] = {150, 316}, kNetworkCard[2] = {270, 388};
constexpr int kCardJoin[2] = {453, 208}, kCardPort[2] = {510, 264}, kCardOk[2] = {577, 460};
constexpr int kThreePlayers[2] = {560, 277};
constexpr int kDebriefBack[2] = {577, 195};
// The lobby's card and the network card's hint, and the shell's colours they are known by: the
// title bar's blue, the hint's red, the error box's title bar.
constexpr Box kLobby{170, 140, 300, 196};
constexpr Box kLobbyTitle{172, 142, 200, 10};
constexpr Box kHint{446, 404, 176, 40};
constexpr Box kCardTitle{440, 154, 180, 10};
// (the error box's title bar reaches further left than the lobby's card, whatever its height)
constexpr Box kErrorTitle{112, 100, 50, 200};
constexpr uint32_t kTitleBlue = 0x1C2C58, kHintRed = 0xA01C18, kExitRed = 0x993300;
// In the lobby's card: the line naming the port and the line with the time left.
constexpr Box kLobbyPortLine{8, 32, 284, 16}, kLobbyClockLine{8, 170, 284, 17};
// The up-front panel's message lines at 640 x 480: the top (chat) line and the four that
// scroll, each 9 rows down from the one before; the text's green.
Box MessageLine(int n) { return Box{226, 409 + 9 * n - 7, 184, 7}; }
constexpr uint32_t kMessageGreen = 0x00FF00;

class Game {
 public:
  Game() {
    if (display_.name().empty() || folder_.path().empty()) return;
    child_ = program_test::StartProgramOnDisplay(VESKA_BINARY, folder_.path(), display_.name());
    input_ = std::make_unique<FakeKeyboard>(display_.name());
    if (!program_test::KeyboardReadyOrKill(*input_, child_)) child_ = -1;
  }
  ~Game() { Stop(); }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  bool ok() const { return child_ > 0 && input_ != nullptr && input_->ok(); }
  const std::string& folder() const { return folder_.path(); }

  // A click at (x, y) of the 640 x 480 screen, which the window shows at twice its size.
  void Click(const int at[2]) {
    input_->MovePointer(2 * at[0], 32 + 2 * at[1]);
    // The pointer is seen where it stands before its button goes down (input pacing, as the
    // keyboard's own between its events).
    Sleep(100);
    input_->Click();
  }
  void Keys(std::initializer_list<unsigned long> chord) { input_->Chord(chord); }
  void Type(const std::string& text) {
    for (char c : text) input_->Chord({static_cast<unsigned long>(static_cast<unsigned char>(c))});
  }
  // The port field of the card emptied and the port typed in.
  void TypePort(uint16_t port) {
    Click(kCardPort);
    Keys({program_test::kKeysymEnd});
    for (int i = 0; i < 6; ++i) Keys({program_test::kKeysymBackSpace});
    Type(std::to_string(port));
  }
  RgbPicture Shot() {
    RgbPicture picture;
    program_test::CaptureShell(*input_, &picture);
    return picture;
  }
  // Polls the screen until `ready` holds for it, `limitMs` at most (or until the program has
  // ended); the last picture stays in last().
  bool WaitFor(const std::function<bool(const RgbPicture&)>& ready, int limitMs = kPatienceMs) {
    bool met = false;
    program_test::AwaitShell(
        *input_, "the screen",
        [&](const RgbPicture& p) {
          met = ready(p);
          return met || !Running();
        },
        &last_, std::chrono::milliseconds(limitMs));
    return met;
  }
  const RgbPicture& last() const { return last_; }
  // Waits until the box of the screen, with its masks painted over, matches the golden picture
  // `name`; then compares it for the record (a mismatch fails, leaving the picture beside the
  // golden one). While goldens are renewed it waits for `ready` and for the picture to hold
  // still, and writes that.
  void ExpectGolden(const Box& box, std::initializer_list<Box> masks, const std::string& name,
                    const std::function<bool(const RgbPicture&)>& ready, int limitMs = kPatienceMs) {
    auto part = [&](const RgbPicture& screen) {
      RgbPicture p = Crop(screen, box);
      for (const Box& m : masks) Mask(&p, m);
      return p;
    };
    if (Updating()) {
      const bool shown = WaitFor(ready, limitMs);
      Keep(last_, name);
      ASSERT_TRUE(shown) << name;
      RgbPicture before = part(last_);
      while (WaitFor(ready, 2000) && part(last_).pixels != before.pixels) before = part(last_);
    } else {
      WaitFor([&](const RgbPicture& s) { return MatchesGolden(part(s), name); }, limitMs);
    }
    Keep(last_, name);
    fixtures::ExpectMatchesGoldenRgbPng(part(last_), fixtures::GoldenFolder(__FILE__), name);
  }

  // From the start to the shell frame: the start movies are cut short and the main menu's Enter
  // opens the frame (its exit switch's red stands at the left). Enter is pressed again while the
  // frame has not come, however long a loaded machine takes to show it.
  bool ToTheFrame() {
    const auto frame = [](const RgbPicture& s) { return CountColour(s, Box{24, 360, 26, 40}, kExitRed) > 600; };
    const auto end = Clock::now() + fixtures::kPatience;
    while (Clock::now() < end && Running()) {
      if (WaitFor(frame, 2500)) return true;
      Keys({program_test::kKeysymReturn});
    }
    return WaitFor(frame, 0);
  }
  // Enter closes the error box that is up (pressed again until it has: the box may not take a key
  // in the moment it first shows).
  bool CloseErrorBox(const std::function<bool(const RgbPicture&)>& boxShown) {
    const auto end = Clock::now() + fixtures::kPatience;
    while (Clock::now() < end && Running()) {
      Keys({program_test::kKeysymReturn});
      if (WaitFor([&](const RgbPicture& s) { return !boxShown(s); }, 2000)) return true;
    }
    Keep(last_, "box_left_up");
    return false;
  }
  // From the frame to the network card: SETTINGS, then NETWORK, both clicked again while the
  // card has not come (a loaded machine may show the preferences after the NETWORK click, or
  // take a click in a frame that is still being drawn after a debriefing).
  ::testing::AssertionResult OpenNetworkCard() {
    const auto card = [](const RgbPicture& s) { return CountColour(s, kCardTitle, kTitleBlue) > 1200; };
    const auto end = Clock::now() + fixtures::kPatience;
    while (Clock::now() < end && Running()) {
      Click(kSettings);
      // The preferences come before NETWORK is looked for (input pacing, as between keys).
      Sleep(300);
      Click(kNetworkCard);
      if (WaitFor(card, 5000)) return ::testing::AssertionSuccess();
    }
    Keep(last_, "no_network_card");
    return ::testing::AssertionFailure() << "no network card after SETTINGS and NETWORK";
  }
  // Still running (no crash, no sanitizer report).
  bool Running() {
    int status = 0;
    return child_ > 0 && waitpid(child_, &status, WNOHANG) == 0;
  }
  int Stop() {
    if (child_ <= 0) return -1;
    const int status = program_test::StopProgram(child_);
    child_ = -1;
    return status;
  }

 private:
  PrivateDisplay display_;
  ScratchGameFolder folder_;
  pid_t child_ = -1;
  std::unique_ptr<FakeKeyboard> input_;
  RgbPicture last_;
};

bool LobbyShown(const RgbPicture& s) { return CountColour(s, kLobbyTitle, kTitleBlue) > 1500; }
bool ErrorBoxShown(const RgbPicture& s) { return CountColour(s, kErrorTitle, kTitleBlue, 20) > 400; }
bool HintShown(const RgbPicture& s) {
  return CountColour(s, kCardTitle, kTitleBlue) > 1200 && CountColour(s, kHint, kHintRed) > 100;
}
bool CardWithoutHint(const RgbPicture& s) {
  return CountColour(s, kCardTitle, kTitleBlue) > 1200 && CountColour(s, kHint, kHintRed) == 0;
}

// The tests' own: two copies of the game at the shell frame when a test starts them.
class NetworkSecondPass : public ::testing::Test {
 protected:
  void StartTwoGames() {
    host_ = std::make_unique<Game>();
    joiner_ = std::make_unique<Game>();
    ASSERT_TRUE(host_->ok() && joiner_->ok()) << "no display server or X test extension of our own";
    ASSERT_TRUE(host_->ToTheFrame());
    ASSERT_TRUE(joiner_->ToTheFrame());
  }
  std::unique_ptr<Game> host_, joiner_;
};

// The host hosts from the network card and waits for three players; a joiner first tries a port
// where no one hosts (its card says it connects there; then the box, and the card's hint says no
// session answered; a changed field takes the hint away), then joins: both lobbies list both
// callsigns in their slots. The host gives up with Escape: its hint says it gave up (not that it
// could not host), and the joiner's card says the host ended the session.
TEST_F(NetworkSecondPass, TheWaitsSayWhatTheyAreDoingAndTheCardWhatTheLastAttemptDid) {
  ASSERT_NO_FATAL_FAILURE(StartTwoGames());
  Game& host = *host_;
  Game& joiner = *joiner_;
  // Where no one hosts: a port the test holds, where nothing answers.
  const fixtures::HeldUdpPort nobody;
  const uint16_t port = fixtures::FreeUdpPort();
  ASSERT_NE(port, 0) << "no free UDP port";
  ASSERT_NE(nobody.port(), 0) << "no free UDP port";

  ASSERT_TRUE(host.OpenNetworkCard());
  host.TypePort(port);
  host.Click(kThreePlayers);
  host.Click(kCardOk);
  host.ExpectGolden(kLobby, {kLobbyPortLine, kLobbyClockLine}, "lobby_host_alone", LobbyShown);

  ASSERT_TRUE(joiner.OpenNetworkCard());
  joiner.Click(kCardJoin);
  joiner.Type("127.0.0.1");
  joiner.TypePort(nobody.port());
  joiner.Click(kThreePlayers);
  joiner.Click(kCardOk);
  // (The card shows while the connection's time limit runs, from whenever a loaded machine gets
  // to the attempt.)
  joiner.ExpectGolden(kLobby, {kLobbyPortLine, kLobbyClockLine}, "lobby_joiner_connecting", LobbyShown);
  ASSERT_TRUE(joiner.WaitFor(ErrorBoxShown)) << "no box after the connection's time limit";
  ASSERT_TRUE(joiner.CloseErrorBox(ErrorBoxShown));
  joiner.ExpectGolden(kHint, {}, "hint_no_session_answered", HintShown);
  // A field changes: the hint is of the last attempt, and goes.
  joiner.Click(kCardPort);
  joiner.Keys({program_test::kKeysymEnd});
  joiner.Keys({program_test::kKeysymBackSpace});
  EXPECT_TRUE(joiner.WaitFor(CardWithoutHint)) << "the hint stayed while the port changed";
  Keep(joiner.last(), "card_without_hint");

  joiner.TypePort(port);
  joiner.Click(kCardOk);
  joiner.ExpectGolden(kLobby, {kLobbyPortLine, kLobbyClockLine}, "lobby_joiner_with_host", LobbyShown);
  host.ExpectGolden(kLobby, {kLobbyPortLine, kLobbyClockLine}, "lobby_host_with_joiner", LobbyShown);

  host.Keys({program_test::kKeysymEscape});
  host.ExpectGolden(kHint, {}, "hint_host_gave_up", HintShown);
  ASSERT_TRUE(joiner.WaitFor(ErrorBoxShown)) << "the joiner was not told the host left";
  ASSERT_TRUE(joiner.CloseErrorBox(ErrorBoxShown));
  joiner.ExpectGolden(kHint, {}, "hint_host_ended_session", HintShown);
  EXPECT_TRUE(host.Running());
  EXPECT_TRUE(joiner.Running());
}

bool LineHasText(const RgbPicture& s, int n) { return CountColour(s, MessageLine(n), kMessageGreen, 80) > 20; }

RgbPicture LinePixels(const RgbPicture& s, int n) { return Crop(s, MessageLine(n)); }

// Host and joiner fly network mission 1 together twice. In the first flight the joiner says four
// lines on the chat line, so that both cockpits' four message lines are full when it ends. The
// second flight's lines are its own: while its first line (the other player's role) stands at the
// bottom, the lines above it hold none of the first flight's (at most one more of this flight's,
// that the other joined, can have come yet).
TEST_F(NetworkSecondPass, EachFlightStartsWithEmptyMessageLines) {
  ASSERT_NO_FATAL_FAILURE(StartTwoGames());
  Game& host = *host_;
  Game& joiner = *joiner_;
  const uint16_t port = fixtures::FreeUdpPort();
  ASSERT_NE(port, 0) << "no free UDP port";
  constexpr unsigned long kKeysymShiftL = 0xffe1, kKeysymApostrophe = 0x27;
  for (int flight = 0; flight < 2; ++flight) {
    SCOPED_TRACE(flight);
    ASSERT_TRUE(host.OpenNetworkCard());
    host.TypePort(port);
    host.Click(kCardOk);
    ASSERT_TRUE(host.WaitFor(LobbyShown));
    ASSERT_TRUE(joiner.OpenNetworkCard());
    if (flight == 0) {
      joiner.Click(kCardJoin);
      joiner.Type("127.0.0.1");
      joiner.TypePort(port);
    }
    joiner.Click(kCardOk);
    // Both fly: the other's role line stands on the bottom line of each cockpit.
    for (Game* g : {&host, &joiner}) {
      const bool shown = g->WaitFor([](const RgbPicture& s) { return LineHasText(s, 5); });
      if (!shown) {
        Keep(host.Shot(), "host_no_line_" + std::to_string(flight));
        Keep(joiner.Shot(), "joiner_no_line_" + std::to_string(flight));
      }
      ASSERT_TRUE(shown) << (g == &host ? "the host" : "the joiner") << " shows no message line";
      const RgbPicture s = g->last();
      Keep(s, std::string(g == &host ? "host" : "joiner") + "_flight_" + std::to_string(flight));
      EXPECT_FALSE(LineHasText(s, 1)) << "the chat line holds text";
      EXPECT_FALSE(LineHasText(s, 2)) << "an earlier flight's line opens this one";
      EXPECT_FALSE(LineHasText(s, 3)) << "an earlier flight's line opens this one";
    }
    if (flight == 0) {
      for (const char* line : {"one", "two", "three", "four"}) {
        const RgbPicture before = LinePixels(host.Shot(), 5);
        joiner.Keys({kKeysymShiftL, kKeysymApostrophe});
        joiner.Type(line);
        joiner.Keys({program_test::kKeysymReturn});
        ASSERT_TRUE(host.WaitFor([&](const RgbPicture& s) { return LinePixels(s, 5).pixels != before.pixels; }))
            << "the host never showed the line " << line;
      }
      for (Game* g : {&host, &joiner}) {
        ASSERT_TRUE(g->WaitFor([](const RgbPicture& s) { return LineHasText(s, 2); }))
            << "the lines are not full";
      }
    }
    joiner.Keys({program_test::kKeysymControlL, program_test::kKeysymQ});
    host.Keys({program_test::kKeysymControlL, program_test::kKeysymQ});
    // Back from the debriefing to the frame, both at once: a game left waiting at the frame for
    // the other's minute goes on to the credits.
    const auto atFrame = [](const RgbPicture& s) { return CountColour(s, Box{24, 360, 26, 40}, kExitRed) > 600; };
    for (Game* g : {&host, &joiner}) {
      ASSERT_TRUE(g->WaitFor([](const RgbPicture& s) { return CountColour(s, Box{24, 360, 26, 40}, kExitRed) < 100; }));
    }
    // BACK clicked again while the frame has not come (the debriefing may not take a click in
    // the moment it first shows).
    bool back[2] = {false, false};
    const auto end = Clock::now() + fixtures::kPatience;
    while (!(back[0] && back[1]) && Clock::now() < end && host.Running() && joiner.Running()) {
      for (int i = 0; i < 2; ++i) {
        Game& g = i == 0 ? host : joiner;
        if (back[i]) continue;
        g.Click(kDebriefBack);
        back[i] = g.WaitFor(atFrame, 2500);
      }
    }
    if (!back[0]) Keep(host.last(), "host_not_back_" + std::to_string(flight));
    if (!back[1]) Keep(joiner.last(), "joiner_not_back_" + std::to_string(flight));
    ASSERT_TRUE(back[0] && back[1]) << "from the debriefing to the frame: the host " << back[0] << ", the joiner "
                                    << back[1];
  }
  EXPECT_TRUE(host.Running());
  EXPECT_TRUE(joiner.Running());
}

// --- veska-fly processes -----------------------------------------------------------------------

// A veska-fly run in the background: its output and status once it has ended.
class FlyProcess {
 public:
  FlyProcess(const std::string& folder, const std::string& name, const std::string& arguments)
      : out_(folder + "/" + name) {
    const std::string command = "( " + FlyToolCommand(arguments) + " > '" + out_ + ".out' 2> '" +
                                out_ + ".err'; echo $? > '" + out_ + ".rc' )";
    thread_ = std::thread([command] { std::system(command.c_str()); });
  }
  ~FlyProcess() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  ToolRun Result() {
    Join();
    return program_test::ReadFinishedFlyToolRun(out_);
  }
  // True once the flight prints its steps (the lobby is behind it).
  bool Flying() const {
    std::FILE* f = std::fopen((out_ + ".out").c_str(), "r");
    if (f == nullptr) return false;
    const bool any = std::fgetc(f) != EOF;
    std::fclose(f);
    return any;
  }
  std::string Errors() const {
    std::string said;
    if (std::FILE* f = std::fopen((out_ + ".err").c_str(), "r")) {
      for (int c; (c = std::fgetc(f)) != EOF;) said += char(c);
      std::fclose(f);
    }
    return said;
  }

 private:
  std::string out_;
  std::thread thread_;
};

// The network flight's arguments of veska-fly for one player.
std::string NetworkArguments(int steps, uint16_t port, int players, const std::string& name, int slot,
                             bool hosts, bool airstart, const std::string& script,
                             const std::string& replay, int paceMs = 4) {
  std::string a = "fly --steps " + std::to_string(steps) + " --pace " + std::to_string(paceMs) +
                  " --port " + std::to_string(port) +
                  " --players " + std::to_string(players) + " --name " + name + " --slot " +
                  std::to_string(slot) + (hosts ? " --host" : " --join 127.0.0.1") +
                  (airstart ? " --airstart" : "");
  if (!script.empty()) a += " --script '" + FlyScript(script) + "'";
  return a + " --out '" + replay + "' 1 1";
}

// This process as a player of the test's own (the headless back end and network play), and the
// settings of its join to the session at the port on this machine.
net::NetworkSettings JoinHere(uint16_t port, uint8_t players, uint8_t slot) {
  net::NetworkSettings s;
  s.role = net::kNetworkRoleJoin;
  s.address = host::kLocalHostAddress;
  s.port = port;
  s.players = players;
  s.wantedSlot = slot;
  return s;
}
bool ActAsPlayer() {
  if (!host::Init(host::Backend::Headless)) return false;
  net::InstallNetworkPlay();
  return true;
}

// A network flight of this process's own, flown as veska-fly flies one (headless, the record and
// settings it makes), after every step calling `observe`, which paces the flight and ends it.
int32_t FlyNetworkInProcess(const net::NetworkSettings& s, const char* name, const char* loadout,
                            void (*observe)(uint32_t), FlightRecord* out) {
  int32_t exitCode = -1;
  char previous[4096];
  if (!getcwd(previous, sizeof previous) || chdir(fixtures::GameFolder().c_str()) != 0) return exitCode;
  if (host::Init(host::Backend::Headless) && host::OpenWindow("veska-fly", 640, 480, false)) {
    gAppFrameCalls.suspendFlight = SuspendFlight;
    gAppFrameCalls.resumeFlight = ResumeFlight;
    net::InstallNetworkPlay();
    if (net::OpenNetworkSession(s, name, 1, kPatienceMs)) {
      host::headless::SetClock(0);
      auto record = std::make_unique<FlightRecord>();
      std::memset(record.get(), 0, sizeof(FlightRecord));
      SetFlightOptions(record.get(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5);
      InitFlightRecord(record.get(), "", loadout, MakeKindCode("SV41"), 0, 0, 1, 1);
      FlightSettings settings{};
      InitFlightSettings(&settings, nullptr, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, nullptr);
      settings.networkAircraft = 1;
      // The host's states every 4 steps, and so everyone's: the machines' pictures of the fight
      // agree the more closely.
      settings.networkSendInterval = 1;
      gFlightStepObserver = observe;
      exitCode = RunFlight(&settings, record.get());
      gFlightStepObserver = nullptr;
      *out = *record;
    }
    net::ShutdownNetwork();
    host::TakeShownMessageBoxes();
  }
  host::Shutdown();
  if (chdir(previous) != 0) return -1;
  return exitCode;
}

// The shooter: the red leader, on its autopilot (heading and height) with Sidewinders on its
// stations and its throttle held back, lets its wingman (a veska-fly of its own) pass it; once the wing is well ahead it opens the throttle
// and its afterburner, switches its radar on, locks the wing and, once close behind it, fires a
// Sidewinder every 16 steps while the lock is in their range. A hit damages an S/V-41 and it goes down some steps
// later: the shooter flies on until it has counted its wing down and the others have had time
// to count it too, or until the others' steps are flown. Everyone keeps to 8 ms a step, which a
// loaded machine still manages.
constexpr int kShooterSteps = 5000;
constexpr int kPaceMs = 8;
constexpr int kStepsAfterTheKill = 500;
constexpr int32_t kTailGap = 700000;
constexpr int32_t kFiringRange = 1500000;
constexpr int32_t kTargetSlot = 1;
constexpr uint16_t kKeyShift = 0x2A, kKeyAutopilot = 0x1E, kKeyRadarMode = 0x13, kKeyThrottleDown = 0x0C;
constexpr uint16_t kKeyFullThrottle = 0x0E, kKeyAirStore = 0x1A, kKeyLock = 0x2B, kKeyFire = 0x1C;
struct Shooter {
  uint32_t busyUntil = 0, nextLock = 0, nextShot = 0;
  int32_t steps = 0, fired = 0, killedAt = -1, chasedAt = -1, lockedAt = -1, inRangeAt = -1;
  bool holdingBack = false, chasing = false;
  int32_t chases = 0;
  Clock::time_point start;
};
Shooter* gShooter = nullptr;

void Key(bool down, uint16_t scan, uint64_t delay) {
  host::headless::QueueKey(down, 0, scan, 0, host::Milliseconds() + delay);
}

void Press(uint16_t scan, bool shift = false) {
  if (shift) Key(true, kKeyShift, 1);
  Key(true, scan, 2);
  Key(false, scan, 60);
  if (shift) Key(false, kKeyShift, 62);
  gShooter->busyUntil = gSimStep + 10;
}

void ShooterStep(uint32_t step) {
  Shooter& p = *gShooter;
  if (p.steps++ == 0) p.start = Clock::now();
  // Side by side with the other processes' paced flights.
  std::this_thread::sleep_until(p.start + std::chrono::milliseconds(kPaceMs * p.steps));
  if (p.killedAt < 0 && gSimRecord && gSimRecord->resultCounters[kTargetSlot] > 0) p.killedAt = p.steps;
  const bool done = p.steps >= kShooterSteps || (p.killedAt >= 0 && p.steps >= p.killedAt + kStepsAfterTheKill);
  if (done && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
  AircraftState* s = gPlayerAircraft;
  const AircraftState* target = net::gNetworkAircraft[kTargetSlot];
  if (s == nullptr || target == nullptr || (s->stateFlags & (kAircraftKilled | kAircraftEjected)) ||
      step < p.busyUntil) {
    return;
  }
  // The autopilot holds the heading and the height; the throttle is the pilot's.
  if (s->nav.selectedMode != 4) return Press(kKeyAutopilot, true);
  if (s->nav.engagedMode != 4) return Press(kKeyAutopilot);
  // Both fly north: the wing is ahead once its z is well beyond the leader's. A loaded machine
  // may let the processes fall out of step, and the leader overtake its wing; it then falls back
  // behind the wing and closes in again.
  const int32_t ahead = target->position.z - s->position.z;
  if (p.chasing && ahead < -kTailGap / 4) p.chasing = false;
  if (!p.chasing) {
    if (ahead < kTailGap) {
      if (!p.holdingBack) Key(true, kKeyThrottleDown, 2);
      p.holdingBack = true;
      return;
    }
    Key(false, kKeyThrottleDown, 2);
    p.holdingBack = false;
    p.chasing = true;
    ++p.chases;
    if (p.chasedAt < 0) p.chasedAt = p.steps;
    return Press(kKeyFullThrottle);
  }
  if (s->radar.masterMode != kRadarAir) return Press(kKeyRadarMode);
  if (s->rack.heatMissiles > 0 && SelectedStoreType(&s->rack) != kStoreHeatMissile) return Press(kKeyAirStore);
  if (s->radar.lockedTarget == nullptr) {
    if (step >= p.nextLock) {
      p.nextLock = step + 20;
      Press(kKeyLock);
    }
    return;
  }
  if (p.lockedAt < 0) p.lockedAt = p.steps;
  if (s->inRange && p.inRangeAt < 0) p.inRangeAt = p.steps;
  // Close behind it, where a Sidewinder seldom misses.
  if (s->rack.heatMissiles > 0 && s->inRange && s->radar.targetRange < kFiringRange &&
      step >= p.nextShot) {
    p.nextShot = step + 16;
    ++p.fired;
    Press(kKeyFire);
  }
}

// The red leader (this process, hosting) shoots down its wing (a veska-fly process) from behind;
// the blue leader (another veska-fly) flies far away and watches. The wing's aircraft goes down,
// and all three processes count the same kills for every slot.
TEST_F(NetworkSecondPass, AMissileOfOneProcessShootsDownAnothersAircraftAndAllCountIt) {
  fixtures::TempFolder folder;
  const uint16_t port = fixtures::FreeUdpPort();
  ASSERT_NE(port, 0) << "no free UDP port";
  std::unique_ptr<FlyProcess> target, witness;
  std::thread joiners([&] {
    if (!AwaitListening(port)) return;
    target = std::make_unique<FlyProcess>(folder.path(), "target",
        NetworkArguments(kShooterSteps, port, 3, "Birch", kTargetSlot, false, true, "network_level.txt",
                         folder.path() + "/b.rpl", kPaceMs));
    witness = std::make_unique<FlyProcess>(folder.path(), "witness",
        NetworkArguments(kShooterSteps, port, 3, "Cedar", 2, false, true, "network_level.txt",
                         folder.path() + "/c.rpl", kPaceMs));
  });
  net::NetworkSettings s;
  s.role = net::kNetworkRoleHost;
  s.port = port;
  s.players = 3;
  s.wantedSlot = 0;
  Shooter shooter;
  gShooter = &shooter;
  FlightRecord record{};
  // Sidewinders on the eight stations and the gun: a hit seldom destroys a fighter, a salvo does.
  const int32_t exitCode = FlyNetworkInProcess(s, "Alder", "BBBBBUBBBB", ShooterStep, &record);
  gShooter = nullptr;
  joiners.join();
  ASSERT_TRUE(target && witness) << "the host never listened";
  const ToolRun t = target->Result(), w = witness->Result();
  ASSERT_GE(exitCode, 0) << "the shooter's flight did not start";
  ASSERT_EQ(t.status, 0) << target->Errors();
  ASSERT_EQ(w.status, 0) << witness->Errors();
  std::string said = "the shooter: chased from step " + std::to_string(shooter.chasedAt) +
                     " (" + std::to_string(shooter.chases) + " times)" +
                     ", locked from " + std::to_string(shooter.lockedAt) + ", in range from " +
                     std::to_string(shooter.inRangeAt) + ", fired " + std::to_string(shooter.fired) +
                     "\nthe target: " + t.results;
  for (const std::string& line : t.other) said += " | " + line;
  said += "\nthe witness: " + w.results;
  for (const std::string& line : w.other) said += " | " + line;
  SCOPED_TRACE(said);
  const NetworkReport tr = ParseNetworkReport(t), wr = ParseNetworkReport(w);
  EXPECT_GT(shooter.fired, 0);
  EXPECT_GE(record.resultCounters[kTargetSlot], 1) << "the wing never went down here";
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(tr.kills[slot], int(record.resultCounters[slot]));
    EXPECT_EQ(wr.kills[slot], int(record.resultCounters[slot]));
  }
  EXPECT_EQ(record.resultCounters[0], 0) << "the shooter went down";
}

// Four players hold the four slots of a session; a fifth who joins it is told that it is full
// (all four slots taken), with nothing said of asking for another slot.
TEST_F(NetworkSecondPass, AFifthPlayerIsToldTheSessionIsFull) {
  fixtures::TempFolder folder;
  const uint16_t port = fixtures::FreeUdpPort();
  ASSERT_NE(port, 0) << "no free UDP port";
  const char* const names[4] = {"Alder", "Birch", "Cedar", "Dogwood"};
  std::vector<std::unique_ptr<FlyProcess>> players;
  players.push_back(std::make_unique<FlyProcess>(folder.path(), names[0],
      NetworkArguments(4000, port, 4, names[0], 0, true, true, "network_level.txt", folder.path() + "/0.rpl")));
  ASSERT_TRUE(AwaitListening(port));
  for (int slot = 1; slot < 4; ++slot) {
    players.push_back(std::make_unique<FlyProcess>(folder.path(), names[slot],
        NetworkArguments(4000, port, 4, names[slot], slot, false, true, "network_level.txt",
                         folder.path() + "/" + std::to_string(slot) + ".rpl")));
  }
  // Once all four fly, the session has no slot left.
  ASSERT_TRUE(fixtures::WaitFor("the four players to fly", [&] {
    return std::all_of(players.begin(), players.end(), [](const auto& p) { return p->Flying(); });
  }));
  ASSERT_TRUE(ActAsPlayer());
  const net::NetworkSettings s = JoinHere(port, 2, 0);
  std::vector<std::string> boxes;
  const ::testing::AssertionResult told = fixtures::WaitFor("the session to be found full", [&] {
    net::NetworkLobbyWatch watch;
    const bool joined = net::OpenNetworkSession(s, "Elm", 1, 3000, &watch);
    if (joined) net::ShutdownNetwork();
    boxes = host::TakeShownMessageBoxes();
    return watch.result == host::DPERR_CANTADDPLAYER;
  });
  host::Shutdown();
  for (auto& p : players) p->Join();
  ASSERT_TRUE(told);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("UDP port " + std::to_string(port) + " is full: all four slots are taken"),
            std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[0].find("another slot"), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[0].find("lower slot"), std::string::npos) << boxes[0];
}

// --- A hostile player ---------------------------------------------------------------------------

constexpr int kHostileSteps = 3600;

// The honest players' last reported positions, from their state packets.
struct Heard {
  int32_t position[4][3] = {};
  bool known[4] = {};
};

// Takes every waiting message: session messages are handled, the honest players' states kept.
void Listen(Heard* heard) {
  for (int i = 0; i < 200 && net::gNetworkSession != nullptr; ++i) {
    uint32_t count = 0;
    if (net::gNetworkSession->GetMessageCount(net::gOwnPlayerId, &count) != 0 || count == 0) return;
    if (net::PollNetwork(kPacketPlayerState) == kPacketPlayerState) {
      uint8_t payload[kPlayerStateBytes];
      PlayerStateRecord r;
      if (net::ReceivePacket(kPacketPlayerState, payload) &&
          DecodePlayerState(payload, sizeof payload, &r)) {
        const int32_t slot = net::LastPacketSlot();
        if (slot >= 0 && slot < 4) {
          std::memcpy(heard->position[slot], r.position, sizeof r.position);
          heard->known[slot] = true;
        }
      }
    } else if (net::PollLeftMessage()) {
      net::ReceivePacket(0, nullptr);
    }
  }
}

// The blue wing, hostile, against the host (red leader) and a joiner (red wing) flying level over
// their field with its hangar and towers. Over and over, for each victim in turn: one state
// saying its aircraft left (or was killed), then states naming the victim's own position with the
// gun firing, a missile launched and ended there, a hit claimed on the victim and a kill report of
// the red hangar or a tower. The host and the joiner believe none of it: neither goes down, the
// pilots are unhurt and nothing of theirs is destroyed.
TEST_F(NetworkSecondPass, AHostileJoinerCannotJumpOntoTheHostOrTheJoiner) {
  fixtures::TempFolder folder;
  const uint16_t port = fixtures::FreeUdpPort();
  ASSERT_NE(port, 0) << "no free UDP port";
  FlyProcess hostRun(folder.path(), "host",
                     NetworkArguments(kHostileSteps, port, 3, "Alder", 0, true, true, "network_level.txt", folder.path() + "/a.rpl"));
  ASSERT_TRUE(AwaitListening(port));
  FlyProcess joinRun(folder.path(), "joiner",
                     NetworkArguments(kHostileSteps, port, 3, "Birch", 1, false, true, "network_level.txt", folder.path() + "/b.rpl"));

  ASSERT_TRUE(ActAsPlayer());
  const net::NetworkSettings s = JoinHere(port, 3, 3);
  bool joined = false;
  fixtures::WaitFor("the hostile player to join", [&] {
    joined = net::OpenNetworkSession(s, "Mallet", 1, 20000);
    return joined;
  });
  host::TakeShownMessageBoxes();
  ASSERT_TRUE(joined);
  ASSERT_EQ(net::GetOwnPlayerSlot(), 3);

  Heard heard;
  int64_t claims = 0;
  const char* const kTargets[] = {"BLDG57", "TOWR00", "TOWR01", "TOWR02"};
  auto send = [&](PlayerStateRecord r) {
    r.flags = uint16_t((r.flags & ~kStateSlotMask) | 3);
    net::SendPacket(4, kPacketPlayerState, PlayerStateBytes(r).data());
    Listen(&heard);
    Sleep(4);
  };
  const auto end = Clock::now() + std::chrono::seconds(120);
  // The flights last kHostileSteps paced steps; the attack goes on until both have ended.
  for (int cycle = 0; net::gNetworkSession != nullptr && net::CountPlayersInUse() > 1 && Clock::now() < end; ++cycle) {
    Listen(&heard);
    const int victim = cycle % 2;
    if (!heard.known[victim]) {
      Sleep(4);
      continue;
    }
    PlayerStateRecord away{};
    away.flags = kStateSlotFields;
    std::memcpy(away.position, heard.position[victim], sizeof away.position);
    if ((cycle / 2) % 2 == 0) {
      away.unitBits = uint8_t(kStateUnitLeaving);
    } else {
      away.aircraftBits = uint8_t(kRemoteKilled);
    }
    send(away);
    for (int k = 0; k < 24; ++k) {
      PlayerStateRecord r{};
      r.flags = kStateSlotFields;
      if (k % 2 == 1) {
        r.flags = WithStateSlotField(r.flags, kStateHitSlotShift, uint16_t(victim));
        ++claims;
      }
      r.aircraftBits = uint8_t(kRemoteGunFiring);
      r.unitBits = uint8_t(kRemoteEngines >> 8);
      std::memcpy(r.position, heard.position[victim], sizeof r.position);
      r.position[0] += 2000;
      // A missile beside the victim for half the states, then gone: it ended there.
      if (k < 12) {
        std::memcpy(r.missiles[0], heard.position[victim], sizeof r.missiles[0]);
        r.missiles[0][1] = std::max(1, r.missiles[0][1] + 500);
      }
      const char* target = kTargets[(cycle + k) % 4];
      std::memcpy(r.killReport, target, std::strlen(target));
      send(r);
    }
  }
  net::ShutdownNetwork();
  host::TakeShownMessageBoxes();
  host::Shutdown();
  EXPECT_GT(claims, 1000);

  for (FlyProcess* run : {&hostRun, &joinRun}) {
    const ToolRun t = run->Result();
    SCOPED_TRACE(run == &hostRun ? "the host" : "the joiner");
    ASSERT_EQ(t.status, 0) << run->Errors();
    EXPECT_GE(t.steps.size(), size_t(kHostileSteps));
    const NetworkReport r = ParseNetworkReport(t);
    EXPECT_EQ(r.kills[0], 0) << r.killsLine;
    EXPECT_EQ(r.kills[1], 0) << r.killsLine;
    EXPECT_EQ(r.pilotState, 0) << t.results;
    EXPECT_EQ(r.destroyed, "destroyed") << "nothing of the red team's field destroyed";
  }
}

}  // namespace
