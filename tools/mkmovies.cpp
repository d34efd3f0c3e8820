// mkmovies <game folder> <movie folder>: makes the start movies LOGO.AVI and INTRO.AVI.
//
// The logo is a title card: the game's name in the shell's own faces over a night sky, with a
// jet passing. The intro is drawn by the game's own software renderer from the built data
// archive: a camera circles the S/V-41 as it flies in from the sea over the coast towards
// Tarsley airbase, with the titles over it and the engine heard. Both are encoded as AVI files
// (VP8 and 16-bit sound) by the movie writer; the same data gives the same files.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/model_renderer.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "graphics/world_scene.h"
#include "host/host.h"
#include "movie_writer.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/fixed_math.h"
#include "platform/text_fonts.h"
#include "sound_synth.h"
#include "editor/place_table.h"

namespace {

constexpr int32_t kMovieWidth = 480, kMovieHeight = 360;
constexpr int32_t kRate = 15;
constexpr uint32_t kSoundRate = 22050;
constexpr int32_t kRenderWidth = 640, kRenderHeight = 480;
constexpr double kPi = 3.14159265358979323846;

// A frame being drawn: 0x00RRGGBB pixels that the shell's text drawing writes into.
struct Frame {
  std::vector<uint32_t> pixels;
  DrawTarget target;
  Frame() : pixels(size_t(kMovieWidth) * kMovieHeight, 0u) {
    target.pixels32 = pixels.data();
    target.width = kMovieWidth;
    target.height = kMovieHeight;
    target.pitch = kMovieWidth;
  }
};

uint32_t Mix(uint32_t a, uint32_t b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  uint32_t out = 0;
  for (int s = 0; s <= 16; s += 8) {
    const double x = double((a >> s) & 255), y = double((b >> s) & 255);
    out |= uint32_t(std::lround(x + (y - x) * t)) << s;
  }
  return out;
}

// Text centred on row `y` in the interface face (id 2) or the typewriter face (id 1), its
// colour faded in by `alpha`; shadowed a pixel down and right.
void Title(Frame& f, uint32_t fontId, int32_t pixels, bool bold, const char* text, int32_t y,
           uint32_t colour, double alpha, int32_t tracking = 0) {
  if (alpha <= 0) return;
  const int font = FindOrCreateFont(fontId, -pixels, bold);
  if (font == 0) return;
  const size_t n = std::strlen(text);
  int32_t width = TextRunWidth(font, text, n) + tracking * int32_t(n > 0 ? n - 1 : 0);
  // Draw into a scratch frame and blend it in, so the title can fade.
  Frame scratch;
  gOverrideDc = &scratch.target;
  DrawContext dc;
  int32_t x = (kMovieWidth - width) / 2;
  for (size_t i = 0; i < n; ++i) {
    DrawTextRun(dc, font, text + i, 1, x + 2, y + 2, nullptr, true, RgbColour{1, 1, 1},
                gColourBlack);
    x += TextRunWidth(font, text + i, 1) + tracking;
  }
  std::vector<uint32_t> shadow = scratch.pixels;
  std::fill(scratch.pixels.begin(), scratch.pixels.end(), 0u);
  x = (kMovieWidth - width) / 2;
  const RgbColour ink{uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
  for (size_t i = 0; i < n; ++i) {
    DrawTextRun(dc, font, text + i, 1, x, y, nullptr, true, ink, gColourBlack);
    x += TextRunWidth(font, text + i, 1) + tracking;
  }
  gOverrideDc = nullptr;
  for (size_t i = 0; i < f.pixels.size(); ++i) {
    // The scratch frames hold the text blended over black: their brightness is the coverage.
    const uint32_t s = shadow[i], p = scratch.pixels[i];
    const double sa = double(std::max({(s >> 16) & 255u, (s >> 8) & 255u, s & 255u})) / 255.0;
    if (sa > 0) f.pixels[i] = Mix(f.pixels[i], 0x000000u, sa * alpha * 0.7);
    const uint32_t pc = std::max({(p >> 16) & 255u, (p >> 8) & 255u, p & 255u});
    const uint32_t ic = std::max({(colour >> 16) & 255u, (colour >> 8) & 255u, colour & 255u});
    const double pa = ic > 0 ? double(pc) / double(ic) : 0;
    if (pa > 0) f.pixels[i] = Mix(f.pixels[i], colour, pa * alpha);
  }
}

double Ramp(double t, double from, double to) { return std::clamp((t - from) / (to - from), 0.0, 1.0); }

// The flight's sound synthesised at 11,127 Hz, brought to the movie's rate.
std::vector<int16_t> FlightSound(const char* kind, int32_t ms, int32_t hz, bool loop,
                                 size_t samples, double gain) {
  SoundSpec spec;
  spec.id = 1;
  spec.kind = kind;
  spec.lengthMs = ms;
  spec.frequency = hz;
  spec.loop = loop;
  const std::vector<uint8_t> source = SynthesiseSound(spec);
  std::vector<int16_t> out(samples, 0);
  if (source.empty()) return out;
  for (size_t i = 0; i < samples; ++i) {
    const double at = double(i) * 11127.0 / kSoundRate;
    size_t a = size_t(at);
    if (!loop && a + 1 >= source.size()) break;
    a %= source.size();
    const size_t b = (a + 1) % source.size();
    const double frac = at - std::floor(at);
    const double v = (double(source[a]) - 128) * (1 - frac) + (double(source[b]) - 128) * frac;
    out[i] = int16_t(std::clamp(v * 256.0 * gain, -32767.0, 32767.0));
  }
  return out;
}

bool Fail(const std::string& what) {
  std::fprintf(stderr, "mkmovies: %s\n", what.c_str());
  return false;
}

// Both start movies: 480 x 360 at 15 frames a second with sound.
bool Begin(MovieWriter* writer, const std::string& path) {
  MovieFormat format;
  format.width = kMovieWidth;
  format.height = kMovieHeight;
  format.framesPerSecond = kRate;
  format.soundRate = kSoundRate;
  std::string error;
  return writer->Begin(format, path, &error) || Fail(error);
}

// ---------------------------------------------------------------------------------------------
// The logo

bool MakeLogo(const std::string& path) {
  const int32_t frames = kRate * 5;
  MovieWriter writer;
  std::string error;
  if (!Begin(&writer, path)) return false;
  // A field of stars that stays put, from our own generator.
  std::vector<std::pair<int32_t, int32_t>> stars;
  uint32_t seed = 20011;
  for (int i = 0; i < 140; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int32_t x = int32_t((seed >> 8) % kMovieWidth);
    seed = seed * 1103515245u + 12345u;
    stars.push_back({x, int32_t((seed >> 8) % (kMovieHeight * 2 / 3))});
  }
  for (int32_t n = 0; n < frames; ++n) {
    const double t = double(n) / kRate;
    Frame f;
    // Night sky: deep blue above to a dusk glow at the horizon, fading in and out.
    const double fade = Ramp(t, 0.0, 0.6) * (1.0 - Ramp(t, 4.3, 5.0));
    for (int32_t y = 0; y < kMovieHeight; ++y) {
      const double h = double(y) / kMovieHeight;
      const uint32_t sky = Mix(0x050A1Eu, h < 0.72 ? 0x1B2F5Cu : 0x5A3A36u, h < 0.72 ? h / 0.72 : 1.0);
      const uint32_t row = Mix(0x000000u, y > kMovieHeight * 0.72 ? Mix(sky, 0x0B0D12u, (h - 0.72) * 6) : sky, fade);
      std::fill(f.pixels.begin() + ptrdiff_t(y) * kMovieWidth,
                f.pixels.begin() + ptrdiff_t(y + 1) * kMovieWidth, row);
    }
    for (const auto& [x, y] : stars) {
      const double twinkle = 0.6 + 0.4 * std::sin(t * 3 + x);
      f.pixels[size_t(y) * kMovieWidth + size_t(x)] = Mix(f.pixels[size_t(y) * kMovieWidth + size_t(x)], 0xDDE6FFu, fade * twinkle);
    }
    // A light sweeps across as the name comes up.
    const double sweep = (t - 0.8) * 260.0;
    Title(f, 2, 74, true, "VESKA", 120, Mix(0x8FA3BDu, 0xF2F5F8u, Ramp(t, 1.0, 2.0)),
          Ramp(t, 0.8, 1.8) * (1.0 - Ramp(t, 4.3, 5.0)), 10);
    for (int32_t y = 110; y < 210; ++y) {
      for (int32_t x = 0; x < kMovieWidth; ++x) {
        const double d = std::abs(double(x) + 0.5 * double(y) - sweep);
        if (d < 18) {
          uint32_t& p = f.pixels[size_t(y) * kMovieWidth + size_t(x)];
          if ((p & 0xFF) > 0x60) p = Mix(p, 0xFFFFFFu, (1 - d / 18) * 0.6);
        }
      }
    }
    Title(f, 2, 17, true, "S/V-41 CARRIER STRIKE FIGHTER", 214, 0xC9A35Au,
          Ramp(t, 2.0, 2.8) * (1.0 - Ramp(t, 4.3, 5.0)), 2);
    if (!writer.AddFrame(f.pixels, &error)) return Fail(error);
  }
  // A jet passing overhead as the name appears.
  const size_t samples = size_t(kSoundRate) * frames / kRate;
  std::vector<int16_t> roar = FlightSound("afterburner", 1330, 55, true, samples, 0.9);
  std::vector<int16_t> whine = FlightSound("engine", 1330, 150, true, samples, 0.5);
  for (size_t i = 0; i < samples; ++i) {
    const double t = double(i) / kSoundRate;
    const double pass = std::exp(-std::pow((t - 1.6) / 0.7, 2));
    roar[i] = int16_t(std::clamp(double(roar[i]) * pass + double(whine[i]) * pass * 0.6, -32767.0, 32767.0));
  }
  if (!writer.AddSound(roar, &error) || !writer.Finish(&error)) return Fail(error);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The intro

struct FlightPath {
  Vector3 start, end;
};

// From the sea towards Tarsley: the nearest sea cell in one of the four directions, a few cells
// past the shore, to the airbase.
bool FindPath(FlightPath* path) {
  const TheatrePlace* base = nullptr;
  for (const TheatrePlace& p : kTheatrePlaces) {
    if (p.type == PlaceType::Airbase && p.name != nullptr && std::strncmp(p.name, "Tarsley", 7) == 0) {
      base = &p;
    }
  }
  if (base == nullptr) return false;
  const int32_t bx = PlaceWorldX(*base) >> 21, bz = PlaceWorldZ(*base) >> 21;
  const int32_t dirs[4][2] = {{0, -1}, {1, 0}, {-1, 0}, {0, 1}};
  int32_t best = 1 << 30, sx = 0, sz = 0;
  for (const auto& d : dirs) {
    for (int32_t k = 1; k < 40; ++k) {
      const int32_t x = bx + d[0] * k, z = bz + d[1] * k;
      if (x < 1 || z < 1 || x > 254 || z > 254) break;
      if (TerrainCellAt(x, z).cornerRoot < 15 && k < best) {
        best = k;
        sx = bx + d[0] * (k + 3);
        sz = bz + d[1] * (k + 3);
        break;
      }
    }
  }
  if (best == 1 << 30) return false;
  path->start = Vector3{sx * (1 << 21) + (1 << 20), 0, sz * (1 << 21) + (1 << 20)};
  path->end = Vector3{PlaceWorldX(*base), 0, PlaceWorldZ(*base)};
  return true;
}

uint16_t ToAngle(double radians) {
  return uint16_t(int32_t(std::lround(radians / (2 * kPi) * 65536.0)) & 0xFFFF);
}

// The 640 x 480 picture shrunk to the movie's size by averaging (which also smooths its edges).
void Shrink(const std::vector<uint32_t>& big, int32_t w, int32_t h, Frame* f) {
  for (int32_t y = 0; y < kMovieHeight; ++y) {
    const int32_t y0 = y * h / kMovieHeight, y1 = std::max(y0 + 1, (y + 1) * h / kMovieHeight);
    for (int32_t x = 0; x < kMovieWidth; ++x) {
      const int32_t x0 = x * w / kMovieWidth, x1 = std::max(x0 + 1, (x + 1) * w / kMovieWidth);
      uint32_t sum[3] = {0, 0, 0}, count = 0;
      for (int32_t yy = y0; yy < y1; ++yy) {
        for (int32_t xx = x0; xx < x1; ++xx) {
          const uint32_t p = big[size_t(yy) * size_t(w) + size_t(xx)];
          sum[0] += (p >> 16) & 255;
          sum[1] += (p >> 8) & 255;
          sum[2] += p & 255;
          ++count;
        }
      }
      f->pixels[size_t(y) * kMovieWidth + size_t(x)] =
          (sum[0] / count) << 16 | (sum[1] / count) << 8 | (sum[2] / count);
    }
  }
}

bool MakeIntro(const std::string& path) {
  if (!LoadTrigTables(1)) return Fail("the trigonometric tables can't be loaded from the archive");
  uint32_t w = kRenderWidth, h = kRenderHeight;
  if (InitGraphics(w, h, 0, 1) != 1) return Fail("the software renderer can't start");
  if (LoadTerrainMap(0) != 1 || InitFlightPalette() != 1 || LoadWorldScene(kRenderWidth, 256, 12) != 1) {
    return Fail("the theatre can't be loaded");
  }
  if (LoadObjectDatabase("SV41") != 1 || FindModel("SV41") == nullptr) {
    return Fail("the S/V-41 can't be loaded");
  }
  Model* aircraft = FindModel("SV41");
  SetVisibility(16, 14);
  SetSceneDetailMode(1, 2);
  SetNightLights(0);
  Viewport* viewport = CreateViewport(20000, int32_t(gFramePitch), 0, 0, kRenderWidth, kRenderHeight);
  if (viewport == nullptr || AttachViewportToCamera(0, viewport) != 1) return Fail("no viewport");
  SetViewportClearLines(viewport, kRenderHeight);
  FlightPath route;
  if (!FindPath(&route)) return Fail("no coast near Tarsley");
  ResetTimeOfDay(17, 40, 0);  // late afternoon light
  UpdateWorldScene();
  ResetWorldScene();

  const int32_t frames = kRate * 12;
  MovieWriter writer;
  std::string error;
  if (!Begin(&writer, path)) return false;
  View3D* view = gCameraSlots[0].view;
  const double heading = std::atan2(double(route.end.x) - route.start.x, double(route.end.z) - route.start.z);
  const double length = std::hypot(double(route.end.x) - route.start.x, double(route.end.z) - route.start.z);
  // Settle the palette on the first picture before recording.
  for (int32_t n = -8; n < frames; ++n) {
    const double t = double(std::max(n, 0)) / kRate;
    // The aircraft covers the first two thirds of the way in the movie's time.
    const double along = length * 0.66 * (t / 12.0);
    const int32_t ax = route.start.x + int32_t(std::sin(heading) * along);
    const int32_t az = route.start.z + int32_t(std::cos(heading) * along);
    const int32_t ground = std::max(0, GetTerrainHeightUnderPoint(Vector3{ax, 0, az}));
    const int32_t ay = ground + 150000;  // about 1,250 feet over the ground
    const double bank = 0.25 * std::sin(t * 0.5);
    SetModelPosition(aircraft, Vector3{ax, ay, az});
    const Angles3 attitude{ToAngle(bank), ToAngle(0.03), ToAngle(heading)};
    SetModelOrientation(aircraft, &attitude);
    // The camera swings from behind and above round to the front and the side.
    const double around = kPi * (1.0 - t / 12.0 * 1.25) + 0.35;
    const double distance = aircraft->radius * (3.8 - 1.2 * std::sin(t / 12.0 * kPi));
    const double cx = ax + std::sin(heading + around) * distance;
    const double cz = az + std::cos(heading + around) * distance;
    const double cy = ay + distance * (0.35 - 0.25 * t / 12.0);
    const double dx = ax - cx, dy = ay - cy, dz = az - cz;
    SetViewPosition(view, Vector3{int32_t(cx), int32_t(cy), int32_t(cz)});
    SetViewAngles(view, Angles3{0, ToAngle(std::atan2(dy, std::hypot(dx, dz))), ToAngle(std::atan2(dx, dz))});
    UpdateWorldScene();
    RenderSceneSoftware(0);
    DrawModelSoftware(int32_t(distance), view, aircraft);
    ScanPolygonList(viewport, gPolygonCommandBuffer);
    FlushViewport(viewport);
    if (n < 0) continue;
    std::vector<uint32_t> big;
    int cw = 0, ch = 0;
    host::CaptureScreen(&big, &cw, &ch);
    if (cw != kRenderWidth || ch != kRenderHeight) return Fail("the rendered picture has the wrong size");
    Frame f;
    Shrink(big, cw, ch, &f);
    // Fade in from black and out at the end; the titles over the middle.
    const double fade = Ramp(t, 0.0, 1.0) * (1.0 - Ramp(t, 11.2, 12.0));
    for (uint32_t& p : f.pixels) p = Mix(0x000000u, p, fade);
    Title(f, 2, 54, true, "S/V-41 VESKA", 34, 0xF2F5F8u, Ramp(t, 2.0, 3.0) * (1.0 - Ramp(t, 5.5, 6.5)), 4);
    Title(f, 2, 18, true, "CARRIER STRIKE FIGHTER", 98, 0xE8C46Au, Ramp(t, 2.6, 3.6) * (1.0 - Ramp(t, 5.5, 6.5)), 3);
    Title(f, 1, 15, false, "Over the strait, the day's last patrol comes home.", 300, 0xDDE3E8u,
          Ramp(t, 7.5, 8.5) * (1.0 - Ramp(t, 10.6, 11.4)));
    if (!writer.AddFrame(f.pixels, &error)) return Fail(error);
  }
  const size_t samples = size_t(kSoundRate) * frames / kRate;
  std::vector<int16_t> engine = FlightSound("engine", 1330, 140, true, samples, 0.8);
  const std::vector<int16_t> wind = FlightSound("wind", 2000, 700, true, samples, 0.35);
  for (size_t i = 0; i < samples; ++i) {
    const double t = double(i) / kSoundRate;
    const double gain = Ramp(t, 0.0, 1.5) * (1.0 - Ramp(t, 10.5, 12.0));
    engine[i] = int16_t(std::clamp((double(engine[i]) + wind[i]) * gain, -32767.0, 32767.0));
  }
  if (!writer.AddSound(engine, &error) || !writer.Finish(&error)) return Fail(error);
  DestroyViewport(viewport);
  UnloadWorldScene();
  UnloadAllObjectData();
  FreeFlightPalette();
  ShutdownGraphics();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkmovies <game folder> <movie folder>\n");
    return 2;
  }
  const std::string movies = argv[2];
  if (chdir(argv[1]) != 0) return Fail(std::string("no game folder ") + argv[1]) ? 0 : 1;
  if (!host::Init(host::Backend::Headless) || !host::OpenWindow("movies", kRenderWidth, kRenderHeight, false)) {
    return Fail("the host layer can't start") ? 0 : 1;
  }
  if (!OpenArchive("VeskaDemo.Dat")) return Fail("the data archive can't be opened") ? 0 : 1;
  const bool ok = MakeLogo(movies + "/LOGO.AVI") && MakeIntro(movies + "/INTRO.AVI");
  CloseArchive();
  DeleteCachedFonts();
  host::Shutdown();
  if (ok) std::printf("mkmovies: LOGO.AVI and INTRO.AVI\n");
  return ok ? 0 : 1;
}
