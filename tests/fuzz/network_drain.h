// Empties the own player's message queue of the open network session, for the fuzz targets that
// feed a session. A target still in the lobby pumps the lobby between the polls. The queue that
// never empties is a fault: the target stops.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "net/network_play.h"
#include "net/network_player.h"
#include "net/network_session.h"

inline void DrainNetworkQueue(bool inLobby) {
  uint32_t waiting = 0;
  for (int guard = 0; guard < 4096; ++guard) {
    if (net::gNetworkSession == nullptr ||
        net::gNetworkSession->GetMessageCount(net::gOwnPlayerId, &waiting) != 0 || waiting == 0) {
      return;
    }
    if (inLobby && guard % 2 != 0) {
      net::PumpNetworkLobby();
    } else {
      net::PollNetworkPackets();
    }
  }
  std::abort();  // the queue never emptied
}
