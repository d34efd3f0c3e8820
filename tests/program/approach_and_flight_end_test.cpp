// How flights end and how they are watched again: a replay whose pilot moved the time of day keeps
// the flight's state hashes however its viewer moves the clock once the views are taken over.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/temp_folder.h"
#include "fly_tool.h"

namespace {

using program_test::RunFlyTool;
using program_test::ToolRun;

// A chord of Ctrl (scan 0x1D) and the key `scan`, pressed at `ms`.
std::string CtrlKey(int ms, const char* scan) {
  const std::string at = std::to_string(ms), later = std::to_string(ms + 100);
  return "key " + at + " down 0x1D\nkey " + at + " down " + scan + "\nkey " + later + " up " +
         scan + "\nkey " + later + " up 0x1D\n";
}

// The pilot of training 1 jumps to the next six hours (Ctrl+N) and five minutes on (Ctrl+L);
// the viewer of the replay takes the views over (Ctrl+U) before either key comes, so that the
// recorded time keys no longer act, and moves the clock with his own keys: a quarter of an hour
// back (Ctrl+E), six hours on (Ctrl+N) and a quarter on (Ctrl+L). The clock is the views' alone:
// the watched replay gives the flight's hash at every step.
TEST(ApproachAndFlightEnd, AViewersTimeOfDayLeavesTheReplaysHashes) {
  fixtures::TempFolder folder;
  ASSERT_TRUE(folder.WriteFile("pilot.txt", "key 500 down 0x0E\nkey 600 up 0x0E\n" +
                                                CtrlKey(3000, "0x31") + CtrlKey(6000, "0x26") +
                                                "stop 400\n"));
  ASSERT_TRUE(folder.WriteFile("viewer.txt", CtrlKey(1000, "0x16") + CtrlKey(4000, "0x12") +
                                                 CtrlKey(8000, "0x31") + CtrlKey(12000, "0x26")));
  const std::string replay = folder.path() + "/flight.rpl";
  const ToolRun live =
      RunFlyTool("fly --script '" + folder.path() + "/pilot.txt' --out '" + replay + "' 0 1");
  ASSERT_EQ(live.status, 0);
  ASSERT_EQ(live.steps.size(), 400u);
  const ToolRun watched =
      RunFlyTool("replay --script '" + folder.path() + "/viewer.txt' '" + replay + "'");
  ASSERT_EQ(watched.status, 0);
  ASSERT_GE(watched.steps.size() + 1, live.steps.size());
  for (size_t i = 0; i < watched.steps.size() && i < live.steps.size(); ++i) {
    ASSERT_EQ(watched.steps[i], live.steps[i]) << "the watched replay parts at line " << i + 1;
  }
}

}  // namespace
