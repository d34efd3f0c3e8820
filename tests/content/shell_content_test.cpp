// The shell's content the build made in the game folder: every picture, palette, cursor and
// menu sound reads back whole, the strings file names the default pilot and the ranks, and the
// start movies are what the player sees first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "host/host.h"
#include "host/movies.h"
#include "platform/dib_picture.h"
#include "platform/draw_port.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "platform/wave_file.h"

namespace {

// Runs each test from inside the built game folder with the headless host up, so the relative
// paths and resource ids in the tests resolve against the build's own output. SetUp and TearDown
// bracket every test, and the working directory is put back afterwards because it belongs to the
// whole process.
class ShellContent : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Saved before the directory changes, since TearDown runs even when a later assertion here
    // fails and needs somewhere to return to.
    previous_ = cwd;
    ASSERT_EQ(chdir(fixtures::GameFolder().c_str()), 0);
    ASSERT_TRUE(host::Init(host::Backend::Headless));
  }
  void TearDown() override {
    host::Shutdown();
    EXPECT_EQ(chdir(previous_.c_str()), 0);
  }
  // Uses EXPECT because a gtest ASSERT can't return from a function with a result; after a failed
  // listing the caller still gets the vector, so callers that loop over it need their own check on
  // the count.
  static std::vector<host::FolderEntry> List(const std::string& folder) {
    std::vector<host::FolderEntry> entries;
    EXPECT_TRUE(host::ListFolder(folder, &entries)) << folder;
    return entries;
  }
  std::string previous_;
};

TEST_F(ShellContent, EveryResourceReadsBackWhole) {
  std::string error;
  int pictures = 0;
  for (const auto& e : List("Resources/BITMAP")) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(host::ReadWholeFile("Resources/BITMAP/" + e.name, &bytes));
    DibPicture p;
    EXPECT_TRUE(DecodeDib(bytes.data(), bytes.size(), &p, &error)) << e.name << ": " << error;
    EXPECT_EQ(p.bitCount, 8) << e.name;
    ++pictures;
  }
  // Also catches an empty folder, for which the loop above would pass without checking anything.
  EXPECT_GE(pictures, 29);  // the common plate and the movie player's buttons and digits
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(host::LoadResource("PALETTE", 1018, &bytes));
  ShellPalette palette;
  EXPECT_TRUE(DecodeRiffPalette(bytes.data(), bytes.size(), &palette, &error)) << error;
  for (uint32_t id : {32512u, 32513u, 32514u, 32515u}) {
    ASSERT_TRUE(host::LoadResource("CURSOR", id, &bytes)) << id;
    CursorPicture c;
    EXPECT_TRUE(DecodeCursorFile(bytes.data(), bytes.size(), &c, &error)) << id << ": " << error;
  }
  for (uint32_t id : {455u, 456u, 1015u, 1029u}) {
    ASSERT_TRUE(host::LoadResource("WAVE", id, &bytes)) << id;
    WaveSound w;
    ASSERT_TRUE(DecodeWave(bytes.data(), bytes.size(), &w, &error)) << id << ": " << error;
    EXPECT_GT(w.samples.size(), w.rate / 20) << id;  // at least a twentieth of a second
  }
}

TEST_F(ShellContent, TheStringsNameTheDefaultPilotAndTheRanks) {
  // Settings are global to the process, so they are reset first to make the names below the
  // defaults.
  ResetSettings();
  EXPECT_STREQ(gSettings.pilot.name, "New Pilot");
  EXPECT_STREQ(gSettings.pilot.callsign, "Rookie");
  char rank[32] = "";
  GetStringLine(1, rank, sizeof rank);
  EXPECT_STREQ(rank, "Ens");
  GetStringLine(42, rank, sizeof rank);
  EXPECT_STREQ(rank, "Air-to-Air");
}

TEST_F(ShellContent, TheStartMoviesHaveTheirPicturesAndSound) {
  struct Movie {
    const char* path;
    int32_t seconds;
  };
  for (const Movie& m : {Movie{"MOVIES/LOGO.AVI", 5}, Movie{"MOVIES/INTRO.AVI", 12}}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(host::ReadWholeFile(m.path, &bytes)) << m.path;
    host::MovieInfo info;
    std::string error;
    const int movie = host::OpenMovieData(bytes, &info, &error);
    ASSERT_NE(movie, 0) << m.path << ": " << error;
    // At 15 frames a second the movies hold 5 * 15 = 75 and 12 * 15 = 180 frames.
    EXPECT_EQ(info.frameCount, m.seconds * 15) << m.path;
    EXPECT_EQ(info.width, 480);
    EXPECT_TRUE(info.hasAudio) << m.path;
    std::vector<int16_t> sound;
    ASSERT_TRUE(host::DecodeMovieAudio(movie, &sound));
    // Dividing by the rate alone gives seconds only while the decoder yields one value per sample
    // time.
    EXPECT_NEAR(double(sound.size()) / info.audioRate, m.seconds, 0.2) << m.path;
    // The middle of each movie is a picture, not a black screen.
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(host::DecodeMovieFrame(movie, info.frameCount / 2, &pixels));
    int64_t lit = 0;
    // Addition binds tighter than the comparison, so each pixel adds 0 or 1: channels 30, 30, 30
    // sum to 90 and don't count, 31, 30, 30 do. The top byte is ignored.
    for (uint32_t p : pixels) lit += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) > 90;
    EXPECT_GT(lit, int64_t(pixels.size()) / 5) << m.path;
    host::CloseMovieData(movie);
  }
}

}  // namespace
