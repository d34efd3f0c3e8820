// The window side of the software mode, in a real window (xvfb-run -s "-screen 0 1280x1024x24"):
// - BM_StartupToFirstPresent: from the process's start to its first picture on the screen (the
//   window opened full-screen and shown black at once, as the program does first);
// - BM_PresentSoftwareMode: the CPU time (every thread of the process) of presenting one 640 x
//   480 frame of the 8-bit surface, every pixel changed, scaled into the full-screen window;
// - BM_SoftwareFlightPeakMemory: a 20-second flight of training mission 1 in the software mode
//   (400 steps at 20 a second, every one drawn), the process's peak resident memory afterwards,
//   and whether an OpenGL driver was loaded. Run it on its own (--benchmark_filter), as the peak
//   counts everything the process did before. Needs the game folder (VESKA_GAME_DIR, else
//   ./game).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "sim/unit_table.h"

namespace {

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Milliseconds since the process started (the kernel counts in clock ticks).
double SinceProcessStartMs() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Field 22 of the line is the start time; after the name come fields 3 onwards.
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long startTicks = 0;
  fields >> startTicks;
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  const double now = double(boot.tv_sec) * 1e3 + double(boot.tv_nsec) / 1e6;
  return now - double(startTicks) * 1e3 / double(sysconf(_SC_CLK_TCK));
}

bool OpenGlDriverMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    for (const char* driver : {"libLLVM", "_dri.so", "libgallium", "libGLX_mesa"}) {
      if (line.find(driver) != std::string::npos) return true;
    }
  }
  return false;
}

void BM_StartupToFirstPresent(benchmark::State& state) {
  double ms = 0;
  for (auto _ : state) {
    if (!host::Init(host::Backend::Sdl) || !host::OpenWindow("bench", 640, 480, true)) {
      state.SkipWithError("needs a display (xvfb-run)");
      return;
    }
    ms = SinceProcessStartMs();
    host::Shutdown();
  }
  state.counters["startup_to_first_present_ms"] = ms;
}
// Only the first run of the process measures a start-up.
BENCHMARK(BM_StartupToFirstPresent)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PresentSoftwareMode(benchmark::State& state) {
  if (!host::Init(host::Backend::Sdl) || !host::OpenWindow("bench", 640, 480, true)) {
    state.SkipWithError("needs a display (xvfb-run)");
    return;
  }
  host::SetScreenMode(host::ScreenMode::Indexed8);
  host::PaletteEntry palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
  host::SetPalette8(0, 256, palette);
  double cpu = 0;
  int64_t presents = 0;
  uint8_t shift = 0;
  for (auto _ : state) {
    host::Surface8 s = host::LockSurface8();
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) s.pixels[y * s.pitch + x] = uint8_t(x + y + shift);
    host::UnlockSurface8(true);
    ++shift;
    const double before = ProcessCpuMs();
    host::PresentNow();
    cpu += ProcessCpuMs() - before;
    ++presents;
  }
  state.counters["cpu_ms_per_present"] = cpu / double(presents);
  state.counters["opengl_driver_loaded"] = OpenGlDriverMapped() ? 1 : 0;
  host::Shutdown();
}
BENCHMARK(BM_PresentSoftwareMode)->Unit(benchmark::kMillisecond);

constexpr uint32_t kFlightSteps = 400;  // 20 seconds

void StopAfterTwentySeconds(uint32_t step) {
  if (step >= kFlightSteps && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

void BM_SoftwareFlightPeakMemory(benchmark::State& state) {
  const char* folder = std::getenv("VESKA_GAME_DIR");
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr || chdir(folder != nullptr ? folder : "game") != 0) {
    state.SkipWithError("no game folder (set VESKA_GAME_DIR)");
    return;
  }
  double cpu = 0;
  for (auto _ : state) {
    if (!host::Init(host::Backend::Sdl) || !host::OpenWindow("bench", 640, 480, true)) {
      state.SkipWithError("needs a display (xvfb-run)");
      return;
    }
    gAppFrameCalls.suspendFlight = SuspendFlight;
    gAppFrameCalls.resumeFlight = ResumeFlight;
    auto record = std::make_unique<FlightRecord>();
    std::memset(record.get(), 0, sizeof(FlightRecord));
    SetFlightOptions(record.get(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5);
    InitFlightRecord(record.get(), "", "", MakeKindCode("SV41"), 0, 0, 0, 1);
    FlightSettings settings{};
    InitFlightSettings(&settings, nullptr, 0, 1, 2, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0,
                       nullptr);
    gFlightStepObserver = StopAfterTwentySeconds;
    const double before = ProcessCpuMs();
    if (RunFlight(&settings, record.get()) < 0) state.SkipWithError("the flight did not start");
    cpu = ProcessCpuMs() - before;
    gFlightStepObserver = nullptr;
    state.counters["opengl_driver_loaded"] = OpenGlDriverMapped() ? 1 : 0;
    host::Shutdown();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_memory_mb"] = double(usage.ru_maxrss) / 1024.0;
  state.counters["cpu_ms_per_step"] = cpu / double(kFlightSteps);
  if (chdir(here) != 0) return;
}
BENCHMARK(BM_SoftwareFlightPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
