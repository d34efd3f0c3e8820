// The menu and movie channels: runs of 16-bit mono samples mixed after the voices into the same
// device (audio.cpp calls MixChannels from the device's thread), each through its own
// band-limited converter to the device's rate. Positions are kept in 1/65,536 of a sample, so
// that without a device the clock moves them at any rate without drift.
#include "host/sound_channels.h"

#include <algorithm>

#include "host/audio_internal.h"
#include "host/backend.h"
#include "host/host.h"
#include "host/resampler.h"

namespace host {

namespace backend {
const Table* ActiveTable();
}

namespace {

constexpr uint32_t kMaxRate = 192000;
constexpr uint64_t kOne = 65536;

struct Channel {
  SampleRun run;
  uint32_t rate = 0;
  uint64_t position = 0;  // in 1/65,536 of a sample
  uint16_t volume = kFullVolume;
  bool playing = false;
  audio::Resampler resampler;
};

struct ChannelState {
  Channel channels[kSoundChannels];
  uint64_t lastMs = 0;
  // The machine had no device when the channels asked: not asked again (it takes long and
  // may print) until the host starts afresh.
  bool deviceRefused = false;
};
ChannelState gChannels;

Channel& Of(SoundChannel c) { return gChannels.channels[int(c)]; }

class MixerLock {
 public:
  MixerLock() : locked_(audio::DeviceOpen() && backend::ActiveTable() != nullptr) {
    if (locked_) backend::ActiveTable()->LockAudio();
  }
  ~MixerLock() {
    if (locked_) backend::ActiveTable()->UnlockAudio();
  }
  MixerLock(const MixerLock&) = delete;
  MixerLock& operator=(const MixerLock&) = delete;

 private:
  bool locked_;
};

void EndIfPast(Channel& ch) {
  if (ch.run == nullptr || ch.position >= uint64_t(ch.run->size()) * kOne) {
    ch.playing = false;
    if (ch.run != nullptr) ch.position = uint64_t(ch.run->size()) * kOne;
  }
}

// Without a device the channels follow the clock.
void FollowClock() {
  const uint64_t now = Milliseconds();
  if (audio::Capturing()) {
    // The recording's mixer moves the channels as it reads them.
    audio::MixCaptured();
  } else if (!audio::DeviceOpen() && now > gChannels.lastMs) {
    const uint64_t elapsed = now - gChannels.lastMs;
    for (Channel& ch : gChannels.channels) {
      if (!ch.playing) continue;
      ch.position += elapsed * ch.rate * kOne / 1000;
      EndIfPast(ch);
    }
  }
  gChannels.lastMs = now;
}

}  // namespace

namespace audio {

// The converter's source: the run from the channel's position on, to its end.
long ReadRun(void* context, float* out, long max) {
  Channel& ch = *static_cast<Channel*>(context);
  const std::vector<int16_t>& s = *ch.run;
  size_t at = size_t(ch.position / kOne);
  long n = 0;
  for (; n < max && at < s.size(); ++n, ++at) out[n] = float(s[at]) / 32768.0f;
  ch.position = uint64_t(at) * kOne;
  return n;
}

void MixChannels(float* mix, int frames, int deviceRate) {
  if (mix == nullptr || frames <= 0 || deviceRate <= 0) return;
  for (Channel& ch : gChannels.channels) {
    if (!ch.playing || ch.run == nullptr || ch.run->empty()) continue;
    const double gain = 32768.0 * ch.volume / kFullVolume;
    // The run has ended once the converter has given out all it held of it.
    if (ch.resampler.MixInto(mix, frames, gain, ch.rate, uint32_t(deviceRate), ReadRun, &ch) <
        frames) {
      ch.playing = false;
      ch.position = uint64_t(ch.run->size()) * kOne;
    }
  }
}

void ResetChannels() {
  {
    MixerLock lock;
    for (Channel& ch : gChannels.channels) {
      ch.playing = false;
      ch.run.reset();
      ch.position = 0;
    }
  }
  gChannels.deviceRefused = false;
}

}  // namespace audio

bool PlayChannel(SoundChannel channel, SampleRun samples, uint32_t rate, uint64_t start,
                 uint16_t volume) {
  if (int(channel) >= kSoundChannels) return false;
  if (!audio::DeviceOpen() && !gChannels.deviceRefused) {
    gChannels.deviceRefused = !audio::OpenDevice();
  }
  FollowClock();
  MixerLock lock;
  Channel& ch = Of(channel);
  ch.playing = false;
  if (samples == nullptr || samples->empty() || rate < 1 || rate > kMaxRate ||
      start >= samples->size()) {
    ch.run.reset();
    return false;
  }
  ch.run = std::move(samples);
  ch.resampler.Reset();
  ch.rate = rate;
  ch.position = start * kOne;
  ch.volume = std::min(volume, kFullVolume);
  ch.playing = true;
  return true;
}

void StopChannel(SoundChannel channel) {
  if (int(channel) >= kSoundChannels) return;
  FollowClock();
  MixerLock lock;
  Of(channel).playing = false;
}

bool IsChannelPlaying(SoundChannel channel) {
  if (int(channel) >= kSoundChannels) return false;
  FollowClock();
  MixerLock lock;
  return Of(channel).playing;
}

uint64_t ChannelPosition(SoundChannel channel) {
  if (int(channel) >= kSoundChannels) return 0;
  FollowClock();
  MixerLock lock;
  return Of(channel).position / kOne;
}

void SetChannelVolume(SoundChannel channel, uint16_t volume) {
  if (int(channel) >= kSoundChannels) return;
  MixerLock lock;
  Of(channel).volume = std::min(volume, kFullVolume);
}

uint16_t ChannelVolume(SoundChannel channel) {
  if (int(channel) >= kSoundChannels) return 0;
  return Of(channel).volume;
}

}  // namespace host
