/*
 * Fills the career entries of the screen table with newly constructed screens, the lessons in
 * consecutive slots, and leaves entries it does not name untouched.
 */
#include "shell/career_screen_hooks.h"

#include "shell/debriefing.h"
#include "shell/loadout.h"
#include "shell/training.h"

void CreateCareerScreenObjects(ScreenBase* slots[kScreenSlots]) {
  slots[kTrainingSlot] = ConstructTrainingScreen();
  for (int32_t lesson = 0; lesson < kLessons; ++lesson) {
    slots[kFirstLessonClipsSlot + lesson] = ConstructLessonClipsScreen(lesson);
  }
  slots[kMoviePlayerSlot] = ConstructMoviePlayerScreen();
  slots[kDebriefSlot] = ConstructDebriefScreen();
  InstallDebriefCalls();
  slots[kLoadoutSlot] = ConstructLoadoutScreen();
}
