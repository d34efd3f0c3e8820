// The menu and movie channels: runs of 16-bit mono samples mixed after the voices into the same
// device (audio.cpp calls MixChannels from the device's thread). Positions are kept in 1/65,536
// of a sample so that any rate maps onto the device's rate without drift.
#include "host/sound_channels.h"

#include <algorithm>

#include "host/audio_internal.h"
#include "host/backend.h"
#include "host/host.h"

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
  if (!audio::DeviceOpen() && now > gChannels.lastMs) {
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

void MixChannels(int16_t* out, int frames, int channels, int deviceRate) {
  if (out == nullptr || frames <= 0 || channels <= 0 || deviceRate <= 0) return;
  for (Channel& ch : gChannels.channels) {
    if (!ch.playing || ch.run == nullptr || ch.run->empty()) continue;
    const std::vector<int16_t>& s = *ch.run;
    const uint64_t step = uint64_t(ch.rate) * kOne / uint32_t(deviceRate);
    const uint64_t end = uint64_t(s.size()) * kOne;
    for (int f = 0; f < frames && ch.position < end; ++f) {
      const size_t i = size_t(ch.position / kOne);
      const int64_t frac = int64_t(ch.position % kOne);
      const int64_t a = s[i], b = i + 1 < s.size() ? s[i + 1] : s[i];
      const int64_t sample = (a * (int64_t(kOne) - frac) + b * frac) / int64_t(kOne);
      const int64_t scaled = sample * ch.volume / kFullVolume;
      for (int c = 0; c < channels; ++c) {
        int16_t& o = out[size_t(f) * size_t(channels) + size_t(c)];
        o = int16_t(std::clamp<int64_t>(int64_t(o) + scaled, -32768, 32767));
      }
      ch.position += step;
    }
    EndIfPast(ch);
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
