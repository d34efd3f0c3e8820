// Fuzzes the receiving side of network play: a joined player (slot 1) takes whatever its host
// (slot 0) and another player (slot 3) send it, as the flight's thinks and the lobby take it.
// The input is a series of messages, each three bytes of head (bit 0 of the first: from the
// host, else from the other player; bit 1: guaranteed; then the length, big-endian) and its
// bytes. Nothing crashes, the player keeps its slot and host number, nobody takes a slot that
// is not theirs, and every name stays terminated and printable.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seed inputs there and exits.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "file_output.h"
#include "host/host.h"
#include "host/net_session.h"
#include "net/network_messages.h"
#include "net/network_play.h"
#include "net/network_player.h"
#include "net/network_session.h"
#include "network_drain.h"

namespace {

constexpr uint32_t kHostNumber = 4;

void Append(std::vector<uint8_t>* input, bool fromHost, bool guaranteed,
            const std::vector<uint8_t>& bytes) {
  input->push_back(uint8_t((fromHost ? 1 : 0) | (guaranteed ? 2 : 0)));
  input->push_back(uint8_t(bytes.size() >> 8));
  input->push_back(uint8_t(bytes.size()));
  input->insert(input->end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> StateOf(uint8_t slot) {
  PlayerStateRecord r{};
  r.flags = uint16_t(slot | kStateSlotFields);
  r.unitBits = 1;
  r.position[0] = 5000000;
  r.position[1] = 600000;
  r.position[2] = 40000000;
  std::memcpy(r.killReport, "BLDG80", 6);
  return NetworkPacketBytes(kPacketPlayerState, slot, PlayerStateBytes(r));
}

int WriteSeeds(const char* folder) {
  std::vector<std::vector<uint8_t>> seeds(5);
  Append(&seeds[0], true, false, StateOf(0));
  Append(&seeds[0], false, false, StateOf(3));
  const char text[] = "Rogue hello";
  Append(&seeds[1], false, false,
         NetworkPacketBytes(kPacketTextLine, 3, std::vector<uint8_t>(text, text + sizeof text)));
  Append(&seeds[1], true, true, AnnouncementBytes(0, 1, "Lead"));
  Append(&seeds[2], false, true, AnnouncementBytes(2, 2, "Greedy"));
  Append(&seeds[2], true, true, SlotAssignmentBytes(SlotAssignment{2, 9, 1}));
  Append(&seeds[3], false, false, std::vector<uint8_t>(kNetworkPacketBytes, 0xFF));
  Append(&seeds[3], false, true, std::vector<uint8_t>{5, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  return WriteSeedFiles(folder, seeds) ? 0 : 1;
}

bool Printable(const char* text, size_t size) {
  const void* end = std::memchr(text, 0, size);
  if (end == nullptr) return false;
  for (const char* p = text; p < static_cast<const char*>(end); ++p) {
    if (uint8_t(*p) < 0x20 || uint8_t(*p) == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  host::Init(host::Backend::Headless);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::LoopbackHub hub;
  std::unique_ptr<host::NetSession> lead = hub.Attach(kHostNumber);
  std::unique_ptr<host::NetSession> other = hub.Attach();
  net::BeginNetworkSession(hub.Attach(), "Wing", 1);
  const uint32_t own = net::gOwnPlayerId;
  const std::vector<uint8_t> bytes = SlotAssignmentBytes(SlotAssignment{1, kHostNumber, 1});
  lead->Send(lead->OwnPlayerId(), own, 1, bytes.data(), uint32_t(bytes.size()));
  const std::vector<uint8_t> hostName = AnnouncementBytes(0, lead->OwnPlayerId(), "Lead");
  lead->Send(lead->OwnPlayerId(), 0, 1, hostName.data(), uint32_t(hostName.size()));
  const std::vector<uint8_t> otherName = AnnouncementBytes(3, other->OwnPlayerId(), "Other");
  other->Send(other->OwnPlayerId(), 0, 1, otherName.data(), uint32_t(otherName.size()));
  net::PumpNetworkLobby();
  if (net::GetOwnPlayerSlot() != 1 || net::CountPlayersInUse() != 3) std::abort();

  size_t at = 0;
  int sent = 0;
  while (at + 3 <= size) {
    const uint8_t head = data[at];
    const size_t length = size_t(data[at + 1]) << 8 | data[at + 2];
    at += 3;
    const size_t n = std::min(length, size - at);
    host::NetSession* from = (head & 1) ? lead.get() : other.get();
    const uint32_t to = (head & 4) ? 0 : own;
    if (n > 0) from->Send(from->OwnPlayerId(), to, (head & 2) ? 1 : 4, data + at, uint32_t(n));
    at += n;
    if (++sent % 4 == 0) DrainNetworkQueue(true);
  }
  DrainNetworkQueue(true);

  if (net::GetOwnPlayerSlot() != 1 || net::QueryNetworkSession() != int32_t(kHostNumber)) std::abort();
  const uint32_t holders[kNetworkSlots] = {lead->OwnPlayerId(), own, 0, other->OwnPlayerId()};
  for (int32_t s = 0; s < kNetworkSlots; ++s) {
    const net::PlayerSlot& p = net::gPlayerTable[s];
    if (holders[s] == 0 ? p.inUse != 0 : (p.inUse == 0 || p.playerId != holders[s])) std::abort();
    if (!Printable(p.name, sizeof p.name)) std::abort();
  }
  if (net::gKillReportCount > net::kKillReportMax) std::abort();
  net::ShutdownNetwork();
  return 0;
}
