// The menu sounds: WAVE resources played on the host's menu channel, each one cutting off the
// one before. Decoded sounds are kept by id.
#include <cstdio>
#include <map>
#include <memory>

#include "host/host.h"
#include "host/sound_channels.h"
#include "platform/key_events.h"
#include "platform/wave_file.h"

namespace {

struct LoadedSound {
  host::SampleRun samples;  // null: missing or damaged
  uint32_t rate = 0;
};
std::map<uint32_t, LoadedSound> gSounds;

const LoadedSound& SoundOf(uint32_t id) {
  auto it = gSounds.find(id);
  if (it != gSounds.end()) return it->second;
  LoadedSound loaded;
  std::vector<uint8_t> bytes;
  if (host::LoadResource("WAVE", id, &bytes)) {
    WaveSound wave;
    std::string error;
    if (DecodeWave(bytes.data(), bytes.size(), &wave, &error)) {
      loaded.rate = wave.rate;
      loaded.samples = std::make_shared<const std::vector<int16_t>>(std::move(wave.samples));
    } else {
      std::fprintf(stderr, "veska: sound %u is damaged (%s) and stays silent\n", unsigned(id),
                   error.c_str());
    }
  }
  return gSounds[id] = loaded;
}

}  // namespace

void PlayMenuWave(uint32_t id) {
  const LoadedSound& sound = SoundOf(id);
  if (sound.samples == nullptr || sound.samples->empty()) {
    host::StopChannel(host::SoundChannel::Menu);
    return;
  }
  host::PlayChannel(host::SoundChannel::Menu, sound.samples, sound.rate, 0, host::kFullVolume);
}

void StopMenuWave() { host::StopChannel(host::SoundChannel::Menu); }

void FlushMenuSounds() { gSounds.clear(); }
