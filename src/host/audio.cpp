// The voices shared by both back ends: rings of 8-bit unsigned mono samples with a rate and a
// play cursor. With an audio device its mixer thread moves the cursors while it mixes, each
// voice through its own band-limited converter to the device's rate; without one the cursors
// move with the clock, so code that paces itself by the cursors (the sound driver refilling the
// half a cursor has left) runs the same with and without sound.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/audio_internal.h"
#include "host/backend.h"
#include "host/host.h"
#include "host/resampler.h"

namespace host {

// Defined in host.cpp: the table of the running back end, null before Init.
namespace backend {
const Table* ActiveTable();
}

namespace {

constexpr uint32_t kMaxRate = 200000;

struct Voice {
  std::vector<uint8_t> ring;
  bool playing = false;
  uint32_t rate = 11025;
  // The cursor in thousandths of a sample, always below ring.size() * 1000, so that the clock
  // (whole milliseconds) moves it by exactly rate samples per second.
  uint64_t positionMilli = 0;
  audio::Resampler resampler;
};

struct AudioState {
  int count = 0;
  bool device = false;
  // The device is opened by the first OpenVoices of a run and kept until Shutdown: opening it
  // (or finding there is none) takes long enough to be felt at every flight's start.
  bool deviceTried = false;
  uint64_t lastMs = 0;
  Voice voices[kMaxAudioVoices];
  // A recording of the mix without a device: the mixer runs as the clock moves, at this rate.
  bool capturing = false;
  uint32_t captureRate = 0;
  uint64_t captureStartMs = 0;
  std::vector<int16_t> captured;
};

AudioState gAudio;

const backend::Table* Table() { return backend::ActiveTable(); }

bool Exists(int voice) { return voice >= 0 && voice < gAudio.count; }

// Holds the mixer off while the voices change.
class Lock {
 public:
  Lock() : locked_(gAudio.device && Table() != nullptr) {
    if (locked_) Table()->LockAudio();
  }
  ~Lock() {
    if (locked_) Table()->UnlockAudio();
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  bool locked_;
};

// Recording: the mixer makes every frame due by the clock since the recording started, and
// moves the cursors as it reads them, as a device's thread would.
void MixDueFrames(uint64_t now) {
  if (now < gAudio.captureStartMs) return;
  const uint64_t due = (now - gAudio.captureStartMs) * gAudio.captureRate / 1000u;
  if (due <= gAudio.captured.size()) return;
  const size_t have = gAudio.captured.size();
  gAudio.captured.resize(size_t(due));
  backend::MixVoices(gAudio.captured.data() + have, int(due - have), 1, int(gAudio.captureRate));
}

// Without a device: the cursors of the playing voices follow the clock.
void FollowClock() {
  if (gAudio.device || Table() == nullptr) return;
  const uint64_t now = Milliseconds();
  if (gAudio.capturing) {
    MixDueFrames(now);
    gAudio.lastMs = now;
    return;
  }
  // A clock set back (headless tests) restarts the count from there.
  if (now > gAudio.lastMs) {
    const uint64_t elapsed = now - gAudio.lastMs;
    for (int i = 0; i < gAudio.count; ++i) {
      Voice& v = gAudio.voices[i];
      if (!v.playing || v.ring.empty()) continue;
      const uint64_t span = uint64_t(v.ring.size()) * 1000u;
      // rate <= 200,000: the product stays far inside 64 bits for any plausible run time.
      v.positionMilli = (v.positionMilli + elapsed * v.rate) % span;
    }
  }
  gAudio.lastMs = now;
}

}  // namespace

namespace backend {

namespace {

// The converter's source: the ring from the cursor on, the cursor moving past what it takes.
long ReadRing(void* context, float* out, long max) {
  Voice& v = *static_cast<Voice*>(context);
  const uint64_t span = uint64_t(v.ring.size()) * 1000u;
  for (long i = 0; i < max; ++i) {
    out[i] = float(int32_t(v.ring[size_t(v.positionMilli / 1000u)]) - 128) / 128.0f;
    v.positionMilli += 1000u;
    if (v.positionMilli >= span) v.positionMilli -= span;
  }
  return max;
}

}  // namespace

void MixVoices(int16_t* out, int frames, int channels, int deviceRate) {
  if (out == nullptr || frames <= 0 || channels <= 0) return;
  if (deviceRate <= 0) deviceRate = 44100;
  // A voice at full swing is an eighth of the output's range: four can sound at once.
  constexpr double kVoiceGain = 8192.0;
  constexpr int kBlock = 512;
  float mix[kBlock];
  for (int at = 0; at < frames; at += kBlock) {
    const int n = std::min(kBlock, frames - at);
    std::fill(mix, mix + n, 0.0f);
    for (int i = 0; i < gAudio.count; ++i) {
      Voice& v = gAudio.voices[i];
      if (!v.playing || v.ring.empty()) continue;
      v.resampler.MixInto(mix, n, kVoiceGain, v.rate, uint32_t(deviceRate), ReadRing, &v);
    }
    audio::MixChannels(mix, n, deviceRate);
    for (int f = 0; f < n; ++f) {
      const int16_t sample = int16_t(std::clamp(std::lround(mix[f]), -32768L, 32767L));
      int16_t* frame = out + size_t(at + f) * size_t(channels);
      for (int c = 0; c < channels; ++c) frame[c] = sample;
    }
  }
}

}  // namespace backend

bool OpenVoices(int count, uint32_t bufferBytes, uint32_t sampleRate) {
  if (Table() == nullptr || count < 1 || count > kMaxAudioVoices || bufferBytes < 1 ||
      bufferBytes > kMaxVoiceBufferBytes) {
    return false;
  }
  CloseVoices();
  if (!gAudio.deviceTried) {
    gAudio.deviceTried = true;
    // A missing device is no failure: the voices play silently.
    gAudio.device = Table()->OpenAudio();
  }
  Lock lock;
  gAudio.count = count;
  for (int i = 0; i < count; ++i) {
    Voice& v = gAudio.voices[i];
    v.ring.assign(bufferBytes, uint8_t{128});
    v.playing = false;
    v.rate = std::clamp<uint32_t>(sampleRate, 1, kMaxRate);
    v.positionMilli = 0;
    v.resampler.Reset();
  }
  gAudio.lastMs = Milliseconds();
  return true;
}

void CloseVoices() {
  Lock lock;
  for (Voice& v : gAudio.voices) {
    v.ring.clear();
    v.playing = false;
    v.rate = 11025;
    v.positionMilli = 0;
    v.resampler.Reset();
  }
  gAudio.count = 0;
}

int VoiceCount() { return gAudio.count; }

bool HasAudioDevice() { return gAudio.device; }

bool WriteVoice(int voice, uint32_t offset, const uint8_t* bytes, uint32_t count) {
  if (!Exists(voice) || (bytes == nullptr && count != 0)) return false;
  Lock lock;
  Voice& v = gAudio.voices[voice];
  const uint32_t size = uint32_t(v.ring.size());
  if (count > size) return false;
  uint32_t at = offset % size;
  const uint32_t first = std::min(count, size - at);
  std::memcpy(v.ring.data() + at, bytes, first);
  std::memcpy(v.ring.data(), bytes + first, count - first);
  return true;
}

bool GetVoicePlayCursor(int voice, uint32_t* cursor) {
  if (!Exists(voice)) return false;
  FollowClock();
  Lock lock;
  if (cursor != nullptr) *cursor = uint32_t(gAudio.voices[voice].positionMilli / 1000u);
  return true;
}

void SetVoiceRate(int voice, uint32_t hz) {
  if (!Exists(voice)) return;
  FollowClock();
  Lock lock;
  gAudio.voices[voice].rate = std::clamp<uint32_t>(hz, 1, kMaxRate);
}

void PlayVoiceLooping(int voice) {
  if (!Exists(voice)) return;
  FollowClock();
  Lock lock;
  gAudio.voices[voice].playing = true;
}

void StopVoicePlayback(int voice) {
  if (!Exists(voice)) return;
  FollowClock();
  Lock lock;
  gAudio.voices[voice].playing = false;
}

bool IsVoicePlaying(int voice) { return Exists(voice) && gAudio.voices[voice].playing; }

namespace audio {

void CloseDevice() {
  StopCapture();
  CloseVoices();
  if (gAudio.device && Table() != nullptr) Table()->CloseAudio();
  gAudio.device = false;
  gAudio.deviceTried = false;
}

void SetCursor(int voice, uint32_t offset) {
  if (!Exists(voice)) return;
  FollowClock();
  Lock lock;
  Voice& v = gAudio.voices[voice];
  v.positionMilli = uint64_t(offset % uint32_t(v.ring.size())) * 1000u;
}

bool CopyRing(int voice, uint8_t* out, uint32_t capacity, uint32_t* size) {
  if (!Exists(voice)) return false;
  Lock lock;
  const Voice& v = gAudio.voices[voice];
  const uint32_t n = std::min<uint32_t>(capacity, uint32_t(v.ring.size()));
  if (out != nullptr) std::memcpy(out, v.ring.data(), n);
  if (size != nullptr) *size = n;
  return true;
}

bool OpenDevice() {
  if (!gAudio.device && Table() != nullptr) gAudio.device = Table()->OpenAudio();
  return gAudio.device;
}

bool DeviceOpen() { return gAudio.device; }

bool Capturing() { return gAudio.capturing; }

void MixCaptured() {
  if (gAudio.capturing && Table() != nullptr) FollowClock();
}

bool StartCapture(uint32_t rate) {
  if (gAudio.device || Table() == nullptr || rate < 8000 || rate > kMaxRate) return false;
  FollowClock();
  gAudio.capturing = true;
  gAudio.captureRate = rate;
  gAudio.captureStartMs = Milliseconds();
  gAudio.captured.clear();
  return true;
}

std::vector<int16_t> StopCapture() {
  if (gAudio.capturing && Table() != nullptr) {
    // The mixer has moved the cursors up to now: the clock takes over from here.
    gAudio.lastMs = Milliseconds();
    MixDueFrames(gAudio.lastMs);
  }
  gAudio.capturing = false;
  std::vector<int16_t> out;
  out.swap(gAudio.captured);
  return out;
}

uint32_t RingSize(int voice) {
  return Exists(voice) ? uint32_t(gAudio.voices[voice].ring.size()) : 0;
}

}  // namespace audio
}  // namespace host
