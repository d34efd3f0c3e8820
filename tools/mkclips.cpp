// mkclips <game folder> <clip flight> <movie folder>: films the training lessons' clips of one
// clip flight (data/shell/clips/*.txt, tools/lib/lesson_clips.h).
//
// The flight is flown headless from its key script as veska-fly flies it, drawn by the game's
// own renderer with its cockpit and HUD; every step inside a clip's range is one frame. Each
// frame is the presented picture (or the part the clip crops) brought to the clip's size, under
// the lesson's opening titles and the clip's caption line, and encoded by the movie writer.
// Steps outside every clip are flown in the flight's fast mode (seven of eight pictures not
// drawn), which leaves the flight itself unchanged. The same data gives the same files.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "flight/in_flight_commands.h"
#include "flight/start_errors.h"
#include "graphics/object_database.h"
#include "host/headless.h"
#include "host/host.h"
#include "lesson_clips.h"
#include "movie_writer.h"
#include "platform/app_frame.h"
#include "platform/draw_port.h"
#include "platform/text_fonts.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"

namespace {

// The lessons as their tabs name them.
constexpr const char* kLessonNames[6] = {"Takeoff and Flight", "Airstrip Landing",
                                         "Carrier Operations", "Navigation and Radar",
                                         "Air-to-Ground",      "Air-to-Air"};
// Pictures drawn before a clip's first frame, so that the scene and the cockpit have settled.
constexpr int64_t kWarmUpSteps = 8;
constexpr uint64_t kMsPerStep = 50;

bool Fail(const std::string& what) {
  std::fprintf(stderr, "mkclips: %s\n", what.c_str());
  return false;
}

uint32_t Mix(uint32_t a, uint32_t b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  uint32_t out = 0;
  for (int s = 0; s <= 16; s += 8) {
    const double x = double((a >> s) & 255), y = double((b >> s) & 255);
    out |= uint32_t(std::lround(x + (y - x) * t)) << s;
  }
  return out;
}

double Ramp(double t, double from, double to) {
  return std::clamp((t - from) / (to - from), 0.0, 1.0);
}

struct Frame {
  int32_t width, height;
  std::vector<uint32_t> pixels;
  Frame(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0u) {}
  uint32_t& at(int32_t x, int32_t y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Text in the interface face (font 2), its left edge at x (centred when x < 0) and its top at
// y, blended in by alpha, with a soft shadow a pixel down and right.
void Text(Frame& f, int32_t size, bool bold, const std::string& text, int32_t x, int32_t y,
          uint32_t colour, double alpha) {
  if (alpha <= 0 || text.empty()) return;
  const int font = FindOrCreateFont(2, -size, bold);
  if (font == 0) return;
  const int32_t width = TextRunWidth(font, text.data(), text.size());
  if (x < 0) x = (f.width - width) / 2;
  // The letters are drawn white over black in a scratch frame: its brightness is their cover.
  Frame scratch(f.width, f.height);
  DrawTarget target;
  target.pixels32 = scratch.pixels.data();
  target.width = f.width;
  target.height = f.height;
  target.pitch = f.width;
  gOverrideDc = &target;
  DrawContext dc;
  DrawTextRun(dc, font, text.data(), text.size(), x, y, nullptr, true, RgbColour{255, 255, 255},
              gColourBlack);
  gOverrideDc = nullptr;
  for (int32_t yy = 0; yy < f.height; ++yy) {
    for (int32_t xx = 0; xx < f.width; ++xx) {
      const uint32_t cover = scratch.at(xx, yy) & 255;
      if (cover == 0) continue;
      const double a = double(cover) / 255.0 * alpha;
      if (xx + 1 < f.width && yy + 1 < f.height) {
        uint32_t& s = f.at(xx + 1, yy + 1);
        if ((scratch.at(xx + 1, yy + 1) & 255) == 0) s = Mix(s, 0, a * 0.8);
      }
      f.at(xx, yy) = Mix(f.at(xx, yy), colour, a);
    }
  }
}

// The picture's crop brought to the frame's size: averaged where it shrinks, interpolated
// where it grows (a close-up of a display).
void Scale(const std::vector<uint32_t>& big, int32_t bigWidth, const LessonClip& clip, Frame* f) {
  const double sx = double(clip.cropW) / f->width, sy = double(clip.cropH) / f->height;
  for (int32_t y = 0; y < f->height; ++y) {
    for (int32_t x = 0; x < f->width; ++x) {
      double sum[3] = {0, 0, 0}, weight = 0;
      if (sx >= 1 && sy >= 1) {
        const int32_t x0 = clip.cropX + int32_t(x * sx), x1 = std::max(x0 + 1, clip.cropX + int32_t((x + 1) * sx));
        const int32_t y0 = clip.cropY + int32_t(y * sy), y1 = std::max(y0 + 1, clip.cropY + int32_t((y + 1) * sy));
        for (int32_t yy = y0; yy < y1; ++yy) {
          for (int32_t xx = x0; xx < x1; ++xx) {
            const uint32_t p = big[size_t(yy) * size_t(bigWidth) + size_t(xx)];
            sum[0] += (p >> 16) & 255;
            sum[1] += (p >> 8) & 255;
            sum[2] += p & 255;
            weight += 1;
          }
        }
      } else {
        const double fx = clip.cropX + (x + 0.5) * sx - 0.5, fy = clip.cropY + (y + 0.5) * sy - 0.5;
        const int32_t ix = std::clamp(int32_t(std::floor(fx)), clip.cropX, clip.cropX + clip.cropW - 1);
        const int32_t iy = std::clamp(int32_t(std::floor(fy)), clip.cropY, clip.cropY + clip.cropH - 1);
        const int32_t jx = std::min(ix + 1, clip.cropX + clip.cropW - 1);
        const int32_t jy = std::min(iy + 1, clip.cropY + clip.cropH - 1);
        const double ax = std::clamp(fx - ix, 0.0, 1.0), ay = std::clamp(fy - iy, 0.0, 1.0);
        const int32_t xs[2] = {ix, jx}, ys[2] = {iy, jy};
        const double wx[2] = {1 - ax, ax}, wy[2] = {1 - ay, ay};
        for (int j = 0; j < 2; ++j) {
          for (int i = 0; i < 2; ++i) {
            const uint32_t p = big[size_t(ys[j]) * size_t(bigWidth) + size_t(xs[i])];
            const double w = wx[i] * wy[j];
            sum[0] += ((p >> 16) & 255) * w;
            sum[1] += ((p >> 8) & 255) * w;
            sum[2] += (p & 255) * w;
            weight += w;
          }
        }
      }
      f->at(x, y) = uint32_t(std::lround(sum[0] / weight)) << 16 |
                    uint32_t(std::lround(sum[1] / weight)) << 8 | uint32_t(std::lround(sum[2] / weight));
    }
  }
}

// A band darkened across the frame from row y0 to y1.
void Band(Frame& f, int32_t y0, int32_t y1, double amount) {
  for (int32_t y = std::max(0, y0); y < std::min(f.height, y1); ++y) {
    for (int32_t x = 0; x < f.width; ++x) f.at(x, y) = Mix(f.at(x, y), 0x000000u, amount);
  }
}

// The caption of the step: the last one at or before it.
const std::string* CaptionAt(const LessonClip& clip, int64_t step) {
  const std::string* text = nullptr;
  for (const ClipCaption& c : clip.captions) {
    if (c.step <= step) text = &c.text;
  }
  return text;
}

// The titles and the caption over one filmed picture. A clip for the player opens like a
// training film: the lesson and the topic over the first seconds, faded in from black; a clip
// on the whiteboard carries its topic as a tag in the corner.
void Dress(const LessonClip& clip, int64_t step, Frame* f) {
  const double t = double(step - clip.from) / kClipFramesPerSecond;
  const double length = double(clip.Frames()) / kClipFramesPerSecond;
  const double fade = Ramp(t, 0.0, 0.5) * (1.0 - Ramp(t, length - 0.5, length));
  const bool player = clip.kind == 'A';
  if (player) {
    const double titles = Ramp(t, 0.2, 0.8) * (1.0 - Ramp(t, 2.6, 3.2));
    if (titles > 0) {
      Band(*f, 78, 150, 0.55 * titles);
      char lesson[64];
      std::snprintf(lesson, sizeof lesson, "LESSON %d  -  %s", clip.lesson, kLessonNames[clip.lesson - 1]);
      std::string upper = lesson;
      for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
      Text(*f, 11, true, upper, -1, 86, 0xE8C46Au, titles);
      Text(*f, 26, true, clip.title, -1, 104, 0xF4F6F8u, titles);
    }
  } else {
    Band(*f, 0, 17, 0.6);
    Text(*f, 11, true, clip.title, 5, 2, 0xF4E6A0u, 1.0);
  }
  const std::string* caption = CaptionAt(clip, step);
  if (caption != nullptr && !caption->empty()) {
    // One line when it fits, else two, broken at the space nearest the middle.
    const int32_t size = player ? 12 : 11, lineHeight = size + 3;
    std::vector<std::string> lines{*caption};
    const int font = FindOrCreateFont(2, -size, false);
    if (font != 0 && TextRunWidth(font, caption->data(), caption->size()) > f->width - 10) {
      size_t best = std::string::npos;
      for (size_t i = caption->find(' '); i != std::string::npos; i = caption->find(' ', i + 1)) {
        if (best == std::string::npos ||
            std::abs(int64_t(i) - int64_t(caption->size() / 2)) <
                std::abs(int64_t(best) - int64_t(caption->size() / 2))) {
          best = i;
        }
      }
      if (best != std::string::npos) lines = {caption->substr(0, best), caption->substr(best + 1)};
    }
    const int32_t band = int32_t(lines.size()) * lineHeight + 8;
    Band(*f, f->height - band, f->height, 0.62);
    for (size_t i = 0; i < lines.size(); ++i) {
      Text(*f, size, false, lines[i], -1, f->height - band + 4 + int32_t(i) * lineHeight,
           0xF2F2E8u, 1.0);
    }
  }
  for (uint32_t& p : f->pixels) p = Mix(0x000000u, p, fade);
  if (!player) {
    // A thin frame, as a picture pinned to the board.
    for (int32_t x = 0; x < f->width; ++x) f->at(x, 0) = f->at(x, f->height - 1) = 0x303438u;
    for (int32_t y = 0; y < f->height; ++y) f->at(0, y) = f->at(f->width - 1, y) = 0x303438u;
  }
}

struct Filming {
  const ClipFlight* flight = nullptr;
  std::string folder;
  std::vector<std::unique_ptr<MovieWriter>> writers;
  std::vector<int32_t> framesWritten;
  bool failed = false;
  uint32_t lastStep = 0;
  uint64_t lastHash = 0;
  int64_t paceBase = 0;  // the clock at step 0 of the pace of a flight drawn throughout
  bool wasDrawn = true;
};
Filming gFilming;

// After every step: the picture presented (that of the step before) goes to every clip whose
// range holds that step; the coming step is drawn only when a clip needs it.
void FilmStep(uint32_t step) {
  Filming& fm = gFilming;
  const ClipFlight& flight = *fm.flight;
  const int64_t shown = int64_t(step) - 1;
  fm.lastStep = step;
  fm.lastHash = HashSimulationState();
  std::vector<uint32_t> big;
  int width = 0, height = 0;
  for (size_t i = 0; i < flight.clips.size() && !fm.failed; ++i) {
    const LessonClip& clip = flight.clips[i];
    if (shown < clip.from || shown > clip.to) continue;
    if (big.empty()) {
      // The flight draws its 640 x 480 picture in the middle of the display.
      std::vector<uint32_t> screen;
      host::CaptureScreen(&screen, &width, &height);
      if (width < kClipSourceWidth || height < kClipSourceHeight ||
          screen.size() < size_t(width) * size_t(height)) {
        fm.failed = true;
        Fail("the flight's picture is smaller than 640 x 480");
        break;
      }
      const int32_t left = (width - kClipSourceWidth) / 2, top = (height - kClipSourceHeight) / 2;
      big.resize(size_t(kClipSourceWidth) * kClipSourceHeight);
      for (int32_t y = 0; y < kClipSourceHeight; ++y) {
        std::copy_n(screen.begin() + ptrdiff_t(y + top) * width + left, kClipSourceWidth,
                    big.begin() + ptrdiff_t(y) * kClipSourceWidth);
      }
    }
    if (shown == clip.from) {
      MovieFormat format;
      format.width = clip.Width();
      format.height = clip.Height();
      format.framesPerSecond = kClipFramesPerSecond;
      format.keyInterval = kClipFramesPerSecond * 2;
      format.bitRate = clip.kind == 'A' ? 700000 : 500000;
      std::string error;
      if (!fm.writers[i]->Begin(format, fm.folder + "/" + clip.name + ".AVI", &error)) {
        fm.failed = true;
        Fail(clip.name + ": " + error);
        break;
      }
    }
    Frame f(clip.Width(), clip.Height());
    Scale(big, kClipSourceWidth, clip, &f);
    Dress(clip, shown, &f);
    std::string error;
    if (!fm.writers[i]->AddFrame(f.pixels, &error)) {
      fm.failed = true;
      Fail(clip.name + ": " + error);
      break;
    }
    if (++fm.framesWritten[i] == clip.Frames() && !fm.writers[i]->Finish(&error)) {
      fm.failed = true;
      Fail(clip.name + ": " + error);
    }
  }
  bool wanted = false;
  for (const LessonClip& clip : flight.clips) {
    if (int64_t(step) >= clip.from - kWarmUpSteps && int64_t(step) <= clip.to) wanted = true;
  }
  // A flight drawn at every step waits for the clock before each picture, so that the picture
  // after step k is drawn at 50 k ms (from the flight's start) and the keys are read against
  // that clock. A step that is not drawn does not wait: the clock is moved on as the wait would
  // have moved it, so that the pilot's keys reach the same steps as in a flight drawn
  // throughout (veska-fly's). The keys are read after every even step, which moves the clock
  // too, so the clock is set after the odd steps, where nothing comes between the step and the
  // wait; drawing starts again after an odd step for the same reason.
  const bool drawn = wanted && (fm.wasDrawn || step % 2 != 0);
  gFastMode = drawn ? 0 : 1;
  const uint64_t now = host::Milliseconds();
  if (fm.wasDrawn) fm.paceBase = int64_t(now) - int64_t(kMsPerStep) * (int64_t(step) - 1);
  if (!fm.wasDrawn && step % 2 != 0) {
    // The wait ends on the due tick; the pump after it moves the clock on by a millisecond.
    const int64_t due = fm.paceBase + int64_t(kMsPerStep) * int64_t(step) - 1;
    if (due > int64_t(now)) host::headless::SetClock(uint64_t(due));
  }
  fm.wasDrawn = drawn;
  if (fm.failed || int64_t(step) >= flight.stop) {
    if (gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
  }
}

bool FilmFlight(const ClipFlight& flight, const std::string& folder) {
  gFilming.flight = &flight;
  gFilming.folder = folder;
  for (size_t i = 0; i < flight.clips.size(); ++i) {
    gFilming.writers.push_back(std::make_unique<MovieWriter>());
    gFilming.framesWritten.push_back(0);
  }
  for (const ScriptKey& k : flight.keys) host::headless::QueueKey(k.down, 0, k.scan, 0, k.ms);
  auto record = std::make_unique<FlightRecord>();
  std::memset(record.get(), 0, sizeof(FlightRecord));
  SetFlightOptions(record.get(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5);
  InitFlightRecord(record.get(), "", flight.stores.c_str(), MakeKindCode("SV41"), 0, 0,
                   int8_t(flight.type), int8_t(flight.mission));
  FlightSettings settings{};
  // As veska-fly flies: 640 x 480, medium detail, every sound, the software renderer.
  InitFlightSettings(&settings, nullptr, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0,
                     nullptr);
  gFlightStepObserver = FilmStep;
  const int32_t result = RunFlight(&settings, record.get());
  gFlightStepObserver = nullptr;
  if (result < 0) {
    return Fail("the flight could not be started: " + DescribeStartError(-result, record->names[0]));
  }
  if (gFilming.failed) return false;
  // What the flight came to, to compare with veska-fly's flight of the same keys.
  std::printf("mkclips: the flight ended after step %u with %016llx, points %d %d\n",
              unsigned(gFilming.lastStep), static_cast<unsigned long long>(gFilming.lastHash),
              int(gMissionSuccessPoints), int(gMissionFailurePoints));
  for (size_t i = 0; i < flight.clips.size(); ++i) {
    if (gFilming.framesWritten[i] != flight.clips[i].Frames()) {
      return Fail(flight.clips[i].name + ": the flight ended at step " +
                  std::to_string(gSimStep) + ", before the clip's end at step " +
                  std::to_string(flight.clips[i].to));
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mkclips <game folder> <clip flight> <movie folder>\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) return Fail(std::string("cannot read ") + argv[2]) ? 0 : 1;
  ClipFlight flight;
  std::string error;
  std::string source = argv[2];
  const size_t slash = source.rfind('/');
  const std::string sourceFolder = slash == std::string::npos ? "." : source.substr(0, slash);
  if (!ParseClipFlight(text.str(), sourceFolder, &flight, &error)) {
    return Fail(std::string(argv[2]) + ": " + error) ? 0 : 1;
  }
  std::string folder = argv[3];
  if (!folder.empty() && folder[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) folder = std::string(cwd) + "/" + folder;
  }
  if (chdir(argv[1]) != 0) return Fail(std::string("no game folder ") + argv[1]) ? 0 : 1;
  if (!host::Init(host::Backend::Headless) || !host::OpenWindow("mkclips", 640, 480, false)) {
    return Fail("the headless display could not be started") ? 0 : 1;
  }
  gAppFrameCalls.suspendFlight = SuspendFlight;
  gAppFrameCalls.resumeFlight = ResumeFlight;
  const bool ok = FilmFlight(flight, folder);
  DeleteCachedFonts();
  host::Shutdown();
  if (ok) {
    std::printf("mkclips: %s:", argv[2]);
    for (const LessonClip& c : flight.clips) std::printf(" %s", c.name.c_str());
    std::printf("\n");
  }
  return ok ? 0 : 1;
}
