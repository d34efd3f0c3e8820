// Movie files: AVI movies read from memory and decoded with the FFmpeg libraries. The game's
// player (frames following the clock, play modes, the window over the shell) is the game's own;
// this is only the decoder.
//
// Rules of use:
// - A movie is opened from the bytes of its file; nothing else is read (no other file, no
//   network). Only the AVI container is taken; a file that is not one, or whose video is larger
//   than kMaxMovieSide, is refused.
// - Frames are numbered from 0 and decoded exactly: reading frame n after n - 1 decodes one
//   frame; reading backwards decodes from the key frame before it, and keeps the frames decoded
//   on the way, so playing backwards costs about one decode per frame too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

constexpr int kMaxMovieSide = 2048;

struct MovieInfo {
  int32_t width = 0, height = 0;
  int32_t frameCount = 0;
  // The duration of one frame is frameDurationNum / frameDurationDen seconds.
  int32_t frameDurationNum = 1, frameDurationDen = 15;
  bool hasAudio = false;
  uint32_t audioRate = 0;  // the rate of the decoded sound (mono)
};

// Opens a movie from the bytes of its file. Returns a handle above 0, or 0 with `error` saying
// why (not an AVI file, no video, a damaged stream).
int OpenMovieData(std::vector<uint8_t> bytes, MovieInfo* info, std::string* error);
void CloseMovieData(int movie);
// Decodes frame `frame` (0 .. frameCount - 1) into width x height pixels 0x00RRGGBB. False for a
// frame out of range or one that can't be decoded (then `pixels` keeps the last good picture).
bool DecodeMovieFrame(int movie, int32_t frame, std::vector<uint32_t>* pixels);
// The whole sound track as signed 16-bit mono samples at info.audioRate; empty without one.
bool DecodeMovieAudio(int movie, std::vector<int16_t>* samples);
// How many frames the decoder produced since the movie was opened (tests check the cost of
// playing backwards).
int64_t MovieFramesDecoded(int movie);

}  // namespace host
