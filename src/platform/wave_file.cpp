/*
 * Turns the bytes of a WAVE file into mono 16-bit samples. It walks the chunks after the 12-byte
 * header, remembers the format, stops at the sound data, then checks the format's values and
 * averages the channels of each frame. The output is reset first, so after a failure past the null
 * check it holds an empty sound.
 */
#include "platform/wave_file.h"

#include <cstring>

#include "platform/bytes.h"

namespace {

bool Fail(std::string* error, const char* what) {
  if (error != nullptr) *error = what;
  return false;
}

}  // namespace

bool DecodeWave(const uint8_t* data, size_t size, WaveSound* out, std::string* error) {
  if (out == nullptr) return Fail(error, "no sound to decode into");
  *out = WaveSound{};
  if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
      std::memcmp(data + 8, "WAVE", 4) != 0) {
    return Fail(error, "not a RIFF WAVE file");
  }
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  bool haveFormat = false;
  const uint8_t* samples = nullptr;
  size_t sampleBytes = 0;
  size_t at = 12;
  // The pad byte of an odd last chunk can put `at` one past the size, so that is tested first:
  // size - at would otherwise wrap to a huge number.
  while (at <= size && size - at >= 8) {
    const uint8_t* chunk = data + at;
    const uint32_t length = LoadLE32(chunk + 4);
    const size_t body = at + 8;
    const size_t available = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || available < 16) return Fail(error, "format chunk too short");
      format = LoadLE16(data + body);
      channels = LoadLE16(data + body + 2);
      rate = LoadLE32(data + body + 4);
      bits = LoadLE16(data + body + 14);
      // The extensible form names its real format in its sub-format's first two bytes.
      if (format == 0xFFFE && length >= 40 && available >= 40) format = LoadLE16(data + body + 24);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      samples = data + body;
      // A data chunk that claims more than the file holds is read as far as it goes.
      sampleBytes = length < available ? length : available;
      // The walk ends here, so a format chunk placed after the data is not seen and the file is
      // refused.
      break;
    }
    if (length > available) return Fail(error, "chunk past the end of the file");
    at = body + length + (length & 1);  // chunks are padded to an even size
  }
  if (!haveFormat) return Fail(error, "no format chunk");
  if (samples == nullptr) return Fail(error, "no sound data");
  if (format != 1) return Fail(error, "not plain PCM");
  if (channels < 1 || channels > 8) return Fail(error, "unsupported channel count");
  if (bits != 8 && bits != 16) return Fail(error, "unsupported bits per sample");
  if (rate < 1 || rate > kMaxWaveRate) return Fail(error, "sample rate out of range");
  const size_t frameBytes = size_t(channels) * (bits / 8);
  // Whole frames only: 10 bytes of 16-bit stereo make 2 frames, and the last 2 bytes are dropped.
  const size_t frames = sampleBytes / frameBytes;
  if (frames > kMaxWaveSamples) return Fail(error, "longer than a minute");
  out->rate = rate;
  out->samples.resize(frames);
  for (size_t f = 0; f < frames; ++f) {
    int32_t sum = 0;
    for (uint16_t c = 0; c < channels; ++c) {
      const uint8_t* p = samples + f * frameBytes + size_t(c) * (bits / 8);
      // Unsigned 8-bit samples are centred and widened: 0 becomes -32768, 128 becomes 0 and 255
      // becomes 32512.
      sum += bits == 8 ? (int32_t(p[0]) - 128) * 256 : int32_t(int16_t(LoadLE16(p)));
    }
    out->samples[f] = int16_t(sum / channels);
  }
  return true;
}
