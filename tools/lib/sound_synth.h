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
                         // warble, click, thunk, squeal, radio
  int32_t lengthMs = 0;  // before padding
  int32_t frequency = 0; // Hz, the kind's main pitch (0: the kind's own)
  bool loop = false;     // the whole sound repeats
};

// Parses the list: one sound or range per line, "<id>[-<last>] <kind> <ms> [<Hz>] [loop]";
// '#' starts a comment. False with `error` naming the line for anything else, an id outside
// 0..159, a kind not known or a number out of range.
bool ParseSoundList(const std::string& text, std::vector<SoundSpec>* out, std::string* error);
// The samples of one sound, padded with silence to a multiple of 1,850; a looping sound loops
// over all of them.
std::vector<uint8_t> SynthesiseSound(const SoundSpec& spec);
// A whole member: head and samples. Loop points equal mean no loop.
std::vector<uint8_t> BuildSoundMember(const std::vector<uint8_t>& samples, uint32_t loopStart,
                                      uint32_t loopEnd);
