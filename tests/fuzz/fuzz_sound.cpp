// Fuzzes the sound member reader and the voices that play what it read: any member decodes or
// is refused, and the chains built from its numbers never read outside its samples, whichever
// voice plays them, queued or looped, over many refills.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seed members there and exits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file_output.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/bytes.h"
#include "platform/sound_bank.h"
#include "platform/sound_driver.h"
#include "sound_synth.h"

namespace {

int WriteSeeds(const std::string& folder) {
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(BuildSoundMember(std::vector<uint8_t>(4000, 90), 0, 0));
  seeds.push_back(BuildSoundMember(std::vector<uint8_t>(7400, 160), 1850, 5550));
  seeds.push_back(BuildSoundMember(std::vector<uint8_t>(100, 30), 0, 100));
  std::vector<uint8_t> lying = BuildSoundMember(std::vector<uint8_t>(300, 200), 10, 250);
  StoreBE32(lying.data() + 4, 0x7FFFFFFF);  // a length far past the member
  StoreBE32(lying.data() + 16, 0xFFFFFFFF);
  seeds.push_back(lying);
  seeds.push_back(std::vector<uint8_t>(21, 0));
  return WriteSeedFiles(folder, seeds) ? 0 : 1;
}

// Puts every cursor in one half and then the other: each voice refills at least once.
void Refill(int times) {
  for (int t = 0; t < times; ++t) {
    for (uint32_t at : {0u, kSoundVoiceHalfBytes}) {
      for (int v = 0; v < kSoundVoiceCount; ++v) host::headless::SetVoicePlayCursor(v, at);
      UpdateSound();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  host::Init(host::Backend::Headless);
  host::headless::SetIdleStep(0);
  if (!InitSoundDriver() || !IsSoundOn()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoundHeader h{};
  if (!DecodeSoundHeader(data, size, &h)) {
    if (size >= kSoundHeaderBytes) std::abort();
    return 0;
  }
  if (h.length > size - kSoundHeaderBytes || h.loopEnd > h.length || h.loopStart > h.loopEnd) {
    std::abort();
  }
  // The samples in a block of exactly their size, so any read past them is caught.
  auto* samples = static_cast<uint8_t*>(std::malloc(h.length == 0 ? 1 : h.length));
  if (samples == nullptr) return 0;
  std::memcpy(samples, data + kSoundHeaderBytes, h.length);
  // A few starts taken from the data itself.
  const uint32_t start = size > kSoundHeaderBytes ? data[kSoundHeaderBytes] * 37u : 0;
  for (int v = 0; v < kSoundVoiceCount; ++v) {
    StartVoice(v, samples, v == 0 ? 0 : start, h.length, h.loopStart, h.loopEnd);
  }
  Refill(3);
  for (int i = 0; i < 12; ++i) {
    QueueOnVoice(1 + i % 3, samples, 0, h.length, h.loopStart, h.loopEnd);
  }
  QueueOnVoice(0, samples, start % (h.length + 1), h.length, h.loopStart, h.loopEnd);
  Refill(4);
  for (int v = 0; v < kSoundVoiceCount; ++v) StopVoice(v);
  Refill(8);
  // Nothing may still play from the block once it goes.
  for (int v = 0; v < kSoundVoiceCount; ++v) SilenceVoice(v);
  Refill(1);
  for (int v = 0; v < kSoundVoiceCount; ++v) {
    if (GetVoiceSegmentData(v) != gSilenceBuffer) std::abort();
  }
  std::free(samples);
  return 0;
}
