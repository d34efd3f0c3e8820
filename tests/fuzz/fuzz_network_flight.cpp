// Fuzzes the apply path of a running network flight: the four players' aircraft (kind NETW) fly
// a small mission, this machine's player in slot 0 (the host) or slot 1 (a joiner, as bit 0 of
// the first byte says), and the two other players in the session send it player states of the
// fuzzer's making, which the flight's thinks take and apply step by step.
//
// After the first byte the input is a series of records: a head byte (bit 0: from the first
// other player, else the second; bit 1: the record's slot bits are the sender's own, as a
// received state must have them to be looked at; bits 2-7: steps to run after it) and up to 102
// bytes of the state record. Nothing reads or writes out of bounds or overflows, and every
// remote aircraft stays inside the world.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seed inputs there and exits.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "file_output.h"
#include "sim/flight_record.h"
#include "flight_fuzz_models.h"
#include "host/host.h"
#include "host/net_session.h"
#include "mission_text.h"
#include "net/network_messages.h"
#include "net/network_play.h"
#include "net/network_player.h"
#include "net/network_session.h"
#include "network_drain.h"
#include "platform/archive.h"
#include "platform/control_frame.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/flight_context.h"
#include "sim/remote_aircraft.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"
#include "trig_tables.h"

// Undefined behaviour halts the run as a crash would, rather than being printed and passed over.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

constexpr uint32_t kHostNumber = 1;
constexpr int32_t kMaxSteps = 400;
std::string gFolder, gPath;
UnitTable gTable;

void Remove() {
  std::remove(gPath.c_str());
  rmdir(gFolder.c_str());
}

// The stores the remote aircraft carry: the missile of their loadout and the gun, whose rounds
// live in 64 vertices.
std::vector<uint8_t> StoresDatabase() {
  DbDatabase db;
  db.name = "STORES";
  db.models.push_back(fuzz_models::Quads("AIM9L", {1}));
  std::vector<uint8_t> groups(16, 1);
  db.models.push_back(fuzz_models::Quads("M61A", groups));
  return fuzz_models::Encode(db);
}

void AppendRecord(std::vector<uint8_t>* input, bool first, bool ownSlot, int32_t steps,
                  const PlayerStateRecord& r) {
  input->push_back(uint8_t((first ? 1 : 0) | (ownSlot ? 2 : 0) | (steps << 2)));
  const std::vector<uint8_t> bytes = PlayerStateBytes(r);
  input->insert(input->end(), bytes.begin(), bytes.end());
}

PlayerStateRecord StateAt(int32_t x, int32_t y, int32_t z, uint16_t bits) {
  PlayerStateRecord r{};
  r.flags = kStateSlotFields;
  r.aircraftBits = uint8_t(bits);
  r.unitBits = uint8_t(bits >> 8);
  r.position[0] = x;
  r.position[1] = y;
  r.position[2] = z;
  return r;
}

int WriteSeeds(const char* folder) {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint8_t side : {0, 1}) {
    std::vector<uint8_t> s{side};
    // Appears, fires its gun and a missile, claims a hit on slot 0 and 1 and a kill, is killed,
    // comes back far away and leaves.
    PlayerStateRecord r = StateAt(20000, 2100000, 90000, kRemoteEngines | kRemoteGearDown);
    AppendRecord(&s, true, true, 4, r);
    r.aircraftBits |= uint8_t(kRemoteGunFiring);
    r.missiles[0][0] = 21000;
    r.missiles[0][1] = 2100000;
    r.missiles[0][2] = 120000;
    AppendRecord(&s, true, true, 8, r);
    r.flags = WithStateSlotField(r.flags, kStateHitSlotShift, side);
    r.missiles[0][1] = 0;
    std::memcpy(r.killReport, "SV41-00", 7);
    AppendRecord(&s, true, true, 8, r);
    r.aircraftBits = uint8_t(kRemoteKilled | kRemoteEjected | kRemoteSmoke);
    AppendRecord(&s, false, true, 20, r);
    r = StateAt(net::kNetworkWorldLimit - 1, net::kNetworkWorldLimit - 1, 1 - net::kNetworkWorldLimit,
                kRemoteGunFiring | kRemoteAfterburner);
    AppendRecord(&s, false, true, 2, r);
    r.aircraftBits |= uint8_t(kRemoteKilled);
    AppendRecord(&s, false, true, 30, r);
    r.unitBits = uint8_t(kRemoteGone >> 8) | kStateUnitLeaving;
    AppendRecord(&s, true, false, 3, r);
    seeds.push_back(s);
  }
  return WriteSeedFiles(folder, seeds) ? 0 : 1;
}

bool InsideWorld(const Vector3& p) {
  return p.x > -net::kNetworkWorldLimit && p.x < net::kNetworkWorldLimit && p.y > -net::kNetworkWorldLimit &&
         p.y < net::kNetworkWorldLimit && p.z > -net::kNetworkWorldLimit && p.z < net::kNetworkWorldLimit;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  std::string error;
  const char* text =
      "time 10:00\n"
      "unit NETW-00\n wp 0 0ft 7000ft 0ft\n side 0\n startwp 0\n airstart 7\nend\n"
      "unit NETW-01\n wp 0 2000ft 7000ft 0ft\n side 0\n startwp 0\n airstart 7\nend\n"
      "unit NETW-02\n wp 0 0ft 7000ft 90000ft\n side 1\n startwp 0\n airstart 7\nend\n"
      "unit NETW-03\n wp 0 2000ft 7000ft 90000ft\n side 1\n startwp 0\n airstart 7\nend\n";
  if (!AssembleMissionText(text, &gTable, &error)) {
    std::fprintf(stderr, "mission: %s\n", error.c_str());
    std::abort();
  }
  host::Init(host::Backend::Headless);
  net::InstallNetworkPlay();
  gFolder = MakeScratchFolder("fuzz-network-flight");
  if (gFolder.empty()) std::abort();
  gPath = gFolder + "/n.dat";
  ArchiveWriter writer;
  const bool ok = writer.Add("SIN", SineMemberBytes(), &error) &&
                  writer.Add("TAN", TanMemberBytes(), &error) &&
                  writer.Add("ATAN", AtanMemberBytes(), &error) &&
                  writer.Add("TDB000", EmptyMissionDatabase(), &error) &&
                  writer.Add("MDB001", EmptyMissionDatabase(), &error) &&
                  writer.Add("STORES", StoresDatabase(), &error) &&
                  writer.Add("SV41", fuzz_models::AircraftDatabase("SV41"), &error);
  if (!ok || !writer.WriteFile(gPath, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  std::atexit(Remove);
  if (!OpenArchive(gPath.c_str())) std::abort();
  if (!LoadTrigTables(1)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool hosting = (data[0] & 1) == 0;
  const int32_t ownSlot = hosting ? 0 : 1;
  // The two others: a joiner's host is the red leader, and the blue leader is in either session.
  const int32_t otherSlots[2] = {hosting ? 1 : 0, 2};

  host::LoopbackHub hub;
  std::unique_ptr<host::NetSession> others[2];
  if (hosting) {
    net::BeginNetworkSession(hub.Attach(kHostNumber), "Lead", 0);
    others[0] = hub.Attach();
    others[1] = hub.Attach();
  } else {
    others[0] = hub.Attach(kHostNumber);
    others[1] = hub.Attach();
    net::BeginNetworkSession(hub.Attach(), "Wing", 1);
    const std::vector<uint8_t> b = SlotAssignmentBytes(SlotAssignment{1, kHostNumber, 1});
    others[0]->Send(others[0]->OwnPlayerId(), net::gOwnPlayerId, 1, b.data(), uint32_t(b.size()));
  }
  if (hosting) {
    // The host hears a joiner's announcement only for the slot it gave it.
    for (int i = 0; i < 2; ++i) {
      const std::vector<uint8_t> b = JoinRequestBytes(JoinRequest{uint32_t(otherSlots[i]), others[i]->OwnPlayerId()});
      others[i]->Send(others[i]->OwnPlayerId(), net::gOwnPlayerId, 1, b.data(), uint32_t(b.size()));
    }
    net::PumpNetworkLobby();
  }
  static const char* const kNames[2] = {"First", "Second"};
  for (int i = 0; i < 2; ++i) {
    const std::vector<uint8_t> b = AnnouncementBytes(otherSlots[i], others[i]->OwnPlayerId(), kNames[i]);
    others[i]->Send(others[i]->OwnPlayerId(), 0, 1, b.data(), uint32_t(b.size()));
  }
  net::PumpNetworkLobby();
  if (net::GetOwnPlayerSlot() != ownSlot || net::CountPlayersInUse() != 3) std::abort();

  auto record = std::make_unique<FlightRecord>();
  std::memset(record.get(), 0, sizeof(FlightRecord));
  InitFlightRecord(record.get(), "Own", "", MakeKindCode("NETW"), ownSlot, 0, 1, 1);
  record->missionType = 1;
  auto settings = std::make_unique<FlightSettings>();
  std::memset(settings.get(), 0, sizeof(FlightSettings));
  settings->networkSendInterval = 2;
  gSimRecord = record.get();
  gSimSettings = settings.get();
  gSimFlightLink = SimFlightLink{};
  gSimFlightLink.preloadedTable = &gTable;
  gMissionSuccessPoints = gMissionFailurePoints = 0;
  if (!LoadStoresObjects() || !LoadMissionUnits(1, 0, 1) || gPlayerAircraft == nullptr) std::abort();

  int32_t steps = 0;
  size_t at = 1;
  while (at < size && steps < kMaxSteps) {
    const uint8_t head = data[at++];
    const size_t n = std::min(kPlayerStateBytes, size - at);
    std::vector<uint8_t> bytes(kPlayerStateBytes, 0);
    std::memcpy(bytes.data(), data + at, n);
    at += n;
    const int i = (head & 1) ? 0 : 1;
    if (head & 2) bytes[0] = uint8_t((bytes[0] & ~kStateSlotMask) | otherSlots[i]);
    const std::vector<uint8_t> packet =
        NetworkPacketBytes(kPacketPlayerState, uint8_t(otherSlots[i]), bytes);
    others[i]->Send(others[i]->OwnPlayerId(), net::gOwnPlayerId, 4, packet.data(),
                    uint32_t(packet.size()));
    for (int32_t k = 0; k <= (head >> 2) && steps < kMaxSteps; ++k, ++steps) {
      gCurrentControlFrame = ControlFrame{};
      StepSimulation();
    }
    DrainNetworkQueue(false);
    for (int32_t s = 0; s < kNetworkSlots; ++s) {
      const AircraftState* a = net::gNetworkAircraft[s];
      if (a != nullptr && s != ownSlot && !InsideWorld(a->position)) std::abort();
    }
  }
  DestroyAllUnits();
  UnloadAllObjectData();
  net::ShutdownNetwork();
  gSimFlightLink = SimFlightLink{};
  gSimRecord = nullptr;
  gSimSettings = nullptr;
  gCurrentControlFrame = ControlFrame{};
  return 0;
}
