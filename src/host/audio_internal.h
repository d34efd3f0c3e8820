// What the shared voice code (audio.cpp) offers the back ends' own audio files inside the host
// layer.
#pragma once

#include <cstdint>

namespace host::audio {

// Moves a voice's cursor (headless tests); the offset is taken modulo the ring's size.
void SetCursor(int voice, uint32_t offset);
// Copies a voice's ring; false for a voice that does not exist.
bool CopyRing(int voice, uint8_t* out, uint32_t capacity, uint32_t* size);
uint32_t RingSize(int voice);

// The menu and movie channels (sound_channels.cpp): mixed after the voices by MixVoices; stopped
// when the voices close.
void MixChannels(int16_t* out, int frames, int channels, int deviceRate);
void StopAllChannels();
// Opens the audio device for the channels when it is not open; a machine that refused it once
// is not asked again until the voices close. True when it is open.
bool OpenDeviceForChannels();
bool DeviceOpen();

}  // namespace host::audio
