// The SDL back end's audio device: one output stream of signed 16-bit samples into which the
// device's thread mixes the voices (audio.cpp). No device (no sound server, CI) is not an
// error: the voices then play silently with cursors following the clock.
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdio>

#include "host/backend.h"

namespace host::sdl_machine {
namespace {

SDL_AudioDeviceID gDevice = 0;
int gChannels = 2;
int gRate = 44100;

void SDLCALL Mix(void*, Uint8* stream, int length) {
  const int frames = length / int(sizeof(int16_t)) / gChannels;
  backend::MixVoices(reinterpret_cast<int16_t*>(stream), frames, gChannels, gRate);
}

void SaysNothing(const char*, int, const char*, int, const char*, ...) {}

// ALSA reports each device it fails to open on stderr, eight lines on a machine without a sound
// card. The game says once that sound is off instead: ALSA's reporter (in the library SDL loads)
// is given one that says nothing.
void QuietSoundLibraryErrors() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (alsa == nullptr) alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (alsa == nullptr) return;
  using Reporter = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetReporter = int (*)(Reporter);
  if (auto set = reinterpret_cast<SetReporter>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(SaysNothing);
  }
}

bool SoundIsOff() {
  static bool said = false;
  if (!said) std::fprintf(stderr, "no sound device: sound is off, the game goes on silently\n");
  said = true;
  return false;
}

}  // namespace

bool OpenAudio() {
  if (gDevice != 0) return true;
  QuietSoundLibraryErrors();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SoundIsOff();
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  // About 12 ms at 44.1 kHz: short enough that a refill written just behind a cursor is heard
  // in time, long enough not to starve.
  want.samples = 512;
  want.callback = Mix;
  SDL_AudioSpec have{};
  gDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (gDevice == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return SoundIsOff();
  }
  gChannels = have.channels > 0 ? have.channels : 1;
  gRate = have.freq > 0 ? have.freq : 44100;
  SDL_PauseAudioDevice(gDevice, 0);
  return true;
}

void CloseAudio() {
  if (gDevice == 0) return;
  SDL_CloseAudioDevice(gDevice);
  gDevice = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void LockAudio() {
  if (gDevice != 0) SDL_LockAudioDevice(gDevice);
}

void UnlockAudio() {
  if (gDevice != 0) SDL_UnlockAudioDevice(gDevice);
}

}  // namespace host::sdl_machine
