// What the shared voice code (audio.cpp) offers the back ends' own audio files inside the host
// layer.
#pragma once

#include <cstdint>
#include <vector>

namespace host::audio {

// Closes the voices and the audio device (Shutdown).
void CloseDevice();

// Moves a voice's cursor (headless tests); the offset is taken modulo the ring's size.
void SetCursor(int voice, uint32_t offset);
// Copies a voice's ring; false for a voice that does not exist.
bool CopyRing(int voice, uint8_t* out, uint32_t capacity, uint32_t* size);
uint32_t RingSize(int voice);

// The menu and movie channels (sound_channels.cpp): mixed after the voices by MixVoices, and
// stopped and forgotten when the host shuts down.
void MixChannels(float* mix, int frames, int deviceRate);
void ResetChannels();
// Opens the audio device when it is not open (the channels play in the shell, before any
// flight's voices); true when it is open.
bool OpenDevice();
bool DeviceOpen();

// Without a device: records the mix (mono) at `rate` Hz as the clock moves (headless.h).
bool StartCapture(uint32_t rate);
std::vector<int16_t> StopCapture();
bool Capturing();
// While recording: mixes what is due by the clock (the channels call it as the voices do).
void MixCaptured();

}  // namespace host::audio
