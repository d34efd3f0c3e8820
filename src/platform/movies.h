// Movies of the shell: AVI files played in a window over the 640 x 480 area (the logo and intro
// movies at start, the lesson clips and the training screens' movie player). At most one movie
// is open. It plays on its own, its position following the clock: the screens poll its mode and
// position in their idle calls. The window's repaint leaves its rectangle alone.
//
// Positions are in frames: 0 is the start, the frame count is the end (where a movie stands once
// played through). Speeds are in thousandths of the normal speed (1000 normal, 2000 fast, 500
// slow). The sound track plays while the movie plays forwards at its normal speed.
#pragma once

#include <cstdint>

#include "platform/draw_port.h"

constexpr uint32_t kNormalMovieSpeed = 1000;

// Opens name + ".AVI" (a Mac-style path); for a name beginning with "CDROM:" a copy under
// "TALVOR:" is preferred. The window is hidden. False (nothing open) when no file is there or it
// can't be played (said on stderr).
bool OpenMovie(const char* name);
void CloseMovie();

bool IsMovieOpen();
bool IsMovieVisible();
bool IsMoviePlaying();
bool IsMoviePaused();
// Both true when no movie is open.
bool IsMovieAtStart();
bool IsMovieAtEnd();

// Moves the window's top-left to (x, y) of the current port (its size stays the movie's).
void MoveMovie(int32_t x, int32_t y);
void CentreMovie();
void ShowMovie();
void HideMovie();

// At the end: nothing (true). Otherwise shown; a paused movie resumes; a forward play keeps
// running at the normal speed; else it plays forwards from where it stands, repeating when asked.
bool PlayMovie(bool repeat);
void PlayMovieBackward();
void FastForwardMovie();
void FastBackwardMovie();
void SlowForwardMovie();
void SlowBackwardMovie();
void StopMovie();
void PauseMovie();
void ResumeMovie();
// Shows the window with frame 1 standing still (paused).
void CueMovie();
void RewindMovie();

// The stored volume (0..1000; 1000 after every open; -1 leaves the volume alone).
extern int32_t gMovieVolume;
void ApplyMovieVolume();
void MuteMovie();
uint32_t GetMovieSpeed();
void SetMovieSpeed(uint32_t speed);

struct MovieElapsed {
  int32_t minutes, seconds, zero;
};
// (position - start) in whole seconds; {0, 0, 0} with no movie open.
MovieElapsed GetMovieElapsed();

// The rectangle (screen coordinates) a repaint must leave alone: true while a shown movie is open.
bool GetMovieExcludeRegion(DrawRect* rect);
// Moves the movie's window by (dx, dy) without repainting (the centred area moved).
void ShiftMovieWindow(int32_t dx, int32_t dy);
// Draws the frame the movie stands on when it changed (called whenever messages are pumped).
void ServiceMovie();
// Draws the current frame again (after a repaint of what lies under the window).
void RedrawMovieFrame();

int32_t GetMoviePositionFrames();
int32_t GetMovieFrameCount();
DrawRect GetMovieRect();
