// Runs one test program on an X display of its own: starts an Xvfb server, runs the program with
// DISPLAY naming it, and ends the server after it. No test then sees another test's windows, takes
// their focus or waits on them, and a window test runs the same whether the suite was started from
// a desktop or from a shell with no display.
//
//   veska_own_display PROGRAM [ARGS...]
//
// The test list asked by the build (--gtest_list_tests) needs no display and runs directly. The
// program's exit status is passed on; a program ended by a signal is reported by name. When this
// launcher is killed (a test's time limit), the server and the program go with it.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

pid_t gServer = -1;
pid_t gProgram = -1;

void EndServer() {
  if (gServer > 0) {
    kill(gServer, SIGTERM);
    waitpid(gServer, nullptr, 0);
    gServer = -1;
  }
}

void PassOn(int signal) {
  if (gProgram > 0) kill(gProgram, signal);
}

// Starts Xvfb and answers its display name (":N"), or an empty name when it could not start
// within the limit.
std::string StartServer() {
  int fds[2];
  if (pipe(fds) != 0) return {};
  gServer = fork();
  if (gServer < 0) return {};
  if (gServer == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    // The server's own chatter (keyboard map warnings) would bury the test's output.
    if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // The server writes its number when it is ready to take clients.
  alarm(30);
  std::string number;
  char c;
  for (;;) {
    const ssize_t n = read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) break;  // the alarm: no server in time
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  alarm(0);
  close(fds[0]);
  if (number.empty()) return {};
  return ":" + number;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) {
      execv(argv[1], argv + 1);
      std::perror(argv[1]);
      return 127;
    }
  }
  struct sigaction quiet {};
  quiet.sa_handler = [](int) {};
  sigaction(SIGALRM, &quiet, nullptr);  // without SA_RESTART: the read above is interrupted

  const std::string display = StartServer();
  if (display.empty()) {
    EndServer();
    std::fprintf(stderr, "%s: no X display could be started for %s (is Xvfb installed?)\n",
                 argv[0], argv[1]);
    return 1;
  }
  setenv("DISPLAY", display.c_str(), 1);
  unsetenv("XAUTHORITY");

  struct sigaction pass {};
  pass.sa_handler = PassOn;
  sigaction(SIGTERM, &pass, nullptr);
  sigaction(SIGINT, &pass, nullptr);
  sigaction(SIGHUP, &pass, nullptr);

  gProgram = fork();
  if (gProgram < 0) {
    std::perror("fork");
    EndServer();
    return 1;
  }
  if (gProgram == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execv(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  int status = 0;
  while (waitpid(gProgram, &status, 0) < 0 && errno == EINTR) {
  }
  gProgram = -1;
  EndServer();
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "%s: %s ended by signal %d (%s)\n", argv[0], argv[1], WTERMSIG(status),
                 strsignal(WTERMSIG(status)));
    return 128 + WTERMSIG(status);
  }
  return 1;
}
