// The lesson clips the build filmed: every topic of the six lessons has exactly one clip, in the
// movie player ("A") or in place on the whiteboard ("B"), and each file opens in the game's own
// movie reader with its kind's size, the length its source gives and pictures that are not
// blank.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "host/movies.h"
#include "lesson_clips.h"
#include "shell/training.h"

namespace {

std::string ClipSources() {
  std::string here = __FILE__;
  here = here.substr(0, here.rfind('/'));
  return here + "/../../data/shell/clips";
}

// Which topics play where: the close-ups of one display or of the HUD stand in place on the
// whiteboard; the flown demonstrations fill the movie player.
const char* const kClips[] = {
    "A101", "A102", "A103", "A104", "A105", "A106", "A107", "B108", "B109", "A110", "A111",
    "A201", "B202", "A203", "A204", "A205",
    "A301", "A302", "A303", "A304", "A305", "B306", "A307", "A308", "A309", "A310",
    "A401", "B402", "A403", "B404", "B405", "A406", "A407", "B408", "B409", "A410", "B411",
    "B412", "A413",
    "B501", "B502", "B503", "A504", "A505", "A506", "A507", "A508", "A509", "A510", "A511",
    "A512", "A513",
    "A601", "A602", "A603", "A604", "B605", "A606", "A607", "A608", "A609", "A610", "A611"};

TEST(LessonClips, EveryTopicHasOneClipThatOpensWithItsSizeAndLength) {
  std::vector<ClipFlight> flights;
  std::vector<std::string> files;
  std::string error;
  ASSERT_TRUE(ReadClipFolder(ClipSources(), &flights, &files, &error)) << error;
  std::map<std::string, LessonClip> byName;
  std::map<int32_t, std::string> byTopic;
  for (const ClipFlight& f : flights) {
    for (const LessonClip& c : f.clips) {
      EXPECT_TRUE(byName.emplace(c.name, c).second) << c.name << " is filmed twice";
      // An "A" clip hides the topic's "B" clip: a topic has one or the other.
      const auto [at, added] = byTopic.emplace(c.lesson * 100 + c.topic, c.name);
      EXPECT_TRUE(added) << c.name << " and " << at->second << " are clips of one topic";
    }
  }
  size_t expected = 0;
  for (int32_t lesson = 0; lesson < kLessons; ++lesson) expected += size_t(LessonTopicCount(lesson));
  ASSERT_EQ(std::size(kClips), expected);
  EXPECT_EQ(byName.size(), expected) << "a clip for a topic no lesson page has";

  for (const char* name : kClips) {
    SCOPED_TRACE(name);
    const auto it = byName.find(name);
    ASSERT_NE(it, byName.end()) << "not filmed";
    const LessonClip& clip = it->second;
    ASSERT_LE(clip.topic, LessonTopicCount(clip.lesson - 1));
    char movie[32];
    FormatLessonMovieName(movie, sizeof movie, clip.kind, clip.lesson - 1, clip.topic);
    EXPECT_EQ(std::string(movie), std::string("CDROM:MOVIES:") + name);

    std::ifstream in(fixtures::GameFolder() + "/MOVIES/" + name + ".AVI", std::ios::binary);
    ASSERT_TRUE(in) << "no file in the game folder";
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_LT(bytes.size(), size_t(3) << 20);
    host::MovieInfo info;
    const int movie_ = host::OpenMovieData(std::move(bytes), &info, &error);
    ASSERT_GT(movie_, 0) << error;
    EXPECT_EQ(info.width, clip.kind == 'A' ? 320 : 288);
    EXPECT_EQ(info.height, clip.kind == 'A' ? 240 : 216);
    EXPECT_EQ(info.frameCount, clip.Frames());
    EXPECT_EQ(info.frameDurationNum * 20, info.frameDurationDen);
    // Long enough to show the topic, short enough to stay a clip.
    const double seconds = double(info.frameCount) / 20.0;
    EXPECT_GE(seconds, 6.0);
    EXPECT_LE(seconds, 40.0);
    // The middle of the clip shows the flight: a picture with light and detail in it.
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(host::DecodeMovieFrame(movie_, info.frameCount / 2, &pixels));
    uint64_t sum = 0;
    uint32_t lo = 255, hi = 0;
    for (const uint32_t p : pixels) {
      const uint32_t grey = (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3;
      sum += grey;
      lo = std::min(lo, grey);
      hi = std::max(hi, grey);
    }
    EXPECT_GT(sum / pixels.size(), 8u);  // lesson 4 flies at night
    EXPECT_GT(hi - lo, 80u);
    host::CloseMovieData(movie_);
  }
}

}  // namespace
