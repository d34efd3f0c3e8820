// A display server of a test's own and key presses sent through it, for the tests that fly in
// a real window: keys a test sends must reach its own window and no other test's.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixtures/golden_png.h"
#include "fixtures/wait_for.h"

namespace program_test {

// The head of the window system's image record, as its library lays it out (its header would
// bring macros that clash with our names).
struct XImageHead {
  int width, height, xoffset, format;
  char* data;
  int byteOrder, bitmapUnit, bitmapBitOrder, bitmapPad, depth, bytesPerLine, bitsPerPixel;
  unsigned long redMask, greenMask, blueMask;
  char* objectData;
  void* (*createImage)();
  int (*destroyImage)(XImageHead*);
};
constexpr int kZPixmap = 2;

// An Xvfb server started for the test (name() is empty when none could be started). It never
// resets: a server that resets when its last client leaves refuses, on a loaded machine, the
// connection that a test opening its window again makes in the meantime.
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
             "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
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
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  const std::string& name() const { return name_; }

 private:
  pid_t server_ = -1;
  std::string name_;
};

// Key presses and pointer moves through the X test extension, loaded at run time (only its
// library is installed). With no window manager the keys go to the window under the pointer.
class FakeKeyboard {
 public:
  explicit FakeKeyboard(const std::string& display) {
    x11_ = dlopen("libX11.so.6", RTLD_NOW);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (x11_ == nullptr || xtst_ == nullptr) return;
    open_ = reinterpret_cast<OpenFn>(dlsym(x11_, "XOpenDisplay"));
    close_ = reinterpret_cast<CloseFn>(dlsym(x11_, "XCloseDisplay"));
    keycode_ = reinterpret_cast<KeycodeFn>(dlsym(x11_, "XKeysymToKeycode"));
    sync_ = reinterpret_cast<SyncFn>(dlsym(x11_, "XSync"));
    key_ = reinterpret_cast<KeyFn>(dlsym(xtst_, "XTestFakeKeyEvent"));
    motion_ = reinterpret_cast<MotionFn>(dlsym(xtst_, "XTestFakeMotionEvent"));
    button_ = reinterpret_cast<ButtonFn>(dlsym(xtst_, "XTestFakeButtonEvent"));
    getImage_ = reinterpret_cast<GetImageFn>(dlsym(x11_, "XGetImage"));
    rootWindow_ = reinterpret_cast<RootWindowFn>(dlsym(x11_, "XDefaultRootWindow"));
    keycodes_ = reinterpret_cast<KeycodesFn>(dlsym(x11_, "XDisplayKeycodes"));
    getMap_ = reinterpret_cast<GetMapFn>(dlsym(x11_, "XGetKeyboardMapping"));
    changeMap_ = reinterpret_cast<ChangeMapFn>(dlsym(x11_, "XChangeKeyboardMapping"));
    free_ = reinterpret_cast<FreeFn>(dlsym(x11_, "XFree"));
    if (!open_ || !close_ || !keycode_ || !sync_ || !key_ || !motion_ || !button_ || !getImage_ ||
        !rootWindow_ || !keycodes_ || !getMap_ || !changeMap_ || !free_) {
      return;
    }
    display_ = open_(display.c_str());
  }
  ~FakeKeyboard() {
    if (display_ != nullptr) close_(display_);
    if (xtst_ != nullptr) dlclose(xtst_);
    if (x11_ != nullptr) dlclose(x11_);
  }
  FakeKeyboard(const FakeKeyboard&) = delete;
  FakeKeyboard& operator=(const FakeKeyboard&) = delete;
  bool ok() const { return display_ != nullptr; }

  // The key goes down or up; on return the server has handled it.
  void Key(unsigned long keysym, bool down) {
    key_(display_, keycode_(display_, keysym), down ? 1 : 0, 0);
    sync_(display_, 0);
  }
  // Presses and releases the keys in order while holding the earlier ones (a chord), with a
  // pause after each event so that a program polling its input sees every state.
  void Chord(std::initializer_list<unsigned long> keysyms) {
    for (unsigned long k : keysyms) Key(k, true), Pause();
    for (unsigned long k : keysyms) Key(k, false), Pause();
  }
  // Gives a keycode that has no keysym this one (a dead key, the Compose key: the server's own
  // map has none). A program reads the map as it starts: map before starting it.
  bool MapSpareKey(unsigned long keysym) {
    int low = 0, high = 0, per = 0;
    keycodes_(display_, &low, &high);
    unsigned long* map = getMap_(display_, static_cast<unsigned char>(low), high - low + 1, &per);
    if (map == nullptr) return false;
    int spare = -1;
    for (int code = low; code <= high && spare < 0; ++code) {
      bool empty = true;
      for (int i = 0; i < per; ++i) empty &= map[size_t(code - low) * size_t(per) + size_t(i)] == 0;
      if (empty) spare = code;
    }
    free_(map);
    if (spare < 0) return false;
    changeMap_(display_, spare, 1, &keysym, 1);
    sync_(display_, 0);
    return keycode_(display_, keysym) == spare;
  }
  // Puts the pointer at (x, y) of the screen.
  void MovePointer(int x, int y) {
    motion_(display_, 0, x, y, 0);
    sync_(display_, 0);
  }
  // A click of the left button where the pointer is.
  void Click() {
    button_(display_, 1, 1, 0);
    sync_(display_, 0);
    Pause();
    button_(display_, 1, 0, 0);
    sync_(display_, 0);
    Pause();
  }
  // The screen's pixels (0x00RRGGBB, rows from the top) of the area (x, y, w, h); false when
  // the server gives no picture in the 24-bit form the tests' server uses.
  bool Capture(int x, int y, int w, int h, std::vector<uint32_t>* pixels) {
    XImageHead* image = getImage_(display_, rootWindow_(display_), x, y, unsigned(w),
                                  unsigned(h), ~0ul, kZPixmap);
    if (image == nullptr) return false;
    const bool ok = image->bitsPerPixel == 32;
    if (ok) {
      pixels->assign(size_t(w) * size_t(h), 0);
      for (int row = 0; row < h; ++row) {
        const auto* line = reinterpret_cast<const uint32_t*>(image->data + size_t(row) * size_t(image->bytesPerLine));
        for (int col = 0; col < w; ++col) (*pixels)[size_t(row) * size_t(w) + size_t(col)] = line[col] & 0xFFFFFFu;
      }
    }
    image->destroyImage(image);
    return ok;
  }

 private:
  using OpenFn = void* (*)(const char*);
  using CloseFn = int (*)(void*);
  using KeycodeFn = unsigned char (*)(void*, unsigned long);
  using SyncFn = int (*)(void*, int);
  using KeyFn = int (*)(void*, unsigned int, int, unsigned long);
  using MotionFn = int (*)(void*, int, int, int, unsigned long);
  using ButtonFn = int (*)(void*, unsigned int, int, unsigned long);
  using GetImageFn = XImageHead* (*)(void*, unsigned long, int, int, unsigned int, unsigned int,
                                 unsigned long, int);
  using KeycodesFn = int (*)(void*, int*, int*);
  using GetMapFn = unsigned long* (*)(void*, unsigned char, int, int*);
  using ChangeMapFn = int (*)(void*, int, int, unsigned long*, int);
  using FreeFn = int (*)(void*);
  using RootWindowFn = unsigned long (*)(void*);
  static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(80)); }
  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  void* display_ = nullptr;
  OpenFn open_ = nullptr;
  CloseFn close_ = nullptr;
  KeycodeFn keycode_ = nullptr;
  SyncFn sync_ = nullptr;
  KeyFn key_ = nullptr;
  MotionFn motion_ = nullptr;
  ButtonFn button_ = nullptr;
  GetImageFn getImage_ = nullptr;
  RootWindowFn rootWindow_ = nullptr;
  KeycodesFn keycodes_ = nullptr;
  GetMapFn getMap_ = nullptr;
  ChangeMapFn changeMap_ = nullptr;
  FreeFn free_ = nullptr;
};

// The window's picture as the shell draws it: the full-screen window on the 1280 x 1024 display
// shows the 640 x 480 screen at twice its size, centred; the capture is taken back to 640 x 480.
inline bool CaptureShell(FakeKeyboard& display, fixtures::RgbPicture* picture) {
  std::vector<uint32_t> pixels;
  if (!display.Capture(0, 32, 1280, 960, &pixels)) return false;
  fixtures::RgbPicture full{1280, 960, std::move(pixels)};
  *picture = fixtures::HalveRgbPicture(full);
  return true;
}

// The part [left, right) x [top, bottom) of a picture.
inline fixtures::RgbPicture Part(const fixtures::RgbPicture& picture, int left, int top, int right, int bottom) {
  fixtures::RgbPicture part{right - left, bottom - top, {}};
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) part.pixels.push_back(picture.pixels[size_t(y * picture.width + x)]);
  }
  return part;
}

// How many pixels two pictures differ in (every pixel when their sizes differ).
inline int64_t DifferingPixels(const fixtures::RgbPicture& a, const fixtures::RgbPicture& b) {
  if (a.pixels.size() != b.pixels.size()) return int64_t(std::max(a.pixels.size(), b.pixels.size()));
  int64_t n = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

// How many pixels of the picture are not black.
inline int64_t LitPixels(const fixtures::RgbPicture& p) {
  return std::count_if(p.pixels.begin(), p.pixels.end(), [](uint32_t c) { return c != 0; });
}

// Captures the shell's picture until `wanted` holds for it; `shown` gets the last picture taken.
// The failure says what was waited for.
inline ::testing::AssertionResult AwaitShell(
    FakeKeyboard& display, const std::string& what,
    const std::function<bool(const fixtures::RgbPicture&)>& wanted, fixtures::RgbPicture* shown,
    std::chrono::milliseconds limit = fixtures::kPatience) {
  fixtures::RgbPicture picture;
  auto result = fixtures::WaitFor(
      what, [&] { return CaptureShell(display, &picture) && wanted(picture); }, limit,
      std::chrono::milliseconds(100));
  if (shown != nullptr) *shown = std::move(picture);
  return result;
}

// How a changed picture settles: holding still (a screen drawn whole), or that or still moving
// 3 s after it changed (a flight, a movie).
enum class Settle { kStill, kStillOrMoving };

// Captures the shell's picture until it differs from `before` in more than `pixels` pixels and
// has then settled, not black (the blank between two screens): shown again in the next capture
// and for `still` at least with no picture new since (a caret blinking between two pictures
// makes none), or, as `settle` allows, moving still. `after` gets the picture it settled on.
inline ::testing::AssertionResult AwaitShellChange(
    FakeKeyboard& display, const std::string& what, const fixtures::RgbPicture& before,
    int64_t pixels, fixtures::RgbPicture* after, Settle settle = Settle::kStill,
    std::chrono::milliseconds still = std::chrono::milliseconds(0)) {
  using Clock = std::chrono::steady_clock;
  fixtures::RgbPicture last, other;  // the last picture, and the one before it
  bool changed = false;
  Clock::time_point changedAt, lastNewAt;
  return AwaitShell(
      display, what,
      [&](const fixtures::RgbPicture& p) {
        const Clock::time_point now = Clock::now();
        if (!changed) {
          changed = DifferingPixels(p, before) > pixels;
          changedAt = lastNewAt = now;
          last = p;
          return false;
        }
        if (p.pixels != last.pixels && p.pixels != other.pixels) {
          other = std::move(last);
          last = p;
          lastNewAt = now;
          return settle == Settle::kStillOrMoving && now - changedAt >= std::chrono::seconds(3);
        }
        if (p.pixels != last.pixels) std::swap(last, other);
        return now - lastNewAt >= still && LitPixels(p) > int64_t(p.pixels.size()) / 100;
      },
      after);
}

// Captures the shell until the part of its picture `part` cuts out matches the golden picture
// <folder>/<name>.png within `tolerance` per mille (ExpectMatchesGoldenRgbPng then compares
// what `shown` got). While the golden pictures are renewed, the part holding still is enough.
inline ::testing::AssertionResult AwaitGoldenShell(
    FakeKeyboard& display, const std::string& folder, const std::string& name, int tolerance,
    fixtures::RgbPicture* shown,
    const std::function<fixtures::RgbPicture(const fixtures::RgbPicture&)>& part =
        [](const fixtures::RgbPicture& p) { return p; }) {
  fixtures::RgbPicture last;
  return AwaitShell(
      display, "the picture of " + name,
      [&](const fixtures::RgbPicture& p) {
        fixtures::RgbPicture cut = part(p);
        if (fixtures::UpdatingGoldenPictures()) {
          const bool still = cut.pixels == last.pixels;
          last = std::move(cut);
          return still;
        }
        return fixtures::MatchesGoldenRgbPng(cut, folder, name, tolerance);
      },
      shown);
}

// The program's first screen: more than a quarter of the window lit, and still (a menu) or
// moving (a start movie).
inline ::testing::AssertionResult AwaitFirstScreen(FakeKeyboard& display, fixtures::RgbPicture* shown) {
  const fixtures::RgbPicture black{640, 480, std::vector<uint32_t>(640 * 480, 0)};
  return AwaitShellChange(display, "the program's first screen", black, 640 * 480 / 4, shown,
                          Settle::kStillOrMoving);
}

// True when the window shows the debriefing: its line printer below the paper, the part of the
// room every report shares, as the career report's golden picture has it.
inline bool ShowsTheDebriefing(const fixtures::RgbPicture& shown) {
  static const fixtures::RgbPicture golden = [] {
    fixtures::RgbPicture g;
    fixtures::ReadRgbPng(fixtures::GoldenFolder(__FILE__) + "/shell/career_debriefing.png", &g);
    return g;
  }();
  const fixtures::RgbPicture half = fixtures::HalveRgbPicture(shown);
  if (golden.width != half.width || golden.height != half.height) return false;
  int64_t differing = 0, compared = 0;
  for (int y = 185; y < 235; ++y) {
    for (int x = 40; x < 280; ++x) {
      const uint32_t a = half.pixels[size_t(y * half.width + x)];
      const uint32_t b = golden.pixels[size_t(y * golden.width + x)];
      int most = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
      }
      ++compared;
      differing += most > 24;
    }
  }
  return differing < compared / 50;
}

// Starts the program in `folder` on the display, without sound devices and without the leak
// check (the window system's libraries keep allocations it cannot attribute); -1 when no
// process could be made.
inline pid_t StartProgramOnDisplay(const std::string& program, const std::string& folder,
                                   const std::string& display) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("DISPLAY", display.c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// Puts the pointer to rest on the floor of the room, over no object of any screen, while the
// program starts (with the pointer left there, no screen's object lights up).
inline void RestPointer(FakeKeyboard& keyboard) { keyboard.MovePointer(640, 32 + 2 * 440); }

// True when the keyboard can send keys to the display and the program, its pointer at rest, has
// shown its first screen (`shown` gets it); otherwise the program is killed, since a test that
// cannot drive it must not leave it running.
inline ::testing::AssertionResult KeyboardReadyOrKill(FakeKeyboard& keyboard, pid_t child,
                                                      fixtures::RgbPicture* shown = nullptr) {
  ::testing::AssertionResult ready = ::testing::AssertionFailure() << "no X test extension (libXtst)";
  if (keyboard.ok()) {
    RestPointer(keyboard);
    fixtures::RgbPicture first;
    ready = AwaitFirstScreen(keyboard, shown != nullptr ? shown : &first);
  }
  if (!ready) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return ready;
}

// Waits for the child to end, `limit` at most; `status` gets its status.
inline ::testing::AssertionResult AwaitExit(pid_t child, int* status,
                                            std::chrono::milliseconds limit = fixtures::kPatience) {
  return fixtures::WaitFor("the program to end", [&] { return waitpid(child, status, WNOHANG) == child; },
                           limit, std::chrono::milliseconds(20));
}

// Asks the program to end (SIGTERM, the window system's quit) and waits for it, as long as a
// loaded machine may take to write its settings and end, before it is killed. The exit status,
// -1 when it did not end by itself.
inline int StopProgram(pid_t child) {
  int status = 0;
  kill(child, SIGTERM);
  const bool ended = AwaitExit(child, &status, std::chrono::seconds(60));
  if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keysyms of the keys the tests press.
constexpr unsigned long kKeysymControlL = 0xffe3;
constexpr unsigned long kKeysymQ = 0x71;
constexpr unsigned long kKeysymBackSpace = 0xff08;
constexpr unsigned long kKeysymKeypad8 = 0xffb8;
constexpr unsigned long kKeysymReturn = 0xff0d;
constexpr unsigned long kKeysymEscape = 0xff1b;
constexpr unsigned long kKeysymEnd = 0xff57;
constexpr unsigned long kKeysymDeadAcute = 0xfe51;
constexpr unsigned long kKeysymMultiKey = 0xff20;

// The script's keys and clicks sent to the program's window (the 640 x 480 screen shown at twice
// its size, 32 rows down, on the 1280 x 1024 display). The commands are veska-shell's: wait, click,
// type, key NAME [ctrl] [xN], and hold NAME MS (a key held for MS ms). "wait MS" gives the program
// MS ms of real time, the time the script means (a flight's length, a report left up); after keys
// or clicks it then also waits, however long a loaded machine takes, until the picture has
// changed since them and settled, so that the next input finds the screen they led to.
class WindowPlayer {
 public:
  explicit WindowPlayer(FakeKeyboard& keys) : keys_(keys) {}
  // False, saying which inputs led to no change, when the picture did not change in time.
  ::testing::AssertionResult Play(const std::string& script) {
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string command;
      words >> command;
      if (command == "click" || command == "hold" || command == "type" || command == "key") {
        if (sent_.empty()) CaptureShell(keys_, &before_);
        sent_ += (sent_.empty() ? "" : ", ") + line;
      }
      if (command == "wait") {
        int ms = 0;
        words >> ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        if (sent_.empty()) continue;
        fixtures::RgbPicture after;
        ::testing::AssertionResult changed =
            AwaitShellChange(keys_, "the picture to change after " + sent_, before_, kChange,
                             &after, Settle::kStillOrMoving);
        sent_.clear();
        if (!changed) return changed;
      } else if (command == "click") {
        int x = 0, y = 0;
        words >> x >> y;
        keys_.MovePointer(2 * x, 32 + 2 * y);
        keys_.Click();
      } else if (command == "hold") {
        std::string name;
        int ms = 0;
        words >> name >> ms;
        keys_.Key(Keysym(name), true);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        keys_.Key(Keysym(name), false);
      } else if (command == "type") {
        for (char c : line.substr(line.find("type") + 5)) Type(c);
      } else if (command == "key") {
        std::string name, more;
        words >> name;
        int times = 1;
        bool control = false;
        while (words >> more) {
          if (more == "ctrl") control = true;
          if (more[0] == 'x') times = std::atoi(more.c_str() + 1);
        }
        for (int i = 0; i < times; ++i) {
          if (control) {
            keys_.Chord({kKeysymControlL, Keysym(name)});
          } else {
            keys_.Chord({Keysym(name)});
          }
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

 private:
  // An input's change: more than a caret's blink.
  static constexpr int64_t kChange = 100;
  static unsigned long Keysym(const std::string& name) {
    if (name == "enter") return kKeysymReturn;
    if (name == "escape") return kKeysymEscape;
    if (name == "backspace") return kKeysymBackSpace;
    if (name == "end") return 0xff57;
    if (name == "up") return 0xff52;
    if (name == "down") return 0xff54;
    if (name == "space") return 0x20;
    if (name == "kp8") return 0xffb8;
    return static_cast<unsigned char>(name[0]);
  }
  void Type(char c) {
    constexpr unsigned long kShiftL = 0xffe1;
    if (c >= 'A' && c <= 'Z') {
      keys_.Chord({kShiftL, static_cast<unsigned long>(c - 'A' + 'a')});
    } else {
      keys_.Chord({static_cast<unsigned long>(static_cast<unsigned char>(c))});
    }
  }
  FakeKeyboard& keys_;
  fixtures::RgbPicture before_;  // the picture before the inputs since the last wait
  std::string sent_;             // those inputs
};

}  // namespace program_test
