// moviestill <movie.AVI> <frame> <picture.ppm>: writes one frame of a movie as a PPM picture,
// decoded by the game's own movie reader (to look at a film without playing it); prints the
// movie's size, frame count and frame rate.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flight_script.h"
#include "host/movies.h"

int main(int argc, char** argv) {
  int64_t frame = 0;
  if (argc != 4 || !ParseWholeNumber(argv[2], 0, 1000000, &frame)) {
    std::fprintf(stderr, "usage: moviestill <movie.AVI> <frame> <picture.ppm>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  host::MovieInfo info;
  std::string error;
  const int movie = host::OpenMovieData(std::move(bytes), &info, &error);
  if (movie == 0) {
    std::fprintf(stderr, "moviestill: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::printf("%d x %d, %d frames of %d/%d s\n", info.width, info.height, info.frameCount,
              info.frameDurationNum, info.frameDurationDen);
  std::vector<uint32_t> pixels;
  if (!host::DecodeMovieFrame(movie, int32_t(frame), &pixels)) {
    std::fprintf(stderr, "moviestill: no frame %lld\n", static_cast<long long>(frame));
    host::CloseMovieData(movie);
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary);
  out << "P6\n" << info.width << ' ' << info.height << "\n255\n";
  for (const uint32_t p : pixels) {
    const char rgb[3] = {char((p >> 16) & 255), char((p >> 8) & 255), char(p & 255)};
    out.write(rgb, 3);
  }
  host::CloseMovieData(movie);
  return out ? 0 : 1;
}
