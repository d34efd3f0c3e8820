// The movie encoder of the content tools (and of the tests' small movies): AVI files with VP8
// video (a free codec the FFmpeg libraries carry) and 16-bit PCM sound, encoded with
// libavformat and libavcodec. The same frames and sound give the same bytes on every run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct MovieFormat {
  int32_t width = 320, height = 240;  // even sizes
  int32_t framesPerSecond = 15;
  int32_t keyInterval = 15;  // a key frame at least this often (frames)
  int32_t bitRate = 900000;  // bits per second of the video
  uint32_t soundRate = 0;    // 0: no sound track
};

class MovieWriter {
 public:
  MovieWriter();
  ~MovieWriter();
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  // Starts the movie file `path` (written as "<path>.part" and renamed over `path` when it is
  // finished; an unfinished one leaves nothing). False with `error` when it can't start.
  bool Begin(const MovieFormat& format, const std::string& path, std::string* error);
  // One frame of width x height pixels 0x00RRGGBB, rows from the top.
  bool AddFrame(const std::vector<uint32_t>& pixels, std::string* error);
  // Sound samples (signed 16-bit mono at soundRate), in any pieces.
  bool AddSound(const std::vector<int16_t>& samples, std::string* error);
  // Ends the movie: its index written, the file in place.
  bool Finish(std::string* error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
