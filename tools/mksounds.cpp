// mksounds <sound list> <output folder>: synthesises the flight's sounds SND0000..SND0159 from
// the list, one archive member file per sound; the spoken ones are said by espeak-ng. Every
// number must be listed once.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_output.h"
#include "platform/sound_bank.h"
#include "sound_synth.h"

// Parses the whole list into sounds and voices, checks that the numbering is complete, then makes
// and writes the sounds one by one in list order. Spoken kinds are looked up by voice name and go
// through the speech path; the others are synthesised directly. Numbering faults stop the run
// before any sound is made, while a later failure leaves the earlier files in place.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mksounds <sound list> <output folder>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mksounds: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<SoundSpec> specs;
  std::vector<SpeechVoice> voices;
  std::string error;
  if (!ParseSoundList(text.str(), &specs, &error, &voices)) {
    std::fprintf(stderr, "mksounds: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::vector<int> seen(kSoundCount, 0);
  // The id is used as an index unchecked, so the parser must only let through ids from 0 to
  // kSoundCount - 1.
  for (const SoundSpec& s : specs) ++seen[size_t(s.id)];
  for (int id = 0; id < kSoundCount; ++id) {
    // Counting, rather than marking, catches both a missing number (0) and a repeated one (2 or
    // more).
    if (seen[size_t(id)] != 1) {
      std::fprintf(stderr, "mksounds: sound %d is listed %d times (once is needed)\n", id,
                   seen[size_t(id)]);
      return 1;
    }
  }
  for (const SoundSpec& s : specs) {
    std::vector<uint8_t> samples;
    if (IsSpokenKind(s.kind)) {
      const SpeechVoice* voice = nullptr;
      for (const SpeechVoice& v : voices) {
        // The search runs to the end, so the last of several voices with one name is used.
        if (v.name == s.voice) voice = &v;
      }
      if (voice == nullptr || !SynthesiseSpeech(s, *voice, argv[2], &samples, &error)) {
        std::fprintf(stderr, "mksounds: %s\n", error.c_str());
        return 1;
      }
    } else {
      samples = SynthesiseSound(s);
    }
    // A looped sound repeats from 0 to its full length; an end of 0 goes with sounds that do not
    // loop.
    const uint32_t loopEnd = s.loop ? uint32_t(samples.size()) : 0;
    const std::vector<uint8_t> member = BuildSoundMember(samples, 0, loopEnd);
    char name[9];
    FormatSoundMemberName(s.id, name);
    const std::string path = std::string(argv[2]) + "/" + name;
    if (!WriteBinaryFile(path, member)) {
      std::fprintf(stderr, "mksounds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
