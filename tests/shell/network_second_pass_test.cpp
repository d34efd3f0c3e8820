// The words of the lobby's card for what a wait is doing: hosting which mission on which port or
// connecting to which address and port, how many players it waits for and how many are there,
// the callsign in each slot (the own one marked), that Escape gives up, and the time left.
#include "shell/network_lobby.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

net::NetworkLobbyStatus Status(bool hosting, bool connecting, int32_t ownSlot, uint32_t secondsLeft) {
  net::NetworkLobbyStatus s;
  s.hosting = hosting;
  s.connecting = connecting;
  s.address = hosting ? 0 : 0xC0A80114;
  s.port = 29100;
  s.players = 3;
  s.mission = ownSlot >= 0 ? 4 : 0;
  s.ownSlot = ownSlot;
  s.secondsLeft = secondsLeft;
  if (ownSlot >= 0) {
    s.taken[0] = s.taken[ownSlot] = true;
    std::strcpy(s.names[0], "Alder");
    std::strcpy(s.names[ownSlot], ownSlot == 0 ? "Alder" : "Birch");
  }
  return s;
}

TEST(NetworkSecondPass, TheLobbysCardSaysWhatTheWaitIsDoing) {
  struct Case {
    const char* what;
    net::NetworkLobbyStatus status;
    const char* head[3];
    const char* slots[4];
    const char* foot[2];
  } cases[] = {
      {"a host alone", Status(true, false, 0, 299),
       {"Hosting network mission 4", "on this machine, UDP port 29100", "Waiting for 3 players: 1 is here."},
       {"Alder  (you)", "", "", ""},
       {"Escape gives up the wait.", "The wait ends by itself in 4:59."}},
      {"a joiner trying to reach the host", Status(false, true, -1, 5),
       {"Joining a network session", "Connecting to 192.168.1.20, UDP port 29100",
        "Waiting for the host to answer."},
       {"", "", "", ""},
       {"Escape gives up trying.", "It gives up by itself in 0:05."}},
      {"a joiner the host has not given a slot yet", Status(false, false, -1, 300),
       {"Joining a network session", "Connected to 192.168.1.20, UDP port 29100",
        "Waiting for the host to give a slot."},
       {"", "", "", ""},
       {"Escape gives up the wait.", "The wait ends by itself in 5:00."}},
      {"a joiner in the blue leader's slot", Status(false, false, 2, 61),
       {"Joined network mission 4", "at 192.168.1.20, UDP port 29100", "Waiting for 3 players: 2 are here."},
       {"Alder", "", "Birch  (you)", ""},
       {"Escape gives up the wait.", "The wait ends by itself in 1:01."}},
      {"a wait without a limit", Status(true, false, 0, 0),
       {"Hosting network mission 4", "on this machine, UDP port 29100", "Waiting for 3 players: 1 is here."},
       {"Alder  (you)", "", "", ""},
       {"Escape gives up the wait.", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NetworkLobbyWords w = DescribeNetworkLobby(c.status);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.head[i], c.head[i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.slots[i], c.slots[i]);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(w.foot[i], c.foot[i]);
  }
}

}  // namespace
