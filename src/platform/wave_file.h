// RIFF WAVE sounds (the shell's menu sounds): uncompressed PCM of 8 or 16 bits, any number of
// channels, any rate. Every size from the file is checked before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct WaveSound {
  uint32_t rate = 0;             // samples per second
  std::vector<int16_t> samples;  // mono: the channels averaged
};

constexpr uint32_t kMaxWaveRate = 192000;
constexpr size_t kMaxWaveSamples = size_t(192000) * 60;  // a minute at the highest rate

// False with `error` saying what is wrong for anything but a plain PCM WAVE (8-bit unsigned or
// 16-bit signed, 1 to 8 channels, a rate of 1 to 192,000 Hz, at most a minute).
bool DecodeWave(const uint8_t* data, size_t size, WaveSound* out, std::string* error);
