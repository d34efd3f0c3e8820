// Sound effects of the flight by number (0..159). Sound never changes the simulation: a test of
// "playing" is only ever used to avoid restarting a sound.
#pragma once

#include <cstdint>

void PlaySoundEffect(int32_t sound);
void StopSoundEffect(int32_t sound);
bool IsSoundEffectPlaying(int32_t sound);
// The engine voice: pitch 0..32768 (0 stops it).
void SetEngineSound(int32_t pitch);
