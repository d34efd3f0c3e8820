// The sources of the training lessons' clip films (data/shell/clips/*.txt): each file is one
// flight, flown headless from its key script, and the clips cut from it. mkclips films them;
// the tests read the same sources to know which clip each topic has.
//
//   flight TYPE MISSION [STORES]   the mission flown (as veska-fly numbers them) and, for a
//                                  mission that gives the player none, ten store letters
//   keys FILE                      the pilot's keys: a veska-fly script (key and stop lines) in
//                                  the keys/ folder beside the clip flight, shared by flights
//                                  that film one flight from other views
//   key MS down|up SCAN            more keys, as in a veska-fly script
//   stop STEP                      the flight ends after STEP steps
//   clip NAME FROM TO              a clip: NAME is A<lesson><topic> (played in the movie
//                                  player) or B<lesson><topic> (played in place on the
//                                  whiteboard), e.g. A105; one frame for every step FROM..TO
//   title TEXT                     the clip's topic, shown as its opening title
//   crop X Y W H                   the part of the 640 x 480 picture the clip shows (all of it
//                                  when not given): a close-up of a display or of the HUD
//   view STEP NAME                 a view or display key pressed at STEP: cockpit, panel,
//                                  chase, padlock, target, next, weapon, ride, zoomin, zoomout
//   press STEP SCAN [shift|ctrl]   any other key pressed at STEP (held for three steps)
//   caption STEP TEXT              the caption line from STEP on (until the next one)
// `title`, `crop` and `caption` belong to the clip above them; `view` and `press` may stand
// anywhere (a key pressed at STEP acts on the picture about two steps later). '#' starts a
// comment; blank lines are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flight_script.h"

// Sizes of the two kinds: "A" fills the movie player's screen, "B" stands in the whiteboard's
// drawing area right of the topic list.
constexpr int32_t kPlayerClipWidth = 320, kPlayerClipHeight = 240;
constexpr int32_t kBoardClipWidth = 288, kBoardClipHeight = 216;
// One frame a step: a step is 50 ms of the flight.
constexpr int32_t kClipFramesPerSecond = 20;
constexpr int32_t kClipSourceWidth = 640, kClipSourceHeight = 480;

struct ClipCaption {
  int64_t step;
  std::string text;
};

struct LessonClip {
  std::string name;  // "A105"
  char kind = 'A';
  int32_t lesson = 0, topic = 0;  // 1-based
  int64_t from = 0, to = 0;
  std::string title;
  int32_t cropX = 0, cropY = 0, cropW = kClipSourceWidth, cropH = kClipSourceHeight;
  std::vector<ClipCaption> captions;  // in step order
  int32_t Width() const { return kind == 'A' ? kPlayerClipWidth : kBoardClipWidth; }
  int32_t Height() const { return kind == 'A' ? kPlayerClipHeight : kBoardClipHeight; }
  int32_t Frames() const { return int32_t(to - from + 1); }
};

struct ClipFlight {
  int32_t type = 0, mission = 0;
  std::string stores;  // empty: the mission's own
  int64_t stop = 0;
  std::vector<ScriptKey> keys;  // the pilot's and the views', in time order
  std::vector<LessonClip> clips;
};

// False with `error` ("line N: ...") for a line that is none of the above, a clip name that is
// not A or B with a lesson 1..6 and a topic 1..15, a range that is empty or ends after the stop,
// a crop outside the picture, or a caption outside its clip.
// `folder` is the clip flight's own folder (where keys/ is).
bool ParseClipFlight(const std::string& text, const std::string& folder, ClipFlight* flight,
                     std::string* error);

// Every clip of the .txt files of `folder` (sorted by file name); false with `error` naming the
// file for the first that can't be read or parsed.
bool ReadClipFolder(const std::string& folder, std::vector<ClipFlight>* flights,
                    std::vector<std::string>* files, std::string* error);
