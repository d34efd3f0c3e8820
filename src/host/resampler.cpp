/*
 * Mixes one mono source into an output buffer through libsamplerate's callback interface. MixInto
 * creates the converter on first use, stores the source and its context in members, and reads
 * converted blocks. During those reads the converter calls Pull for more input, up to kChunk
 * samples a time.
 */
#include "host/resampler.h"

#include <samplerate.h>

#include <algorithm>

namespace host::audio {

Resampler::~Resampler() {
  if (state_ != nullptr) src_delete(state_);
}

void Resampler::Reset() {
  if (state_ != nullptr) src_reset(state_);
}

// The converter can hold unread samples of chunk_ from one read to the next, so the buffer must
// live as long as the converter.
long Resampler::Pull(void* self, float** data) {
  auto* r = static_cast<Resampler*>(self);
  *data = r->chunk_;
  return r->source_ == nullptr ? 0 : r->source_(r->context_, r->chunk_, kChunk);
}

int Resampler::MixInto(float* mix, int frames, double gain, uint32_t sourceRate,
                       uint32_t outRate, Source source, void* context) {
  if (frames <= 0 || sourceRate == 0 || outRate == 0 || failed_) return 0;
  if (state_ == nullptr) {
    int error = 0;
    state_ = src_callback_new(Pull, SRC_SINC_FASTEST, 1, &error, this);
    if (state_ == nullptr) {
      failed_ = true;  // no converter: this source stays silent rather than unfiltered
      return 0;
    }
  }
  source_ = source;
  context_ = context;
  // The converter's range of ratios is 1/256 to 256.
  const double ratio = std::clamp(double(outRate) / double(sourceRate), 1.0 / 256, 256.0);
  constexpr int kBlock = 256;
  float block[kBlock];
  int done = 0;
  // For 600 frames the reads ask for 256, 256 and 88.
  while (done < frames) {
    const long want = std::min(kBlock, frames - done);
    const long got = src_callback_read(state_, ratio, want, block);
    for (long i = 0; i < got; ++i) mix[done + i] += float(block[i] * gain);
    done += int(std::max(got, 0L));
    if (got < want) break;
  }
  source_ = nullptr;
  context_ = nullptr;
  return done;
}

}  // namespace host::audio
