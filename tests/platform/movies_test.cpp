#include "platform/movies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/movies.h"
#include "host/sound_channels.h"
#include "movie_writer.h"
#include "platform/draw_port.h"
#include "platform/screen_manager.h"

namespace {

constexpr int kFrames = 30;  // two seconds at 15 frames a second
constexpr int kWidth = 64, kHeight = 48;

// Frame i is one colour whose red is 8 x i, so the frame shown can be told from a pixel.
bool WriteMovie(const std::string& path, bool sound) {
  MovieFormat format;
  format.width = kWidth;
  format.height = kHeight;
  format.keyInterval = 10;
  format.soundRate = sound ? 22050 : 0;
  MovieWriter writer;
  std::string error;
  if (!writer.Begin(format, path, &error)) {
    ADD_FAILURE() << error;
    return false;
  }
  for (int i = 0; i < kFrames; ++i) {
    if (!writer.AddFrame(std::vector<uint32_t>(size_t(kWidth) * kHeight, uint32_t(8 * i) << 16 | 0x4080),
                         &error)) {
      ADD_FAILURE() << error;
      return false;
    }
  }
  if (sound) writer.AddSound(std::vector<int16_t>(22050 * 2, 2000), &error);
  if (!writer.Finish(&error)) {
    ADD_FAILURE() << error;
    return false;
  }
  return true;
}

int FrameShownAt(int32_t x, int32_t y) {
  const host::Surface32 s = host::LockSurface32();
  const uint32_t p = s.pixels[size_t(y) * size_t(s.pitch) + size_t(x)];
  host::UnlockSurface32(false);
  return int(std::lround(((p >> 16) & 255) / 8.0));
}

class MoviesTest : public fixtures::HeadlessShellTest {
 protected:
  void SetUp() override {
    fixtures::HeadlessShellTest::SetUp();
    UpdateShellPorts();
    SetDrawPort(&gCentredPort);
    ASSERT_TRUE(folder_.MakeFolders("MOVIES"));
    ASSERT_TRUE(WriteMovie(folder_.path() + "/MOVIES/CLIP.AVI", true));
    host::headless::SetClock(1000);
  }
  void TearDown() override {
    CloseMovie();
    DeleteBackBuffer();
    fixtures::HeadlessShellTest::TearDown();
  }
  static void At(uint64_t ms) { host::headless::SetClock(ms); }
  fixtures::TempFolder folder_;
};

TEST_F(MoviesTest, TheMediaFolderIsTriedAfterTheProgramsOwn) {
  EXPECT_FALSE(OpenMovie("CDROM:MOVIES:LOGO"));
  ASSERT_TRUE(folder_.MakeFolders("CDROM/MOVIES"));
  ASSERT_TRUE(WriteMovie(folder_.path() + "/CDROM/MOVIES/LOGO.AVI", false));
  EXPECT_TRUE(OpenMovie("CDROM:MOVIES:LOGO"));
  EXPECT_FALSE(IsMovieVisible());
  // A copy in the program's folder wins: it has sound, the media folder's has none.
  ASSERT_TRUE(WriteMovie(folder_.path() + "/MOVIES/LOGO.AVI", true));
  ASSERT_TRUE(OpenMovie("CDROM:MOVIES:LOGO"));
  PlayMovie(false);
  EXPECT_TRUE(host::IsChannelPlaying(host::SoundChannel::Movie));
  CloseMovie();
  // Without the prefix exactly name + ".AVI" is tried.
  EXPECT_TRUE(OpenMovie("MOVIES/CLIP"));
  EXPECT_FALSE(OpenMovie("CLIP"));
  EXPECT_FALSE(IsMovieOpen());
  // A damaged file is refused.
  ASSERT_TRUE(folder_.WriteFile("MOVIES/BAD.AVI", "RIFF\x10\0\0\0AVI LIST garbage"));
  EXPECT_FALSE(OpenMovie("TALVOR:MOVIES:BAD"));
  // With nothing open, start and end are both true and everything else is quiet.
  EXPECT_TRUE(IsMovieAtStart());
  EXPECT_TRUE(IsMovieAtEnd());
  EXPECT_FALSE(IsMoviePlaying());
  EXPECT_EQ(GetMovieElapsed().seconds, 0);
  PlayMovie(true);
}

TEST_F(MoviesTest, ThePositionFollowsTheClock) {
  ASSERT_TRUE(OpenMovie("TALVOR:MOVIES:CLIP"));
  EXPECT_EQ(GetMovieFrameCount(), kFrames);
  EXPECT_TRUE(IsMovieAtStart());
  EXPECT_EQ(GetMovieSpeed(), kNormalMovieSpeed);
  PlayMovie(false);
  EXPECT_TRUE(IsMovieVisible());
  At(1000 + 400);
  EXPECT_EQ(GetMoviePositionFrames(), 6);
  At(1000 + 1000);
  EXPECT_EQ(GetMoviePositionFrames(), 15);
  EXPECT_EQ(GetMovieElapsed().seconds, 1);
  EXPECT_TRUE(IsMoviePlaying());
  // Paused, the clock moves on without it; played again it resumes where it stood.
  PauseMovie();
  EXPECT_TRUE(IsMoviePaused());
  EXPECT_FALSE(host::IsChannelPlaying(host::SoundChannel::Movie));
  At(5000);
  EXPECT_EQ(GetMoviePositionFrames(), 15);
  PlayMovie(false);
  EXPECT_FALSE(IsMoviePaused());
  At(5000 + 200);
  EXPECT_EQ(GetMoviePositionFrames(), 18);
  // Played through: stopped at the end, and nothing more to play.
  At(9000);
  EXPECT_FALSE(IsMoviePlaying());
  EXPECT_TRUE(IsMovieAtEnd());
  EXPECT_EQ(GetMoviePositionFrames(), kFrames);
  FastForwardMovie();
  EXPECT_FALSE(IsMoviePlaying());
  // Backwards from the end at twice the speed: 30 frames a second.
  FastBackwardMovie();
  At(9000 + 500);
  EXPECT_EQ(GetMoviePositionFrames(), 15);
  EXPECT_FALSE(host::IsChannelPlaying(host::SoundChannel::Movie));  // no sound backwards
  At(12000);
  EXPECT_TRUE(IsMovieAtStart());
  EXPECT_FALSE(IsMoviePlaying());
  PlayMovieBackward();  // at the start: nothing
  EXPECT_FALSE(IsMoviePlaying());
  // Slow forward: half the speed.
  SlowForwardMovie();
  At(12000 + 1000);
  EXPECT_EQ(GetMoviePositionFrames(), 7);
  EXPECT_EQ(GetMovieSpeed(), kNormalMovieSpeed / 2);
  // A repeating play wraps at the end.
  RewindMovie();
  PlayMovie(true);
  At(13000 + 2400);
  EXPECT_EQ(GetMoviePositionFrames(), 6);
  EXPECT_TRUE(IsMoviePlaying());
}

TEST_F(MoviesTest, TheSoundFollowsAForwardPlay) {
  ASSERT_TRUE(OpenMovie("TALVOR:MOVIES:CLIP"));
  PlayMovie(false);
  EXPECT_TRUE(host::IsChannelPlaying(host::SoundChannel::Movie));
  At(1000 + 500);
  EXPECT_NEAR(double(host::ChannelPosition(host::SoundChannel::Movie)), 22050 / 2, 30);
  MuteMovie();
  EXPECT_EQ(host::ChannelVolume(host::SoundChannel::Movie), 0);
  gMovieVolume = 600;
  ApplyMovieVolume();
  EXPECT_EQ(host::ChannelVolume(host::SoundChannel::Movie), 600);
  StopMovie();
  EXPECT_FALSE(host::IsChannelPlaying(host::SoundChannel::Movie));
  CloseMovie();
  EXPECT_FALSE(host::IsChannelPlaying(host::SoundChannel::Movie));
}

TEST_F(MoviesTest, TheWindowShowsTheFrameOfThePositionAndTheRepaintLeavesIt) {
  ASSERT_TRUE(OpenMovie("TALVOR:MOVIES:CLIP"));
  MoveMovie(100, 50);
  const DrawRect r = GetMovieRect();
  EXPECT_EQ(r.left, gCentredPort.originX + 100);
  EXPECT_EQ(r.right - r.left, kWidth);
  // Cued: frame 1 stands still, paused.
  CueMovie();
  EXPECT_TRUE(IsMoviePaused());
  EXPECT_TRUE(IsMovieVisible());
  EXPECT_EQ(FrameShownAt(r.left + 10, r.top + 10), 1);
  PlayMovie(false);
  At(1000 + 1000);
  ServiceMovie();
  EXPECT_EQ(FrameShownAt(r.left + 10, r.top + 10), 16);
  // A repaint through the back buffer draws every screen but leaves the movie's rectangle.
  gScreens[5] = new fixtures::WhiteScreen;
  CreateBackBuffer();
  RepaintFromBackBuffer(nullptr);
  EXPECT_EQ(FrameShownAt(r.left + 10, r.top + 10), 16);
  const host::Surface32 s = host::LockSurface32();
  EXPECT_EQ(s.pixels[size_t(r.top - 1) * s.pitch + r.left], 0xFFFFFFu);
  EXPECT_EQ(s.pixels[size_t(r.top) * s.pitch + r.right], 0xFFFFFFu);
  host::UnlockSurface32(false);
  // Hidden, the window's place is repainted.
  HideMovie();
  EXPECT_FALSE(GetMovieExcludeRegion(nullptr));
  const host::Surface32 after = host::LockSurface32();
  EXPECT_EQ(after.pixels[size_t(r.top + 10) * after.pitch + r.left + 10], 0xFFFFFFu);
  host::UnlockSurface32(false);
  delete gScreens[5];
  gScreens[5] = nullptr;
}

TEST(MovieDecoder, DecodesEveryFrameForwardsAndBackwards) {
  fixtures::TempFolder folder;
  ASSERT_TRUE(WriteMovie(folder.path() + "/clip.avi", false));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(host::Init(host::Backend::Headless));
  ASSERT_TRUE(host::ReadWholeFile("clip.avi", &bytes));
  host::MovieInfo info;
  std::string error;
  const int movie = host::OpenMovieData(bytes, &info, &error);
  ASSERT_NE(movie, 0) << error;
  EXPECT_EQ(info.frameCount, kFrames);
  EXPECT_EQ(info.frameDurationDen / info.frameDurationNum, 15);
  std::vector<uint32_t> pixels;
  for (int i = kFrames - 1; i >= 0; --i) {
    ASSERT_TRUE(host::DecodeMovieFrame(movie, i, &pixels));
    EXPECT_NEAR(double((pixels[100] >> 16) & 255), 8.0 * i, 4.0) << i;
  }
  // Backwards costs about one decode a frame: each key frame's group is decoded once.
  EXPECT_LE(host::MovieFramesDecoded(movie), 2 * kFrames);
  EXPECT_FALSE(host::DecodeMovieFrame(movie, kFrames, &pixels));
  host::CloseMovieData(movie);
  // Every cut of the file is refused or read without a fault.
  for (size_t n : {size_t(0), size_t(12), size_t(200), bytes.size() / 2}) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + ptrdiff_t(n));
    const int m = host::OpenMovieData(cut, &info, &error);
    if (m != 0) {
      for (int i = 0; i < info.frameCount; ++i) host::DecodeMovieFrame(m, i, &pixels);
      host::CloseMovieData(m);
    }
  }
  host::Shutdown();
}

}  // namespace
