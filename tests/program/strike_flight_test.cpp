// The scripted strike of training mission 5 with veska-fly: the S/V-41 takes off from the runway
// at Tarsley, flies to the range on the autopilot, selects its bombs and ripples them across the
// structures; they destroy both buildings and the flow station, whose worth is the mission's
// success. The flight repeats hash by hash and so does its replay under either frame loop.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string GameFolder() {
  const char* env = std::getenv("VESKA_GAME_DIR");
  return env && *env ? env : VESKA_GAME_FOLDER;
}

std::string FlyTool() { return std::string(VESKA_TOOLS_FOLDER) + "/veska-fly"; }

std::string Script(const std::string& name) {
  std::string here = __FILE__;
  const size_t slash = here.rfind('/');
  here = slash == std::string::npos ? std::string(".") : here.substr(0, slash);
  return here + "/scripts/" + name;
}

struct Flight {
  int status = -1;
  std::vector<std::string> steps;  // "<step> <hash>"
  std::string exit;                // "exit <code>"
  std::string points;              // "points <success> <failure>"
};

Flight RunTool(const std::string& arguments) {
  Flight run;
  const std::string command =
      "'" + FlyTool() + "' " + arguments + " --game '" + GameFolder() + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c != '\n') {
      line += char(c);
      continue;
    }
    if (line.rfind("exit ", 0) == 0) {
      run.exit = line;
    } else if (line.rfind("points ", 0) == 0) {
      run.points = line;
    } else {
      run.steps.push_back(line);
    }
    line.clear();
  }
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class StrikeFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veska-strike-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    for (const char* name : {"/first.rpl", "/second.rpl", "/dry.rpl", "/dry.txt", "/ground.rpl",
                             "/ground.txt"}) {
      std::remove((folder_ + name).c_str());
    }
    rmdir(folder_.c_str());
  }
  Flight Fly(const std::string& script, const std::string& replay) {
    return RunTool("fly --script '" + script + "' --out '" + folder_ + replay + "' 0 5");
  }
  // The script without the lines that hold `scan`, as the file `name` in the test's folder.
  std::string Without(const std::string& script, const char* scan, const char* name) {
    std::ifstream in(script);
    const std::string path = folder_ + name;
    std::ofstream out(path);
    for (std::string line; std::getline(in, line);) {
      if (line.find(scan) == std::string::npos) out << line << '\n';
    }
    return path;
  }
  std::string folder_;
};

TEST_F(StrikeFlight, TakesOffAndItsBombsDestroyTheRangeHashByHash) {
  const std::string script = Script("strike_training5.txt");
  const Flight live = Fly(script, "/first.rpl");
  ASSERT_EQ(live.status, 0) << "training mission 5 must fly from " << GameFolder();
  EXPECT_EQ(live.exit, "exit 4") << "the script's stop ends the flight";
  // 35 + 35 + 30: both buildings and the flow station, nothing lost.
  EXPECT_EQ(live.points, "points 100 0");
  ASSERT_EQ(live.steps.size(), 2700u);

  const Flight again = Fly(script, "/second.rpl");
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(again.steps, live.steps) << "a second flight of the same script parts from the first";
  EXPECT_EQ(again.points, live.points);

  for (const char* loop : {"", "--slow "}) {
    SCOPED_TRACE(std::string("replay ") + loop);
    const Flight played = RunTool(std::string("replay ") + loop + "'" + folder_ + "/first.rpl'");
    ASSERT_EQ(played.status, 0);
    ASSERT_LE(played.steps.size(), live.steps.size());
    ASSERT_GE(played.steps.size() + 1, live.steps.size());
    for (size_t i = 0; i < played.steps.size(); ++i) {
      ASSERT_EQ(played.steps[i], live.steps[i]) << "the replay parts at line " << i + 1;
    }
    EXPECT_EQ(played.points, live.points);
  }

  // The same flight without the releases: the structures stand and nothing is scored, so the
  // points above are the bombs'.
  const Flight unarmed = Fly(Without(script, "0x1C", "/dry.txt"), "/dry.rpl");
  ASSERT_EQ(unarmed.status, 0);
  EXPECT_EQ(unarmed.points, "points 0 0");
  ASSERT_EQ(unarmed.steps.size(), live.steps.size());
  EXPECT_NE(unarmed.steps.back(), live.steps.back());

  // Without the throttle the S/V-41 stays on the runway, where stores are not released: the
  // same presses score nothing, so the flight above took off (and the mission starts it on the
  // ground, not in the air).
  const Flight grounded = Fly(Without(script, "0x0E", "/ground.txt"), "/ground.rpl");
  ASSERT_EQ(grounded.status, 0);
  EXPECT_EQ(grounded.points, "points 0 0");
  ASSERT_EQ(grounded.steps.size(), live.steps.size());
}

}  // namespace
