// The training screens: the whiteboard with its six lesson tabs (slot 2), one page of topics per
// lesson (slots 3..8) whose topics play their clips, and the movie player (slot 9), a video
// recorder on a television. From the whiteboard the pilot flies the shown lesson's practice
// flight with the lesson's own loadout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/screen_manager.h"

constexpr int32_t kLessons = 6;
constexpr int32_t kLessonTopicSlots = 15;
constexpr uint32_t kTrainingBoard = 139;
constexpr uint32_t kTrainingPageErase = 194;  // the whiteboard under a lesson page
constexpr uint32_t kClipAreaErase = 193;      // the whiteboard under a clip and the player
constexpr uint32_t kMoviePlayerFrame = 174;
constexpr uint32_t kTrainingPalette = 1018;
constexpr int32_t kPageEraseX = 12, kPageEraseY = 44;
constexpr int32_t kClipAreaX = 274, kClipAreaY = 47;

// The topic buttons' pictures {normal, pressed, hover} by lesson; an entry with normal 0 ends a
// lesson.
struct LessonClipPictures {
  uint32_t normal, pressed, hover;
};
extern const LessonClipPictures kLessonClipTable[kLessons][kLessonTopicSlots];
int32_t LessonTopicCount(int32_t lesson);

// The clip of topic (1-based) of lesson (0-based): "CDROM:MOVIES:A%d%d%d" for the movie player,
// the "B" form in place on the whiteboard. At least 20 bytes.
void FormatLessonMovieName(char* out, size_t size, char kind, int32_t lesson, int32_t topic);

// The store masks of the nine stations of a lesson's practice flight (lesson 1..6).
void LessonLoadout(int32_t lesson, uint32_t masks[9]);

class TrainingScreen : public ShellScreen {
 public:
  TrainingScreen();
  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  bool HandleEvent(KeyEvent event) override;
  void Redraw() override;

  void SelectLessonPage(int32_t page, int32_t tab);
  int32_t shownPage() const { return shownPage_; }

 private:
  void MarkTab(int32_t tab);
  void FlyLesson();
  int32_t shownPage_ = kFirstLessonClipsSlot;
};

class LessonClipsScreen : public ShellScreen {
 public:
  explicit LessonClipsScreen(int32_t lesson);
  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  void Idle() override;
  void Redraw() override;

  void SelectTopic(int32_t id);
  bool playingInPlace() const { return inPlace_ != 0; }

 private:
  void StopInPlaceClip();
  int32_t lesson_;
  uint8_t inPlace_ = 0;
  char movieName_[32] = {};
};

class MoviePlayerScreen : public ShellScreen {
 public:
  MoviePlayerScreen();
  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  void Idle() override;
  void Redraw() override;

  void SetMovieName(const char* name);
  void DrawCounter(int32_t minutes, int32_t seconds);
  int32_t shownMinutes() const { return minutes_; }
  int32_t shownSeconds() const { return seconds_; }
  bool poweredOff() const { return powerOff_ != 0; }

 private:
  void DrawElapsed();
  char movieName_[32] = {};
  uint8_t powerOff_ = 0;
  int32_t minutes_ = 0, seconds_ = 0;
  uint32_t nextUpdate_ = 0;
};

uint32_t CounterDigitPicture(int32_t digit);

ScreenBase* ConstructTrainingScreen();
ScreenBase* ConstructLessonClipsScreen(int32_t lesson);
ScreenBase* ConstructMoviePlayerScreen();
