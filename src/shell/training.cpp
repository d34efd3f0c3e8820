/*
 * Runs the shell's training area as three cooperating screens. The whiteboard keeps the shown page
 * in shownPage_ (lesson number plus 2) and opens that lesson page on top of itself. The page turns
 * a topic click into a movie name and either hands the opened movie to the recorder screen or
 * plays a second form of the clip directly on the board. Both ways share one movie, so a running
 * one is stopped and closed before the next is opened. Flying a lesson closes the screens, lends
 * the pilot's settings the lesson's stores and puts the pilot's own back afterwards.
 */
#include "shell/training.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/movies.h"
#include "platform/settings_file.h"
#include "platform/widgets.h"
#include "shell/career_scoring.h"
#include "shell/flight_launcher.h"
#include "shell/shell_frame.h"
#include "shell/shell_screens.h"

namespace {

enum : uint32_t { kFlyLesson = 7, kTrainingBack = 8 };
// The order matters: HandleControl accepts the range kPower..kFastForward, and the button
// positions are computed from these numbers, kRewind (2) being the leftmost.
enum : uint32_t {
  kPower = 1, kRewind, kFastBackward, kPlayBackward, kStepBackward, kStop, kStepForward, kPlay,
  kFastForward,
};

struct TabPictures {
  uint32_t normal, pressed, hover;
};
constexpr TabPictures kTabs[kLessons] = {{143, 141, 142}, {146, 144, 145}, {149, 147, 148},
                                         {152, 150, 151}, {155, 153, 154}, {158, 156, 157}};

// The normal picture of each topic by lesson; the pressed and hover pictures are the two ids
// below it.
constexpr int32_t kTopicCounts[kLessons] = {11, 5, 10, 13, 13, 11};
// Topic k of a lesson has this id plus 3 * (k - 1). Lesson 1 subtracts 3 because its first topic
// lies outside the run, so that its second topic lands on 683 + 3 = 686.
constexpr uint32_t kFirstTopicPicture[kLessons] = {686 - 3, 722, 773, 821, 884, 941};

// k is 1-based. Past the lesson's count the entry is all zeros, which is the end mark
// LessonTopicCount looks for.
constexpr LessonClipPictures Entry(int32_t lesson, int32_t k) {
  if (k > kTopicCounts[lesson]) return {0, 0, 0};
  // The first topic of lesson 1 (Introduction) has its own picture.
  const uint32_t n = lesson == 0 && k == 1 ? 173 : kFirstTopicPicture[lesson] + 3 * uint32_t(k - 1);
  // Lesson index 1, topic 2 gives n = 722 + 3 = 725, so normal 725, pressed 723 and hover 724.
  return {n, n - 2, n - 1};
}

constexpr LessonClipPictures Row(int32_t lesson, int32_t k) { return Entry(lesson, k); }

#define VESKA_TOPICS(L)                                                                        \
  {Row(L, 1), Row(L, 2), Row(L, 3), Row(L, 4), Row(L, 5), Row(L, 6), Row(L, 7), Row(L, 8),    \
   Row(L, 9), Row(L, 10), Row(L, 11), Row(L, 12), Row(L, 13), Row(L, 14), Row(L, 15)}

// The practice loadouts by store letter, station 1..9.
constexpr const char* kLessonLoadouts[kLessons] = {"BAAAAAAAB", "BAAAAAAAB", "BAAAAAAAB",
                                                   "BAAAAAAAB", "BEFSGDFIB", "BCFDQDFCB"};

// The mask bit is the letter's place in kLetters: B gives 1 << 1 = 2, S gives 1 << 18. The search
// starts at 1, so bit 0 is never used.
uint32_t StoreLetterMask(char letter) {
  static constexpr char kLetters[] = "?BCDEFOIKMGJLHNPTQS";
  for (int32_t bit = 1; kLetters[bit] != '\0'; ++bit) {
    if (kLetters[bit] == letter) return 1u << bit;
  }
  // A is not in the list, so a station lettered A gets an empty mask.
  return 0;
}

// The cast gives null both when the slot holds no screen and when it holds another kind; callers
// have to test for that.
MoviePlayerScreen* Player() { return dynamic_cast<MoviePlayerScreen*>(GetScreen(kMoviePlayerSlot)); }

}  // namespace

const LessonClipPictures kLessonClipTable[kLessons][kLessonTopicSlots] = {
    VESKA_TOPICS(0), VESKA_TOPICS(1), VESKA_TOPICS(2),
    VESKA_TOPICS(3), VESKA_TOPICS(4), VESKA_TOPICS(5)};
#undef VESKA_TOPICS

int32_t LessonTopicCount(int32_t lesson) {
  if (lesson < 0 || lesson >= kLessons) return 0;
  int32_t n = 0;
  while (n < kLessonTopicSlots && kLessonClipTable[lesson][n].normal != 0) ++n;
  return n;
}

// The topic is written as two digits: lesson 0, topic 11 of kind A gives CDROM:MOVIES:A111, 17
// characters and the terminator.
void FormatLessonMovieName(char* out, size_t size, char kind, int32_t lesson, int32_t topic) {
  std::snprintf(out, size, "CDROM:MOVIES:%c%d%d%d", kind, lesson + 1, (topic / 10) % 10, topic % 10);
}

void LessonLoadout(int32_t lesson, uint32_t masks[9]) {
  // A lesson outside 1..6 falls back to the first lesson's stores. "BAAAAAAAB" becomes the mask 2
  // on stations 1 and 9 and 0 between them.
  const char* letters = kLessonLoadouts[lesson >= 1 && lesson <= kLessons ? lesson - 1 : 0];
  for (int32_t i = 0; i < 9; ++i) masks[i] = StoreLetterMask(letters[i]);
}

uint32_t CounterDigitPicture(int32_t digit) {
  return digit >= 1 && digit <= 9 ? 548 + uint32_t(digit) : 548;
}

// ---------------------------------------------------------------------------------------------
// The whiteboard

TrainingScreen::TrainingScreen() {
  for (int32_t k = 1; k <= kLessons; ++k) {
    const TabPictures& t = kTabs[k - 1];
    AddScreenControl(NewPictureButton(uint32_t(k), 84 + 90 * (k - 1), 19, kButtonKindHighlight,
                                      t.normal, t.pressed, t.hover, 0));
  }
  AddScreenControl(NewPictureButton(kFlyLesson, 12, 366, kButtonKindHighlight, 160, 160, 159, 0));
  AddScreenControl(NewPictureButton(kTrainingBack, 146, 366, kButtonKindHighlight, 162, 162, 161, 0));
  RegisterScreenControls();
}

void TrainingScreen::Open() {
  ScreenBase::Open();
  SetScreenReturnTarget(kDebriefSlot, kTrainingSlot);
  ShowLoadingBanner();
  PreloadPicture(kTrainingBoard);
  PreloadPicture(kMoviePlayerFrame);
  PreloadPicture(kClipAreaErase);
  // shownPage_ outlives Close, so the board comes back with the lesson that was shown last.
  MarkTab(shownPage_ - 2);
  LoadPaletteResource(kTrainingPalette);
  Redraw();
  OpenScreen(shownPage_);
}

void TrainingScreen::Close() {
  // The page goes first: its Close also ends a running clip or the movie player, which would
  // otherwise stay on after the board has gone.
  CloseScreen(shownPage_);
  ScreenBase::Close();
  ClearScreenToBlack();
}

void TrainingScreen::Redraw() {
  if (!isOpen) return;
  SetDrawPort(&gCentredPort);
  RealizeCurrentPalette();
  DrawPicture(kTrainingBoard, 0, 0);
  RedrawActivePanes();
}

void TrainingScreen::MarkTab(int32_t tab) {
  for (int32_t k = 1; k <= kLessons; ++k) {
    SetButtonState(FindScreenControl(uint32_t(k)), k == tab ? kButtonPressed : kButtonNormal);
  }
}

// page and tab name the same lesson and must agree as page = tab + 2; nothing here checks it. The
// old page closes before the erase picture is drawn, so that what its Close paints is covered too.
void TrainingScreen::SelectLessonPage(int32_t page, int32_t tab) {
  CloseScreen(shownPage_);
  SetDrawPort(&gCentredPort);
  DrawPicture(kTrainingPageErase, kPageEraseX, kPageEraseY);
  shownPage_ = page;
  MarkTab(tab);
  RedrawActivePanes();
  OpenScreen(page);
}

void TrainingScreen::HandleControl(uint32_t id) {
  if (id >= 1 && id <= uint32_t(kLessons)) {
    const int32_t page = int32_t(id) + 2;
    if (page != shownPage_) SelectLessonPage(page, int32_t(id));
    return;
  }
  if (id == kFlyLesson) {
    FlyLesson();
  } else if (id == kTrainingBack) {
    Close();
    OpenReturnTarget(this);
  }
}

void TrainingScreen::FlyLesson() {
  // The practice flight has its own stores; the pilot's own loadout comes back afterwards.
  uint32_t saved[kStations];
  std::memcpy(saved, gSettings.pilot.loadout, sizeof saved);
  // The masks go straight into the settings, so each way out of this function after this line has
  // to pass the copy back below.
  LessonLoadout(shownPage_ - 2, gSettings.pilot.loadout);
  const int32_t lesson = shownPage_ - 2;
  CloseScreen(shownPage_);
  Close();
  const int32_t savedReturn = gLoadoutReturnScreen;
  gLoadoutReturnScreen = kTrainingSlot;
  FlyMission(kMissionTraining, lesson);
  gLoadoutReturnScreen = savedReturn;
  std::memcpy(gSettings.pilot.loadout, saved, sizeof saved);
  SetButtonState(FindScreenControl(kFlyLesson), kButtonNormal);
  // A flight that could not start leaves the error report up; without one the whiteboard
  // comes back rather than a black screen.
  if (!isOpen && !IsScreenBuilt(kDebriefSlot)) OpenScreen(kTrainingSlot);
}

bool TrainingScreen::HandleEvent(KeyEvent event) {
  if (event.keyCode != 0x1B) return false;
  HandleControl(kTrainingBack);
  return true;
}

// ---------------------------------------------------------------------------------------------
// A lesson page

LessonClipsScreen::LessonClipsScreen(int32_t lesson) : lesson_(lesson) {
  for (int32_t i = 1; i <= LessonTopicCount(lesson); ++i) {
    const LessonClipPictures& p = kLessonClipTable[lesson][i - 1];
    AddScreenControl(NewPictureButton(uint32_t(i), 17, 47 + 15 * (i - 1), kButtonKindHighlight,
                                      p.normal, p.pressed, p.hover, 0));
  }
  RegisterScreenControls();
  wantsIdle = 1;
}

void LessonClipsScreen::Open() {
  ScreenBase::Open();
  inPlace_ = 0;
  SelectTopic(-1);
  Redraw();
}

void LessonClipsScreen::Close() {
  // The player covers the clip area, so the board underneath is painted again once it is closed.
  if (ScreenBase* player = GetScreen(kMoviePlayerSlot); player != nullptr && player->isOpen) {
    CloseScreen(kMoviePlayerSlot);
    SetDrawPort(&gCentredPort);
    DrawPicture(kClipAreaErase, kClipAreaX, kClipAreaY);
  }
  StopInPlaceClip();
  ScreenBase::Close();
}

void LessonClipsScreen::Redraw() {
  if (!isOpen) return;
  SetDrawPort(&gCentredPort);
  RealizeCurrentPalette();
  RedrawActivePanes();
}

void LessonClipsScreen::SelectTopic(int32_t id) {
  for (int32_t i = 0; i < controlCount; ++i) {
    SetButtonState(controls[i], int32_t(controls[i]->id) == id ? kButtonPressed : kButtonNormal);
  }
}

// Ends only a clip started on the board itself. Without the inPlace_ test it would also close a
// movie that the player is showing.
void LessonClipsScreen::StopInPlaceClip() {
  if (inPlace_ == 0) return;
  StopMovie();
  HideMovie();
  RewindMovie();
  CloseMovie();
  SetDrawPort(&gCentredPort);
  DrawPicture(kClipAreaErase, kClipAreaX, kClipAreaY);
  inPlace_ = 0;
}

// Ends whatever is playing, then tries the A form for the player and falls back to the B form on
// the board. If neither opens, the topic stays selected and nothing plays.
void LessonClipsScreen::HandleControl(uint32_t id) {
  if (id < 1 || int32_t(id) > LessonTopicCount(lesson_)) return;
  SelectTopic(int32_t(id));
  RedrawActivePanes();
  if (ScreenBase* player = GetScreen(kMoviePlayerSlot); player != nullptr && player->isOpen) {
    CloseScreen(kMoviePlayerSlot);
    SetDrawPort(&gCentredPort);
    DrawPicture(kClipAreaErase, kClipAreaX, kClipAreaY);
  }
  StopInPlaceClip();
  FormatLessonMovieName(movieName_, sizeof movieName_, 'A', lesson_, int32_t(id));
  SetWaitCursor();
  if (MoviePlayerScreen* player = Player(); player != nullptr && OpenMovie(movieName_)) {
    // The movie is already open here; the player's Open only places and starts it. The name is
    // handed over so that the power switch can open the movie again after closing it.
    player->SetMovieName(movieName_);
    OpenScreen(kMoviePlayerSlot);
  } else {
    FormatLessonMovieName(movieName_, sizeof movieName_, 'B', lesson_, int32_t(id));
    if (OpenMovie(movieName_)) {
      inPlace_ = 1;
      MoveMovie(kClipAreaX, kClipAreaY);
      PlayMovie(false);
    }
  }
  SetArrowCursor();
}

void LessonClipsScreen::Idle() {
  ScreenBase::Idle();
  // A clip on the board ends when the program stops being the active one, and is not resumed on
  // return.
  if (inPlace_ != 0 && !IsAppActive()) StopInPlaceClip();
}

// ---------------------------------------------------------------------------------------------
// The movie player

namespace {
constexpr uint32_t kCounterTicks = 15;
constexpr DrawRect kMovieArea{307, 195, 629, 435};
constexpr int32_t kMovieX = 309, kMovieY = 195;
constexpr int32_t kDigitX[4] = {378, 386, 398, 406};
constexpr int32_t kDigitY = 114;

struct Transport {
  uint32_t id, normal, pressed, hover;
};
constexpr Transport kTransport[] = {
    {kRewind, 176, 175, 176},       {kFastBackward, 178, 188, 178}, {kPlayBackward, 180, 179, 180},
    {kStepBackward, 182, 181, 182}, {kStop, 184, 183, 184},         {kStepForward, 186, 185, 186},
    {kPlay, 177, 187, 177},         {kFastForward, 190, 189, 190},
};
}  // namespace

MoviePlayerScreen::MoviePlayerScreen() {
  AddScreenControl(NewPictureButton(kPower, 305, 81, kButtonKindToggle, 191, 192, 0, 0));
  for (const Transport& t : kTransport) {
    AddScreenControl(NewPictureButton(t.id, 420 + 14 * (int32_t(t.id) - 2), 112,
                                      kButtonKindHighlight, t.normal, t.pressed, t.hover, 0));
  }
  RegisterScreenControls();
  wantsIdle = 1;
}

void MoviePlayerScreen::SetMovieName(const char* name) {
  std::snprintf(movieName_, sizeof movieName_, "%s", name != nullptr ? name : "");
}

void MoviePlayerScreen::Open() {
  ScreenBase::Open();
  minutes_ = seconds_ = 0;
  nextUpdate_ = 0;
  MoveMovie(kMovieX, kMovieY);
  // A player closed with its power off has left its buttons disabled.
  for (int32_t i = 0; i < controlCount; ++i) EnableButton(controls[i]);
  SetButtonState(FindScreenControl(kPlay), kButtonPressed);
  SetButtonState(FindScreenControl(kPower), kButtonPressed);
  Redraw();
  HandleControl(kPlay);
}

void MoviePlayerScreen::Close() {
  ScreenBase::Close();
  StopMovie();
  HideMovie();
  RewindMovie();
  CloseMovie();
}

void MoviePlayerScreen::Redraw() {
  if (!isOpen) return;
  SetDrawPort(&gCentredPort);
  DrawPicture(kMoviePlayerFrame, kClipAreaX, kClipAreaY);
  if (powerOff_ != 0 || !IsMovieOpen()) PaintRect(kMovieArea, gColourBlack);
  DrawElapsed();
  RedrawActivePanes();
}

void MoviePlayerScreen::DrawElapsed() {
  const bool on = GetButtonState(FindScreenControl(kPower)) == kButtonPressed;
  if (!on) {
    // Zeroed before drawing, because DrawCounter would reject a jump of more than five seconds
    // back to 0.
    minutes_ = seconds_ = 0;
    DrawCounter(0, 0);
    return;
  }
  const MovieElapsed e = GetMovieElapsed();
  DrawCounter(e.minutes, e.seconds);
}

void MoviePlayerScreen::DrawCounter(int32_t minutes, int32_t seconds) {
  // A reading more than five seconds away from the shown one is a glitch of the movie clock
  // (a seek in progress); the shown time stays.
  const int32_t shown = minutes_ * 60 + seconds_, now = minutes * 60 + seconds;
  // With 0:10 shown, a reading of 0:15 is taken and one of 0:17 is dropped.
  if (std::abs(now - shown) > 5) {
    minutes = minutes_;
    seconds = seconds_;
  }
  const int32_t digits[4] = {minutes / 10, minutes % 10, seconds / 10, seconds % 10};
  SetDrawPort(&gCentredPort);
  for (int32_t i = 0; i < 4; ++i) DrawPicture(CounterDigitPicture(digits[i]), kDigitX[i], kDigitY);
  minutes_ = minutes;
  seconds_ = seconds;
}

void MoviePlayerScreen::HandleControl(uint32_t id) {
  if (id < kPower || id > kFastForward) return;
  for (int32_t i = 0; i < controlCount; ++i) {
    if (controls[i]->id != kPower) SetButtonState(controls[i], kButtonNormal);
  }
  if (id != kPower) SetButtonState(FindScreenControl(id), kButtonPressed);
  RedrawActivePanes();
  switch (id) {
    case kPower:
      // The toggle has already changed when this runs: normal means that it has just been switched
      // off.
      if (GetButtonState(FindScreenControl(kPower)) == kButtonNormal) {
        for (int32_t i = 0; i < controlCount; ++i) {
          if (controls[i]->id != kPower) DisableButton(controls[i]);
        }
        StopMovie();
        CloseMovie();
        for (int32_t i = 0; i < controlCount; ++i) {
          if (controls[i]->id != kPower) SetButtonState(controls[i], kButtonNormal);
        }
        SetDrawPort(&gCentredPort);
        PaintRect(kMovieArea, gColourBlack);
        minutes_ = seconds_ = 0;
        DrawCounter(0, 0);
        powerOff_ = 1;
        RedrawActivePanes();
      } else {
        for (int32_t i = 0; i < controlCount; ++i) EnableButton(controls[i]);
        HandleControl(kStop);
        SetButtonState(FindScreenControl(kStop), kButtonPressed);
        RedrawActivePanes();
        // Switching off closed the movie, so it is opened again by name and only cued, while the
        // stop button stays pressed.
        if (OpenMovie(movieName_)) {
          MoveMovie(kMovieArea.left, kMovieArea.top);
          CueMovie();
        }
        powerOff_ = 0;
      }
      return;
    case kRewind:
      minutes_ = seconds_ = 0;
      RewindMovie();
      return;
    case kFastBackward: ApplyMovieVolume(); FastBackwardMovie(); return;
    case kPlayBackward: ApplyMovieVolume(); PlayMovieBackward(); return;
    case kStepBackward:
    case kStepForward:
      MuteMovie();
      if (id == kStepBackward) SlowBackwardMovie(); else SlowForwardMovie();
      // A step runs the movie slowly and muted for a delay of 15, and on for as long as the mouse
      // button is held; then it stops and the volume comes back.
      DelayWithEvents(15);
      while (IsMouseButtonDown()) DelayWithEvents(1);
      StopMovie();
      ApplyMovieVolume();
      return;
    case kStop: StopMovie(); return;
    case kPlay:
      powerOff_ = 0;
      ApplyMovieVolume();
      PlayMovie(false);
      return;
    case kFastForward: ApplyMovieVolume(); FastForwardMovie(); return;
    default: return;
  }
}

void MoviePlayerScreen::Idle() {
  ScreenBase::Idle();
  PictureButton* power = FindScreenControl(kPower);
  if (!IsAppActive() && GetButtonState(power) == kButtonPressed) {
    // The button is changed first because HandleControl takes its new state as the order to switch
    // off.
    SetButtonState(power, kButtonNormal);
    HandleControl(kPower);
  }
  const uint32_t now = GetTicks();
  // The signed difference keeps working when the tick counter wraps: now = 5 and a due time of
  // 0xFFFFFFFB give 10, which counts as reached.
  if (int32_t(now - nextUpdate_) < 0) return;
  nextUpdate_ = now + kCounterTicks;
  DrawElapsed();
}

ScreenBase* ConstructTrainingScreen() { return new TrainingScreen; }
ScreenBase* ConstructLessonClipsScreen(int32_t lesson) { return new LessonClipsScreen(lesson); }
ScreenBase* ConstructMoviePlayerScreen() { return new MoviePlayerScreen; }
