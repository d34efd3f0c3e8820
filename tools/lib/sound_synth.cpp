#include "sound_synth.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/sound_bank.h"

namespace {

constexpr double kRate = 11127.0;
constexpr uint32_t kHalf = 1850;
constexpr double kPi = 3.14159265358979323846;

const char* const kKinds[] = {"engine", "afterburner", "gun",   "missile", "explosion",
                              "wind",   "noise",       "tone",  "warble",  "click",
                              "thunk",  "squeal",      "radio"};

bool KnownKind(const std::string& kind) {
  return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

// A small generator of our own, so the sounds are the same on every machine.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  double Next() {  // -1..1
    state_ = state_ * 1664525u + 1013904223u;
    return double(state_ >> 8) / double(1u << 23) - 1.0;
  }

 private:
  uint32_t state_;
};

// A one-pole low-pass filter.
struct LowPass {
  double k, y = 0;
  explicit LowPass(double cutoff) : k(1.0 - std::exp(-2.0 * kPi * cutoff / kRate)) {}
  double Step(double x) { return y += k * (x - y); }
};

uint8_t ToSample(double v) {
  const double clipped = std::clamp(v, -1.0, 1.0);
  return uint8_t(std::lround(128.0 + clipped * 120.0));
}

double Envelope(double t, double attack, double total) {
  if (t < attack) return t / attack;
  return std::max(0.0, 1.0 - (t - attack) / std::max(1e-6, total - attack));
}

// Sound signals, t in seconds, n the sample number.
void Render(const SoundSpec& s, std::vector<double>* out) {
  const size_t count = size_t(double(s.lengthMs) * kRate / 1000.0);
  out->assign(count, 0.0);
  Noise noise(uint32_t(s.id) + 7u);
  const double total = double(count) / kRate;
  double f = s.frequency > 0 ? s.frequency : 0;
  if (s.loop && (s.kind == "engine" || s.kind == "afterburner")) {
    // Whole cycles over the loop (its length cut to whole halves), so it repeats without a
    // click.
    const double loopSeconds = double(std::max<size_t>(kHalf, count / kHalf * kHalf)) / kRate;
    const double wanted = f > 0 ? f : 150;
    f = std::max(1.0, std::round(wanted * loopSeconds)) / loopSeconds;
  }
  LowPass lp1(f > 0 ? f : 800), lp2(f > 0 ? f * 0.5 : 400);
  double phase = 0, phase2 = 0;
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
      const double since = std::fmod(t, 1.0 / rate);
      v = noise.Next() * std::exp(-since * 90.0) + 0.4 * std::sin(2 * kPi * 90 * since) *
                                                        std::exp(-since * 40.0);
    } else if (s.kind == "missile") {
      const double sweep = 600 + 2200 * (1 - t / total);
      lp1.k = 1.0 - std::exp(-2.0 * kPi * sweep / kRate);
      v = 1.2 * lp1.Step(noise.Next()) * Envelope(t, 0.03, total);
    } else if (s.kind == "explosion") {
      const double decay = std::exp(-t * 4.0 / total);
      v = (3.2 * lp2.Step(lp1.Step(noise.Next())) + 0.3 * std::sin(2 * kPi * 45 * t)) * decay;
      if (t < 0.02) v += noise.Next() * (1 - t / 0.02);
    } else if (s.kind == "wind" || s.kind == "noise") {
      const double gust = 0.7 + 0.3 * std::sin(2 * kPi * t / total);  // whole period: loops
      v = 1.3 * lp1.Step(noise.Next()) * (s.kind == "wind" ? gust : 1.0);
    } else if (s.kind == "tone") {
      // A warning: the tone on for half of every 250 ms.
      const bool on = std::fmod(t, 0.25) < 0.125;
      v = on ? 0.6 * (std::sin(2 * kPi * (f > 0 ? f : 1000) * t) > 0 ? 1 : -1) : 0;
    } else if (s.kind == "warble") {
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
      phase += 2 * kPi * ((f > 0 ? f : 1800) + 120 * noise.Next()) / kRate;
      v = 0.5 * std::sin(phase) * Envelope(t, 0.02, total);
    } else if (s.kind == "radio") {
      // A voice over the radio: squelch clicks at both ends and, between them, syllables of a
      // band-limited buzz whose pitch and vowel follow the sample number.
      const double edge = 0.04;
      if (t < edge || t > total - edge) {
        v = 0.5 * noise.Next();
      } else {
        const uint32_t id = uint32_t(s.id);
        const double syllable = 0.12 + 0.03 * double(id % 4);
        const double inSyllable = std::fmod(t - edge, syllable);
        const int index = int((t - edge) / syllable);
        const double pitch = 110 + 15 * double((id * 7 + uint32_t(index) * 3) % 5);
        phase += 2 * kPi * pitch / kRate;
        const double buzz = std::fmod(phase / (2 * kPi), 1.0) * 2 - 1;
        const double vowel = 500 + 180 * double((id + uint32_t(index)) % 6);
        phase2 += 2 * kPi * vowel / kRate;
        const double shaped = buzz * (0.6 + 0.4 * std::sin(phase2));
        const double gate = std::sin(kPi * std::min(1.0, inSyllable / (syllable * 0.85)));
        v = 0.7 * lp1.Step(shaped) * gate + 0.08 * noise.Next();
      }
    }
    (*out)[n] = v;
  }
}

}  // namespace

bool ParseSoundList(const std::string& text, std::vector<SoundSpec>* out, std::string* error) {
  out->clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string range, kind, word;
    if (!(words >> range)) continue;
    const auto fail = [&](const std::string& why) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    int first = -1, last = -1;
    {
      const size_t dash = range.find('-');
      try {
        size_t used = 0;
        first = std::stoi(range.substr(0, dash), &used);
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
    if (!(words >> spec.lengthMs) || spec.lengthMs < 1 || spec.lengthMs > 20000) {
      return fail("length must be 1..20000 ms");
    }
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
    for (int id = first; id <= last; ++id) {
      spec.id = id;
      out->push_back(spec);
    }
  }
  return true;
}

std::vector<uint8_t> SynthesiseSound(const SoundSpec& spec) {
  std::vector<double> signal;
  Render(spec, &signal);
  std::vector<uint8_t> samples(signal.size());
  for (size_t i = 0; i < signal.size(); ++i) samples[i] = ToSample(signal[i]);
  const size_t padded = std::max<size_t>(kHalf, (samples.size() + kHalf - 1) / kHalf * kHalf);
  if (spec.loop) {
    // A loop is cut to whole halves rather than padded, so it has no gap of silence.
    const size_t whole = std::max<size_t>(kHalf, samples.size() / kHalf * kHalf);
    samples.resize(whole, 128);
  } else {
    samples.resize(padded, 128);
  }
  return samples;
}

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
