// The network session dialog of the preferences screen (its NETWORK display button): a card over
// the screen that edits the 16 bytes of network session settings (role, the host's address for a
// join, the port, how many players the lobby waits for, the slot asked for, the mission a host
// flies) and, on OK, stores them, saves the settings file and
// hosts or joins through the network launcher. A refused field is said on the card with a beep;
// a session that could not be opened brings the network error box and the card back.
#pragma once

#include <cstdint>
#include <string>

#include "net/network_play.h"

class ScreenBase;
struct ControlPane;
struct EditField;

// The dialog's controls (ids beside the preferences screen's own 1..35).
enum : uint32_t {
  kNetworkHostButton = 50,
  kNetworkJoinButton = 51,
  kNetworkFirstMission = 52,  // missions 1..6: 52..57
  kNetworkCancelButton = 58,
  kNetworkOkButton = 59,
  kNetworkFirstPlayers = 60,  // 1..4 players: 60..63
  kNetworkFirstSlot = 64,     // slots 0..3 (red leader and wing, blue leader and wing): 64..67
};
constexpr int32_t kNetworkMissions = 6;
// Ports below this one belong to the system's services.
constexpr uint32_t kLowestSessionPort = 1024;
// The card's top-left corner on the screen: it lies on the notebook page.
constexpr int32_t kNetworkDialogX = 438, kNetworkDialogY = 152;

// The host's address as typed (spaces around it ignored): a.b.c.d, or a host name looked up now.
// False for anything else, a name nobody knows, and the addresses no host has (0.0.0.0 and
// 255.255.255.255).
bool ParseHostAddress(const std::string& text, uint32_t* address);
// The port as typed: a whole number 1024..65535 and nothing else.
bool ParseSessionPort(const std::string& text, uint16_t* port);
// a.b.c.d
std::string FormatIpv4Address(uint32_t address);

class NetworkDialog {
 public:
  explicit NetworkDialog(ScreenBase* owner);
  ~NetworkDialog();
  NetworkDialog(const NetworkDialog&) = delete;
  NetworkDialog& operator=(const NetworkDialog&) = delete;

  // Shows the card with the fields of the 16 bytes at `words` (OK replaces the settings block's)
  // over the screen, whose controls in `under` wait while it is up.
  void Show(const uint32_t words[4], ControlPane* under);
  // Takes the card away without storing anything, gives `under` its controls back and, with
  // `repaint`, paints the screens again where it stood.
  void Hide(bool repaint);
  bool IsShown() const { return words_ != nullptr; }
  void Redraw();
  // A click on one of the card's controls; false for any other id.
  bool HandleControl(uint32_t id);
  // A key the window has (a focused field takes every key itself): Enter is OK and Escape
  // Cancel; every other key is the card's too (the screen's shortcuts stay quiet while it is up).
  void HandleKey(uint32_t keyCode);
  // The screen's idle call while the card is up: the red hint goes once a field's text changes.
  void Idle();
  // The red hint under the fields: what the last attempt did (empty: none).
  const std::string& Hint() const { return message_; }

  int32_t Role() const { return role_; }
  int32_t Mission() const { return mission_; }
  int32_t Players() const { return players_; }
  int32_t Slot() const { return slot_; }
  EditField* AddressField() const { return address_; }
  EditField* PortField() const { return port_; }

 private:
  void Sync();
  void Refuse(const char* message, EditField* field);
  void Accept();
  // The hint, and the fields' texts it was given for.
  void SetHint(const std::string& hint);
  void ClearHint();

  ScreenBase* owner_;
  ControlPane* pane_ = nullptr;
  EditField* address_ = nullptr;
  EditField* port_ = nullptr;
  const uint32_t* words_ = nullptr;
  ControlPane* under_ = nullptr;
  int32_t role_ = 1;
  int32_t mission_ = 1;
  int32_t players_ = net::kDefaultNetworkPlayers;
  int32_t slot_ = 0;
  std::string message_;
  std::string hintAddress_, hintPort_;
};

// The hint of the network card after a try to host or join that did not fly: what it ended with
// (a network session's result code) in a few words.
std::string NetworkAttemptHint(int32_t result, bool hosting);

// The preferences screen's dialog shown over it (mode 0 of OpenShellNetworkSession): false when
// the preferences screen is not open.
bool ShowNetworkDialog(const uint32_t words[4]);
