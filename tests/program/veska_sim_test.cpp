// Whole-program runs of veska-sim on the generated game folder: the simulation of a mission is a
// function of the mission, the seed and the data alone.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/golden_hashes.h"

namespace {

using fixtures::GameFolder;

// The tool is built next to the game folder, in <build>/tools.
std::string SimTool() { return GameFolder() + "/../tools/veska-sim"; }

struct SimRun {
  int status = -1;
  std::vector<std::string> lines;
};

SimRun RunSim(const std::string& arguments) {
  SimRun run;
  const std::string command = std::string("'").append(SimTool()).append("' --archive '")
                                  .append(GameFolder()).append("/VeskaDemo.Dat' ")
                                  .append(arguments).append(" 2>/dev/null");
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c == '\n') {
      run.lines.push_back(line);
      line.clear();
    } else {
      line += char(c);
    }
  }
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(VeskaSim, TrainingMissionRepeatsStepForStep) {
  const SimRun first = RunSim("--seed 4242 --steps 10000 --every 0 1");
  ASSERT_EQ(first.status, 0) << "veska-sim could not fly training mission 1 from " << GameFolder();
  ASSERT_EQ(first.lines.size(), 10000u);
  EXPECT_EQ(first.lines.front().substr(0, 2), "1 ");
  EXPECT_EQ(first.lines.back().substr(0, 6), "10000 ");
  const SimRun second = RunSim("--seed 4242 --steps 10000 --every 0 1");
  ASSERT_EQ(second.status, 0);
  ASSERT_EQ(second.lines.size(), first.lines.size());
  for (size_t i = 0; i < first.lines.size(); ++i) {
    ASSERT_EQ(first.lines[i], second.lines[i]) << "the runs part at step " << i + 1;
  }
  // Only the last line without --every, and the same one.
  const SimRun last = RunSim("--seed 4242 --steps 10000 0 1");
  ASSERT_EQ(last.status, 0);
  ASSERT_EQ(last.lines.size(), 1u);
  EXPECT_EQ(last.lines[0], first.lines.back());
}

// The seed reaches the simulation: training missions 1 and 5 fly apart with another seed.
TEST(VeskaSim, TheSeedMatters) {
  for (const char* mission : {"0 1", "0 5"}) {
    const SimRun a = RunSim(std::string("--seed 1 --steps 200 ") + mission);
    const SimRun b = RunSim(std::string("--seed 2 --steps 200 ") + mission);
    ASSERT_EQ(a.status, 0) << mission;
    ASSERT_EQ(b.status, 0) << mission;
    ASSERT_EQ(a.lines.size(), 1u) << mission;
    ASSERT_EQ(b.lines.size(), 1u) << mission;
    EXPECT_NE(a.lines[0], b.lines[0]) << mission;
  }
}

// Every mission of the content loads and flies repeatably, and as it flew when the golden hashes
// were taken: the six training missions of theatre 0 and the first two campaign missions of
// theatre 2, 6,000 steps each, the hash kept every 250 steps.
TEST(VeskaSim, EveryContentMissionFliesTheSameTwiceAndAsItsGoldenHashes) {
  constexpr int kSteps = 6000, kEvery = 250;
  std::vector<fixtures::GoldenHash> hashes;
  for (const char* mission : {"0 1", "0 2", "0 3", "0 4", "0 5", "0 6", "2 1", "2 2"}) {
    const SimRun a = RunSim("--every --steps " + std::to_string(kSteps) + " " + mission);
    const SimRun b = RunSim("--steps " + std::to_string(kSteps) + " " + mission);
    ASSERT_EQ(a.status, 0) << mission;
    ASSERT_EQ(b.status, 0) << mission;
    ASSERT_EQ(a.lines.size(), size_t(kSteps)) << mission;
    ASSERT_EQ(b.lines.size(), 1u) << mission;
    EXPECT_EQ(a.lines.back(), b.lines[0]) << mission;
    std::string run = std::string("mission-") + mission;
    run[run.find(' ')] = '-';
    for (size_t i = kEvery - 1; i < a.lines.size(); i += kEvery) {
      unsigned step = 0;
      unsigned long long hash = 0;
      ASSERT_EQ(std::sscanf(a.lines[i].c_str(), "%u %llx", &step, &hash), 2) << a.lines[i];
      hashes.push_back({run, step, hash});
    }
  }
  fixtures::ExpectGoldenHashes(
      fixtures::GoldenHashPath(__FILE__, "mission_hashes"),
      "State hashes of each content mission flown by veska-sim (seed 1), every 250 steps.\n"
      "Rewritten by VESKA_UPDATE_GOLDEN=1 ctest -R GoldenHashes.",
      hashes);
}

TEST(VeskaSim, RefusalsHaveTheirExitStatus) {
  struct Case { const char* arguments; int status; };
  const Case cases[] = {
      {"0 99", 1},                   // no such mission in the archive
      {"", 2},
      {"0", 2},
      {"0 1 2", 2},
      {"--steps -5 0 1", 2},
      {"--seed x 0 1", 2},
      {"0 100", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunSim(c.arguments).status, c.status) << c.arguments;
  }
  EXPECT_EQ(RunSim("--archive /nonexistent/VeskaDemo.Dat 0 1").status, 1);
}

}  // namespace
