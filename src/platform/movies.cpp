/*
 * Plays one movie by working out its position from the clock whenever someone asks, with no timer
 * of its own. The play, stop and pause calls go through Reanchor, which fixes the position reached
 * so far, sets the new mode, direction and speed, and starts or stops the sound to match.
 * DrawFrame turns the position into a frame, decodes it and writes it to the window, so the
 * picture moves only as often as ServiceMovie is called. The open movie lives in gMovie, with
 * gPaused and gReversed beside it, and OpenMovie and CloseMovie reset all three together.
 */
#include "platform/movies.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/movies.h"
#include "host/sound_channels.h"
#include "platform/app_frame.h"
#include "platform/mac_paths.h"

int32_t gMovieVolume = 1000;

namespace {

// 268,435,456 bytes; the limit matters because the whole file is held in memory.
constexpr size_t kMaxMovieFileBytes = size_t(256) << 20;

// Stopped and Paused both stand at the anchor; ResumeMovie goes by gPaused, not by this mode.
enum class Mode : uint8_t { Stopped, Playing, Paused };

// The one open movie. Its position is kept in thousandths of a frame and moves with the clock
// from the moment of the last change (the anchor).
struct MovieRecord {
  // The record doesn't release this handle itself: CloseMovie must give it to host::CloseMovieData
  // before the record is destroyed.
  int decoder = 0;
  host::MovieInfo info;
  uint8_t visible = 0;
  uint32_t normalSpeed = kNormalMovieSpeed;
  // Null when the movie has no sound track or it can't be decoded; the picture plays all the same.
  host::SampleRun sound;
  uint16_t volume = 1000;  // what the sound plays at (muting sets 0)

  Mode mode = Mode::Stopped;
  int32_t direction = 1;
  uint32_t speed = kNormalMovieSpeed;
  bool repeat = false;
  int64_t anchorMilli = 0;  // position at the anchor
  uint64_t anchorMs = 0;

  DrawRect rect{0, 0, 0, 0};
  std::vector<uint32_t> pixels;
  // -1 equals no frame number, so the first draw has to decode.
  int32_t shownFrame = -1;
};

std::unique_ptr<MovieRecord> gMovie;
bool gPaused = false;
bool gReversed = false;
// Outlives the movie, so that GetMovieRect still answers after CloseMovie.
DrawRect gLastRect{0, 0, 0, 0};

int64_t EndMilli(const MovieRecord& m) { return int64_t(m.info.frameCount) * 1000; }

// The position now, with the end of a play taken into account.
int64_t PositionMilli(MovieRecord& m) {
  if (m.mode != Mode::Playing) return m.anchorMilli;
  const uint64_t now = host::Milliseconds();
  // A clock reading before the anchor counts as no time passed, since the unsigned difference
  // would wrap to a huge value.
  const uint64_t elapsed = now > m.anchorMs ? now - m.anchorMs : 0;
  // A frame lasts frameDurationNum / frameDurationDen seconds. With 1/15, 2000 ms at speed 1000
  // give 2000 * 15 * 1000 / (1 * 1000) = 30000, which is 30 frames; at speed 500 it is 15.
  const int64_t moved = int64_t(elapsed) * int64_t(m.info.frameDurationDen) * int64_t(m.speed) /
                        (int64_t(m.info.frameDurationNum) * 1000);
  int64_t position = m.anchorMilli + m.direction * moved;
  const int64_t end = EndMilli(m);
  if (m.direction > 0 && position >= end) {
    if (m.repeat && end > 0) {
      // With 250 frames the end is 250000, so 251500 becomes 1500. The anchor stays put and later
      // calls wrap again from it; the test for end > 0 avoids a division by zero.
      position %= end;
    } else {
      // The end is stored as the new anchor and the mode set to Stopped, so asking for the
      // position is also what ends a play. Code that tests the mode must call this function first.
      position = end;
      m.mode = Mode::Stopped;
      m.anchorMilli = end;
    }
  } else if (m.direction < 0 && position <= 0) {
    position = 0;
    m.mode = Mode::Stopped;
    m.anchorMilli = 0;
  }
  return position;
}

// Rounds down, and gives the frame count itself at the end, one more than the last frame's index.
int32_t PositionFrames(MovieRecord& m) { return int32_t(PositionMilli(m) / 1000); }

void StopSound() { host::StopChannel(host::SoundChannel::Movie); }

// The sound plays along a forward play at the normal speed, from where the picture stands.
void SyncSound(MovieRecord& m) {
  if (m.sound == nullptr || m.mode != Mode::Playing || m.direction < 0 ||
      m.speed != m.normalSpeed) {
    StopSound();
    return;
  }
  const int64_t milli = PositionMilli(m);
  // The same time expressed in samples: 30000 at 1/15 second a frame is 2 seconds, so at a rate of
  // 22050 the sound starts at sample 44100.
  const uint64_t sample = uint64_t(milli) * m.info.frameDurationNum * m.info.audioRate /
                          (uint64_t(m.info.frameDurationDen) * 1000);
  host::PlayChannel(host::SoundChannel::Movie, m.sound, m.info.audioRate, sample, m.volume);
}

// Changes the mode, direction or speed from the position reached now.
void Reanchor(MovieRecord& m, Mode mode, int32_t direction, uint32_t speed) {
  // The position must be read while the old mode, direction and speed still hold; with the new
  // speed set first, the time already played would be counted at that speed. SyncSound comes last
  // because it reads the new values.
  m.anchorMilli = PositionMilli(m);
  m.anchorMs = host::Milliseconds();
  m.mode = mode;
  m.direction = direction;
  m.speed = speed;
  SyncSound(m);
}

void DrawFrame(MovieRecord& m, bool force) {
  if (!m.visible) return;
  // A movie of 250 frames stands at 250 once played through, and the clamp shows frame 249 there.
  const int32_t frame = std::clamp(PositionFrames(m), 0, m.info.frameCount - 1);
  if (frame != m.shownFrame || m.pixels.empty()) {
    // A failed decode leaves shownFrame unchanged, so the next call tries the frame again.
    if (!host::DecodeMovieFrame(m.decoder, frame, &m.pixels)) return;
    m.shownFrame = frame;
    force = true;
  }
  if (!force) return;
  DrawContext window(true);
  const DrawTarget& t = window.Target();
  if (t.pixels32 == nullptr) return;
  const int32_t w = m.info.width, h = m.info.height;
  for (int32_t y = 0; y < h; ++y) {
    // Pixels outside the target are skipped one by one, so the window may hang over any edge, even
    // with a negative left or top.
    const int32_t sy = m.rect.top + y;
    if (sy < 0 || sy >= t.height) continue;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = m.rect.left + x;
      if (sx < 0 || sx >= t.width) continue;
      t.pixels32[size_t(sy) * size_t(t.pitch) + size_t(sx)] = m.pixels[size_t(y) * size_t(w) + x];
    }
  }
  window.NoteChanged();
}

// What the window covered is drawn again once it goes.
void RepaintUnder(const DrawRect& r) {
  // While visible is 0, GetMovieExcludeRegion reports no rectangle, so the repaint can reach the
  // area the movie covered. The flag is put back afterwards.
  const uint8_t visible = gMovie != nullptr ? gMovie->visible : 0;
  if (gMovie != nullptr) gMovie->visible = 0;
  RepaintFromBackBuffer(&r);
  if (gMovie != nullptr) gMovie->visible = visible;
}

void SetRect(MovieRecord& m, int32_t left, int32_t top) {
  m.rect = DrawRect{left, top, left + m.info.width, top + m.info.height};
  gLastRect = m.rect;
}

// Needs an open movie; the callers check. The old rectangle is saved before SetRect replaces it,
// and the frame is drawn after the repaint, which could otherwise paint over it where the two
// places overlap.
void Relocate(int32_t left, int32_t top) {
  MovieRecord& m = *gMovie;
  const DrawRect old = m.rect;
  SetRect(m, left, top);
  if (m.visible) {
    RepaintUnder(old);
    DrawFrame(m, true);
  }
}

bool ReadMovieFile(const char* macPath, std::vector<uint8_t>* bytes) {
  char path[1024];
  if (!TranslateMacPath(path, sizeof path, macPath)) return false;
  std::FILE* file = OpenGameFile(path);
  if (file == nullptr) return false;
  uint8_t chunk[65536];
  size_t got;
  bool ok = true;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    // Tested before the chunk is added, so the buffer never grows past the limit.
    if (bytes->size() + got > kMaxMovieFileBytes) {
      ok = false;
      break;
    }
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  std::fclose(file);
  return ok;
}

}  // namespace

bool OpenMovie(const char* name) {
  // Closing comes first, so a failed open leaves no movie open, not even the previous one.
  CloseMovie();
  if (name == nullptr) return false;
  std::string formed = std::string(name) + ".AVI";
  std::string chosen;
  static const char kMedia[] = "CDROM:";
  // "CDROM:MOVIES:LOGO" is looked for as "TALVOR:MOVIES:LOGO.AVI" first, and as
  // "CDROM:MOVIES:LOGO.AVI" only when that doesn't exist.
  if (formed.compare(0, sizeof kMedia - 1, kMedia) == 0) {
    // A copy in the program's own folder is preferred to the media folder.
    const std::string local = "TALVOR:" + formed.substr(sizeof kMedia - 1);
    if (FileExists(local.c_str())) chosen = local;
  }
  if (chosen.empty()) {
    if (!FileExists(formed.c_str())) return false;
    chosen = formed;
  }
  std::vector<uint8_t> bytes;
  if (!ReadMovieFile(chosen.c_str(), &bytes)) {
    std::fprintf(stderr, "veska: the movie %s can't be read\n", chosen.c_str());
    return false;
  }
  auto movie = std::make_unique<MovieRecord>();
  std::string error;
  movie->decoder = host::OpenMovieData(std::move(bytes), &movie->info, &error);
  if (movie->decoder == 0) {
    std::fprintf(stderr, "veska: the movie %s can't be played (%s)\n", chosen.c_str(),
                 error.c_str());
    return false;
  }
  if (movie->info.hasAudio) {
    auto samples = std::make_shared<std::vector<int16_t>>();
    if (host::DecodeMovieAudio(movie->decoder, samples.get()) && !samples->empty()) {
      movie->sound = std::move(samples);
    }
  }
  movie->visible = 0;
  movie->normalSpeed = kNormalMovieSpeed;
  movie->speed = kNormalMovieSpeed;
  movie->anchorMs = host::Milliseconds();
  SetRect(*movie, 0, 0);
  // The record becomes the open movie only here, after each step that can fail.
  gMovie = std::move(movie);
  gPaused = false;
  gReversed = false;
  gMovieVolume = 1000;
  return true;
}

void CloseMovie() {
  if (gMovie == nullptr) return;
  StopSound();
  // Visibility and rectangle are copied because the record is gone by the time of the repaint. The
  // repaint waits for the reset so that no movie rectangle is excluded from it.
  const bool wasVisible = gMovie->visible != 0;
  const DrawRect r = gMovie->rect;
  host::CloseMovieData(gMovie->decoder);
  gMovie.reset();
  gPaused = false;
  gReversed = false;
  if (wasVisible) RepaintFromBackBuffer(&r);
}

bool IsMovieOpen() { return gMovie != nullptr; }
bool IsMovieVisible() { return gMovie != nullptr && gMovie->visible != 0; }

bool IsMoviePlaying() {
  if (gMovie == nullptr) return false;
  // Called for its side effect: a play that has run out since the last call turns to Stopped here.
  PositionMilli(*gMovie);
  return gMovie->mode == Mode::Playing;
}

bool IsMoviePaused() { return gMovie != nullptr && gPaused; }

bool IsMovieAtStart() { return gMovie == nullptr || PositionMilli(*gMovie) <= 0; }

bool IsMovieAtEnd() {
  return gMovie == nullptr || PositionMilli(*gMovie) >= EndMilli(*gMovie);
}

void MoveMovie(int32_t x, int32_t y) {
  if (gMovie == nullptr) return;
  // The port's origin turns port coordinates into screen ones: (10, 20) with an origin of (100,
  // 50) puts the window at (110, 70).
  const PortPoint o = GetPortOrigin(gCurrentPort);
  Relocate(x + o.x, y + o.y);
}

void CentreMovie() {
  if (gMovie == nullptr) return;
  int32_t w = 0, h = 0;
  GetScreenSize(&w, &h);
  // A 320 x 240 movie on a 640 x 480 screen goes to (160, 120); one 800 wide gets a left of -80
  // and loses both sides equally.
  Relocate((w - gMovie->info.width) / 2, (h - gMovie->info.height) / 2);
}

void ShowMovie() {
  if (gMovie == nullptr || gMovie->visible) return;
  // Set before the draw, since DrawFrame returns at once for a hidden window.
  gMovie->visible = 1;
  DrawFrame(*gMovie, true);
}

// Hides the picture only: the position keeps moving and the sound isn't stopped.
void HideMovie() {
  if (gMovie == nullptr || !gMovie->visible) return;
  gMovie->visible = 0;
  RepaintFromBackBuffer(&gMovie->rect);
}

bool PlayMovie(bool repeat) {
  if (gMovie == nullptr) return false;
  // Counts as success though nothing starts; to play again from the start, call RewindMovie first.
  if (IsMovieAtEnd()) return true;
  MovieRecord& m = *gMovie;
  ShowMovie();
  if (gPaused) ResumeMovie();
  // Brings the mode up to date before it is tested, as the play may have run out in the meantime.
  PositionMilli(m);
  // A forward play already running keeps its earlier repeat setting; the argument is ignored.
  if (m.mode == Mode::Playing && m.direction > 0) {
    Reanchor(m, Mode::Playing, 1, m.normalSpeed);
    return true;
  }
  m.repeat = repeat;
  Reanchor(m, Mode::Playing, 1, m.normalSpeed);
  gReversed = false;
  return true;
}

namespace {

// The backward plays: at the start nothing; else shown, at `speed`, and playing in reverse
// unless already reversed.
void PlayBackwardAt(uint32_t speed) {
  if (gMovie == nullptr || IsMovieAtStart()) return;
  MovieRecord& m = *gMovie;
  ShowMovie();
  if (gReversed) {
    // Only the speed changes, so a paused backward play stays paused.
    Reanchor(m, m.mode, m.direction, speed);
    return;
  }
  m.repeat = false;
  Reanchor(m, Mode::Playing, -1, speed);
  gPaused = false;
  gReversed = true;
}

// The forward plays at another speed: at the end nothing; a forward play keeps running.
void PlayForwardAt(uint32_t speed) {
  if (gMovie == nullptr || IsMovieAtEnd()) return;
  MovieRecord& m = *gMovie;
  ShowMovie();
  // Resuming restores the old direction; if that was backward, the code further down turns it
  // forward.
  if (gPaused) ResumeMovie();
  PositionMilli(m);
  if (m.mode == Mode::Playing && m.direction > 0) {
    Reanchor(m, Mode::Playing, 1, speed);
    return;
  }
  m.repeat = false;
  Reanchor(m, Mode::Playing, 1, speed);
  gReversed = false;
}

}  // namespace

void PlayMovieBackward() {
  if (gMovie != nullptr) PlayBackwardAt(gMovie->normalSpeed);
}
void FastForwardMovie() {
  // Twice the normal speed, 2000; the slow plays halve it to 500. SyncSound keeps all of these
  // silent.
  if (gMovie != nullptr) PlayForwardAt(gMovie->normalSpeed * 2);
}
void FastBackwardMovie() {
  if (gMovie != nullptr) PlayBackwardAt(gMovie->normalSpeed * 2);
}
void SlowForwardMovie() {
  if (gMovie != nullptr) PlayForwardAt(gMovie->normalSpeed / 2);
}
void SlowBackwardMovie() {
  if (gMovie != nullptr) PlayBackwardAt(gMovie->normalSpeed / 2);
}

// The position is kept, so a later PlayMovie goes on from here, and the window stays shown.
void StopMovie() {
  if (gMovie == nullptr) return;
  Reanchor(*gMovie, Mode::Stopped, gMovie->direction, gMovie->speed);
  gPaused = false;
  gReversed = false;
}

void PauseMovie() {
  if (gMovie == nullptr || gPaused) return;
  // Direction and speed are kept for ResumeMovie, so a paused backward play resumes backward.
  Reanchor(*gMovie, Mode::Paused, gMovie->direction, gMovie->speed);
  gPaused = true;
}

void ResumeMovie() {
  if (gMovie == nullptr || !gPaused) return;
  gPaused = false;
  Reanchor(*gMovie, Mode::Playing, gMovie->direction, gMovie->speed);
}

void CueMovie() {
  if (gMovie == nullptr) return;
  MovieRecord& m = *gMovie;
  // 1000 is the start of frame 1. A one-frame movie ends there too, and DrawFrame then shows frame
  // 0.
  m.anchorMilli = std::min<int64_t>(1000, EndMilli(m));
  m.anchorMs = host::Milliseconds();
  m.mode = Mode::Paused;
  m.direction = 1;
  StopSound();
  gPaused = true;
  gReversed = false;
  m.visible = 1;
  DrawFrame(m, true);
}

void RewindMovie() {
  if (gMovie == nullptr) return;
  MovieRecord& m = *gMovie;
  m.anchorMilli = 0;
  m.anchorMs = host::Milliseconds();
  m.mode = Mode::Stopped;
  StopSound();
  gPaused = false;
  // Not forced: nothing is painted when frame 0 is already showing, and a hidden window stays
  // hidden.
  DrawFrame(m, false);
}

void ApplyMovieVolume() {
  if (gMovie == nullptr || gMovieVolume < 0) return;
  // Kept in the record as well, because SyncSound passes it on whenever the sound restarts. A
  // stored 1200 plays at 1000.
  gMovie->volume = uint16_t(std::clamp<int32_t>(gMovieVolume, 0, 1000));
  host::SetChannelVolume(host::SoundChannel::Movie, gMovie->volume);
}

void MuteMovie() {
  if (gMovie == nullptr) return;
  // gMovieVolume isn't touched, so ApplyMovieVolume brings the old volume back.
  gMovie->volume = 0;
  host::SetChannelVolume(host::SoundChannel::Movie, 0);
}

uint32_t GetMovieSpeed() { return gMovie != nullptr ? gMovie->speed : 0; }

void SetMovieSpeed(uint32_t speed) {
  if (gMovie == nullptr) return;
  // A speed of 0 becomes 1, so standing still takes PauseMovie or StopMovie. Leaving the normal
  // speed silences the sound; returning to it restarts the sound at the matching sample.
  Reanchor(*gMovie, gMovie->mode, gMovie->direction, std::clamp<uint32_t>(speed, 1, 100000));
}

MovieElapsed GetMovieElapsed() {
  if (gMovie == nullptr) return MovieElapsed{0, 0, 0};
  const MovieRecord& m = *gMovie;
  // Frame 1500 at 1/15 second a frame is 1500000 / 15 = 100000 ms, returned as 1 minute 40
  // seconds.
  const int64_t ms = PositionMilli(*gMovie) * m.info.frameDurationNum / m.info.frameDurationDen;
  const int64_t seconds = ms / 1000;
  return MovieElapsed{int32_t(seconds / 60), int32_t(seconds % 60), 0};
}

bool GetMovieExcludeRegion(DrawRect* rect) {
  if (gMovie == nullptr || !gMovie->visible) return false;
  if (rect != nullptr) *rect = gMovie->rect;
  return true;
}

void ShiftMovieWindow(int32_t dx, int32_t dy) {
  if (gMovie == nullptr) return;
  SetRect(*gMovie, gMovie->rect.left + dx, gMovie->rect.top + dy);
}

void ServiceMovie() {
  if (gMovie == nullptr) return;
  DrawFrame(*gMovie, false);
}

void RedrawMovieFrame() {
  if (gMovie != nullptr) DrawFrame(*gMovie, true);
}

int32_t GetMoviePositionFrames() { return gMovie != nullptr ? PositionFrames(*gMovie) : 0; }
int32_t GetMovieFrameCount() { return gMovie != nullptr ? gMovie->info.frameCount : 0; }
DrawRect GetMovieRect() { return gMovie != nullptr ? gMovie->rect : gLastRect; }
