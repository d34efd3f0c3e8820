// What the shared voice code (audio.cpp) offers the back ends' own audio files inside the host
// layer.
#pragma once

#include <cstdint>

namespace host::audio {

// Closes the voices and the audio device (Shutdown).
void CloseDevice();

// Moves a voice's cursor (headless tests); the offset is taken modulo the ring's size.
void SetCursor(int voice, uint32_t offset);
// Copies a voice's ring; false for a voice that does not exist.
bool CopyRing(int voice, uint8_t* out, uint32_t capacity, uint32_t* size);
uint32_t RingSize(int voice);

}  // namespace host::audio
