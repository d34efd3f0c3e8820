// Band-limited conversion of one mono source to the audio device's rate, for the mixer's voices
// and channels: a sinc converter (libsamplerate), so that a source at 11,127 Hz reaches a 44.1 kHz
// device without images of its band above half its rate, and a voice whose rate changes while it
// plays (the engine's pitch) glides to the new rate without a click.
#pragma once

#include <cstdint>

struct SRC_STATE_tag;

namespace host::audio {

class Resampler {
 public:
  // Fills `out` with up to `max` source samples (-1..1) and answers how many; 0 when the source
  // has nothing more (a run that ended).
  using Source = long (*)(void* context, float* out, long max);

  Resampler() = default;
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Forgets what the filter holds, so that a new run does not begin with the old one's tail.
  void Reset();
  // Adds `frames` output samples converted from `source` at `sourceRate`, to `outRate`, times
  // `gain`, onto `mix`. Answers how many it produced: fewer once the source has ended. Called
  // by the mixer (the device's thread, or the recording without one) only.
  int MixInto(float* mix, int frames, double gain, uint32_t sourceRate, uint32_t outRate,
              Source source, void* context);

 private:
  static long Pull(void* self, float** data);
  static constexpr int kChunk = 64;

  SRC_STATE_tag* state_ = nullptr;
  bool failed_ = false;
  Source source_ = nullptr;
  void* context_ = nullptr;
  float chunk_[kChunk] = {};
};

}  // namespace host::audio
