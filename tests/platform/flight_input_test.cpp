// Flight input over the headless host: scripted keys (DirectInput scan codes), relative mouse
// motion and buttons, and a scripted joystick; the later parts of the flight are stubs here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/headless.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "platform/flight_input.h"

namespace {

// Scan codes used below.
constexpr uint8_t kLShift = 0x2A, kRShift = 0x36, kLCtrl = 0x1D, kLAlt = 0x38;
constexpr uint8_t kEsc = 0x01, k1 = 0x02, k0 = 0x0B, kBackspace = 0x0E, kQ = 0x10, kY = 0x15;
constexpr uint8_t kEnter = 0x1C, kA = 0x1E, kK = 0x25, kApostrophe = 0x28, kGrave = 0x29;
constexpr uint8_t kBackslash = 0x2B, kZ = 0x2C, kX = 0x2D, kV = 0x2F, kB = 0x30, kComma = 0x33;
// Keypad 8 and the up arrow differ just in the top bit, 0x48 against 0xC8, yet they have to give
// different commands.
constexpr uint8_t kSpace = 0x39, kF1 = 0x3B, kKeypad8 = 0x48, kKeypadStar = 0x37, kUp = 0xC8;
constexpr uint8_t kW = 0x11;

// What the rest of the flight would answer. Run mode 0 is a live flight, 1 a replay and 2 a
// network flight; input mode 0 is the mouse, while 1 and 2 use a joystick. The controls start with
// the throttle at 60 and the rudder at 0.
struct Stubs {
  int32_t inputMode = 0;
  int32_t runMode = 0;
  bool reduced = false;
  int32_t exitCode = 0;
  uint32_t step = 100;
  bool aircraft = true;
  PlayerControls controls{60, 0, 0, 0, 0x2};
  int32_t slot = 0;
  std::vector<std::string> shown, scrolled, sent;
  std::vector<int32_t> targets;
};
Stubs gStubs;

// The functions read gStubs when they are called, so a test can change a field between two frames
// without installing anything again.
void InstallStubs() {
  gFlightInputCalls.inputMode = [] { return gStubs.inputMode; };
  gFlightInputCalls.runMode = [] { return gStubs.runMode; };
  gFlightInputCalls.reducedSensitivity = [] { return gStubs.reduced; };
  gFlightInputCalls.exitCode = [] { return gStubs.exitCode; };
  gFlightInputCalls.simStep = [] { return gStubs.step; };
  gFlightInputCalls.playerControls = [](PlayerControls* out) {
    *out = gStubs.controls;
    return gStubs.aircraft;
  };
  gFlightInputCalls.showCockpitMessage = [](const char* t) { gStubs.shown.emplace_back(t); };
  gFlightInputCalls.scrollCockpitMessages = [](const char* t) { gStubs.scrolled.emplace_back(t); };
  gFlightInputCalls.ownPlayerSlot = [] { return gStubs.slot; };
  gFlightInputCalls.sendTextLine = [](const char* t, int32_t target) {
    gStubs.sent.emplace_back(t);
    // Entry i of the targets belongs to entry i of the sent lines.
    gStubs.targets.push_back(target);
  };
}

enum : uint8_t { kNoMod = 0, kShift = 1, kCtrl = 2 };

void Key(uint8_t scan, bool down) { host::headless::QueueKey(down, 0, scan); }

// Modifiers go down before the key, so that they are already held when the key's press is read.
void Press(uint8_t scan, uint8_t mods = kNoMod) {
  if (mods & kShift) Key(kLShift, true);
  if (mods & kCtrl) Key(kLCtrl, true);
  Key(scan, true);
}

// The key comes up first, while its modifiers are still held; their releases stay behind it in the
// buffer.
void Release(uint8_t scan, uint8_t mods = kNoMod) {
  Key(scan, false);
  if (mods & kShift) Key(kLShift, false);
  if (mods & kCtrl) Key(kLCtrl, false);
}

class FlightInput : public ::testing::Test {
 protected:
  void SetUp() override {
    gStubs = Stubs{};
    InstallStubs();
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    host::headless::SetIdleStep(0);
    Start();
  }
  void TearDown() override {
    ShutdownFlightInput();
    host::Shutdown();
    gFlightInputCalls = FlightInputCalls{};
  }
  // Zeroed bindings are filled with defaults by the start. Tests also call this a second time,
  // after a shutdown, to begin another flight.
  void Start() {
    for (uint16_t& b : bindings_) b = 0;
    ASSERT_TRUE(InitFlightInput(bindings_));
  }
  // A frame takes one key command and then looks at the mouse and joystick, so a key made from a
  // button or the hat shows up in a later frame.
  ControlFrame Frame() {
    ControlFrame frame{7, 0, 0, 0};
    ReadControlFrame(&frame);
    EXPECT_EQ(frame.repeat, 7);  // the log's byte is never touched
    return frame;
  }
  // Press and release, reading one command after each. A modifier released after the key is
  // still in the buffer then: one more read takes it (and gives 0).
  std::pair<int, int> Stroke(uint8_t scan, uint8_t mods) {
    Press(scan, mods);
    const int pressed = ReadKeyCommand();
    Release(scan, mods);
    const int released = ReadKeyCommand();
    if (mods != kNoMod) {
      EXPECT_EQ(ReadKeyCommand(), 0);
    }
    return {pressed, released};
  }

  // Each binding packs two scan codes: the modifier in the high byte and the key in the low byte,
  // with 0 for no modifier.
  uint16_t bindings_[kButtonBindingCount] = {};
};

// Most commands come with the press, and the release gives 0. Keys that act while held, such as
// comma, send their command a second time on release. Shift wins when both modifiers are down: Q
// then gives 27, not 151.
TEST_F(FlightInput, KeysGiveTheCommandsOfTheirRowAndModifier) {
  struct Case {
    uint8_t scan, mods;
    int press, release;
  } cases[] = {
      {kQ, kNoMod, 50, 0},          {kQ, kShift, 27, 0},         {kQ, kCtrl, 151, 0},
      {kQ, kShift | kCtrl, 27, 0},  {kY, kNoMod, 0, 0},          {kY, kCtrl, 97, 0},
      {kEsc, kNoMod, 146, 0},       {kEsc, kShift, 148, 0},      {kW, kShift, 0, 0},
      {kComma, kNoMod, 5, 5},       {kEnter, kNoMod, 25, 25},    {kEnter, kShift, 24, 24},
      {kEnter, kCtrl, 22, 22},      {kUp, kNoMod, 126, 126},     {kUp, kShift, 44, 44},
      {kKeypad8, kNoMod, 1, 1},     {kKeypad8, kShift, 0, 0},    {kKeypadStar, kNoMod, 13, 0},
      {kSpace, kNoMod, 16, 16},     {kK, kCtrl, 0, 0},           {kA, kNoMod, 57, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Stroke(c.scan, c.mods), std::make_pair(c.press, c.release))
        << "scan " << int(c.scan) << " mods " << int(c.mods);
    EXPECT_EQ(GetHeldKeyCount(), 0);
  }
  // The right Shift is a Shift too.
  Key(kRShift, true);
  Key(kQ, true);
  EXPECT_EQ(ReadKeyCommand(), 27);
}

TEST_F(FlightInput, HoldKeyReleaseRepeatsTheCommandChosenAtThePress) {
  Press(kEnter, kShift);
  EXPECT_EQ(ReadKeyCommand(), 24);
  EXPECT_EQ(GetHeldKeyCount(), 1);
  Key(kLShift, false);  // Shift up first
  Key(kEnter, false);
  // One read passes over the release of Shift and reaches that of Enter. It gives 24, the command
  // remembered from the press, although Enter without Shift would give 25.
  EXPECT_EQ(ReadKeyCommand(), 24);
  EXPECT_EQ(GetHeldKeyCount(), 0);
}

TEST_F(FlightInput, ReleaseWithoutAPressIsNoKeyStroke) {
  Press(kEnter, kShift);
  EXPECT_EQ(ReadKeyCommand(), 24);
  // The next flight starts while Enter is still down; its release must not send the old
  // flight's command, nor drive the held count below zero.
  ShutdownFlightInput();
  Start();
  Release(kEnter, kShift);
  EXPECT_EQ(ReadKeyCommand(), 0);
  EXPECT_EQ(ReadKeyCommand(), 0);
  EXPECT_EQ(GetHeldKeyCount(), 0);
  // The stray release leaves nothing behind: the same key works normally on its next stroke.
  EXPECT_EQ(Stroke(kEnter, kNoMod), std::make_pair(25, 25));
}

TEST_F(FlightInput, KeysTheTableDoesNotListHaveNoCommand) {
  // The ISO key beside left Shift, Apps and the Windows keys: not the A key's commands.
  for (uint8_t scan : {uint8_t(0x56), uint8_t(0xDD), uint8_t(0xDB), uint8_t(0x70)}) {
    EXPECT_EQ(Stroke(scan, kNoMod), std::make_pair(0, 0)) << int(scan);
    EXPECT_EQ(Stroke(scan, kCtrl), std::make_pair(0, 0)) << int(scan);
  }
  // A has key code 0, the value that also marks scan codes the table does not list, so the two
  // have to be told apart by the scan code itself.
  EXPECT_EQ(Stroke(kA, kNoMod), std::make_pair(57, 0));
}

TEST_F(FlightInput, QuickTapsAreDroppedOnlyWhenMoreThanFourEventsWait) {
  Key(kZ, true);
  Key(kZ, false);
  Key(kX, true);
  Key(kX, false);
  // Four waiting events are not too many: each tap gives its command and then the 0 of its
  // release.
  EXPECT_EQ(ReadKeyCommand(), 54);
  EXPECT_EQ(ReadKeyCommand(), 0);
  EXPECT_EQ(ReadKeyCommand(), 56);
  EXPECT_EQ(ReadKeyCommand(), 0);
  Key(kZ, true);
  Key(kZ, false);
  Key(kX, true);
  Key(kX, false);
  Key(kB, true);
  // Now five events wait, so a single read drops both finished taps, Z and X, and gives the
  // command of B, which is still down.
  EXPECT_EQ(ReadKeyCommand(), 47);
  EXPECT_EQ(ReadKeyCommand(), 0);
  Key(kB, false);
  EXPECT_EQ(ReadKeyCommand(), 0);
}

TEST_F(FlightInput, ApostrophePrefixRemapsTheNextCommandsForThirtyEmptyReads) {
  EXPECT_EQ(Stroke(kApostrophe, kShift), std::make_pair(71, 0));
  EXPECT_EQ(Stroke(k1, kNoMod), std::make_pair(72, 0));
  // The reads of 0 so far are two from the apostrophe's stroke, for its release and that of Shift,
  // and one from the release of 1. With these 26 they make 29; the remapped 1 did not start the
  // count again.
  for (int i = 0; i < 26; ++i) EXPECT_EQ(ReadKeyCommand(), 0);
  // 29 reads of 0 so far: still active. The release of 0 is the 30th.
  EXPECT_EQ(Stroke(k0, kNoMod), std::make_pair(81, 0));
  // The prefix has run out, so 1 gives its plain command 103 and not 72.
  EXPECT_EQ(Stroke(k1, kNoMod), std::make_pair(103, 0));

  struct Case {
    uint8_t scan, mods;
    int remapped;
  } cases[] = {{kBackspace, kNoMod, 83}, {kBackslash, kNoMod, 82}, {kBackslash, kShift, 94},
               {k1, kShift, 84},         {kBackspace, kShift, 95}};
  for (const Case& c : cases) {
    EXPECT_EQ(Stroke(kApostrophe, kShift).first, 71);
    EXPECT_EQ(Stroke(c.scan, c.mods).first, c.remapped) << int(c.scan);
  }
  // Any other command ends the prefix at once.
  EXPECT_EQ(Stroke(kApostrophe, kShift).first, 71);
  EXPECT_EQ(Stroke(kQ, kNoMod).first, 50);
  EXPECT_EQ(Stroke(k1, kNoMod).first, 103);
}

TEST_F(FlightInput, CharactersOfAUsKeyboard) {
  struct Case {
    uint8_t scan, mods;
    uint8_t ch;
  } cases[] = {{kA, kNoMod, 'a'},     {kA, kShift, 'A'},       {k1, kShift, '!'},
               {kGrave, kNoMod, '#'}, {kGrave, kShift, '~'},   {kSpace, kNoMod, ' '},
               {kKeypadStar, kNoMod, '*'}, {kBackspace, kNoMod, 8}, {kEnter, kNoMod, 13},
               {kEsc, kNoMod, 27},    {kApostrophe, kShift, '"'}, {0x35, kShift, '?'},
               {kBackslash, kNoMod, '\\'}, {kF1, kNoMod, 0},    {kUp, kNoMod, 0}};
  for (const Case& c : cases) {
    Press(c.scan, c.mods);
    ReadKeyCommand();
    // The character belongs to the key that the read before it took, with Shift still down; that
    // is why the read comes first and the release later.
    EXPECT_EQ(ReadKeyChar(), c.ch) << int(c.scan);
    Release(c.scan, c.mods);
    // Two reads clear the buffer for the next case: one for the key's release and one for a
    // modifier's. Without a modifier the second finds nothing.
    ReadKeyCommand();
    ReadKeyCommand();
  }
}

TEST_F(FlightInput, SyntheticKeysStopAtSixtyThreeAndWhileSuspended) {
  // Distinct listed keys without modifiers, so none is a repeat of another.
  std::vector<uint8_t> scans;
  for (int s = 0x02; s <= 0xD3 && scans.size() < 70; ++s) {
    // Modifiers are left out because they would change the commands of the keys after them.
    if (s == kLShift || s == kRShift || s == kLCtrl || s == kLAlt || s == 0x45 || s == 0x46 ||
        s == 0x9D || s == 0xB8) {
      continue;
    }
    if (s > 0x58 && s != 0x9C && s != 0xB5 && s != 0xB7 && s != 0xC5 && s < 0xC7) continue;
    if (s == 0x2A || s == 0x36 || s == 0x38 || s == 0x54 || s == 0x55 || s == 0x56) continue;
    if (s == 0xC6 || s == 0xCA || s == 0xCC || s == 0xCE) continue;
    scans.push_back(uint8_t(s));
  }
  ASSERT_EQ(scans.size(), 70u);
  // Seventy presses go in, seven more than are kept.
  for (uint8_t s : scans) QueueSyntheticKey(s, true);
  int keys = 0;
  while (ReadNextKey() >= 0) ++keys;
  EXPECT_EQ(keys, 63);

  SetInputSuspendedAndPump(true);
  QueueSyntheticKey(kQ, false);
  // The key queued during the suspension was not stored, so there is nothing to read.
  EXPECT_EQ(ReadNextKey(), -1);
  SetInputSuspendedAndPump(false);
}

TEST_F(FlightInput, KeypadStickMovesByEightAndReturnsWithItsOvershoot) {
  Key(kKeypad8, true);
  ControlFrame f = Frame();
  EXPECT_EQ(f.command, 1);
  EXPECT_EQ(f.stickY, -8);
  EXPECT_EQ(GetKeypadStickFlags(), kKeypadForward | kKeypadInUse);
  // The stick moves by 8 a frame and reaches -120 in the fifteenth; the next step would be -128
  // and is held at -127.
  for (int i = 2; i <= 15; ++i) EXPECT_EQ(Frame().stickY, -8 * i);
  EXPECT_EQ(Frame().stickY, -127);
  EXPECT_EQ(Frame().stickY, -127);
  Key(kKeypad8, false);
  f = Frame();
  EXPECT_EQ(f.command, 1);
  // The return starts in the very frame that reads the release: -127 + 8 = -119.
  EXPECT_EQ(f.stickY, -119);
  EXPECT_EQ(GetKeypadStickFlags(), kKeypadInUse);
  for (int y = -111; y < 0; y += 8) EXPECT_EQ(Frame().stickY, y);
  EXPECT_EQ(Frame().stickY, 1);  // -7 overshoots to 1
  EXPECT_EQ(Frame().stickY, 0);

  // The mouse takes the stick back; a small negative y returns through a positive one.
  ResetStickState();
  host::headless::QueueMouseMove(0, -6);
  f = Frame();
  // The mouse moved by -6 and the stick takes half of it. Any motion also clears the flag that
  // says the keypad owns the stick.
  EXPECT_EQ(f.stickY, -3);
  EXPECT_EQ(GetKeypadStickFlags() & kKeypadInUse, 0);
  Key(kKeypad8, true);
  EXPECT_EQ(Frame().stickY, -11);
  Key(kKeypad8, false);
  EXPECT_EQ(Frame().stickY, -3);
  // From -3 the step of 8 goes past the centre to 5; from a positive value the stick stops at 0,
  // so the next frame ends the movement.
  EXPECT_EQ(Frame().stickY, 5);
  EXPECT_EQ(Frame().stickY, 0);
}

TEST_F(FlightInput, MouseMovesTheStickByHalfOrAQuarterOfItsMotion) {
  host::headless::QueueMouseMove(40, 20);
  ControlFrame f = Frame();
  EXPECT_EQ(f.stickX, 20);
  EXPECT_EQ(f.stickY, 10);
  // Positions are queued, and the motion is their difference: 1000 - 40 = 960, half of which is
  // 480 and is held at 127.
  host::headless::QueueMouseMove(1000, 20);
  EXPECT_EQ(Frame().stickX, 127);
  EXPECT_EQ(Frame().stickX, 127);  // no motion: the stick stays
  gStubs.reduced = true;
  ResetStickState();
  // The motion is 1040 - 1000 = 40, and reduced sensitivity takes a quarter of it, 10.
  host::headless::QueueMouseMove(1040, 20);
  EXPECT_EQ(Frame().stickX, 10);
}

TEST_F(FlightInput, MouseButtonsActAsTheirBoundKeys) {
  EXPECT_EQ(bindings_[0], 0x1C);  // defaults filled in
  EXPECT_EQ(bindings_[7], 0x28);
  // The value is 0x2A1C: left Shift above Enter.
  bindings_[1] = uint16_t(kLShift << 8 | kEnter);
  host::headless::QueueMouseButton(true, host::kMouseLeft, 0, 0);
  EXPECT_EQ(Frame().command, 0);  // read after the frame's key: queued for the next
  EXPECT_EQ(Frame().command, 25);
  host::headless::QueueMouseButton(false, host::kMouseLeft, 0, 0);
  // This frame sees the button come up and queues the key's release; the next one reads it, and
  // Enter repeats its command on release.
  Frame();
  EXPECT_EQ(Frame().command, 25);
  // Right button: Shift, then Enter.
  host::headless::QueueMouseButton(true, host::kMouseRight, 0, 0);
  Frame();
  EXPECT_EQ(Frame().command, 24);
}

TEST_F(FlightInput, ExitCodeEndsEveryLiveFrameButNotAReplay) {
  gStubs.exitCode = 2;
  Press(kQ);
  ControlFrame frame{};
  EXPECT_TRUE(ReadControlFrame(&frame));
  EXPECT_EQ(frame.command, kControlCommandEndOfFlight);
  EXPECT_TRUE(ReadControlFrame(&frame));  // no key at all
  EXPECT_EQ(frame.command, kControlCommandEndOfFlight);
  // In a replay the exit code, still 2, is ignored and the keys count again: the release of Q
  // gives 0 and a new press 50.
  gStubs.runMode = 1;
  Release(kQ);
  EXPECT_FALSE(ReadControlFrame(&frame));
  EXPECT_EQ(frame.command, 0);
  Press(kQ);
  EXPECT_FALSE(ReadControlFrame(&frame));
  EXPECT_EQ(frame.command, 50);
}

// The return value tells commands such as 103 from flight controls such as 50, and it is false for
// a frame without a command.
TEST_F(FlightInput, FrameReportsInFlightCommands) {
  ControlFrame frame{};
  Press(k1);
  EXPECT_TRUE(ReadControlFrame(&frame));  // 103
  Release(k1);
  EXPECT_FALSE(ReadControlFrame(&frame));
  Press(kQ);
  EXPECT_FALSE(ReadControlFrame(&frame));  // 50 is a flight control
  EXPECT_EQ(frame.command, 50);
}

TEST_F(FlightInput, AltIsHeldWhileEitherAltKeyIsDown) {
  Key(kLAlt, true);
  ReadKeyCommand();
  EXPECT_TRUE(IsAltHeld());
  EXPECT_TRUE(IsFlightAltHeld());
  Key(0xB8, true);
  // The left Alt goes up while the right one, 0xB8, is still down, so one flag cleared by either
  // key would give the wrong answer here.
  Key(kLAlt, false);
  ReadKeyCommand();
  EXPECT_TRUE(IsAltHeld());
  Key(0xB8, false);
  ReadKeyCommand();
  EXPECT_FALSE(IsAltHeld());
}

TEST_F(FlightInput, FocusLossForgetsTheKeysHeld) {
  Press(kComma);
  EXPECT_EQ(ReadKeyCommand(), 5);
  EXPECT_EQ(GetHeldKeyCount(), 1);
  Press(kLShift);
  EXPECT_EQ(ReadKeyCommand(), 0);
  host::Event lost;
  lost.type = host::EventType::FocusLost;
  host::headless::QueueEvent(lost);
  EXPECT_EQ(ReadKeyCommand(), 0);  // in the background the keyboard can't be read
  host::Event gained;
  gained.type = host::EventType::FocusGained;
  host::headless::QueueEvent(gained);
  Release(kComma);
  // The focus loss emptied the record of held keys, so this release has no press to belong to: it
  // gives 0 instead of 5 and does not lower the count below zero.
  EXPECT_EQ(ReadKeyCommand(), 0);
  EXPECT_EQ(GetHeldKeyCount(), 0);
  // Shift was forgotten too.
  EXPECT_EQ(Stroke(kQ, kNoMod).first, 50);
  PumpFlightMessages();
}

int gResumes = 0;

TEST_F(FlightInput, WindowEventsReachTheWindowEvenWhenAResumeRestartsTheInput) {
  gInShell = 0;
  // The window's handler restarts the input while events are still being handed over. The close
  // request queued behind the focus events must survive that.
  gAppFrameCalls.resumeFlight = [] {
    ++gResumes;
    ShutdownFlightInput();
    EXPECT_TRUE(InitFlightInput(nullptr));
  };
  host::Event e;
  e.type = host::EventType::FocusLost;
  host::headless::QueueEvent(e);
  e.type = host::EventType::FocusGained;
  host::headless::QueueEvent(e);
  e.type = host::EventType::CloseRequested;
  host::headless::QueueEvent(e);
  Press(kQ);
  // Reading a frame takes the events but hands none to the window.
  Frame();
  EXPECT_EQ(gResumes, 0);
  EXPECT_FALSE(IsCloseRequested());
  PumpFlightMessages();
  EXPECT_EQ(gResumes, 1);
  EXPECT_TRUE(IsCloseRequested());
  // Both globals outlive the test, so they are put back for the tests that follow.
  gAppFrameCalls = AppFrameCalls{};
  gInShell = 1;
}

TEST(FlightInputTargets, ThrottleAndRudderTargets) {
  struct Throttle {
    int32_t t;
    bool airborne;
    // Between -100 and 70 the target rises from 60 to 100: at 0 it is 60 + 40 * 100 / 170,
    // truncated to 83. Below -100 an airborne aircraft keeps 60, while one on the ground goes to
    // 0.
    int32_t p;
  } throttle[] = {{127, true, 100}, {70, true, 100}, {69, true, 99},   {0, true, 83},
                  {-100, true, 60}, {-101, true, 60}, {-101, false, 0}, {-127, false, 0}};
  for (const Throttle& c : throttle) EXPECT_EQ(ThrottleTarget(c.t, c.airborne), c.p) << c.t;
  struct Rudder {
    int32_t r, q;
  } rudder[] = {{0, 0}, {15, 0}, {16, 728}, {-16, -728}, {100, 4368}, {127, 5824}, {-127, -5824}};
  // Up to 15 either way the rudder stays centred. Beyond that the targets are multiples of 728:
  // one at 16, six at 100 and eight at 127.
  for (const Rudder& c : rudder) EXPECT_EQ(RudderTarget(c.r), c.q) << c.r;
  EXPECT_EQ(AlwaysFalse(1, 2, "three"), 0);
}

class JoystickInput : public FlightInput {
 protected:
  // The base fixture's setup is not called, because it starts the input at once, and in joystick
  // mode that fails until a joystick is attached.
  void SetUp() override {
    gStubs = Stubs{};
    InstallStubs();
    gStubs.inputMode = 1;
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    host::headless::SetIdleStep(0);
  }
  // The joystick has to be there before the start; the tests then change the centred state it
  // begins with.
  void Attach(bool slider, bool twist) {
    host::headless::AttachJoystick(host::JoystickCaps{slider, twist, 32, 1});
    state_ = host::headless::CentredJoystickState();
    Start();
  }
  // Changes to state_ have no effect until they are handed over here, and the joystick keeps that
  // state for later frames.
  void Set() { host::headless::SetJoystickState(state_); }
  host::JoystickState state_{};
};

TEST_F(JoystickInput, NoJoystickMeansNoFlightInput) {
  EXPECT_FALSE(InitFlightInput(bindings_));
}

TEST_F(JoystickInput, StickAxesAndTheKeypadRowsOfJoystickMode) {
  Attach(false, false);
  state_.x = 50;
  state_.y = -20;
  Set();
  ControlFrame f = Frame();
  EXPECT_EQ(f.stickX, 50);
  EXPECT_EQ(f.stickY, -20);
  gStubs.reduced = true;
  f = Frame();
  EXPECT_EQ(f.stickX, 25);
  EXPECT_EQ(f.stickY, -10);
  // An unreadable joystick leaves the stick where it was.
  host::headless::SetJoystickReadable(false);
  f = Frame();
  EXPECT_EQ(f.stickX, 25);
  // In joystick mode keypad 8 gives the up arrow's command, 126, and no longer the stick command 1
  // of mouse mode.
  EXPECT_EQ(Stroke(kKeypad8, kNoMod), std::make_pair(126, 126));
  EXPECT_EQ(Stroke(0x4C, kNoMod), std::make_pair(129, 129));
}

TEST_F(JoystickInput, HatTurnsIntoArrowKeys) {
  Attach(false, false);
  state_.hats[0] = 0;  // north
  Set();
  Frame();
  EXPECT_EQ(Frame().command, 126);  // up pressed
  // Directions are in hundredths of a degree, so 9000 is east, and 0xFFFF means centred. One
  // change queues two keys, and as a frame takes one of them, the release and the press arrive in
  // successive frames.
  state_.hats[0] = 9000;  // east: up released, right pressed
  Set();
  Frame();
  EXPECT_EQ(Frame().command, 126);
  EXPECT_EQ(Frame().command, 127);
  EXPECT_EQ(GetHeldKeyCount(), 1);
  state_.hats[0] = 0xFFFF;
  Set();
  Frame();
  EXPECT_EQ(Frame().command, 127);
  EXPECT_EQ(GetHeldKeyCount(), 0);
}

TEST_F(JoystickInput, ButtonsAreBoundKeysAndProgrammedDuringThePause) {
  Attach(false, false);
  state_.buttons[0] = 0x80;
  Set();
  Frame();
  EXPECT_EQ(Frame().command, 25);
  state_.buttons[0] = 0;
  Set();
  Frame();
  EXPECT_EQ(Frame().command, 25);

  // Programming: the last key read, with Shift held, goes to the released button.
  SetInputSuspendedAndPump(true);
  // While the input is suspended this read is remembered as the key to bind. Pressing button 3
  // changes nothing yet; its release stores 0x2A10, left Shift above Q.
  Press(kQ, kShift);
  ReadKeyCommand();
  state_.buttons[3] = 0x80;
  Set();
  Frame();
  state_.buttons[3] = 0;
  Set();
  Frame();
  EXPECT_EQ(bindings_[3], uint16_t(kLShift << 8 | kQ));
  SetInputSuspendedAndPump(false);
}

TEST_F(JoystickInput, ButtonsAreNotReadInModeTwo) {
  gStubs.inputMode = 2;
  Attach(false, false);
  state_.buttons[0] = 0x80;
  Set();
  Frame();
  EXPECT_EQ(Frame().command, 0);
}

TEST_F(JoystickInput, SliderDrivesThrottleCommandsOnceMovedBySix) {
  Attach(true, false);
  // Pushing the slider forward gives negative values, so t is the value with its sign changed.
  state_.sliders[0] = -5;  // t = 5: too small a move
  Set();
  EXPECT_EQ(Frame().command, 0);
  state_.sliders[0] = -6;  // t = 6: target 84 above the throttle of 60
  Set();
  // 11 acts like a held key: it is sent once to start the throttle moving and once more, as its
  // release, when the target is reached.
  EXPECT_EQ(Frame().command, 11);
  EXPECT_EQ(Frame().command, 0);  // throttle still below the target
  gStubs.controls.throttle = 84;
  EXPECT_EQ(Frame().command, 11);  // reached: the release
  EXPECT_EQ(Frame().command, 0);
  // Full forward with the throttle at 100: the afterburner.
  gStubs.controls.throttle = 100;
  state_.sliders[0] = -127;
  Set();
  EXPECT_EQ(Frame().command, 13);
  // A key command takes the frame; the slider waits.
  Press(kQ);
  EXPECT_EQ(Frame().command, 50);
}

TEST_F(JoystickInput, NoSliderNoThrottleCommand) {
  Attach(false, false);
  state_.sliders[0] = -127;
  Set();
  // The joystick reports no slider, so the value in its state is not used, even at full travel.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame().command, 0);
}

TEST_F(JoystickInput, TwistDrivesTheRudder) {
  Attach(false, true);
  state_.rz = 16;  // target 728
  Set();
  EXPECT_EQ(Frame().command, 7);
  gStubs.controls.rudder = 1000;
  EXPECT_EQ(Frame().command, 5);
  gStubs.controls.rudder = 728;
  EXPECT_EQ(Frame().command, 0);
  // The state flags change the answer for the same rudder. At the target of 728 no flag gives 0
  // but 0x800 gives 5; at 1000, above it, no flag gives 5, 0x800 gives 0 and 0x1000 gives 7.
  gStubs.controls.stateFlags = 0x800;
  EXPECT_EQ(Frame().command, 5);
  gStubs.controls.rudder = 1000;
  EXPECT_EQ(Frame().command, 0);
  gStubs.controls.stateFlags = 0x1000;
  EXPECT_EQ(Frame().command, 7);
}

class ChatLine : public FlightInput {
 protected:
  void SetUp() override {
    FlightInput::SetUp();
    // Set after the base setup, which resets the stubs and would undo it.
    gStubs.runMode = 2;
  }
  void Type(uint8_t scan, uint8_t mods = kNoMod) {
    Press(scan, mods);
    Release(scan, mods);
    // An open chat line takes the keys for itself, so the aircraft gets no command from them.
    EXPECT_EQ(Frame().command, 0);
    // A key without a command leaves its release, and a modifier its own, for later frames.
    Frame();
    Frame();
  }
  void Open() {
    Press(kApostrophe, kShift);
    EXPECT_EQ(Frame().command, 71);
    Release(kApostrophe, kShift);
    Frame();
    Frame();  // the release of Shift
    ASSERT_TRUE(IsChatLineOpen());
  }
};

TEST_F(ChatLine, OpensWithItsPrefixAndTakesOnlyKeysWithACommand) {
  gStubs.slot = 2;
  Open();
  // The prefix follows the player's slot: 0 gives "RL:", 1 gives "RW:" and 2 gives "BL:".
  EXPECT_STREQ(GetChatLine(), "BL:");
  Type(kA);
  Type(kK);  // no command with any modifier
  Type(kV);
  Type(kY);  // no command without Ctrl
  Type(kW, kShift);
  Type(kQ, kShift);
  Type(kF1);  // a command, but no character
  EXPECT_STREQ(GetChatLine(), "BL:aQ");
  EXPECT_EQ(gStubs.shown.back(), "BL:aQ");
  Type(kBackspace);
  EXPECT_STREQ(GetChatLine(), "BL:a");
}

TEST_F(ChatLine, HoldsThirtyTwoCharactersAndBackspaceOnThePrefixCloses) {
  Open();
  for (int i = 0; i < 40; ++i) Type(kA);
  // The limit of 32 includes the prefix: three characters and 29 letters, so the last 11 of the 40
  // are dropped.
  EXPECT_EQ(std::string(GetChatLine()), "RL:" + std::string(29, 'a'));
  for (int i = 0; i < 29; ++i) Type(kBackspace);
  EXPECT_STREQ(GetChatLine(), "RL:");
  EXPECT_TRUE(IsChatLineOpen());
  Type(kBackspace);
  EXPECT_FALSE(IsChatLineOpen());
}

TEST_F(ChatLine, EnterReleaseSendsToAllOrCtrlEnterToTheSideMate) {
  gStubs.slot = 1;
  Open();
  Type(kA);
  Press(kEnter);
  EXPECT_EQ(Frame().command, 0);
  EXPECT_TRUE(gStubs.sent.empty());  // the press is ignored while the key is held
  Release(kEnter);
  // The line goes out when Enter comes up. Ctrl is looked at in the same moment, which works
  // because Release lifts the key before its modifier.
  Frame();
  ASSERT_EQ(gStubs.sent.size(), 1u);
  EXPECT_EQ(gStubs.sent[0], "RW:a");
  // Target 4 stands for everyone. With Ctrl the line goes to one slot, which for player 1 is 0,
  // the other player on the R side.
  EXPECT_EQ(gStubs.targets[0], 4);
  EXPECT_EQ(gStubs.scrolled.back(), "RW:a");
  EXPECT_FALSE(IsChatLineOpen());

  Open();
  Press(kEnter, kCtrl);
  Frame();
  Release(kEnter, kCtrl);
  Frame();
  // A line is sent even though nothing was typed after the prefix.
  ASSERT_EQ(gStubs.sent.size(), 2u);
  EXPECT_EQ(gStubs.targets[1], 0);
}

TEST_F(ChatLine, ClosesEightyStepsAfterTheLastKeyAndNeverOpensWhileAKeyIsHeld) {
  Open();
  // The line was opened at step 100, so step 180 is its last open one and 181 closes it.
  gStubs.step += 80;
  Frame();
  EXPECT_TRUE(IsChatLineOpen());
  gStubs.step += 1;
  Frame();
  EXPECT_FALSE(IsChatLineOpen());

  Press(kComma);
  EXPECT_EQ(Frame().command, 5);
  // Comma is still down, so the key that would open the line gives neither a command nor a line.
  Press(kApostrophe, kShift);
  EXPECT_EQ(Frame().command, 0);
  EXPECT_FALSE(IsChatLineOpen());
}

TEST_F(ChatLine, ClosingStepPastTheWrapOfTheStepCounter) {
  // 0xFFFFFFF0 + 80 wraps to 0x40. A plain comparison at step 0xFFFFFFFF would find the closing
  // step long past and close the line too early.
  gStubs.step = 0xFFFFFFF0u;  // closing step 0x40 after the wrap
  Open();
  gStubs.step = 0xFFFFFFFFu;
  Frame();
  EXPECT_TRUE(IsChatLineOpen());
  gStubs.step = 0x40;
  Frame();
  EXPECT_TRUE(IsChatLineOpen());
  gStubs.step = 0x41;
  Frame();
  EXPECT_FALSE(IsChatLineOpen());
}

TEST_F(ChatLine, ApostropheIsNoPrefixInANetworkFlight) {
  Open();
  Type(kEnter);  // closes after sending
  EXPECT_FALSE(IsChatLineOpen());
  Press(k1);
  // Shift and apostrophe opened the chat line and set no prefix, so 1 keeps its own command 103
  // instead of 72.
  EXPECT_EQ(Frame().command, 103);
}

}  // namespace

namespace {

// A key row of the page: "| key | 0xHH | command | what it does |" (the scan code in two
// upper-case hexadecimal digits, the command in decimal).
bool ParseKeyRow(const std::string& line, std::string* key, int* scan, int* command) {
  // Four characters are the least that hold both borders without overlap. The length is tested
  // first because the comparison at the end of the line counts back from it.
  if (line.size() < 4 || line.compare(0, 2, "| ") != 0 || line.compare(line.size() - 2, 2, " |") != 0) {
    return false;
  }
  std::vector<std::string> cells;
  const std::string inner = line.substr(2, line.size() - 4);
  // Cells are split at a bar with a space on both sides, so a bar without them stays part of its
  // cell. The loop ends once the last cell, which has no bar after it, has been added.
  for (size_t at = 0;;) {
    const size_t bar = inner.find(" | ", at);
    cells.push_back(inner.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 3;
  }
  if (cells.size() != 4 || cells[0].empty() || cells[3].empty()) return false;
  const std::string& code = cells[1];
  // Lines whose second cell is not a scan code, such as table headings, are passed over without an
  // error. Lower-case digits are refused too, so a key written that way turns up as not listed.
  if (code.size() != 4 || code.compare(0, 2, "0x") != 0 ||
      !std::all_of(code.begin() + 2, code.end(), [](char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); })) {
    return false;
  }
  const std::string& number = cells[2];
  if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return std::isdigit(c); })) {
    return false;
  }
  *key = cells[0];
  *scan = std::stoi(code.substr(2), nullptr, 16);
  *command = std::stoi(number);
  return true;
}

}  // namespace

// docs/keys.md lists every key of the table once with the command it gives: each row of the page
// names a key the table gives that command for, and each command of the table has its row.
TEST(KeysPage, ListsEveryKeyOfTheTableWithItsCommand) {
  std::string here = __FILE__;
  // The page is found relative to this source file: cutting the file name leaves its folder, and
  // the root is two levels above that.
  here = here.substr(0, here.rfind('/'));
  std::ifstream page(here + "/../../docs/keys.md");
  ASSERT_TRUE(page) << here;
  std::set<std::pair<int, int>> listed;  // (scan code, column: plain, Shift, Ctrl, held)
  std::string line;
  int rows = 0;
  while (std::getline(page, line)) {
    std::string key;
    int scan = 0, command = 0;
    if (!ParseKeyRow(line, &key, &scan, &command)) continue;
    ++rows;
    // The column comes from how the key is written: "Shift+Q" is 1, "Ctrl+Q" is 2, and a name
    // ending in " (hold)" is 3. The length test makes sure that a name stands before that ending
    // and that the substring starts inside the text.
    const int column = key.rfind("Shift+", 0) == 0                         ? 1
                       : key.rfind("Ctrl+", 0) == 0                        ? 2
                       : key.size() > 7 && key.substr(key.size() - 7) == " (hold)" ? 3
                                                                           : 0;
    // The lookup takes two steps, from scan code to key code and from there to the row of
    // commands. Two hexadecimal digits keep the scan code below 256.
    EXPECT_EQ(gKeyCommandRows[gKeyCodeTable[scan]][column], command) << line;
    EXPECT_TRUE(listed.insert({scan, column}).second) << "listed twice: " << line;
  }
  // If the layout of the page changes and its rows no longer parse, the low count points to the
  // cause.
  EXPECT_GT(rows, 100);
  // Every listed scan code of the table (the rows a key reaches) with a command has its row.
  for (int scan = 1; scan < 256; ++scan) {
    const uint8_t code = gKeyCodeTable[scan];
    if (code == 0 && scan != 0x1E) continue;  // not listed (A is key code 0)
    for (int column = 0; column < 4; ++column) {
      // A column without a command needs no row on the page.
      if (gKeyCommandRows[code][column] == 0) continue;
      EXPECT_TRUE(listed.count({scan, column})) << "scan 0x" << std::hex << scan << " column "
                                                << column << " command " << std::dec
                                                << int(gKeyCommandRows[code][column]);
    }
  }
}
