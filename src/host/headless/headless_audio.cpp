// The headless machine's audio and joystick: no audio device (the voices play silently, their
// cursors following the virtual clock) and a scripted joystick that tests attach and move.
#include <vector>

#include "host/audio_internal.h"
#include "host/backend.h"
#include "host/headless.h"

namespace host {
namespace headless_machine {

namespace {

// Gives headless runs a joystick held in memory and an audio device that refuses to open. Tests
// write the shared gJoystick through the functions in `headless`, and OpenJoystick and
// ReadJoystick copy it out to the back end's caller. Voice and capture calls are passed on to the
// audio layer.
struct ScriptedJoystick {
  bool attached = false;
  bool readable = true;
  JoystickCaps caps{};
  JoystickState state{};
};

ScriptedJoystick gJoystick;
int gAudioOpens = 0;

}  // namespace

// Zeroed hats would not be centred, so the centred state is set after the struct is cleared.
void ResetAudioAndJoystick() {
  gAudioOpens = 0;
  gJoystick = ScriptedJoystick{};
  gJoystick.state = headless::CentredJoystickState();
}

// The attempt is counted before it fails, so AudioDeviceOpens reports requests, not successes.
bool OpenAudio() {
  ++gAudioOpens;
  return false;
}
void CloseAudio() {}
void LockAudio() {}
void UnlockAudio() {}

bool OpenJoystick(JoystickCaps* caps) {
  if (!gJoystick.attached) return false;
  *caps = gJoystick.caps;
  return true;
}

void CloseJoystick() {}

bool ReadJoystick(JoystickState* state) {
  if (!gJoystick.attached || !gJoystick.readable) return false;
  *state = gJoystick.state;
  return true;
}

}  // namespace headless_machine

namespace headless {

int AudioDeviceOpens() { return headless_machine::gAudioOpens; }

void SetVoicePlayCursor(int voice, uint32_t offset) { audio::SetCursor(voice, offset); }

bool ReadVoiceBuffer(int voice, std::vector<uint8_t>* bytes) {
  if (bytes == nullptr) return false;
  // The copy needs a buffer of the ring's size beforehand; on failure it is emptied again so that
  // no zeros pass for sound.
  bytes->assign(audio::RingSize(voice), uint8_t{0});
  uint32_t size = 0;
  if (!audio::CopyRing(voice, bytes->data(), uint32_t(bytes->size()), &size)) {
    bytes->clear();
    return false;
  }
  return true;
}

bool StartAudioCapture(uint32_t rate) { return audio::StartCapture(rate); }

std::vector<int16_t> StopAudioCapture() { return audio::StopCapture(); }

JoystickState CentredJoystickState() {
  JoystickState state{};
  for (uint32_t& hat : state.hats) hat = 0xFFFF;
  return state;
}

void AttachJoystick(const JoystickCaps& caps) {
  headless_machine::gJoystick.attached = true;
  headless_machine::gJoystick.readable = true;
  headless_machine::gJoystick.caps = caps;
  headless_machine::gJoystick.state = CentredJoystickState();
}

// Capabilities and state stay stored, but reads fail until AttachJoystick replaces both.
void DetachJoystick() { headless_machine::gJoystick.attached = false; }

void SetJoystickState(const JoystickState& state) { headless_machine::gJoystick.state = state; }

void SetJoystickReadable(bool readable) { headless_machine::gJoystick.readable = readable; }

}  // namespace headless
}  // namespace host
