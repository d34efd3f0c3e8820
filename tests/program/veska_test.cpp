// The program as a user starts it: in the game folder, with a display, it opens its window and
// keeps running until it is asked to close, then exits cleanly.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/host.h"

// The window system's libraries keep allocations that LeakSanitizer cannot attribute (this
// test program opens a window of its own).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// Waits up to `seconds` for the child; true with its status when it ended.
bool WaitForExit(pid_t child, double seconds, int* status) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    const pid_t done = waitpid(child, status, WNOHANG);
    if (done == child) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(Program, OpensItsWindowAndStaysUpUntilAskedToClose) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(VESKA_GAME_FOLDER) != 0) _exit(126);
    // The window system's libraries keep allocations that LeakSanitizer cannot attribute.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(VESKA_BINARY, VESKA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // Still running after a while: the event loop keeps it up.
  EXPECT_FALSE(WaitForExit(child, 1.5, &status)) << "exited early with status " << status;
  // SIGTERM is the window system's "quit": it must end the loop and exit 0.
  kill(child, SIGTERM);
  const bool ended = WaitForExit(child, 10, &status);
  if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Another window takes the focus (the flight suspends, the program's pump waits without limit
// while inactive); a quit request must still end it in order.
TEST(Program, QuitsWhenAskedWhileAnotherWindowHasTheFocus) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(VESKA_GAME_FOLDER) != 0) _exit(126);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(VESKA_BINARY, VESKA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  EXPECT_FALSE(WaitForExit(child, 1.0, &status));
  ASSERT_TRUE(host::Init(host::Backend::Sdl));
  ASSERT_TRUE(host::OpenWindow("focus thief", 320, 240, false));
  for (int i = 0; i < 20; ++i) {
    host::Event event;
    host::WaitEvent(&event, 20);
  }
  kill(child, SIGTERM);
  const bool ended = WaitForExit(child, 10, &status);
  host::Shutdown();
  if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Program, WithoutADisplayItSaysSoAndFails) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    execl(VESKA_BINARY, VESKA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_TRUE(WaitForExit(child, 10, &status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
