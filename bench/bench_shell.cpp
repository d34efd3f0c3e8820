// The shell's drawing and movies against references:
// - a full-screen 8-bit picture drawn into the 32-bit window (DrawPicture, its palette applied)
//   against a plain copy of the same 640 x 480 pixels (CopyScreen);
// - a repaint of the whole screen through the back buffer (a screen of one such picture);
// - a line of text in the interface face, and a paragraph word-wrapped into a box;
// - decoding the intro movie's frames forwards and backwards, against the 66.7 ms a frame is
//   shown at 15 frames a second (the "realtime" counter says how many times faster).
// The movie comes from the game folder; without one those cases are skipped.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/temp_folder.h"
#include "host/host.h"
#include "host/movies.h"
#include "picture_writer.h"
#include "platform/draw_port.h"
#include "platform/screen_manager.h"
#include "platform/text_fonts.h"

namespace {

struct Shell {
  fixtures::TempFolder folder;
  Shell() {
    host::Init(host::Backend::Headless);
    host::OpenWindow("bench", 640, 480, false);
    UpdateShellPorts();
    SetDrawPort(&gCentredPort);
    // A 640 x 480 picture of 256 colours.
    std::vector<uint8_t> indices(640 * 480);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t((i * 7 + i / 640) & 255);
    std::vector<PaletteColour> colours(256);
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
    const auto dib = EncodeDib8(indices, 640, 480, colours);
    folder.WriteFile("Resources/BITMAP/1113.bmp", std::string(dib.begin(), dib.end()));
    FlushPictureCache();
    PreloadPicture(1113);
  }
  ~Shell() {
    DeleteCachedFonts();
    DeleteBackBuffer();
    FlushPictureCache();
    host::Shutdown();
  }
};

void CopyScreen(benchmark::State& state) {
  Shell shell;
  std::vector<uint32_t> source(640 * 480, 0x123456u);
  for (auto _ : state) {
    host::Surface32 s = host::LockSurface32();
    std::memcpy(s.pixels, source.data(), source.size() * sizeof(uint32_t));
    host::UnlockSurface32(true);
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(CopyScreen);

void DrawFullScreenPicture(benchmark::State& state) {
  Shell shell;
  for (auto _ : state) {
    DrawPicture(1113, 0, 0);
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DrawFullScreenPicture);

void RepaintThroughTheBackBuffer(benchmark::State& state) {
  Shell shell;
  class Background : public ScreenBase {
   public:
    void Redraw() override {
      SetDrawPort(&gCentredPort);
      DrawPicture(1113, 0, 0);
    }
  };
  gScreens[20] = new Background;
  CreateBackBuffer();
  for (auto _ : state) {
    RepaintFromBackBuffer(nullptr);
    benchmark::ClobberMemory();
  }
  delete gScreens[20];
  gScreens[20] = nullptr;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(RepaintThroughTheBackBuffer);

void TextLine(benchmark::State& state) {
  Shell shell;
  SetTextFontId(2);
  SetTextPointSize(9);
  const char* line = "Lessons: Takeoff and Flight, Airstrip Landing, Carrier Operations";
  for (auto _ : state) DrawTextString(line, 10, 10, true, gColourWhite, gColourBlack);
  state.counters["chars/s"] = benchmark::Counter(double(state.iterations()) * double(std::strlen(line)),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(TextLine);

void WrappedParagraph(benchmark::State& state) {
  Shell shell;
  SetTextFontId(1);
  SetTextPointSize(9);
  std::string text;
  for (int i = 0; i < 12; ++i) text += "Hold the aircraft on the centre line until rotation speed. ";
  for (auto _ : state) DrawWrappedText(text.c_str(), 20, 20, 300, 400, false, gColourBlack, gColourWhite);
  state.counters["chars/s"] = benchmark::Counter(double(state.iterations()) * double(text.size()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(WrappedParagraph);

void Movie(benchmark::State& state, bool backwards) {
  host::Init(host::Backend::Headless);
  std::vector<uint8_t> bytes;
  if (!host::ReadWholeFile(fixtures::GameFolder() + "/MOVIES/INTRO.AVI", &bytes)) {
    state.SkipWithError("no intro movie in the game folder");
    host::Shutdown();
    return;
  }
  host::MovieInfo info;
  std::string error;
  const int movie = host::OpenMovieData(bytes, &info, &error);
  std::vector<uint32_t> pixels;
  int32_t frame = backwards ? info.frameCount - 1 : 0;
  for (auto _ : state) {
    host::DecodeMovieFrame(movie, frame, &pixels);
    frame = backwards ? (frame == 0 ? info.frameCount - 1 : frame - 1) : (frame + 1) % info.frameCount;
  }
  const double frameSeconds = double(info.frameDurationNum) / double(info.frameDurationDen);
  state.counters["realtime"] = benchmark::Counter(double(state.iterations()) * frameSeconds,
                                                  benchmark::Counter::kIsRate);
  state.counters["decodes/frame"] =
      double(host::MovieFramesDecoded(movie)) / double(std::max<int64_t>(1, state.iterations()));
  host::CloseMovieData(movie);
  host::Shutdown();
}

void MovieForwards(benchmark::State& state) { Movie(state, false); }
void MovieBackwards(benchmark::State& state) { Movie(state, true); }
BENCHMARK(MovieForwards);
BENCHMARK(MovieBackwards);

}  // namespace

BENCHMARK_MAIN();
