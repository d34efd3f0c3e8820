// A scripted crash: veska-fly flies a training mission while the script holds the stick fully
// forward into the ground. The wreck must end the flight itself, before the script's stop, with
// the mission lost on its failure points, and a second flight and the replay must repeat it hash
// by hash and point by point.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fly_tool.h"

namespace {

using program_test::FlyScript;
using program_test::GameFolder;
using program_test::RunFlyTool;
using program_test::ToolRun;

constexpr int kScriptStop = 1200;  // the script's "stop" line

class CrashFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veska-crash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    for (const char* name : {"/first.rpl", "/second.rpl"}) std::remove((folder_ + name).c_str());
    rmdir(folder_.c_str());
  }
  ToolRun Fly(const std::string& replay) {
    return RunFlyTool("fly --script '" + FlyScript("crash_dive.txt") + "' --out '" + folder_ + replay +
                   "' 0 2");
  }
  std::string folder_;
};

TEST_F(CrashFlight, TheWreckEndsTheMissionLostAndRepeatsHashByHash) {
  const ToolRun live = Fly("/first.rpl");
  ASSERT_EQ(live.status, 0) << "training mission 2 must fly from " << GameFolder();
  EXPECT_TRUE(live.other.empty()) << live.other.front();
  // Exit code 2: the player is down and the mission decided; the player's kill sets the
  // failure points to 100 and nothing succeeded.
  EXPECT_EQ(live.exit, "exit 2");
  EXPECT_EQ(live.points, "points 0 100");
  ASSERT_FALSE(live.steps.empty());
  EXPECT_LT(live.steps.size(), size_t(kScriptStop)) << "the crash must end the flight itself";
  EXPECT_LT(std::atoi(live.steps.back().c_str()), kScriptStop);

  const ToolRun again = Fly("/second.rpl");
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(again.steps, live.steps) << "a second flight of the same script parts from the first";
  EXPECT_EQ(again.exit, live.exit);
  EXPECT_EQ(again.points, live.points);

  for (const char* loop : {"", "--slow "}) {
    SCOPED_TRACE(std::string("replay ") + loop);
    const ToolRun played = RunFlyTool(std::string("replay ") + loop + "'" + folder_ + "/first.rpl'");
    ASSERT_EQ(played.status, 0);
    // The flight may have run one more step before its end was logged; the replay stops at the
    // step that ended it.
    ASSERT_LE(played.steps.size(), live.steps.size());
    ASSERT_GE(played.steps.size() + 1, live.steps.size());
    for (size_t i = 0; i < played.steps.size(); ++i) {
      ASSERT_EQ(played.steps[i], live.steps[i]) << "the replay parts at line " << i + 1;
    }
    EXPECT_EQ(played.exit, live.exit);
    EXPECT_EQ(played.points, live.points);
  }
}

}  // namespace
