// The sound bank: a flight's sounds 0 to 159, loaded from the data archive at flight start
// (member "SND%04d"), with the voice each plays on and a mask of owners that want it to keep
// playing. Voice 0 is the engine's; voices 1 to 3 are shared by every other sound. Sound cannot
// change the simulation: nothing here is read back by a simulation step except the playing
// state, which only decides whether a sound is started.
//
// Every entry point checks its sound number (0..159) and owner bit (0..31) and does nothing (or
// answers false, -1) outside them, since numbers come from mission files.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kSoundCount = 160;
constexpr uint32_t kSoundHeaderBytes = 22;

// The stored head of a sound member, big-endian: 0, the length of the sample data, reserved,
// loop start, loop end (equal to the start: no loop), a reserved u16; the samples follow.
struct SoundHeader {
  uint32_t zero;
  uint32_t length;
  uint32_t reserved;
  uint32_t loopStart;
  uint32_t loopEnd;
  uint16_t reserved2;
};

// Reads the head of a member of `size` bytes. False when it is shorter than the head. The
// numbers are made safe for the bytes there are: the length is cut to the samples present and
// the loop points to the length (loop end below loop start means no loop).
bool DecodeSoundHeader(const uint8_t* member, size_t size, SoundHeader* out);
// Writes the 22-byte head.
void EncodeSoundHeader(const SoundHeader& header, uint8_t out[kSoundHeaderBytes]);

struct SoundEntry {
  SoundHeader header;
  const uint8_t* samples;  // header.length bytes inside the loaded member
  void* block;             // the loaded member (FreeBlock)
};

struct SoundSlot {
  SoundEntry* entry;  // null when not loaded
  int32_t voice;      // the voice it last played on, -1 none
  uint32_t owners;    // bit b set while owner b wants the sound
};

extern SoundSlot* gSoundTable;  // null outside a flight
extern int32_t gLastVoice;      // the voice of the last sound started, -1 none

bool InitSoundBank();
// start 0: sounds 0 and 1; 2: 2 to 29; 30: 30 to 159; any other start: false.
bool LoadSoundRange(int32_t start);
void FreeSoundBank();
void PauseSounds();
void ResumeSounds();

int32_t PickFreeVoice();
int32_t ClaimSoundVoice(int32_t owner, int32_t id);
void ReleaseSoundOwner(int32_t owner, int32_t id);
void PlaySoundOnVoice(int32_t voice, int32_t id);
void SwapSoundOnVoice(int32_t oldId, int32_t newId);
void SetEnginePitch(uint32_t value);
void StopSound(int32_t id);
void StopVoiceSounds(int32_t voice);
void PlaySoundEffect(int32_t id);
void PlayRadioSoundEffect(int32_t id);
void QueueSoundOnLastVoice(int32_t id);
void QueueFollowOnSample(int32_t id);
bool IsSoundPlaying(int32_t id);

// The member name of sound `id` ("SND0042"); `out` holds 8 characters and a NUL.
void FormatSoundMemberName(int32_t id, char out[9]);
