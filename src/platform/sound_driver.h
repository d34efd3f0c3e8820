// The sound driver: four mono voices, each a looping buffer of two halves that UpdateSound
// refills, once per frame, from a chain of segments (pieces of sample data played in order).
// Looping is a segment that continues into itself; stopping lets the chain run into a segment of
// silence. Voice 0 is the engine: exact byte offsets and a variable rate. Voices 1 to 3 work in
// whole halves (their offsets are rounded down to multiples of a half).
//
// Samples are 8-bit unsigned mono at 11,127 Hz, 128 being silence. Sample data handed to a
// voice is used in place and must stay valid while the voice may still play it.
//
// Without sound (InitSoundDriver not called, or the machine has no audio at all) every call
// succeeds and does nothing. Single-threaded: the flight loop and the simulation step only.
#pragma once

#include <cstdint>

constexpr int kSoundVoiceCount = 4;
constexpr uint32_t kSoundVoiceBufferBytes = 3700;
constexpr uint32_t kSoundVoiceHalfBytes = 1850;
constexpr uint32_t kSoundSampleRate = 11127;
constexpr int kSoundSegmentsPerVoice = 23;

struct SoundSegment {
  uint32_t position;           // byte offset of the next byte to play
  const uint8_t* data;         // the sample bytes the offsets count in
  uint32_t start, end;         // [start, end)
  SoundSegment* next;          // the following segment of the ring
  SoundSegment* continuation;  // itself for a repeating segment, else next
};

struct SoundVoice {
  SoundSegment ring[kSoundSegmentsPerVoice];
  SoundSegment* current;  // the segment being played
  int nextSlot;           // the ring slot the next new segment takes
  uint8_t refillHalf;     // which half of the buffer to refill next (0 or 1)
};

extern uint8_t gSilenceBuffer[kSoundVoiceBufferBytes];

// Starts the driver (a running one is shut down first): four voices on silence, playing. True
// when sound is on, and also when there is no audio at all (sound stays off).
bool InitSoundDriver();
// Silences every voice and releases the voices; sound is off afterwards.
void ShutdownSoundDriver();
bool IsSoundOn();

// Replaces what the voice plays by the sound at `data`: from `start`, `length` bytes in all,
// repeating [loopStart, loopEnd) when they differ. False when start >= length (after rounding)
// and for a voice outside 0..3; the voice then keeps what it played.
bool StartVoice(int voice, const uint8_t* data, uint32_t start, uint32_t length,
                uint32_t loopStart, uint32_t loopEnd);
// Appends the sound to what the voice plays: whatever repeats now plays out once, then the
// new sound. False as for StartVoice, and when the voice's ring has no room for the new
// segments (the sound is then dropped rather than overwriting segments still to be played).
bool QueueOnVoice(int voice, const uint8_t* data, uint32_t start, uint32_t length,
                  uint32_t loopStart, uint32_t loopEnd);
// The voice plays to the end of its current segment and what is chained after it (a repeat
// once) and then falls silent.
void StopVoice(int voice);
// The voice is silent from the next refill on.
void SilenceVoice(int voice);
// The current segment plays something other than silence.
bool IsVoiceBusy(int voice);
// The data of the current segment (null with sound off).
const uint8_t* GetVoiceSegmentData(int voice);
// Voice 0's rate: (value x 11,127) >> 15 Hz; 32,768 is the nominal rate.
void SetVoice0Rate(uint32_t value);
// The rate SetVoice0Rate gives for `value`.
uint32_t Voice0RateFor(uint32_t value);
// The per-frame refill of the half each play cursor has just left. Needed at least once per
// half-buffer time (about 166 ms).
void UpdateSound();
// Stop every voice buffer; play each again from where it stood.
void PauseAllVoices();
void ResumeAllVoices();
