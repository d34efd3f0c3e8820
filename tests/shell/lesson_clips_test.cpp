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

// A clip flight's text: what it films, and every line it refuses with the line named (a clip
// that could not be filmed, a close-up outside the picture, a view key that would change one of
// the pilot's keys, a keys file outside its folder).
TEST(LessonClips, ClipFlightTextsAndTheLinesTheyRefuse) {
  const std::string good =
      "flight 0 5 BAGGAUGGAB\nkey 1000 down 0x0E\nkey 1100 up 0x0E\nstop 600\n"
      "view 40 chase\nclip B501 50 249\ntitle Stores Overview\ncrop 54 322 160 120\n"
      "caption 60 S shows the stores page.  # a comment\ncaption 150\n";
  ClipFlight flight;
  std::string error;
  ASSERT_TRUE(ParseClipFlight(good, ClipSources(), &flight, &error)) << error;
  EXPECT_EQ(flight.type, 0);
  EXPECT_EQ(flight.mission, 5);
  EXPECT_EQ(flight.stores, "BAGGAUGGAB");
  EXPECT_EQ(flight.stop, 600);
  ASSERT_EQ(flight.clips.size(), 1u);
  const LessonClip& c = flight.clips[0];
  EXPECT_EQ(c.kind, 'B');
  EXPECT_EQ(c.lesson, 5);
  EXPECT_EQ(c.topic, 1);
  EXPECT_EQ(c.Frames(), 200);
  EXPECT_EQ(c.Width(), 288);
  EXPECT_EQ(c.cropX + c.cropW, 214);
  ASSERT_EQ(c.captions.size(), 2u);
  EXPECT_EQ(c.captions[0].text, "S shows the stores page.");
  EXPECT_EQ(c.captions[1].text, "");
  // The pilot's two key events and the view key's press and release, in time order.
  ASSERT_EQ(flight.keys.size(), 4u);
  EXPECT_EQ(flight.keys[2].ms, 2002u);
  EXPECT_EQ(flight.keys[2].scan, 0x04);
  for (size_t i = 1; i < flight.keys.size(); ++i) EXPECT_LE(flight.keys[i - 1].ms, flight.keys[i].ms);

  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"clip C501 50 249", "line 5: not a clip"},
      {"clip A701 50 249", "line 5: not a clip"},
      {"clip A516 50 249", "line 5: not a clip"},
      {"clip A501 250 249", "line 5: not a clip"},
      {"clip A501 50 700\ntitle x", "the clip A501 ends after the flight's stop"},
      {"clip A501 50 249", "the clip A501 has no title"},
      {"clip A501 50 249\ntitle x\ncrop 600 0 100 100", "line 7: the crop is not inside"},
      {"clip A501 50 249\ntitle x\ncaption 300 late", "line 7: the caption is outside its clip"},
      {"clip A501 50 249\ntitle x\ncaption 90 b\ncaption 80 a", "line 8: the captions are not in step order"},
      {"view 20 chase", "the key pressed at step 20 comes too near the pilot's key at 1000 ms"},
      {"view 30 sideways", "line 5: no such view"},
      {"press 30 0x2A alt", "line 5: the modifier is not shift or ctrl"},
      {"keys ../clips/strike.txt", "line 5: not a keys file of the keys folder"},
      {"keys no_such.keys", "line 5: the keys file can't be read"},
      {"title x", "line 5: no clip above this line"},
      {"flight 0 6", "line 5: not a flight"},
      {"fly 0 6", "line 5: not a line of a clip flight"},
  };
  const std::string head = "flight 0 5\nkey 1000 down 0x0E\nkey 1100 up 0x0E\nstop 600\n";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    error.clear();
    EXPECT_FALSE(ParseClipFlight(head + k.line + "\n", ClipSources(), &flight, &error));
    EXPECT_EQ(error.rfind(k.error, 0), 0u) << error;
  }
  EXPECT_FALSE(ParseClipFlight("stop 600\n", ClipSources(), &flight, &error));
  EXPECT_EQ(error, "no flight line");
}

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
