/*
 * Edits the network session settings on a card over the preferences screen and starts the session
 * from them. Show decodes the settings words into the member choices and the two text fields;
 * clicks change the members, and Sync copies them back to the buttons. Nothing is stored until
 * Accept has checked the fields, after which it saves, hides the card and flies. If no session
 * opened, Accept puts the old mission choice back and shows the card again with a hint. The
 * pointer words_ doubles as the shown flag: it is set by Show and cleared by Hide.
 */
#include "shell/network_dialog.h"

#include <cstdio>

#include "host/keys.h"
#include "host/net_session.h"
#include "net/network_messages.h"
#include "net/network_play.h"
#include "platform/draw_port.h"
#include "platform/edit_field.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"
#include "shell/flight_launcher.h"
#include "shell/open_network_session.h"
#include "shell/preferences.h"

namespace {

constexpr uint32_t kCard = 453, kOk = 455, kOkPressed = 456;
constexpr uint32_t kCancel = 2443, kCancelPressed = 2444;
constexpr uint32_t kEmptySquare = 219, kCrossedSquare = 217;
constexpr int32_t kX = kNetworkDialogX, kY = kNetworkDialogY;
const RgbColour kPaper{232, 228, 208};
const RgbColour kWarning{160, 28, 24};

// Strips spaces only, not tabs; a text of nothing but spaces gives an empty string, which both
// parsers refuse.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string FieldText(const EditField* field) {
  char text[300] = "";
  GetEditText(field, text, sizeof text);
  return text;
}

}  // namespace

// Writes the address only on success, so the caller's value survives a refusal.
bool ParseHostAddress(const std::string& text, uint32_t* address) {
  const std::string name = Trimmed(text);
  if (name.empty()) return false;
  uint32_t a = 0;
  const bool numeric = name.find_first_not_of("0123456789.") == std::string::npos;
  // Digits and dots are an address or nothing: never a name to look up.
  if (numeric ? !host::ParseIpv4Address(name.c_str(), &a) : !host::ResolveIpv4Host(name.c_str(), &a)) {
    return false;
  }
  if (a == 0 || a == 0xFFFFFFFFu) return false;
  *address = a;
  return true;
}

bool ParseSessionPort(const std::string& text, uint16_t* port) {
  const std::string digits = Trimmed(text);
  // These tests must come before the conversion: std::stoul throws on text without digits, and
  // five digits at most (99999) fit 32 bits. 00080 passes here but is refused below as 80, and
  // 65536 is refused as too high.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const uint32_t value = uint32_t(std::stoul(digits));
  if (value < kLowestSessionPort || value > 65535) return false;
  *port = uint16_t(value);
  return true;
}

// The highest byte comes first: 0xC0A80001 gives 192.168.0.1. The longest result has 15
// characters, which fills the buffer with its terminator.
std::string FormatIpv4Address(uint32_t a) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(a >> 24), unsigned(a >> 16 & 0xFF),
                unsigned(a >> 8 & 0xFF), unsigned(a & 0xFF));
  return text;
}

// Builds the card's controls once, without showing them; Show activates the pane each time.
NetworkDialog::NetworkDialog(ScreenBase* owner) : owner_(owner) {
  pane_ = NewControlPane(owner);
  auto radio = [&](uint32_t id, int32_t x, int32_t y, int32_t labelWidth) {
    PictureButton* b = NewPictureButton(id, x, y, kButtonKindToggle, kEmptySquare, kCrossedSquare,
                                        kEmptySquare, 0);
    // The rectangle begins two pixels right of the square and spans the label drawn on the card.
    SetButtonHitRect(b, b->bounds.right + 2, y, labelWidth, 12);
    PaneAddButton(b, pane_);
  };
  radio(kNetworkHostButton, kX + 10, kY + 37, 90);
  radio(kNetworkJoinButton, kX + 10, kY + 51, 90);
  // Both rows share their columns, 28 pixels apart, but count differently: for i = 2 the upper
  // button means three players and the lower one slot 2.
  for (int32_t i = 0; i < kNetworkSlots; ++i) {
    radio(kNetworkFirstPlayers + uint32_t(i), kX + 62 + i * 28, kY + 121, 12);
    radio(kNetworkFirstSlot + uint32_t(i), kX + 62 + i * 28, kY + 135, 14);
  }
  for (int32_t m = 0; m < kNetworkMissions; ++m) {
    radio(kNetworkFirstMission + uint32_t(m), kX + 10, kY + 170 + m * 14, 120);
  }
  PaneAddButton(NewPictureButton(kNetworkCancelButton, kX + 12, kY + 296, kButtonKindPush, kCancel,
                                 kCancelPressed, 0, 0), pane_);
  PaneAddButton(NewPictureButton(kNetworkOkButton, kX + 104, kY + 296, kButtonKindPush, kOk,
                                 kOkPressed, 0, 0), pane_);
  SetDrawPort(&gCentredPort);
  address_ = NewEditField(kX + 8, kY + 83, 170, 14, false, false);
  port_ = NewEditField(kX + 40, kY + 105, 60, 14, false, false);
  for (EditField* field : {address_, port_}) {
    SetEditFont(field, 1, 10, false);
    PaneAddEditField(field, pane_);
  }
}

NetworkDialog::~NetworkDialog() {
  // The pane is taken out of use before its buttons are deleted, and the buttons go before the
  // pane that lists them.
  DeactivatePane(pane_);
  for (int32_t i = 0; i < pane_->buttonCount; ++i) DeletePictureButton(pane_->buttons[i]);
  DeleteControlPane(pane_);
}

void NetworkDialog::Show(const uint32_t words[4], ControlPane* under) {
  const net::NetworkSettings s = net::DecodeNetworkSettings(words);
  // The pointer is kept, not the words: they must stay valid while the card is up, because Accept
  // decodes them again.
  words_ = words;
  under_ = under;
  DeactivatePane(under_);
  // Stored values may be unset or out of range. Any role but join becomes host, a mission such as
  // 0 or 7 becomes 1, and zero players becomes the default.
  role_ = s.role == net::kNetworkRoleJoin ? net::kNetworkRoleJoin : net::kNetworkRoleHost;
  mission_ = s.mission >= 1 && s.mission <= uint32_t(kNetworkMissions) ? int32_t(s.mission) : 1;
  players_ = s.players >= 1 ? s.players : net::kDefaultNetworkPlayers;
  slot_ = s.wantedSlot;
  SetEditText(address_, s.role == net::kNetworkRoleJoin && s.address != 0
                            ? FormatIpv4Address(s.address).c_str() : "");
  char port[8];
  std::snprintf(port, sizeof port, "%u",
                unsigned(s.port >= kLowestSessionPort ? s.port : net::kDefaultNetworkPort));
  SetEditText(port_, port);
  ActivatePane(pane_);
  for (EditField* field : {address_, port_}) ShowEditField(field);
  // Needs the role settled above, since it decides whether the address field is enabled; the focus
  // is given last, to a field that can be typed in.
  Sync();
  Redraw();
  FocusEditField(role_ == net::kNetworkRoleJoin ? address_ : port_);
}

void NetworkDialog::Hide(bool repaint) {
  if (!IsShown()) return;
  // Cleared before the repaint below, so that Redraw finds the card hidden and does not draw it
  // again. The test above also makes a second Hide harmless to the pane underneath.
  words_ = nullptr;
  message_.clear();
  hintAddress_.clear();
  hintPort_.clear();
  FocusMainWindow();
  DeactivatePane(pane_);
  ActivatePane(under_);
  if (repaint) RepaintAllScreens();
}

// Makes the toggle buttons act as four groups with one choice each, from the member values alone.
// Missions and players count from 1 and slots from 0: id 54 is mission 3 and id 66 is slot 2.
void NetworkDialog::Sync() {
  for (int32_t i = 0; i < pane_->buttonCount; ++i) {
    PictureButton* b = pane_->buttons[i];
    bool chosen;
    if (b->id == kNetworkHostButton || b->id == kNetworkJoinButton) {
      chosen = role_ == (b->id == kNetworkHostButton ? net::kNetworkRoleHost : net::kNetworkRoleJoin);
    } else if (b->id >= kNetworkFirstMission && b->id < kNetworkFirstMission + kNetworkMissions) {
      chosen = int32_t(b->id - kNetworkFirstMission) + 1 == mission_;
    } else if (b->id >= kNetworkFirstPlayers && b->id < kNetworkFirstPlayers + kNetworkSlots) {
      chosen = int32_t(b->id - kNetworkFirstPlayers) + 1 == players_;
    } else if (b->id >= kNetworkFirstSlot && b->id < kNetworkFirstSlot + kNetworkSlots) {
      chosen = int32_t(b->id - kNetworkFirstSlot) == slot_;
    } else {
      continue;
    }
    SetButtonState(b, chosen ? kButtonPressed : kButtonNormal);
    // The chosen button is disabled so that a second click cannot toggle it off and leave its
    // group with no choice.
    if (chosen) {
      DisableButton(b);
    } else {
      EnableButton(b);
    }
  }
  // A host listens on this machine: only a join has an address to type.
  if (role_ == net::kNetworkRoleJoin) {
    EnableEditField(address_);
  } else {
    DisableEditField(address_);
  }
}

void NetworkDialog::Redraw() {
  if (!IsShown()) return;
  SetDrawPort(&gCentredPort);
  DrawPicture(kCard, kX, kY);
  if (!message_.empty()) {
    SetTextFontId(2);
    SetTextPointSize(9);
    SetTextBold();
    DrawWrappedText(message_.c_str(), kX + 10, kY + 254, 170, 36, true, kWarning, kPaper);
    ClearTextBold();
  }
  RedrawActivePanes();
}

bool NetworkDialog::HandleControl(uint32_t id) {
  // True means the id belongs to the card, even when the card is hidden and the click does
  // nothing.
  if (id < kNetworkHostButton || id >= kNetworkFirstSlot + kNetworkSlots) return false;
  if (!IsShown()) return true;
  // A change of any setting makes the last attempt's hint stale.
  if (id != kNetworkCancelButton && id != kNetworkOkButton) message_.clear();
  if (id == kNetworkHostButton || id == kNetworkJoinButton) {
    role_ = id == kNetworkHostButton ? net::kNetworkRoleHost : net::kNetworkRoleJoin;
    Sync();
    Redraw();
    // A press still held would take the focus back to the window.
    WaitForMouseUp();
    FocusEditField(role_ == net::kNetworkRoleJoin ? address_ : port_);
    return true;
  } else if (id >= kNetworkFirstMission && id < kNetworkFirstMission + kNetworkMissions) {
    mission_ = int32_t(id - kNetworkFirstMission) + 1;
  } else if (id >= kNetworkFirstPlayers && id < kNetworkFirstPlayers + kNetworkSlots) {
    players_ = int32_t(id - kNetworkFirstPlayers) + 1;
  } else if (id >= kNetworkFirstSlot && id < kNetworkFirstSlot + kNetworkSlots) {
    slot_ = int32_t(id - kNetworkFirstSlot);
  } else if (id == kNetworkCancelButton) {
    Hide(true);
    return true;
  } else {
    // The branches above use up the other ids of the range, so only OK arrives here.
    Accept();
    return true;
  }
  Sync();
  Redraw();
  return true;
}

// Goes through HandleControl so that a key does just what a click on the button does.
void NetworkDialog::HandleKey(uint32_t keyCode) {
  if (keyCode == host::kVkReturn) {
    HandleControl(kNetworkOkButton);
  } else if (keyCode == host::kVkEscape) {
    HandleControl(kNetworkCancelButton);
  }
}

// Records the fields' present texts for Idle to compare with, so the fields must already hold
// their final texts. It does not paint; the caller does.
void NetworkDialog::SetHint(const std::string& hint) {
  message_ = hint;
  hintAddress_ = FieldText(address_);
  hintPort_ = FieldText(port_);
}

void NetworkDialog::ClearHint() {
  if (message_.empty()) return;
  message_.clear();
  Redraw();
}

void NetworkDialog::Idle() {
  if (!IsShown() || message_.empty()) return;
  if (FieldText(address_) != hintAddress_ || FieldText(port_) != hintPort_) ClearHint();
}

// The hint is set before the redraw that shows it, and the focus goes to the field to be
// corrected.
void NetworkDialog::Refuse(const char* message, EditField* field) {
  PlayBeep();
  SetHint(message);
  Redraw();
  FocusEditField(field);
}

// Both fields are checked before anything is stored, so a refusal leaves the settings as they were
// and the card open.
void NetworkDialog::Accept() {
  uint32_t address = 0;
  if (role_ == net::kNetworkRoleJoin && !ParseHostAddress(FieldText(address_), &address)) {
    Refuse("No host has that address: type its numbers or its name.", address_);
    return;
  }
  uint16_t port = 0;
  if (!ParseSessionPort(FieldText(port_), &port)) {
    Refuse("The port is a number from 1024 to 65535.", port_);
    return;
  }
  // Starts from the stored settings so that whatever the card does not edit is kept. It has to
  // happen before Hide, which clears words_. For a host the address stays 0.
  net::NetworkSettings s = net::DecodeNetworkSettings(words_);
  s.role = uint8_t(role_);
  s.players = uint8_t(players_);
  s.wantedSlot = uint8_t(slot_);
  s.address = address;
  s.port = port;
  s.mission = uint32_t(mission_);
  uint32_t* words = gSettings.networkSettings;
  net::EncodeNetworkSettings(s, words);
  SaveSettings();
  ControlPane* under = under_;
  // The card goes before the flight starts, which gives the screen underneath its controls back.
  Hide(true);
  // Host or join and fly; a session that did not open has said why in the error box.
  const int32_t type = gMissionType, number = gCurrentMission;
  // The count tells a session that opened, and may have ended since, from one that never did. Only
  // in the second case are the mission type and number put back.
  const uint32_t opened = NetworkSessionsOpened();
  gMissionType = kMissionNetwork;
  gCurrentMission = mission_;
  FlyNetworkMission(role_ == net::kNetworkRoleHost ? 0 : 1);
  if (NetworkSessionsOpened() != opened) return;
  gMissionType = type;
  gCurrentMission = number;
  // The preferences screen may no longer be open after the attempt, and the card cannot stand
  // without it.
  if (!owner_->IsScreenOpen()) return;
  Show(words, under);
  // Must follow Show, which refills the fields: texts recorded earlier could differ from the new
  // ones, and Idle would then wipe the hint at once.
  SetHint(NetworkAttemptHint(LastNetworkSessionResult(), role_ == net::kNetworkRoleHost));
  // The lobby's card stood over the screens: all of them are painted again, the card on top.
  RepaintAllScreens();
}

// Giving up and missing settings are worded by role; a code without a case of its own gets the
// general sentence.
std::string NetworkAttemptHint(int32_t result, bool hosting) {
  switch (result) {
    case host::DPERR_USERCANCEL:
      return hosting ? "You gave up waiting for the players: nobody flew."
                     : "You gave up joining: nobody flew.";
    case host::DPERR_CANTCREATESESSION: return "No session could be hosted on that port.";
    case host::DPERR_NOSESSIONS: return "No session answered at that address and port.";
    case host::DPERR_CANTADDPLAYER: return "That session had no free slot for you.";
    case host::DPERR_TIMEOUT: return "The other players did not arrive in time.";
    case host::DPERR_NOCONNECTION: return "The host ended the session before the flight.";
    case host::DPERR_INVALIDPARAM:
      return hosting ? "No port is set to host on." : "No host address and port are set.";
    default: return "The session could not be opened.";
  }
}

bool ShowNetworkDialog(const uint32_t words[4]) {
  // The cast gives null both for no screen and for one of another type, so one test covers the
  // two.
  auto* preferences = dynamic_cast<PreferencesScreen*>(GetScreen(kPreferencesSlot));
  if (preferences == nullptr || !preferences->IsScreenOpen() || words == nullptr) return false;
  preferences->ShowNetworkDialog(words);
  return true;
}
