// Stand-in for the sound bank: silent.
#include "sim/sound_bank_hooks.h"

// PlaySoundEffect is the sound bank's own (platform/sound_bank.cpp).
void StopSoundEffect(int32_t) {}
bool IsSoundEffectPlaying(int32_t) { return false; }
void SetEngineSound(int32_t) {}
