// The program as a user starts it: in the game folder, with a display, it opens its window and
// keeps running until it is asked to close, then exits cleanly.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <string>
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

// A display server of the test's own, so that the keys it sends reach no other test's window.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = fork();
    if (server_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    ssize_t got = 0;
    while (server_ > 0 && got < ssize_t(sizeof number) - 1) {
      const ssize_t n = read(fds[0], number + got, 1);
      if (n <= 0 || number[got] == '\n') break;
      got += n;
    }
    close(fds[0]);
    if (got > 0) name_ = std::string(":") + std::string(number, size_t(got));
  }
  ~PrivateDisplay() {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t server_ = -1;
  std::string name_;
};

// Key presses through the X test extension, loaded at run time (only its library is
// installed). The press goes to the window under the pointer.
class FakeKeyboard {
 public:
  explicit FakeKeyboard(const std::string& display) {
    x11_ = dlopen("libX11.so.6", RTLD_NOW);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (x11_ == nullptr || xtst_ == nullptr) return;
    open_ = reinterpret_cast<OpenFn>(dlsym(x11_, "XOpenDisplay"));
    close_ = reinterpret_cast<CloseFn>(dlsym(x11_, "XCloseDisplay"));
    keycode_ = reinterpret_cast<KeycodeFn>(dlsym(x11_, "XKeysymToKeycode"));
    flush_ = reinterpret_cast<FlushFn>(dlsym(x11_, "XFlush"));
    key_ = reinterpret_cast<KeyFn>(dlsym(xtst_, "XTestFakeKeyEvent"));
    if (!open_ || !close_ || !keycode_ || !flush_ || !key_) return;
    display_ = open_(display.c_str());
  }
  ~FakeKeyboard() {
    if (display_ != nullptr) close_(display_);
    if (xtst_ != nullptr) dlclose(xtst_);
    if (x11_ != nullptr) dlclose(x11_);
  }
  bool ok() const { return display_ != nullptr; }
  // Presses and releases the keys in order while holding the earlier ones (a chord).
  void Chord(std::initializer_list<unsigned long> keysyms) {
    for (unsigned long k : keysyms) Send(k, 1);
    for (unsigned long k : keysyms) Send(k, 0);
  }

 private:
  using OpenFn = void* (*)(const char*);
  using CloseFn = int (*)(void*);
  using KeycodeFn = unsigned char (*)(void*, unsigned long);
  using FlushFn = int (*)(void*);
  using KeyFn = int (*)(void*, unsigned int, int, unsigned long);
  void Send(unsigned long keysym, int down) {
    key_(display_, keycode_(display_, keysym), down, 0);
    flush_(display_);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
  }
  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  void* display_ = nullptr;
  OpenFn open_ = nullptr;
  CloseFn close_ = nullptr;
  KeycodeFn keycode_ = nullptr;
  FlushFn flush_ = nullptr;
  KeyFn key_ = nullptr;
};

bool WrittenSince(const std::string& path, std::time_t since) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && info.st_mtime >= since && info.st_size > 0;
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

// Until the main menu exists the program flies the first training mission and quits when it
// ends: Ctrl-Q ends the flight, the last replay and the settings are written, the exit is 0.
TEST(Program, EndingTheFlightQuitsAndLeavesTheReplayAndTheSettings) {
  PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "no display server of our own";
  const std::time_t start = std::time(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(VESKA_GAME_FOLDER) != 0) _exit(126);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    setenv("DISPLAY", display.name().c_str(), 1);
    execl(VESKA_BINARY, VESKA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // Flying: the flight lasts until its end command.
  EXPECT_FALSE(WaitForExit(child, 2.0, &status)) << "exited early with status " << status;
  FakeKeyboard keyboard(display.name());
  if (!keyboard.ok()) {
    kill(child, SIGKILL), waitpid(child, &status, 0);
    GTEST_SKIP() << "no X test extension";
  }
  constexpr unsigned long kControlL = 0xffe3, kQ = 0x71;
  bool ended = false;
  for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
    keyboard.Chord({kControlL, kQ});
    ended = WaitForExit(child, 3, &status);
  }
  if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
  ASSERT_TRUE(ended) << "the end-of-flight key did not end the program";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string game = VESKA_GAME_FOLDER;
  EXPECT_TRUE(WrittenSince(game + "/Replays/__lastreplay__.rpl", start));
  EXPECT_TRUE(WrittenSince(game + "/Veska.cfg", start));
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
