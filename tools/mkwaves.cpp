// mkwaves <list> <folder>: synthesises the shell's menu sounds (see data/shell/waves.txt) into
// <folder>/<id>.wav, 16-bit mono PCM at 22,050 Hz. Every sound comes from a seeded generator,
// so the files are the same on every build.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_output.h"
#include "picture_writer.h"

namespace {

// Turns each list line into samples and writes them as its own file before reading the next, so a
// bad line ends the run with the earlier sounds already written. Waveforms are built as doubles
// and become 16-bit samples only at the end.
constexpr double kRate = 22050.0;
constexpr double kPi = 3.14159265358979323846;

class Noise {
 public:
  // Unsigned arithmetic wraps modulo 2^32; the multiplier spreads neighbouring ids over distant
  // starting states.
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    // The upper 24 bits, 0 to 16777215, map to -1.0 up to just below 1.0.
    return double(state_ >> 8) / double(1u << 23) - 1.0;
  }

 private:
  uint32_t state_;
};

bool Synthesise(const std::string& kind, int32_t id, double seconds, double pitch,
                std::vector<int16_t>* out) {
  // The fraction is dropped: 250 ms gives 5512 samples, not 5512.5.
  const size_t count = size_t(seconds * kRate);
  std::vector<double> v(count, 0.0);
  Noise noise{uint32_t(id)};
  double low = 0, low2 = 0;
  for (size_t n = 0; n < count; ++n) {
    const double t = double(n) / kRate;
    double s = 0;
    if (kind == "clack") {
      // A one-pole low-pass. The first 6 ms draw a second noise value per sample, so changing the
      // draws alters all later noise.
      low += 0.35 * (noise.Next() - low);
      s = (t < 0.006 ? noise.Next() * 0.9 : 0) +
          0.8 * std::sin(2 * kPi * pitch * t) * std::exp(-t * 45) +
          0.5 * low * std::exp(-t * 70);
    } else if (kind == "whir") {
      low += 0.12 * (noise.Next() - low);
      // Subtracting this slower filter from the first leaves a middle band of the noise.
      low2 += 0.05 * (low - low2);
      const double pulse = 0.55 + 0.45 * std::sin(2 * kPi * pitch * t);
      // Fades in over 50 ms and out over 80 ms; a sound under 130 ms never reaches full level.
      const double swell = std::min(1.0, t / 0.05) * std::min(1.0, (seconds - t) / 0.08);
      s = 2.2 * (low - low2) * pulse * swell + 0.08 * std::sin(2 * kPi * 2 * pitch * t) * swell;
    } else if (kind == "toll") {
      // Each row holds frequency ratio, level and decay rate per second.
      const double partials[][3] = {{1.0, 1.0, 1.2}, {2.0, 0.5, 1.8}, {2.76, 0.35, 2.6},
                                    {5.4, 0.18, 4.0}, {0.5, 0.45, 0.9}};
      for (const auto& p : partials) {
        s += p[1] * std::sin(2 * kPi * pitch * p[0] * t) * std::exp(-t * p[2]);
      }
      // The 4 ms ramp starts the sound from silence, without a click.
      s *= 0.45 * std::min(1.0, t / 0.004);
    } else if (kind == "chime") {
      s = 0.7 * std::sin(2 * kPi * pitch * t) * std::exp(-t * 14) +
          0.25 * std::sin(2 * kPi * pitch * 1.5 * t) * std::exp(-t * 22);
      s *= std::min(1.0, t / 0.003);
    } else {
      // Found only inside the loop, so the kind is checked only when count is above zero; main's 1
      // ms minimum gives 22 samples.
      return false;
    }
    v[n] = s;
  }
  out->resize(count);
  // The toll's levels can sum to 0.45 * 2.48 = 1.116, hence the clamp before scaling.
  for (size_t n = 0; n < count; ++n) {
    (*out)[n] = int16_t(std::lround(std::clamp(v[n], -1.0, 1.0) * 30000.0));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkwaves <list> <folder>\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "mkwaves: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string line, error;
  int lineNumber = 0, made = 0;
  while (std::getline(list, line)) {
    ++lineNumber;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream fields(line);
    int32_t id = 0, ms = 0;
    double pitch = 0;
    std::string kind;
    // Blank and comment-only lines yield no id and are skipped.
    if (!(fields >> id)) continue;
    std::vector<int16_t> samples;
    if (!(fields >> kind >> ms >> pitch) || ms < 1 || ms > 10000 || pitch <= 0 ||
        !Synthesise(kind, id, ms / 1000.0, pitch, &samples)) {
      std::fprintf(stderr, "mkwaves: %s line %d: expected <id> <clack|whir|toll|chime> <ms> <Hz>\n",
                   argv[1], lineNumber);
      return 1;
    }
    const std::string path = std::string(argv[2]) + "/" + std::to_string(id) + ".wav";
    if (!WriteBinaryFile(path, EncodeWave16(samples, uint32_t(kRate)), &error)) {
      std::fprintf(stderr, "mkwaves: %s\n", error.c_str());
      return 1;
    }
    ++made;
  }
  std::printf("mkwaves: %d sounds\n", made);
  return 0;
}
