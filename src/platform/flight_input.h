// Flight input: the player's keyboard, mouse and joystick turned into one control frame per
// simulation step (a command and the stick position). Keys become commands through a fixed key
// table with Shift and Ctrl columns and hold keys (sent at the press and again at the release);
// the stick comes from the mouse, the keypad or the joystick, whose throttle slider and twist
// drive throttle and rudder commands; mouse and joystick buttons act as keys; network flights
// have a one-line chat. Replays feed the logged frames back, so everything the simulation
// learns from the player passes through ReadControlFrame.
//
// Keys are DirectInput scan codes (host::KeyInfo::scan). Single-threaded: the flight loop's
// thread, between its message draining and its simulation step.
#pragma once

#include <cstdint>

#include "platform/control_frame.h"

constexpr int kKeyEventBufferSize = 64;
constexpr int kKeyCodeCount = 128;
constexpr int kButtonBindingCount = 32;
constexpr int kChatLineMax = 32;

// Columns of a key-command row.
enum : int { kKeyColumnPlain = 0, kKeyColumnShift = 1, kKeyColumnCtrl = 2, kKeyColumnHeld = 3 };

// Keypad-stick flags.
enum : uint16_t {
  kKeypadRight = 0x1,
  kKeypadLeft = 0x2,
  kKeypadForward = 0x4,
  kKeypadBack = 0x8,
  kKeypadInUse = 0x8000,
};

// Scan code -> key code (Macintosh virtual key codes 0..127).
extern uint8_t gKeyCodeTable[256];
// One row per key code: plain, Shift, Ctrl, held. Hold keys (held column non-zero) write the
// command chosen at the press into their plain column.
extern uint8_t gKeyCommandRows[kKeyCodeCount][4];

// What the aircraft tells the throttle and rudder emulation.
struct PlayerControls {
  int32_t throttle;      // 0 engines off, 60 idle .. 100 full
  int32_t afterburner;   // 0..60 in steps of 10
  int32_t rudder;        // the current rudder value
  uint32_t stateFlags;   // 0x800 and 0x1000: a rudder command in progress
  uint32_t aircraftFlags;  // 0x2 airborne
};

// Calls into the later parts of the flight; a null one answers its neutral value (keyboard and
// mouse, live run, no exit, step 0, no player aircraft, slot 0) or does nothing.
struct FlightInputCalls {
  // Flight settings and exit code (the flight record module).
  int32_t (*inputMode)() = nullptr;  // 0 keyboard and mouse, 1 joystick, 2 joystick, no buttons
  int32_t (*runMode)() = nullptr;    // 0 live, 1 replay, 2 network
  bool (*reducedSensitivity)() = nullptr;
  int32_t (*exitCode)() = nullptr;
  // The simulation's step counter.
  uint32_t (*simStep)() = nullptr;
  // The player's aircraft; false when there is none.
  bool (*playerControls)(PlayerControls* out) = nullptr;
  // The cockpit's message lines.
  void (*showCockpitMessage)(const char* text) = nullptr;
  void (*scrollCockpitMessages)(const char* text) = nullptr;
  // The network session.
  int32_t (*ownPlayerSlot)() = nullptr;
  void (*sendTextLine)(const char* text, int32_t target) = nullptr;
};
extern FlightInputCalls gFlightInputCalls;

// Starts the devices (keyboard; the mouse in mode 0, the first joystick in modes 1 and 2) and
// clears the stick, mouse, keypad, chat, throttle, prefix and held-key state. `bindings` is the
// 32-entry button table of the settings file (entries 0..7 that are 0 get their defaults); null
// uses a private table. False when a device can't be set up. Called at flight start and on
// every resume after a focus loss.
bool InitFlightInput(uint16_t* bindings);
void ShutdownFlightInput();
// Clears the mouse positions and the stick. At the start of a flight pass and when the player
// takes over another aircraft.
void ResetStickState();
// Fills bytes 1 to 3 of `frame` (the repeat count is the log's). True for a command above 102.
bool ReadControlFrame(ControlFrame* frame);
// Take every waiting event: input to the devices, the rest to the window. Every flight pass.
void PumpFlightMessages();
void DrainMessageQueue();
void SetInputSuspendedAndPump(bool suspended);
int32_t GetHeldKeyCount();
bool IsAltHeld();
bool IsFlightAltHeld();
// Stands in for inputs this system does not have (network session settings, joystick trim).
int32_t AlwaysFalse(...);

// The steps of ReadControlFrame, for the loops and tests.
int32_t ReadNextKey();
uint8_t ReadKeyCommand();
uint8_t ReadKeyChar();
void QueueSyntheticKey(uint8_t scan, bool pressed);
uint8_t JoystickThrottleCommand();
uint8_t JoystickRudderCommand();
// The throttle target for slider value t (t = minus the slider) and the rudder target for a
// twist value r.
int32_t ThrottleTarget(int32_t t, bool airborne);
int32_t RudderTarget(int32_t r);

// The chat line of a network flight.
bool IsChatLineOpen();
const char* GetChatLine();

// The current stick and the keypad-stick flags.
int8_t GetStickX();
int8_t GetStickY();
uint16_t GetKeypadStickFlags();
