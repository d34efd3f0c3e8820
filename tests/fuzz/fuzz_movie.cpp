// Fuzzes opening a movie file and decoding it: any bytes open as a movie or are refused with a
// reason, and every frame of one that opens decodes (or fails) inside its own picture, forwards
// and backwards.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seed movies there and exits.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "file_output.h"
#include "host/host.h"
#include "host/movies.h"
#include "movie_writer.h"

namespace {

bool Seed(const std::string& path, int32_t frames, uint32_t soundRate) {
  MovieFormat format;
  format.width = 32;
  format.height = 24;
  format.keyInterval = 4;
  format.soundRate = soundRate;
  MovieWriter writer;
  std::string error;
  if (!writer.Begin(format, path, &error)) return false;
  for (int32_t i = 0; i < frames; ++i) {
    if (!writer.AddFrame(std::vector<uint32_t>(32 * 24, uint32_t(i * 20) << 8), &error)) return false;
  }
  if (soundRate > 0 && !writer.AddSound(std::vector<int16_t>(soundRate / 4, 900), &error)) return false;
  return writer.Finish(&error);
}

int WriteSeeds(const std::string& folder) {
  const bool ok = Seed(folder + "/seed0", 9, 0) && Seed(folder + "/seed1", 5, 11025);
  return ok ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::MovieInfo info;
  std::string error;
  const int movie = host::OpenMovieData(std::vector<uint8_t>(data, data + size), &info, &error);
  if (movie == 0) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (info.width < 1 || info.height < 1 || info.width > host::kMaxMovieSide ||
      info.height > host::kMaxMovieSide || info.frameCount < 1) {
    std::abort();
  }
  std::vector<uint32_t> pixels;
  const int32_t last = info.frameCount - 1;
  for (int32_t f : {0, last, last / 2, 1}) {
    if (f <= last && host::DecodeMovieFrame(movie, f, &pixels) &&
        pixels.size() != size_t(info.width) * size_t(info.height)) {
      std::abort();
    }
  }
  std::vector<int16_t> sound;
  host::DecodeMovieAudio(movie, &sound);
  host::CloseMovieData(movie);
  return 0;
}
