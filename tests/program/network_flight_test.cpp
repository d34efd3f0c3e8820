// Network flights between real processes: two and then four veska-fly processes join one session
// over ENet on 127.0.0.1 (the first hosts), fly network mission 1 for 2,000 steps side by side
// on their autopilots, and one of them dives into the ground. Every process must have flown,
// seen every other player's aircraft move, named the same players and counted the same kill.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/temp_folder.h"
#include "fixtures/udp_port.h"
#include "fixtures/wait_for.h"
#include "fly_tool.h"
#include "host/host.h"
#include "host/message_box.h"
#include "net/network_messages.h"
#include "net/network_play.h"
#include "net/network_player.h"
#include "net/network_session.h"

namespace {

using program_test::FlyScript;
using program_test::FlyToolCommand;
using program_test::NetworkReport;
using program_test::ParseNetworkReport;
using program_test::ReadFinishedFlyToolRun;
using program_test::ToolRun;

constexpr int kSteps = 2000;

struct Pilot {
  const char* name;
  int slot;
  bool dives;
};

// A shell command line run in a thread of its own.
class Background {
 public:
  explicit Background(const std::string& command)
      : thread_([this, command] {
          status_ = std::system(command.c_str());
          done_ = true;
        }) {}
  ~Background() { Wait(); }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  bool done() const { return done_; }
  // The command's status once it has ended.
  int Wait() {
    if (thread_.joinable()) thread_.join();
    return status_;
  }

 private:
  std::atomic<bool> done_{false};
  int status_ = -1;
  std::thread thread_;  // last: it starts once the rest is made
};

// Flies the pilots together on a UDP port found free: the first hosts and waits for all of them
// and `extra` players more; once it listens, the others join. `alongside` runs meanwhile with the
// session's port and whether the flights are over. Another program may take the port between
// its finding and the host's binding it: the flight is then flown again on another.
using Alongside = std::function<void(int port, const std::atomic<bool>& over)>;
std::vector<ToolRun> FlyTogether(const std::vector<Pilot>& pilots, int extra = 0,
                                 const Alongside& alongside = {}) {
  constexpr int kTries = 3;
  for (int attempt = 1;; ++attempt) {
    fixtures::TempFolder folder;
    const uint16_t port = fixtures::FreeUdpPort();
    EXPECT_NE(port, 0) << "no free UDP port";
    std::string host, joiners;
    for (size_t i = 0; i < pilots.size(); ++i) {
      const Pilot& p = pilots[i];
      std::string args = "fly --steps " + std::to_string(kSteps) + " --pace 4 --airstart --port " +
                         std::to_string(port) + " --players " +
                         std::to_string(pilots.size() + size_t(extra)) + " --name " + p.name +
                         " --slot " + std::to_string(p.slot) +
                         (i == 0 ? " --host" : " --join 127.0.0.1") + " --out '" + folder.path() +
                         "/" + p.name + ".rpl' 1 1";
      args += " --script '" + FlyScript(p.dives ? "network_dive.txt" : "network_level.txt") + "'";
      const std::string out = folder.path() + "/" + p.name;
      (i == 0 ? host : joiners) += "( " + FlyToolCommand(args) + " > '" + out + ".out' 2> '" +
                                   out + ".err'; echo $? > '" + out + ".rc' ) & ";
    }
    Background hosting(host + "wait");
    EXPECT_TRUE(fixtures::WaitFor("the host to listen on UDP port " + std::to_string(port),
                                  [&] { return hosting.done() || fixtures::UdpPortInUse(port); }));
    std::atomic<bool> over{false};
    {
      Background joining(joiners + "wait");
      if (alongside) {
        std::thread watch([&] {
          while (!hosting.done() || !joining.done()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
          over = true;
        });
        alongside(port, over);
        watch.join();
      }
      EXPECT_EQ(joining.Wait(), 0);
    }
    EXPECT_EQ(hosting.Wait(), 0);
    std::vector<ToolRun> runs;
    bool taken = false;
    for (const Pilot& p : pilots) runs.push_back(ReadFinishedFlyToolRun(folder.path() + "/" + p.name));
    {
      std::ifstream err(folder.path() + "/" + pilots[0].name + ".err");
      const std::string said{std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>()};
      taken = said.find("another program is using it") != std::string::npos;
    }
    if (!taken || attempt == kTries) return runs;
  }
}

void ExpectOneSharedFlight(const std::vector<Pilot>& pilots, const std::vector<ToolRun>& runs) {
  ASSERT_EQ(runs.size(), pilots.size());
  std::vector<NetworkReport> reports;
  int diver = -1;
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(pilots[i].name);
    EXPECT_EQ(runs[i].status, 0);
    EXPECT_GE(runs[i].steps.size(), size_t(kSteps));
    EXPECT_EQ(runs[i].exit, "exit 4");
    reports.push_back(ParseNetworkReport(runs[i]));
    EXPECT_EQ(reports.back().slot, pilots[i].slot);
    if (pilots[i].dives) diver = pilots[i].slot;
  }
  ASSERT_GE(diver, 0);
  std::string kills = "kills";
  for (int s = 0; s < 4; ++s) kills += s == diver ? " 1" : " 0";
  for (size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(pilots[i].name);
    const NetworkReport& r = reports[i];
    EXPECT_EQ(r.players, reports[0].players);
    EXPECT_EQ(r.players.size(), pilots.size());
    EXPECT_EQ(r.killsLine, kills);
    for (const Pilot& other : pilots) {
      if (other.slot == r.slot) continue;
      SCOPED_TRACE(other.name);
      // Shown for most of the steps both flew and moving: a mile at least. The processes fly
      // paced side by side, but a loaded machine starts and ends them apart, so the steps are
      // counted from the players' meeting until one of them has left.
      EXPECT_GT(r.seenSteps[other.slot], r.together[other.slot] / 2) << "of " << r.together[other.slot];
      EXPECT_GT(r.moved[other.slot], 729134);
    }
  }
  for (const Pilot& p : pilots) {
    const std::string line = "player " + std::to_string(p.slot) + " " + p.name;
    EXPECT_NE(std::find(reports[0].players.begin(), reports[0].players.end(), line),
              reports[0].players.end())
        << line;
  }
}

TEST(NetworkFlight, TwoProcessesFlyOneMissionAndCountTheSameKill) {
  const std::vector<Pilot> pilots = {{"Alder", 0, false}, {"Birch", 2, true}};
  ExpectOneSharedFlight(pilots, FlyTogether(pilots));
}

TEST(NetworkFlight, FourProcessesFlyOneMissionAndCountTheSameKill) {
  const std::vector<Pilot> pilots = {
      {"Alder", 0, false}, {"Birch", 1, true}, {"Cedar", 2, false}, {"Dogwood", 3, false}};
  ExpectOneSharedFlight(pilots, FlyTogether(pilots));
}

// A player of the test's own joins as the red wing and, all through the flight, sends state
// records of its own with random fields (hits claimed on every slot, kill reports naming the
// players' aircraft and ground objects, positions anywhere) and raw datagrams of random bytes.
// The host and the other joiner fly on unharmed: no sanitizer report, neither aircraft killed
// nor its pilot hurt.
TEST(NetworkFlight, AHostileJoinersRecordsHarmNeitherTheHostNorTheOtherJoiner) {
  const std::vector<Pilot> pilots = {{"Alder", 0, false}, {"Birch", 2, false}};
  int64_t records = 0, datagrams = 0;
  const auto attack = [&](int port, const std::atomic<bool>& over) {
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    net::InstallNetworkPlay();
    net::NetworkSettings s;
    s.role = net::kNetworkRoleJoin;
    s.address = 0x7F000001;
    s.port = uint16_t(port);
    s.players = 3;
    s.wantedSlot = 1;
    bool joined = false;
    for (int tries = 0; tries < 20 && !joined && !over; ++tries) {
      joined = net::OpenNetworkSession(s, "Mallet", 1, 20000);
      if (!joined) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    host::TakeShownMessageBoxes();
    ASSERT_TRUE(joined);
    std::mt19937 random(38);
    const char* const kNames[] = {"NETW-00", "NETW-02", "TOWR00", "TOWR01", "BLDG80", "SV41", "RED"};
    while (!over) {
      std::vector<uint8_t> bytes(kPlayerStateBytes);
      for (uint8_t& b : bytes) b = uint8_t(random());
      PlayerStateRecord r{};
      if (random() % 2 == 0 && DecodePlayerState(bytes.data(), bytes.size(), &r)) {
        // Random, but of the kind that is looked at: inside the world, a hit claimed on a
        // player or none, a kill report naming something that is there.
        const auto anywhere = [&] { return int32_t(random() % (2u * 1000000000u)) - 1000000000; };
        for (int32_t& p : r.position) p = anywhere();
        for (auto& m : r.missiles) {
          for (int32_t& p : m) p = random() % 3 == 0 ? 0 : anywhere();
        }
        r.flags = WithStateSlotField(r.flags, kStateHitSlotShift, uint16_t(random() % 8));
        const char* name = kNames[random() % (sizeof kNames / sizeof *kNames)];
        std::memset(r.killReport, 0, sizeof r.killReport);
        std::memcpy(r.killReport, name, std::strlen(name));
        bytes = PlayerStateBytes(r);
      }
      bytes[0] = uint8_t((bytes[0] & ~kStateSlotMask) | 1);  // as its own slot: looked at
      records += net::SendPacket(4, kPacketPlayerState, bytes.data());
      std::vector<uint8_t> raw(random() % 160);
      for (uint8_t& b : raw) b = uint8_t(random());
      datagrams += net::gNetworkSession->Send(net::gOwnPlayerId, 0, 4, raw.data(), uint32_t(raw.size())) == 0;
      net::PumpNetworkLobby();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    net::ShutdownNetwork();
    host::TakeShownMessageBoxes();
    host::Shutdown();
  };
  const std::vector<ToolRun> runs = FlyTogether(pilots, 1, attack);
  EXPECT_GT(records, 1000);
  EXPECT_GT(datagrams, 1000);
  ASSERT_EQ(runs.size(), pilots.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(pilots[i].name);
    EXPECT_EQ(runs[i].status, 0);
    EXPECT_GE(runs[i].steps.size(), size_t(kSteps));
    const NetworkReport r = ParseNetworkReport(runs[i]);
    EXPECT_EQ(r.slot, pilots[i].slot);
    // Neither honest player's aircraft went down anywhere (the hostile one's own state may say
    // its own did, as often as it likes), and the pilot is unhurt.
    EXPECT_EQ(r.kills[0], 0) << r.killsLine;
    EXPECT_EQ(r.kills[2], 0) << r.killsLine;
    EXPECT_EQ(r.pilotState, 0) << runs[i].results;
  }
}

}  // namespace
