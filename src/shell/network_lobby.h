// The lobby's screen: while a host waits for its players, or a joiner tries to reach the host and
// then waits with it, a card in the middle of the screen says what is happening (hosting which
// mission on which port, or connecting to which address and port; how many players the wait is
// for and who holds which slot so far), that Escape gives up and how long the wait has left.
#pragma once

#include <string>

#include "net/network_play.h"

// The card's top-left corner on the 640 x 480 screen and its size.
constexpr int32_t kNetworkLobbyX = 170, kNetworkLobbyY = 140;
constexpr int32_t kNetworkLobbyWidth = 300, kNetworkLobbyHeight = 196;

// The card's words for a status: its three head lines, the callsign shown beside each slot ("" for
// a free one) and its two foot lines.
struct NetworkLobbyWords {
  std::string head[3];
  std::string slots[4];
  std::string foot[2];
};
NetworkLobbyWords DescribeNetworkLobby(const net::NetworkLobbyStatus& status);

// Draws the card for the status over whatever the screen shows (a network session's lobby
// calls it whenever what it is doing changes).
void DrawNetworkLobby(const net::NetworkLobbyStatus& status);
