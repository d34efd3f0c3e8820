// Scripted headless flights of the training missions with veska-fly, each replayed from the
// replay file it wrote: the replay must give the flight's state hash after every step, and so
// must the replay verified without drawing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "fly_tool.h"
#include "sim/flight_record.h"
#include "flight/frame_loops.h"
#include "flight/replay_file.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"
#include "sim/kinds.h"
#include "sim/unit_table.h"

namespace {

using program_test::GameFolder;
using program_test::RunFlyTool;
using program_test::ToolRun;

class VeskaFly : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veska-fly-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // Full throttle, stick forward and back, rolls, view changes and fast mode on and off again
    // (Ctrl-F; neither may reach the simulation), a held key, and a stop at step 500.
    std::ofstream script(folder_ + "/script.txt");
    script << "# throttle, keypad stick, views, held space bar\n"
              "key 500 down 0x0E\nkey 600 up 0x0E\n"
              "key 1000 down 0x48\nkey 2500 up 0x48\n"
              "key 5000 down 0x03\nkey 5100 up 0x03\n"
              "key 8000 down 0x39\nkey 9000 up 0x39\n"
              "key 11000 down 0x02\nkey 11100 up 0x02\n"
              "key 12000 down 0x50\nkey 14000 up 0x50\n"
              "key 16000 down 0x4B\nkey 17000 up 0x4B\n"
              "key 3000 down 0x1D\nkey 3300 down 0x21\nkey 3600 up 0x21\nkey 3900 up 0x1D\n"
              "key 7000 down 0x1D\nkey 7300 down 0x21\nkey 7600 up 0x21\nkey 7900 up 0x1D\n"
              "stop 500\n";
  }
  void TearDown() override {
    std::remove((folder_ + "/script.txt").c_str());
    std::remove((folder_ + "/flight.rpl").c_str());
    rmdir(folder_.c_str());
  }
  std::string folder_;
};

TEST_F(VeskaFly, EveryTrainingMissionReplaysHashByHash) {
  int flown = 0;
  for (int mission = 1; mission <= 6; ++mission) {
    for (const char* loop : {"", "--slow "}) {
      SCOPED_TRACE("training mission " + std::to_string(mission) + " " + loop);
      const std::string replay = folder_ + "/flight.rpl";
      std::remove(replay.c_str());
      const ToolRun live = RunFlyTool(std::string("fly ") + loop + "--script '" + folder_ +
                               "/script.txt' --out '" + replay + "' 0 " +
                               std::to_string(mission));
      if (live.status == 1 && live.steps.empty()) continue;  // a mission that does not load
      ASSERT_EQ(live.status, 0);
      ASSERT_FALSE(live.steps.empty());
      ++flown;
      // The replay under the other loop as well: a log replays alike under either.
      for (const char* replayLoop : {"", "--slow "}) {
        const ToolRun played = RunFlyTool(std::string("replay ") + replayLoop + "'" + replay + "'");
        ASSERT_EQ(played.status, 0) << replayLoop;
        // A flight the simulation ended itself may have run one more step before its end was
        // logged; the replay stops at the step that ended it.
        ASSERT_LE(played.steps.size(), live.steps.size());
        ASSERT_GE(played.steps.size() + 1, live.steps.size());
        for (size_t i = 0; i < played.steps.size(); ++i) {
          ASSERT_EQ(played.steps[i], live.steps[i]) << "the replay parts at line " << i + 1;
        }
        // Nothing drawn reaches the simulation: without drawing, the same steps and states.
        const ToolRun verified = RunFlyTool(std::string("verify ") + replayLoop + "'" + replay + "'");
        EXPECT_EQ(verified.status, 0) << replayLoop;
        EXPECT_EQ(verified.steps, played.steps) << replayLoop;
        EXPECT_EQ(verified.exit, played.exit) << replayLoop;
        EXPECT_EQ(verified.points, played.points) << replayLoop;
      }
    }
  }
  EXPECT_GE(flown, 2) << "training mission 1 at least must fly from " << GameFolder();
}

TEST_F(VeskaFly, TheScriptReachesTheSimulation) {
  const std::string replay = folder_ + "/flight.rpl";
  const ToolRun scripted =
      RunFlyTool("fly --script '" + folder_ + "/script.txt' --out '" + replay + "' 0 1");
  const ToolRun idle = RunFlyTool("fly --steps 500 --out '" + replay + "' 0 1");
  ASSERT_EQ(scripted.status, 0);
  ASSERT_EQ(idle.status, 0);
  ASSERT_EQ(scripted.steps.size(), 500u);
  EXPECT_EQ(scripted.exit, "exit 4");
  EXPECT_NE(scripted.steps.back(), idle.steps.back());
}

// Every N-th hash and the last; a replay whose flight goes another way than its log (here a
// crash the log runs on past) fails the check.
TEST_F(VeskaFly, VerifyPrintsEveryNthHashAndFailsAReplayThatStopsEarly) {
  const std::string replay = folder_ + "/flight.rpl";
  const ToolRun live = RunFlyTool("fly --script '" + folder_ + "/script.txt' --out '" + replay +
                                  "' 0 1");
  ASSERT_EQ(live.status, 0);
  ASSERT_EQ(live.steps.size(), 500u);
  const ToolRun sparse = RunFlyTool("verify --every 120 '" + replay + "'");
  EXPECT_EQ(sparse.status, 0);
  const std::vector<std::string> expected = {live.steps[119], live.steps[239], live.steps[359],
                                             live.steps[479], live.steps[499]};
  EXPECT_EQ(sparse.steps, expected);

  // The crash ends the flight itself at once; its log is then made to run on for 300 steps.
  const ToolRun crash = RunFlyTool("fly --script '" + program_test::FlyScript("crash_dive.txt") +
                                   "' --out '" + replay + "' 0 2");
  ASSERT_EQ(crash.status, 0);
  ASSERT_EQ(crash.exit, "exit 2");
  EXPECT_EQ(RunFlyTool("verify '" + replay + "'").status, 0);
  auto record = std::make_unique<FlightRecord>();
  ASSERT_NE(ReadFlightRecord(record.get(), replay.c_str()), 0);
  int32_t end = 0;
  while (end < kLastUsableLogEntry && record->log[end].command != kEndOfLogCommand) ++end;
  ASSERT_LT(end + 2, kLastUsableLogEntry);
  record->log[end] = ControlFrame{255, 0, 0, 0};
  record->log[end + 1] = ControlFrame{44, 0, 0, 0};
  record->log[end + 2] = ControlFrame{0, kEndOfLogCommand, 0, 0};
  ASSERT_NE(WriteReplayFile(record.get(), nullptr, "test", replay.c_str()), 0);
  const ToolRun early = RunFlyTool("verify '" + replay + "'");
  EXPECT_EQ(early.status, 3);
  EXPECT_EQ(early.exit, "exit 2");
  EXPECT_EQ(RunFlyTool("replay '" + replay + "'").steps.size(), early.steps.size())
      << "the drawn replay stops where the check does";

  // A log nothing was written to (a network flight's) is not a replay that ran to its end.
  for (int32_t i = 0; i <= kLastUsableLogEntry; ++i) record->log[i] = ControlFrame{};
  ASSERT_NE(WriteReplayFile(record.get(), nullptr, "test", replay.c_str()), 0);
  const ToolRun empty = RunFlyTool("verify '" + replay + "'");
  EXPECT_EQ(empty.status, 4);
  EXPECT_TRUE(empty.steps.empty());
}

// The viewer's keys during a replay (taking the views over, other views, fast mode on and off)
// change nothing the simulation does: the replay gives the live hashes. A limit ends it there.
TEST_F(VeskaFly, TheViewersKeysAndALimitLeaveTheReplaysHashes) {
  const std::string replay = folder_ + "/flight.rpl";
  const ToolRun live =
      RunFlyTool("fly --script '" + folder_ + "/script.txt' --out '" + replay + "' 0 1");
  ASSERT_EQ(live.status, 0);
  ASSERT_EQ(live.steps.size(), 500u);
  std::ofstream(folder_ + "/viewer.txt")
      << "# Ctrl-U takes the views over; chase (5), padlock (4) and cockpit (1) views; Ctrl-F\n"
         "# fast mode on and off; keypad 2 looks back\n"
         "key 2000 down 0x1D\nkey 2100 down 0x16\nkey 2200 up 0x16\nkey 2300 up 0x1D\n"
         "key 3000 down 0x06\nkey 3100 up 0x06\nkey 4000 down 0x05\nkey 4100 up 0x05\n"
         "key 5000 down 0x1D\nkey 5100 down 0x21\nkey 5200 up 0x21\nkey 5300 up 0x1D\n"
         "key 9000 down 0x50\nkey 9500 up 0x50\nkey 12000 down 0x02\nkey 12100 up 0x02\n"
         "key 15000 down 0x1D\nkey 15100 down 0x21\nkey 15200 up 0x21\nkey 15300 up 0x1D\n";
  const ToolRun watched = RunFlyTool("replay --script '" + folder_ + "/viewer.txt' '" + replay + "'");
  ASSERT_EQ(watched.status, 0);
  ASSERT_GE(watched.steps.size() + 1, live.steps.size());
  for (size_t i = 0; i < watched.steps.size(); ++i) {
    ASSERT_EQ(watched.steps[i], live.steps[i]) << "the watched replay parts at line " << i + 1;
  }
  const ToolRun limited = RunFlyTool("replay --max-steps 120 '" + replay + "'");
  ASSERT_EQ(limited.status, 0);
  ASSERT_EQ(limited.steps.size(), 120u);
  EXPECT_EQ(limited.steps.back(), live.steps[119]);
  std::remove((folder_ + "/viewer.txt").c_str());
}

// A missile launched from a rack starts its trail where the simulation releases it, whatever was
// drawn before: a flight gives the same hash at every step flown live (also in fast mode),
// replayed, verified without drawing and replayed with the views taken over.
TEST_F(VeskaFly, ARackMissileFlightIsTheSameWhateverIsDrawn) {
  // Training 2 with missiles on the racks: the next weapon ([) at 1 s, launched (Enter) at 2 s.
  const std::string launch =
      "key 1000 down 0x1A\nkey 1100 up 0x1A\nkey 2000 down 0x1C\nkey 2100 up 0x1C\n"
      "key 4000 down 0x1C\nkey 4100 up 0x1C\nstop 160\n";
  // Fast mode (Ctrl-F) on before the launch and off after it.
  const std::string fast =
      "key 200 down 0x1D\nkey 300 down 0x21\nkey 400 up 0x21\nkey 500 up 0x1D\n"
      "key 6000 down 0x1D\nkey 6100 down 0x21\nkey 6200 up 0x21\nkey 6300 up 0x1D\n";
  // The views taken over (Ctrl-U), the chase and padlock views, fast mode on.
  const std::string viewer =
      "key 500 down 0x1D\nkey 600 down 0x16\nkey 700 up 0x16\nkey 800 up 0x1D\n"
      "key 1500 down 0x06\nkey 1600 up 0x06\nkey 2500 down 0x05\nkey 2600 up 0x05\n"
      "key 3000 down 0x1D\nkey 3100 down 0x21\nkey 3200 up 0x21\nkey 3300 up 0x1D\n";
  std::ofstream(folder_ + "/launch.txt") << launch;
  std::ofstream(folder_ + "/fast.txt") << fast << launch;
  std::ofstream(folder_ + "/viewer.txt") << viewer;
  const std::string replay = folder_ + "/flight.rpl";
  const std::string fastReplay = folder_ + "/fast.rpl";
  const std::string fly = "fly --loadout BAGGAUGGAB --script '" + folder_;
  const ToolRun live = RunFlyTool(fly + "/launch.txt' --out '" + replay + "' 0 2");
  ASSERT_EQ(live.status, 0);
  ASSERT_EQ(live.steps.size(), 160u);
  const ToolRun bare = RunFlyTool("fly --loadout BAGGAUGGAB --steps 160 --out '" + fastReplay + "' 0 2");
  ASSERT_EQ(bare.status, 0);
  ASSERT_NE(bare.steps.back(), live.steps.back()) << "the script launched nothing";
  const ToolRun fastLive = RunFlyTool(fly + "/fast.txt' --out '" + fastReplay + "' 0 2");
  // Fast mode is a command of the log: the fast flight is held to its own replays.
  struct Run {
    const char* what;
    const ToolRun* flown;
    ToolRun run;
  };
  const Run runs[] = {
      {"replayed", &live, RunFlyTool("replay '" + replay + "'")},
      {"verified", &live, RunFlyTool("verify '" + replay + "'")},
      {"replayed with the views taken over", &live,
       RunFlyTool("replay --script '" + folder_ + "/viewer.txt' '" + replay + "'")},
      {"the fast flight replayed", &fastLive, RunFlyTool("replay '" + fastReplay + "'")},
      {"the fast flight verified", &fastLive, RunFlyTool("verify '" + fastReplay + "'")},
  };
  ASSERT_EQ(fastLive.status, 0);
  for (const Run& r : runs) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(r.run.status, 0);
    ASSERT_GE(r.run.steps.size() + 1, r.flown->steps.size());
    for (size_t i = 0; i < r.run.steps.size() && i < r.flown->steps.size(); ++i) {
      ASSERT_EQ(r.run.steps[i], r.flown->steps[i]) << "parts at step line " << i + 1;
    }
  }
  for (const char* name : {"/launch.txt", "/fast.txt", "/viewer.txt", "/fast.rpl"}) {
    std::remove((folder_ + name).c_str());
  }
}

// A replay file that carries the unit table its flight started from flies from that table: the
// same table as the archive's gives the flight's hashes, a table with a unit less does not.
TEST_F(VeskaFly, AReplayFliesFromItsOwnUnitTable) {
  const std::string replay = folder_ + "/flight.rpl";
  const ToolRun live = RunFlyTool("fly --steps 200 --out '" + replay + "' 0 1");
  ASSERT_EQ(live.status, 0);
  auto record = std::make_unique<FlightRecord>();
  ASSERT_EQ(ReadFlightRecord(record.get(), replay.c_str()), 1);
  // The archive's table of training mission 1, as the flight start reads it.
  std::vector<uint8_t> member;
  {
    const std::string here = GameFolder();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(here.c_str()), 0);
    ASSERT_TRUE(OpenArchive("VeskaDemo.Dat"));
    const uint32_t size = GetArchiveMemberSize("PDB001");
    auto* bytes = static_cast<uint8_t*>(LoadArchiveMember("PDB001"));
    ASSERT_NE(bytes, nullptr);
    member.assign(bytes, bytes + size);
    FreeBlock(bytes);
    CloseArchive();
    ASSERT_EQ(chdir(cwd), 0);
  }
  auto table = std::make_unique<UnitTable>();
  ASSERT_TRUE(DecodeUnitTable(member.data(), member.size(), table.get()));
  const std::string withTable = folder_ + "/table.rpl";
  ASSERT_EQ(WriteReplayFile(record.get(), table.get(), "with its table", withTable.c_str()), 1);
  const ToolRun same = RunFlyTool("replay '" + withTable + "'");
  ASSERT_EQ(same.status, 0);
  ASSERT_FALSE(same.steps.empty());
  for (size_t i = 0; i < same.steps.size(); ++i) ASSERT_EQ(same.steps[i], live.steps[i]) << i;
  // The last unit gone.
  int last = 0;
  while (last + 1 < kUnitTableRecords && table->units[last + 1].kind != 0) ++last;
  ASSERT_GT(last, 0);
  table->units[last] = UnitRecord{};
  ASSERT_EQ(WriteReplayFile(record.get(), table.get(), "a unit less", withTable.c_str()), 1);
  const ToolRun fewer = RunFlyTool("replay '" + withTable + "'");
  ASSERT_EQ(fewer.status, 0);
  EXPECT_NE(fewer.steps, same.steps);
  std::remove(withTable.c_str());
}

// The player's stores for a mission that gives none: with them the flight differs from one
// without; a code that is not ten store letters is a bad command line.
TEST_F(VeskaFly, TheLoadoutArmsThePlayer) {
  const std::string replay = folder_ + "/flight.rpl";
  const ToolRun armed = RunFlyTool("fly --steps 50 --loadout BAGGAUGGAB --out '" + replay + "' 0 5");
  const ToolRun bare = RunFlyTool("fly --steps 50 --out '" + replay + "' 0 5");
  ASSERT_EQ(armed.status, 0);
  ASSERT_EQ(bare.status, 0);
  EXPECT_NE(armed.steps.back(), bare.steps.back());
  for (const char* bad : {"BAGG", "BAGGAUGGABX", "baggauggab", "BAGG AUGGA"}) {
    EXPECT_EQ(RunFlyTool(std::string("fly --loadout '") + bad + "' --out '" + replay + "' 0 5").status, 2)
        << bad;
  }
}

// The pictures a flight presents are written every N steps, the same for its replay, and the
// hashes are those of a flight without them.
TEST_F(VeskaFly, PicturesAreWrittenEveryNSteps) {
  const std::string replay = folder_ + "/flight.rpl";
  const std::string pictures = folder_ + "/pictures";
  ASSERT_EQ(mkdir(pictures.c_str(), 0700), 0);
  const ToolRun plain = RunFlyTool("fly --steps 30 --out '" + replay + "' 0 1");
  const ToolRun shown = RunFlyTool("fly --steps 30 --pictures '" + pictures +
                                   "' --picture-every 15 --out '" + replay + "' 0 1");
  ASSERT_EQ(shown.status, 0);
  EXPECT_EQ(shown.steps, plain.steps);
  for (const char* name : {"/step000015.ppm", "/step000030.ppm"}) {
    std::ifstream in(pictures + name, std::ios::binary);
    std::string magic, width, height;
    in >> magic >> width >> height;
    EXPECT_EQ(magic, "P6") << name;
    EXPECT_EQ(width + "x" + height, "1024x768") << name;
    std::remove((pictures + name).c_str());
  }
  EXPECT_FALSE(std::ifstream(pictures + "/step000020.ppm").good());
  EXPECT_EQ(
      RunFlyTool("replay --pictures '" + pictures + "' --picture-every 30 '" + replay + "'").status,
      0);
  EXPECT_TRUE(std::ifstream(pictures + "/step000030.ppm").good());
  std::remove((pictures + "/step000030.ppm").c_str());
  rmdir(pictures.c_str());
  EXPECT_EQ(RunFlyTool("fly --picture-every 0 --out '" + replay + "' 0 1").status, 2);
  EXPECT_EQ(RunFlyTool("verify --pictures '" + pictures + "' '" + replay + "'").status, 2);
}

// What goes wrong is said in words: a missing replay, a game folder without its archive, a
// mission the archive lacks, a unit of a damaged table (its name with its control characters
// shown, not sent to the terminal); the usage says which missions there are.
TEST_F(VeskaFly, FailuresAreSaidInWords) {
  using program_test::RunToolForErrors;
  const std::string replay = folder_ + "/flight.rpl";
  ASSERT_EQ(RunFlyTool("fly --steps 20 --out '" + replay + "' 0 1").status, 0);
  auto record = std::make_unique<FlightRecord>();
  ASSERT_EQ(ReadFlightRecord(record.get(), replay.c_str()), 1);
  auto table = std::make_unique<UnitTable>();
  table->hour = 12;
  table->units[0].kind = MakeKindCode("SV41");
  table->units[1].kind = (uint32_t('Q') << 24) | (uint32_t(0x07) << 16) | (uint32_t('x') << 8) | 'Z';
  table->units[1].number = 3;
  const std::string damaged = folder_ + "/damaged.rpl";
  ASSERT_EQ(WriteReplayFile(record.get(), table.get(), "", damaged.c_str()), 1);
  const std::string empty = folder_ + "/empty";
  ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
  std::ofstream(folder_ + "/cut.rpl") << "not a flight";
  struct Case {
    const char* what;
    std::string arguments;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"a missing replay", "replay '" + folder_ + "/none.rpl'", 1, "is missing"},
      {"no archive", "fly --game '" + empty + "' --out '" + replay + "' 0 1", 1,
       "VeskaDemo.Dat is missing from the game folder"},
      {"no such mission", "fly --game '" + GameFolder() + "' --out '" + replay + "' 0 9", 1,
       "the mission's units cannot be set up: the member PDB009 of VeskaDemo.Dat is missing"},
      {"a damaged unit", "replay --game '" + GameFolder() + "' '" + damaged + "'", 1,
       "unit \"Q\\x07xZ-03\""},
      {"a damaged unit blames the replay", "replay --game '" + GameFolder() + "' '" + damaged + "'", 1,
       "the unit table of the replay "},
      {"a cut replay", "replay --game '" + GameFolder() + "' '" + folder_ + "/cut.rpl'", 1,
       "cut.rpl is not a replay file: it is cut short: 12 bytes of the 109316"},
      {"the usage", "fly --game '" + GameFolder() + "'", 2, "type 0 missions 1-6"},
  };
  for (const Case& c : cases) {
    const auto [status, said] = RunToolForErrors("veska-fly", c.arguments);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(said.find('\x07'), std::string::npos) << c.what;
  }
  std::remove(damaged.c_str());
  std::remove((folder_ + "/cut.rpl").c_str());
  rmdir(empty.c_str());
}

TEST_F(VeskaFly, BadInputIsRefused) {
  struct Case {
    const char* what;
    std::string arguments;
    int status;
  };
  std::ofstream(folder_ + "/bad.txt") << "key soon down 0x48\n";
  std::ofstream(folder_ + "/junk.rpl") << "not a replay";
  const Case cases[] = {
      {"no mode", "", 2},
      {"mission out of range", "fly --out '" + folder_ + "/x.rpl' 0 100", 2},
      {"a script line that is no event",
       "fly --script '" + folder_ + "/bad.txt' --out '" + folder_ + "/x.rpl' 0 1", 1},
      {"a file that is no replay", "replay '" + folder_ + "/junk.rpl'", 1},
      {"no render mode 3", "fly --mode 3 --out '" + folder_ + "/x.rpl' 0 1", 2},
      // Without a window there is no OpenGL: the flight cannot start in mode 2.
      {"OpenGL without a window", "fly --mode 2 --out '" + folder_ + "/x.rpl' 0 1", 1},
      {"a file that is no replay, verified", "verify '" + folder_ + "/junk.rpl'", 1},
      {"no replay to verify", "verify", 2},
      {"a step count of 0 between hashes", "verify --every 0 '" + folder_ + "/junk.rpl'", 2},
      {"--every outside verify", "replay --every 5 '" + folder_ + "/junk.rpl'", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunFlyTool(c.arguments).status, c.status) << c.what;
  }
  std::remove((folder_ + "/bad.txt").c_str());
  std::remove((folder_ + "/junk.rpl").c_str());
}

}  // namespace
