#include "platform/sound_driver.h"

#include <algorithm>
#include <cstring>

#include "host/host.h"

uint8_t gSilenceBuffer[kSoundVoiceBufferBytes];

namespace {

SoundVoice gVoices[kSoundVoiceCount];
bool gSoundOn = false;

bool ValidVoice(int voice) { return voice >= 0 && voice < kSoundVoiceCount; }

SoundSegment* Slot(SoundVoice& v, int slot) { return &v.ring[slot % kSoundSegmentsPerVoice]; }

int SlotOf(const SoundVoice& v, const SoundSegment* segment) { return int(segment - v.ring); }

// Segments from the current one up to the slot the next new one takes: those may still play.
int LiveSegments(const SoundVoice& v) {
  const int current = SlotOf(v, v.current);
  const int d = (v.nextSlot - current + kSoundSegmentsPerVoice) % kSoundSegmentsPerVoice;
  return d == 0 ? kSoundSegmentsPerVoice : d;
}

SoundSegment* NewSegment(SoundVoice& v, const uint8_t* data, uint32_t start, uint32_t end,
                         bool repeating) {
  SoundSegment* s = Slot(v, v.nextSlot);
  v.nextSlot = (v.nextSlot + 1) % kSoundSegmentsPerVoice;
  s->position = start;
  s->data = data;
  s->start = start;
  s->end = end;
  s->continuation = repeating ? s : s->next;
  return s;
}

SoundSegment* NewSilence(SoundVoice& v) {
  return NewSegment(v, gSilenceBuffer, 0, kSoundVoiceBufferBytes, true);
}

// The offsets a voice uses: voices 1 to 3 work in whole halves; loop points that are not inside
// the sound are pulled into it, so no segment reaches past the sound's data.
struct Range {
  uint32_t s, length, a, b;
};

Range RoundFor(int voice, uint32_t s, uint32_t length, uint32_t a, uint32_t b) {
  if (voice != 0) {
    const auto down = [](uint32_t x) { return x - x % kSoundVoiceHalfBytes; };
    s = down(s);
    length = down(length);
    a = down(a);
    b = down(b);
  }
  b = std::min(b, length);
  a = std::min(a, b);
  return Range{s, length, a, b};
}

// Appends the segments of a sound; returns the first. `repeatOut` gets the segment the walk of
// an appended chain stops before (the repeating one).
SoundSegment* AppendSound(SoundVoice& v, const uint8_t* data, const Range& r,
                          SoundSegment** repeatOut) {
  SoundSegment* first = nullptr;
  SoundSegment* repeat = nullptr;
  if (r.a != r.b) {
    if (r.s >= r.a) {
      first = repeat = NewSegment(v, data, r.s, r.b, true);
    } else {
      first = NewSegment(v, data, r.s, r.a, false);
      repeat = NewSegment(v, data, r.a, r.b, true);
    }
    // The tail plays only once the repeat is broken by a queue or a stop.
    if (r.b < r.length) NewSegment(v, data, r.b, r.length, false);
  } else {
    first = NewSegment(v, data, r.s, r.length, false);
    repeat = NewSilence(v);
  }
  *repeatOut = repeat;
  return first;
}

int SegmentsNeeded(const Range& r) {
  if (r.a == r.b) return 2;
  return (r.s >= r.a ? 1 : 2) + (r.b < r.length ? 1 : 0);
}

// Every segment from the current one up to `stop` continues to its next, so repeats play out.
void BreakRepeatsUpTo(SoundVoice& v, SoundSegment* stop) {
  for (SoundSegment* s = v.current; s != stop; s = s->next) s->continuation = s->next;
}

// Takes 1,850 bytes from the voice's chain into `out`. A continuation shorter than the bytes
// still needed is played whole and the chain followed on, never read past its end.
void FillHalf(SoundVoice& v, uint8_t* out) {
  uint32_t filled = 0;
  // A ring's worth of empty segments in a row gives no byte: the rest of the half is silence.
  int empty = 0;
  while (empty <= kSoundSegmentsPerVoice) {
    SoundSegment* c = v.current;
    const uint32_t need = kSoundVoiceHalfBytes - filled;
    const uint32_t left = c->end > c->position ? c->end - c->position : 0;
    if (left > need) {
      std::memcpy(out + filled, c->data + c->position, need);
      c->position += need;
      return;
    }
    if (left > 0) std::memcpy(out + filled, c->data + c->position, left);
    empty = left > 0 ? 0 : empty + 1;
    filled += left;
    SoundSegment* k = c->continuation;
    k->position = k->start;
    v.current = k;
    if (filled == kSoundVoiceHalfBytes) return;
  }
  std::memset(out + filled, 128, kSoundVoiceHalfBytes - filled);
}

void ResetVoice(SoundVoice& v) {
  for (int i = 0; i < kSoundSegmentsPerVoice; ++i) {
    v.ring[i] = SoundSegment{};
    v.ring[i].next = &v.ring[(i + 1) % kSoundSegmentsPerVoice];
    v.ring[i].continuation = v.ring[i].next;
  }
  v.nextSlot = 0;
  v.current = NewSilence(v);
  v.refillHalf = 0;
}

}  // namespace

bool InitSoundDriver() {
  if (gSoundOn) ShutdownSoundDriver();
  std::memset(gSilenceBuffer, 128, sizeof(gSilenceBuffer));
  for (SoundVoice& v : gVoices) ResetVoice(v);
  // No host audio at all is a machine without sound: the flight still starts, silently. A
  // machine without an audio device still has voices; they play without being heard.
  if (!host::OpenVoices(kSoundVoiceCount, kSoundVoiceBufferBytes, kSoundSampleRate)) return true;
  for (int i = 0; i < kSoundVoiceCount; ++i) host::PlayVoiceLooping(i);
  gSoundOn = true;
  return true;
}

void ShutdownSoundDriver() {
  if (!gSoundOn) return;
  for (int i = 0; i < kSoundVoiceCount; ++i) SilenceVoice(i);
  host::CloseVoices();
  gSoundOn = false;
}

bool IsSoundOn() { return gSoundOn; }

bool StartVoice(int voice, const uint8_t* data, uint32_t start, uint32_t length,
                uint32_t loopStart, uint32_t loopEnd) {
  if (!ValidVoice(voice)) return false;
  if (!gSoundOn) return true;
  const Range r = RoundFor(voice, start, length, loopStart, loopEnd);
  if (r.s >= r.length || data == nullptr) return false;
  SoundVoice& v = gVoices[voice];
  SoundSegment* repeat = nullptr;
  // The old chain is abandoned at once, so all of the ring is free for the new one.
  v.current = AppendSound(v, data, r, &repeat);
  v.current->position = v.current->start;
  return true;
}

bool QueueOnVoice(int voice, const uint8_t* data, uint32_t start, uint32_t length,
                  uint32_t loopStart, uint32_t loopEnd) {
  if (!ValidVoice(voice)) return false;
  if (!gSoundOn) return true;
  const Range r = RoundFor(voice, start, length, loopStart, loopEnd);
  if (r.s >= r.length || data == nullptr) return false;
  SoundVoice& v = gVoices[voice];
  if (LiveSegments(v) + SegmentsNeeded(r) > kSoundSegmentsPerVoice) return false;
  SoundSegment* repeat = nullptr;
  AppendSound(v, data, r, &repeat);
  BreakRepeatsUpTo(v, repeat);
  return true;
}

void StopVoice(int voice) {
  if (!ValidVoice(voice) || !gSoundOn) return;
  SoundVoice& v = gVoices[voice];
  // A ring with no room left is silenced at once rather than overwritten while it plays.
  if (LiveSegments(v) + 1 > kSoundSegmentsPerVoice) {
    SilenceVoice(voice);
    return;
  }
  SoundSegment* silence = NewSilence(v);
  BreakRepeatsUpTo(v, silence);
}

void SilenceVoice(int voice) {
  if (!ValidVoice(voice) || !gSoundOn) return;
  SoundVoice& v = gVoices[voice];
  v.current = NewSilence(v);
}

bool IsVoiceBusy(int voice) {
  if (!ValidVoice(voice) || !gSoundOn) return false;
  return gVoices[voice].current->data != gSilenceBuffer;
}

const uint8_t* GetVoiceSegmentData(int voice) {
  if (!ValidVoice(voice) || !gSoundOn) return nullptr;
  return gVoices[voice].current->data;
}

uint32_t Voice0RateFor(uint32_t value) {
  return uint32_t((uint64_t(value) * kSoundSampleRate) >> 15);
}

void SetVoice0Rate(uint32_t value) {
  if (!gSoundOn) return;
  host::SetVoiceRate(0, Voice0RateFor(value));
}

void UpdateSound() {
  if (!gSoundOn) return;
  uint8_t half[kSoundVoiceHalfBytes];
  for (int i = 0; i < kSoundVoiceCount; ++i) {
    uint32_t cursor = 0;
    if (!host::GetVoicePlayCursor(i, &cursor)) continue;
    SoundVoice& v = gVoices[i];
    const uint8_t playing = cursor > kSoundVoiceHalfBytes - 1 ? 1 : 0;
    if (playing == v.refillHalf) continue;
    FillHalf(v, half);
    if (!host::WriteVoice(i, v.refillHalf * kSoundVoiceHalfBytes, half, kSoundVoiceHalfBytes)) {
      continue;
    }
    v.refillHalf ^= 1;
  }
}

void PauseAllVoices() {
  if (!gSoundOn) return;
  for (int i = 0; i < kSoundVoiceCount; ++i) host::StopVoicePlayback(i);
}

void ResumeAllVoices() {
  if (!gSoundOn) return;
  for (int i = 0; i < kSoundVoiceCount; ++i) host::PlayVoiceLooping(i);
}
