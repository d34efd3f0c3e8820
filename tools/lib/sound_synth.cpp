/*
 * Makes the game's 8-bit sounds from a text list. ParseSoundList turns the text into one SoundSpec
 * per sound id, plus the voices that spoken sounds name. From there the path splits:
 * SynthesiseSound renders an effect from sines and filtered noise, while SynthesiseSpeech has
 * espeak-ng write a wave file, decodes it and passes it through FilterSpeech. Both paths end in
 * samples at one rate, in whole blocks of kHalf, which BuildSoundMember puts behind a header. The
 * noise is seeded from the sound's id, so a rendered effect comes out the same each time.
 */
#include "sound_synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <spawn.h>
#include <sys/wait.h>

#include "platform/sound_bank.h"

// POSIX leaves it to the program to declare this; RunProgram hands it on to the child.
extern char** environ;

namespace {

// Samples per second of everything produced here; the filters and the sample counts derive from
// it.
constexpr double kRate = 11127.0;
// Finished sounds are a whole number of these blocks long, each about 166 ms (1850 / 11127 s).
constexpr uint32_t kHalf = 1850;
constexpr double kPi = 3.14159265358979323846;

// The kinds a sound list may use. All but the last two have a branch in Render; a kind added here
// without one would render as silence.
const char* const kKinds[] = {"engine", "afterburner", "gun",   "missile", "explosion",
                              "wind",   "noise",       "tone",  "steady",  "warble",
                              "click",  "thunk",       "squeal", "radio",  "speech"};

bool KnownKind(const std::string& kind) {
  return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

// A small generator of our own, so the sounds are the same on every machine.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  double Next() {  // -1..1
    state_ = state_ * 1664525u + 1013904223u;
    // The top 24 bits run from 0 to 2^24 - 1, which gives -1 up to just under 1. The low bits are
    // dropped because in a generator of this type they repeat after short periods.
    return double(state_ >> 8) / double(1u << 23) - 1.0;
  }

 private:
  uint32_t state_;
};

// A one-pole low-pass filter.
struct LowPass {
  // k is the share of the gap to the input that each step closes, about 0.36 for a cutoff of 800
  // Hz. Render changes k during some sounds; y carries over, so the output does not jump.
  double k, y = 0;
  explicit LowPass(double cutoff) : k(1.0 - std::exp(-2.0 * kPi * cutoff / kRate)) {}
  double Step(double x) { return y += k * (x - y); }
};

// Maps -1..1 to 8..248 around 128, the level of silence that the padding uses too. Louder input is
// clipped, so it cannot wrap round in the byte.
uint8_t ToSample(double v) {
  const double clipped = std::clamp(v, -1.0, 1.0);
  return uint8_t(std::lround(128.0 + clipped * 120.0));
}

// Rises from 0 to 1 over the attack, then falls in a straight line to 0 at total: with an attack
// of 0.03 and a total of 1.03, t = 0.53 gives 0.5. The floor of 1e-6 avoids a division by zero
// when the sound is no longer than its attack.
double Envelope(double t, double attack, double total) {
  if (t < attack) return t / attack;
  return std::max(0.0, 1.0 - (t - attack) / std::max(1e-6, total - attack));
}

// Sound signals, t in seconds, n the sample number.
void Render(const SoundSpec& s, std::vector<double>* out) {
  const size_t count = size_t(double(s.lengthMs) * kRate / 1000.0);
  out->assign(count, 0.0);
  // Ids listed as one range share their settings but not their noise.
  Noise noise(uint32_t(s.id) + 7u);
  const double total = double(count) / kRate;
  double f = s.frequency > 0 ? s.frequency : 0;
  if (s.loop && (s.kind == "engine" || s.kind == "afterburner" || s.kind == "steady")) {
    // Whole cycles over the loop (its length cut to whole halves), so it repeats without a
    // click.
    const double loopSeconds = double(std::max<size_t>(kHalf, count / kHalf * kHalf)) / kRate;
    // A looped sound of these kinds without a frequency is tuned from 150 Hz, so the other
    // defaults further down serve the unlooped ones.
    const double wanted = f > 0 ? f : 150;
    // For 1000 ms the loop is 6 * 1850 = 11100 samples, or 0.9976 s; 150 Hz would make 149.6
    // cycles, so it becomes 150 cycles at 150.4 Hz. The rounding relies on the same cut to whole
    // halves that SynthesiseSound makes.
    f = std::max(1.0, std::round(wanted * loopSeconds)) / loopSeconds;
  }
  LowPass lp1(f > 0 ? f : 800), lp2(f > 0 ? f * 0.5 : 400);
  // Summed sample by sample for the kinds whose frequency moves. Multiplying a changing frequency
  // by t would make the wave jump.
  double phase = 0;
  for (size_t n = 0; n < count; ++n) {
    const double t = double(n) / kRate;
    double v = 0;
    if (s.kind == "engine") {
      // A turbine: a whine with its harmonics over a low roar. The loop is a whole number of
      // periods of every part so it repeats without a click.
      const double base = f > 0 ? f : 150;
      v = 0.35 * std::sin(2 * kPi * base * t) + 0.2 * std::sin(2 * kPi * base * 2 * t) +
          0.1 * std::sin(2 * kPi * base * 3 * t) + 0.3 * lp1.Step(noise.Next());
    } else if (s.kind == "afterburner") {
      // A roar: noise below about 900 Hz over a low throb.
      lp2.k = 1.0 - std::exp(-2.0 * kPi * 900.0 / kRate);
      v = 1.1 * lp2.Step(noise.Next()) + 0.2 * std::sin(2 * kPi * (f > 0 ? f : 60) * t);
    } else if (s.kind == "gun") {
      // Rounds at 'frequency' per second, each a sharp crack.
      const double rate = f > 0 ? f : 25;
      // Time since the latest round: at 25 a second the period is 0.04 s, so t = 0.05 gives 0.01.
      // Both parts of the crack decay from there and start again with the next round.
      const double since = std::fmod(t, 1.0 / rate);
      v = noise.Next() * std::exp(-since * 90.0) + 0.4 * std::sin(2 * kPi * 90 * since) *
                                                        std::exp(-since * 40.0);
    } else if (s.kind == "missile") {
      // The cutoff slides from 2800 Hz down to 600 Hz, so the hiss grows duller as the missile
      // goes.
      const double sweep = 600 + 2200 * (1 - t / total);
      lp1.k = 1.0 - std::exp(-2.0 * kPi * sweep / kRate);
      v = 1.2 * lp1.Step(noise.Next()) * Envelope(t, 0.03, total);
    } else if (s.kind == "explosion") {
      // Scaled by the length, so an explosion of any duration ends at about 2% of its level
      // (e^-4).
      const double decay = std::exp(-t * 4.0 / total);
      v = (3.2 * lp2.Step(lp1.Step(noise.Next())) + 0.3 * std::sin(2 * kPi * 45 * t)) * decay;
      // Unfiltered noise over the first 20 ms gives the blast a sharp front that the two
      // low-passes would have rounded off.
      if (t < 0.02) v += noise.Next() * (1 - t / 0.02);
    } else if (s.kind == "wind" || s.kind == "noise") {
      const double gust = 0.7 + 0.3 * std::sin(2 * kPi * t / total);  // whole period: loops
      v = 1.3 * lp1.Step(noise.Next()) * (s.kind == "wind" ? gust : 1.0);
    } else if (s.kind == "tone") {
      // A warning: the tone on for half of every 250 ms.
      const bool on = std::fmod(t, 0.25) < 0.125;
      // The sign of the sine makes a square wave.
      v = on ? 0.6 * (std::sin(2 * kPi * (f > 0 ? f : 1000) * t) > 0 ? 1 : -1) : 0;
    } else if (s.kind == "steady") {
      // A clear tone, whole cycles over a loop.
      v = 0.6 * std::sin(2 * kPi * (f > 0 ? f : 1000) * t);
    } else if (s.kind == "warble") {
      // Swings 15% either way eight times a second: 900 Hz moves between 765 and 1035 Hz.
      const double fm = (f > 0 ? f : 900) * (1 + 0.15 * std::sin(2 * kPi * 8 * t));
      phase += 2 * kPi * fm / kRate;
      v = 0.6 * std::sin(phase);
    } else if (s.kind == "click") {
      v = (t < 0.015 ? noise.Next() : 0) +
          0.5 * std::sin(2 * kPi * (f > 0 ? f : 1400) * t) * std::exp(-t * 60);
    } else if (s.kind == "thunk") {
      v = 0.9 * std::sin(2 * kPi * (f > 0 ? f : 70) * t) * std::exp(-t * 12) +
          0.3 * lp1.Step(noise.Next()) * std::exp(-t * 30);
    } else if (s.kind == "squeal") {
      // Noise shifts the frequency by up to 120 Hz at each sample, which roughens the tone.
      phase += 2 * kPi * ((f > 0 ? f : 1800) + 120 * noise.Next()) / kRate;
      v = 0.5 * std::sin(phase) * Envelope(t, 0.02, total);
    }
    (*out)[n] = v;
  }
}

}  // namespace

bool IsSpokenKind(const std::string& kind) { return kind == "radio" || kind == "speech"; }

namespace {

// The quoted words at the rest of a line: printable text between double quotes, nothing after
// them but a comment.
bool ParseWords(const std::string& rest, std::string* words) {
  const size_t open = rest.find('"');
  if (open == std::string::npos) return false;
  const size_t close = rest.find('"', open + 1);
  // There is no escape for a quote inside the words: the second one ends them. An empty pair is
  // refused.
  if (close == std::string::npos || close == open + 1) return false;
  for (size_t i = 0; i < open; ++i) {
    if (rest[i] != ' ' && rest[i] != '\t') return false;
  }
  const size_t after = rest.find_first_not_of(" \t", close + 1);
  if (after != std::string::npos && rest[after] != '#') return false;
  *words = rest.substr(open + 1, close - open - 1);
  for (const char c : *words) {
    // The cast keeps bytes above 127, as in UTF-8 text, from counting as negative and being
    // refused as control characters.
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  }
  return true;
}

}  // namespace

// Works in two passes, since a voice may be listed after the sounds that use it: the lines first,
// then a check of the voice names. On failure, out keeps the sounds read before the error and
// voices is left untouched.
bool ParseSoundList(const std::string& text, std::vector<SoundSpec>* out, std::string* error,
                    std::vector<SpeechVoice>* voices) {
  out->clear();
  std::vector<SpeechVoice> known;
  // One line number for each spoken sound, in the order of out. This holds because a spoken line
  // adds exactly one sound.
  std::vector<int> spokenLines;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto fail = [&](const std::string& why) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    // A comment starts at '#' outside the quoted words.
    const size_t quote = line.find('"');
    const size_t hash = line.find('#');
    // A '#' behind the closing quote stays in the line; ParseWords accepts it there.
    if (hash != std::string::npos && (quote == std::string::npos || hash < quote)) line.erase(hash);
    std::istringstream words(line);
    std::string range, kind, word;
    if (!(words >> range)) continue;
    if (range == "voice") {
      SpeechVoice v;
      // The last read must fail: a fifth word on the line is an error.
      if (!(words >> v.name >> v.espeakVoice >> v.wordsPerMinute >> v.pitch) || (words >> word)) {
        return fail("a voice is: voice <name> <espeak voice> <words a minute> <pitch>");
      }
      for (const char c : v.name + v.espeakVoice) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != '_') {
          return fail("a voice name holds letters, digits, '-', '+' and '_' only");
        }
      }
      if (v.wordsPerMinute < 80 || v.wordsPerMinute > 450 || v.pitch < 0 || v.pitch > 99) {
        return fail("words a minute must be 80..450 and the pitch 0..99");
      }
      known.push_back(v);
      continue;
    }
    int first = -1, last = -1;
    {
      const size_t dash = range.find('-');
      try {
        size_t used = 0;
        first = std::stoi(range.substr(0, dash), &used);
        // stoi stops at the first character that is no digit, so used shows whether the whole
        // number was read: "12x" uses 2 of 3 characters. For "12-15" the two halves must use 2
        // characters each. An empty half throws and ends in the catch below.
        if (used != (dash == std::string::npos ? range.size() : dash)) return fail("bad id");
        last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1), &used);
        if (dash != std::string::npos && used != range.size() - dash - 1) return fail("bad id");
      } catch (...) {
        return fail("bad id '" + range + "'");
      }
    }
    if (first < 0 || last >= kSoundCount || last < first) return fail("id outside 0..159");
    if (!(words >> kind) || !KnownKind(kind)) return fail("unknown kind '" + kind + "'");
    SoundSpec spec;
    spec.kind = kind;
    if (IsSpokenKind(kind)) {
      std::string rest;
      if (first != last) return fail("a spoken sound has one id");
      if (!(words >> spec.voice)) return fail("a spoken sound names its voice");
      // Takes the rest of the line whole, since reading by words would lose the spacing inside the
      // quotes.
      std::getline(words, rest);
      if (!ParseWords(rest, &spec.words)) return fail("the words go between double quotes");
      spokenLines.push_back(number);
    } else {
      if (!(words >> spec.lengthMs) || spec.lengthMs < 1 || spec.lengthMs > 20000) {
        return fail("length must be 1..20000 ms");
      }
      // "loop" and the frequency may come in either order; of several frequencies the last one
      // counts.
      while (words >> word) {
        if (word == "loop") {
          spec.loop = true;
        } else {
          try {
            size_t used = 0;
            spec.frequency = std::stoi(word, &used);
            if (used != word.size() || spec.frequency < 1 || spec.frequency > 5000) {
              return fail("frequency must be 1..5000 Hz");
            }
          } catch (...) {
            return fail("unexpected '" + word + "'");
          }
        }
      }
    }
    for (int id = first; id <= last; ++id) {
      spec.id = id;
      out->push_back(spec);
    }
  }
  // Every voice a sound names must be listed (anywhere in the file).
  size_t spoken = 0;
  for (const SoundSpec& spec : *out) {
    if (!IsSpokenKind(spec.kind)) continue;
    const bool found = std::any_of(known.begin(), known.end(),
                                   [&](const SpeechVoice& v) { return v.name == spec.voice; });
    if (!found) {
      *error = "line " + std::to_string(spokenLines[spoken]) + ": no voice '" + spec.voice + "'";
      return false;
    }
    ++spoken;
  }
  // Copied only once everything has passed.
  if (voices != nullptr) *voices = known;
  return true;
}

std::vector<uint8_t> SynthesiseSound(const SoundSpec& spec) {
  std::vector<double> signal;
  Render(spec, &signal);
  std::vector<uint8_t> samples(signal.size());
  for (size_t i = 0; i < signal.size(); ++i) samples[i] = ToSample(signal[i]);
  // Rounded up to whole halves: 11127 samples become 7 * 1850 = 12950, the rest filled with
  // silence.
  const size_t padded = std::max<size_t>(kHalf, (samples.size() + kHalf - 1) / kHalf * kHalf);
  // As a loop, the same 11127 samples are cut to 11100. One shorter than a half is still filled up
  // to 1850.
  if (spec.loop) {
    // A loop is cut to whole halves rather than padded, so it has no gap of silence.
    const size_t whole = std::max<size_t>(kHalf, samples.size() / kHalf * kHalf);
    samples.resize(whole, 128);
  } else {
    samples.resize(padded, 128);
  }
  return samples;
}

// Puts the header in front of the samples. Its length counts the samples alone, and the loop
// points are stored as given, so the caller must keep them within the sound.
std::vector<uint8_t> BuildSoundMember(const std::vector<uint8_t>& samples, uint32_t loopStart,
                                      uint32_t loopEnd) {
  std::vector<uint8_t> member(kSoundHeaderBytes + samples.size());
  SoundHeader header{};
  header.length = uint32_t(samples.size());
  header.loopStart = loopStart;
  header.loopEnd = loopEnd;
  EncodeSoundHeader(header, member.data());
  std::copy(samples.begin(), samples.end(), member.begin() + kSoundHeaderBytes);
  return member;
}

// ---- Spoken sounds ---------------------------------------------------------------------------

namespace {

// A second-order section (the audio cookbook's low- and high-pass), run in double precision.
struct Biquad {
  // The coefficients are already divided by a0, so Step needs no division. x1, x2, y1 and y2 hold
  // the last two inputs and outputs, so each signal and each stage needs a Biquad of its own.
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  static Biquad Make(bool highPass, double cutoff, double rate) {
    // With 0.7071 the response is flat up to the cutoff, without a peak, and 3 dB down at it.
    const double w = 2 * kPi * cutoff / rate, c = std::cos(w), alpha = std::sin(w) / (2 * 0.7071);
    const double a0 = 1 + alpha;
    Biquad q;
    const double k = highPass ? (1 + c) / 2 : (1 - c) / 2;
    q.b0 = k / a0;
    q.b1 = (highPass ? -(1 + c) : (1 - c)) / a0;
    q.b2 = k / a0;
    q.a1 = -2 * c / a0;
    q.a2 = (1 - alpha) / a0;
    return q;
  }
  double Step(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older value moves first; the other way round, both would hold the newest input.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Does no bounds check: four bytes must be there from at onward.
uint32_t ReadLE32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

// The 16-bit mono PCM of a WAVE file; false for anything else.
bool DecodeWave(const std::vector<uint8_t>& file, std::vector<int16_t>* pcm, int32_t* rate) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
      std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
    return false;
  }
  bool format = false;
  // Walks the chunks, each a 4-byte name, a 4-byte size and a body. The format chunk must come
  // before the data; a data chunk met without an accepted format is passed over.
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = ReadLE32(file, at + 4);
    const size_t body = at + 8;
    // espeak-ng streams to a file and may leave the data chunk's size at its largest.
    const size_t end = size > file.size() - body ? file.size() : body + size;
    if (std::memcmp(file.data() + at, "fmt ", 4) == 0 && end - body >= 16) {
      const uint32_t tag = uint32_t(file[body]) | uint32_t(file[body + 1]) << 8;
      const uint32_t channels = uint32_t(file[body + 2]) | uint32_t(file[body + 3]) << 8;
      const uint32_t bits = uint32_t(file[body + 14]) | uint32_t(file[body + 15]) << 8;
      *rate = int32_t(ReadLE32(file, body + 4));
      format = tag == 1 && channels == 1 && bits == 16 && *rate >= 8000 && *rate <= 96000;
    } else if (std::memcmp(file.data() + at, "data", 4) == 0 && format) {
      pcm->clear();
      // An odd byte at the end is half a sample and is dropped.
      for (size_t i = body; i + 1 < end; i += 2) {
        pcm->push_back(int16_t(uint16_t(file[i]) | uint16_t(file[i + 1]) << 8));
      }
      return !pcm->empty();
    }
    // Chunks start at even offsets, so one of 5 bytes is followed by a byte of padding.
    at = end + (size & 1);
  }
  return false;
}

// Runs a program with its arguments, no shell between; true when it ran and exited with 0.
bool RunProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers go into the strings of arguments, which outlive the call. The list needs at least
  // the program's name, which is looked up in PATH.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // A signal can interrupt the wait; giving up then would lose the exit status and leave the child
  // unreaped.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Turns decoded speech into bank samples: low-pass, resample, limit the band, overdrive, then add
// hiss and squelch for a radio. The low-pass must come before the resampling, as tones above half
// the new rate (5563 Hz) would fold back into the voice and could not be filtered out later.
std::vector<uint8_t> FilterSpeech(const std::vector<int16_t>& pcm, int32_t rate, bool radio,
                                  uint32_t seed) {
  // Resampled to the sound bank's rate after a low-pass below its half.
  Biquad antiAlias1 = Biquad::Make(false, 4500, rate), antiAlias2 = Biquad::Make(false, 4500, rate);
  std::vector<double> source(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) {
    source[i] = antiAlias2.Step(antiAlias1.Step(double(pcm[i]) / 32768.0));
  }
  const size_t count = size_t(double(source.size()) * kRate / rate);
  std::vector<double> voice(count);
  for (size_t n = 0; n < count; ++n) {
    // The position in the source, between two of its samples: from 22050 Hz, n = 1 falls at 1.98,
    // so the result is 2% of sample 1 and 98% of sample 2. At the end the last sample is held.
    const double at = double(n) * rate / kRate;
    const size_t i = size_t(at);
    const double frac = at - double(i);
    const double a = source[std::min(i, source.size() - 1)];
    const double b = source[std::min(i + 1, source.size() - 1)];
    voice[n] = a + (b - a) * frac;
  }
  // The band a radio (or the intercom) passes, twice for a steeper edge.
  const double low = radio ? 300 : 200, high = radio ? 3000 : 4000;
  Biquad hp1 = Biquad::Make(true, low, kRate), hp2 = Biquad::Make(true, low, kRate);
  Biquad lp1 = Biquad::Make(false, high, kRate), lp2 = Biquad::Make(false, high, kRate);
  // Starts above zero so that silent speech does not divide by zero below.
  double peak = 1e-6;
  for (double& v : voice) {
    v = lp2.Step(lp1.Step(hp2.Step(hp1.Step(v))));
    peak = std::max(peak, std::abs(v));
  }
  // Driven into the clipper as a transmitter is: loud, flattened peaks.
  const double drive = (radio ? 2.4 : 1.5) / peak;
  Noise hiss(seed + 977u);
  const size_t edge = radio ? size_t(0.05 * kRate) : 0;  // squelch tails at both ends
  std::vector<double> out;
  out.reserve(count + 2 * edge);
  for (size_t i = 0; i < edge; ++i) out.push_back(0.45 * hiss.Next() * (1.0 - double(i) / edge));
  for (double v : voice) {
    double d = std::tanh(v * drive) * 0.92;
    if (radio) d += 0.03 * hiss.Next();
    out.push_back(d);
  }
  // The opening burst fades out into the words; this one swells from nothing up to the end.
  for (size_t i = 0; i < edge; ++i) out.push_back(0.45 * hiss.Next() * (double(i) / edge));
  std::vector<uint8_t> samples(out.size());
  for (size_t i = 0; i < out.size(); ++i) samples[i] = ToSample(out[i]);
  samples.resize(std::max<size_t>(kHalf, (samples.size() + kHalf - 1) / kHalf * kHalf), 128);
  return samples;
}

// Runs in a fixed order: write the words, run espeak-ng, read the wave, delete both files, then
// decode and filter. The files are named after the sound's id, so two calls for the same id must
// not run at once in one folder.
bool SynthesiseSpeech(const SoundSpec& spec, const SpeechVoice& voice, const std::string& workFolder,
                      std::vector<uint8_t>* samples, std::string* error) {
  const std::string stem = workFolder + "/.speech" + std::to_string(spec.id);
  const std::string textPath = stem + ".txt", wavePath = stem + ".wav";
  {
    // The block closes the file, which flushes the words before espeak-ng opens it.
    std::ofstream text(textPath, std::ios::binary);
    text << spec.words << "\n";
    if (!text) {
      *error = "cannot write " + textPath;
      return false;
    }
  }
  // The words travel in a file rather than as an argument, so words that begin with '-' are not
  // taken for an option.
  const bool ran = RunProgram({"espeak-ng", "-v", voice.espeakVoice, "-s",
                               std::to_string(voice.wordsPerMinute), "-p",
                               std::to_string(voice.pitch), "-f", textPath, "-w", wavePath});
  std::vector<uint8_t> file;
  {
    // If no wave was written this reads nothing, and DecodeWave refuses the empty result.
    std::ifstream in(wavePath, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Removed before the result is judged, so a failed run leaves no files behind either.
  std::remove(textPath.c_str());
  std::remove(wavePath.c_str());
  std::vector<int16_t> pcm;
  int32_t rate = 0;
  if (!ran || !DecodeWave(file, &pcm, &rate)) {
    *error = "espeak-ng (in the packages scripts/setup installs) gave no speech for sound " +
             std::to_string(spec.id);
    return false;
  }
  *samples = FilterSpeech(pcm, rate, spec.kind == "radio", uint32_t(spec.id));
  return true;
}
