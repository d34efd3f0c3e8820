// Synthesis of the flight's sounds: every sound is made from a line of the sound list
// (data/sounds/sounds.txt) by a deterministic generator, and stored as an archive member of the
// sound bank's form (a 22-byte big-endian head, then 8-bit unsigned mono samples at 11,127 Hz).
//
// Lengths and loop points are whole multiples of a voice's half buffer (1,850 bytes): the
// shared voices round them down to that, so a sound that isn't padded loses its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SoundSpec {
  int32_t id = 0;
  std::string kind;      // engine, afterburner, gun, missile, explosion, wind, noise, tone,
                         // steady, warble, click, thunk, squeal; radio and speech are spoken
  int32_t lengthMs = 0;  // before padding (spoken sounds: as long as their words)
  int32_t frequency = 0; // Hz, the kind's main pitch (0: the kind's own)
  bool loop = false;     // the whole sound repeats
  std::string voice;     // spoken: the name of its voice line
  std::string words;     // spoken: what is said
};

// A speaker: the espeak-ng voice, its speed in words a minute and its pitch (0..99).
struct SpeechVoice {
  std::string name;
  std::string espeakVoice;
  int32_t wordsPerMinute = 165;
  int32_t pitch = 50;
};

bool IsSpokenKind(const std::string& kind);

// Parses the list: one sound or range per line, "<id>[-<last>] <kind> <ms> [<Hz>] [loop]", or a
// spoken one, "<id> radio|speech <voice> "<words>"", and the voices, "voice <name> <espeak voice>
// <words a minute> <pitch>"; '#' starts a comment outside the words. False with `error` naming
// the line for anything else: an id outside 0..159, a kind or voice not known, a number out of
// range, words that are empty, unquoted or hold a control character.
bool ParseSoundList(const std::string& text, std::vector<SoundSpec>* out, std::string* error,
                    std::vector<SpeechVoice>* voices = nullptr);
// The samples of one synthesised sound, padded with silence to a multiple of 1,850; a looping
// sound loops over all of them.
std::vector<uint8_t> SynthesiseSound(const SoundSpec& spec);
// The samples of a spoken sound: espeak-ng says the words in the voice into a temporary file in
// `workFolder` (it runs without a shell; the words go to it in a file), then the speech is
// resampled to 11,127 Hz, band-passed as a radio (300 to 3,000 Hz, with squelch at both ends)
// or as the cockpit intercom (200 to 4,000 Hz), clipped and quantised to 8 bits, padded to whole
// halves. False with `error` when espeak-ng cannot be run or gives no speech.
bool SynthesiseSpeech(const SoundSpec& spec, const SpeechVoice& voice, const std::string& workFolder,
                      std::vector<uint8_t>* samples, std::string* error);
// The speech part alone, for tests: 16-bit mono samples at `rate` Hz to the stored samples.
std::vector<uint8_t> FilterSpeech(const std::vector<int16_t>& pcm, int32_t rate, bool radio,
                                  uint32_t seed);
// A whole member: head and samples. Loop points equal mean no loop.
std::vector<uint8_t> BuildSoundMember(const std::vector<uint8_t>& samples, uint32_t loopStart,
                                      uint32_t loopEnd);
